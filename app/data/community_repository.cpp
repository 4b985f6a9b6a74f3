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

} // namespace korvantis
