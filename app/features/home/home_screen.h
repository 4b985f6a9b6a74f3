#pragma once

#include "data/auth_repository.h"
#include "features/home/desktop_tab_model.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/notification_handler.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("features/communities/community_link_service.h")
Q_MOC_INCLUDE("platform/google_sign_in.h")

namespace supabase {
class Client;
}

namespace korvantis {

class AccountSession;
class CommunityLinkService;
class GoogleSignIn;

// Style of the home shell's bottom navigation bar.
namespace NavBarStyle {
Q_NAMESPACE
QML_ELEMENT
enum Value { Arc, Feather, Straight };
Q_ENUM_NS(Value)
} // namespace NavBarStyle

// The state of HomeShell: the installation's saved accounts and the active one, the wide
// layout's tabs and pane, the partner pill, and the routing of community links, notification
// taps, in-app banners and inline replies. The view owns the animations and routes; the state
// asks for pages, drawers, dialogs and sheets through signals.
class HomeShellState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // The profile to make active first (the chosen or just signed-in account); "" for none.
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    // The window's width: every 768 test of the shell's callbacks reads it at the time of the call.
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY accountsChanged)
    // The active saved-account map, or null before the first load.
    Q_PROPERTY(QVariant activeAccount READ activeAccount NOTIFY activeAccountChanged)
    Q_PROPERTY(QString activeProfileId READ activeProfileId NOTIFY activeAccountChanged)
    Q_PROPERTY(int navStyle READ navStyle WRITE setNavStyle NOTIFY navStyleChanged)
    Q_PROPERTY(bool isPartner READ isPartner NOTIFY partnerChanged)
    Q_PROPERTY(bool partnerPillCollapsed READ partnerPillCollapsed NOTIFY partnerChanged)
    Q_PROPERTY(korvantis::DesktopTabModel* tabs READ tabs CONSTANT)
    // The pane width chosen by dragging the divider; 0 until the first drag.
    Q_PROPERTY(qreal leftPaneWidth READ leftPaneWidth NOTIFY leftPaneWidthChanged)

public:
    static constexpr std::chrono::milliseconds PartnerPillExpandedTime{10000};

    explicit HomeShellState(QObject* parent = nullptr);
    ~HomeShellState() override;

    // What the shell reaches the backend, the stores and the clock through; the application's
    // unless set. The saved accounts and the device registration go through `accounts`, by
    // default one on `services`.
    void setServices(ServicesContext services) override;
    // A null repository of accounts: one over the context.
    void setServices(ServicesContext services, std::unique_ptr<AuthRepository> accounts);
    // The host's Google sign-in (the desktop's unless set).
    void setGoogleSignIn(GoogleSignIn* googleSignIn) { m_googleSignIn = googleSignIn; }
    // Whether start() listens to the host's community links and notification taps (tests: no).
    void setListensToHost(bool listens) { m_listensToHost = listens; }

    QString profileId() const { return m_profileId; }
    void setProfileId(const QString& profileId);
    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    bool isWide() const;
    QVariantList accounts() const { return m_accounts; }
    QVariant activeAccount() const { return m_activeAccount; }
    bool hasActiveAccount() const;
    QString activeProfileId() const;
    int navStyle() const { return m_navStyle; }
    void setNavStyle(int style);
    bool isPartner() const { return m_isPartner; }
    bool partnerPillCollapsed() const { return m_partnerPillCollapsed; }
    DesktopTabModel* tabs() { return &m_tabs; }
    qreal leftPaneWidth() const { return m_leftPaneWidth; }

    // The shell's start: accounts, links, notification callbacks, a pending reply, the device
    // registration. The view calls it once it is complete.
    Q_INVOKABLE void start();
    // After the first frame: the upcoming-features sheet and, in a wide window, the early-access
    // dialog.
    Q_INVOKABLE void firstFrameShown();

    Q_INVOKABLE void switchAccount(const QVariantMap& account);
    // A new photo or banner of the active account (from the settings page), shown without a
    // reload of the saved accounts.
    Q_INVOKABLE void setActiveAccountValue(const QString& key, const QVariant& value);

    // The pane's width in a layout `available` wide, and dragging its divider.
    Q_INVOKABLE qreal paneWidth(qreal available) const;
    Q_INVOKABLE void dragDivider(qreal available, qreal dx);

    // Callbacks handed to the pages. The 768 tests read the window width at the call.
    Q_INVOKABLE void openCommunity(const QVariantMap& community);
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openPartnerDashboard();
    Q_INVOKABLE void openCommunityPreviewTab(const QVariantMap& payload);
    Q_INVOKABLE void openSearchTab();
    Q_INVOKABLE void openUserProfileTab(const QString& userId, const QVariant& username,
                                        const QVariant& avatarUrl);
    // Where a tapped banner leads.
    Q_INVOKABLE void openNotification(const QVariantMap& payload);
    Q_INVOKABLE void handleCommunityLink(const QString& value);
    // The upcoming-features sheet's "Close": stores when it was opened, then closes it.
    Q_INVOKABLE void closeUpcomingSheet();

    // The CommunityMessagesScreen values of a community row (a "community" tab or page).
    Q_INVOKABLE QVariantMap communityScreenValues(const QVariantMap& community) const;

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _loadAccounts(bool preserveActive = false);
    QCoro::Task<void> _onAccountSwitch(QVariantMap account);
    QCoro::Task<void> _checkPartnerStatus();
    // The accounts showing the profile take its new values (a rename in the settings page).
    QCoro::Task<void> _refreshAccountProfile(QString profileId);
    void _initCommunityLinks();
    QCoro::Task<void> _handleCommunityLink(QString value);
    void _flushPendingCommunityLink();
    QCoro::Task<void> _checkInitialNotificationTap();
    QCoro::Task<void> _openNotificationDestination(QVariantMap payload);
    QCoro::Task<void> _showInAppNotification(QVariantMap payload);
    QCoro::Task<void> _sendInlineNotificationReply(QVariantMap payload);
    QCoro::Task<void> _flushPendingInlineNotificationReply();
    QCoro::Task<void> _showUpcomingSheetOnce();
    QCoro::Task<void> _showEarlyAccessOnce();

    std::optional<QString> pendingCommunityLinkId() const { return m_pendingCommunityLinkId; }

