#include "features/profiles/other_users_profile_screen.h"

#include "data/account_session.h"
#include "data/auth_service.h"
#include "data/community_repository.h"
#include "data/follow_repository.h"
#include "data/member_repository.h"
#include "data/profile_links_repository.h"
#include "data/profile_music_repository.h"
#include "data/profile_repository.h"
#include "data/saved_account_lookup.h"
#include "utils/row_values.h"

using namespace Qt::StringLiterals;

namespace korvantis {

const QString OtherUsersProfileState::SessionNeededText =
    u"Following needs an e-mail sign-in: sign in with this profile's e-mail code."_s;

namespace {

constexpr int FollowCountFallback = 0;

QList<KeyedRowModel::Field> communityFields()
{
    return {
        {"name",
         [](const QVariantMap& row) {
             const QString name = textOf(row, u"name"_s);
             return name.isEmpty() ? u"Community"_s : name;
         }},
        {"avatar", [](const QVariantMap& row) { return textOf(row, u"avatar_url"_s); }},
        {"description", [](const QVariantMap& row) { return textOf(row, u"description"_s); }},
    };
}

QList<KeyedRowModel::Field> linkFields()
{
    return {
        {"label",
         [](const QVariantMap& row) {
             const QString title = textOf(row, u"title"_s);
             return title.isEmpty() ? textOf(row, u"url"_s) : title;
         }},
        {"url", [](const QVariantMap& row) { return textOf(row, u"url"_s); }},
    };
}

int countIn(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    return isMissing(value) ? FollowCountFallback : int(countOf(value));
}

} // namespace

OtherUsersProfileState::OtherUsersProfileState(QObject* parent)
    : ServicesUser(parent), m_owned(communityFields()), m_joined(communityFields()),
      m_links(linkFields())
{
}

QString OtherUsersProfileState::shownUsername() const
{
    return profiles::shownUsername(m_profile, m_username, u"profile"_s);
}

QString OtherUsersProfileState::displayName() const
{
    return profiles::displayName(m_profile, shownUsername());
}

QString OtherUsersProfileState::pictureUrl() const
{
    return profiles::pagePicture(m_profile, m_avatarUrl);
}

QString OtherUsersProfileState::bannerUrl() const
{
    return textOf(m_profile, u"banner_url"_s).trimmed();
}

QString OtherUsersProfileState::bio() const
{
    return textOf(m_profile, u"bio"_s);
}

bool OtherUsersProfileState::verified() const
{
    return profiles::isVerified(m_profile, m_partnerBadge);
}

bool OtherUsersProfileState::isPrivate() const
{
    return m_profile.value(u"is_private"_s).typeId() == QMetaType::Bool &&
           m_profile.value(u"is_private"_s).toBool();
}

QString OtherUsersProfileState::platformNote() const
{
    return profiles::platformNote(profiles::platformOf(m_profile));
}

int OtherUsersProfileState::followersCount() const
{
    return countIn(m_profile, u"followers_count"_s);
}

int OtherUsersProfileState::followingCount() const
{
    return countIn(m_profile, u"following_count"_s);
}

QString OtherUsersProfileState::songTitle() const
{
    return textOf(m_music, u"song_title"_s).trimmed();
}

QString OtherUsersProfileState::songCoverUrl() const
{
    return textOf(m_music, u"song_cover_url"_s);
}

QString OtherUsersProfileState::songPreviewUrl() const
{
    return textOf(m_music, u"song_preview_url"_s);
}

void OtherUsersProfileState::setFollowState(profiles::FollowState state)
{
    if (state == m_followState)
        return;
    m_followState = state;
    Q_EMIT followStateChanged();
}

QCoro::Task<void> OtherUsersProfileState::_load()
{
    QPointer<OtherUsersProfileState> self(this);
    const QString id = m_userId.trimmed();
    const QString opener = m_currentProfileId.trimmed();
    const ServicesContext services = m_services;
    const auto finish = [&] {
        if (!self)
            return;
        m_loading = false;
        Q_EMIT loadingChanged();
        Q_EMIT loadFinished();
    };
    if (id.isEmpty()) {
        finish();
        co_return;
    }
    QPointer<AccountSession> session = AccountSession::of(services.backend());
    if (!session) {
        finish();
        co_return;
    }
    const CommunityRepository communities(services);
    const FollowRepository follows(services);

    // Each read waits for the one before; a failure of a main read applies nothing.
    const auto profile = co_await session->wholeProfile(id);
    if (!profile.ok() || !session)
        co_return finish();
    const auto song = co_await ProfileMusicRepository(services).activeSong(id);
    if (!song.ok())
        co_return finish();
    const auto joinedIds = co_await MemberRepository(services).activeCommunityIds(id);
    if (!joinedIds.ok())
        co_return finish();
    const auto joined = co_await communities.communitiesWithIds(joinedIds.value());
    if (!joined.ok())
        co_return finish();
    const auto owned = co_await communities.communitiesOwnedBy(id);
    if (!owned.ok())
        co_return finish();
    // The badge and the links are extras: their failure leaves them out.
    supabase::Result<std::optional<QVariantMap>> badge = noBackendError();
    if (session)
        badge = co_await session->partnerBadge(id);
    const auto links = co_await ProfileLinksRepository(services).links(id);
    std::optional<QString> status;
    // The follow is shown for the account this page is seen as: the opener's profile, else the
    // account the client acts for (one approved through the mobile app has no session), else
    // the session's profile.
    QString viewer = opener;
    if (viewer.isEmpty())
        viewer = heldAccountId(services.backend());
    if (viewer.isEmpty())
        viewer = co_await follows.viewerId();
    if (!viewer.isEmpty()) {
        const auto stored = co_await follows.status(viewer, id);
        if (!stored.ok())
            co_return finish();
        status = stored.value();
    }
    if (!self)
        co_return;

    m_profile = profile.value().value_or(QVariantMap());
    m_music = song.value().value_or(QVariantMap());
    m_partnerBadge = badge.ok() && profiles::hasPartnerBadge(badge.value());
    m_owned.setRows(owned.value());
    m_joined.setRows(joined.value());
    m_links.setRows(profiles::allLinks(links.ok() ? links.value() : QVariantList(), bio()));
    Q_EMIT profileChanged();
    setFollowState(profiles::stateFromStatus(status));
    finish();
}

QCoro::Task<void> OtherUsersProfileState::_toggleFollow()
{
    QPointer<OtherUsersProfileState> self(this);
    const ServicesContext services = m_services;
    const FollowRepository follows(services);
    const QString target = m_userId;
    if (m_followBusy || target.isEmpty())
        co_return;
    // A follow is written under the session's profile: an account approved through the mobile
    // app has none and is told how to get one.
    if (follows.sessionUserId().isEmpty()) {
        Q_EMIT notice(SessionNeededText);
        co_return;
    }
    m_followBusy = true;
    Q_EMIT followStateChanged();
    const auto done = [&](std::optional<profiles::FollowState> state) {
        if (!self)
            return;
        m_followBusy = false;
        const bool changed = state && *state != m_followState;
        if (state)
            m_followState = *state;
        Q_EMIT followStateChanged();
        Q_EMIT followFinished();
        if (changed)
            _refreshCounts();
    };

    const QString me = co_await follows.viewerId();
    if (me.isEmpty() || me == target || follows.sessionUserId() == target)
        co_return done(std::nullopt);
    const profiles::FollowState from = m_followState;
    if (from != profiles::FollowState::None) {
        const auto removed = co_await follows.unfollow(me, target);
        co_return done(profiles::afterUnfollow(removed.ok()).state);
    }

    const bool isPrivate = self && isTrue(m_profile.value(u"is_private"_s));
    const auto inserted = co_await follows.follow(me, target, profiles::newFollowStatus(isPrivate));
    profiles::PairRead readBack;
    if (!inserted.ok()) {
        const auto stored = co_await follows.status(me, target);
        readBack.ok = stored.ok();
        readBack.found = stored.ok() && stored.value().has_value();
        readBack.status = readBack.found ? *stored.value() : QString();
    }
    const profiles::FollowStep step = profiles::afterFollow(isPrivate, inserted.ok(), readBack);
    if (step.showError && self)
        Q_EMIT notice(u"Failed to follow: "_s + inserted.error().message);
    if (step.notify) {
        // The push is best effort: its answer does not change the outcome.
        const QString kind = isPrivate ? u"follow_request"_s : u"follow"_s;
        co_await follows.notify(kind, target, me);
    }
    done(step.state);
}

QCoro::Task<void> OtherUsersProfileState::_refreshCounts()
{
    QPointer<OtherUsersProfileState> self(this);
    const QString id = m_userId.trimmed();
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    if (!session)
        co_return;
    const auto profile = co_await session->wholeProfile(id);
    if (!self || !profile.ok() || !profile.value())
        co_return;
    for (const QString& column : {u"followers_count"_s, u"following_count"_s})
        m_profile.insert(column, profile.value()->value(column));
    Q_EMIT profileChanged();
}

QCoro::Task<void> OtherUsersProfileState::_openMessage()
{
    QPointer<OtherUsersProfileState> self(this);
    const ServicesContext services = m_services;
    QString other = textOf(m_profile, u"id"_s).trimmed();
    if (other.isEmpty())
        other = m_userId.trimmed();
    const QString uid = FollowRepository(services).sessionUserId();
    std::optional<QVariantList> accounts;
    if (m_currentProfileId.trimmed().isEmpty() && !uid.isEmpty()) {
        const auto saved = co_await AuthService::checkLauncherAccounts(services);
        if (saved.ok())
            accounts = saved.value();
    }
    if (!self)
        co_return;
    const QString me = profiles::messageViewerId(m_currentProfileId, uid, accounts);
    if (me.isEmpty() || other.isEmpty()) {
        Q_EMIT notice(u"Sign in to send a mini-chat."_s);
        co_return;
    }
    if (me == other) {
        Q_EMIT notice(u"You cannot mini-chat yourself."_s);
        co_return;
    }
    const QString name = textOf(m_profile, u"username"_s);
    Q_EMIT messageReady({
        {u"profileId"_s, me},
        {u"avatarUrl"_s, pictureUrl()},
        {u"otherUserId"_s, other},
        {u"username"_s, !name.isEmpty()         ? name
                        : !m_username.isEmpty() ? m_username
                                                : u"user"_s},
    });
}

QCoro::Task<void> OtherUsersProfileState::_openMention(QString username)
{
    QPointer<OtherUsersProfileState> self(this);
    const auto found = co_await ProfileRepository(m_services).mentionedProfile(username);
    if (!self || !found.ok())
        co_return;
    if (!found.value()) {
        Q_EMIT notice(u"Profile not found"_s);
        co_return;
    }
    Q_EMIT mentionFound(*found.value());
}

} // namespace korvantis
