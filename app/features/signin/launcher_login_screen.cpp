#include "launcher_login_screen.h"

#include "data/account_session.h"
#include "data/auth_service.h"
#include "features/signin/email_code_request.h"
#include "platform/app_config.h"
#include "platform/url_opener.h"
#include "platform/uuid.h"
#include "utils/logging.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {
constexpr int SnackBarMs = 4000;

const QString StepGenerating = u"Generating secure token..."_s;
const QString StepConnecting = u"Connecting to Korvantis..."_s;
const QString StepWaiting = u"Waiting for your approval..."_s;
const QString StepLoggingIn = u"Logging you in..."_s;
// The texts the authorisation poll cycles through; a tick advances first, so the first tick
// shows the second.
const QStringList PollSteps{StepWaiting, u"Checking authorization..."_s,
                            u"Verifying your account..."_s, u"Securing your session..."_s,
                            u"Almost there..."_s};

// The first 8 characters of a new version-4 UUID.
QString makeNonce()
{
    return makeUuidV4().left(8);
}

bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// The first of the values that is present, else null.
QVariant firstPresent(std::initializer_list<QVariant> values)
{
    for (const QVariant& value : values) {
        if (!isAbsent(value))
            return value;
    }
    return QVariant::fromValue(nullptr);
}

// A saved-account row with the six keys taken from its profiles row where that has them.
QVariantMap overlayProfile(QVariantMap row, const QVariantMap& profile)
{
    const QVariant rowAvatar = row.value(u"avatar_url"_s);
    row[u"avatar_url"_s] = firstPresent({profile.value(u"avatar_url"_s), rowAvatar});
    // The row's own profile_url is not used.
    row[u"profile_url"_s] =
        firstPresent({profile.value(u"profile_url"_s), profile.value(u"avatar_url"_s), rowAvatar});
    for (const QString& key : {u"banner_url"_s, u"username"_s, u"above_name"_s, u"is_verified"_s})
        row[key] = firstPresent({profile.value(key), row.value(key)});
    return row;
}

// The username as the confirmation request sends it: without blanks around it or any "@".
QString typedUsername(const QString& typed)
{
    return typed.trimmed().remove(u'@');
}

QVariantList accountsOf(const supabase::Result<QVariantList>& result)
{
    return result.ok() ? result.value() : QVariantList();
}
} // namespace

LauncherLoginScreenState::LauncherLoginScreenState(QObject* parent)
    : LauncherLoginScreenState(ServicesContext(), parent)
{
}

LauncherLoginScreenState::LauncherLoginScreenState(ServicesContext services, QObject* parent)
    : ServicesUser(parent), m_services(std::move(services)), m_repository(m_services)
{
    connect(&m_authPollTimer, &QTimer::timeout, this, [this] { authPollTick(m_authGeneration); });
    connect(&m_notificationPollTimer, &QTimer::timeout, this,
            [this] { notificationPollTick(m_notificationGeneration); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &LauncherLoginScreenState::handleApplicationStateChange);
    }
}

// The timers are members: both polls end here.
LauncherLoginScreenState::~LauncherLoginScreenState() = default;

void LauncherLoginScreenState::setLoginMode(LoginMode mode)
{
    if (m_loginMode == mode)
        return;
    m_loginMode = mode;
    Q_EMIT changed();
}

void LauncherLoginScreenState::setSheetExpanded(bool expanded)
{
    if (m_isSheetExpanded == expanded)
        return;
    m_isSheetExpanded = expanded;
    Q_EMIT changed();
}

void LauncherLoginScreenState::addAnotherAccount()
{
    m_showAccountSwitcher = false;
    m_loginMode = LoginMode::Slide;
    Q_EMIT changed();
}

void LauncherLoginScreenState::acceptPrivacyPolicy()
{
    m_privacyAccepted = true;
    Q_EMIT changed();
}

void LauncherLoginScreenState::dragDivider(double dx, double windowWidth)
{
    if (windowWidth <= 0)
        return;
    m_brandingPanelRatio = std::clamp(m_brandingPanelRatio + dx / windowWidth,
                                      MinBrandingPanelRatio, MaxBrandingPanelRatio);
    Q_EMIT changed();
}

