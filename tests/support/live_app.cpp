/*
 * Starts the application on the local backend, then signs its client in and adds the profile row
 * that signing in does not make.
 */
#include "live_app.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis::test {

std::unique_ptr<TestApplication> startLiveApp(const LiveBackend& backend)
{
    // Switched on before the application exists, so that standard paths it looks up are already
    // the test ones.
    QStandardPaths::setTestModeEnabled(true);
    Application::prepareUiRuntime();
    auto app = std::make_unique<TestApplication>(backend.appEnvFile());
    QCoro::waitFor(app->app()._initializeCoreServices());
    return app;
}

QString signInNewProfile(const LiveBackend& backend, Application& app)
{
    if (!app.backend()) {
        qWarning("the application has no backend client");
        return {};
    }
    const QString userId = backend.signInNewUser(*app.backend());
    if (userId.isEmpty()) {
        qWarning("signing in a new user failed");
        return {};
    }
    // The INSERT prints nothing under psql's quiet mode, so the 'ok' row tells success from
    // failure.
    if (backend
            .sqlOrWarn(u"INSERT INTO public.profiles (id, username) VALUES ('%1', 'ava_%2'); "
                       "SELECT 'ok'"_s.arg(userId, uniqueSuffix()))
            .isEmpty())
        return {};
    return userId;
}

} // namespace korvantis::test
