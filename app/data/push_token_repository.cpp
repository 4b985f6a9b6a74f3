#include "data/push_token_repository.h"

#include "data/backend_results.h"
#include "data/keyed_insert.h"
#include "utils/row_values.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString TokensTable = u"fcm_tokens"_s;
// A token is one row: the row under it stands for this one when it names the same person.
const QStringList TokenKey{u"token"_s};
const QStringList TokenOwnerColumns{u"user_id"_s};

} // namespace

QCoro::Task<supabase::Result<void>> PushTokenRepository::upsertToken(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(TokensTable).upsert(row, u"token"_s).execute());
    });
}

QCoro::Task<supabase::Result<void>> PushTokenRepository::insertToken(QJsonObject row) const
{
    co_return co_await insertUniqueByKey(backend(), TokensTable, row.toVariantMap(), TokenKey,
                                         TokenOwnerColumns);
}

} // namespace korvantis
