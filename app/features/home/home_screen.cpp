/*
 * Holds the home shell's state: the saved accounts and the active one, the partner pill, the
 * divider, and where links and notifications lead. start() sets off an account load; a load that
 * finds an account ends in setAccounts and then startAccountServices, which lets a waiting
 * community link or launch notification go ahead. The account and link coroutines hold a QPointer
 * to the shell and check it after a wait, since the shell may be gone by then. Results leave as
 * signals or, in a wide window, often as tabs. HomeLayout hands the rules of home_rules to the
 * view in types it can read.
 */
#include "home_screen.h"

#include "data/account_session.h"
#include "data/auth_repository.h"
#include "data/auth_service.h"
#include "data/community_push_registration_service.h"
#include "data/community_repository.h"
#include "data/message_repository.h"
#include "data/mini_chat_repository.h"
#include "data/saved_account_lookup.h"
#include "features/chat/composer/message_sender.h"
#include "features/communities/community_link_service.h"
#include "features/home/home_rules.h"
#include "platform/app_config.h"
#include "platform/google_sign_in.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "ui/layout_metrics.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <QPointer>
#include <QtMath>
#include <algorithm>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QVariantMap toMap(const NotificationPayload& payload)
{
    QVariantMap map;
    for (auto it = payload.cbegin(); it != payload.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The text of a payload key, trimmed; "" when absent.
QString payloadText(const QVariantMap& payload, const QString& key)
{
    return textValue(payload.value(key)).trimmed();
}

} // namespace

HomeShellState::HomeShellState(QObject* parent) : ServicesUser(parent)
{
    // Even with empty services this creates an account repository, so m_accountRepository can be
    // used without a null check before the real services arrive.
    setServices(ServicesContext());
    m_partnerPillTimer.setSingleShot(true);
    m_partnerPillTimer.setInterval(PartnerPillExpandedTime);
    connect(&m_partnerPillTimer, &QTimer::timeout, this, &HomeShellState::collapsePartnerPill);
}

HomeShellState::~HomeShellState() = default;

void HomeShellState::setServices(ServicesContext services)
{
    setServices(std::move(services), nullptr);
}

void HomeShellState::setServices(ServicesContext services, std::unique_ptr<AuthRepository> accounts)
{
    // m_services is replaced first because the default repository is built from it. A repository
    // passed in is taken over and becomes shared, so that a load still running can hold on to the
    // one it began with.
    m_services = std::move(services);
    m_accountRepository = accounts ? std::shared_ptr<AuthRepository>(std::move(accounts))
                                   : std::make_shared<AuthRepository>(m_services);
}

void HomeShellState::setProfileId(const QString& profileId)
{
    if (profileId == m_profileId)
        return;
    m_profileId = profileId;
    Q_EMIT profileIdChanged();
}

void HomeShellState::setWindowWidth(qreal width)
{
    // The comparison is relative, so tiny differences cause no signal, while against a width of 0
    // only an exact 0 counts as equal.
    if (qFuzzyCompare(width, m_windowWidth))
        return;
    m_windowWidth = width;
    Q_EMIT windowWidthChanged();
}

bool HomeShellState::isWide() const
{
    return m_windowWidth >= WideLayoutMinWidth;
}

bool HomeShellState::hasActiveAccount() const
{
    // A variant can be valid and still hold null, so both are tested before an account counts as
    // present.
    return m_activeAccount.isValid() && !m_activeAccount.isNull();
}

QString HomeShellState::activeProfileId() const
{
    return home::profileIdOf(m_activeAccount);
}

void HomeShellState::setNavStyle(int style)
{
    if (style == m_navStyle)
        return;
    m_navStyle = style;
    Q_EMIT navStyleChanged();
}

void HomeShellState::start()
{
    // A second call does nothing, so the listeners below are registered once per shell. The flag
    // is set before any work begins.
    if (m_started)
        return;
    m_started = true;
    // The task is not awaited: it runs to its first wait and carries on from the event loop, so
    // the lines below usually run before any account is known.
    _loadAccounts();
    if (m_listensToHost) {
        _initCommunityLinks();
        // The callbacks can be called after the shell is destroyed; the QPointer then reads as
        // null and they do nothing.
        QPointer<HomeShellState> self(this);
        NotificationHandler::listenForNotificationTaps(
            m_services.nativeChannels(),
            [self](NotificationPayload payload) -> QCoro::Task<void> {
                if (self)
                    co_await self->_openNotificationDestination(toMap(payload));
            },
            [self](NotificationPayload payload) -> QCoro::Task<void> {
                if (self)
                    co_await self->_showInAppNotification(toMap(payload));
            },
            [self](NotificationPayload payload) -> QCoro::Task<void> {
                if (self)
                    co_await self->_sendInlineNotificationReply(toMap(payload));
            });
        // Picks up a reply that was left pending before the listeners above were in place.
        _flushPendingInlineNotificationReply();
    }
    // Registers without waiting for an account; startAccountServices does it again once one is
    // active.
    registerDevice();
}

void HomeShellState::registerDevice()
{
    m_accountRepository->registerDevice();
}

void HomeShellState::firstFrameShown()
{
    _showUpcomingSheetOnce();
    // The width is looked at only now: a window that is narrow at its first frame and widened
    // later does not bring the dialog up through this call.
    if (isWide())
        _showEarlyAccessOnce();
}

// --- Saved accounts ---------------------------------------------------------------------------

void HomeShellState::setAccounts(const QVariantList& accounts, const QVariant& active)
{
    // The list is replaced and announced before the active account, so a handler of
    // activeAccountChanged finds the matching list, while one of accountsChanged still sees the
    // previous active account. Both signals go out even when the values are the same.
    m_accounts = accounts;
    Q_EMIT accountsChanged();
    m_activeAccount = active;
    Q_EMIT activeAccountChanged();
}

// Call it after setAccounts: the partner check, the launch notification and the waiting link all
// read the active account and give up without one.
void HomeShellState::startAccountServices(bool withPartnerCheck)
{
    if (withPartnerCheck)
        _checkPartnerStatus();
    registerDevice();
    _checkInitialNotificationTap();
    _flushPendingCommunityLink();
}

QCoro::Task<void> HomeShellState::_loadAccounts(bool preserveActive)
{
    QPointer<HomeShellState> self(this);
    // The local copy keeps this repository alive across the waits even when setServices puts
    // another in its place.
    const std::shared_ptr<AuthRepository> accounts = m_accountRepository;
    watchSession();
    const auto saved = co_await accounts->savedAccounts();
    if (!self)
        co_return;
    if (!saved.ok())
        qCWarning(lcHome).noquote() << "saved accounts not read:" << saved.error().toString();

    if (!saved.value().isEmpty()) {
        QVariantList refreshed;
        for (const QVariant& row : saved.value()) {
            const QVariantMap account = row.toMap();
            const QString profileId = textOf(account, u"profile_id"_s);
            // Without an id or a backend there is nothing to ask, and the saved row is kept as it
            // is instead of being dropped.
            if (profileId.isEmpty() || !m_services.backend()) {
                refreshed.append(account);
                continue;
            }
            // Profiles are fetched one after the other, which keeps the saved order. One that
            // fails or is not found costs only its own refresh, not the whole load.
            const auto profile =
                co_await AccountSession::of(m_services.backend())->freshProfile(profileId);
            if (!self)
                co_return;
            if (profile.ok() && profile.value())
                refreshed.append(home::refreshedAccount(account, *profile.value()));
            else
                refreshed.append(account);
        }
        // m_activeAccount is read here, after the waits, so a switch made while the profiles were
        // loading is taken into account.
        const QVariant active =
            home::chooseActiveAccount(refreshed, m_activeAccount, preserveActive, m_profileId);
        // The pages load as the active account: its session, or none, is held first.
        co_await AuthService::holdSessionOf(m_services, active.toMap());
        if (!self)
            co_return;
        setAccounts(refreshed, active);
        startAccountServices(true);
        co_return;
    }

    // With no saved accounts the signed-in user's own profile serves as the only one. Without a
    // user, a session or a profile the shell stays as it was, and a waiting link goes on waiting.
    const QString userId = accounts->sessionUserId();
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    if (userId.isEmpty() || !session)
        co_return;
    const auto profile = co_await session->freshProfile(userId);
    if (!self)
        co_return;
    if (!profile.ok()) {
        qCWarning(lcHome).noquote()
            << "profile fallback fetch error:" << profile.error().toString();
        co_return;
    }
    if (!profile.value())
        co_return;
    const QVariant fallback = home::fallbackAccount(*profile.value());
    // A kept active account need not be in the list, which holds just the fallback here.
    const bool keepActive = preserveActive && hasActiveAccount();
    setAccounts({fallback}, keepActive ? m_activeAccount : fallback);
    startAccountServices(false);
}

void HomeShellState::watchSession()
{
    AccountSession* session = AccountSession::of(m_services.backend());
    // Each load comes through here, so an unchanged session returns early; connecting again would
    // run every refresh twice. When the backend brings another session, the old one is
    // disconnected first.
    if (!session || session == m_watchedSession)
        return;
    if (m_watchedSession)
        disconnect(m_watchedSession, nullptr, this, nullptr);
    m_watchedSession = session;
    connect(session, &AccountSession::profileChanged, this,
            [this](const QString& id) { _refreshAccountProfile(id); });
}

// The id is taken by value because the signal's reference would not outlive the first wait; the
// lambda below refers to the copy in the coroutine's frame.
QCoro::Task<void> HomeShellState::_refreshAccountProfile(QString profileId)
{
    const auto shows = [&](const QVariant& account) {
        return home::profileIdOf(account) == profileId;
    };
    if (profileId.isEmpty() || std::none_of(m_accounts.cbegin(), m_accounts.cend(), shows))
        co_return;
    QPointer<HomeShellState> self(this);
    QPointer<AccountSession> session = m_watchedSession;
    if (!session)
        co_return;
    const auto profile = co_await session->profile(profileId);
    if (!self || !profile.ok() || !profile.value())
        co_return;
    // The list is copied after the wait, so changes made to m_accounts in the meantime are kept.
    QVariantList accounts = m_accounts;
    for (QVariant& account : accounts) {
        if (shows(account))
            account = home::refreshedAccount(account.toMap(), *profile.value());
    }
    // The active account is a separate copy and not a reference into the list, so it has to be
    // refreshed on its own.
    const QVariant active = shows(m_activeAccount)
                                ? home::refreshedAccount(m_activeAccount.toMap(), *profile.value())
                                : m_activeAccount;
    setAccounts(accounts, active);
}

void HomeShellState::switchAccount(const QVariantMap& account)
{
    _onAccountSwitch(account);
}

void HomeShellState::setActiveAccountValue(const QString& key, const QVariant& value)
{
    QVariantMap active = m_activeAccount.toMap();
    if (active.isEmpty())
        return;
    const QString id = home::profileIdOf(m_activeAccount);
    active.insert(key, value);
    // The value goes into the list's row as well as the active copy; otherwise the account list
    // would go on showing the old one until the next load.
    for (QVariant& account : m_accounts) {
        QVariantMap row = account.toMap();
        if (home::profileIdOf(row) == id) {
            row.insert(key, value);
            account = row;
        }
    }
    setAccounts(m_accounts, active);
}

QCoro::Task<void> HomeShellState::_onAccountSwitch(QVariantMap account)
{
    QPointer<HomeShellState> self(this);
    // Requested before the first wait, so the account center need not stay open while sends are
    // settled and the session changes.
    Q_EMIT accountCenterCloseRequested();
    // A send still out carries this account's session: it ends (or fails and stays not sent)
    // before another session is taken up.
    const std::function<void(int)> untold;
    co_await chat::MessageSender::settle(chat::MessageSender::of(m_services),
                                         chat::MessageSender::SettleLimit, untold);
    if (!self)
        co_return;
    // The pages reload as the new account: its session, or none, is held before they do.
    co_await AuthService::holdSessionOf(m_services, account);
    if (!self)
        co_return;
    // Views change to the new account here, with the values passed in; the reload at the end
    // replaces them with the refreshed row when the account is in the saved list.
    m_activeAccount = account;
    Q_EMIT activeAccountChanged();

    const QVariant loginTypeValue = account.value(u"login_type"_s);
    // A missing login type counts as korvantis, in line with signInKind, and skips the Google
    // step.
    const QString loginType = loginTypeValue.isNull() ? u"korvantis"_s : textValue(loginTypeValue);
    const QString authUserId = textValue(account.value(u"auth_user_id"_s));
    if (loginType == u"google"_s && !authUserId.isEmpty()) {
        // A sign-in object set on the shell takes precedence over the shared desktop one.
        GoogleSignIn& google = m_googleSignIn ? *m_googleSignIn : GoogleSignIn::desktop();
        const AppConfig* config = m_services.config();
        const QString serverClientId =
            config ? config->value(settings::GoogleServerClientId) : QString();
        QStringList scopes;
        scopes << u"email"_s << u"profile"_s;
        const auto tokens = co_await google.signInSilently(scopes, serverClientId);
        if (!self)
            co_return;
        // Both tokens are needed to sign in. When one is missing or the sign-in fails, the switch
        // still stands and the reload below goes ahead.
        if (tokens && !tokens->idToken.isEmpty() && !tokens->accessToken.isEmpty()) {
            supabase::Client* client = m_services.backend();
            if (!client) {
                qCWarning(lcHome) << "Google session restore failed: no backend client";
            } else {
                const auto session = co_await AuthRepository(client).signInWithGoogle(
                    tokens->idToken, tokens->accessToken);
                if (!self)
                    co_return;
                if (!session)
                    qCWarning(lcHome).noquote()
                        << "Google session restore failed:" << session.error().toString();
            }
        }
    }
    // Preserving matters: with false, chooseActiveAccount would go by m_profileId and could put
    // back the account the shell was opened with, undoing the switch.
    co_await _loadAccounts(true);
}

// --- Partner pill -----------------------------------------------------------------------------

QCoro::Task<void> HomeShellState::_checkPartnerStatus()
{
    const QString profileId = activeProfileId();
    if (profileId.isEmpty() || !m_services.backend())
        co_return;
    QPointer<HomeShellState> self(this);
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    if (!session)
        co_return;
    const auto row = co_await session->activePartnerProgram(profileId);
    if (!self)
        co_return;
    if (!row.ok()) {
        qCWarning(lcHome).noquote() << "partner status check error:" << row.error().toString();
        // After a failed query the pill keeps its last state; only an answer without a partner row
        // turns it off.
        co_return;
    }
    setPartner(row.value() && textOf(*row.value(), u"program_tier"_s) == u"partner"_s);
}

void HomeShellState::setPartner(bool isPartner)
{
    m_isPartner = isPartner;
    // Every load with saved accounts can end up here again, so the timer must start only once. The
    // flag stays set after the timer has fired, which keeps a collapsed pill collapsed; testing
    // whether the timer is running would restart it. Losing partner status clears all of it, so
    // the next partner account starts with an expanded pill.
    if (!isPartner) {
        m_partnerPillCollapsed = false;
        m_partnerPillTimer.stop();
        m_partnerPillTimerSet = false;
    } else if (!m_partnerPillTimerSet) {
        m_partnerPillTimerSet = true;
        m_partnerPillTimer.start();
    }
    Q_EMIT partnerChanged();
}

void HomeShellState::collapsePartnerPill()
{
    m_partnerPillCollapsed = true;
    Q_EMIT partnerChanged();
}

// --- Wide layout ------------------------------------------------------------------------------

qreal HomeShellState::paneWidth(qreal available) const
{
    // The limits are applied to the result only. The stored width stays, so a pane squeezed by a
    // narrow window gets its chosen width back when the window grows.
    return home::paneWidth(available, m_leftPaneWidth);
}

void HomeShellState::dragDivider(qreal available, qreal dx)
{
    // Stores the width already limited for this window, so a drag beyond the bound leaves no
    // excess to be dragged back.
    m_leftPaneWidth = home::draggedPaneWidth(available, m_leftPaneWidth, dx);
    Q_EMIT leftPaneWidthChanged();
}

void HomeShellState::openCommunity(const QVariantMap& community)
{
    // The tab model takes the raw row with its snake_case keys, while the page gets the camelCase
    // values its screen expects.
    if (isWide())
        m_tabs.openCommunity(community);
    else
        Q_EMIT communityPageRequested(communityScreenValues(community));
}

void HomeShellState::openSettings()
{
    if (isWide())
        m_tabs.openSettings();
    else
        Q_EMIT settingsPageRequested();
}

void HomeShellState::openPartnerDashboard()
{
    if (isWide())
        m_tabs.openCreatorDashboard();
    else
        Q_EMIT partnerDashboardPageRequested();
}

void HomeShellState::openCommunityPreviewTab(const QVariantMap& payload)
{
    // Unlike openCommunity, this and the next two functions do not look at the width: they open a
    // tab in either layout, so the caller decides whether tabs apply.
    m_tabs.openCommunityPreview(payload);
}

void HomeShellState::openSearchTab()
{
    m_tabs.openSearch();
}

void HomeShellState::openUserProfileTab(const QString& userId, const QVariant& username,
                                        const QVariant& avatarUrl)
{
    m_tabs.openUserProfile(userId, username, avatarUrl);
}

QVariantMap HomeShellState::communityScreenValues(const QVariantMap& community) const
{
    const auto textOrNone = [&community](const QString& key) {
        const QVariant value = community.value(key);
        // A missing or null text is passed on as an explicit null, which the screen can tell apart
        // from an empty string.
        return value.isNull() ? QVariant::fromValue(nullptr) : QVariant(textValue(value));
    };
    const QVariant name = community.value(u"name"_s);
    const QVariant members = community.value(u"member_count"_s);
    const QString profileId = activeProfileId();
    return {
        {u"communityName"_s, name.isNull() ? u"Community"_s : textValue(name)},
        {u"memberCount"_s, members.isNull() ? 1 : members.toInt()},
        {u"communityId"_s, textValue(community.value(u"id"_s))},
        {u"communitySlug"_s, textOrNone(u"slug"_s)},
        {u"avatarUrl"_s, textOrNone(u"avatar_url"_s)},
        {u"cardAsset"_s, textOrNone(u"card_asset"_s)},
        {u"profileId"_s, profileId.isEmpty() ? QVariant::fromValue(nullptr) : profileId},
    };
}

// --- Links and notifications ------------------------------------------------------------------

void HomeShellState::_initCommunityLinks()
{
    delete m_communityLinks;
    m_communityLinks = new CommunityLinkService(m_services, m_services.linkSource(), this);
    // The initial link is handled directly and later ones arrive by the signal. When no account is
    // loaded yet, it is kept by _handleCommunityLink.
    if (const std::optional<QString> initial = m_communityLinks->takeInitialCommunityId())
        _handleCommunityLink(*initial);
    connect(m_communityLinks, &CommunityLinkService::communityIdReceived, this,
            &HomeShellState::handleCommunityLink);
}

void HomeShellState::handleCommunityLink(const QString& value)
{
    // A plain slot around the coroutine: value is copied into its frame, so the sender's string
    // may go away while it waits.
    _handleCommunityLink(value);
}

QCoro::Task<void> HomeShellState::_handleCommunityLink(QString value)
{
    value = value.trimmed();
    if (value.isEmpty())
        co_return;
    // One link is kept until an account is there; a second one arriving before that replaces the
    // first.
    if (!hasActiveAccount()) {
        m_pendingCommunityLinkId = value;
        co_return;
    }
    // Cleared before the first wait, so a load finishing meanwhile does not open the same link
    // again through _flushPendingCommunityLink.
    m_pendingCommunityLinkId.reset();

    QPointer<HomeShellState> self(this);
    if (!m_services.backend()) {
        qCWarning(lcHome) << "community link open failed: no backend client";
        Q_EMIT communityLinkErrorRequested();
        co_return;
    }
    CommunityRepository communities(m_services);
    // A value that cannot be an id is a slug: asking for it by id would only fail.
    std::optional<QVariantMap> row;
    // The id is tried first, and a value shaped like a UUID that matches no id is tried as a slug
    // too. Something like city-runners goes straight to the slug. An error ends the search instead
    // of moving on to the next column.
    for (const QString& column : {u"id"_s, u"slug"_s}) {
        if (row || (column == "id"_L1 && !home::isUuidShaped(value)))
            continue;
        const auto found = co_await communities.communityWhere(column, value);
        if (!self)
            co_return;
        if (!found.ok()) {
            qCWarning(lcHome).noquote()
                << "community link open failed:" << found.error().toString();
            Q_EMIT communityLinkErrorRequested();
            co_return;
        }
        row = found.value();
    }
    if (!row) {
        Q_EMIT communityLinkErrorRequested();
        co_return;
    }
    // The profile id is read after the queries, so the preview opens for the account that is
    // active now.
    const QVariantMap values = home::previewValues(*row, activeProfileId());
    if (isWide())
        m_tabs.openCommunityPreview(values);
    else
        Q_EMIT communityPreviewPageRequested(values);
}

void HomeShellState::_flushPendingCommunityLink()
{
    if (!m_pendingCommunityLinkId || !hasActiveAccount())
        return;
    // Just after the next frame: the view has taken the new account by then.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the link may have been handled between the call and the timer. The
        // argument is copied before _handleCommunityLink clears the member.
        if (m_pendingCommunityLinkId)
            _handleCommunityLink(*m_pendingCommunityLinkId);
    });
}

