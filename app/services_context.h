#pragma once

#include "shared_instances.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <typeinfo>

namespace supabase {
class Client;
}

namespace korvantis {

class AppConfig;
class AppLinkSource;
class AppStartup;
class Clipboard;
class DesktopNotifications;
class NotificationVisibilityTracker;
struct Setting;
class Application;
class PreferencesStore;
class SecureStore;
class UrlOpener;
class NativeChannels;

// What screen states and services reach the outside through: the backend client, the two stores,
// the URL opener, the host's channels, the configuration, the start-up and the clock. A small
// value, copied into each owner. The application builds its context and hands it down: the
// application's context reads the application's instances when asked, so it sees the backend
// client made after the views; a test builds one from its own parts (a local backend, a fake
// clock).
class ServicesContext
{
public:
    using Clock = std::function<QDateTime()>;

    // Nothing to reach: no backend, no stores, the system clock; instances of its own.
    ServicesContext();
    explicit ServicesContext(Application& application);
    // Given parts (tests); each may be null, an empty clock is the system clock.
    explicit ServicesContext(supabase::Client* backend, PreferencesStore* preferences = nullptr,
                             SecureStore* secureStore = nullptr, UrlOpener* urlOpener = nullptr,
                             NativeChannels* nativeChannels = nullptr,
                             const AppConfig* config = nullptr, Clock clock = {});

    // Each may be null: without a usable environment file there is no backend client.
    supabase::Client* backend() const;
    PreferencesStore* preferences() const;
    SecureStore* secureStore() const;
    UrlOpener* urlOpener() const;
    // The host's notification and push channels.
    NativeChannels* nativeChannels() const;
    // The application's clipboard; none for a context of given parts.
    Clipboard* clipboard() const;
    const AppConfig* config() const;
    // The application's start-up (the backend client is made there); none for a context of
    // given parts, which has nothing to wait for.
    AppStartup* startup() const;
    // The configuration's value of the setting; its default without a configuration.
    QString setting(const Setting& setting) const;
    // The current time (UTC unless the clock says otherwise).
    QDateTime now() const;
    // The folder an account's drafts and unsent messages outlive the process in: the platform's;
    // for a context of given parts the one given by withDataFolder(), else none (memory only).
    QString dataFolder() const;

    // The application's process-wide instances; none for a context of given parts (a test that
    // needs one hands its own to the object that uses it).
    AppLinkSource* linkSource() const;
    DesktopNotifications* desktopNotifications() const;
    NotificationVisibilityTracker* visibilityTracker() const;

    // The one T the screens of this context share (the application's, or this context's own,
    // shared by its copies), made by `make` (a std::unique_ptr<T>) on first use; none for a
    // detached context of given parts. For the feature T belongs to, which offers it as
    // T::of(context).
    template <typename T, typename Make> T* shared(Make&& make) const
    {
        SharedInstances* instances = sharedInstances();
        if (!instances)
            return nullptr;
        if (void* kept = instances->find(typeid(T)))
            return static_cast<T*>(kept);
        std::shared_ptr<void> made(std::forward<Make>(make)());
        return static_cast<T*>(instances->keep(typeid(T), std::move(made)));
    }
    // The same context without shared instances, for a shared instance itself to keep (a copy
    // that kept them would keep itself alive).
    ServicesContext detachedFromShared() const;

    // The same context with another clock.
    ServicesContext withClock(Clock clock) const;
    // The same context keeping what outlives the process in `folder`.
    ServicesContext withDataFolder(QString folder) const;

private:
    SharedInstances* sharedInstances() const;

    QPointer<Application> m_application;
    QPointer<supabase::Client> m_backend;
    PreferencesStore* m_preferences = nullptr;
    SecureStore* m_secureStore = nullptr;
    UrlOpener* m_urlOpener = nullptr;
    NativeChannels* m_nativeChannels = nullptr;
    const AppConfig* m_config = nullptr;
    Clock m_clock;
    QString m_dataFolder;
    std::shared_ptr<SharedInstances> m_shared;
};

// A context as QML hands it on: whoever opens a screen sets it once as the screen's `services`,
// and the screen passes it to each of its pieces the same way. Made by the owner of the parts
// (the application, a test), which keeps it for as long as its screens live.
class ServicesContextHolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")

public:
    explicit ServicesContextHolder(ServicesContext context, QObject* parent = nullptr);

    const ServicesContext& context() const { return m_context; }
    // The holder's context; nothing to reach without a holder.
    static ServicesContext contextOf(const ServicesContextHolder* holder);

private:
    ServicesContext m_context;
};

} // namespace korvantis
