#pragma once

#include "data/profile_repository.h"
#include "services_context.h"
#include "services_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of ChooseUsernameScreen, the first sign-up step: checks the form of a username and
// that no profile uses it yet, keeps it in SignupDraft and asks for the photo step.
class ChooseUsernameScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    // The application's context (made by the view).
    explicit ChooseUsernameScreenState(QObject* parent = nullptr);
    explicit ChooseUsernameScreenState(ServicesContext services, QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }

    // The "Continue" button with the field's text.
    Q_INVOKABLE void handleContinue(const QString& text);

    // The message of the first form rule a trimmed name breaks; empty when it keeps them all.
    static QString formError(const QString& name);

    // Coroutine form, awaited by tests.
    QCoro::Task<void> _handleContinue(QString text);

Q_SIGNALS:
    void isLoadingChanged();
    void snackBarRequested(const QString& message);
    // The view pushes AddProfilePhotoScreen above this screen.
    void addProfilePhotoRequested();

private:
    void setLoading(bool loading);

    ServicesContext m_services;
    ProfileRepository m_repository;
    bool m_isLoading = false;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
