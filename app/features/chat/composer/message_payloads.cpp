/*
 * Turns a chat send into the maps that the local view, the insert and the push call take. Texts
 * and library attachments travel as structs, from which one function makes the pending copy and
 * another the row to insert. Polls, events, locations and links go the other way round: their row
 * is built first, carried in a StructuredSend, and the pending copy is derived from it. For
 * pushes, pushRecipients picks the willing members, suppressedRecipients finds those already
 * reading the chat, and pushBody words the call through notificationPreview.
 */
#include "features/chat/composer/message_payloads.h"

#include "features/chat/timeline/chat_rows.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

// The id here is the local one made from `micros`, not send.rowId, which goes only into the
// insert. Columns a text does not use are present as null, whereas textInsertRow leaves them out.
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
    // An empty string would go out as a value of its own, so the column is left out when the send
    // answers nothing.
    if (!send.replyToId.isEmpty())
        row.insert(u"reply_to_message_id"_s, send.replyToId);
    // The id was made before the first try, so a retry built from the same send carries the same
    // id as the first attempt.
    if (!send.rowId.isEmpty())
        row.insert(u"id"_s, send.rowId);
    return row;
}

// Picks the wording in a fixed order: a known media type, then the message's own text, then a
// general phrase. "GIF" with any text gives "sent a GIF", "text" with "hello" gives "hello", and
// "moment" without text gives "dropped a moment".
QString notificationPreview(const QString& type, const QString& text)
{
    static const QHash<QString, QString> fixed{
        {u"gif"_s, u"sent a GIF"_s},     {u"sticker"_s, u"sent a sticker"_s},
        {u"music"_s, u"sent music"_s},   {u"meme"_s, u"sent a meme"_s},
        {u"image"_s, u"sent a photo"_s}, {u"video"_s, u"sent a video"_s},
        {u"audio"_s, u"sent audio"_s},
    };
    const QString lower = type.toLower();
    // This lookup has to come before the text: a sticker's row holds the text "Sticker", which
    // would otherwise become the preview.
    if (const auto it = fixed.constFind(lower); it != fixed.cend())
        return *it;
    if (!text.isEmpty())
        return text;
    return lower == u"moment" ? u"dropped a moment"_s : u"sent a message"_s;
}

// Filters row by row, so a skipped row does not rule out its user: another row with the same
// user_id that passes still adds them. The result keeps the order of the rows, and fanOut hands it
// on both as the presence query and as the list of targets.
QStringList pushRecipients(const QVariantList& memberRows)
{
    QStringList out;
    for (const QVariant& item : memberRows) {
        const QVariantMap row = item.toMap();
        if (isTrueFlag(row.value(u"muted"_s)) ||
            textOf(row.value(u"notification_level"_s)) == u"none")
            continue;
        const QVariant status = row.value(u"status"_s);
        // A missing or null status counts as active. Only the three values tested below exclude a
        // member, so a status unknown to this code still gets a push.
        const QString statusText = status.isNull() ? u"active"_s : textOf(status);
        if (statusText == u"left" || statusText == u"removed" || statusText == u"banned")
            continue;
        const QString id = textOf(row.value(u"user_id"_s));
        if (!id.isEmpty() && !out.contains(id))
            out.append(id);
    }
    return out;
}

// Both conditions are needed: a member who is online in another chat still gets the push. The age
// of a row is not checked here; the caller limits that through the start time of its presence
// query.
QSet<QString> suppressedRecipients(const QVariantList& presenceRows, const QString& communityId)
{
    QSet<QString> out;
    for (const QVariant& item : presenceRows) {
        const QVariantMap row = item.toMap();
        if (isTrueFlag(row.value(u"online"_s)) &&
            textOf(row.value(u"current_chat_id"_s)) == communityId)
            out.insert(textOf(row.value(u"user_id"_s)));
    }
    return out;
}

