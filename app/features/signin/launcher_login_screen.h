#pragma once

#include "data/auth_repository.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace korvantis {

// The state of LauncherLoginScreen: the saved accounts, the sign-in mode, the three ways to
// bind an account (authorisation in the mobile app, username confirmation, e-mail code) and the
// privacy gate. The view reads its properties and answers its signals (sheets, dialogs,
// navigation). Every late result is dropped once the state is gone; the polls end with it.
class LauncherLoginScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY changed)
    Q_PROPERTY(bool isLoadingAccounts READ isLoadingAccounts NOTIFY changed)
    // Why the saved accounts could not be loaded (the secure store failed); empty otherwise.
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool showAccountSwitcher READ showAccountSwitcher NOTIFY changed)
    Q_PROPERTY(LoginMode loginMode READ loginMode WRITE setLoginMode NOTIFY changed)
    Q_PROPERTY(bool privacyAccepted READ privacyAccepted NOTIFY changed)
    Q_PROPERTY(bool isSheetExpanded READ isSheetExpanded WRITE setSheetExpanded NOTIFY changed)
    Q_PROPERTY(double brandingPanelRatio READ brandingPanelRatio NOTIFY changed)
    Q_PROPERTY(bool isSendingOtp READ isSendingOtp NOTIFY changed)
    Q_PROPERTY(bool isAuthorizing READ isAuthorizing NOTIFY changed)
    Q_PROPERTY(QString authStep READ authStep NOTIFY changed)
    Q_PROPERTY(bool awaitingApproval READ awaitingApproval NOTIFY changed)
    Q_PROPERTY(bool waitingForNotification READ waitingForNotification NOTIFY changed)
    Q_PROPERTY(bool isAuthPollRunning READ isAuthPollRunning NOTIFY changed)
    Q_PROPERTY(bool isNotificationPollRunning READ isNotificationPollRunning NOTIFY changed)

