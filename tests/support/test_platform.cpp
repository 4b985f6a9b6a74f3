#include "test_platform.h"

#include "qml_scene.h"

using namespace Qt::StringLiterals;

namespace korvantis::test {

TestApplication::TestApplication(const QString& envFile)
{
    Platform platform;
    platform.preferences = std::make_unique<PreferencesStore>(m_dir.filePath(u"prefs.ini"_s));
    auto secureStore = std::make_unique<MemorySecureStore>();
    m_secureStore = secureStore.get();
    platform.secureStore = std::move(secureStore);
    auto urlOpener = std::make_unique<FakeUrlOpener>();
    m_urlOpener = urlOpener.get();
    platform.urlOpener = std::move(urlOpener);
    platform.clipboard = std::make_unique<Clipboard>();
    auto channels = std::make_unique<FakeNativeChannels>();
    m_nativeChannels = channels.get();
    platform.nativeChannels = std::move(channels);
    platform.dataFolder = m_dir.filePath(u"data"_s);
    const QString path = envFile.isEmpty() ? m_dir.filePath(u"missing.env"_s) : envFile;
    m_app = std::make_unique<Application>(path, std::move(platform));
    setDefaultSceneServices(m_app->servicesHolder());
}

TestApplication::~TestApplication()
{
    setDefaultSceneServices(nullptr);
}

} // namespace korvantis::test
