#pragma once

#include "features/profiles/profile_rules.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of OtherUsersProfileScreen: one other account's profile row, song, links, owned and
// joined communities, partner badge and the viewer's follow state, loaded once per opening and
// applied in one change; and the follow and message actions.
//
// Follows are written and read under the viewer's profile id when the account has one, else its
// auth user id; without a session the follow button does nothing.
class OtherUsersProfileState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // What the opener knows; read once when the page starts.
    Q_PROPERTY(QString userId MEMBER m_userId NOTIFY openerChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY openerChanged)
    Q_PROPERTY(QString avatarUrl MEMBER m_avatarUrl NOTIFY openerChanged)
    Q_PROPERTY(QString currentProfileId MEMBER m_currentProfileId NOTIFY openerChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Derived from the loaded row (and the opener's values until it arrives).
    Q_PROPERTY(QString shownUsername READ shownUsername NOTIFY profileChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString pictureUrl READ pictureUrl NOTIFY profileChanged)
    Q_PROPERTY(QString bannerUrl READ bannerUrl NOTIFY profileChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY profileChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY profileChanged)
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY profileChanged)
    Q_PROPERTY(QString platformNote READ platformNote NOTIFY profileChanged)
    Q_PROPERTY(int followersCount READ followersCount NOTIFY profileChanged)
    Q_PROPERTY(int followingCount READ followingCount NOTIFY profileChanged)
    Q_PROPERTY(QString songTitle READ songTitle NOTIFY profileChanged)
    Q_PROPERTY(QString songCoverUrl READ songCoverUrl NOTIFY profileChanged)
    Q_PROPERTY(QString songPreviewUrl READ songPreviewUrl NOTIFY profileChanged)
    // "Follow", "Requested" or "Following".
    Q_PROPERTY(QString followLabel READ followLabel NOTIFY followStateChanged)
    Q_PROPERTY(bool isFollowing READ isFollowing NOTIFY followStateChanged)
    Q_PROPERTY(bool isRequested READ isRequested NOTIFY followStateChanged)
    // A follow action is running: further taps wait for it.
    Q_PROPERTY(bool followBusy READ followBusy NOTIFY followStateChanged)
    // Roles: row, key, name, avatar, description.
    Q_PROPERTY(korvantis::KeyedRowModel* ownedCommunities READ ownedModel CONSTANT)
    Q_PROPERTY(korvantis::KeyedRowModel* joinedCommunities READ joinedModel CONSTANT)
    // Roles: row, key, label (the title, else the URL), url.
    Q_PROPERTY(korvantis::KeyedRowModel* links READ linkModel CONSTANT)

public:
    // What a follow without a backend session is answered with.
    static const QString SessionNeededText;

    explicit OtherUsersProfileState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    void classBegin() override {}
    void componentComplete() override { _load(); }

    bool loading() const { return m_loading; }
    QString shownUsername() const;
    QString displayName() const;
    QString pictureUrl() const;
    QString bannerUrl() const;
    QString bio() const;
    bool verified() const;
    bool isPrivate() const;
    QString platformNote() const;
    int followersCount() const;
    int followingCount() const;
    QString songTitle() const;
    QString songCoverUrl() const;
    QString songPreviewUrl() const;
    QString followLabel() const { return profiles::followLabel(m_followState); }
    bool isFollowing() const { return m_followState == profiles::FollowState::Following; }
    bool isRequested() const { return m_followState == profiles::FollowState::Requested; }
    bool followBusy() const { return m_followBusy; }
    profiles::FollowState followState() const { return m_followState; }
    QVariantMap profile() const { return m_profile; }
    KeyedRowModel* ownedModel() { return &m_owned; }
    KeyedRowModel* joinedModel() { return &m_joined; }
    KeyedRowModel* linkModel() { return &m_links; }

    // The follow button.
    Q_INVOKABLE void toggleFollow() { _toggleFollow(); }
    // The message button: answers through messageReady or notice.
    Q_INVOKABLE void openMessage() { _openMessage(); }
    // A mention in the bio: answers through mentionFound or notice.
    Q_INVOKABLE void openMention(const QString& username) { _openMention(username); }
    // The address a link opens.
    Q_INVOKABLE QString linkTarget(const QString& url) const { return profiles::externalUrl(url); }

    QCoro::Task<void> _load();
    QCoro::Task<void> _toggleFollow();
    // Reads the counts again: the backend keeps them from the follows.
    QCoro::Task<void> _refreshCounts();
    QCoro::Task<void> _openMessage();
    QCoro::Task<void> _openMention(QString username);

Q_SIGNALS:
    void openerChanged();
    void loadingChanged();
    void profileChanged();
    void followStateChanged();
    void loadFinished();
    void followFinished();
    // The mini chat to open: {profileId, avatarUrl, otherUserId, username}.
    void messageReady(const QVariantMap& values);
    // A mentioned profile: {id, username, avatar_url, profile_url, bio}.
    void mentionFound(const QVariantMap& profile);
    void notice(const QString& text);

private:
    void setFollowState(profiles::FollowState state);

    ServicesContext m_services;
    QString m_userId;
    QString m_username;
    QString m_avatarUrl;
    QString m_currentProfileId;
    bool m_loading = true;
    bool m_followBusy = false;
    bool m_partnerBadge = false;
    QVariantMap m_profile;
    QVariantMap m_music;
    profiles::FollowState m_followState = profiles::FollowState::None;
    KeyedRowModel m_owned;
    KeyedRowModel m_joined;
    KeyedRowModel m_links;
};

} // namespace korvantis
