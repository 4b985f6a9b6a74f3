/*
 * Holds the state behind the earnings page: wallet, score, partner and profile rows, and the
 * withdrawals list. A load first settles whose earnings to show, fills an empty page from the
 * dashboard kept in the account's session when it belongs to the same creator, then replaces
 * everything with fresh reads and keeps those for the next page. Loads start when the component
 * completes, when the account changes and when a counted reward changes the score; a hidden page
 * puts the last off until it is shown. The end of a load also triggers the check for the one-time
 * monetisation prompt. The work runs in coroutines that may outlive the page, so they look at a
 * guarded pointer before touching its members after a wait.
 */
#include "features/earnings/earnings_page.h"

#include "data/account_session.h"
#include "data/auth_service.h"
#include "data/saved_account_lookup.h"
#include "features/earnings/earnings_rules.h"
#include "features/moments/moment_score_sync_service.h"
#include "platform/secure_store.h"
#include "utils/logging.h"
#include "utils/row_values.h"
#include "utils/safe_image.h"

#include <QLocale>
#include <chrono>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace korvantis {

namespace {

// The cap handed to each read of a dashboard load, so that one slow answer does not hold up the
// page for long.
constexpr auto BatchTimeout = 3000ms;
// "true" once the monetisation prompt was shown on this installation, for any account.
constexpr auto PiggySeenKey = "has_seen_monetization_piggy_v1";

// Each field is worked out from the raw withdrawal row when the model asks for it. A row without a
// status counts as pending for the label and the tone alike; the two defaults must stay the same
// or the text and its colour would disagree.
QList<KeyedRowModel::Field> withdrawalFields()
{
    return {
        {"amountText", [](const QVariantMap& row) { return earnings::withdrawalAmount(row); }},
        {"destination",
         [](const QVariantMap& row) { return earnings::withdrawalDestination(row); }},
        {"statusLabel",
         [](const QVariantMap& row) {
             const QString status = textOf(row, u"status"_s);
             return earnings::statusLabel(status.isEmpty() ? u"pending"_s : status);
         }},
        {"statusTone",
         [](const QVariantMap& row) {
             const QString status = textOf(row, u"status"_s);
             return earnings::statusTone(status.isEmpty() ? u"pending"_s : status);
         }},
        {"message", [](const QVariantMap& row) { return textOf(row, u"message"_s); }},
    };
}

// A row answer as a map; a failure or no row is an empty map, logged under its label.
QVariantMap rowOr(const EarningsRepository::Row& answer, const char* label)
{
    // Only a failure is logged. A successful answer without a row gives the same empty map
    // silently, so callers cannot tell the two apart.
    if (!answer.ok()) {
        qCInfo(lcBackend).noquote()
            << "[ZapDashboard][" << label << "] fast query notice:" << answer.error().toString();
        return {};
    }
    return answer.value().value_or(QVariantMap{});
}

// The account with the profile row over it; the row's pictures fall back on each other, then on
// the account's.
QVariantMap withProfile(const QVariantMap& account, const QVariantMap& profile)
{
    QVariantMap merged = account;
    for (auto it = profile.cbegin(); it != profile.cend(); ++it)
        merged.insert(it.key(), it.value());
    const auto first = [](std::initializer_list<QString> values) {
        for (const QString& value : values) {
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    // The loop above copies empty pictures too, which would hide the account's. Both keys are
    // therefore chosen again from the untouched arguments: a profile with an empty avatar_url and
    // profile_url "p.png" ends with "p.png" under both, and one with neither keeps the account's
    // own two.
    merged.insert(u"avatar_url"_s,
                  first({textOf(profile, u"avatar_url"_s), textOf(profile, u"profile_url"_s),
                         textOf(account, u"avatar_url"_s)}));
    merged.insert(u"profile_url"_s,
                  first({textOf(profile, u"profile_url"_s), textOf(profile, u"avatar_url"_s),
                         textOf(account, u"profile_url"_s)}));
    return merged;
}

} // namespace

EarningsPageState::EarningsPageState(QObject* parent)
    : ServicesUser(parent), m_withdrawals(withdrawalFields())
{
    // The country starts as the one of the default locale, or US when that locale has no territory
    // code.
    const QString region = QLocale::territoryToCode(QLocale().territory());
    m_countryCode = region.isEmpty() ? u"US"_s : region.toUpper();
}

EarningsPageState::~EarningsPageState() = default;

// The old connection is dropped before a new one is made; otherwise a second call would leave the
// page reloading for the previous service as well.
void EarningsPageState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    disconnect(m_revisionConnection);
    if (auto* sync = MomentScoreSyncService::of(m_services)) {
        // Every counted reward changes the score: load again.
        m_revisionConnection =
            connect(sync, &MomentScoreSyncService::revisionChanged, this, [this] {
                // However many revisions arrive while the page is hidden, they leave one mark, and
                // setShown makes a single reload of them.
                if (m_shown)
                    reload();
                else
                    m_missedRevision = true;
            });
    }
}

void EarningsPageState::componentComplete()
{
    // Connected before the first reload so that its end is not missed. The handler runs after
    // every later load too; the conditions in _checkPiggyPopup keep the prompt from repeating.
    m_started = true;
    // The prompt waits for the first load: an account already monetised is not offered it.
    connect(this, &EarningsPageState::loadFinished, this, [this] {
        m_dashboardKnown = true;
        if (m_shown)
            _checkPiggyPopup();
    });
    reload();
}

// Before the component is complete only the flag is kept, as the first load is still to come.
// Afterwards a missed revision is caught up, and the prompt is considered if a load has already
// finished.
void EarningsPageState::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    if (!m_shown || !m_started)
        return;
    if (m_missedRevision) {
        m_missedRevision = false;
        reload();
    }
    if (m_dashboardKnown)
        _checkPiggyPopup();
}

