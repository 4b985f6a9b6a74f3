/*
 * Reads a creator's money-related rows and sends the few writes the app may make. Each read builds
 * a query on one table, filtered by the owner's id, runs it through onBackend and turns the answer
 * into a Result holding one optional row or a list of rows. The three single-row reads share
 * oneRow, and withTimeout adds the caller's time limit where a method takes one. Inserts go
 * through insertUnderId, while a payout request goes to a database function and never writes to
 * the withdrawals table directly.
 */
#include "data/earnings_repository.h"

#include "data/backend_results.h"
#include "data/keyed_insert.h"

#include <QJsonDocument>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The owner column differs between these tables: withdrawals and saved bank accounts are filtered
// by user_id, the others by creator_id. A query added here has to use the column its table has.
const QString Wallets = u"creator_wallets"_s;
const QString Scores = u"creator_zap_scores"_s;
const QString Partners = u"creator_partner_programs"_s;
const QString Withdrawals = u"withdrawal_requests"_s;
const QString DailyEarnings = u"creator_daily_earnings"_s;
const QString BankAccounts = u"saved_bank_accounts"_s;
const QString Connect = u"creator_connect"_s;
// Whose a row read back under its id is.
const QStringList BankAccountOwnerColumns{u"user_id"_s};
// Connect requests name their owner in creator_id, so they need a list of their own beside the
// bank accounts' user_id.
const QStringList ConnectOwnerColumns{u"creator_id"_s};

constexpr int WithdrawalLimit = 50;

// The default Timeout{} counts 0 and leaves the query as built, and so would a negative value;
// 5000 ms is passed on to the query. The check keeps a zero from being sent as a real limit of no
// time at all.
supabase::QueryBuilder withTimeout(supabase::QueryBuilder query, EarningsRepository::Timeout t)
{
    return t.count() > 0 ? query.timeout(t) : query;
}

} // namespace

const QString EarningsRepository::ScoreColumns =
    u"current_zap_score,lifetime_zap_score,updated_at"_s;
const QString EarningsRepository::PartnerColumns =
    u"is_active,monetization_unlocked,verified_badge,program_tier,approved_at"_s;
// The adjacent literals join into one string, so the comma that ends the first piece is needed:
// without it "message" and "destination_summary" would merge into a single column name.
const QString EarningsRepository::WithdrawalColumns =
    u"id,user_id,amount,amount_requested,currency_requested,status,message,"
    "destination_summary,destination_last4,created_at"_s;

// Fits only tables that have a creator_id column. The parameters are taken by value because the
// coroutine's frame must own them while it is suspended; the lambda below captures them by
// reference.
QCoro::Task<EarningsRepository::Row>
EarningsRepository::oneRow(QString table, QString columns, QString creatorId, Timeout timeout) const
{
    // The lambda is itself a coroutine that uses its captures after suspending. That holds because
    // the closure lives until this co_await finishes, so the task must be awaited here and not
    // stored for later.
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<Row> {
        co_return singleRowFrom(
            co_await withTimeout(
                client->from(table).select(columns).eq(u"creator_id"_s, creatorId).maybeSingle(),
                timeout)
                .execute());
    });
}

QCoro::Task<EarningsRepository::Row> EarningsRepository::wallet(QString creatorId,
                                                                Timeout timeout) const
{
    co_return co_await oneRow(Wallets, u"*"_s, creatorId, timeout);
}

QCoro::Task<EarningsRepository::Row> EarningsRepository::zapScore(QString creatorId,
                                                                  Timeout timeout) const
{
    co_return co_await oneRow(Scores, ScoreColumns, creatorId, timeout);
}

QCoro::Task<EarningsRepository::Row> EarningsRepository::partnerProgram(QString creatorId,
                                                                        Timeout timeout) const
{
    co_return co_await oneRow(Partners, PartnerColumns, creatorId, timeout);
}

QCoro::Task<EarningsRepository::Rows> EarningsRepository::withdrawals(QString creatorId,
                                                                      Timeout timeout) const
{
    // The descending sort decides which rows the limit keeps: of 60 requests, the 50 newest come
    // back and the 10 oldest are left out.
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<Rows> {
        co_return rowsFrom(
            co_await withTimeout(client->from(Withdrawals)
                                     .select(WithdrawalColumns)
                                     .eq(u"user_id"_s, creatorId)
                                     .order(u"created_at"_s, supabase::Order::Descending)
                                     .limit(WithdrawalLimit),
                                 timeout)
                .execute());
    });
}

