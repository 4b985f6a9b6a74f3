#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The rows the chat's sends build: the pending copy every send shows (and broadcasts) at once,
// and the row it inserts. Plain functions of their inputs, so that every column is fixed here.
namespace korvantis::chat {

struct TextSend
{
    QString communityId;
    QString senderId;
    QString text;      // trimmed
    QString replyToId; // "" for none
};

// The columns a send asks back from its insert, in the order the stored row lists them.
extern const QString SentMessageColumns;

// The copy shown and broadcast while the insert runs: "local_" + `micros`, `__pending` true.
QVariantMap pendingTextCopy(const TextSend& send, qint64 micros, const QString& createdAtUtc);
// The row to insert; reply_to_message_id only when the send answers a message.
QVariantMap textInsertRow(const TextSend& send, const QString& createdAtUtc);

// A broadcast's row: its "payload" when that is present, else the message itself; no map: none.
std::optional<QVariantMap> broadcastRow(const QVariantMap& message);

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

} // namespace korvantis::chat
