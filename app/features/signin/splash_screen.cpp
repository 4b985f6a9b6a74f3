#include "splash_screen.h"

#include "app_startup.h"
#include "data/auth_repository.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

MaintenanceInfo MaintenanceInfo::fromRow(const QJsonValue& row)
{
    MaintenanceInfo info;
    if (!row.isObject())
        return info;
    const QJsonObject columns = row.toObject();
    info.underMaintenance = columns.value(u"under_maintenance"_s) == QJsonValue(true);

    // A text column may be text or null; anything else makes the whole read a failure.
    const auto readText = [&](const QString& column, std::optional<QString>* text) {
        const QJsonValue value = columns.value(column);
        if (value.isString()) {
            *text = value.toString();
            return true;
        }
        text->reset();
        return value.isNull() || value.isUndefined();
    };
    std::optional<QString> text;
    if (!readText(u"maintenance_title"_s, &text)) {
        info.underMaintenance = false;
        return info;
    }
    if (text && !text->isEmpty())
        info.title = *text;
    if (!readText(u"maintenance_message"_s, &text)) {
        info.underMaintenance = false;
        return info;
    }
    if (text && !text->isEmpty())
        info.message = *text;
    if (!readText(u"maintenance_eta"_s, &text)) {
        info.underMaintenance = false;
        return info;
    }
    info.eta = text;
    return info;
}

SplashScreenState::SplashScreenState(QObject* parent) : SplashScreenState(ServicesContext(), parent)
{
}

SplashScreenState::SplashScreenState(ServicesContext services, QObject* parent)
    : ServicesUser(parent), m_services(std::move(services))
{
}

void SplashScreenState::start()
{
    // Queued: the view calls this while its route stack is still building the splash, and a
    // navigation then would replace a page the stack has not finished with.
    QMetaObject::invokeMethod(this, &SplashScreenState::waitForStartup, Qt::QueuedConnection);
}

void SplashScreenState::waitForStartup()
{
    // The wait for the start-up is a connection, not a suspended coroutine, so that a splash
    // that goes away before the start-up ends leaves nothing behind.
    AppStartup* startup = m_services.startup();
    if (!startup || startup->isFinished()) {
        _checkAndNavigate();
        return;
    }
    connect(
        startup, &AppStartup::finishedChanged, this, [this] { _checkAndNavigate(); },
        Qt::SingleShotConnection);
}

QCoro::Task<void> SplashScreenState::_checkAndNavigate()
{
    QPointer<SplashScreenState> self = this;
    // A copy: the state may go while the start-up runs.
    const ServicesContext services = m_services;
    if (AppStartup* startup = services.startup())
        co_await startup->wait();
    if (!self)
        co_return;

    const MaintenanceInfo info = co_await readMaintenance(services);
    if (!self)
        co_return;
    Q_EMIT navigate(info.underMaintenance, info.title, info.message,
                    info.eta ? QVariant(*info.eta) : QVariant());
}

QCoro::Task<MaintenanceInfo> SplashScreenState::readMaintenance(ServicesContext services,
                                                                std::chrono::milliseconds timeout)
{
    const auto row = co_await AuthRepository(std::move(services)).maintenanceRow(timeout);
    if (!row.ok())
        co_return MaintenanceInfo{};
    co_return MaintenanceInfo::fromRow(row.value());
}

void SplashScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

} // namespace korvantis
