#include "data/presence_repository.h"

#include "data/backend_results.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString PresenceTable = u"user_presence"_s;

} // namespace

const QString PresenceRepository::Columns = u"user_id, online, current_chat_id, last_seen"_s;

QCoro::Task<supabase::Result<void>> PresenceRepository::upsert(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->from(PresenceTable).upsert(row, u"user_id"_s).execute());
    });
}

QCoro::Task<supabase::Result<QVariantList>> PresenceRepository::recentPresence(QStringList ids,
                                                                               QString since) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(PresenceTable)
                                   .select(Columns)
                                   .in(u"user_id"_s, QVariantList(ids.cbegin(), ids.cend()))
                                   .gte(u"last_seen"_s, since)
                                   .execute());
        });
}

} // namespace korvantis
