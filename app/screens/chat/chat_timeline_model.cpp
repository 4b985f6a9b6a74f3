/*
 * Presents the chat's timeline entries to a list view and turns lists of timeline edits into the
 * matching model signals. Role values are computed on demand: roleValue reads one entry alone,
 * while neighbourRoleValue adds the two roles that look at other entries. Changes come in through
 * applyEdits, which takes the edits in order, so each index counts in the list as the earlier
 * edits left it. Inserts, removals and moves are bracketed by the begin and end calls Qt requires.
 * After an insert, a removal or an update the row below is checked again, since its grouping
 * depends on the row above it.
 */
#include "screens/chat/chat_timeline_model.h"

#include "screens/chat/bubble_rules.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

ChatTimelineModel::ChatTimelineModel(QObject* parent) : QAbstractListModel(parent) {}

int ChatTimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant ChatTimelineModel::roleValue(const TimelineEntry& entry, int role)
{
    const QVariantMap& row = entry.row;
    switch (role) {
    case RowRole:
        return row;
    case MessageIdRole:
        return entry.id;
    case KindRole:
        return bubbleKind(row);
    case SenderIdRole:
        return textOf(row.value(u"sender_id"_s));
    case MessageTextRole:
        return textOf(row.value(u"message_text"_s));
    case MessageTypeRole:
        return textOf(row.value(u"message_type"_s)).toLower();
    case CreatedAtRole:
        // The key counts microseconds and QDateTime takes milliseconds, so 1500000 becomes 1500.
        // An entry without a time gives an invalid QDateTime.
        return entry.key.hasTime()
                   ? QDateTime::fromMSecsSinceEpoch(entry.key.micros / 1000, Qt::UTC)
                   : QDateTime();
    case PendingRole:
        return isClientMadeRow(row);
    case SystemTextRole:
        return isTrueFlag(row.value(u"is_system_event"_s)) ? systemEventLine(row).text : QString();
    case SystemIconRole:
        return isTrueFlag(row.value(u"is_system_event"_s)) ? systemEventLine(row).icon : QString();
    case DayKeyRole:
        // The day is the viewer's local one: 23:30 UTC already belongs to the next day at UTC+2.
        // The pattern does not pad, so March 7 ends in "3-7".
        return entry.key.hasTime()
                   ? QDateTime::fromMSecsSinceEpoch(entry.key.micros / 1000, Qt::UTC)
                         .toLocalTime()
                         .toString(u"yyyy-M-d"_s)
                   : QString();
    case MediaUrlRole: {
        const QString file = textOf(row.value(u"file_url"_s));
        const QString media = textOf(row.value(u"media_url"_s));
        return resolveCommunityMediaUrl(file, media.isEmpty() ? file : media,
                                        textOf(row.value(u"message_type"_s)));
    }
    case LookRole: {
        const QString kind = bubbleKind(row);
        if (kind == u"moment"_s)
            return momentCardLook(row);
        // The look gets the resolved address, not the raw column, so it asks for MediaUrlRole of
        // the same entry.
        if (kind == u"media"_s)
            return mediaBubbleLook(row, roleValue(entry, MediaUrlRole).toString());
        return QString();
    }
    case ForwardedRole: {
        if (isTrueFlag(row.value(u"is_forwarded"_s)))
            return true;
        const QVariant metadata = row.value(u"metadata"_s);
        // A missing label reads as null too, so the key has to hold a value for the row to count
        // as forwarded.
        return metadata.typeId() == QMetaType::QVariantMap &&
               !metadata.toMap().value(u"forwarded_label"_s).isNull();
    }
    case ThreadRowRole: {
        const QVariantMap meta = metadataFor(row);
        const auto firstText = [](const QVariant& a, const QVariant& b) {
            // The row's own value wins whenever it is present and not null, even if it is blank;
            // the metadata value is used only in its absence.
            return textOf(a.isValid() && !a.isNull() ? a : b).trimmed();
        };
        return isTrueFlag(row.value(u"has_thread"_s)) || isTrueFlag(meta.value(u"has_thread"_s)) ||
               !roleValue(entry, MediaUrlRole).toString().isEmpty() ||
               !firstText(row.value(u"quote_text"_s), meta.value(u"quote_text"_s)).isEmpty() ||
               !firstText(row.value(u"poll_question"_s), meta.value(u"poll_question"_s)).isEmpty();
    }
    default:
        return {};
    }
}

bool ChatTimelineModel::groupedWithAbove(int index) const
{
    // Row 0 has nothing above it. An index past the end is allowed and gives false, because
    // callers ask about a following row that may not exist.
    if (index <= 0 || index >= m_rows.size())
        return false;
    const TimelineEntry& above = m_rows.at(index - 1);
    const TimelineEntry& entry = m_rows.at(index);
    if (!above.key.hasTime() || !entry.key.hasTime())
        return false;
    if (textOf(above.row.value(u"sender_id"_s)) != textOf(entry.row.value(u"sender_id"_s)))
        return false;
    // Calendar minutes of local time, not a span: 10:00:59 and 10:01:00 are two groups.
    const auto minute = [](const TimelineEntry& e) {
        const QDateTime local =
            QDateTime::fromMSecsSinceEpoch(e.key.micros / 1000, Qt::UTC).toLocalTime();
        return local.toString(u"yyyy-MM-dd HH:mm"_s);
    };
    return minute(above) == minute(entry);
}

