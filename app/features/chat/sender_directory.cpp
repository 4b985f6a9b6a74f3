#include "features/chat/sender_directory.h"

#include "features/chat/chat_logging.h"
#include "features/chat/chat_rows.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

SenderDirectory::SenderDirectory(QString communityId, std::shared_ptr<MessageRepository> repository,
                                 QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_repository(std::move(repository))
{
}

std::optional<QVariantMap> SenderDirectory::cached(const QString& id) const
{
    const auto it = m_profiles.constFind(id);
    if (it == m_profiles.cend())
        return std::nullopt;
    return *it;
}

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
    const auto it = m_profiles.constFind(id);
    return it != m_profiles.cend() && !usableAvatar(*it).isEmpty();
}

void SenderDirectory::changed()
{
    ++m_revision;
    Q_EMIT profilesChanged();
}

QString SenderDirectory::avatarFor(const QString& userId)
{
    if (hasUsableAvatar(userId))
        return usableAvatar(m_profiles.value(userId));
    fetchProfile(userId);
    return {};
}

QString SenderDirectory::displayNameFor(const QString& userId, const QString& fallback)
{
    const auto it = m_profiles.constFind(userId);
    if (it != m_profiles.cend() && !usableName(*it).isEmpty())
        return usableName(*it);
    fetchProfile(userId);
    return fallback;
}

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
        const QString name = usableName(m_profiles.value(senderId));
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
    return m_profiles.value(userId.trimmed()).value(u"is_verified_partner"_s).toBool();
}

QCoro::Task<void> SenderDirectory::preloadMembers()
{
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<MessageRepository> repository = m_repository;
    MemberQuery query;
    query.activeOnly = true;
    query.limit = MessageRepository::MemberPreloadLimit;
    const auto answer = co_await repository->members(m_communityId, query);
    if (!self || m_closed)
        co_return;
    if (!answer.ok()) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] member profile preload failed:" << answer.error().toString();
        Q_EMIT preloadFailed(u"Profile preload error: "_s + answer.error().toString());
        co_return;
    }
    bool stored = false;
    for (const QVariant& entry : answer.value()) {
        const QVariantMap row = entry.toMap();
        const QString uid = textOf(row.value(u"user_id"_s)).trimmed();
        const QVariant joined = row.value(u"profile"_s);
        if (uid.isEmpty() || joined.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap profile = joined.toMap();
        if (profile.value(u"id"_s).isNull())
            profile.insert(u"id"_s, uid);
        const auto it = m_profiles.constFind(uid);
        if (it == m_profiles.cend() ||
            (usableAvatar(*it).isEmpty() && !usableAvatar(profile).isEmpty())) {
            m_profiles.insert(uid, profile);
            stored = true;
        }
    }
    if (stored)
        changed();
}

QCoro::Task<void> SenderDirectory::hydrate(QList<QVariantMap> rows)
{
    QStringList ids;
    for (const QVariantMap& row : std::as_const(rows)) {
        const QString id = textOf(row.value(u"sender_id"_s)).trimmed();
        if (id.isEmpty() || hasUsableAvatar(id) || m_requested.contains(id))
            continue;
        m_requested.insert(id);
        ids.append(id);
    }
    if (ids.isEmpty() || m_closed)
        co_return;
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<MessageRepository> repository = m_repository;
    const auto answer = co_await repository->profiles(ids);
    if (!self || m_closed)
        co_return;
    if (!answer.ok()) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] sender profile hydrate failed:" << answer.error().toString();
        co_return;
    }
    if (answer.value().isEmpty())
        co_return;
    for (const QVariant& entry : answer.value()) {
        const QVariantMap profile = entry.toMap();
        const QString id = textOf(profile.value(u"id"_s)).trimmed();
        if (!id.isEmpty())
            m_profiles.insert(id, profile);
    }
    const auto partners = co_await repository->verifiedPartners(ids);
    if (!self || m_closed)
        co_return;
    if (partners.ok()) {
        for (const QString& id : partners.value()) {
            auto it = m_profiles.find(id);
            if (it != m_profiles.end())
                it->insert(u"is_verified_partner"_s, true);
        }
    }
    changed();
}

QCoro::Task<std::optional<QVariantMap>> SenderDirectory::fetchProfile(QString userId)
{
    if (userId.isEmpty())
        co_return std::nullopt;
    if (hasUsableAvatar(userId) || m_requested.contains(userId) || m_closed)
        co_return cached(userId);
    m_requested.insert(userId);
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<MessageRepository> repository = m_repository;
    const auto answer = co_await repository->profile(userId);
    if (!self || m_closed || !answer.ok() || !answer.value())
        co_return std::nullopt;
    m_profiles.insert(userId, *answer.value());
    changed();
    co_return answer.value();
}

QCoro::Task<void> SenderDirectory::loadMemberCount(int openedWith)
{
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<MessageRepository> repository = m_repository;
    const auto answer = co_await repository->activeMemberCount(m_communityId);
    if (!self || m_closed)
        co_return;
    if (!answer.ok())
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] Failed to load member count:" << answer.error().toString();
    m_liveMemberCount = answer.ok() ? answer.value() : openedWith;
    Q_EMIT factsChanged();
}

QCoro::Task<void> SenderDirectory::loadVerification()
{
    QPointer<SenderDirectory> self(this);
    std::shared_ptr<MessageRepository> repository = m_repository;
    const auto answer = co_await repository->communityVerified(m_communityId);
    if (!self || m_closed || !answer.ok())
        co_return;
    // Only the boolean true counts; the text "true" does not.
    const QVariant value = answer.value();
    m_communityVerified = value.typeId() == QMetaType::Bool && value.toBool();
    Q_EMIT factsChanged();
}

} // namespace korvantis::chat
