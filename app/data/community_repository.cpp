#include "data/community_repository.h"

#include "data/backend_results.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString MembersTable = u"community_members"_s;
// The most ids one `in` filter carries: a request's address stays well under the gateway's
// limit.
constexpr qsizetype IdsPerRequest = 250;

QCoro::Task<supabase::Result<void>> callProcedure(QPointer<supabase::Client> client, QString name,
                                                  QJsonObject arguments)
{
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->rpc(name, arguments).execute());
}

// The rows an answer lists.
supabase::Result<int> rowCountOf(const supabase::Result<supabase::Response>& answer)
{
    const auto rows = rowsFrom(answer);
    if (!rows.ok())
        return rows.error();
    return int(rows.value().size());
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

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::activeMembers(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(MembersTable)
                           .select(u"*, profiles(id, username, profile_url, avatar_url)"_s)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"status"_s, u"active"_s)
                           .execute());
}

QCoro::Task<supabase::Result<QStringList>>
CommunityRepository::partnerBadgeHolders(QStringList ids) const
{
    QPointer<supabase::Client> client = m_client;
    QStringList holders;
    for (qsizetype from = 0; from < ids.size(); from += IdsPerRequest) {
        if (!client)
            co_return noBackendError();
        const QStringList part = ids.mid(from, IdsPerRequest);
        const auto rows =
            rowsFrom(co_await client->from(u"creator_partner_programs"_s)
                         .select(u"creator_id"_s)
                         .in(u"creator_id"_s, QVariantList(part.cbegin(), part.cend()))
                         .eq(u"verified_badge"_s, true)
                         .eq(u"is_active"_s, true)
                         .execute());
        if (!rows.ok())
            co_return rows.error();
        for (const QVariant& row : rows.value())
            holders.append(textOf(row.toMap(), u"creator_id"_s));
    }
    co_return holders;
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setMemberRole(QString communityId,
                                                                       QString userId, QString role,
                                                                       QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_role"_s, role},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(m_client, u"community_set_member_role"_s, arguments);
}

QCoro::Task<supabase::Result<void>> CommunityRepository::setMemberMuted(QString communityId,
                                                                        QString userId, bool muted,
                                                                        QString actorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_muted"_s, muted},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(m_client, u"community_set_member_muted"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::removeMember(QString communityId, QString userId, QString actorId) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(m_client, u"community_remove_member"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunityRepository::setMemberNickname(QString communityId, QString userId, QString nickname) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}, {u"p_nickname"_s, nickname}};
    co_return co_await callProcedure(m_client, u"community_set_member_nickname"_s, arguments);
}

QCoro::Task<supabase::Result<void>> CommunityRepository::writeMemberNickname(QString communityId,
                                                                             QString userId,
                                                                             QString nickname) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject values{{u"nickname"_s, nickname}};
    co_return doneFrom(co_await client->from(MembersTable)
                           .update(values)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"user_id"_s, userId)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> CommunityRepository::searchProfiles(QString query) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"profiles"_s)
                           .select(u"id, username, profile_url, avatar_url"_s)
                           .ilike(u"username"_s, u"%"_s + query + u"%"_s)
                           .limit(20)
                           .execute());
}

QCoro::Task<supabase::Result<void>> CommunityRepository::addMember(QString communityId,
                                                                   QString userId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
    co_return co_await callProcedure(m_client, u"community_add_member"_s, arguments);
}

QCoro::Task<supabase::Result<int>>
CommunityRepository::updateActiveMembership(QString communityId, QString userId,
                                            QJsonObject values) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowCountOf(co_await client->from(MembersTable)
                             .update(values)
                             .eq(u"community_id"_s, communityId)
                             .eq(u"user_id"_s, userId)
                             .eq(u"status"_s, u"active"_s)
                             .select(u"id"_s)
                             .execute());
}

QCoro::Task<supabase::Result<int>> CommunityRepository::deleteActiveMembership(QString communityId,
                                                                               QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowCountOf(co_await client->from(MembersTable)
                             .remove()
                             .eq(u"community_id"_s, communityId)
                             .eq(u"user_id"_s, userId)
                             .eq(u"status"_s, u"active"_s)
                             .select(u"id"_s)
                             .execute());
}

} // namespace korvantis
