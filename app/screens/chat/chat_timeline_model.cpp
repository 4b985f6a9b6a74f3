#include "screens/chat/chat_timeline_model.h"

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
        return entry.key.hasTime()
                   ? QDateTime::fromMSecsSinceEpoch(entry.key.micros / 1000, Qt::UTC)
                         .toLocalTime()
                         .toString(u"yyyy-M-d"_s)
                   : QString();
    default:
        return {};
    }
}

QVariant ChatTimelineModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return roleValue(m_rows.at(index.row()), role);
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
    };
}

void ChatTimelineModel::update(int index, const TimelineEdit& edit)
{
    const TimelineEntry before = m_rows.at(index);
    m_rows.apply(edit);
    const TimelineEntry& after = m_rows.at(index);
    QList<int> changed;
    for (int role = RowRole; role <= DayKeyRole; ++role) {
        if (roleValue(before, role) != roleValue(after, role))
            changed.append(role);
    }
    if (!changed.isEmpty())
        Q_EMIT dataChanged(this->index(index), this->index(index), changed);
}

void ChatTimelineModel::applyEdits(const QList<TimelineEdit>& edits)
{
    const int countBefore = count();
    for (const TimelineEdit& edit : edits) {
        switch (edit.kind) {
        case TimelineEdit::Kind::Insert:
            beginInsertRows({}, edit.index, edit.index + edit.count - 1);
            m_rows.apply(edit);
            endInsertRows();
            break;
        case TimelineEdit::Kind::Remove:
            beginRemoveRows({}, edit.index, edit.index + edit.count - 1);
            m_rows.apply(edit);
            endRemoveRows();
            break;
        case TimelineEdit::Kind::Update:
            update(edit.index, edit);
            break;
        case TimelineEdit::Kind::Move:
            if (edit.to == edit.index)
                break;
            beginMoveRows({}, edit.index, edit.index, {},
                          edit.to > edit.index ? edit.to + 1 : edit.to);
            m_rows.apply(edit);
            endMoveRows();
            break;
        }
    }
    if (count() != countBefore)
        Q_EMIT countChanged();
}

} // namespace korvantis::chat
