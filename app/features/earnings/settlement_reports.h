#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of the settlement reports sheet: a creator's daily settlement runs with four totals
// (lifetime earned, settled Zaps, live Zaps, wallet balance). Only reads; each read is capped at
// 3 s and a failed one counts as empty. `load()` runs once per opening.
class SettlementReportsState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // No backend session: the reports are not the backend's to give (see EarningsPageState).
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY changed)
    Q_PROPERTY(int totalZaps READ totalZaps NOTIFY changed)
    Q_PROPERTY(double lifetimeEarned READ lifetimeEarned NOTIFY changed)
    Q_PROPERTY(double walletBalance READ walletBalance NOTIFY changed)
    Q_PROPERTY(int currentZapScore READ currentZapScore NOTIFY changed)
    Q_PROPERTY(QString lifetimeText READ lifetimeText NOTIFY changed)
    Q_PROPERTY(QString walletText READ walletText NOTIFY changed)
    // The runs oldest first, for the chart: maps of date (text) and earning (number).
    Q_PROPERTY(QVariantList chartPoints READ chartPoints NOTIFY changed)
    // The runs, latest date first. Roles: row, key, title, zapsText, earningText.
    Q_PROPERTY(korvantis::KeyedRowModel* reports READ reportModel CONSTANT)

public:
    explicit SettlementReportsState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    bool isLoading() const { return m_isLoading; }
    bool needsSignIn() const { return m_needsSignIn; }
    int totalZaps() const { return int(m_totalZaps); }
    double lifetimeEarned() const { return m_lifetimeEarned; }
    double walletBalance() const { return m_walletBalance; }
    int currentZapScore() const { return int(m_currentZapScore); }
    QString lifetimeText() const;
    QString walletText() const;
    QVariantList chartPoints() const;
    KeyedRowModel* reportModel() { return &m_reports; }

    // Loads for the creator: the given id trimmed, else the session's user, else the first saved
    // account; with none the sheet shows zeros and its empty state.
    Q_INVOKABLE void load(const QString& profileId);
    QCoro::Task<void> _fetchReports(QString profileId);

Q_SIGNALS:
    void changed();
    void loadFinished();

private:
    ServicesContext m_services;
    bool m_isLoading = true;
    bool m_needsSignIn = false;
    qint64 m_totalZaps = 0;
    double m_lifetimeEarned = 0;
    double m_walletBalance = 0;
    qint64 m_currentZapScore = 0;
    QVariantList m_rows;
    KeyedRowModel m_reports;
    // Bumped by every load: an older load's answer is dropped.
    quint64 m_generation = 0;
};

} // namespace korvantis