public:
    enum class LoginMode { Slide, Username };
    Q_ENUM(LoginMode)

    // The waits of the flows; tests shorten them.
    struct Timings
    {
        std::chrono::milliseconds poll{3000};             // both account polls
        std::chrono::milliseconds privacySheetDelay{600}; // after a load without accounts
        std::chrono::milliseconds connectDelay{600};      // dialog opened -> link opened
        std::chrono::milliseconds loggingInDelay{700};    // accounts found -> dialog closed
    };

    static constexpr double MinBrandingPanelRatio = 0.2;
    static constexpr double MaxBrandingPanelRatio = 0.8;

    // The application's context (made by the view).
    explicit LauncherLoginScreenState(QObject* parent = nullptr);
    explicit LauncherLoginScreenState(ServicesContext services, QObject* parent = nullptr);
    ~LauncherLoginScreenState() override;

    void setTimings(const Timings& timings) { m_timings = timings; }

    QVariantList accounts() const { return m_accounts; }
    bool isLoadingAccounts() const { return m_isLoadingAccounts; }
    QString loadError() const { return m_loadError; }
    bool showAccountSwitcher() const { return m_showAccountSwitcher; }
    LoginMode loginMode() const { return m_loginMode; }
    void setLoginMode(LoginMode mode);
    bool privacyAccepted() const { return m_privacyAccepted; }
    bool isSheetExpanded() const { return m_isSheetExpanded; }
    void setSheetExpanded(bool expanded);
    double brandingPanelRatio() const { return m_brandingPanelRatio; }
    bool isSendingOtp() const { return m_isSendingOtp; }
    bool isAuthorizing() const { return m_isAuthorizing; }
    QString authStep() const { return m_authStep; }
    bool awaitingApproval() const { return m_awaitingApproval; }
    bool waitingForNotification() const { return m_waitingForNotification; }
    bool isAuthPollRunning() const { return m_authPollTimer.isActive(); }
    bool isNotificationPollRunning() const { return m_notificationPollTimer.isActive(); }

    // The first load of the saved accounts; also the retry after a failed load.
    Q_INVOKABLE void checkInitialAccounts();
    // "Add another account": the login content in slide mode; the accounts stay loaded.
    Q_INVOKABLE void addAnotherAccount();
    Q_INVOKABLE void acceptPrivacyPolicy();
    // Moves the wide layout's divider by dx pixels of a window windowWidth wide.
    Q_INVOKABLE void dragDivider(double dx, double windowWidth);

    // The completed slide: stores a request, opens the authorisation link, polls.
    Q_INVOKABLE void handleSlideToLogin();
    // The authorising dialog's Cancel, and a link that would not open.
    Q_INVOKABLE void cancelAuthorizingDialog();
    // "Get Korvantis": the mobile app's store page in the browser.
    Q_INVOKABLE void openStorePage();

    // The username flow: request, confirmation notification, poll. Emits
    // usernameLoginFinished() when the call is done (the slider's busy state ends).
    Q_INVOKABLE void handleUsernameLogin(const QString& text);
    Q_INVOKABLE void cancelNotificationWait();

    // "Get OTP".
    Q_INVOKABLE void sendDesktopOtp(const QString& email);

    // A resume while waiting for the approval restarts the authorisation poll.
    void handleApplicationStateChange(Qt::ApplicationState state);

    // Coroutine forms, awaited by tests.
    QCoro::Task<void> _checkInitialAccounts();
    QCoro::Task<void> _handleSlideToLogin();
    QCoro::Task<void> _handleUsernameLogin(QString text);
    QCoro::Task<void> _sendDesktopOtp(QString email);

    // The saved-account rows overlaid with their profiles rows; same length and order.
    static QCoro::Task<QVariantList> _enrichAccounts(ServicesContext services, QVariantList rows);
    // The authorisation link for a nonce and a device name.
    static QUrl authorizationLink(const QString& nonce, const QString& deviceName);
    QUrl storePageUrl() const;
    // Whether a polled list ends a sign-in flow that started with the accounts `known`.
    static bool holdsNewAccount(const QVariantList& polled, const QSet<QString>& known);

Q_SIGNALS:
    void changed();
    // The view opens the privacy policy sheet.
    void privacyPolicyRequested();
    // The authorisation link did not open: the view shows the "Korvantis Required" alert.
    void korvantisRequired();
    // The code was sent: the view pushes the code screen with the trimmed address.
    void otpSent(const QString& email);
    void snackBarRequested(const QString& message, int durationMs);
    void usernameLoginFinished();

private:
    void setAuthStep(const QString& step);
    void startAuthorizationPoll();
    void startNotificationPoll();
    QCoro::Task<void> authPollTick(int generation);
    QCoro::Task<void> notificationPollTick(int generation);
    QSet<QString> knownProfileIds() const;

    ServicesContext m_services;
    AuthRepository m_repository;
    Timings m_timings;
    QVariantList m_accounts;
    bool m_isLoadingAccounts = true;
    QString m_loadError;
    bool m_showAccountSwitcher = true;
    LoginMode m_loginMode = LoginMode::Slide;
    bool m_privacyAccepted = false;
    bool m_isSheetExpanded = false;
    double m_brandingPanelRatio = 0.5;
    bool m_isSendingOtp = false;
    bool m_isAuthorizing = false;
    QString m_authStep;
    bool m_awaitingApproval = false;
    bool m_waitingForNotification = false;

    QTimer m_authPollTimer;
    int m_authStepCounter = 0;
    int m_authGeneration = 0; // bumped by every start and cancel: older ticks are dropped
    bool m_authCheckRunning = false;
    QSet<QString> m_knownAtAuthStart;

    QTimer m_notificationPollTimer;
    int m_notificationGeneration = 0;
    bool m_notificationCheckRunning = false;
    QSet<QString> m_knownAtNotificationStart;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
