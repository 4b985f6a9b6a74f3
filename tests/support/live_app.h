#pragma once

// The application on the local backend, for live view tests:
//
//   m_app = startLiveApp(*m_backend);
//   m_userId = signInNewProfile(*m_backend, m_app->app());
//   QVERIFY(!m_userId.isEmpty());

#include "live_backend.h"
#include "test_platform.h"

#include <memory>

namespace korvantis::test {

// An application whose backend is the live one: test-mode paths, the UI runtime prepared, its
// core services started.
std::unique_ptr<TestApplication> startLiveApp(const LiveBackend& backend);

// Signs the application's client in as a new user and gives that user a profile named
// "ava_<suffix>": the user id, or "" after a warning when a step fails.
QString signInNewProfile(const LiveBackend& backend, Application& app);

} // namespace korvantis::test
