#pragma once

#include "data/account_session.h"
#include "data/chat_lookup_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace korvantis::chat {

// The senders' profiles of one chat and the community facts its frame shows (live member count,
// verified badge). Profiles come in bulk from the active members at start, then for the senders
// of each batch of rows the account's session cannot answer, then one at a time for a lookup it
// cannot answer; what they bring back is kept in the session, so the other screens and chats see
// it and a rename there reaches this chat. An id is asked for at most once per chat: failures are
// remembered and one request per id is in flight, so a profile without avatar or name never loops.
class SenderDirectory : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // Bumped whenever a cached profile changes; bindings that call the lookups depend on it.
    Q_PROPERTY(int revision READ revision NOTIFY profilesChanged)
    // The live count of active members (0 until it has loaded).
    Q_PROPERTY(int liveMemberCount READ liveMemberCount NOTIFY factsChanged)
    Q_PROPERTY(bool communityVerified READ communityVerified NOTIFY factsChanged)

public:
    // Without a session (no backend) the directory keeps what it learns in one of its own.
    SenderDirectory(QString communityId, std::shared_ptr<ChatLookupRepository> repository,
                    AccountSession* session = nullptr, QObject* parent = nullptr);

    int revision() const { return m_revision; }
    int liveMemberCount() const { return m_liveMemberCount; }
    bool communityVerified() const { return m_communityVerified; }
    // The known profile of the id, with its partner badge (none when it is not known).
    std::optional<QVariantMap> cached(const QString& id) const;

    // The usable avatar of a profile: avatar_url, or profile_url only when avatar_url is
    // missing; trimmed. The usable name: username, trimmed.
    static QString usableAvatar(const QVariantMap& profile);
    static QString usableName(const QVariantMap& profile);

    // Answer at once; a miss starts one lookup for the id (once per chat).
    Q_INVOKABLE QString avatarFor(const QString& userId);
    Q_INVOKABLE QString displayNameFor(const QString& userId, const QString& fallback);
    // The sender's name or avatar as the row names it, else from the cache.
    Q_INVOKABLE QString senderDisplayName(const QVariantMap& row, const QString& fallback);
    Q_INVOKABLE QString senderAvatarUrl(const QVariantMap& row);
    // The cached profile of the id is a verified partner's (the sender header's badge).
    Q_INVOKABLE bool isVerifiedPartner(const QString& userId) const;

    QCoro::Task<void> preloadMembers();
    // The senders of rows that reached the timeline.
    QCoro::Task<void> hydrate(QList<QVariantMap> rows);
    QCoro::Task<std::optional<QVariantMap>> fetchProfile(QString userId);
    // The live member count; a failure shows the count the chat was opened with.
    QCoro::Task<void> loadMemberCount(int openedWith);
    QCoro::Task<void> loadVerification();

    // Whether the id was asked for already (answered, failed or in flight).
    bool wasRequested(const QString& id) const { return m_requested.contains(id); }

    // Late answers after this are dropped.
    void close() { m_closed = true; }

Q_SIGNALS:
    void profilesChanged();
    void factsChanged();
    // A preload failure, for the permission diagnostics ("Profile preload error: ...").
    void preloadFailed(const QString& reason);

private:
    bool hasUsableAvatar(const QString& id) const;
    void changed();

    // The profile the session knows of the id (none when it knows none).
    QVariantMap known(const QString& id) const;

    QString m_communityId;
    std::shared_ptr<ChatLookupRepository> m_repository;
    QPointer<AccountSession> m_session;
    QSet<QString> m_requested;
    int m_revision = 0;
    int m_liveMemberCount = 0;
    bool m_communityVerified = false;
    bool m_closed = false;
};

} // namespace korvantis::chat
