#pragma once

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

} // namespace korvantis::chat
