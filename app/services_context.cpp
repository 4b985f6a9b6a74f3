/*
 * Gives its owners the application's parts, or the ones handed over at construction when there is
 * no application. Getters look at m_application on each call and keep no result, so a backend
 * created later is seen. Contexts without an application carry their own SharedInstances, which
 * copies share through m_shared. ServicesContextHolder wraps a context in a QObject so that it can
 * be passed through QML.
 */
#include "services_context.h"

#include "application.h"

#include <QJSEngine>
#include <supabase/client.h>

namespace korvantis {

// Each default-constructed context gets a new set of shared instances; only copies of it use the
// same set.
ServicesContext::ServicesContext() : m_shared(std::make_shared<SharedInstances>()) {}

// Makes no SharedInstances, because sharedInstances() takes the application's.
ServicesContext::ServicesContext(Application& application) : m_application(&application) {}

// The parts are not owned here, so whoever passes them must keep them alive for as long as a copy
// of the context may use them.
ServicesContext::ServicesContext(supabase::Client* backend, PreferencesStore* preferences,
                                 SecureStore* secureStore, UrlOpener* urlOpener,
                                 NativeChannels* nativeChannels, const AppConfig* config,
                                 Clock clock)
    : m_backend(backend), m_preferences(preferences), m_secureStore(secureStore),
      m_urlOpener(urlOpener), m_nativeChannels(nativeChannels), m_config(config),
      m_clock(std::move(clock)), m_shared(std::make_shared<SharedInstances>())
{
}

supabase::Client* ServicesContext::backend() const
{
    Application* app = m_application.data();
    return app ? app->backend() : m_backend.data();
}

PreferencesStore* ServicesContext::preferences() const
{
    Application* app = m_application.data();
    return app ? &app->preferences() : m_preferences;
}

SecureStore* ServicesContext::secureStore() const
{
    Application* app = m_application.data();
    return app ? &app->secureStore() : m_secureStore;
}

UrlOpener* ServicesContext::urlOpener() const
{
    Application* app = m_application.data();
    return app ? &app->urlOpener() : m_urlOpener;
}

NativeChannels* ServicesContext::nativeChannels() const
{
    Application* app = m_application.data();
    return app ? &app->nativeChannels() : m_nativeChannels;
}

const AppConfig* ServicesContext::config() const
{
    Application* app = m_application.data();
    return app ? &app->config() : m_config;
}

// Cannot be supplied through the constructor, so callers must expect null when there is no
// application. The same holds for the link source, the notifications, the visibility tracker and
// the start-up.
Clipboard* ServicesContext::clipboard() const
{
    Application* app = m_application.data();
    return app ? &app->clipboard() : nullptr;
}

AppLinkSource* ServicesContext::linkSource() const
{
    Application* app = m_application.data();
    return app ? &app->linkSource() : nullptr;
}

DesktopNotifications* ServicesContext::desktopNotifications() const
{
    Application* app = m_application.data();
    return app ? app->desktopNotifications() : nullptr;
}

NotificationVisibilityTracker* ServicesContext::visibilityTracker() const
{
    Application* app = m_application.data();
    return app ? app->visibilityTracker() : nullptr;
}

// The pointer stays owned by the application or by m_shared. In the second case it is valid only
// while some copy of the context still holds the set.
SharedInstances* ServicesContext::sharedInstances() const
{
    Application* app = m_application.data();
    return app ? &app->sharedInstances() : m_shared.get();
}

// The copy no longer keeps the set alive, and without an application its sharedInstances() is
// null. The context it was called on keeps its share. With an application the result is unchanged,
// since that is asked first.
ServicesContext ServicesContext::detachedFromShared() const
{
    ServicesContext copy = *this;
    copy.m_shared.reset();
    return copy;
}

AppStartup* ServicesContext::startup() const
{
    Application* app = m_application.data();
    return app ? app->appStartup() : nullptr;
}

QString ServicesContext::setting(const Setting& setting) const
{
    const AppConfig* appConfig = config();
    return appConfig ? appConfig->value(setting) : QString::fromLatin1(setting.defaultValue);
}

QDateTime ServicesContext::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QString ServicesContext::dataFolder() const
{
    Application* app = m_application.data();
    return app ? app->dataFolder() : m_dataFolder;
}

// The folder counts only without an application, whose own folder takes precedence in
// dataFolder().
ServicesContext ServicesContext::withDataFolder(QString folder) const
{
    ServicesContext copy = *this;
    copy.m_dataFolder = std::move(folder);
    return copy;
}

// Unlike the folder, the clock also applies when there is an application.
ServicesContext ServicesContext::withClock(Clock clock) const
{
    ServicesContext copy = *this;
    copy.m_clock = std::move(clock);
    return copy;
}

ServicesContextHolder::ServicesContextHolder(ServicesContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    // Handed to QML engines that must never delete it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ServicesContext ServicesContextHolder::contextOf(const ServicesContextHolder* holder)
{
    // A null holder yields a new default context on each call, so two such results do not share
    // their instances.
    return holder ? holder->context() : ServicesContext();
}

} // namespace korvantis
