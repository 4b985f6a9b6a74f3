#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace korvantis {

// The maintenance switch handed from the splash screen to the sign-in screen.
struct MaintenanceInfo
{
    static constexpr char DefaultTitle[] = "Under Maintenance";
    static constexpr char DefaultMessage[] =
        "We are performing scheduled maintenance to improve your experience. The app will be "
        "back shortly \u2014 thank you for your patience.";

    bool underMaintenance = false;
    QString title = QString::fromUtf8(DefaultTitle);
    QString message = QString::fromUtf8(DefaultMessage);
    std::optional<QString> eta;

    // Applies the communities_config row (an object, or null for no row). A column of another
    // type than text stops the reading there: maintenance is then off, the texts read so far
    // stay.
    static MaintenanceInfo fromRow(const QJsonValue& row);
};

// The state of SplashScreen: waits for the core initialisation, reads the maintenance row with
// a short time-out and asks the view to replace itself with the sign-in screen. Every failure
// of the read counts as no maintenance, so the start is never blocked.
class SplashScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr std::chrono::milliseconds MaintenanceTimeout{700};

    // The application's context (made by the view).
    explicit SplashScreenState(QObject* parent = nullptr);
    explicit SplashScreenState(ServicesContext services, QObject* parent = nullptr);

    // Starts _checkAndNavigate (not awaited) from the event loop, once the start-up finished;
    // the view calls it once it is complete.
    Q_INVOKABLE void start();

    // Emits navigate() exactly once, unless the state is destroyed first.
    QCoro::Task<void> _checkAndNavigate();

    // The maintenance row of the backend; defaults on every failure (none: no backend client).
    static QCoro::Task<MaintenanceInfo>
    readMaintenance(ServicesContext services,
                    std::chrono::milliseconds timeout = MaintenanceTimeout);

Q_SIGNALS:
    // maintenanceEta: a text, or null for none.
    void navigate(bool underMaintenance, const QString& maintenanceTitle,
                  const QString& maintenanceMessage, const QVariant& maintenanceEta);

private:
    void waitForStartup();

    ServicesContext m_services;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
