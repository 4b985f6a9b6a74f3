/*
 * Fetches community lists and the current user id, and turns failures into empty results. Each
 * call gets its client from client(), so a service made before the backend exists works once it is
 * there. Failed requests are logged as warnings and not reported to the caller, who cannot tell
 * them from an empty list.
 */
#include "supabase_service.h"

#include "application.h"
#include "utils/json_rows.h"

#include <QJsonArray>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

constexpr qint64 ListLimit = 50;

void logFailure(const QString& prefix, const QString& error)
{
    qWarning().noquote() << prefix + error;
}

} // namespace

// The flag records that a client was given, even a null one, so that null does not fall back to
// the application's backend.
SupabaseService::SupabaseService(supabase::Client* client) : m_injected(true), m_client(client) {}

supabase::Client* SupabaseService::client() const
{
    // An injected client that has been destroyed reads as null through the QPointer.
    if (m_injected)
        return m_client;
    Application* app = Application::instance();
    return app ? app->backend() : nullptr;
}

QCoro::Task<QVariantList> SupabaseService::fetchPublicCommunities() const
{
    const QString prefix = u"Error fetching public communities: "_s;
    supabase::Client* backend = client();
    if (!backend) {
        logFailure(prefix, u"No backend client"_s);
        co_return QVariantList{};
    }
    const auto result =
        co_await backend->from(u"communities"_s)
            .select(u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, "
                    "post_count, last_activity_at, community_category"_s)
            .eq(u"is_public"_s, true)
            .order(u"member_count"_s, supabase::Order::Descending)
            .limit(ListLimit)
            .execute();
    if (!result.ok()) {
        logFailure(prefix, result.error().toString());
        co_return QVariantList{};
    }
    // An answer that rowsOf cannot turn into rows counts as an empty list, without a log line.
    co_return rowsOf(result.value().data).value_or(QVariantList{});
}

QCoro::Task<QVariantList>
SupabaseService::fetchUserCommunities(std::optional<QString> profileId) const
{
    if (!profileId || profileId->isEmpty())
        co_return QVariantList{};
    supabase::Client* backend = client();
    if (!backend) {
        logFailure(u"Error fetching user communities: "_s, u"No backend client"_s);
        co_return QVariantList{};
    }
    // The client may be destroyed while the procedure runs; the guard then reads null and the
    // fallback is skipped.
    QPointer<supabase::Client> guard = backend;

    // Built outside the co_await: GCC 12 cannot keep an initializer list across a suspension.
    QJsonObject params;
    params.insert(u"p_profile_id"_s, *profileId);
    params.insert(u"p_limit"_s, ListLimit);
    const auto viaProcedure =
        co_await backend->rpc(u"get_launcher_communities"_s, params).execute();
    // A successful answer is final even when it has no rows; only an error leads to the table
    // query.
    if (viaProcedure.ok())
        co_return rowsOf(viaProcedure.value().data).value_or(QVariantList{});
    logFailure(u"RPC failed, falling back to select: "_s, viaProcedure.error().toString());
    if (!guard)
        co_return QVariantList{};

    // This query matches on owner_id alone, so communities the profile merely belongs to are not
    // found by it.
    const auto owned =
        co_await guard->from(u"communities"_s)
            .select(u"id, owner_id, name, slug, description, avatar_url, cover_url, member_count, "
                    "post_count, last_activity_at, created_at, community_category"_s)
            .eq(u"owner_id"_s, *profileId)
            .order(u"created_at"_s, supabase::Order::Descending)
            .limit(ListLimit)
            .execute();
    if (!owned.ok()) {
        logFailure(u"Error fetching user communities: "_s, owned.error().toString());
        co_return QVariantList{};
    }
    co_return rowsOf(owned.value().data).value_or(QVariantList{});
}

std::optional<QString> SupabaseService::currentUserId() const
{
    supabase::Client* backend = client();
    if (!backend)
        return std::nullopt;
    const auto user = backend->auth().currentUser();
    // A user with an empty id counts as no user, so a returned id is not empty.
    if (!user || user->id.isEmpty())
        return std::nullopt;
    return user->id;
}

} // namespace korvantis