Q_SIGNALS:
    void profileIdChanged();
    void windowWidthChanged();
    void accountsChanged();
    void activeAccountChanged();
    void navStyleChanged();
    void partnerChanged();
    void leftPaneWidthChanged();

    // An account switch closes the Account Center.
    void accountCenterCloseRequested();
    // Pages of the narrow layout: CommunityMessagesScreen / CommunityPreviewScreen values.
    void communityPageRequested(const QVariantMap& values);
    void communityPreviewPageRequested(const QVariantMap& values);
    void settingsPageRequested();
    void partnerDashboardPageRequested();
    // MiniChatScreen's drawer: profileId, avatarUrl, otherUserId, username, initialChatId.
    void miniChatDrawerRequested(const QVariantMap& values);
    void communityLinkErrorRequested();
    // The in-app banner for the payload (it replaces any banner on screen).
    void bannerRequested(const QVariantMap& payload);
    void upcomingSheetRequested();
    void upcomingSheetCloseRequested();
    void earlyAccessDialogRequested();

private:
    QDateTime now() const { return m_services.now(); }
    void setAccounts(const QVariantList& accounts, const QVariant& active);
    void startAccountServices(bool withPartnerCheck);
    // Follows the account session's profile changes (its client exists once accounts load).
    void watchSession();
    void registerDevice();
    void setPartner(bool isPartner);
    void collapsePartnerPill();

    ServicesContext m_services;
    std::shared_ptr<AuthRepository> m_accountRepository;
    QPointer<AccountSession> m_watchedSession;
    GoogleSignIn* m_googleSignIn = nullptr;
    bool m_listensToHost = true;
    QString m_profileId;
    qreal m_windowWidth = 0;
    QVariantList m_accounts;
    QVariant m_activeAccount;
    int m_navStyle = NavBarStyle::Feather;
    bool m_isPartner = false;
    bool m_partnerPillCollapsed = false;
    // Set from the first partner found until a check finds none; a fired timer stays set.
    bool m_partnerPillTimerSet = false;
    QTimer m_partnerPillTimer;
    std::optional<QString> m_pendingCommunityLinkId;
    bool m_initialNotificationChecked = false;
    CommunityLinkService* m_communityLinks = nullptr;
    DesktopTabModel m_tabs;
    qreal m_leftPaneWidth = 0;
    std::optional<QDateTime> m_upcomingSheetOpenedAt;
    bool m_started = false;
};

// Values the shell's views compute from plain inputs (no state).
class HomeLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static qreal arcRadius(qreal width);
    Q_INVOKABLE static qreal arcHalfAngle(qreal width);
    // {x, y (centre), edge, iconEdge, opacity} of a destination on the arc.
    Q_INVOKABLE static QVariantMap arcDestination(qreal width, int index, qreal pagePosition,
                                                  qreal sheetValue);
    Q_INVOKABLE static bool swipeInProgress(qreal pagePosition);
    Q_INVOKABLE static bool sheetOpensAfterDrag(qreal sheetValue, qreal verticalVelocity);
    // {title, isDrop, sender (text or null), body, imageSource (url), hasImage}.
    Q_INVOKABLE static QVariantMap bannerContent(const QVariantMap& payload);
    // The picture of a stored reference: a web address or an existing file; empty otherwise.
    Q_INVOKABLE static QUrl safeImageProvider(const QString& reference);
    // The picture of a saved account: profile_url, else avatar_url (non-empty), else none.
    Q_INVOKABLE static QUrl accountPicture(const QVariantMap& account);
    // How a saved account signed in ("google", "email", "korvantis") and its list line.
    Q_INVOKABLE static QString signInKind(const QVariantMap& account);
    Q_INVOKABLE static QString signInLabel(const QVariantMap& account);
};

} // namespace korvantis
