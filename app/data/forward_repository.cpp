/*
 * Reads a user's community memberships and writes message rows through the Supabase client that
 * the services context hands out. Each method asks for that client anew and stops early when there
 * is none: the id lookup with an empty string, the two coroutines with an error result. Backend
 * failures also travel back as result values, so callers check the result before using it.
 */
#include "data/forward_repository.h"

#include "data/backend_results.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString MembershipColumns =
    u"community_id, user_id, role, status, muted, notification_level, is_banned, "
    "communities(id, name, slug, avatar_url, can_send_messages, owner_id, chat_enabled, "
    "settings, admin_ids)"_s;

} // namespace

QString ForwardRepository::authUserId() const
{
    supabase::Client* client = m_services.backend();
    if (!client)
        return {};
    const auto user = client->auth().currentUser();
    return user ? user->id : QString();
}

QCoro::Task<supabase::Result<QVariantList>> ForwardRepository::memberships(QString userId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Built before the await: g++ 12 cannot keep an initializer list across one.
    const QList<supabase::Condition> either{{u"user_id"_s, u"eq"_s, userId},
                                            {u"profile_id"_s, u"eq"_s, userId}};
    // The or-group and the ban filter are joined by AND: the id may match in either column, but
    // is_banned must be false in both cases. A row whose is_banned is null does not match.
    co_return rowsFrom(co_await client->from(u"community_members"_s)
                           .select(MembershipColumns)
                           .orFilter(either)
                           .eq(u"is_banned"_s, false)
                           .execute());
}

QCoro::Task<supabase::Result<void>> ForwardRepository::insertMessage(QJsonObject row)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    const auto answer = co_await client->from(u"community_messages"_s).insert(row).execute();
    if (!answer.ok())
        co_return answer.error();
    co_return supabase::Result<void>();
}

} // namespace korvantis