QCoro::Task<void> HomeShellState::_checkInitialNotificationTap()
{
    // This runs after each load, but the launch payload must be opened once only. The flag waits
    // for an account, so an earlier call without one does not use up the chance, and it is set
    // before the wait so that a second load cannot ask as well.
    if (m_initialNotificationChecked || !hasActiveAccount())
        co_return;
    m_initialNotificationChecked = true;
    QPointer<HomeShellState> self(this);
    const std::optional<NotificationPayload> payload =
        co_await NotificationHandler::getNotificationPayload(m_services.nativeChannels());
    if (self && payload)
        co_await _openNotificationDestination(toMap(*payload));
}

void HomeShellState::openNotification(const QVariantMap& payload)
{
    _openNotificationDestination(payload);
}

QCoro::Task<void> HomeShellState::_openNotificationDestination(QVariantMap payload)
{
    const QString type = textValue(payload.value(u"type"_s));
    QString chatKey = textValue(payload.value(u"chat_id"_s));
    // chat_id comes first, and reference_id is read only when it is empty.
    if (chatKey.isEmpty())
        chatKey = textValue(payload.value(u"reference_id"_s));

    // A mini-chat message with a key ends inside this block on every path; one without a key goes
    // on to the community id below.
    if (type == u"mini_chat_message"_s && !chatKey.isEmpty()) {
        const QString profileId = activeProfileId();
        // Without an active account the notification is dropped, whereas a community link would be
        // kept for later.
        if (profileId.isEmpty())
            co_return;
        if (!m_services.backend()) {
            qCWarning(lcHome) << "mini-chat notification navigation failed: no backend client";
            co_return;
        }
        QPointer<HomeShellState> self(this);
        // The copy stays the same over both queries even when setServices is called in between.
        const ServicesContext services = m_services;
        const auto chat = co_await MiniChatRepository(services).chat(chatKey);
        if (!self)
            co_return;
        if (!chat.ok()) {
            qCWarning(lcHome).noquote()
                << "mini-chat notification navigation failed:" << chat.error().toString();
            co_return;
        }
        if (!chat.value())
            co_return;
        const QString other = home::otherParticipant(*chat.value(), profileId);
        if (other.isEmpty())
            co_return;
        QPointer<AccountSession> session = AccountSession::of(services.backend());
        if (!session)
            co_return;
        const auto profile = co_await session->profile(other);
        if (!self)
            co_return;
        if (!profile.ok()) {
            qCWarning(lcHome).noquote()
                << "mini-chat notification navigation failed:" << profile.error().toString();
            co_return;
        }
        // A profile that is not found does not stop the drawer: it opens with the name user and an
        // empty picture.
        const QVariantMap row = profile.value().value_or(QVariantMap());
        const QString username = textOf(row, u"username"_s);
        // avatar_url is preferred here and profile_url fills in, the reverse of accountPicture.
        QString picture = textOf(row, u"avatar_url"_s);
        if (picture.isEmpty())
            picture = textOf(row, u"profile_url"_s);
        Q_EMIT miniChatDrawerRequested({{u"profileId"_s, profileId},
                                        {u"avatarUrl"_s, picture},
                                        {u"otherUserId"_s, other},
                                        {u"username"_s, username.isEmpty() ? u"user"_s : username},
                                        {u"initialChatId"_s, chatKey}});
        co_return;
    }

    // Any other notification that names a community takes the same way as a link, including the
    // wait for an account.
    const QString communityId = textValue(payload.value(u"community_id"_s));
    if (!communityId.isEmpty())
        co_await _handleCommunityLink(communityId);
}

