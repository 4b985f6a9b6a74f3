/*
 * Keeps timeline entries sorted by time key and merges incoming rows into them, recording each
 * change as an edit. The merge functions take a list by value and return the changed list with its
 * edits; apply() replays those on an equal list. An edit's index refers to the list as the edits
 * before it left it, so they must be applied in order. Side tables by id, content and copy row id
 * are kept in step by track() and untrack(), and let a stored row find the pending copy it stands
 * for.
 */
#include "features/chat/timeline/timeline_merge.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// Sender "ab" with text "c" gives "2:abc", while "a" with "bc" gives "1:abc".
QString contentKey(const QString& senderId, const QString& text)
{
    // Length-prefixed so that no sender and text pair can collide with another.
    return QString::number(senderId.size()) + u':' + senderId + text;
}

QString contentKeyOf(const QVariantMap& row)
{
    return contentKey(textOf(row.value(u"sender_id"_s)), textOf(row.value(u"message_text"_s)));
}

bool isServerId(const QString& id)
{
    return !id.isEmpty() && !isClientMadeId(id);
}

} // namespace

QList<QVariantMap> TimelineRows::rows() const
{
    QList<QVariantMap> result;
    result.reserve(m_entries.size());
    for (const TimelineEntry& entry : m_entries)
        result.append(entry.row);
    return result;
}

// The id table gives the time key, a binary search finds the first entry with that key, and a
// short scan picks the id among entries of equal time. This works only while the list is sorted
// and the table holds each entry's current key.
int TimelineRows::indexOfId(const QString& id) const
{
    const auto found = m_keyById.constFind(id);
    if (id.isEmpty() || found == m_keyById.cend())
        return -1;
    auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), *found,
                               [](const TimelineEntry& e, const TimeKey& k) { return e.key < k; });
    for (; it != m_entries.cend() && it->key == *found; ++it) {
        if (it->id == id)
            return int(it - m_entries.cbegin());
    }
    return -1;
}

int TimelineRows::firstIdlessIndex() const
{
    // The counter spares a scan of the whole list in the usual case of no id-less row.
    if (m_idlessCount == 0)
        return -1;
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                 [](const TimelineEntry& e) { return e.id.isEmpty(); });
    return it == m_entries.cend() ? -1 : int(it - m_entries.cbegin());
}

int TimelineRows::firstLocalCopy(const QString& senderId, const QString& text) const
{
    int first = -1;
    // The set has no order, so the smallest index is sought: of two pending copies with the same
    // text, the older one is matched first.
    for (const QString& id : m_localIdsByContent.value(contentKey(senderId, text))) {
        const int index = indexOfId(id);
        // A copy whose send failed waits for Retry or Delete: no stored row stands for it.
        if (index >= 0 && (first < 0 || index < first) &&
            !isTrueFlag(at(index).row.value(u"__send_failed"_s)))
            first = index;
    }
    return first;
}

// Only a stored row at or after notBefore counts, so an "ok" from yesterday does not stand for an
// "ok" sent now.
bool TimelineRows::hasServerRowWith(const QString& senderId, const QString& text,
                                    const TimeKey& notBefore) const
{
    const auto found = m_serverIdsByContent.constFind(contentKey(senderId, text));
    if (found == m_serverIdsByContent.cend())
        return false;
    return std::any_of(found->cbegin(), found->cend(),
                       [&](const QString& id) { return !(m_keyById.value(id) < notBefore); });
}

int TimelineRows::indexOfCopyFor(const QString& rowId) const
{
    // An unknown row id yields an empty copy id, for which indexOfId() answers -1.
    return rowId.isEmpty() ? -1 : indexOfId(m_copyIdByRowId.value(rowId));
}

void TimelineRows::track(const TimelineEntry& entry)
{
    if (entry.id.isEmpty()) {
        ++m_idlessCount;
        return;
    }
    m_keyById.insert(entry.id, entry.key);
    const bool copy = isClientMadeId(entry.id);
    auto& byContent = copy ? m_localIdsByContent : m_serverIdsByContent;
    byContent[contentKeyOf(entry.row)].insert(entry.id);
    if (const QString rowId = copyRowIdOf(entry.row); copy && !rowId.isEmpty())
        m_copyIdByRowId.insert(rowId, entry.id);
}

