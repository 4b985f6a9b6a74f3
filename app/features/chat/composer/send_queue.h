#pragma once

#include "features/chat/attachments/attachment_payloads.h"
#include "features/chat/composer/message_payloads.h"
#include "platform/account_files.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>

namespace korvantis {
class ServicesContext;
}

namespace korvantis::chat {

class MessageSender;

// One's own message sends of both chats (a community chat's of every kind, a mini chat's), from
// the send until the row is stored; one that fails stays here, marked not sent, with what it
// needs to go again (the local files, what was uploaded already, its row id), until its author
// retries or deletes it. Per account, so a failed message outlives its chat and shows again when
// the chat opens; it is never dropped for being failed. Each account's sends are written to one
// file of its own as they change, so that they outlive the process too: a send that was on its
// way when the process ended comes back not sent (its row, if stored after all, replaces it when
// seen). Files are referred to where they are. A conversation is a community, or a mini chat.
class SendQueue : public QObject
{
    Q_OBJECT

public:
    // The queue the chats of this context share; none for a detached context.
    static SendQueue* of(const ServicesContext& services);
    // Sends kept in `folder` (those found there come back not sent); an empty folder keeps them
    // in memory only. The community chat's sends settle through `sender`'s announcements (none:
    // only through markStored() and markFailed()).
    explicit SendQueue(MessageSender* sender, QString folder = {});

    using Send = std::variant<TextSend, AttachmentSend, FileSend, BundleSend, VoiceSend,
                              StructuredSend, MiniSend>;

    // `copy` (the copy shown under `localId`) went out for `accountId`.
    void track(const QString& accountId, const QString& localId, const Send& send,
               const QVariantMap& copy);
    // The send `localId`, still on its way, holds `send` and shows `copy` by now.
    void update(const QString& localId, const Send& send, const QVariantMap& copy);
    // The send `localId` is stored: forgotten here.
    void markStored(const QString& localId);
    // Rows of `accountId` seen stored under these ids: a send of one of them, on its way or given
    // up as not sent (its answers were lost), is forgotten here.
    void forgetStored(const QString& accountId, const QSet<QString>& rowIds);
    // The send `localId` failed; `send` is what it holds by now (what went up already is kept).
    // False when it is no longer kept (its row was seen stored meanwhile): nothing failed then.
    bool markFailed(const QString& localId, const Send& send);
    // Whether the send `localId` is kept as not sent.
    bool holdsFailed(const QString& localId) const;

    // A kept send and its copy (marked not sent while it is a failed one).
    struct Unsent
    {
        Send send;
        QVariantMap copy;
        bool failed = false;
    };
    // The send `localId` of `accountId`; none when there is no such send.
    std::optional<Unsent> find(const QString& accountId, const QString& localId) const;
    // The sends of `accountId` in `conversationId`, in the order they last went out.
    QList<Unsent> sends(const QString& accountId, const QString& conversationId) const;
    // Their failed copies, each marked `__send_failed`.
    QList<QVariantMap> failedCopies(const QString& accountId, const QString& conversationId) const;
    // How many of them are on their way.
    int running(const QString& accountId, const QString& conversationId) const;

    // The failed send `localId` of `accountId`, tracked again as on its way (it goes out last),
    // with its copy unmarked; none when there is no such failed send (already retried, deleted,
    // or another account's).
    std::optional<Unsent> retry(const QString& accountId, const QString& localId);
    // Forgets the failed send `localId` of `accountId` (a voice note's recording goes with it);
    // false when there is none.
    bool remove(const QString& accountId, const QString& localId);
    // Forgets every send of `accountId`, its file too (the account signed out).
    void forgetAccount(const QString& accountId);

    // The id the send's row is stored under ("" until the insert makes one).
    static QString rowIdOf(const Send& send);
    // Marks `copy` not sent, or takes the mark away.
    static QVariantMap markedFailed(QVariantMap copy, bool failed);

Q_SIGNALS:
    // A send of `accountId` failed; `copy` is its failed copy.
    void failed(const QString& accountId, const QString& conversationId, const QVariantMap& copy);
    // A send started, settled, or was forgotten.
    void runningChanged();

private:
    struct Entry
    {
        QString accountId;
        Send send;
        QVariantMap copy;
        bool failed = false;
        quint64 order = 0; // when it last went out: copies of one millisecond keep their order
    };
    QList<const Entry*> entriesOf(const QString& accountId, const QString& conversationId) const;
    void restore(const QString& accountId, const QJsonObject& record);
    // Writes the account's file anew.
    void save(const QString& accountId) const;

    AccountFiles m_files;
    QHash<QString, Entry> m_entries; // by local id, unique in the process
    quint64 m_lastOrder = 0;
};

} // namespace korvantis::chat
