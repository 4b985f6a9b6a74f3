#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of HelpCentreScreen: checks a request and writes it for the signed-in user.
class HelpCentreState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvantis::ServicesContextHolder* services READ servicesHolder WRITE
                   setServicesHolder NOTIFY servicesChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    explicit HelpCentreState(QObject* parent = nullptr) : QObject(parent) {}

    void setServices(ServicesContext services) { m_services = std::move(services); }
    bool submitting() const { return m_submitting; }

    Q_INVOKABLE void submit(const QString& category, const QString& subject,
                            const QString& problemText, bool requestedBackup)
    {
        _submit(category, subject, problemText, requestedBackup);
    }
    // Whether the request was written.
    QCoro::Task<bool> _submit(QString category, QString subject, QString problemText,
                              bool requestedBackup);

Q_SIGNALS:
    void servicesChanged();
    void submittingChanged();
    // The request was written: the form starts over.
    void sent();
    void notice(const QString& text);

private:
    void setSubmitting(bool submitting);

    ServicesContext m_services;
    bool m_submitting = false;

public:
    ServicesContextHolder* servicesHolder() const { return m_servicesHolder; }
    void setServicesHolder(ServicesContextHolder* holder);

private:
    QPointer<ServicesContextHolder> m_servicesHolder;
};

} // namespace korvantis