// Needs the entry exactly as it was tracked, because the content key is computed again from its
// row. It must therefore run before the entry is overwritten or removed.
void TimelineRows::untrack(const TimelineEntry& entry)
{
    if (entry.id.isEmpty()) {
        --m_idlessCount;
        return;
    }
    m_keyById.remove(entry.id);
    const bool copy = isClientMadeId(entry.id);
    // Another copy may have taken over this row id since; its link must stay.
    if (const QString rowId = copyRowIdOf(entry.row);
        copy && !rowId.isEmpty() && m_copyIdByRowId.value(rowId) == entry.id)
        m_copyIdByRowId.remove(rowId);
    auto& byContent = copy ? m_localIdsByContent : m_serverIdsByContent;
    auto it = byContent.find(contentKeyOf(entry.row));
    if (it != byContent.end()) {
        it->remove(entry.id);
        if (it->isEmpty())
            byContent.erase(it);
    }
}

// The position after all entries of an equal key, so rows of the same time keep their order of
// arrival: for keys 1, 2, 2, 3 a new 2 goes to index 3.
int TimelineRows::upperBound(const TimeKey& key) const
{
    const auto it =
        std::upper_bound(m_entries.cbegin(), m_entries.cend(), key,
                         [](const TimeKey& k, const TimelineEntry& e) { return k < e.key; });
    return int(it - m_entries.cbegin());
}

// Looks only at the neighbours of index, not at the entry there now. Equal keys fit, so a row is
// not moved without need.
bool TimelineRows::fitsAt(int index, const TimeKey& key) const
{
    return (index == 0 || !(key < m_entries.at(index - 1).key)) &&
           (index + 1 >= size() || !(m_entries.at(index + 1).key < key));
}

void TimelineRows::insertSorted(TimelineEntry entry, QList<TimelineEdit>& edits)
{
    const int index = upperBound(entry.key);
    track(entry);
    m_entries.insert(index, entry);
    if (!edits.isEmpty()) {
        TimelineEdit& last = edits.last();
        // A row directly behind or in front of the rows just inserted joins their edit. After an
        // insert at 5 of two rows, index 7 appends and index 5 prepends, while index 6 gets an
        // edit of its own.
        if (last.kind == TimelineEdit::Kind::Insert &&
            (index == last.index + last.count || index == last.index)) {
            last.entries.insert(index - last.index, std::move(entry));
            ++last.count;
            return;
        }
    }
    edits.append({TimelineEdit::Kind::Insert, index, 1, 0, {std::move(entry)}});
}

void TimelineRows::removeAt(int index, QList<TimelineEdit>& edits)
{
    untrack(m_entries.at(index));
    m_entries.removeAt(index);
    if (!edits.isEmpty()) {
        TimelineEdit& last = edits.last();
        // Joins neighbouring removals in both directions: either the next row slid into the same
        // index, or the row just in front goes. Removing 7, 6 and 5 in turn gives one edit with
        // index 5 and count 3.
        if (last.kind == TimelineEdit::Kind::Remove &&
            (index == last.index || index + 1 == last.index)) {
            last.index = index;
            ++last.count;
            return;
        }
    }
    edits.append({TimelineEdit::Kind::Remove, index, 1, 0, {}});
}

void TimelineRows::replaceAt(int index, TimelineEntry entry, QList<TimelineEdit>& edits)
{
    // The old entry must be untracked first: both usually share an id, and the reverse order would
    // delete the key just recorded.
    untrack(m_entries.at(index));
    track(entry);
    edits.append({TimelineEdit::Kind::Update, index, 1, 0, {entry}});
    if (fitsAt(index, entry.key)) {
        m_entries[index] = std::move(entry);
        return;
    }
    m_entries.removeAt(index);
    // Searched after the removal, so it is the row's final index, as a list move expects. Giving
    // index 0 of keys 1, 2, 3, 4 the key 3 leaves 2, 3, 4, and the row moves to index 2.
    const int to = upperBound(entry.key);
    m_entries.insert(to, std::move(entry));
    edits.append({TimelineEdit::Kind::Move, index, 1, to, {}});
}

