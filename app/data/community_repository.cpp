#include "data/community_repository.h"

#include "data/backend_results.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString CommunitiesTable = u"communities"_s;
const QString MembersTable = u"community_members"_s;

// Local wall-clock time without an offset; the clock has milliseconds only, so the microsecond
// digits are always zero and never written.
QString localTime(const QDateTime& time)
{
    return time.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

} // namespace

QCoro::Task<supabase::Result<QJsonValue>> CommunityRepository::inviteLink(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId}};
    const auto answer = co_await client->rpc(u"community_get_or_create_invite_link"_s, arguments)
                            .maybeSingle()
                            .execute();
    if (!answer)
        co_return answer.error();
    co_return answer.value().data;
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunityRepository::communityWithSlug(QString slug) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return singleRowFrom(co_await client->from(CommunitiesTable)
                                .select(u"id, slug"_s)
                                .eq(u"slug"_s, slug)
                                .limit(1)
                                .maybeSingle()
                                .execute());
}

QVariantMap CommunityRepository::newCommunityRow(const NewCommunity& community,
                                                 const QDateTime& now)
{
    QVariantMap row{
        {u"owner_id"_s, community.ownerId},
        {u"name"_s, community.name},
        {u"slug"_s, community.handle},
        {u"description"_s, community.description},
        {u"is_public"_s, community.isPublic},
        {u"auto_join_enabled"_s, community.autoJoinEnabled},
        {u"chat_enabled"_s, community.chatEnabled},
        {u"posting_permission"_s, community.postingPermission},
        {u"tags"_s, QVariantList{u"General"_s}},
        {u"member_count"_s, 1},
        {u"post_count"_s, 0},
        {u"last_activity_at"_s, localTime(now)},
        {u"status"_s, u"active"_s},
        {u"metadata"_s, QVariantMap{}},
    };
    if (!community.avatarUrl.isEmpty())
        row.insert(u"avatar_url"_s, community.avatarUrl);
    if (!community.cardAsset.isEmpty())
        row.insert(u"card_asset"_s, community.cardAsset);
    if (!community.groupId.isEmpty())
        row.insert(u"group_id"_s, community.groupId);
    // The chat decides who may send from these keys; posting_permission alone is read by nothing.
    if (community.postingPermission == u"admins")
        row.insert(u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, true},
                                              {u"admin_ids"_s, QVariantList{community.ownerId}}});
    return row;
}

QCoro::Task<supabase::Result<QString>> CommunityRepository::insertCommunity(NewCommunity community,
                                                                            QDateTime now) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const auto stored =
        singleRowFrom(co_await client->from(CommunitiesTable)
                          .insert(QJsonObject::fromVariantMap(newCommunityRow(community, now)))
                          .select(u"id"_s)
                          .single()
                          .execute());
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return QString();
    const QVariant id = stored.value()->value(u"id"_s);
    co_return id.isNull() ? QString() : id.toString();
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setShareLink(QString communityId,
                                                                      QString link) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject values{{u"share_link"_s, link},
                             {u"metadata"_s, QJsonObject{{u"share_link"_s, link}}}};
    co_return doneFrom(
        co_await client->from(CommunitiesTable).update(values).eq(u"id"_s, communityId).execute());
}

QCoro::Task<supabase::Result<void>> CommunityRepository::addMember(QString communityId,
                                                                   QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
    co_return doneFrom(co_await client->rpc(u"community_add_member"_s, arguments).execute());
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::insertOwnerMembership(QString communityId, QString userId, QDateTime now) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject row{{u"community_id"_s, communityId},
                          {u"user_id"_s, userId},
                          {u"role"_s, u"owner"_s},
                          {u"status"_s, u"active"_s},
                          {u"joined_at"_s, localTime(now)},
                          {u"last_seen_at"_s, localTime(now)},
                          {u"muted"_s, false}};
    co_return doneFrom(co_await client->from(MembersTable).insert(row).execute());
}

} // namespace korvantis
