#include "features/signin/email_code_request.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

EmailCodeRequestState::EmailCodeRequestState(QObject* parent) : ServicesUser(parent) {}

void EmailCodeRequestState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

QCoro::Task<std::optional<QString>> EmailCodeRequestState::request(ServicesContext services,
                                                                   QString address)
{
    if (address.isEmpty() || !address.contains(u'@'))
        co_return u"Please enter a valid email address"_s;
    if (!services.backend())
        co_return u"Error sending OTP: Exception: the backend client is not initialised"_s;
    const auto status = co_await AuthRepository(services).sendDesktopOtp(address);
    if (!status.ok())
        co_return u"Error sending OTP: "_s + status.error().toString();
    if (status.value() != 200)
        co_return u"Error sending OTP: Exception: Failed to send OTP: "_s +
            QString::number(status.value());
    co_return std::nullopt;
}

void EmailCodeRequestState::send(const QString& email)
{
    if (!m_isSending)
        _send(email);
}

QCoro::Task<void> EmailCodeRequestState::_send(QString email)
{
    QPointer<EmailCodeRequestState> self(this);
    const QString address = email.trimmed();
    m_isSending = true;
    Q_EMIT isSendingChanged();
    const std::optional<QString> failure = co_await request(m_services, address);
    if (!self)
        co_return;
    m_isSending = false;
    Q_EMIT isSendingChanged();
    if (failure)
        Q_EMIT failed(*failure);
    else
        Q_EMIT sent(address);
}

} // namespace korvantis