// Takes positions from the edit and compares no keys, so the list must equal the one the edit was
// made on.
void TimelineRows::apply(const TimelineEdit& edit)
{
    switch (edit.kind) {
    case TimelineEdit::Kind::Insert:
        for (const TimelineEntry& entry : edit.entries)
            track(entry);
        if (edit.index == 0) {
            // Prepending keeps the list's free space at its front: an older page costs its rows.
            for (auto it = edit.entries.crbegin(); it != edit.entries.crend(); ++it)
                m_entries.prepend(*it);
        } else if (edit.index == size()) {
            m_entries.append(edit.entries);
        } else {
            // Opens the gap once and fills it, so the rows behind it shift a single time rather
            // than once per entry.
            m_entries.insert(edit.index, edit.entries.size(), TimelineEntry{});
            std::copy(edit.entries.cbegin(), edit.entries.cend(), m_entries.begin() + edit.index);
        }
        break;
    case TimelineEdit::Kind::Remove:
        // All entries are untracked while they are still in the list; afterwards their rows are
        // gone.
        for (int i = 0; i < edit.count; ++i)
            untrack(m_entries.at(edit.index + i));
        m_entries.remove(edit.index, edit.count);
        break;
    case TimelineEdit::Kind::Update:
        // When the key changed, the entry sits out of order until the Move that follows. Lookups
        // by id rely on the sort order, so they are not dependable between the two edits.
        untrack(m_entries.at(edit.index));
        track(edit.entries.constFirst());
        m_entries[edit.index] = edit.entries.constFirst();
        break;
    case TimelineEdit::Kind::Move:
        // The entry itself is unchanged, so the side tables need no update.
        m_entries.move(edit.index, edit.to);
        break;
    }
}

// With the same created_at text the previous key is reused, so a row whose other fields change
// stays in its place.
TimelineEntry makeTimelineEntry(const QVariantMap& row, const ChatClock& clock,
                                const TimelineEntry* previous)
{
    const QVariant created = row.value(u"created_at"_s);
    const bool sameTime =
        previous && textOf(previous->row.value(u"created_at"_s)) == textOf(created);
    return {row, sameTime ? previous->key : timeKeyOf(row, clock), textOf(row.value(u"id"_s))};
}

QString copyRowIdOf(const QVariantMap& copy)
{
    return textOf(copy.value(CopyRowIdKey));
}