QCoro::Task<void> HomeShellState::_showInAppNotification(QVariantMap payload)
{
    if (hasActiveAccount())
        Q_EMIT bannerRequested(payload);
    // There is nothing to wait for; co_return makes this a coroutine, so that it returns the task
    // the listener awaits.
    co_return;
}

QCoro::Task<void> HomeShellState::_sendInlineNotificationReply(QVariantMap payload)
{
    const QString reply = payloadText(payload, u"reply_text"_s);
    const QString communityId = payloadText(payload, u"community_id"_s);
    MessageRepository messages(m_services);
    QString sender = activeProfileId();
    // A reply flushed at start can come before the accounts are loaded, so the session's user
    // stands in as the sender.
    if (sender.isEmpty())
        sender = messages.sessionUserId();
    if (reply.isEmpty() || communityId.isEmpty() || sender.isEmpty() || !m_services.backend())
        co_return;
    const auto posted = co_await messages.postReply(communityId, sender, reply, now());
    // A post that failed returns before the pending reply is cleared, so only a reply that went
    // through is removed.
    if (!posted.ok()) {
        qCWarning(lcHome).noquote() << "notification reply failed:" << posted.error().toString();
        co_return;
    }
    co_await NotificationHandler::clearPendingInlineReply(m_services.nativeChannels());
}

