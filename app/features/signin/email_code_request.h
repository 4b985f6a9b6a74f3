#pragma once

#include "data/auth_repository.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// Asks the backend to mail a sign-in code to an address (the first step of the e-mail code
// sign-in): the login screen's "Get OTP" and the sheet that gives a session-less account one.
class EmailCodeRequestState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)

public:
    explicit EmailCodeRequestState(QObject* parent = nullptr);

    void setServices(ServicesContext services) override;
    bool isSending() const { return m_isSending; }

    // Ignored while a request runs.
    Q_INVOKABLE void send(const QString& email);
    QCoro::Task<void> _send(QString email);

    // The failure of mailing a code to the trimmed address, as the snack bar says it; none when
    // the code went out.
    static QCoro::Task<std::optional<QString>> request(ServicesContext services, QString address);

Q_SIGNALS:
    void isSendingChanged();
    // The code went to this trimmed address: the code screen comes next.
    void sent(const QString& email);
    void failed(const QString& text);

private:
    ServicesContext m_services;
    bool m_isSending = false;
};

} // namespace korvantis