// Merges a single row. The branches are tried in order: a client-made row whose stored row is
// already shown, an explicit replacement of a local id, a stored row, a broadcast copy, the chat's
// own copy, and last a row without id. Each leads to a replacement, an insert, a removal or no
// change.
MergeResult appendOrReplaceMessage(TimelineRows rows, const QVariantMap& row,
                                   const QString& replaceLocalId, const ChatClock& clock)
{
    QList<TimelineEdit> edits;
    const QString id = textOf(row.value(u"id"_s));
    const QString sender = textOf(row.value(u"sender_id"_s));
    const QString text = textOf(row.value(u"message_text"_s));
    // Takes an index valid at the moment of the call, so it must be looked up after any removal;
    // -1 means insert.
    const auto replaceOrInsert = [&](int index) {
        if (index < 0)
            rows.insertSorted(makeTimelineEntry(row, clock), edits);
        else
            rows.replaceAt(index, makeTimelineEntry(row, clock, &rows.at(index)), edits);
    };
    const auto sameIdIndex = [&]() {
        return id.isEmpty() ? rows.firstIdlessIndex() : rows.indexOfId(id);
    };

    if (const QString rowId = copyRowIdOf(row);
        replaceLocalId.isEmpty() && isClientMadeId(id) && rows.indexOfId(rowId) >= 0) {
        // The send's row is stored and shown: its copy, pending or not sent, is not shown again.
        if (const int copy = rows.indexOfId(id); copy >= 0)
            rows.removeAt(copy, edits);
    } else if (!replaceLocalId.isEmpty()) {
        const int copy = rows.indexOfId(replaceLocalId);
        // When the row keeps the replaced id, both lookups would find the same entry, and treating
        // it as a duplicate would remove the only row.
        const int existing = id == replaceLocalId ? -1 : sameIdIndex();
        if (copy >= 0 && existing >= 0 && !id.isEmpty()) {
            // The stored row is already shown (its realtime event came first): one row stays,
            // the one earlier in the list, as when duplicates are removed after the merge.
            if (existing < copy) {
                // With the stored row at 3 and the copy at 5, only 5 goes and the stored row stays
                // as it is. The other way round, the stored row at 5 goes and the new row replaces
                // the copy at 3.
                rows.removeAt(copy, edits);
            } else {
                rows.removeAt(existing, edits);
                replaceOrInsert(rows.indexOfId(replaceLocalId));
            }
        } else {
            replaceOrInsert(copy >= 0 ? copy : sameIdIndex());
        }
    } else if (isServerId(id)) {
        // Its realtime event may come before the send's own answer, or after the send was
        // given up as not sent: it takes the copy's place.
        const int same = rows.indexOfId(id);
        const int copy = rows.indexOfCopyFor(id);
        if (same >= 0 && copy >= 0) {
            rows.removeAt(copy, edits);
            // Looked up again because the removal may have shifted it: with the copy at 2 and the
            // stored row at 4, the latter is now at 3.
            replaceOrInsert(rows.indexOfId(id));
        } else {
            // The row's own id is the surest match, then the copy linked by row id, then the
            // oldest copy with equal sender and text that is not marked as failed. Without a match
            // the row is inserted.
            replaceOrInsert(same >= 0   ? same
                            : copy >= 0 ? copy
                                        : rows.firstLocalCopy(sender, text));
        }
    } else if (isBroadcastLocalId(id)) {
        // A late broadcast copy is dropped when a stored row of the same sender and text, no older
        // than it, is already in the list.
        if (!rows.hasServerRowWith(sender, text, timeKeyOf(row, clock)))
            replaceOrInsert(rows.indexOfId(id));
    } else if (!id.isEmpty()) {
        // The chat's own pending copy: two sends of one text each keep theirs.
        replaceOrInsert(rows.indexOfId(id));
    } else {
        replaceOrInsert(rows.firstIdlessIndex());
    }
    return {std::move(rows), std::move(edits)};
}

// Makes the list follow the visible rows: others are removed, changed ones replaced, new ones
// inserted. Rows that compare equal produce no edit.
MergeResult replaceTimeline(TimelineRows rows, const QList<QVariantMap>& visible,
                            const ChatClock& clock)
{
    QList<TimelineEdit> edits;
    QSet<QString> wanted;
    for (const QVariantMap& row : visible)
        wanted.insert(textOf(row.value(u"id"_s)));
    // Without the empty id in the set, every id-less row is removed below and those in visible are
    // inserted anew.
    wanted.remove(QString());
    // Runs backwards so that a removal does not shift rows still to be visited, and neighbouring
    // removals join into one edit.
    for (int i = rows.size() - 1; i >= 0; --i) {
        if (!wanted.contains(rows.at(i).id))
            rows.removeAt(i, edits);
    }
    for (const QVariantMap& row : visible) {
        const int index = rows.indexOfId(textOf(row.value(u"id"_s)));
        if (index < 0)
            rows.insertSorted(makeTimelineEntry(row, clock), edits);
        else if (rows.at(index).row != row)
            rows.replaceAt(index, makeTimelineEntry(row, clock, &rows.at(index)), edits);
    }
    return {std::move(rows), std::move(edits)};
}

