#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of PaymentEligibilityVerificationScreen: the payout profile's verification state as
// the identity API reports it, and the one-time verification (introduction, payout country, age,
// review, then a session handed to the identity SDK). It writes nothing: a verified result is
// granted by the backend, and the page reads it back from the API.
class PaymentVerificationState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariant profileId MEMBER m_profileId NOTIFY profileIdChanged)
    // 0 status, 1 introduction, 2 country, 3 age, 4 review, 5 success.
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString countryName READ countryName NOTIFY changed)
    Q_PROPERTY(QString countryFlag READ countryFlag NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    Q_PROPERTY(QString currencyCode READ currencyCode NOTIFY changed)
    Q_PROPERTY(QString currencyName READ currencyName NOTIFY changed)
    Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY changed)
    // The balance the opener passed, as shown: the payout currency's symbol and two decimals.
    Q_PROPERTY(double availableBalance MEMBER m_availableBalance NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    // Unset (undefined) until answered.
    Q_PROPERTY(QVariant isAdult READ isAdult WRITE setAdult NOTIFY changed)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY changed)
    // No backend session: the identity service answers only a session, so the page says so.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool isUnderReview READ isUnderReview NOTIFY changed)
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY changed)

public:
    explicit PaymentVerificationState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    void classBegin() override {}
    void componentComplete() override { _startUp(); }

    int step() const { return m_step; }
    QString countryName() const { return m_country.value(QStringLiteral("name")).toString(); }
    QString countryFlag() const { return m_country.value(QStringLiteral("flag")).toString(); }
    QString countryCode() const { return m_country.value(QStringLiteral("iso2")).toString(); }
    QString currencyCode() const { return m_country.value(QStringLiteral("currency")).toString(); }
    QString currencyName() const
    {
        return m_country.value(QStringLiteral("currencyName")).toString();
    }
    QString currencySymbol() const
    {
        return m_country.value(QStringLiteral("currencySymbol")).toString();
    }
    QVariant isAdult() const { return m_isAdult; }
    void setAdult(const QVariant& adult);
    bool isStarting() const { return m_isStarting; }
    bool needsSignIn() const { return m_needsSignIn; }
    QString status() const { return m_status; }
    bool isUnderReview() const { return m_isUnderReview; }
    QString failureReason() const { return m_failureReason; }
    QString amountText() const;
    // The picker's rows for a search: maps of name, flag, iso2, currency, currencyName,
    // currencySymbol, and the entry's index for chooseCountry.
    Q_INVOKABLE static QVariantList countriesMatching(const QString& query);

    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void chooseCountry(int index);
    Q_INVOKABLE void refreshStatus() { _loadKycStatus(); }
    Q_INVOKABLE void startVerification() { _startDiditVerification(); }

    QCoro::Task<void> _startUp();
    // False when the status could not be read.
    QCoro::Task<bool> _loadKycStatus();
    QCoro::Task<void> _startDiditVerification();

Q_SIGNALS:
    void profileIdChanged();
    void changed();
    void notice(const QString& text);
    // A start-up, status refresh or attempt ended.
    void settled();

private:
    QCoro::Task<QString> creatorId();
    // Reads the status; an error text when the answer could not be read.
    QCoro::Task<std::optional<QString>> refresh(QString creatorId, bool fromAttempt);
    void setStep(int step);

    ServicesContext m_services;
    QVariant m_profileId;
    int m_step = 0;
    double m_availableBalance = 0;
    QVariantMap m_country;
    QVariant m_isAdult;
    bool m_isStarting = false;
    bool m_needsSignIn = false;
    QString m_status = QStringLiteral("NOT_STARTED");
    bool m_isUnderReview = false;
    QString m_failureReason;
};

} // namespace korvantis
