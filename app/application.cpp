/*
 * Builds the process-wide object that owns the platform services, configuration and backend
 * client, and shows the QML root view. start() launches the backend initialisation, then loads the
 * view without waiting for it; a failed initialisation is logged and the view is still loaded. The
 * constructor publishes the object through a static pointer, and the destructor takes parts down
 * in a fixed order, with the view first. prepareUiRuntime() has to run before the view is loaded.
 */
#include "application.h"

#include "features/chat/screen/notification_visibility_tracker.h"
#include "features/files/attachment_opener.h"
#include "platform/desktop_notifications.h"
#include "platform/env_asset.h"
#include "platform/font_loader.h"
#include "platform/keychain_secure_store.h"
#include "platform/secure_session_store.h"
#include "shared_instances.h"
#include "ui/layout_metrics.h"
#include "ui/password_reader.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <exception>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

Application* s_instance = nullptr;

// Used when the .env file lacks a key: calls then fail where they are made.
constexpr auto PlaceholderBackendUrl = "https://unconfigured.supabase.invalid";
constexpr auto PlaceholderAnonKey = "unconfigured-anon-key";

// Hands the error out through a reference so that it can be called from the constructor's
// initialiser list, filling m_envError while m_config is built.
std::optional<QHash<QString, QString>> loadEnvAsset(const QString& path, QString& error)
{
    EnvAsset::LoadResult result = EnvAsset::load(path);
    error = result.error;
    return std::move(result.values);
}
} // namespace

Platform Platform::desktop()
{
    // Qt derives this path from the organisation and application names, so names set after this
    // call would leave the files under a folder without them.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    Platform platform;
    platform.preferences = std::make_unique<PreferencesStore>();
    platform.secureStore = std::make_unique<KeychainSecureStore>(
        QString::fromLatin1(Application::DisplayName), dataDir + u"/secure-store.json"_s);
    platform.urlOpener = std::make_unique<DesktopUrlOpener>();
    platform.clipboard = std::make_unique<Clipboard>();
    platform.nativeChannels = std::make_unique<UnavailableNativeChannels>();
    platform.dataFolder = dataDir;
    return platform;
}

// Members are built in the order the header declares them, not the order here: m_envFilePath and
// m_envError must exist before m_config, whose initialiser reads one and writes the other.
Application::Application(QString envFilePath, Platform platform, QObject* parent)
    : QObject(parent), m_envFilePath(std::move(envFilePath)), m_platform(std::move(platform)),
      m_config(QProcessEnvironment::systemEnvironment(), loadEnvAsset(m_envFilePath, m_envError)),
      m_sharedInstances(std::make_unique<SharedInstances>()),
      m_servicesHolder(ServicesContext(*this)),
      m_linkSource(AppLinkSource::linkFromArguments(QCoreApplication::arguments()))
{
    Q_ASSERT(m_platform.preferences && m_platform.secureStore && m_platform.urlOpener &&
             m_platform.clipboard && m_platform.nativeChannels);
    Q_ASSERT(!s_instance);
    s_instance = this;
    // Qt asks the filter installed last first, so m_readerPress sees an event before
    // m_keyboardReach does.
    QCoreApplication::instance()->installEventFilter(&m_keyboardReach);
    QCoreApplication::instance()->installEventFilter(&m_readerPress);
    NotificationVisibilityTracker::Dependencies tracking;
    tracking.services = services();
    m_visibilityTracker = std::make_unique<NotificationVisibilityTracker>(std::move(tracking));
    m_visibilityTracker->followApplicationState();
}

Application::~Application()
{
    // The views go first: they may still read the instances below.
    m_engine.reset();
    m_visibilityTracker.reset();
    m_sharedInstances.reset();
    m_desktopNotifications.reset();
    // m_sessionStore is left to the member destruction after this body, so the client goes before
    // the store it points to.
    m_backend.reset();
    s_instance = nullptr;
}

Application* Application::instance()
{
    return s_instance;
}

DesktopNotifications* Application::desktopNotifications()
{
    if (!m_desktopNotifications) {
        m_desktopNotifications = std::make_unique<FreedesktopNotifications>();
        connect(m_desktopNotifications.get(), &DesktopNotifications::openRequested, this,
                [this](const QString& target) { AttachmentOpener::open(&urlOpener(), target); });
    }
    return m_desktopNotifications.get();
}

QString Application::defaultEnvFilePath()
{
    // A variable that is set but empty counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("KORVANTIS_ENV_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath()).filePath(u".env"_s);
}

void Application::prepareUiRuntime()
{
    QCoreApplication::setOrganizationName(u"Korvantis"_s);
    QCoreApplication::setApplicationName(QString::fromLatin1(DisplayName));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(u"Basic"_s);
    // The scene graph sizes its texture atlas after the window (2048 x 1024 for a desktop one)
    // and allocates it whole at the first small picture: 8 MB under OpenGL. 512 x 512 holds the
    // small icons; what does not fit gets a texture of its own, as larger pictures do anyway.
    for (const char* name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        // A size already set in the environment wins. At 4 bytes a pixel, 2048 x 1024 takes 8 MB
        // and 512 x 512 takes 1 MB.
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, "512");
    }
    loadStartupFonts();
    QGuiApplication::setFont(QFont(u"Poppins"_s));
    LayoutMetrics::followUsedControls();
    PasswordReader::install();
}

QCoro::Task<void> Application::_initializeCoreServices()
{
    const auto& env = m_config.envAsset();
    if (!env) {
        qCWarning(lcStartup).noquote()
            << "environment file" << m_envFilePath << "not loaded:" << m_envError
            << "- running without a backend client";
        co_return;
    }
    // The placeholder stands in only for an absent key; a key with an empty value is used as it
    // is.
    const QString url = env->value(u"SUPABASE_URL"_s, QString::fromLatin1(PlaceholderBackendUrl));
    const QString anonKey =
        env->value(u"SUPABASE_ANON_KEY"_s, QString::fromLatin1(PlaceholderAnonKey));
    try {
        m_sessionStore = std::make_unique<SecureSessionStore>(secureStore());
        supabase::ClientOptions options;
        options.url = QUrl(url);
        options.anonKey = anonKey;
        m_backend = std::make_unique<supabase::Client>(options, m_sessionStore.get());
        // m_backend is already set here, so backend() is non-null while this runs and stays so if
        // it throws.
        co_await m_backend->initialize();
    } catch (const std::exception& error) {
        qCWarning(lcStartup) << "backend client initialisation failed:" << error.what();
    } catch (...) {
        qCWarning(lcStartup) << "backend client initialisation failed";
    }
}

bool Application::start()
{
    setTransparentStatusBar();
    // A QCoro task runs at once up to its first suspension, so the client has been created, or
    // given up on, before the root view is built.
    appStartup()->assign(_initializeCoreServices());
    return showRootView();
}

bool Application::showRootView()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->setUiLanguage(u"en_US"_s);
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    // Initial properties are applied while the root object is created, so they must be set before
    // load().
    m_engine->setInitialProperties({{u"services"_s, QVariant::fromValue(servicesHolder())}});
    m_engine->load(QUrl(u"qrc:/qt/qml/Korvantis/VeltoApp.qml"_s));
    // load() returns no result: failure shows as a missing root object, and a root that is not a
    // QQuickWindow counts as failure too.
    if (!rootWindow()) {
        qCCritical(lcStartup) << "the root view could not be built";
        return false;
    }
    return true;
}

QQuickWindow* Application::rootWindow() const
{
    if (!m_engine || m_engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
}

} // namespace korvantis
