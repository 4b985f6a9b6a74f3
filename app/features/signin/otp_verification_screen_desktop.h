#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of OtpVerificationScreenDesktop: the six-digit code, its verification with the
// backend's auth service, and where the verified user goes next (the home shell with an existing
// profile, or the sign-up of a new one). The view shows its properties and answers its signals.
class OtpVerificationScreenDesktopState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // The trimmed address the code was sent to.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    // The digits typed so far: anything else is dropped, at most six are kept.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Only the held account may sign in (a session-less account asking for a session of its
    // own): a code of another address is refused and its session ended at once.
    Q_PROPERTY(bool heldAccountOnly MEMBER m_heldAccountOnly NOTIFY heldAccountOnlyChanged)

public:
    static constexpr int CodeLength = 6;

    // The application's context (made by the view).
    explicit OtpVerificationScreenDesktopState(QObject* parent = nullptr);
    explicit OtpVerificationScreenDesktopState(ServicesContext services, QObject* parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString& email);
    QString code() const { return m_code; }
    // A sixth digit starts the verification.
    void setCode(const QString& text);
    bool isLoading() const { return m_isLoading; }

    // The "Verify Code" button.
    Q_INVOKABLE void verifyOtp();

    // The digits of text, at most six.
    static QString filterCode(const QString& text);

    // Coroutine form, awaited by tests.
    QCoro::Task<void> _verifyOtp();

Q_SIGNALS:
    void emailChanged();
    void codeChanged();
    void isLoadingChanged();
    void heldAccountOnlyChanged();
    void snackBarRequested(const QString& message);
    // After a failed verification: the code is empty and the field takes the focus again.
    void focusRequested();
    // The view clears the route stack and shows the home shell with this profile.
    void homeShellRequested(const QString& profileId);
    // The view clears the route stack and shows ChooseUsernameScreen.
    void chooseUsernameRequested();

private:
    void setLoading(bool loading);

    ServicesContext m_services;
    QString m_email;
    QString m_code;
    bool m_isLoading = false;
    bool m_heldAccountOnly = false;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