QCoro::Task<void> HomeShellState::_flushPendingInlineNotificationReply()
{
    QPointer<HomeShellState> self(this);
    const std::optional<NotificationPayload> payload =
        co_await NotificationHandler::getPendingInlineReply(m_services.nativeChannels());
    if (self && payload)
        co_await _sendInlineNotificationReply(toMap(*payload));
}

// --- First-frame notices ----------------------------------------------------------------------

QCoro::Task<void> HomeShellState::_showUpcomingSheetOnce()
{
    SecureStore* store = m_services.secureStore();
    if (!store)
        co_return;
    QPointer<HomeShellState> self(this);
    const SecureStore::Reply stored =
        co_await store->get(QString::fromLatin1(home::UpcomingFeaturesKey));
    // A failed read is not the same as nothing stored: the sheet stays away, where an empty entry
    // would make it due.
    if (!self || !stored.ok)
        co_return;
    const QDateTime openedAt = now();
    if (!home::upcomingSheetDue(stored.value, openedAt))
        co_return;
    // The opening time is kept until the sheet is closed and is written only then. The 24 hours
    // therefore count from the opening, and a sheet that was never closed leaves no stamp behind.
    m_upcomingSheetOpenedAt = openedAt;
    Q_EMIT upcomingSheetRequested();
}

