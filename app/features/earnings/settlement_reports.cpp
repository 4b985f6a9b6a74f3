/*
 * Resolves which creator to show, reads that creator's runs, wallet and score, and turns them into
 * display texts, list rows and chart points. load() starts _fetchReports(), which clears the shown
 * state, waits for the reads, then publishes the results with one changed signal followed by
 * loadFinished. m_rows holds the fetched runs and feeds both the list model and chartPoints(),
 * while m_generation ties an answer to the load that asked for it.
 */
#include "features/earnings/settlement_reports.h"

#include "data/earnings_repository.h"
#include "data/saved_account_lookup.h"
#include "features/earnings/earnings_rules.h"
#include "utils/row_values.h"

#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace korvantis {

namespace {

constexpr auto ReadTimeout = 3000ms;

QString fourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

QList<KeyedRowModel::Field> reportFields()
{
    return {
        {"title",
         [](const QVariantMap& row) {
             const QString date = textOf(row, u"date"_s);
             return QString(u"Settlement - "_s + (date.isEmpty() ? u"N/A"_s : date));
         }},
        {"zapsText",
         [](const QVariantMap& row) {
             // Truncation drops the fraction toward zero, so 12.9 is shown as 12 Zaps.
             const qint64 zaps = qint64(std::trunc(earnings::number(row.value(u"total_zaps"_s))));
             return QString(QString::number(zaps) + u" Zaps settled • Score Reset to 0"_s);
         }},
        {"earningText",
         [](const QVariantMap& row) {
             return QString(u"+$"_s + fourDecimals(earnings::number(row.value(u"earning"_s))));
         }},
    };
}

} // namespace

SettlementReportsState::SettlementReportsState(QObject* parent)
    : ServicesUser(parent), m_reports(reportFields())
{
}

QString SettlementReportsState::lifetimeText() const
{
    return u"$"_s + fourDecimals(m_lifetimeEarned);
}

QString SettlementReportsState::walletText() const
{
    return u"$"_s + QString::number(m_walletBalance, 'f', 2);
}

QVariantList SettlementReportsState::chartPoints() const
{
    QVariantList points;
    // The rows are held latest first, so walking them backwards gives the chart its oldest-first
    // order.
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
        const QVariantMap row = it->toMap();
        points.append(QVariantMap{{u"date"_s, textOf(row, u"date"_s)},
                                  {u"earning"_s, earnings::number(row.value(u"earning"_s))}});
    }
    return points;
}

void SettlementReportsState::load(const QString& profileId)
{
    _fetchReports(profileId);
}

QCoro::Task<void> SettlementReportsState::_fetchReports(QString profileId)
{
    QPointer<SettlementReportsState> self(this);
    // Kept in the coroutine across its waits. If m_generation differs afterwards, a newer load has
    // taken over the fields, and this one must leave without writing to them or emitting
    // loadFinished.
    const quint64 generation = ++m_generation;
    // Each opening starts from nothing: the totals of an earlier opening (perhaps of another
    // creator) are not shown while this one loads.
    m_isLoading = true;
    m_totalZaps = 0;
    m_lifetimeEarned = 0;
    m_walletBalance = 0;
    m_currentZapScore = 0;
    m_rows.clear();
    m_reports.setRows({});
    m_needsSignIn = lacksSession(m_services.backend());
    Q_EMIT changed();

    QString creatorId = profileId.trimmed();
    if (creatorId.isEmpty())
        creatorId = sessionUserId(m_services.backend());
    if (creatorId.isEmpty())
        creatorId = co_await firstSavedAccountId(m_services);
    if (!self || generation != m_generation)
        co_return;
    // With no creator there is nothing to read, but loading still ends and loadFinished is still
    // emitted, so a listener is not left waiting.
    if (creatorId.isEmpty()) {
        m_isLoading = false;
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }

    EarningsRepository repository(m_services);
    // QCoro tasks start running when called, so the three reads overlap. Awaiting each one as it
    // is created would run them in turn and let their 3 s limits add up to 9 s.
    auto runsTask = repository.dailyEarnings(creatorId, ReadTimeout);
    auto walletTask = repository.wallet(creatorId, ReadTimeout);
    auto scoreTask = repository.zapScore(creatorId, ReadTimeout);
    const auto runs = co_await std::move(runsTask);
    const auto wallet = co_await std::move(walletTask);
    const auto score = co_await std::move(scoreTask);
    if (!self || generation != m_generation)
        co_return;

    m_rows = runs.ok() ? runs.value() : QVariantList{};
    const earnings::SettlementTotals totals = earnings::settlementTotals(m_rows);
    const QVariantMap walletRow =
        wallet.ok() ? wallet.value().value_or(QVariantMap{}) : QVariantMap{};
    const QVariantMap scoreRow = score.ok() ? score.value().value_or(QVariantMap{}) : QVariantMap{};
    const QVariant lifetime = walletRow.value(u"lifetime_earnings"_s);
    m_totalZaps = totals.zaps;
    // The wallet's own lifetime figure wins. The sum over the fetched runs stands in when the
    // wallet read failed or its row lacks the value.
    m_lifetimeEarned = isMissing(lifetime) ? totals.earned : earnings::number(lifetime);
    m_walletBalance = earnings::number(walletRow.value(u"wallet_balance_usd"_s));
    m_currentZapScore =
        qint64(std::trunc(earnings::number(scoreRow.value(u"current_zap_score"_s))));
    m_reports.setRows(m_rows);
    m_isLoading = false;
    Q_EMIT changed();
    Q_EMIT loadFinished();
}

} // namespace korvantis
