#pragma once

#include "screens/chat/message_payloads.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <memory>

namespace korvantis::chat {

class ChatRepository;

// The inserts of the chats' sends. One per process, so that an insert (and what follows it) runs
// to its end when the chat that started it closes; the chats hear the outcome by local id.
class MessageSender : public QObject
{
    Q_OBJECT

public:
    static MessageSender& instance();

    // Inserts `send` as a text row created at `createdAtUtc`, then announces the stored row (or
    // the failure) under `localId`. The repository is kept until the insert answers.
    QCoro::Task<void> insertText(std::shared_ptr<ChatRepository> repository, TextSend send,
                                 QString localId, QString createdAtUtc);

    // Microseconds for a new local id: `nowMicros`, or just past the last one handed out, so that
    // two sends in the same millisecond keep apart.
    qint64 nextLocalMicros(qint64 nowMicros);

    // Inserts still waiting for their answer.
    int inFlight() const { return m_inFlight; }

Q_SIGNALS:
    void textStored(const QString& communityId, const QString& localId, const QVariantMap& row);
    void textFailed(const QString& communityId, const QString& localId, const QString& error);

private:
    int m_inFlight = 0;
    qint64 m_lastMicros = 0;
};

} // namespace korvantis::chat