void HomeShellState::closeUpcomingSheet()
{
    const std::optional<QDateTime> openedAt = m_upcomingSheetOpenedAt;
    SecureStore* store = m_services.secureStore();
    // With no opening time or no store there is nothing to write, so the close goes out at once.
    if (!openedAt || !store) {
        Q_EMIT upcomingSheetCloseRequested();
        return;
    }
    // The coroutine lambda below takes parameters instead of captures: parameters are copied into
    // its frame, while captures would be gone with the temporary lambda once this statement ends.
    QPointer<HomeShellState> self(this);
    // The store is the application's (or the test's) and outlives the shell.
    [](QPointer<HomeShellState> self, SecureStore* store, QDateTime openedAt) -> QCoro::Task<void> {
        const SecureStore::Reply written = co_await store->set(
            QString::fromLatin1(home::UpcomingFeaturesKey), home::upcomingSheetStamp(openedAt));
        if (!written.ok)
            qCWarning(lcHome).noquote()
                << "upcoming-features time stamp not stored:" << written.error;
        // The sheet has no other way out, so it closes even when the write failed.
        if (self)
            Q_EMIT self->upcomingSheetCloseRequested();
    }(self, store, *openedAt);
}

QCoro::Task<void> HomeShellState::_showEarlyAccessOnce()
{
    PreferencesStore* preferences = m_services.preferences();
    if (!preferences)
        co_return;
    const QString key = QString::fromLatin1(home::EarlyAccessShownKey);
    if (preferences->boolValue(key))
        co_return;
    // The flag is written before the dialog is requested, so it is not shown again even when the
    // program ends while it is open.
    preferences->setValue(key, true);
    preferences->sync();
    Q_EMIT earlyAccessDialogRequested();
}

