#include "services/services_context.h"

#include "application.h"

#include <supabase/client.h>

namespace korvantis {

ServicesContext::ServicesContext(Application& application) : m_application(&application) {}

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
    Application* application = Application::instance();
    return application ? ServicesContext(*application) : ServicesContext();
}

supabase::Client* ServicesContext::backend() const
{
    return m_application ? m_application->backend() : m_backend.data();
}

PreferencesStore* ServicesContext::preferences() const
{
    return m_application ? &m_application->preferences() : m_preferences;
}

SecureStore* ServicesContext::secureStore() const
{
    return m_application ? &m_application->secureStore() : m_secureStore;
}

UrlOpener* ServicesContext::urlOpener() const
{
    return m_application ? &m_application->urlOpener() : m_urlOpener;
}

NativeChannels* ServicesContext::nativeChannels() const
{
    return m_application ? &m_application->nativeChannels() : m_nativeChannels;
}

const AppConfig* ServicesContext::config() const
{
    return m_application ? &m_application->config() : m_config;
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

ServicesContext ServicesContext::withClock(Clock clock) const
{
    ServicesContext copy = *this;
    copy.m_clock = std::move(clock);
    return copy;
}

} // namespace korvantis
