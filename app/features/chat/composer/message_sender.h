#pragma once

#include "features/chat/composer/message_payloads.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <supabase/error.h>

Q_MOC_INCLUDE("data/chat_lookup_repository.h")
Q_MOC_INCLUDE("data/message_repository.h")

namespace korvantis {
class ChatLookupRepository;
class MessageRepository;
class ServicesContext;
} // namespace korvantis

namespace korvantis::chat {

// What a send writes through, and the members and presence its push fan-out reads.
struct SendRepositories
{
    std::shared_ptr<MessageRepository> messages;
    std::shared_ptr<ChatLookupRepository> lookups;
};

// The inserts of the chats' sends. One per process, so that an insert (and what follows it) runs
// to its end when the chat that started it closes; the chats hear the outcome by local id.
class MessageSender : public QObject
{
    Q_OBJECT

public:
    // The sender the chats of this context share; none for a detached context.
    static MessageSender* of(const ServicesContext& services);

    static constexpr std::chrono::milliseconds PushDelay{400};
    static constexpr std::chrono::seconds PresenceWindow{60};
    static constexpr int PushConcurrency = 16;

    // Inserts `send` as a text row created at `createdAtUtc`, announces the stored row (or the
    // failure) under `localId`, then pushes it to the members (`push`). The repositories are kept
    // until the last push call answers.
    QCoro::Task<void> insertText(SendRepositories repositories, TextSend send, QString localId,
                                 QString createdAtUtc, PushContext push);

    // Inserts one row of any kind and answers the stored row; counted in inFlight() while it runs.
    QCoro::Task<supabase::Result<QVariantMap>>
    insertRow(std::shared_ptr<MessageRepository> repository, QVariantMap row);

    // Tells the members who want it about `storedRow`: after PushDelay, everyone but those
    // whose presence shows this chat open gets one push-notification call (at most
    // PushConcurrency at a time). `now` is the clock (none: the system's).
    QCoro::Task<void> fanOut(SendRepositories repositories, PushContext context,
                             QVariantMap storedRow, std::function<QDateTime()> now = {});

    // Microseconds for a new local id: `nowMicros`, or just past the last one handed out, so that
    // two sends in the same millisecond keep apart.
    qint64 nextLocalMicros(qint64 nowMicros);

    // Inserts the attachment row `send`, announces the stored row (or the failure) under
    // `localId`, then pushes it to the members.
    QCoro::Task<void> insertAttachment(SendRepositories repositories, AttachmentSend send,
                                       QString localId, PushContext push);

    // Inserts the row of `send` (then an event's calendar row, whose failure is only logged)
    // and announces the stored row, or the failure, under `localId`.
    QCoro::Task<void> insertStructured(std::shared_ptr<MessageRepository> repository,
                                       StructuredSend send, QString localId);

    // Inserts still waiting for their answer.
    int inFlight() const { return m_inFlight; }
    // A send that goes out elsewhere (the mini chat's), counted in inFlight() until it ends.
    void beginSend() { ++m_inFlight; }
    void endSend() { --m_inFlight; }
    // Waits until `sender` has no insert in flight or `limit` passed, telling `waiting` the count
    // while there are some (and 0 at the end; none: not told). The sends carry the account's
    // session: a sign-out or an account switch waits so that none is refused and lost.
    static constexpr std::chrono::seconds SettleLimit{10};
    static QCoro::Task<void> settle(QPointer<MessageSender> sender, std::chrono::milliseconds limit,
                                    std::function<void(int)> waiting);
    // Fan-outs not yet finished (their pushes included).
    int fanOutsRunning() const { return m_fanOuts; }

Q_SIGNALS:
    void textStored(const QString& communityId, const QString& localId, const QVariantMap& row);
    void textFailed(const QString& communityId, const QString& localId, const QString& error);
    void fanOutFinished(const QString& communityId, int pushed);
    void attachmentStored(const QString& communityId, const QString& localId,
                          const QVariantMap& row);
    void attachmentFailed(const QString& communityId, const QString& localId, const QString& type,
                          const QString& error);
    void structuredStored(const QString& communityId, const QString& localId,
                          const QVariantMap& row);
    void structuredFailed(const QString& communityId, const QString& localId, const QString& error);

private:
    int m_inFlight = 0;
    int m_fanOuts = 0;
    qint64 m_lastMicros = 0;
};

} // namespace korvantis::chat