QCoro::Task<EarningsRepository::Rows> EarningsRepository::dailyEarnings(QString creatorId,
                                                                        Timeout timeout) const
{
    // No limit is set, unlike for withdrawals, so the answer grows with the number of settlement
    // runs.
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<Rows> {
        co_return rowsFrom(co_await withTimeout(client->from(DailyEarnings)
                                                    .select(u"*"_s)
                                                    .eq(u"creator_id"_s, creatorId)
                                                    .order(u"date"_s, supabase::Order::Descending),
                                                timeout)
                               .execute());
    });
}

QCoro::Task<supabase::Result<std::optional<QString>>>
EarningsRepository::findBankAccount(QString userId, QString bankName, QString accountNumber,
                                    QString bankIdentifier) const
{
    using Answer = supabase::Result<std::optional<QString>>;
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<Answer> {
        // All four values have to match as they are sent; nothing is trimmed or changed in case
        // here, so an account number typed with an extra space counts as a different account.
        const Row row = singleRowFrom(co_await client->from(BankAccounts)
                                          .select(u"id"_s)
                                          .eq(u"user_id"_s, userId)
                                          .eq(u"bank_name"_s, bankName)
                                          .eq(u"account_number_or_iban"_s, accountNumber)
                                          .eq(u"bank_identifier"_s, bankIdentifier)
                                          .maybeSingle()
                                          .execute());
        if (!row.ok())
            co_return row.error();
        // A missing row is a successful answer holding none, which lets the caller tell "not saved
        // yet" from a failed lookup.
        if (!row.value())
            co_return std::optional<QString>{};
        const QString id = row.value()->value(u"id"_s).toString();
        // A row whose id reads as empty is reported as no account, so a caller that gets a value
        // can use it as an id.
        co_return id.isEmpty() ? std::optional<QString>{} : std::optional<QString>{id};
    });
}

QCoro::Task<supabase::Result<QString>> EarningsRepository::insertBankAccount(QJsonObject row) const
{
    // The owner column is handed over so that a row found under the same id can be checked as this
    // user's. The row passed in therefore has to carry user_id.
    const auto inserted = co_await insertUnderId(backend(), BankAccounts, row.toVariantMap(),
                                                 u"id"_s, BankAccountOwnerColumns);
    if (!inserted.ok())
        co_return inserted.error();
    co_return inserted.value().value(u"id"_s).toString();
}

QCoro::Task<supabase::Result<std::optional<QJsonObject>>>
EarningsRepository::requestWithdrawal(QJsonObject params) const
{
    using Answer = supabase::Result<std::optional<QJsonObject>>;
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<Answer> {
        const auto answer =
            co_await client->rpc(u"request_withdrawal"_s, std::move(params)).execute();
        if (!answer.ok())
            co_return answer.error();
        // Success of the call and shape of its answer are separate matters: an array or a null
        // still gives a successful result, holding none. An empty object {} comes back as an
        // object, not as none.
        const QJsonValue data = answer.value().data;
        co_return data.isObject() ? std::optional<QJsonObject>{data.toObject()}
                                  : std::optional<QJsonObject>{};
    });
}

QCoro::Task<EarningsRepository::Rows> EarningsRepository::connectRequests(QString creatorId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<Rows> {
        co_return rowsFrom(co_await client->from(Connect)
                               .select(u"*"_s)
                               .eq(u"creator_id"_s, creatorId)
                               .order(u"created_at"_s, supabase::Order::Descending)
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>>
EarningsRepository::insertConnectRequest(QString creatorId, QString type, QString message,
                                         std::optional<QString> itemDetails) const
{
    // item_details is present in every row: without a value it is an explicit JSON null, while an
    // empty string stays an empty string. The status is fixed here, so a caller cannot add a
    // request in another state.
    QJsonObject row{{u"creator_id"_s, creatorId},
                    {u"request_type"_s, type},
                    {u"message"_s, message},
                    {u"item_details"_s, itemDetails ? QJsonValue(*itemDetails) : QJsonValue()},
                    {u"status"_s, u"pending"_s}};
    co_return doneFrom(co_await insertUnderId(backend(), Connect, row.toVariantMap(), QString(),
                                              ConnectOwnerColumns));
}

} // namespace korvantis
