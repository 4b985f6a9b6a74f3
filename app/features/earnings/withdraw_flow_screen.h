#pragma once

#include "features/earnings/earnings_rules.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of WithdrawFlowScreen: the profile's local withdrawal lock (set once, typed before
// every payout), then the payout form whose request goes to request_withdrawal with an
// idempotency key. The key stays while the request stays the same, so a retry after a lost answer
// is a replay; changing the amount or the destination makes a new one.
class WithdrawFlowScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariant profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    Q_PROPERTY(double availableBalance MEMBER m_availableBalance NOTIFY availableBalanceChanged)
    Q_PROPERTY(QString countryCode MEMBER m_countryCode NOTIFY countryCodeChanged)
    Q_PROPERTY(QString currencyCode READ currencyCode CONSTANT)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY availableBalanceChanged)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    // No backend session: a payout is requested only with its creator's session, so the page
    // says so in place of the lock and the form.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY stepChanged)
    Q_PROPERTY(bool hasLock READ hasLock NOTIFY hasLockChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    explicit WithdrawFlowScreenState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override;
    void classBegin() override {}
    void componentComplete() override;

    QVariant profileId() const { return m_profileId; }
    void setProfileId(const QVariant& profileId);
    QString currencyCode() const { return QStringLiteral("USD"); }
    QString balanceText() const;
    int step() const { return m_step; }
    bool needsSignIn() const { return m_needsSignIn; }
    bool hasLock() const { return m_hasLock; }
    bool isSubmitting() const { return m_isSubmitting; }
    QString errorText() const { return m_errorText; }
    QString idempotencyKey() const { return m_idempotencyKey; }

    // The lock step's button: with a lock the typed password, else the new one and its copy.
    Q_INVOKABLE void continueFromLock(const QString& password, const QString& newPassword,
                                      const QString& confirmation);
    Q_INVOKABLE void submitRequest(const QString& amount, const QString& holderName,
                                   const QString& bankName, const QString& accountNumber,
                                   const QString& bankIdentifier, const QString& bankAddress);

    QCoro::Task<void> _loadLockState();
    QCoro::Task<void> _continueFromLock(QString password, QString newPassword,
                                        QString confirmation);
    QCoro::Task<bool> _submitRequest(earnings::PayoutForm form);

Q_SIGNALS:
    void profileIdChanged();
    void availableBalanceChanged();
    void countryCodeChanged();
    void stepChanged();
    void hasLockChanged();
    void isSubmittingChanged();
    void errorTextChanged();
    // A recorded request (or a replay of one): the page shows its dialog and closes with true.
    void submitted(const QString& amountText);

private:
    // Whose lock and whose payout: the session's user, else the opener's id, else the first saved
    // account.
    QCoro::Task<QString> resolveUserId();
    void setErrorText(const QString& text);
    void setSubmitting(bool submitting);
    void setStep(int step);

    ServicesContext m_services;
    QVariant m_profileId;
    double m_availableBalance = 0;
    QString m_countryCode = QStringLiteral("US");
    int m_step = 0;
    bool m_hasLock = false;
    bool m_needsSignIn = false;
    bool m_isSubmitting = false;
    bool m_checkingLock = false;
    QString m_errorText;
    QString m_idempotencyKey;
    QString m_keyFingerprint;
};

} // namespace korvantis
