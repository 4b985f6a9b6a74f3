#pragma once

#include "app_startup.h"
#include "platform/app_config.h"
#include "platform/app_link_source.h"
#include "platform/clipboard.h"
#include "platform/native_channels.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "platform/url_opener.h"
#include "services_context.h"
#include "ui/keyboard_reach.h"
#include "ui/reader_press.h"
#include "ui/theme_notifier.h"
#include "utils/caret_blink.h"

#include <QCoro/QCoroTask>
#include <QJSEngine>
#include <QObject>
#include <memory>

Q_MOC_INCLUDE(<QQmlApplicationEngine>)
Q_MOC_INCLUDE(<QQuickWindow>)
Q_MOC_INCLUDE("platform/desktop_notifications.h")
Q_MOC_INCLUDE("features/chat/screen/notification_visibility_tracker.h")

class QQmlApplicationEngine;
class QQuickWindow;

namespace supabase {
class Client;
class SessionStore;
} // namespace supabase

namespace korvantis {

class DesktopNotifications;
class NotificationVisibilityTracker;

// The platform services the program reaches the host through. Tests hand in fakes.
struct Platform
{
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<UrlOpener> urlOpener;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<NativeChannels> nativeChannels;
    // Where what an account keeps across a restart (drafts, unsent messages) is written; empty
    // keeps it in memory only.
    QString dataFolder;

    // The real desktop services (keyring with file fallback, QSettings, QDesktopServices).
    static Platform desktop();
};

// The application object: owns every process-wide instance (platform services, configuration,
// theme, start-up operation, backend client) and the root view. One exists per process; it
// builds the context its screens and services reach it through and hands it to the root view.
class Application : public QObject
{
    Q_OBJECT

public:
    // The secure store's service name and the window title.
    static constexpr char DisplayName[] = "Korvantis Communities";

    // Reads the configuration from the process environment and the .env file at envFilePath.
    Application(QString envFilePath, Platform platform, QObject* parent = nullptr);
    ~Application() override;

    // For the QML singletons' factories only: everything else is handed the context.
    static Application* instance();
    // KORVANTIS_ENV_FILE when set, else ".env" beside the executable.
    static QString defaultEnvFilePath();
    // Sets names, locale and fonts of the running QGuiApplication; call once before the views.
    static void prepareUiRuntime();

    // The status bar is the host window's own on a desktop: nothing to make transparent.
    void setTransparentStatusBar() {}

    const QString& envFilePath() const { return m_envFilePath; }
    const AppConfig& config() const { return m_config; }
    PreferencesStore& preferences() { return *m_platform.preferences; }
    SecureStore& secureStore() { return *m_platform.secureStore; }
    UrlOpener& urlOpener() { return *m_platform.urlOpener; }
    Clipboard& clipboard() { return *m_platform.clipboard; }
    NativeChannels& nativeChannels() { return *m_platform.nativeChannels; }
    const QString& dataFolder() const { return m_platform.dataFolder; }
    ThemeNotifier* themeNotifier() { return &m_themeNotifier; }
    CaretBlink& caretBlink() { return m_caretBlink; }
    AppStartup* appStartup() { return &m_appStartup; }
    // Links the program is opened with (the launching one from the command line).
    AppLinkSource& linkSource() { return m_linkSource; }
    // The desktop's notifications, made on first use; taps on a finished download open its file.
    DesktopNotifications* desktopNotifications();
    // Which community chat is open here; follows the program's lifecycle.
    NotificationVisibilityTracker* visibilityTracker() { return m_visibilityTracker.get(); }

    // The instances its screens share (reached through the context).
    SharedInstances& sharedInstances() { return *m_sharedInstances; }

    // The context the root view hands down to every screen.
    const ServicesContext& services() const { return m_servicesHolder.context(); }
    ServicesContextHolder* servicesHolder() { return &m_servicesHolder; }

    // The one backend client; none until the core initialisation made it, or ever without a
    // usable .env file.
    supabase::Client* backend() const { return m_backend.get(); }

    // The core initialisation: reads the backend's URL and key from the .env file and
    // initialises the backend client. Never fails: every error is logged and swallowed.
    QCoro::Task<void> _initializeCoreServices();

    // What main() does once the application exists: starts the core initialisation as
    // appStartup and shows the root view. False when the root view cannot be built.
    bool start();

    // Loads the root view VeltoApp; false (logged) when it cannot be built.
    bool showRootView();
    QQuickWindow* rootWindow() const;

    // For the QML singletons' factories: the engine must not take ownership.
    template <typename T> static T* qmlSingleton(T* object)
    {
        if (object)
            QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    }

private:
    QString m_envFilePath;
    QString m_envError; // why the .env file gave no values
    Platform m_platform;
    AppConfig m_config;
    ThemeNotifier m_themeNotifier;
    CaretBlink m_caretBlink;
    KeyboardReach m_keyboardReach;
    ReaderPress m_readerPress;
    AppStartup m_appStartup;
    std::unique_ptr<SharedInstances> m_sharedInstances;
    ServicesContextHolder m_servicesHolder;
    AppLinkSource m_linkSource;
    std::unique_ptr<DesktopNotifications> m_desktopNotifications;
    std::unique_ptr<NotificationVisibilityTracker> m_visibilityTracker;
    // The session store must outlive the client that uses it.
    std::unique_ptr<supabase::SessionStore> m_sessionStore;
    std::unique_ptr<supabase::Client> m_backend;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace korvantis
