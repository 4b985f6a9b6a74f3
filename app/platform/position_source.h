#pragma once

#include "features/chat/rich/geolocation.h"

#include <QObject>
#include <chrono>
#include <functional>

class QGeoPositionInfoSource;

namespace korvantis {

// The host's position service through Qt Positioning (the default plugin: GeoClue on Linux).
// Without a plugin, or with one that reaches no positioning method (GeoClue's service is not
// running), location services read as switched off. The desktop asks no permission of its own,
// so the permission reads as granted; a refusal by the service arrives as the position
// request's error.
class QtGeolocation final : public Geolocation
{
public:
    // A position source owned by the given parent; null when the host has none.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    // timeout: the longest wait for a fix; zero leaves it to the plugin. makeSource: the host's
    // default source when empty.
    explicit QtGeolocation(std::chrono::milliseconds timeout = std::chrono::milliseconds(0),
                           SourceFactory makeSource = {});

    QCoro::Task<Answer<bool>> servicesEnabled() override;
    QCoro::Task<Answer<Permission>> checkPermission() override;
    QCoro::Task<Answer<Permission>> requestPermission() override;
    QCoro::Task<Answer<GeoPosition>> currentPosition() override;

private:
    std::chrono::milliseconds m_timeout;
    SourceFactory m_makeSource;
};

// One position request in flight: finished() follows the fix or the error.
class PositionRequest : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Geolocation::Answer<GeoPosition> answer = QString();
    bool done = false;

Q_SIGNALS:
    void finished();
};

} // namespace korvantis