// The index must lie inside the list: data checks it first, and update passes the row being
// edited.
QVariant ChatTimelineModel::neighbourRoleValue(int index, int role) const
{
    if (role == GroupedRole)
        return groupedWithAbove(index);
    if (role == ReplyPreviewRole) {
        // The lookup finds the quoted message among the rows held here; nullopt tells the preview
        // that it is not one of them.
        return communityReplyPreview(m_rows.at(index).row,
                                     [this](const QString& id) -> std::optional<QVariantMap> {
                                         const int found = m_rows.indexOfId(id);
                                         if (found < 0)
                                             return std::nullopt;
                                         return m_rows.at(found).row;
                                     });
    }
    return roleValue(m_rows.at(index), role);
}

// Announces the grouped role of one row. With `before` the signal goes out only if the value
// differs from it, without it the signal goes out regardless. An index outside the list is
// ignored, so callers may pass the place after the last row.
void ChatTimelineModel::regroup(int index, std::optional<bool> before)
{
    if (index < 0 || index >= m_rows.size())
        return;
    if (before && *before == groupedWithAbove(index))
        return;
    Q_EMIT dataChanged(this->index(index), this->index(index), {GroupedRole});
}

QVariant ChatTimelineModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return neighbourRoleValue(index.row(), role);
}

QHash<int, QByteArray> ChatTimelineModel::roleNames() const
{
    return {
        {RowRole, "row"},
        {MessageIdRole, "messageId"},
        {KindRole, "kind"},
        {SenderIdRole, "senderId"},
        {MessageTextRole, "messageText"},
        {MessageTypeRole, "messageType"},
        {CreatedAtRole, "createdAt"},
        {PendingRole, "isPending"},
        {SystemTextRole, "systemText"},
        {SystemIconRole, "systemIcon"},
        {DayKeyRole, "dayKey"},
        {MediaUrlRole, "mediaUrl"},
        {LookRole, "look"},
        {ForwardedRole, "isForwarded"},
        {ThreadRowRole, "showThreadRow"},
        {GroupedRole, "grouped"},
        {ReplyPreviewRole, "replyPreview"},
    };
}

void ChatTimelineModel::update(int index, const TimelineEdit& edit)
{
    // The view chooses a row's delegate by its kind once, when it makes it: a row that changes
    // kind (a message deleted for everyone) is taken out and put back, so that it is made anew.
    if (!edit.entries.isEmpty() &&
        roleValue(m_rows.at(index), KindRole) != roleValue(edit.entries.first(), KindRole)) {
        // The nested call ends with the row count it began with, so it emits no countChanged of
        // its own.
        applyEdits({{TimelineEdit::Kind::Remove, index, 1, 0, {}},
                    {TimelineEdit::Kind::Insert, index, 1, 0, edit.entries}});
        return;
    }
    // Read before the edit is applied, since a new sender or time in this row can join or split
    // the row below.
    const bool followerGrouped = groupedWithAbove(index + 1);
    QList<QVariant> before;
    // The values are stored by role number, role r at r - RowRole, and the comparison after the
    // edit relies on both loops covering the same range.
    for (int role = RowRole; role <= ReplyPreviewRole; ++role)
        before.append(neighbourRoleValue(index, role));
    m_rows.apply(edit);
    QList<int> changed;
    for (int role = RowRole; role <= ReplyPreviewRole; ++role) {
        if (before.at(role - RowRole) != neighbourRoleValue(index, role))
            changed.append(role);
    }
    if (!changed.isEmpty())
        Q_EMIT dataChanged(this->index(index), this->index(index), changed);
    regroup(index + 1, followerGrouped);
}

void ChatTimelineModel::applyEdits(const QList<TimelineEdit>& edits)
{
    // Compared once at the end, so a batch of ten inserts emits countChanged once, and an insert
    // balanced by a removal emits nothing.
    const int countBefore = count();
    for (const TimelineEdit& edit : edits) {
        switch (edit.kind) {
        case TimelineEdit::Kind::Insert: {
            // The row now at the insert place will follow the new ones. With 2 rows inserted at 5
            // it moves from 5 to 7, which is where regroup looks for it.
            const bool followerGrouped = groupedWithAbove(edit.index);
            beginInsertRows({}, edit.index, edit.index + edit.count - 1);
            m_rows.apply(edit);
            endInsertRows();
            regroup(edit.index + edit.count, followerGrouped);
            break;
        }
        case TimelineEdit::Kind::Remove: {
            // The first row after the removed ones is the one whose upper neighbour changes. With
            // 2 rows removed at 5 it moves from 7 to 5.
            const bool followerGrouped = groupedWithAbove(edit.index + edit.count);
            beginRemoveRows({}, edit.index, edit.index + edit.count - 1);
            m_rows.apply(edit);
            endRemoveRows();
            regroup(edit.index, followerGrouped);
            break;
        }
        case TimelineEdit::Kind::Update:
            update(edit.index, edit);
            break;
        case TimelineEdit::Kind::Move:
            if (edit.to == edit.index)
                break;
            // Qt counts the destination in the list as it is before the move, so a downward move
            // needs one more: from 2 to 5 passes 6, from 5 to 2 passes 2. A move onto its own
            // place is skipped above, because beginMoveRows refuses it.
            beginMoveRows({}, edit.index, edit.index, {},
                          edit.to > edit.index ? edit.to + 1 : edit.to);
            m_rows.apply(edit);
            endMoveRows();
            // The rows that now follow the moved row and its old place.
            regroup(edit.to);
            regroup(edit.to + 1);
            regroup(edit.index);
            break;
        }
    }
    if (count() != countBefore)
        Q_EMIT countChanged();
}

} // namespace korvantis::chat
