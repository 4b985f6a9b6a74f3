#include "data/push_token_repository.h"

#include "data/backend_results.h"
#include "utils/row_values.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString TokensTable = u"fcm_tokens"_s;

} // namespace

QCoro::Task<supabase::Result<void>> PushTokenRepository::upsertToken(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(TokensTable).upsert(row, u"token"_s).execute());
    });
}

QCoro::Task<supabase::Result<void>> PushTokenRepository::insertToken(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(TokensTable).insert(row).execute());
    });
}

} // namespace korvantis
