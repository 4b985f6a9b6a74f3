#pragma once

#include "services_context.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What the event and location bubbles show of a row: titles, times, places and coordinates, and
// the maps search link an event opens.
namespace korvantis::chat {

// A JSON number (whole or real) as a real; text, null and anything else count as missing.
std::optional<double> numberOf(const QVariant& value);
// Exactly six decimals ("n/a" for a missing one).
QString coordinateText(std::optional<double> value);
// The shortest decimal that reads back as the same number, with ".0" on a whole one.
QString shortestDecimal(double value);
// An ISO-8601 time in local time; invalid when missing or unreadable.
QDateTime localTimeOf(const QVariant& value);
// "TBD" for no time, else "MMM d, yyyy • HH:mm" in the default locale.
QString formatCommunityEventDateTime(const QDateTime& localTime);
// The maps site's search for the point: <host>/maps/search/?api=1&query=<lat>,<lon>.
QUrl mapsSearchUrl(const QString& host, double latitude, double longitude);

// {title, description, placeText, hasCoordinates, latitude, longitude, starts, ends (""
// without an end), coordinates ("" without coordinates)} of an event row.
QVariantMap communityEventView(const QVariantMap& row);
// {name ("" when none), title (name or "Shared location"), address, hasPosition, latitude,
// longitude, coordinates} of a location row.
QVariantMap locationView(const QVariantMap& row);

// The rules above for the bubbles' QML.
class PlaceRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantMap eventView(const QVariantMap& row)
    {
        return communityEventView(row);
    }
    Q_INVOKABLE static QVariantMap location(const QVariantMap& row) { return locationView(row); }
    // Opens the maps search for the point outside the program when the desktop can; whether it
    // did.
    Q_INVOKABLE static bool openMapsSearch(korvantis::ServicesContextHolder* services,
                                           double latitude, double longitude);
};

} // namespace korvantis::chat
