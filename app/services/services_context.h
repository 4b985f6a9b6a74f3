#pragma once

#include <QDateTime>
#include <QPointer>
#include <functional>

namespace supabase {
class Client;
}

namespace korvantis {

class AppConfig;
class AppStartup;
struct Setting;
class Application;
class PreferencesStore;
class SecureStore;
class UrlOpener;
class NativeChannels;

// What screen states and services reach the outside through: the backend client, the two stores,
// the URL opener, the host's channels, the configuration, the start-up and the clock. A small
// value, copied into each owner. The application's context reads the application's instances
// when asked, so it sees the backend client made after the views; a test builds one from its own
// parts (a local backend, a fake clock).
class ServicesContext
{
public:
    using Clock = std::function<QDateTime()>;

    // Nothing to reach: no backend, no stores, the system clock.
    ServicesContext() = default;
    explicit ServicesContext(Application& application);
    // Given parts (tests); each may be null, an empty clock is the system clock.
    explicit ServicesContext(supabase::Client* backend, PreferencesStore* preferences = nullptr,
                             SecureStore* secureStore = nullptr, UrlOpener* urlOpener = nullptr,
                             NativeChannels* nativeChannels = nullptr,
                             const AppConfig* config = nullptr, Clock clock = {});

    // The running application's context: each call reads the application that runs then (none:
    // nothing to reach), so a context made before the application or kept after it is safe.
    // QML-made states start from this.
    static ServicesContext ofApplication();

    // Each may be null: without a usable environment file there is no backend client.
    supabase::Client* backend() const;
    PreferencesStore* preferences() const;
    SecureStore* secureStore() const;
    UrlOpener* urlOpener() const;
    // The host's notification and push channels.
    NativeChannels* nativeChannels() const;
    const AppConfig* config() const;
    // The application's start-up (the backend client is made there); none for a context of
    // given parts, which has nothing to wait for.
    AppStartup* startup() const;
    // The configuration's value of the setting; its default without a configuration.
    QString setting(const Setting& setting) const;
    // The current time (UTC unless the clock says otherwise).
    QDateTime now() const;

    // The same context with another clock.
    ServicesContext withClock(Clock clock) const;

private:
    Application* application() const;

    bool m_followsApplication = false;
    QPointer<Application> m_application;
    QPointer<supabase::Client> m_backend;
    PreferencesStore* m_preferences = nullptr;
    SecureStore* m_secureStore = nullptr;
    UrlOpener* m_urlOpener = nullptr;
    NativeChannels* m_nativeChannels = nullptr;
    const AppConfig* m_config = nullptr;
    Clock m_clock;
};

} // namespace korvantis