// --- Saved accounts ---------------------------------------------------------------------------

void LauncherLoginScreenState::checkInitialAccounts()
{
    _checkInitialAccounts();
}

QCoro::Task<void> LauncherLoginScreenState::_checkInitialAccounts()
{
    QPointer<LauncherLoginScreenState> self(this);
    if (!m_loadError.isEmpty()) { // a retry shows the indicator again
        m_loadError.clear();
        m_isLoadingAccounts = true;
        Q_EMIT changed();
    }
    const auto listed = co_await AuthService::checkLauncherAccounts(m_services);
    if (!self)
        co_return;
    if (!listed.ok()) {
        // Without the installation id nothing can be listed or bound: offer a retry.
        qCWarning(lcLogin).noquote()
            << "Could not read the installation id:" << listed.error().toString();
        m_loadError = listed.error().message;
        m_isLoadingAccounts = false;
        Q_EMIT changed();
        co_return;
    }
    const QVariantList enriched = co_await _enrichAccounts(m_services, listed.value());
    if (!self)
        co_return;
    m_accounts = enriched;
    m_isLoadingAccounts = false;
    // An account saved here was bound after the policy was accepted on this installation: adding
    // another one does not ask again.
    if (!listed.value().isEmpty())
        m_privacyAccepted = true;
    Q_EMIT changed();
    if (listed.value().isEmpty()) {
        co_await QCoro::sleepFor(m_timings.privacySheetDelay);
        if (self)
            Q_EMIT privacyPolicyRequested();
    }
}

QCoro::Task<QVariantList> LauncherLoginScreenState::_enrichAccounts(ServicesContext services,
                                                                    QVariantList rows)
{
    QPointer<AccountSession> session = AccountSession::of(services.backend());
    QVariantList enriched;
    enriched.reserve(rows.size());
    for (const QVariant& entry : std::as_const(rows)) {
        const QVariantMap row = entry.toMap();
        const QString profileId = row.value(u"profile_id"_s).toString();
        if (profileId.isEmpty() || !session) {
            enriched.append(entry);
            continue;
        }
        // A failed read, like a missing profile, leaves the row as the list gave it.
        const auto profile =
            co_await session->profileColumns(profileId, ProfileRepository::AccountProfileColumns);
        if (!profile.ok() || !profile.value()) {
            enriched.append(entry);
            continue;
        }
        enriched.append(overlayProfile(row, *profile.value()));
    }
    co_return enriched;
}

QSet<QString> LauncherLoginScreenState::knownProfileIds() const
{
    QSet<QString> ids;
    for (const QVariant& account : m_accounts)
        ids.insert(account.toMap().value(u"profile_id"_s).toString());
    return ids;
}

bool LauncherLoginScreenState::holdsNewAccount(const QVariantList& polled,
                                               const QSet<QString>& known)
{
    for (const QVariant& account : polled) {
        if (!known.contains(account.toMap().value(u"profile_id"_s).toString()))
            return true;
    }
    return false;
}

// --- Authorisation through the mobile app -----------------------------------------------------

QUrl LauncherLoginScreenState::authorizationLink(const QString& nonce, const QString& deviceName)
{
    return QUrl::fromEncoded("korvantis://authorize?nonce=" + QUrl::toPercentEncoding(nonce) +
                                 "&device=" + QUrl::toPercentEncoding(deviceName),
                             QUrl::StrictMode);
}

QUrl LauncherLoginScreenState::storePageUrl() const
{
    QUrl url(m_services.setting(settings::AppStoreHost));
    url.setPath(u"/store/apps/details"_s);
    url.setQuery(QUrlQuery{{u"id"_s, u"com.korvantis.app"_s}});
    return url;
}

void LauncherLoginScreenState::setAuthStep(const QString& step)
{
    if (m_authStep == step)
        return;
    m_authStep = step;
    Q_EMIT changed();
}

