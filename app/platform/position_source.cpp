/*
 * Asks Qt Positioning for one fix per request and hands it back as a coroutine result. A position
 * request builds its own source under a PositionRequest; the signal handlers store a position or
 * an error text there, set its done flag and emit finished(), and the coroutine returns what was
 * stored. The service check makes a separate short-lived source, so calls share only the timeout
 * and the factory.
 */
#include "platform/position_source.h"

#include <QCoro/QCoroSignal>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <memory>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString errorText(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return u"Access to the position service was refused"_s;
    case QGeoPositionInfoSource::ClosedError:
        return u"The position service is switched off"_s;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return u"No position within the time limit"_s;
    default:
        return u"The position service failed"_s;
    }
}

} // namespace

QtGeolocation::QtGeolocation(std::chrono::milliseconds timeout, SourceFactory makeSource)
    : m_timeout(timeout), m_makeSource(std::move(makeSource))
{
    if (!m_makeSource)
        m_makeSource = [](QObject* parent) {
            return QGeoPositionInfoSource::createDefaultSource(parent);
        };
}

QCoro::Task<Geolocation::Answer<bool>> QtGeolocation::servicesEnabled()
{
    // A source that reaches no method never answers a request: it counts as switched off.
    std::unique_ptr<QGeoPositionInfoSource> source(m_makeSource(nullptr));
    co_return source != nullptr &&
        source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<Geolocation::Answer<Geolocation::Permission>> QtGeolocation::checkPermission()
{
    co_return Permission::Granted;
}

QCoro::Task<Geolocation::Answer<Geolocation::Permission>> QtGeolocation::requestPermission()
{
    co_return Permission::Granted;
}

QCoro::Task<Geolocation::Answer<GeoPosition>> QtGeolocation::currentPosition()
{
    auto request = std::make_unique<PositionRequest>();
    // The request becomes the source's parent, so the source goes with it when the coroutine ends,
    // on every return path.
    QGeoPositionInfoSource* source = m_makeSource(request.get());
    if (!source)
        co_return u"No position service on this device"_s;
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    PositionRequest* pending = request.get();
    QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, pending,
                     [pending](const QGeoPositionInfo& info) {
                         const QGeoCoordinate at = info.coordinate();
                         pending->answer = GeoPosition{at.latitude(), at.longitude()};
                         // Set before the signal: when the answer comes within requestUpdate()
                         // nobody awaits finished() yet, and this flag is the only trace that it
                         // was emitted.
                         pending->done = true;
                         Q_EMIT pending->finished();
                     });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, pending,
                     [pending](QGeoPositionInfoSource::Error error) {
                         // A failure travels the same path as a fix, as text in place of a
                         // position.
                         pending->answer = errorText(error);
                         pending->done = true;
                         Q_EMIT pending->finished();
                     });
    // Some plugins answer within requestUpdate() itself.
    source->requestUpdate(int(m_timeout.count()));
    // Awaiting after an early answer would wait for a signal that has already passed.
    if (!pending->done)
        co_await qCoro(pending, &PositionRequest::finished);
    co_return pending->answer;
}

} // namespace korvantis