// --- HomeLayout -------------------------------------------------------------------------------

qreal HomeLayout::arcRadius(qreal width)
{
    return home::arcRadius(width);
}

qreal HomeLayout::arcHalfAngle(qreal width)
{
    return home::arcHalfAngle(width);
}

QVariantMap HomeLayout::arcDestination(qreal width, int index, qreal pagePosition, qreal sheetValue)
{
    const home::ArcDestination d = home::arcDestination(width, index, pagePosition, sheetValue);
    // The struct is flattened into a map so that QML can read its values by name without the type
    // being registered.
    return {{u"x"_s, d.centre.x()},
            {u"y"_s, d.centre.y()},
            {u"edge"_s, d.edge},
            {u"iconEdge"_s, d.iconEdge},
            {u"opacity"_s, d.opacity}};
}

bool HomeLayout::swipeInProgress(qreal pagePosition)
{
    return home::swipeInProgress(pagePosition);
}

bool HomeLayout::sheetOpensAfterDrag(qreal sheetValue, qreal verticalVelocity)
{
    return home::sheetOpensAfterDrag(sheetValue, verticalVelocity);
}

QVariantMap HomeLayout::bannerContent(const QVariantMap& payload)
{
    // hasImageUrl can be true while imageSource is empty: the payload named a picture, but
    // safeImageSource did not accept it, as with a local file outside the program's folders. The
    // view can tell that apart from no picture at all.
    const home::BannerText banner = home::bannerText(payload);
    const QUrl image = home::safeImageSource(banner.imageUrl);
    return {{u"title"_s, banner.title},
            {u"isDrop"_s, banner.isDrop},
            {u"sender"_s, banner.sender ? QVariant(*banner.sender) : QVariant::fromValue(nullptr)},
            {u"body"_s, banner.body},
            {u"imageSource"_s, image},
            {u"hasImageUrl"_s, !banner.imageUrl.isEmpty()}};
}

QUrl HomeLayout::safeImageProvider(const QString& reference)
{
    return home::safeImageSource(reference);
}

QString HomeLayout::signInKind(const QVariantMap& account)
{
    return home::signInKind(account);
}

QString HomeLayout::signInLabel(const QVariantMap& account)
{
    return home::signInLabel(account);
}

QUrl HomeLayout::accountPicture(const QVariantMap& account)
{
    for (const QString& key : {u"profile_url"_s, u"avatar_url"_s}) {
        const QString value = textValue(account.value(key)).trimmed();
        // The first key with text decides: when safeImageSource turns down profile_url, the result
        // is empty and avatar_url is not tried.
        if (!value.isEmpty())
            return home::safeImageSource(value);
    }
    return {};
}

} // namespace korvantis
