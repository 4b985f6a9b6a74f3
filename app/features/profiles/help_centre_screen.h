#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of HelpCentreScreen: checks a request and writes it for the signed-in user (the
// session's, else the account the client holds).
class HelpCentreState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    explicit HelpCentreState(QObject* parent = nullptr) : ServicesUser(parent) {}

    void setServices(ServicesContext services) override { m_services = std::move(services); }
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
    void submittingChanged();
    // The request was written: the form starts over.
    void sent();
    void notice(const QString& text);

private:
    void setSubmitting(bool submitting);

    ServicesContext m_services;
    bool m_submitting = false;
};

} // namespace korvantis
