/*
 * Hands QML the theme notifier and the startup object that the Application holds, or null when
 * there is no Application instance.
 */
#include "qml_singletons.h"

#include "application.h"

namespace korvantis {

ThemeNotifier* ThemeNotifierSingleton::create(QQmlEngine*, QJSEngine*)
{
    Application* app = Application::instance();
    return app ? Application::qmlSingleton(app->themeNotifier()) : nullptr;
}

AppStartup* AppStartupSingleton::create(QQmlEngine*, QJSEngine*)
{
    Application* app = Application::instance();
    return app ? Application::qmlSingleton(app->appStartup()) : nullptr;
}

} // namespace korvantis
