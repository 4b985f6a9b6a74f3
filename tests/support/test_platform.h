#pragma once

#include "application.h"
#include "fake_native_channels.h"
#include "fake_url_opener.h"

#include <QTemporaryDir>
#include <memory>

namespace korvantis::test {

// An Application over fakes: memory secure store, preferences in a temporary file, a recording
// URL opener and a host side under the test's control. The fakes stay reachable for checks.
class TestApplication
{
public:
    // envFile: the .env path the application reads (may be missing).
    // Its context becomes the one QML scenes hand to their screens.
    explicit TestApplication(const QString& envFile = QString());
    ~TestApplication();

    Application& app() { return *m_app; }
    MemorySecureStore& secureStore() { return *m_secureStore; }
    FakeUrlOpener& urlOpener() { return *m_urlOpener; }
    FakeNativeChannels& nativeChannels() { return *m_nativeChannels; }
    const QTemporaryDir& dir() const { return m_dir; }

private:
    QTemporaryDir m_dir;
    MemorySecureStore* m_secureStore = nullptr;
    FakeUrlOpener* m_urlOpener = nullptr;
    FakeNativeChannels* m_nativeChannels = nullptr;
    std::unique_ptr<Application> m_app;
};

} // namespace korvantis::test
