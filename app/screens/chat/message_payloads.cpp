/*
 * Turns a text send into its local copy and its insert row, takes the row out of a broadcast, and
 * works out whom to push to and with what body. Results depend on the arguments alone; the only
 * shared data is constant. For a push, pushRecipients picks the members who want one,
 * suppressedRecipients finds those already looking at the chat, and pushBody makes the body for
 * one recipient with the text from notificationPreview.
 */
#include "screens/chat/message_payloads.h"

#include "screens/chat/chat_rows.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

const QString SentMessageColumns =
    u"id, community_id, sender_id, message_text, message_type, media_url, file_url, moment_id, "
    "attachment_type, storage_type, attachment_metadata, media_duration, media_size, "
    "reply_to_message_id, is_pinned, is_edited, edited_at, original_text, text_font_family, "
    "text_font_mode, text_style_metadata, deleted_for_user_ids, created_at"_s;

QVariantMap pendingTextCopy(const TextSend& send, qint64 micros, const QString& createdAtUtc)
{
    // The keys are the stored row's column names, so that the copy can be read like one.
    // `__pending` is not among SentMessageColumns, so a row read back with those columns does not
    // carry it.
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
    // Holds neither an id nor the pending flag; both belong to the local copy alone.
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
    // Only an invalid payload counts as absent. One that is present but not a map, such as a
    // string, is rejected, and the outer message does not stand in for it.
    if (!payload.isValid())
        return message;
    if (payload.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return payload.toMap();
}

QString notificationPreview(const QString& type, const QString& text)
{
    // For these types the text is ignored, so a photo with a caption still reads "sent a photo".
    static const QHash<QString, QString> fixed{
        {u"gif"_s, u"sent a GIF"_s},     {u"sticker"_s, u"sent a sticker"_s},
        {u"music"_s, u"sent music"_s},   {u"meme"_s, u"sent a meme"_s},
        {u"image"_s, u"sent a photo"_s}, {u"video"_s, u"sent a video"_s},
        {u"audio"_s, u"sent audio"_s},
    };
    const QString lower = type.toLower();
    if (const auto it = fixed.constFind(lower); it != fixed.cend())
        return *it;
    // Other types show their text: "text" with "hi" gives "hi". Without text, "moment" gives
    // "dropped a moment" and an unknown type "sent a message".
    if (!text.isEmpty())
        return text;
    return lower == u"moment" ? u"dropped a moment"_s : u"sent a message"_s;
}

QStringList pushRecipients(const QVariantList& memberRows)
{
    QStringList out;
    for (const QVariant& item : memberRows) {
        const QVariantMap row = item.toMap();
        if (isTrueFlag(row.value(u"muted"_s)) ||
            textOf(row.value(u"notification_level"_s)) == u"none")
            continue;
        const QVariant status = row.value(u"status"_s);
        // A null status counts as active. The values are compared as written, without
        // lower-casing, so "Left" would not exclude the member.
        const QString statusText = status.isNull() ? u"active"_s : textOf(status);
        if (statusText == u"left" || statusText == u"removed" || statusText == u"banned")
            continue;
        const QString id = textOf(row.value(u"user_id"_s));
        // Searching the list keeps the order in which ids were first seen, which a QSet would
        // lose.
        if (!id.isEmpty() && !out.contains(id))
            out.append(id);
    }
    return out;
}

QSet<QString> suppressedRecipients(const QVariantList& presenceRows, const QString& communityId)
{
    QSet<QString> out;
    for (const QVariant& item : presenceRows) {
        const QVariantMap row = item.toMap();
        // Both conditions are needed: someone online in another chat, or offline with this chat
        // still noted, is not suppressed. The age of a row is not looked at, so the caller must
        // pass recent ones only.
        if (isTrueFlag(row.value(u"online"_s)) &&
            textOf(row.value(u"current_chat_id"_s)) == communityId)
            out.insert(textOf(row.value(u"user_id"_s)));
    }
    return out;
}

QJsonObject pushBody(const PushContext& context, const QString& toUserId,
                     const QVariantMap& storedRow)
{
    const QVariant type = storedRow.value(u"message_type"_s);
    const QString messageType = type.isNull() ? u"text"_s : textOf(type);
    // Trimming makes a text of blanks count as empty, so that it falls back to the fixed wording.
    const QString preview =
        notificationPreview(messageType, textOf(storedRow.value(u"message_text"_s)).trimmed());
    // The community's id, name and avatar stand both at the top level and under "extra", with
    // different key spellings; a change to one place has to be made in the other too.
    return {
        {u"type"_s, u"community_message"_s},
        {u"fromUserId"_s, context.senderId},
        {u"toUserId"_s, toUserId},
        {u"referenceId"_s, context.communityId},
        {u"community_id"_s, context.communityId},
        {u"community_name"_s, context.communityName},
        {u"community_avatar"_s, context.communityAvatar},
        {u"body"_s, preview},
        {u"extra"_s, QJsonObject{{u"communityId"_s, context.communityId},
                                 {u"communityName"_s, context.communityName},
                                 {u"communityAvatar"_s, context.communityAvatar},
                                 {u"messageType"_s, messageType},
                                 {u"messagePreview"_s, preview}}},
    };
}

} // namespace korvantis::chat
