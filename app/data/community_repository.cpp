#include "data/community_repository.h"

#include "data/backend_results.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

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

QCoro::Task<supabase::Result<QVariantMap>>
CommunityRepository::previewFacts(QString communityId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const auto answer = co_await client->from(u"communities"_s)
                            .select(u"owner_id, is_public, is_verified"_s)
                            .eq(u"id"_s, communityId)
                            .single()
                            .execute();
    const auto row = singleRowFrom(answer);
    if (!row.ok())
        co_return row.error();
    if (!row.value())
        co_return supabase::Error::make(supabase::ErrorKind::NotFound, u"no such community"_s);
    co_return *row.value();
}

QCoro::Task<supabase::Result<QVariantList>>
CommunityRepository::membershipOf(QString communityId, QString userId, bool narrow) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"community_members"_s)
                           .select(narrow ? u"id, status, updated_at"_s
                                          : u"id, status, updated_at, left_at, rejoin_after"_s)
                           .eq(u"community_id"_s, communityId)
                           .eq(u"user_id"_s, userId)
                           .limit(1)
                           .execute());
}

QCoro::Task<supabase::Result<bool>> CommunityRepository::hasPendingJoinRequest(QString communityId,
                                                                               QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const auto rows = rowsFrom(co_await client->from(u"community_join_requests"_s)
                                   .select(u"id"_s)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"user_id"_s, userId)
                                   .eq(u"status"_s, u"pending"_s)
                                   .limit(1)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    co_return !rows.value().isEmpty();
}

QCoro::Task<supabase::Result<QJsonValue>> CommunityRepository::joinOrRequest(QString communityId,
                                                                             QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_message"_s, QJsonValue::Null}};
    const auto answer = co_await client->rpc(u"community_join_or_request"_s, arguments).execute();
    if (!answer)
        co_return answer.error();
    co_return answer.value().data;
}

QCoro::Task<supabase::Result<void>> CommunityRepository::cancelJoinRequest(QString communityId,
                                                                           QString userId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QJsonObject arguments{{u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}};
    co_return doneFrom(co_await client->rpc(u"community_cancel_request"_s, arguments).execute());
}

} // namespace korvantis
