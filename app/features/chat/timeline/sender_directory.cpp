/*
 * Answers name, avatar and partner lookups for one chat from the account session, and fills the
 * gaps through the lookup repository. The synchronous lookups return what is known right away; on
 * a miss they may start fetchProfile(), whose result goes into the session and ends in changed(),
 * so bindings ask again. hydrate() and fetchProfile() share m_requested, which keeps them from
 * asking twice for one id. Each coroutine tests after every co_await whether the directory still
 * exists and is open before it touches a member.
 */
#include "features/chat/timeline/sender_directory.h"

#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

// A session created here is owned by the directory. One passed in is only watched through a
// QPointer and may die first, which is why the methods test m_session before using it.
SenderDirectory::SenderDirectory(QString communityId,
                                 std::shared_ptr<ChatLookupRepository> repository,
                                 AccountSession* session, QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_repository(std::move(repository)),
      m_session(session ? session : new AccountSession(this))
{
    // A profile that changed elsewhere (a rename) is drawn anew.
    connect(m_session, &AccountSession::profileChanged, this, [this] {
        if (!m_closed)
            changed();
    });
}

QVariantMap SenderDirectory::known(const QString& id) const
{
    return m_session ? m_session->known(id).value_or(QVariantMap()) : QVariantMap();
}

// Unlike known(), this tells an unknown id (nullopt) from an empty profile. The partner flag is
// added to the local copy, not to the session's profile.
std::optional<QVariantMap> SenderDirectory::cached(const QString& id) const
{
    if (!m_session)
        return std::nullopt;
    auto profile = m_session->known(id);
    if (profile && m_session->isVerifiedPartner(id))
        profile->insert(u"is_verified_partner"_s, true);
    return profile;
}

// A blank avatar_url that is present still counts as an answer: {avatar_url: "", profile_url: "x"}
// has no usable avatar. Only an absent or null avatar_url lets profile_url through.
QString SenderDirectory::usableAvatar(const QVariantMap& profile)
{
    const QVariant avatar = profile.value(u"avatar_url"_s);
    const bool missing = !profile.contains(u"avatar_url"_s) || avatar.isNull();
    return textOf(missing ? profile.value(u"profile_url"_s) : avatar).trimmed();
}

QString SenderDirectory::usableName(const QVariantMap& profile)
{
    return textOf(profile.value(u"username"_s)).trimmed();
}

bool SenderDirectory::hasUsableAvatar(const QString& id) const
{
    return !usableAvatar(known(id)).isEmpty();
}

void SenderDirectory::changed()
{
    // Raised before the signal, so that bindings woken by it read the new revision.
    ++m_revision;
    Q_EMIT profilesChanged();
}

QString SenderDirectory::avatarFor(const QString& userId)
{
    if (hasUsableAvatar(userId))
        return usableAvatar(known(userId));
    // The task is not awaited: it runs on by itself, this call returns empty, and the avatar
    // arrives with a later profilesChanged().
    fetchProfile(userId);
    return {};
}

QString SenderDirectory::displayNameFor(const QString& userId, const QString& fallback)
{
    const QString name = usableName(known(userId));
    if (!name.isEmpty())
        return name;
    fetchProfile(userId);
    return fallback;
}

// Goes from cheapest to dearest: the row's own name fields, the username the session knows, the
// row's "sender" field, and only then a lookup that may reach the repository. Blank values are
// passed over at each step.
QString SenderDirectory::senderDisplayName(const QVariantMap& row, const QString& fallback)
{
    for (const QString& key :
         {u"sender_name"_s, u"sender_display_name"_s, u"sender_username"_s, u"username"_s}) {
        const QString value = textOf(row.value(key)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    const QString senderId = textOf(row.value(u"sender_id"_s)).trimmed();
    if (!senderId.isEmpty()) {
        const QString name = usableName(known(senderId));
        if (!name.isEmpty())
            return name;
    }
    const QString sender = textOf(row.value(u"sender"_s)).trimmed();
    if (!sender.isEmpty())
        return sender;
    if (senderId.isEmpty())
        return fallback;
    const QString looked = displayNameFor(senderId, fallback);
    return looked.isEmpty() ? fallback : looked;
}

// The first non-blank field in list order wins, so a row that carries its own avatar never causes
// a request. A row with neither avatar nor sender_id gives an empty string.
QString SenderDirectory::senderAvatarUrl(const QVariantMap& row)
{
    for (const QString& key :
         {u"sender_avatar"_s, u"sender_profile_url"_s, u"sender_avatar_url"_s, u"avatar_url"_s,
          u"profile_url"_s, u"sender_avatarUrl"_s, u"sender_profile"_s, u"profile"_s}) {
        const QString value = textOf(row.value(key)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    const QString senderId = textOf(row.value(u"sender_id"_s)).trimmed();
    return senderId.isEmpty() ? QString() : avatarFor(senderId);
}

bool SenderDirectory::isVerifiedPartner(const QString& userId) const
{
    return m_session && m_session->isVerifiedPartner(userId);
}

QCoro::Task<void> SenderDirectory::preloadMembers()
{
    // The directory may be destroyed while the coroutine is suspended. The QPointer reveals that
    // afterwards, and the local shared_ptr keeps the repository alive until the coroutine ends.
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<ChatLookupRepository> repository = m_repository;
    MemberQuery query;
    query.activeOnly = true;
    query.limit = ChatLookupRepository::MemberPreloadLimit;
    const auto answer = co_await repository->members(m_communityId, query);
    // self has to be tested first, because reading m_closed on a destroyed directory would be
    // invalid.
    if (!self || m_closed)
        co_return;
    if (!answer.ok()) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] member profile preload failed:" << answer.error().toString();
        Q_EMIT preloadFailed(u"Profile preload error: "_s + answer.error().toString());
        co_return;
    }
    // Of one id listed twice, the first with a usable avatar wins.
    QHash<QString, QVariantMap> members;
    for (const QVariant& entry : answer.value()) {
        const QVariantMap row = entry.toMap();
        const QString uid = textOf(row.value(u"user_id"_s)).trimmed();
        const QVariant joined = row.value(u"profile"_s);
        if (uid.isEmpty() || joined.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap profile = joined.toMap();
        if (profile.value(u"id"_s).isNull())
            profile.insert(u"id"_s, uid);
        const auto it = members.constFind(uid);
        // With rows A (no avatar), B and C (both with one) for the same id, B replaces A and C is
        // ignored. If none has an avatar, the first stays.
        if (it == members.cend() ||
            (usableAvatar(*it).isEmpty() && !usableAvatar(profile).isEmpty()))
            members.insert(uid, profile);
    }
    if (members.isEmpty() || !m_session)
        co_return;
    // The list is fresh: it replaces what an earlier list showed, and gives way to whole rows.
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        m_session->rememberMember(it.key(), it.value());
    changed();
}

// Asks in one request for the senders that have no usable avatar yet and were not asked for
// before. The profiles go into the session first, then the partner badges, and one changed()
// announces both.
QCoro::Task<void> SenderDirectory::hydrate(QList<QVariantMap> rows)
{
    QStringList ids;
    for (const QVariantMap& row : std::as_const(rows)) {
        const QString id = textOf(row.value(u"sender_id"_s)).trimmed();
        if (id.isEmpty() || hasUsableAvatar(id) || m_requested.contains(id))
            continue;
        // Marked before the request is sent, so a second row of the same sender, another batch or
        // a single lookup started meanwhile does not ask again. The mark stays after a failure.
        m_requested.insert(id);
        ids.append(id);
    }
    if (ids.isEmpty() || m_closed)
        co_return;
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<ChatLookupRepository> repository = m_repository;
    const auto answer = co_await repository->profiles(ids);
    if (!self || m_closed)
        co_return;
    if (!answer.ok()) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] sender profile hydrate failed:" << answer.error().toString();
        co_return;
    }
    if (answer.value().isEmpty() || !m_session)
        co_return;
    for (const QVariant& entry : answer.value())
        m_session->remember(entry.toMap());
    const auto partners = co_await repository->verifiedPartners(ids);
    if (!self || m_closed || !m_session)
        co_return;
    // A failed partner query only leaves the badges as they were; the profiles stored above are
    // still announced.
    if (partners.ok())
        m_session->rememberPartners(ids, partners.value());
    changed();
}

// Does not wait for a request already in flight: a second caller gets what the session holds at
// that moment, perhaps nullopt. A failed or empty answer also gives nullopt. The id is taken by
// value because it is used again after the suspension, when a caller's reference could be dead.
QCoro::Task<std::optional<QVariantMap>> SenderDirectory::fetchProfile(QString userId)
{
    if (userId.isEmpty())
        co_return std::nullopt;
    if (hasUsableAvatar(userId) || m_requested.contains(userId) || m_closed)
        co_return cached(userId);
    m_requested.insert(userId);
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<ChatLookupRepository> repository = m_repository;
    const auto answer = co_await repository->profile(userId);
    if (!self || m_closed || !answer.ok() || !answer.value())
        co_return std::nullopt;
    if (m_session) {
        QVariantMap profile = *answer.value();
        // The id that was asked for overrides whatever id the answer carries, so the profile is
        // remembered for the requested user.
        profile.insert(u"id"_s, userId);
        m_session->remember(profile);
    }
    changed();
    co_return answer.value();
}

QCoro::Task<void> SenderDirectory::loadMemberCount(int openedWith)
{
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<ChatLookupRepository> repository = m_repository;
    const auto answer = co_await repository->activeMemberCount(m_communityId);
    if (!self || m_closed)
        co_return;
    if (!answer.ok())
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] Failed to load member count:" << answer.error().toString();
    m_liveMemberCount = answer.ok() ? answer.value() : openedWith;
    Q_EMIT factsChanged();
}

// A failed query leaves the flag at its earlier value and emits nothing.
QCoro::Task<void> SenderDirectory::loadVerification()
{
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<ChatLookupRepository> repository = m_repository;
    const auto answer = co_await repository->communityVerified(m_communityId);
    if (!self || m_closed || !answer.ok())
        co_return;
    // Only the boolean true counts; the text "true" does not.
    const QVariant value = answer.value();
    m_communityVerified = value.typeId() == QMetaType::Bool && value.toBool();
    Q_EMIT factsChanged();
}

} // namespace korvantis::chat
