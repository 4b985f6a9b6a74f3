#include "data/push_token_repository.h"

#include "data/backend_results.h"
#include "utils/row_values.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString TokensTable = u"fcm_tokens"_s;

} // namespace

QCoro::Task<supabase::Result<QString>> PushTokenRepository::profileIdFor(QString anyId) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    const QList<supabase::Condition> match{{u"id"_s, u"eq"_s, anyId},
                                           {u"auth_user_id"_s, u"eq"_s, anyId},
                                           {u"user_id"_s, u"eq"_s, anyId}};
    const auto rows = rowsFrom(
        co_await client->from(u"profiles"_s).select(u"id"_s).orFilter(match).limit(1).execute());
    if (!rows)
        co_return rows.error();
    co_return rows.value().isEmpty() ? QString() : textOf(rows.value().first().toMap(), u"id"_s);
}

QCoro::Task<supabase::Result<void>> PushTokenRepository::upsertToken(QJsonObject row) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->from(TokensTable).upsert(row, u"token"_s).execute());
}

QCoro::Task<supabase::Result<void>> PushTokenRepository::insertToken(QJsonObject row) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->from(TokensTable).insert(row).execute());
}

} // namespace korvantis
