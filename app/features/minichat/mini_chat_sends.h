#pragma once

#include "platform/account_files.h"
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
}

namespace korvantis::minichat {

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
};

// The mini chats' sends, from the send until the row is stored. One that fails stays, marked not
// sent and holding what it carried, until its author retries or deletes it. Per account, so a
// failed message outlives the chat's drawer and shows again when the chat opens, but never in
// another account's; the sends run here, so one finishes after its chat closed, and each is
// counted with the chats' sends for as long as it runs (a sign-out waits for them). Each
// account's sends are written to a file of its own as they change: after a restart those found
// there come back not sent (a picked file is referred to where it is).
class MiniChatSends : public QObject
{
    Q_OBJECT

public:
    // The store the mini chats of this context share; none for a detached context.
    static MiniChatSends* of(const ServicesContext& services);
    // Sends kept in `folder`; an empty folder keeps them in memory only.
    explicit MiniChatSends(chat::MessageSender* counter, QString folder = {});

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
    // Forgets every send of `accountId`, its file too (the account signed out).
    void forgetAccount(const QString& accountId);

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
    struct Entry
    {
        MiniSend send;
        QDateTime createdAt;
        quint64 order = 0; // when it last went out: copies of one millisecond keep their order
        bool failed = false;
    };
    static QVariantMap copyOf(const Entry& entry);
    QCoro::Task<void> run(ServicesContext services, QString id);
    void finishFailed(const QString& id, const QString& reason);
    void restore(const QString& accountId, const QJsonObject& record);
    // Writes the account's file anew.
    void save(const QString& accountId) const;

    QPointer<chat::MessageSender> m_counter;
    AccountFiles m_files;
    QHash<QString, Entry> m_entries; // by row id
    quint64 m_lastOrder = 0;
};

} // namespace korvantis::minichat
