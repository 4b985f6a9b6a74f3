#pragma once

#include "features/chat/timeline/timeline_merge.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis::chat {

// The timeline as a list model: follows the merges' edits with inserts, removes, moves and
// dataChanged naming the roles that changed; it is never reset. Rows are oldest first; the view
// reverses them.
class ChatTimelineModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Bumped after every change of the rows; bindings that call dividerText() depend on it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    enum Role {
        RowRole = Qt::UserRole + 1,
        MessageIdRole,
        KindRole,
        SenderIdRole,
        MessageTextRole,
        MessageTypeRole,
        CreatedAtRole,
        PendingRole,
        SystemTextRole,
        SystemIconRole,
        // The local day of the row's time ("yyyy-M-d", "" when it has none): the list's date
        // dividers are its sections.
        DayKeyRole,
        // The message's media locator ("" for none).
        MediaUrlRole,
        // How a media or attachment row is drawn inside its kind (see bubble_rules.h).
        LookRole,
        // The row carries the forwarded label.
        ForwardedRole,
        // The bubble shows the thread row: a thread, a media locator, a quote or a poll question.
        ThreadRowRole,
        // Read with the row above: the same sender in the same local minute as the row above: no
        // header.
        GroupedRole,
        // The reply chip's text ("" for none).
        ReplyPreviewRole,
    };
    Q_ENUM(Role)

    explicit ChatTimelineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_rows.size(); }
    const TimelineRows& rows() const { return m_rows; }
    int revision() const { return m_revision; }
    // The row of a message id, -1 when it is not loaded.
    Q_INVOKABLE int indexOfId(const QString& id) const { return m_rows.indexOfId(id); }
    // The date divider of a day (a DayKeyRole value): the local date and time of the day's first
    // row, "APR 3, 09:05"; "" for the key of rows without a readable time.
    Q_INVOKABLE QString dividerText(const QString& dayKey) const;

    // Applies the edits of one merge, made on a list equal to this model's.
    void applyEdits(const QList<TimelineEdit>& edits);

Q_SIGNALS:
    void countChanged();
    void revisionChanged();

private:
    static QVariant roleValue(const TimelineEntry& entry, int role);
    QVariant neighbourRoleValue(int index, int role) const;
    bool groupedWithAbove(int index) const;
    void update(int index, const TimelineEdit& edit);
    // The row at `index` has a new neighbour above: tells the view when its grouping changed
    // from `before` (always when that is unknown).
    void regroup(int index, std::optional<bool> before = std::nullopt);
    // Replies follow the rows they quote: the ids of the rows that answer each quoted id.
    void trackReply(const TimelineEntry& entry);
    void untrackReply(const TimelineEntry& entry);
    // The quoted rows changed (loaded, changed or gone): their replies' chips are read again.
    void refreshReplies(const QSet<QString>& quotedIds);

    TimelineRows m_rows;
    QHash<QString, QSet<QString>> m_repliesTo;
    QSet<QString> m_quotedTouched; // ids whose rows changed in the edits being applied
    int m_revision = 0;
};

} // namespace korvantis::chat
