/*
 * Finds communities and accounts with size-limited queries and turns the answers into row lists.
 * Each search takes the client from the context when it runs and answers noBackendError() without
 * one. Patterns go to ILIKE as given, so wildcards and their escaping are up to the caller.
 */
#include "data/search_repository.h"

#include "data/backend_results.h"

#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

// The adjacent literals join into one string, so the first piece must end in a comma for the
// column list to stay valid.
const QString SearchRepository::CommunitySearchColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, post_count, "
    "last_activity_at, is_public, is_verified"_s;
const QString SearchRepository::VerifiedColumns =
    u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, is_public, "
    "is_verified, card_asset"_s;
const QString SearchRepository::AccountColumns =
    u"id, username, bio, profile_url, avatar_url, is_verified, is_verified_max, profile_platform"_s;
// AccountColumns without profile_platform, so rows from the fallback search lack that key.
const QString SearchRepository::AccountFallbackColumns =
    u"id, username, bio, profile_url, avatar_url, is_verified, is_verified_max"_s;

QCoro::Task<supabase::Result<QVariantList>> SearchRepository::verifiedCommunities() const
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // No order is requested, so which five rows come back is up to the backend when more are
    // verified.
    co_return rowsFrom(co_await client->from(u"communities"_s)
                           .select(VerifiedColumns)
                           .eq(u"is_verified"_s, true)
                           .limit(VerifiedLimit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>>
SearchRepository::communitiesNamed(QString pattern) const
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return rowsFrom(co_await client->from(u"communities"_s)
                           .select(CommunitySearchColumns)
                           .ilike(u"name"_s, pattern)
                           .limit(CommunityLimit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> SearchRepository::accountsNamed(QString pattern,
                                                                            QString platform) const
{
    // Guarded, unlike in the other searches, because the client may be used again after the first
    // query has been awaited.
    QPointer<supabase::Client> client = m_services.backend();
    if (!client)
        co_return noBackendError();
    auto query = client->from(u"profiles"_s).select(AccountColumns).ilike(u"username"_s, pattern);
    // The comparison is case-sensitive: "all" adds no filter, while "All" would be looked up as a
    // platform.
    if (platform != u"all"_s)
        query = query.eq(u"profile_platform"_s, platform);
    auto accounts = co_await query.limit(AccountLimit).execute();
    // Any failure leads on to the second query, not just a missing column, and that query's rows
    // or error become the answer.
    if (accounts.ok())
        co_return rowsFrom(accounts);
    if (!client)
        co_return noBackendError();
    // Backends without the platform column still find accounts, unfiltered.
    co_return rowsFrom(co_await client->from(u"profiles"_s)
                           .select(AccountFallbackColumns)
                           .ilike(u"username"_s, pattern)
                           .limit(AccountLimit)
                           .execute());
}

} // namespace korvantis
