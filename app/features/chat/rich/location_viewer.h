#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// What the full-screen map of a shared place does besides drawing: its coordinate line and the
// "Open in Google Maps" web search.
class LocationViewerState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LocationViewerState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }

    // "40.712800, -74.006000": each number with exactly six decimals.
    Q_INVOKABLE static QString coordinatesText(double latitude, double longitude);
    // The shortest decimal text that reads back as the same number; a whole number keeps ".0".
    static QString shortestDecimal(double value);
    // <maps host>/maps/search/?api=1&query=<lat>,<lon>; a host without a scheme gets https.
    static QUrl mapsSearchUrl(const QString& host, double latitude, double longitude);

    // Opens the place's web search in the system's handler for web links; the outcome is not
    // reported.
    Q_INVOKABLE void openInMaps(double latitude, double longitude) const;

private:
    ServicesContext m_services;
};

} // namespace korvantis
