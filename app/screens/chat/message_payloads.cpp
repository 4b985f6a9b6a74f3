#include "screens/chat/message_payloads.h"

#include "screens/chat/chat_rows.h"

using namespace Qt::StringLiterals;

namespace korvantis::chat {

const QString SentMessageColumns =
    u"id, community_id, sender_id, message_text, message_type, media_url, file_url, moment_id, "
    "attachment_type, storage_type, attachment_metadata, media_duration, media_size, "
    "reply_to_message_id, is_pinned, is_edited, edited_at, original_text, text_font_family, "
    "text_font_mode, text_style_metadata, deleted_for_user_ids, created_at"_s;

QVariantMap pendingTextCopy(const TextSend& send, qint64 micros, const QString& createdAtUtc)
{
    return {
        {u"id"_s, localTextMessageId(micros)},
        {u"community_id"_s, send.communityId},
        {u"sender_id"_s, send.senderId},
        {u"message_text"_s, send.text},
        {u"message_type"_s, u"text"_s},
        {u"media_url"_s, QVariant()},
        {u"file_url"_s, QVariant()},
        {u"reply_to_message_id"_s,
         send.replyToId.isEmpty() ? QVariant() : QVariant(send.replyToId)},
        {u"deleted_for_user_ids"_s, QVariantList()},
        {u"created_at"_s, createdAtUtc},
        {u"__pending"_s, true},
    };
}

QVariantMap textInsertRow(const TextSend& send, const QString& createdAtUtc)
{
    QVariantMap row{
        {u"community_id"_s, send.communityId}, {u"sender_id"_s, send.senderId},
        {u"message_text"_s, send.text},        {u"message_type"_s, u"text"_s},
        {u"created_at"_s, createdAtUtc},
    };
    if (!send.replyToId.isEmpty())
        row.insert(u"reply_to_message_id"_s, send.replyToId);
    return row;
}

std::optional<QVariantMap> broadcastRow(const QVariantMap& message)
{
    const QVariant payload = message.value(u"payload"_s);
    if (!payload.isValid())
        return message;
    if (payload.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return payload.toMap();
}

} // namespace korvantis::chat