// Within one fan-out only `toUserId` differs between the calls; the rest comes from the shared
// context and the stored row.
QJsonObject pushBody(const PushContext& context, const QString& toUserId,
                     const QVariantMap& storedRow)
{
    const QVariant type = storedRow.value(u"message_type"_s);
    const QString messageType = type.isNull() ? u"text"_s : textOf(type);
    // Trimming comes first so that a text of blanks counts as empty: "  hi " previews as "hi",
    // while "   " in a text message previews as "sent a message".
    const QString preview =
        notificationPreview(messageType, textOf(storedRow.value(u"message_text"_s)).trimmed());
    // The community's id, name and avatar and the preview each appear twice or more, at the top
    // level and again under "extra" with other key spellings. A change to one has to be made to
    // its twin too.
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

// --- Library attachments ---------------------------------------------------------------------

AttachmentSend gifAttachment(const QString& communityId, const QString& senderId,
                             const QString& replyToId, const QString& url)
{
    // The values are matched to AttachmentSend's fields by position, and most of those are
    // strings, so reordering the struct would still compile here and in the three functions below
    // while mixing up the columns. The last field, rowId, starts empty.
    return {communityId, senderId, url, u"gif"_s, u"GIF"_s, {}, replyToId, {}};
}

AttachmentSend stickerAttachment(const QString& communityId, const QString& senderId,
                                 const QString& replyToId, const QString& url)
{
    return {communityId, senderId, url, u"sticker"_s, u"Sticker"_s, {}, replyToId, {}};
}

AttachmentSend memeAttachment(const QString& communityId, const QString& senderId,
                              const QString& replyToId, const QString& assetPath)
{
    // split() gives at least one part even for a path without a slash, so constLast() has
    // something to return. "sounds/airhorn.mp3" becomes "airhorn", while the full path stays in
    // mediaUrl.
    QString name = assetPath.split(u'/').constLast();
    name.remove(u".mp3"_s, Qt::CaseSensitive);
    return {communityId, senderId, assetPath, u"meme"_s, name, {}, replyToId, {}};
}

AttachmentSend musicAttachment(const QString& communityId, const QString& senderId,
                               const QString& replyToId, const QString& name,
                               const QString& previewUrl, const QString& artist)
{
    // "Night Drive" with the artist "The Band" becomes "Night Drive by The Band"; a name that
    // already reads "Night Drive by The Band" is kept, so the artist is not named twice. The test
    // is case-sensitive and needs the blanks on both sides.
    const QString text = name.contains(u" by "_s) ? name : name + u" by "_s + artist;
    return {communityId, senderId, previewUrl.trimmed(), u"music"_s, text, {{u"artist"_s, artist}},
            replyToId,   {}};
}

// The id starts with the type, so a GIF sent at 1000 is "gif_1000" and a sticker "sticker_1000".
// Like the text copy, it does not carry send.rowId.
QVariantMap pendingAttachmentCopy(const AttachmentSend& send, qint64 micros,
                                  const QString& createdAtUtc)
{
    return {
        {u"id"_s, QString(send.type + u'_' + QString::number(micros))},
        {u"community_id"_s, send.communityId},
        {u"sender_id"_s, send.senderId},
        {u"message_text"_s, send.text},
        {u"message_type"_s, send.type},
        {u"media_url"_s, send.mediaUrl},
        {u"file_url"_s, QVariant()},
        {u"reply_to_message_id"_s,
         send.replyToId.isEmpty() ? QVariant() : QVariant(send.replyToId)},
        {u"deleted_for_user_ids"_s, QVariantList()},
        {u"metadata"_s, send.metadata},
        {u"created_at"_s, createdAtUtc},
        {u"__pending"_s, true},
    };
}

// The metadata column is sent even when the map is empty, as it is for GIFs, stickers and memes;
// only the reply target and the id are optional.
QVariantMap attachmentInsertRow(const AttachmentSend& send)
{
    QVariantMap row{
        {u"community_id"_s, send.communityId}, {u"sender_id"_s, send.senderId},
        {u"message_text"_s, send.text},        {u"message_type"_s, send.type},
        {u"media_url"_s, send.mediaUrl},       {u"metadata"_s, send.metadata},
    };
    if (!send.replyToId.isEmpty())
        row.insert(u"reply_to_message_id"_s, send.replyToId);
    if (!send.rowId.isEmpty())
        row.insert(u"id"_s, send.rowId);
    return row;
}

// --- Polls, events, locations and links ------------------------------------------------------

namespace {

// The submitted text under `key`, or `fallback` when the map lacks it or holds null.
QString textOr(const QVariantMap& map, const QString& key, const QString& fallback)
{
    const QVariant value = map.value(key);
    // The fallback covers a missing key and a null, but not an empty string, which counts as
    // submitted.
    return value.isValid() && !value.isNull() ? textOf(value) : fallback;
}

// The value under `key`; a missing key gives an invalid value, which the insert sends as null.
QVariant valueOrNull(const QVariantMap& map, const QString& key)
{
    return map.value(key);
}

} // namespace

QVariantMap pollInsertRow(const QString& communityId, const QString& senderId,
                          const QVariantMap& poll)
{
    // A poll_id that is present but null also falls through to "id". When neither is set, the
    // metadata holds a null poll_id.
    const QVariant pollId = poll.contains(u"poll_id"_s) && !poll.value(u"poll_id"_s).isNull()
                                ? poll.value(u"poll_id"_s)
                                : valueOrNull(poll, u"id"_s);
    // A missing question stays null, but toList() turns missing options into an empty list, so
    // readers of the metadata find a list in either case.
    return {
        {u"community_id"_s, communityId},
        {u"sender_id"_s, senderId},
        {u"message_text"_s, u"Poll"_s},
        {u"message_type"_s, u"poll"_s},
        {u"attachment_type"_s, u"poll"_s},
        {u"attachment_metadata"_s, QVariantMap{{u"poll_id"_s, pollId},
                                               {u"question"_s, valueOrNull(poll, u"question"_s)},
                                               {u"options"_s, poll.value(u"options"_s).toList()}}},
    };
}

// An event titled "Picnic" gets "Picnic" as its message_text; one without a title gets "Event".
// The calendar entry is a separate row, made by communityEventRow from the same map.
QVariantMap eventInsertRow(const QString& communityId, const QString& senderId,
                           const QVariantMap& event)
{
    return {
        {u"community_id"_s, communityId},
        {u"sender_id"_s, senderId},
        {u"message_text"_s, textOr(event, u"title"_s, u"Event"_s)},
        {u"message_type"_s, u"event"_s},
        {u"attachment_type"_s, u"event"_s},
        {u"attachment_metadata"_s, event},
    };
}

QVariantMap communityEventRow(const QString& communityId, const QString& creatorId,
                              const QVariantMap& event)
{
    QVariantMap row{{u"community_id"_s, communityId}, {u"creator_id"_s, creatorId}};
    // Only these keys are copied, so anything else in the submitted map stays out of the calendar
    // row and lives on just in the message's attachment_metadata. A new calendar column has to be
    // added to this list.
    for (const QString& key : {u"title"_s, u"description"_s, u"start_at"_s, u"end_at"_s,
                               u"location_text"_s, u"latitude"_s, u"longitude"_s})
        row.insert(key, valueOrNull(event, key));
    return row;
}

QVariantMap locationInsertRow(const QString& communityId, const QString& senderId,
                              const QVariantMap& place)
{
    return {
        {u"community_id"_s, communityId},
        {u"sender_id"_s, senderId},
        {u"message_text"_s, textOr(place, u"placeName"_s, u"Location"_s)},
        {u"message_type"_s, u"location"_s},
        {u"attachment_type"_s, u"location"_s},
        {u"attachment_metadata"_s, place},
    };
}

QVariantMap linkInsertRow(const QString& communityId, const QString& senderId, const QString& url,
                          const QString& title, const QString& createdAtUtc)
{
    // Only an empty title gives way to the URL. The result fills both message_text and link_title,
    // so the two agree.
    const QString text = title.isEmpty() ? url : title;
    return {
        {u"community_id"_s, communityId}, {u"sender_id"_s, senderId}, {u"message_text"_s, text},
        {u"message_type"_s, u"link"_s},   {u"link_url"_s, url},       {u"link_title"_s, text},
        {u"created_at"_s, createdAtUtc},
    };
}

// The type is read from the row itself, so it cannot differ from what the insert sends.
QString structuredType(const StructuredSend& send)
{
    return textOf(send.row.value(u"message_type"_s));
}

QVariantMap pendingStructuredCopy(const StructuredSend& send, const QString& localId,
                                  const QString& createdAtUtc)
{
    // Works on a copy, so send.row keeps its own id and gains no `__pending` key, and a retry can
    // insert it unchanged.
    QVariantMap copy = send.row;
    copy.insert(u"id"_s, localId);
    // A link's row already has its creation time, which is kept; poll, event and location rows are
    // built without one and take the time passed in.
    if (!copy.contains(u"created_at"_s))
        copy.insert(u"created_at"_s, createdAtUtc);
    copy.insert(u"deleted_for_user_ids"_s, QVariantList());
    copy.insert(u"__pending"_s, true);
    return copy;
}

} // namespace korvantis::chat
