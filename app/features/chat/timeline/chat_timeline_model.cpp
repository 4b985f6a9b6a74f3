/*
 * Replays timeline edits on the model's own copy of the rows and tells the view what changed. Most
 * roles are computed on demand from a single entry, but two look further: grouping depends on the
 * row above, and a reply's preview on the row it quotes. After each edit the row that follows the
 * changed place is therefore checked for a new grouping. Ids touched by a batch collect in
 * m_quotedTouched, and m_repliesTo leads from them to the replies whose previews must be read
 * again at its end. The indexes in a batch refer to the rows as the edits before them left them.
 */
#include "features/chat/timeline/chat_timeline_model.h"

#include "features/chat/bubbles/bubble_rules.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

ChatTimelineModel::ChatTimelineModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat, so a valid parent has no children.
int ChatTimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

// Works from the entry alone. GroupedRole and ReplyPreviewRole need other rows and are answered in
// neighbourRoleValue; here they would fall through to an empty value.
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
    // The key holds microseconds and Qt takes milliseconds, so 1500999 becomes 1500. Without a
    // parsed time the result is an invalid date-time.
    case CreatedAtRole:
        return entry.key.hasTime()
                   ? QDateTime::fromMSecsSinceEpoch(entry.key.micros / 1000, Qt::UTC)
                   : QDateTime();
    case PendingRole:
        return isClientMadeRow(row);
    case SystemTextRole:
        return isTrueFlag(row.value(u"is_system_event"_s)) ? systemEventLine(row).text : QString();
    case SystemIconRole:
        return isTrueFlag(row.value(u"is_system_event"_s)) ? systemEventLine(row).icon : QString();
    // The local calendar day without zero padding, as in "2024-3-5". dividerText parses this same
    // pattern, so the two must change together.
    case DayKeyRole:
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
    // Asks for the media address through the role itself, so the look is worked out from the same
    // address the view gets.
    case LookRole: {
        const QString kind = bubbleKind(row);
        if (kind == u"moment"_s)
            return momentCardLook(row);
        if (kind == u"media"_s)
            return mediaBubbleLook(row, roleValue(entry, MediaUrlRole).toString());
        return QString();
    }
    case ForwardedRole: {
        if (isTrueFlag(row.value(u"is_forwarded"_s)))
            return true;
        // Only a value that is already a map is looked into; JSON text is not decoded here.
        const QVariant metadata = row.value(u"metadata"_s);
        return metadata.typeId() == QMetaType::QVariantMap &&
               !metadata.toMap().value(u"forwarded_label"_s).isNull();
    }
    case ThreadRowRole: {
        const QVariantMap meta = metadataFor(row);
        // The row's own value wins whenever it is present and not null, even if it is empty: "" in
        // the row and "Hi" in the metadata give "".
        const auto firstText = [](const QVariant& a, const QVariant& b) {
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

// An index outside the list gives false, so callers may ask about the place just past the end. Two
// rows that both lack a sender compare as equal.
bool ChatTimelineModel::groupedWithAbove(int index) const
{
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

// The index must be in range, since it is not checked here; data() checks it first.
QVariant ChatTimelineModel::neighbourRoleValue(int index, int role) const
{
    if (role == GroupedRole)
        return groupedWithAbove(index);
    if (role == ReplyPreviewRole) {
        // The quoted row is looked up at each read, so the text follows that row as it is now, and
        // a row that is not loaded yields none.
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

// With `before` given, the signal goes out only if the grouping differs from it; without it, every
// call in range signals. Indexes past either end are ignored, which lets callers name a follower
// that may not exist.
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

QString ChatTimelineModel::dividerText(const QString& dayKey) const
{
    const QDate day = QDate::fromString(dayKey, u"yyyy-M-d"_s);
    if (!day.isValid())
        return {};
    // Scaled from milliseconds to microseconds to match the keys it is compared with.
    const qint64 dayStart = day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    // Rows without a time come first, then the timed ones by time: the day's first row is found
    // by bisection.
    const QList<TimelineEntry>& entries = m_rows.entries();
    // The bisection holds only while the entries stay in timeline order. For "2024-3-5" with a
    // first message at 09:07 local time, the result is "MAR 5, 09:07".
    const auto first =
        std::partition_point(entries.cbegin(), entries.cend(), [dayStart](const TimelineEntry& e) {
            return !e.key.hasTime() || e.key.micros < dayStart;
        });
    if (first == entries.cend())
        return {};
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(first->key.micros / 1000, Qt::UTC).toLocalTime();
    // The row found is the first at or after the day's start, so it belongs to a later day when
    // this one has no rows.
    if (local.date() != day)
        return {};
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return u"%1 %2, %3"_s.arg(QLatin1String(months[day.month() - 1]))
        .arg(day.day())
        .arg(local.toString(u"HH:mm"_s));
}

// Files the reply under the id it quotes. A reply without an id of its own is left out, because
// refreshReplies finds replies by id.
void ChatTimelineModel::trackReply(const TimelineEntry& entry)
{
    const QString quoted = textOf(entry.row.value(u"reply_to_message_id"_s));
    if (!quoted.isEmpty() && !entry.id.isEmpty())
        m_repliesTo[quoted].insert(entry.id);
}

// Needs the entry as it was when tracked, so it has to run before the stored row is changed or
// removed. Sets that become empty are erased, which keeps only quoted ids with replies in the map.
void ChatTimelineModel::untrackReply(const TimelineEntry& entry)
{
    const auto it = m_repliesTo.find(textOf(entry.row.value(u"reply_to_message_id"_s)));
    if (it == m_repliesTo.end())
        return;
    it->remove(entry.id);
    if (it->isEmpty())
        m_repliesTo.erase(it);
}

void ChatTimelineModel::refreshReplies(const QSet<QString>& quotedIds)
{
    for (const QString& quoted : quotedIds) {
        // A copy, so the loop does not depend on the map staying unchanged while slots run.
        // Positions are looked up for each reply, as only ids are kept.
        const QSet<QString> replies = m_repliesTo.value(quoted);
        for (const QString& replyId : replies) {
            const int index = m_rows.indexOfId(replyId);
            if (index >= 0)
                Q_EMIT dataChanged(this->index(index), this->index(index), {ReplyPreviewRole});
        }
    }
}

void ChatTimelineModel::update(int index, const TimelineEdit& edit)
{
    // The view chooses a row's delegate by its kind once, when it makes it: a row that changes
    // kind (a message deleted for everyone) is taken out and put back, so that it is made anew.
    if (!edit.entries.isEmpty() &&
        roleValue(m_rows.at(index), KindRole) != roleValue(edit.entries.first(), KindRole)) {
        // This nested batch does its own refresh and revision step. Its count ends where it began,
        // so countChanged stays silent.
        applyEdits({{TimelineEdit::Kind::Remove, index, 1, 0, {}},
                    {TimelineEdit::Kind::Insert, index, 1, 0, edit.entries}});
        return;
    }
    const bool followerGrouped = groupedWithAbove(index + 1);
    // A snapshot of every role, compared after the edit so that only roles with a new value are
    // signalled. The loops and the offset `role - RowRole` need the role numbers to be contiguous
    // from RowRole to ReplyPreviewRole.
    QList<QVariant> before;
    for (int role = RowRole; role <= ReplyPreviewRole; ++role)
        before.append(neighbourRoleValue(index, role));
    // The old entry is untracked before the edit and the new one tracked after it. Both ids are
    // marked as touched because an update can change the id, and replies may quote either.
    untrackReply(m_rows.at(index));
    m_quotedTouched.insert(m_rows.at(index).id);
    m_rows.apply(edit);
    trackReply(m_rows.at(index));
    m_quotedTouched.insert(m_rows.at(index).id);
    QList<int> changed;
    for (int role = RowRole; role <= ReplyPreviewRole; ++role) {
        if (before.at(role - RowRole) != neighbourRoleValue(index, role))
            changed.append(role);
    }
    if (!changed.isEmpty())
        Q_EMIT dataChanged(this->index(index), this->index(index), changed);
    // The row below compares itself with this one's sender and minute, so its grouping can change
    // although its own data did not.
    regroup(index + 1, followerGrouped);
}

void ChatTimelineModel::applyEdits(const QList<TimelineEdit>& edits)
{
    const int countBefore = count();
    for (const TimelineEdit& edit : edits) {
        switch (edit.kind) {
        case TimelineEdit::Kind::Insert: {
            // The row now at edit.index will follow the new ones. Inserting 2 rows at 3 moves it
            // to 5, where its grouping is compared again; the inclusive range given to Qt is 3 to
            // 4.
            const bool followerGrouped = groupedWithAbove(edit.index);
            beginInsertRows({}, edit.index, edit.index + edit.count - 1);
            m_rows.apply(edit);
            endInsertRows();
            for (const TimelineEntry& entry : edit.entries) {
                trackReply(entry);
                m_quotedTouched.insert(entry.id);
            }
            regroup(edit.index + edit.count, followerGrouped);
            break;
        }
        case TimelineEdit::Kind::Remove: {
            // Removing 2 rows at 3 brings the follower from 5 up to 3, so its grouping is read at
            // one index before and at the other after. The replies are untracked while the entries
            // can still be read.
            const bool followerGrouped = groupedWithAbove(edit.index + edit.count);
            for (int i = edit.index; i < edit.index + edit.count; ++i) {
                untrackReply(m_rows.at(i));
                m_quotedTouched.insert(m_rows.at(i).id);
            }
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
            // Qt refuses a move of a row onto its own place, so such an edit is skipped.
            if (edit.to == edit.index)
                break;
            // Qt wants the row before which to insert, counted before the move, while `to` is the
            // final position. Moving 2 to 5 passes 6; moving 5 to 2 passes 2.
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
    // Chips that quote a row loaded, changed or gone in these edits read it again.
    const QSet<QString> touched = std::exchange(m_quotedTouched, {});
    // Waits until the whole batch is applied, so the previews are read from the final rows and at
    // their final positions.
    refreshReplies(touched);
    // Compares the totals of the batch, so one insert and one removal together send no
    // countChanged. The revision goes up in either case.
    if (count() != countBefore)
        Q_EMIT countChanged();
    ++m_revision;
    Q_EMIT revisionChanged();
}

} // namespace korvantis::chat