// Only inserts; rows already in the list are left as they are. Three older rows with distinct
// times, all before the list's first, each land at index 0 and form one insert edit of count 3.
MergeResult addOlderPage(TimelineRows rows, const QList<QVariantMap>& visible,
                         const ChatClock& clock)
{
    QList<TimelineEdit> edits;
    // An id-less row of the page counts as known when the list holds one (ids compare as text).
    const bool idlessKnown = rows.hasIdlessRows();
    // Newest first: each row then goes in front of the previous one, at the list's old end.
    for (auto it = visible.crbegin(); it != visible.crend(); ++it) {
        const QVariantMap& row = *it;
        const QString id = textOf(row.value(u"id"_s));
        if (id.isEmpty() ? idlessKnown : rows.indexOfId(id) >= 0)
            continue;
        rows.insertSorted(makeTimelineEntry(row, clock), edits);
    }
    return {std::move(rows), std::move(edits)};
}

// Brings in the newest fetched rows without dropping loaded rows that the fetch does not contain,
// except those without an id, which could not be matched.
MergeResult syncLatestMessages(TimelineRows rows, const QList<QVariantMap>& fetchedVisible,
                               const ChatClock& clock)
{
    QList<TimelineEdit> edits;
    for (int i = rows.size() - 1; i >= 0 && rows.hasIdlessRows(); --i) {
        if (rows.at(i).id.isEmpty())
            rows.removeAt(i, edits);
    }
    for (const QVariantMap& fetched : fetchedVisible) {
        const QString id = textOf(fetched.value(u"id"_s));
        if (id.isEmpty())
            continue;
        // When copy and stored row are both present, the copy goes first; the index below is read
        // only after that.
        if (const int copy = rows.indexOfCopyFor(id); copy >= 0 && rows.indexOfId(id) >= 0)
            rows.removeAt(copy, edits);
        const int index = rows.indexOfId(id);
        if (index < 0) {
            // Read before the send's answer came, or after the send was given up as not sent:
            // the stored row takes its copy's place.
            int copy = rows.indexOfCopyFor(id);
            if (copy < 0)
                copy = rows.firstLocalCopy(textOf(fetched.value(u"sender_id"_s)),
                                           textOf(fetched.value(u"message_text"_s)));
            // The key comes from the fetched row's own time rather than the copy's, so the row may
            // move as it takes over.
            if (copy >= 0)
                rows.replaceAt(copy, makeTimelineEntry(fetched, clock), edits);
            else
                rows.insertSorted(makeTimelineEntry(fetched, clock), edits);
            continue;
        }
        // A sync reads fewer columns than a realtime event carries: keep the ones it lacks.
        QVariantMap merged = rows.at(index).row;
        // Fetched values win and the remaining columns survive: {a: 1, b: 2} with a fetched {a: 3}
        // becomes {a: 3, b: 2}.
        for (auto it = fetched.cbegin(); it != fetched.cend(); ++it)
            merged.insert(it.key(), it.value());
        if (merged != rows.at(index).row)
            rows.replaceAt(index, makeTimelineEntry(merged, clock, &rows.at(index)), edits);
    }
    return {std::move(rows), std::move(edits)};
}

// An empty or unknown id leaves the list unchanged and gives no edits.
MergeResult removeMessageById(TimelineRows rows, const QString& id)
{
    QList<TimelineEdit> edits;
    if (!id.isEmpty()) {
        for (int index = rows.indexOfId(id); index >= 0; index = rows.indexOfId(id))
            rows.removeAt(index, edits);
    }
    return {std::move(rows), std::move(edits)};
}

// Counts rows, not edits: an insert of three, an update and an insert of one give 4. A stored row
// that replaced its copy adds nothing.
int insertedCount(const QList<TimelineEdit>& edits)
{
    int count = 0;
    for (const TimelineEdit& edit : edits) {
        if (edit.kind == TimelineEdit::Kind::Insert)
            count += edit.count;
    }
    return count;
}

} // namespace korvantis::chat