void EarningsPageState::setProfileId(const QVariant& profileId)
{
    // The id is kept as text, so the number 42 and the string "42" are the same account and cause
    // no reload. A missing id becomes an invalid QVariant, which resolveCreatorId reads as no id
    // given.
    const QVariant value = isMissing(profileId) ? QVariant() : QVariant(profileId.toString());
    if (value == m_profileId)
        return;
    m_profileId = value;
    Q_EMIT profileIdChanged();
    // An id set before the start is only stored, and componentComplete loads it. Emptying the
    // wallet here also matters to _fetchDashboard, which looks at the kept dashboard only when the
    // wallet is empty.
    if (m_started) {
        // Another account: nothing of the last one may stay on the page.
        m_wallet.clear();
        m_partner.clear();
        m_scoreRow.clear();
        m_profile.clear();
        m_score = 0;
        m_withdrawals.setRows({});
        Q_EMIT dashboardChanged();
        reload();
    }
}

double EarningsPageState::walletBalance() const
{
    return earnings::number(m_wallet.value(u"wallet_balance_usd"_s));
}

QString EarningsPageState::balanceText() const
{
    return earnings::money(m_wallet.value(u"wallet_balance_usd"_s));
}

QString EarningsPageState::lifetimeText() const
{
    return earnings::money(m_wallet.value(u"lifetime_earnings"_s));
}

bool EarningsPageState::isPartnerUnlocked() const
{
    return earnings::monetizationUnlocked(m_partner, m_scoreRow, m_wallet);
}

bool EarningsPageState::isKycVerified() const
{
    return earnings::identityVerified(m_profile, m_partner);
}

bool EarningsPageState::showsVerifiedMark() const
{
    return earnings::showsVerifiedMark(m_profile, m_partner, isPartnerUnlocked());
}

QString EarningsPageState::displayName() const
{
    return earnings::displayName(m_profile);
}

QString EarningsPageState::avatarUrl() const
{
    return safeImageProvider(getAccountAvatar(m_profile)).toString();
}

int EarningsPageState::zapsNeeded() const
{
    return earnings::zapsNeeded(m_score);
}

void EarningsPageState::reload()
{
    _fetchDashboard();
}

