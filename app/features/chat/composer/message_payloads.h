#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The rows the chat's sends build: the pending copy every send shows (and broadcasts) at once,
// and the row it inserts. Plain functions of their inputs, so that every column is fixed here.
namespace korvantis::chat {

struct TextSend
{
    QString communityId;
    QString senderId;
    QString text;      // trimmed
    QString replyToId; // "" for none
    QString rowId;     // the stored row's id, made before the first try ("": made at the insert)

    friend bool operator==(const TextSend&, const TextSend&) = default;
};

// The copy shown and broadcast while the insert runs: "local_" + `micros`, `__pending` true.
QVariantMap pendingTextCopy(const TextSend& send, qint64 micros, const QString& createdAtUtc);
// The row to insert; reply_to_message_id only when the send answers a message, id only when
// the send has one.
QVariantMap textInsertRow(const TextSend& send, const QString& createdAtUtc);

// --- Push fan-out ----------------------------------------------------------------------------

// Who a push comes from and what it names.
struct PushContext
{
    QString communityId;
    QString communityName;
    QString communityAvatar; // "" for none
    QString senderId;
};

// The notification's text for a message of `type` (compared lower-cased) with `text`.
QString notificationPreview(const QString& type, const QString& text);
// The member rows (the sender's own left out) that want a push: not muted, notification_level
// not "none", status (missing: "active") not "left", "removed" or "banned"; their user ids,
// first seen first, without empty ones or repeats.
QStringList pushRecipients(const QVariantList& memberRows);
// The recipients whose recent presence row says they have this community's chat open.
QSet<QString> suppressedRecipients(const QVariantList& presenceRows, const QString& communityId);
// The body of one push-notification call about `storedRow` for `toUserId`.
QJsonObject pushBody(const PushContext& context, const QString& toUserId,
                     const QVariantMap& storedRow);

// --- Library attachments ---------------------------------------------------------------------

// A GIF, sticker, meme or music pick on its way into the chat.
struct AttachmentSend
{
    QString communityId;
    QString senderId;
    QString mediaUrl;
    QString type; // "gif", "sticker", "meme" or "music"
    QString text;
    QVariantMap metadata;
    QString replyToId; // "" for none
    QString rowId;     // as TextSend::rowId

    friend bool operator==(const AttachmentSend&, const AttachmentSend&) = default;
};

AttachmentSend gifAttachment(const QString& communityId, const QString& senderId,
                             const QString& replyToId, const QString& url);
AttachmentSend stickerAttachment(const QString& communityId, const QString& senderId,
                                 const QString& replyToId, const QString& url);
// The text is the path's last segment with every ".mp3" removed (other cases stay).
AttachmentSend memeAttachment(const QString& communityId, const QString& senderId,
                              const QString& replyToId, const QString& assetPath);
// The text is the name, followed by " by " and the artist unless the name holds " by " already;
// the preview URL is trimmed and the artist kept in the metadata.
AttachmentSend musicAttachment(const QString& communityId, const QString& senderId,
                               const QString& replyToId, const QString& name,
                               const QString& previewUrl, const QString& artist);

// The copy shown while the insert runs: id "<type>_<micros>", `__pending` true.
QVariantMap pendingAttachmentCopy(const AttachmentSend& send, qint64 micros,
                                  const QString& createdAtUtc);
// The row to insert (the backend stamps created_at); reply_to_message_id only when replying,
// id only when the send has one.
QVariantMap attachmentInsertRow(const AttachmentSend& send);

// --- Polls, events, locations and links ------------------------------------------------------

// A poll row from the poll sheet's answer (poll_id, else id; question; options).
QVariantMap pollInsertRow(const QString& communityId, const QString& senderId,
                          const QVariantMap& poll);
// An event row; the submitted map goes unchanged into attachment_metadata.
QVariantMap eventInsertRow(const QString& communityId, const QString& senderId,
                           const QVariantMap& event);
// The community_events row of a submitted event; keys the map lacks are null.
QVariantMap communityEventRow(const QString& communityId, const QString& creatorId,
                              const QVariantMap& event);
// A location row; the submitted map goes unchanged into attachment_metadata.
QVariantMap locationInsertRow(const QString& communityId, const QString& senderId,
                              const QVariantMap& place);
// A link row: the title (else the URL) as message_text and link_title.
QVariantMap linkInsertRow(const QString& communityId, const QString& senderId, const QString& url,
                          const QString& title, const QString& createdAtUtc);

// A poll, event, location or link on its way: the row to insert, already under its id, and for
// an event the calendar row that follows it, under an id of its own.
struct StructuredSend
{
    QString communityId;
    QString senderId;
    QVariantMap row;
    QVariantMap eventRow; // empty for the other kinds

    friend bool operator==(const StructuredSend&, const StructuredSend&) = default;
};

// The message type of the send's row: "poll", "event", "location" or "link".
QString structuredType(const StructuredSend& send);
// The copy shown for the send (once it failed, and while it is retried): the row under `localId`
// with `__pending` true.
QVariantMap pendingStructuredCopy(const StructuredSend& send, const QString& localId,
                                  const QString& createdAtUtc);

// One message of one's own in a mini chat, as it goes out and as it is kept while not sent.
struct MiniSend
{
    QString id{};        // the row's id, made before the first try and kept across retries
    QString accountId{}; // the sender's profile
    QString chatId{};
    QString receiverId{};
    QString text{};
    QString type{};
    QString mediaUrl{};  // a photo or audio: empty until its file is uploaded
    QString localFile{}; // a photo or audio: uploaded from here while mediaUrl is empty
    QVariantMap metadata{};

    friend bool operator==(const MiniSend&, const MiniSend&) = default;
};

} // namespace korvantis::chat
