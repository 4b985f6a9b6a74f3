/*
 * Resolves each outside dependency at the moment it is asked for. Every getter first calls
 * application(); if that yields an instance its part is returned, otherwise the pointer given at
 * construction, which is null in a context built from an application or by ofApplication(). Copies
 * are cheap and refer to the same parts without owning them.
 */
#include "services/services_context.h"

#include "application.h"

#include <supabase/client.h>

namespace korvantis {

ServicesContext::ServicesContext(Application& application) : m_application(&application) {}

// The backend is tracked by a QPointer and reads null once destroyed. The other parts are plain
// pointers and must outlive this context and its copies.
ServicesContext::ServicesContext(supabase::Client* backend, PreferencesStore* preferences,
                                 SecureStore* secureStore, UrlOpener* urlOpener,
                                 NativeChannels* nativeChannels, const AppConfig* config,
                                 Clock clock)
    : m_backend(backend), m_preferences(preferences), m_secureStore(secureStore),
      m_urlOpener(urlOpener), m_nativeChannels(nativeChannels), m_config(config),
      m_clock(std::move(clock))
{
}

ServicesContext ServicesContext::ofApplication()
{
    ServicesContext context;
    context.m_followsApplication = true;
    return context;
}

Application* ServicesContext::application() const
{
    // The one place outside the application that reads the running instance.
    return m_followsApplication ? Application::instance() : m_application.data();
}

supabase::Client* ServicesContext::backend() const
{
    Application* app = application();
    return app ? app->backend() : m_backend.data();
}

PreferencesStore* ServicesContext::preferences() const
{
    Application* app = application();
    return app ? &app->preferences() : m_preferences;
}

SecureStore* ServicesContext::secureStore() const
{
    Application* app = application();
    return app ? &app->secureStore() : m_secureStore;
}

UrlOpener* ServicesContext::urlOpener() const
{
    Application* app = application();
    return app ? &app->urlOpener() : m_urlOpener;
}

NativeChannels* ServicesContext::nativeChannels() const
{
    Application* app = application();
    return app ? &app->nativeChannels() : m_nativeChannels;
}

const AppConfig* ServicesContext::config() const
{
    Application* app = application();
    return app ? &app->config() : m_config;
}

AppStartup* ServicesContext::startup() const
{
    Application* app = application();
    return app ? app->appStartup() : nullptr;
}

QString ServicesContext::setting(const Setting& setting) const
{
    const AppConfig* appConfig = config();
    return appConfig ? appConfig->value(setting) : QString::fromLatin1(setting.defaultValue);
}

QDateTime ServicesContext::now() const
{
    // The clock is independent of the application: one set through withClock() wins even in the
    // application's context.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

ServicesContext ServicesContext::withClock(Clock clock) const
{
    ServicesContext copy = *this;
    copy.m_clock = std::move(clock);
    return copy;
}

} // namespace korvantis
