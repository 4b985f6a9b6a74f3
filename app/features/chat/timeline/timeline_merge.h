#pragma once

#include "features/chat/timeline/chat_rows.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

// The chat timeline as a sorted list of rows and the merges that change it: the first page, older
// pages, single rows (realtime events and the chat's own sends) and the periodic sync. Each merge
// takes the list and gives it back changed, with the edits that turn the old list into the new
// one, so that a list model can follow with inserts, removes, moves and updates. A single row is
// placed by binary search on its time; times are parsed once, when a row enters the list.
namespace korvantis::chat {

struct TimelineEntry
{
    QVariantMap row;
    TimeKey key; // parsed from row's created_at when the row entered the list
    QString id;  // the row's id as text
};
} // namespace korvantis::chat

// Moved in memory as a whole when the list opens a gap (one memmove, not one move per row).
Q_DECLARE_TYPEINFO(korvantis::chat::TimelineEntry, Q_RELOCATABLE_TYPE);

namespace korvantis::chat {

struct TimelineEdit
{
    enum class Kind { Insert, Remove, Update, Move };
    Kind kind = Kind::Insert;
    int index = 0; // Insert: first new row; Remove: first removed row; Update: the row; Move: from
    int count = 1; // Insert and Remove
    int to = 0;    // Move: the row's index after the move
    QList<TimelineEntry> entries; // Insert: the new rows; Update: the new row
};

// The rows ascending by time key (equal keys keep the order they arrived in), with an index from
// id to time key and counts by sender and text, so that a row is found in O(log n).
class TimelineRows
{
public:
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const TimelineEntry& at(int index) const { return m_entries.at(index); }
    const QList<TimelineEntry>& entries() const { return m_entries; }
    QList<QVariantMap> rows() const;

    // The row with this non-empty id, -1 for none.
    int indexOfId(const QString& id) const;
    // The first row without an id, -1 for none.
    int firstIdlessIndex() const;
    bool hasIdlessRows() const { return m_idlessCount > 0; }
    // The first pending copy (a client-made id: a broadcast copy or the chat's own send) with
    // this sender and text.
    int firstLocalCopy(const QString& senderId, const QString& text) const;
    // Whether a stored row (an id that is neither empty nor client-made) with this sender and
    // text sorts at or after `notBefore`: a copy's own row is stored after the copy was made, so
    // an older row of equal text is another message.
    bool hasServerRowWith(const QString& senderId, const QString& text,
                          const TimeKey& notBefore) const;
    // The copy (pending or not sent) of one's own send that is to be stored under `rowId`, -1
    // for none.
    int indexOfCopyFor(const QString& rowId) const;

    // Changes that keep the order and the indexes; each appends its edit to `edits`.
    void insertSorted(TimelineEntry entry, QList<TimelineEdit>& edits);
    void removeAt(int index, QList<TimelineEdit>& edits);
    // Puts `entry` in place of row `index`, moving it when its time key needs another place.
    void replaceAt(int index, TimelineEntry entry, QList<TimelineEdit>& edits);

    // Applies an edit made on an equal list (a list model following the merges).
    void apply(const TimelineEdit& edit);

private:
    void track(const TimelineEntry& entry);
    void untrack(const TimelineEntry& entry);
    int upperBound(const TimeKey& key) const;
    bool fitsAt(int index, const TimeKey& key) const;

    QList<TimelineEntry> m_entries;
    QHash<QString, TimeKey> m_keyById;
    QHash<QString, QSet<QString>> m_serverIdsByContent;
    QHash<QString, QSet<QString>> m_localIdsByContent;
    QHash<QString, QString> m_copyIdByRowId;
    int m_idlessCount = 0;
};

// An entry for `row`; when `previous` (the row it replaces) has the same created_at text, its
// time key is kept rather than parsed again.
TimelineEntry makeTimelineEntry(const QVariantMap& row, const ChatClock& clock,
                                const TimelineEntry* previous = nullptr);

// Merges take the list by value: hand it over with std::move, as a copy would cost a full copy
// of the list on its first change.
struct MergeResult
{
    TimelineRows rows;
    QList<TimelineEdit> edits;
};

// The key under which a copy of one's own send carries the id its row is to be stored under.
inline const QString CopyRowIdKey = QStringLiteral("__row_id");
// The row id a copy of one's own send is to be stored under ("" for none).
QString copyRowIdOf(const QVariantMap& copy);

// One row from the realtime channel, a send or a drop flow. With `replaceLocalId` the row takes
// the place of that pending copy; a confirmed row replaces the copy of the send stored under its
// id (pending or not sent), else the first pending broadcast copy with its sender and text; a
// copy whose stored row is already shown (by row id, or for a broadcast copy by sender and text,
// not older than the copy) is dropped.
MergeResult appendOrReplaceMessage(TimelineRows rows, const QVariantMap& row,
                                   const QString& replaceLocalId, const ChatClock& clock);

// The first page (or the cache paint): the list becomes exactly `visible`, rows present on both
// sides being updated in place.
MergeResult replaceTimeline(TimelineRows rows, const QList<QVariantMap>& visible,
                            const ChatClock& clock);

// An older page: the rows whose id the list does not hold yet (insertedCount of the edits tells
// how many were fresh).
MergeResult addOlderPage(TimelineRows rows, const QList<QVariantMap>& visible,
                         const ChatClock& clock);

// The periodic sync of the newest page: fetched rows replace the list's rows of the same id,
// keeping the columns the fetched row lacks, and the copies of the sends stored under them; new
// ids are added; rows without an id are dropped; every other row stays.
MergeResult syncLatestMessages(TimelineRows rows, const QList<QVariantMap>& fetchedVisible,
                               const ChatClock& clock);

// Takes out every row with this id; an empty id changes nothing.
MergeResult removeMessageById(TimelineRows rows, const QString& id);

// How many rows the edits insert.
int insertedCount(const QList<TimelineEdit>& edits);

} // namespace korvantis::chat
