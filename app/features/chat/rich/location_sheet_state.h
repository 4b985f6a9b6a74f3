#pragma once

#include "geolocation.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace korvantis {

// The logic of the location sheet: capturing the device's position and building the shared
// place. Messages for the user go out through snackBar(); the sheet shows each for 4 seconds.
class LocationSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool locating READ locating NOTIFY locatingChanged)
    Q_PROPERTY(bool captured READ captured NOTIFY positionChanged)
    // The captured position, or null.
    Q_PROPERTY(QVariant latitude READ latitude NOTIFY positionChanged)
    Q_PROPERTY(QVariant longitude READ longitude NOTIFY positionChanged)

public:
    explicit LocationSheetState(QObject* parent = nullptr);
    ~LocationSheetState() override;

    // The position service (the host's through Qt Positioning unless set).
    void setGeolocation(std::unique_ptr<Geolocation> geolocation);

    bool locating() const { return m_locating; }
    bool captured() const { return m_latitude.has_value() && m_longitude.has_value(); }
    QVariant latitude() const { return orNull(m_latitude); }
    QVariant longitude() const { return orNull(m_longitude); }

    // Takes the current position; ignored while one is being taken. A new capture replaces the
    // old one, a failed one keeps it.
    Q_INVOKABLE void captureLocation();
    // The place to share, or an empty map (with a message) when the name is blank.
    Q_INVOKABLE QVariantMap submit(const QString& name, const QString& address);

Q_SIGNALS:
    void locatingChanged();
    void positionChanged();
    void snackBar(const QString& message);

private:
    static QVariant orNull(std::optional<double> value)
    {
        return value ? QVariant(*value) : QVariant::fromValue(nullptr);
    }
    QCoro::Task<> capture();
    void setLocating(bool locating);

    std::unique_ptr<Geolocation> m_geolocation;
    bool m_locating = false;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
};

} // namespace korvantis
