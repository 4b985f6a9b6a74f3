/*
 * Runs a position capture as a fixed sequence against a Geolocation and builds the map that
 * describes the shared place. capture() asks whether the services are on, then for the permission,
 * then for the position, and stops with a message at the first step that fails. m_locating is held
 * from its start and released on each exit where the object still exists, which keeps captures
 * from overlapping. submit() uses whatever position is stored at that moment and doesn't wait for
 * a running capture.
 */
#include "location_sheet_state.h"

#include "platform/position_source.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

LocationSheetState::LocationSheetState(QObject* parent)
    : QObject(parent), m_geolocation(std::make_unique<QtGeolocation>())
{
}

LocationSheetState::~LocationSheetState() = default;

void LocationSheetState::setGeolocation(std::unique_ptr<Geolocation> geolocation)
{
    m_geolocation = std::move(geolocation);
}

void LocationSheetState::setLocating(bool locating)
{
    if (m_locating == locating)
        return;
    m_locating = locating;
    Q_EMIT locatingChanged();
}

void LocationSheetState::captureLocation()
{
    // This guard suffices because a QCoro task starts running at once: capture() sets the flag
    // before it first suspends, so a second tap already sees it.
    if (m_locating)
        return;
    capture();
}

QCoro::Task<> LocationSheetState::capture()
{
    QPointer<LocationSheetState> self(this);
    setLocating(true);
    // The lambda holds a plain `this`, so after each co_await it may be called only once `self`
    // has been checked.
    const auto failed = [this](const QString& error) {
        Q_EMIT snackBar(u"Failed to get location: "_s + error);
    };

    const auto enabled = co_await m_geolocation->servicesEnabled();
    if (!self)
        co_return;
    // The error text is looked for first, since std::get<bool> would throw on a variant that holds
    // a QString.
    if (const auto* error = std::get_if<QString>(&enabled)) {
        failed(*error);
        setLocating(false);
        co_return;
    }
    if (!std::get<bool>(enabled)) {
        Q_EMIT snackBar(u"Location services are disabled."_s);
        setLocating(false);
        co_return;
    }

    auto permission = co_await m_geolocation->checkPermission();
    if (!self)
        co_return;
    // Only Denied leads to a request. An error text must not reach std::get here; it falls through
    // to the check further down.
    if (std::holds_alternative<Geolocation::Permission>(permission) &&
        std::get<Geolocation::Permission>(permission) == Geolocation::Permission::Denied) {
        permission = co_await m_geolocation->requestPermission();
        if (!self)
            co_return;
        if (std::holds_alternative<Geolocation::Permission>(permission) &&
            std::get<Geolocation::Permission>(permission) == Geolocation::Permission::Denied) {
            Q_EMIT snackBar(u"Location permissions denied."_s);
            setLocating(false);
            co_return;
        }
    }
    // Covers both calls, because the answer of requestPermission() replaced that of
    // checkPermission() in the same variable.
    if (const auto* error = std::get_if<QString>(&permission)) {
        failed(*error);
        setLocating(false);
        co_return;
    }

    // A permission denied for good is not asked again; the position request then fails.
    const auto position = co_await m_geolocation->currentPosition();
    if (!self)
        co_return;
    if (const auto* error = std::get_if<QString>(&position)) {
        failed(*error);
        setLocating(false);
        co_return;
    }
    // Both halves are stored before the one signal, so bindings don't see a new latitude beside an
    // old longitude.
    m_latitude = std::get<GeoPosition>(position).latitude;
    m_longitude = std::get<GeoPosition>(position).longitude;
    Q_EMIT positionChanged();
    // There is no reverse geocoder here: the fields stay as the user typed them.
    Q_EMIT snackBar(u"GPS Location captured!"_s);
    setLocating(false);
}

QVariantMap LocationSheetState::submit(const QString& name, const QString& address)
{
    const QString title = name.trimmed();
    if (title.isEmpty()) {
        Q_EMIT snackBar(u"Please enter a location name/title"_s);
        return {};
    }
    // Without a capture, latitude and longitude go out as null rather than 0, which would name a
    // real point.
    return {
        {u"title"_s, title},
        {u"name"_s, title},
        {u"placeName"_s, title},
        {u"place_name"_s, title},
        {u"address"_s, address.trimmed()},
        {u"latitude"_s, latitude()},
        {u"longitude"_s, longitude()},
    };
}

} // namespace korvantis