void LauncherLoginScreenState::handleSlideToLogin()
{
    _handleSlideToLogin();
}

QCoro::Task<void> LauncherLoginScreenState::_handleSlideToLogin()
{
    if (m_isAuthorizing)
        co_return;
    QPointer<LauncherLoginScreenState> self(this);
    setAuthStep(StepGenerating);
    const QString nonce = makeNonce();
    const QString deviceName = co_await AuthService::getDeviceName();
    if (!self)
        co_return;
    const auto stored = co_await AuthService::createAuthRequest(m_services, nonce);
    if (!self)
        co_return;
    if (!stored.ok())
        qCWarning(lcLogin).noquote()
            << "RPC Error creating auth request:" << stored.error().toString();

    m_isAuthorizing = true;
    m_knownAtAuthStart = knownProfileIds();
    setAuthStep(StepConnecting);
    Q_EMIT changed();
    const int generation = ++m_authGeneration;
    co_await QCoro::sleepFor(m_timings.connectDelay);
    if (!self || generation != m_authGeneration) // gone, or cancelled meanwhile
        co_return;

    UrlOpener* opener = m_services.urlOpener();
    const bool opened = opener && opener->open(authorizationLink(nonce, deviceName),
                                               UrlOpenMode::ExternalNonBrowserApplication);
    if (!opened) {
        qCWarning(lcLogin) << "Could not launch korvantis scheme: no application handles the link";
        cancelAuthorizingDialog();
        Q_EMIT korvantisRequired();
        co_return;
    }
    setAuthStep(StepWaiting);
    m_awaitingApproval = true;
    startAuthorizationPoll();
}

void LauncherLoginScreenState::startAuthorizationPoll()
{
    m_authPollTimer.stop();
    ++m_authGeneration;
    m_authCheckRunning = false;
    m_authStepCounter = 0;
    m_authPollTimer.start(m_timings.poll);
    Q_EMIT changed();
}

QCoro::Task<void> LauncherLoginScreenState::authPollTick(int generation)
{
    m_authStepCounter = (m_authStepCounter + 1) % PollSteps.size();
    setAuthStep(PollSteps.at(m_authStepCounter));
    if (m_authCheckRunning) // the previous check still runs: this tick only moves the text
        co_return;
    QPointer<LauncherLoginScreenState> self(this);
    m_authCheckRunning = true;
    const QVariantList polled = accountsOf(co_await AuthService::checkLauncherAccounts(m_services));
    if (!self || generation != m_authGeneration) // gone, cancelled or restarted meanwhile
        co_return;
    m_authCheckRunning = false;
    if (!holdsNewAccount(polled, m_knownAtAuthStart))
        co_return;

    m_authPollTimer.stop();
    ++m_authGeneration;
    setAuthStep(StepLoggingIn);
    const QVariantList enriched = co_await _enrichAccounts(m_services, polled);
    if (!self)
        co_return;
    co_await QCoro::sleepFor(m_timings.loggingInDelay);
    if (!self)
        co_return;
    m_accounts = enriched;
    m_isAuthorizing = false;
    m_awaitingApproval = false;
    m_showAccountSwitcher = true;
    m_loginMode = LoginMode::Slide;
    Q_EMIT changed();
}

void LauncherLoginScreenState::cancelAuthorizingDialog()
{
    m_authPollTimer.stop();
    ++m_authGeneration;
    m_authCheckRunning = false;
    m_isAuthorizing = false;
    m_awaitingApproval = false;
    m_authStep.clear();
    Q_EMIT changed();
}

void LauncherLoginScreenState::handleApplicationStateChange(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !m_awaitingApproval)
        return;
    m_awaitingApproval = false;
    startAuthorizationPoll();
}

void LauncherLoginScreenState::openStorePage()
{
    if (UrlOpener* opener = m_services.urlOpener())
        opener->open(storePageUrl(), UrlOpenMode::ExternalApplication);
}

// --- Username sign-in -------------------------------------------------------------------------

void LauncherLoginScreenState::handleUsernameLogin(const QString& text)
{
    _handleUsernameLogin(text);
}

