#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <variant>

namespace korvantis {

struct GeoPosition
{
    double latitude = 0;
    double longitude = 0;
};

// The device's position service. Each answer is a value or, when the service gave none, the
// error's text.
class Geolocation
{
public:
    enum class Permission { Denied, DeniedForever, Granted };
    template <typename T> using Answer = std::variant<T, QString>;

    virtual ~Geolocation() = default;
    virtual QCoro::Task<Answer<bool>> servicesEnabled() = 0;
    virtual QCoro::Task<Answer<Permission>> checkPermission() = 0;
    virtual QCoro::Task<Answer<Permission>> requestPermission() = 0;
    // A fix at high accuracy, without a distance filter or a time limit.
    virtual QCoro::Task<Answer<GeoPosition>> currentPosition() = 0;
};

// A host without a position service: location services read as switched off.
class UnavailableGeolocation final : public Geolocation
{
public:
    QCoro::Task<Answer<bool>> servicesEnabled() override { co_return false; }
    QCoro::Task<Answer<Permission>> checkPermission() override { co_return Permission::Denied; }
    QCoro::Task<Answer<Permission>> requestPermission() override { co_return Permission::Denied; }
    QCoro::Task<Answer<GeoPosition>> currentPosition() override
    {
        co_return QStringLiteral("Location services are not available on this device");
    }
};

} // namespace korvantis
