#include "data/profile_repository.h"

#include "data/backend_results.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString ProfilesTable = u"profiles"_s;

} // namespace

const QString ProfileRepository::Columns =
    u"id, username, display_name, above_name, avatar_url, profile_url, banner_url, is_private, "
    "is_verified, is_verified_max, profile_platform, created_at"_s;

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::profile(QString id) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return singleRowFrom(co_await client->from(ProfilesTable)
                                .select(Columns)
                                .eq(u"id"_s, id)
                                .maybeSingle()
                                .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ProfileRepository::profiles(QStringList ids) const
{
    if (ids.isEmpty())
        co_return QVariantList();
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(ProfilesTable)
                           .select(Columns)
                           .in(u"id"_s, QVariantList(ids.cbegin(), ids.cend()))
                           .execute());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileRepository::byUsernamePattern(QString pattern) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return singleRowFrom(co_await client->from(ProfilesTable)
                                .select(Columns)
                                .ilike(u"username"_s, pattern)
                                .maybeSingle()
                                .execute());
}

QCoro::Task<supabase::Result<QVariantList>> ProfileRepository::searchByUsername(QString pattern,
                                                                                int limit) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(ProfilesTable)
                           .select(u"id, username, avatar_url, profile_url"_s)
                           .ilike(u"username"_s, pattern)
                           .limit(limit)
                           .execute());
}

} // namespace korvantis