QCoro::Task<void> LauncherLoginScreenState::_handleUsernameLogin(QString text)
{
    QPointer<LauncherLoginScreenState> self(this);
    if (text.trimmed().isEmpty()) {
        Q_EMIT usernameLoginFinished();
        co_return;
    }
    const QString nonce = makeNonce();
    const auto stored = co_await AuthService::createAuthRequest(m_services, nonce);
    if (!self)
        co_return;
    if (!stored.ok())
        qCWarning(lcLogin).noquote()
            << "RPC Error creating auth request:" << stored.error().toString();

    const auto installationId = co_await AuthService::getInstallationId(m_services);
    if (!self)
        co_return;
    if (!installationId.ok()) {
        qCWarning(lcLogin).noquote() << "Edge function error:" << installationId.error().toString();
    } else if (m_services.backend()) {
        const QString deviceName = co_await AuthService::getDeviceName();
        const auto sent = co_await m_repository.sendAuthNotification(
            typedUsername(text), nonce, installationId.value(), deviceName);
        if (!self)
            co_return;
        if (!sent.ok())
            qCWarning(lcLogin).noquote() << "Edge function error:" << sent.error().toString();
    } else {
        qCWarning(lcLogin) << "Edge function error: the backend client is not initialised";
    }

    m_waitingForNotification = true;
    m_knownAtNotificationStart = knownProfileIds();
    startNotificationPoll();
    Q_EMIT usernameLoginFinished();
}

void LauncherLoginScreenState::startNotificationPoll()
{
    m_notificationPollTimer.stop();
    ++m_notificationGeneration;
    m_notificationCheckRunning = false;
    m_notificationPollTimer.start(m_timings.poll);
    Q_EMIT changed();
}

QCoro::Task<void> LauncherLoginScreenState::notificationPollTick(int generation)
{
    if (m_notificationCheckRunning)
        co_return;
    QPointer<LauncherLoginScreenState> self(this);
    m_notificationCheckRunning = true;
    const QVariantList polled = accountsOf(co_await AuthService::checkLauncherAccounts(m_services));
    if (!self || generation != m_notificationGeneration)
        co_return;
    m_notificationCheckRunning = false;
    if (!holdsNewAccount(polled, m_knownAtNotificationStart))
        co_return;

    m_notificationPollTimer.stop();
    ++m_notificationGeneration;
    const QVariantList enriched = co_await _enrichAccounts(m_services, polled);
    if (!self)
        co_return;
    m_accounts = enriched;
    m_waitingForNotification = false;
    m_showAccountSwitcher = true;
    m_loginMode = LoginMode::Slide;
    Q_EMIT changed();
}

void LauncherLoginScreenState::cancelNotificationWait()
{
    m_notificationPollTimer.stop();
    ++m_notificationGeneration;
    m_notificationCheckRunning = false;
    m_waitingForNotification = false;
    m_loginMode = LoginMode::Username;
    Q_EMIT changed();
}

// --- E-mail code request ----------------------------------------------------------------------

void LauncherLoginScreenState::sendDesktopOtp(const QString& email)
{
    if (!m_isSendingOtp)
        _sendDesktopOtp(email);
}

QCoro::Task<void> LauncherLoginScreenState::_sendDesktopOtp(QString email)
{
    const QString address = email.trimmed();
    if (address.isEmpty() || !address.contains(u'@')) {
        Q_EMIT snackBarRequested(u"Please enter a valid email address"_s, SnackBarMs);
        co_return;
    }
    QPointer<LauncherLoginScreenState> self(this);
    m_isSendingOtp = true;
    Q_EMIT changed();
    const std::optional<QString> failure =
        co_await EmailCodeRequestState::request(m_services, address);
    if (!self)
        co_return;
    if (failure)
        Q_EMIT snackBarRequested(*failure, SnackBarMs);
    else
        Q_EMIT otpSent(address);
    m_isSendingOtp = false;
    Q_EMIT changed();
}

void LauncherLoginScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    m_repository = AuthRepository(m_services);
}

} // namespace korvantis
