#pragma once

#include "services_context.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// A state that QML makes and hands the context through its `services` property: whoever opens
// the screen sets it once. A new holder's context (nothing to reach without a holder) goes to
// setServices() before servicesChanged is told. Derive as `public korvantis::ServicesUser`: QML's
// type registration finds a base class only by its qualified name.
class ServicesUser : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(korvantis::ServicesContextHolder* services READ servicesHolder WRITE
                   setServicesHolder NOTIFY servicesChanged)

public:
    explicit ServicesUser(QObject* parent = nullptr);

    ServicesContextHolder* servicesHolder() const { return m_servicesHolder; }
    void setServicesHolder(ServicesContextHolder* holder);
    // Takes the context the state reaches the outside through (tests call it directly).
    virtual void setServices(ServicesContext services) = 0;

Q_SIGNALS:
    void servicesChanged();

private:
    QPointer<ServicesContextHolder> m_servicesHolder;
};

} // namespace korvantis