void EarningsPageState::refreshWithdrawals()
{
    _refreshWithdrawalsOnly();
}

void EarningsPageState::refreshWalletAndWithdrawals()
{
    _refreshWalletAndWithdrawals();
}

void EarningsPageState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void EarningsPageState::setRefreshing(bool refreshing)
{
    if (refreshing == m_isRefreshingWithdrawals)
        return;
    m_isRefreshingWithdrawals = refreshing;
    Q_EMIT isRefreshingWithdrawalsChanged();
}

// Settles on the creator from the id the page was opened with, the session's user and the first
// saved account. Unless alwaysFetchAccounts is set, the saved accounts are read only when the
// first two give nothing. Both are copied before the wait, so the answer belongs to the state at
// the call. An empty result means no creator, or a page that is gone.
QCoro::Task<QString> EarningsPageState::resolveCreatorId(bool alwaysFetchAccounts)
{
    const std::optional<QString> opener =
        m_profileId.isValid() ? std::optional<QString>(m_profileId.toString()) : std::nullopt;
    const QString session = sessionUserId(m_services.backend());
    if (!alwaysFetchAccounts && !earnings::resolveCreatorId(opener, session, {}).isEmpty())
        co_return earnings::resolveCreatorId(opener, session, {});
    QPointer<EarningsPageState> self(this);
    const QString firstAccount = co_await firstSavedAccountId(m_services);
    if (!self)
        co_return {};
    co_return earnings::resolveCreatorId(opener, session, firstAccount);
}

// The id is taken by value because the coroutine still needs it after the caller's string may have
// gone. A failure is logged and gives an empty list, the same as having no withdrawals.
QCoro::Task<QVariantList> EarningsPageState::fetchWithdrawals(QString creatorId)
{
    EarningsRepository repository(m_services);
    const auto answer = co_await repository.withdrawals(creatorId, BatchTimeout);
    if (!answer.ok()) {
        qCInfo(lcBackend).noquote()
            << "[ZapDashboard] direct withdrawal fetch error=" << answer.error().toString();
        co_return {};
    }
    co_return answer.value();
}

