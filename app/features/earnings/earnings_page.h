#pragma once

#include "data/earnings_repository.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

class AccountSession;

// The state of the earnings page (the shell pager's second page): which creator it shows, the
// one parallel load of the score, wallet, programme, profile and payout requests, and the rules
// that say whether the creator is monetised and verified. Both come from the backend's rows only:
// the page writes nothing, and the wallet shown is the creator's own or none.
// It reloads after every counted reward (the score revision) and when its profile id changes.
// Its holder says whether the page is shown: a reward counted while it is not waits for the next
// time it is, and the one-time monetisation prompt is offered only while it is.
class EarningsPageState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The opener's profile id: text, or null when it has none.
    Q_PROPERTY(QVariant profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    Q_PROPERTY(QString resolvedProfileId READ resolvedProfileId NOTIFY dashboardChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isRefreshingWithdrawals READ isRefreshingWithdrawals NOTIFY
                   isRefreshingWithdrawalsChanged)
    Q_PROPERTY(int score READ score NOTIFY dashboardChanged)
    Q_PROPERTY(double walletBalance READ walletBalance NOTIFY dashboardChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY dashboardChanged)
    Q_PROPERTY(QString lifetimeText READ lifetimeText NOTIFY dashboardChanged)
    Q_PROPERTY(bool isPartnerUnlocked READ isPartnerUnlocked NOTIFY dashboardChanged)
    Q_PROPERTY(bool isKycVerified READ isKycVerified NOTIFY dashboardChanged)
    Q_PROPERTY(bool showsVerifiedMark READ showsVerifiedMark NOTIFY dashboardChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY dashboardChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY dashboardChanged)
    Q_PROPERTY(int zapsNeeded READ zapsNeeded NOTIFY dashboardChanged)
    Q_PROPERTY(QString countryCode READ countryCode CONSTANT)
    // The account has no backend session (one approved through the mobile app): the wallet,
    // score and withdrawals are not the backend's to give, so the page says so in their place.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY dashboardChanged)
    // The page is the one its holder shows now.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // This page offered the monetisation prompt.
    Q_PROPERTY(bool piggyDialogShown READ piggyDialogShown NOTIFY piggyDialogShownChanged)
    // Every held request, newest first. Roles: row, key, amountText, destination, statusLabel,
    // statusTone, message.
    Q_PROPERTY(korvantis::KeyedRowModel* withdrawals READ withdrawalModel CONSTANT)

public:
    explicit EarningsPageState(QObject* parent = nullptr);
    ~EarningsPageState() override;

    void setServices(ServicesContext services) override;
    void classBegin() override {}
    void componentComplete() override;

    QVariant profileId() const { return m_profileId; }
    void setProfileId(const QVariant& profileId);
    QString resolvedProfileId() const { return m_resolvedProfileId; }
    bool isLoading() const { return m_isLoading; }
    bool isRefreshingWithdrawals() const { return m_isRefreshingWithdrawals; }
    int score() const { return m_score; }
    double walletBalance() const;
    QString balanceText() const;
    QString lifetimeText() const;
    bool isPartnerUnlocked() const;
    bool isKycVerified() const;
    bool showsVerifiedMark() const;
    QString displayName() const;
    QString avatarUrl() const;
    int zapsNeeded() const;
    QString countryCode() const { return m_countryCode; }
    bool needsSignIn() const { return m_needsSignIn; }
    KeyedRowModel* withdrawalModel() { return &m_withdrawals; }
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool piggyDialogShown() const { return m_piggyDialogShown; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void refreshWithdrawals();
    // After a withdrawal page answered true.
    Q_INVOKABLE void refreshWalletAndWithdrawals();

    QCoro::Task<void> _fetchDashboard();
    QCoro::Task<void> _refreshWithdrawalsOnly();
    // The page shows the creator's profile as changed elsewhere (a rename in the settings page).
    QCoro::Task<void> _takeProfileChange(QString profileId);
    QCoro::Task<void> _refreshWalletAndWithdrawals();
    // Offers the monetisation prompt once per installation, while the page is shown, to an
    // account not monetised yet.
    QCoro::Task<void> _checkPiggyPopup();

Q_SIGNALS:
    void profileIdChanged();
    void isLoadingChanged();
    void isRefreshingWithdrawalsChanged();
    void dashboardChanged();
    void loadFinished();
    void shownChanged();
    void piggyDialogShownChanged();
    // The view opens the monetisation dialog.
    void monetizationPromptRequested();

private:
    QCoro::Task<QString> resolveCreatorId(bool alwaysFetchAccounts);
    // Follows the account session's profile changes once the creator is known.
    void watchSession();
    QCoro::Task<QVariantList> fetchWithdrawals(QString creatorId);
    void setLoading(bool loading);
    void setRefreshing(bool refreshing);

    ServicesContext m_services;
    QVariant m_profileId;
    QString m_resolvedProfileId;
    QPointer<AccountSession> m_watchedSession;
    bool m_started = false;
    bool m_shown = false;
    // A reward was counted while the page was not shown.
    bool m_missedRevision = false;
    bool m_piggyDialogShown = false;
    // The installation has seen the prompt, or a check is reading the store now.
    bool m_piggySeen = false;
    bool m_piggyCheckRunning = false;
    bool m_dashboardKnown = false; // a load has finished
    bool m_isLoading = true;
    bool m_isRefreshingWithdrawals = false;
    bool m_needsSignIn = false;
    int m_score = 0;
    QVariantMap m_wallet;
    QVariantMap m_partner;
    QVariantMap m_scoreRow;
    QVariantMap m_profile;
    QString m_countryCode;
    KeyedRowModel m_withdrawals;
    QMetaObject::Connection m_revisionConnection;
};

} // namespace korvantis
