#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis {

// The state of the partner creator hub: the creator's requests to the team (developer contact,
// special airdrop, priority support), newest first, and the number of airdrops asked for. Loads
// when the hub opens and after each request it sends.
class PartnerDashboardScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString profileId MEMBER m_profileId NOTIFY profileIdChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // No backend session: the partner requests are not the backend's to give, nor to take.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY requestsChanged)
    Q_PROPERTY(int airdropCount READ airdropCount NOTIFY requestsChanged)
    // Roles: row, key, label, icon, tone ("developer_contact", "special_airdrop",
    // "priority_support" or "other"), message, statusText, completed.
    Q_PROPERTY(korvantis::KeyedRowModel* requests READ requestModel CONSTANT)

public:
    static constexpr int AirdropLimit = 2;

    explicit PartnerDashboardScreenState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    void classBegin() override {}
    void componentComplete() override { _loadPartnerData(); }

    bool isLoading() const { return m_isLoading; }
    bool needsSignIn() const { return m_needsSignIn; }
    int airdropCount() const { return m_airdropCount; }
    KeyedRowModel* requestModel() { return &m_requests; }

    Q_INVOKABLE void reload() { _loadPartnerData(); }
    // Sends one request; an empty itemDetails is sent as null.
    Q_INVOKABLE void submitRequest(const QString& message, const QString& type,
                                   const QString& itemDetails = {});

    QCoro::Task<void> _loadPartnerData();
    QCoro::Task<bool> _submitRequest(QString message, QString type,
                                     std::optional<QString> itemDetails);

Q_SIGNALS:
    void profileIdChanged();
    void isLoadingChanged();
    void requestsChanged();
    void loadFinished();
    void notice(const QString& text);

private:
    QString creatorId() const;
    void setLoading(bool loading);

    ServicesContext m_services;
    QString m_profileId;
    bool m_isLoading = true;
    bool m_needsSignIn = false;
    int m_airdropCount = 0;
    KeyedRowModel m_requests;
};

} // namespace korvantis
