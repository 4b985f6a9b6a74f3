#pragma once

#include "features/chat/composer/message_payloads.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace korvantis::chat {
class MessageSender;
class SendQueue;
} // namespace korvantis::chat

namespace korvantis::minichat {

using chat::MiniSend;

// The mini chats' sends as they run: each goes out from here, so one finishes after its chat
// closed, and each is counted with the chats' sends for as long as it runs (a sign-out waits for
// them). What is on its way or not sent is kept in the account's send queue, with the community
// chats' sends: a failed message shows again when the chat opens, and after a restart, but never
// in another account's chat.
class MiniChatSends : public QObject
{
    Q_OBJECT

public:
    // The sends of the mini chats of this context; none for a detached context.
    static MiniChatSends* of(const ServicesContext& services);
    // Sends counted by `counter` and kept in `queue`.
    MiniChatSends(chat::MessageSender* counter, chat::SendQueue* queue);

    // Starts `send` through `services` (its id made here when empty), its copy created at `now`
    // and announced through pending() before anything goes out; the id.
    QString start(ServicesContext services, MiniSend send, const QDateTime& now);

    enum class Retry { Started, NoSuchSend, FileGone };
    // Sends the failed message `id` of `accountId` again under the same id, its copy pending
    // again at `now`. A file that was never uploaded is read again from its path; when the path
    // is gone the message stays failed (FileGone).
    Retry retry(ServicesContext services, const QString& accountId, const QString& id,
                const QDateTime& now);
    // Forgets the failed message `id` of `accountId`; false when there is none.
    bool remove(const QString& accountId, const QString& id);

    // The copies of `accountId` in `chatId`, pending and failed, oldest first.
    QList<QVariantMap> copies(const QString& accountId, const QString& chatId) const;
    // The failed sends among `storedIds` are stored after all (their answer was lost): forgotten.
    void forgetStored(const QString& accountId, const QString& chatId,
                      const QSet<QString>& storedIds);
    // Sends of `accountId` in `chatId` on their way.
    int running(const QString& accountId, const QString& chatId) const;

    // The marks a copy carries: on its way, not sent.
    static bool isPending(const QVariantMap& copy);
    static bool isFailed(const QVariantMap& copy);

Q_SIGNALS:
    // A copy goes out: a new send or a retry.
    void pending(const QString& accountId, const QString& chatId, const QVariantMap& copy);
    void stored(const QString& accountId, const QString& chatId, const QString& id,
                const QVariantMap& row);
    // `reason` is for the author: what failed.
    void failed(const QString& accountId, const QString& chatId, const QVariantMap& copy,
                const QString& reason);
    void runningChanged();

private:
    // The copy shown for `send` while it is on its way, created at `createdAt`.
    static QVariantMap copyOf(const MiniSend& send, const QString& createdAt);
    QCoro::Task<void> run(ServicesContext services, MiniSend send);
    void finishFailed(const MiniSend& send, const QString& reason);

    QPointer<chat::MessageSender> m_counter;
    QPointer<chat::SendQueue> m_queue;
};

} // namespace korvantis::minichat