QCoro::Task<void> EarningsPageState::_fetchDashboard()
{
    QPointer<EarningsPageState> self(this);
    const QString creatorId = co_await resolveCreatorId(false);
    if (!self)
        co_return;
    // With no creator there is nothing to read, but the load still counts as finished, so whoever
    // waits for loadFinished is not left hanging.
    if (creatorId.isEmpty()) {
        setLoading(false);
        Q_EMIT loadFinished();
        co_return;
    }
    // Recorded before the session is watched, since _takeProfileChange compares incoming ids with
    // it.
    m_resolvedProfileId = creatorId;
    m_needsSignIn = lacksSession(m_services.backend());
    watchSession();
    // The account's session keeps what it last showed, for as long as the account is signed in.
    const QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    // An empty wallet means a first load or a change of account. A reload over figures already
    // shown leaves them in place and does not raise the loading flag. The kept dashboard is used
    // only if its creator matches, so one account's money is not shown under another.
    if (m_wallet.isEmpty()) {
        const auto* cached = session ? &session->lastDashboard() : nullptr;
        if (cached && *cached && (*cached)->creatorId == creatorId) {
            m_wallet = (*cached)->wallet;
            m_scoreRow = (*cached)->scoreRow;
            m_partner = (*cached)->partner;
            m_profile = (*cached)->profile;
            m_score = (*cached)->score;
            m_withdrawals.setRows((*cached)->withdrawals);
            Q_EMIT dashboardChanged();
        } else {
            setLoading(true);
        }
    }

    // The reads run side by side; each is capped, and a failed one counts as no row.
    const ServicesContext services = m_services;
    EarningsRepository repository(services);
    // A QCoro task starts running when it is called, so making them all before the first co_await
    // is what lets them overlap. Awaiting each at its call would add up the waits.
    auto accountsTask = AuthService::checkLauncherAccounts(services, BatchTimeout);
    auto walletTask = repository.wallet(creatorId, BatchTimeout);
    auto scoreTask = repository.zapScore(creatorId, BatchTimeout);
    auto partnerTask = repository.partnerProgram(creatorId, BatchTimeout);
    auto withdrawalsTask = fetchWithdrawals(creatorId);
    // Stays empty without a session, on a failure and when there is no row; the saved account then
    // stands alone.
    std::optional<QVariantMap> profileRow;
    if (session) {
        // The verified flag must be the backend's current one, not a row kept from earlier.
        session->forget(creatorId);
        const auto profile = co_await session->profile(creatorId, BatchTimeout);
        if (profile.ok())
            profileRow = profile.value();
        else
            qCInfo(lcBackend).noquote()
                << "[ZapDashboard][profile] fast query notice:" << profile.error().toString();
    }
    const auto accounts = co_await std::move(accountsTask);
    const QVariantMap wallet = rowOr(co_await std::move(walletTask), "wallet");
    const QVariantMap score = rowOr(co_await std::move(scoreTask), "current Vez izozu");
    const QVariantMap partner = rowOr(co_await std::move(partnerTask), "partner program");
    const QVariantList withdrawals = co_await std::move(withdrawalsTask);

    // The saved account of this creator, with the profile row over it.
    QVariantMap merged;
    // The first saved account whose trimmed profile_id equals the creator is taken. With no match
    // the map stays empty and the profile row, if there is one, supplies everything.
    for (const QVariant& account : accounts.value()) {
        const QVariantMap row = account.toMap();
        if (textOf(row, u"profile_id"_s).trimmed() == creatorId) {
            merged = row;
            break;
        }
    }
    if (profileRow) {
        merged = withProfile(merged, *profileRow);
    }

    // Kept for the next page even when this one is gone.
    const int shownScore = int(std::floor(earnings::number(score.value(u"current_zap_score"_s))));
    // The guarded pointer is tested again because the session may have gone during the waits. The
    // values below are given by position and must follow the order of Dashboard's members.
    if (session)
        session->lastDashboard() = AccountSession::Dashboard{
            creatorId, wallet, score, partner, merged, shownScore, withdrawals};
    if (!self)
        co_return;
    // All parts are replaced before the one signal, so the views do not see a new wallet beside an
    // old partner row.
    m_wallet = wallet;
    m_scoreRow = score;
    m_partner = partner;
    m_profile = merged;
    m_score = shownScore;
    m_withdrawals.setRows(withdrawals);
    Q_EMIT dashboardChanged();
    setLoading(false);
    Q_EMIT loadFinished();
}

// Runs at every load but connects once for each session object. Without the comparison each reload
// would add a connection, and one profile change would be handled several times.
void EarningsPageState::watchSession()
{
    AccountSession* session = AccountSession::of(m_services.backend());
    if (!session || session == m_watchedSession)
        return;
    m_watchedSession = session;
    connect(session, &AccountSession::profileChanged, this,
            [this](const QString& id) { _takeProfileChange(id); });
}

// Takes over a changed profile without a full load. Changes of other accounts are ignored, and the
// id is compared again after the wait because the page may have moved to another creator by then.
// A failed read or a missing row leaves the shown profile as it is.
QCoro::Task<void> EarningsPageState::_takeProfileChange(QString profileId)
{
    QPointer<EarningsPageState> self(this);
    QPointer<AccountSession> session = m_watchedSession;
    if (!session || profileId.isEmpty() || profileId != m_resolvedProfileId)
        co_return;
    const auto profile = co_await session->profile(profileId, BatchTimeout);
    if (!self || profileId != m_resolvedProfileId || !profile.ok() || !profile.value())
        co_return;
    // The shown profile serves as the base, so keys the new row lacks are kept. The session's
    // dashboard gets the same result, or the next page would open with the old profile.
    m_profile = withProfile(m_profile, *profile.value());
    if (AccountSession* session = AccountSession::of(m_services.backend());
        session && session->lastDashboard() && session->lastDashboard()->creatorId == profileId)
        session->lastDashboard()->profile = m_profile;
    Q_EMIT dashboardChanged();
}

// Reads the withdrawals alone. The refreshing flag goes up before the creator is known and comes
// down whether or not one is found.
QCoro::Task<void> EarningsPageState::_refreshWithdrawalsOnly()
{
    QPointer<EarningsPageState> self(this);
    setRefreshing(true);
    const QString creatorId = co_await resolveCreatorId(true);
    if (!self)
        co_return;
    if (!creatorId.isEmpty()) {
        const QVariantList rows = co_await fetchWithdrawals(creatorId);
        if (!self)
            co_return;
        m_withdrawals.setRows(rows);
    }
    setRefreshing(false);
}

QCoro::Task<void> EarningsPageState::_refreshWalletAndWithdrawals()
{
    QPointer<EarningsPageState> self(this);
    const QString creatorId = co_await resolveCreatorId(true);
    if (!self || creatorId.isEmpty())
        co_return;
    // Raised only now, since the return above for a missing creator would otherwise leave the flag
    // set.
    setRefreshing(true);
    EarningsRepository repository(m_services);
    const auto wallet = co_await repository.wallet(creatorId);
    const QVariantList rows = co_await fetchWithdrawals(creatorId);
    if (!self)
        co_return;
    // A failed or absent wallet row leaves the balance already shown, unlike a full load, which
    // replaces it with an empty map.
    if (wallet.ok() && wallet.value())
        m_wallet = *wallet.value();
    else if (!wallet.ok())
        qCInfo(lcBackend).noquote()
            << "[ZapDashboard] _refreshWalletAndWithdrawals error:" << wallet.error().toString();
    m_withdrawals.setRows(rows);
    Q_EMIT dashboardChanged();
    setRefreshing(false);
    Q_EMIT loadFinished();
}

// Offers the prompt at most once for each page object, and after the stored mark is written not
// again on this installation. It can be called freely, from the end of a load or on showing the
// page; the conditions sort out the calls that do not apply.
QCoro::Task<void> EarningsPageState::_checkPiggyPopup()
{
    SecureStore* store = m_services.secureStore();
    // Without a session the page cannot tell whether the account is monetised: not offered.
    if (!store || !m_shown || m_piggyDialogShown || m_piggySeen || m_piggyCheckRunning ||
        m_needsSignIn || isPartnerUnlocked())
        co_return;
    QPointer<EarningsPageState> self(this);
    // Both callers may arrive while the store is still answering; this flag turns the second away.
    // It falls as soon as the answer is in, so that after a failed read a later call can try
    // again.
    m_piggyCheckRunning = true;
    const SecureStore::Reply seen = co_await store->get(QString::fromLatin1(PiggySeenKey));
    if (!self)
        co_return;
    m_piggyCheckRunning = false;
    if (!seen.ok) {
        qCInfo(lcBackend).noquote()
            << "[ZapDashboard] monetisation prompt not checked:" << seen.error;
        co_return;
    }
    if (seen.value == u"true"_s) {
        // Remembered here so that later calls return without asking the store.
        m_piggySeen = true;
        co_return;
    }
    // Scrolled away while the store answered: offered again when it is shown next.
    if (!m_shown || m_needsSignIn || isPartnerUnlocked())
        co_return;
    // Set before the write, so a call arriving during it does not start a second prompt. The
    // request itself goes out last, once the mark is stored. If the write fails, the flag stays
    // set and this page does not try again.
    m_piggyDialogShown = true;
    Q_EMIT piggyDialogShownChanged();
    const SecureStore::Reply written =
        co_await store->set(QString::fromLatin1(PiggySeenKey), u"true"_s);
    if (!self)
        co_return;
    if (!written.ok) {
        // Not kept: shown now, it would come back at every start.
        qCInfo(lcBackend).noquote()
            << "[ZapDashboard] monetisation prompt not kept:" << written.error;
        co_return;
    }
    Q_EMIT monetizationPromptRequested();
}

} // namespace korvantis
