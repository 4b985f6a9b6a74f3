#pragma once

// The throwaway local backend the ctest fixture `localbackend` starts
// (korvantis_requires_local_backend in CMake); its values come from
// $KORVANTIS_LOCALBACKEND_DIR/client.env. All calls here are synchronous and meant for tests.
//
//   std::unique_ptr<LiveBackend> m_backend;
//   void initTestCase() { KORVANTIS_LIVE_BACKEND(m_backend); }
//   ...
//   TestApplication app(m_backend->appEnvFile());          // the app's backend is the live one
//   QCoro::waitFor(app.app()._initializeCoreServices());
//   const QString profileId = m_backend->sql(u"select id from profiles limit 1"_s).value();

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <optional>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis::test {

class LiveBackend
{
public:
    // The backend of $KORVANTIS_LOCALBACKEND_DIR. Null with an empty problem when the variable
    // is not set (the caller skips), null with a problem when client.env is unusable.
    static std::unique_ptr<LiveBackend> load(QString* problem);

    QUrl url() const { return m_url; }
    QString anonKey() const { return m_anonKey; }
    QString serviceRoleKey() const { return m_serviceRoleKey; }
    // Every KEY=VALUE line of client.env.
    const QHash<QString, QString>& values() const { return m_values; }

    // Options for a client as the app makes it (anon key, no automatic refresh).
    supabase::ClientOptions options() const;
    std::unique_ptr<supabase::Client> makeClient() const;
    // A client with the service role key: bypasses row-level security, for arranging rows.
    std::unique_ptr<supabase::Client> makeServiceClient() const;

    // A .env file with only SUPABASE_URL and SUPABASE_ANON_KEY, for TestApplication (made once,
    // removed with this object).
    QString appEnvFile() const;

    // Runs SQL through psql as the database owner. The value is psql's unaligned, tuples-only
    // output, trimmed (rows separated by '\n', columns by '|'); the error is psql's message.
    supabase::Result<QString> sql(const QString& statements) const;

    // A service-role call of a test hook: GET|POST /__test/<path>. The answer's JSON.
    supabase::Result<QJsonValue> hook(const QByteArray& method, const QString& path,
                                      const QJsonObject& body = {}) const;
    // The latest one-time code mailed to the address (empty when none).
    QString lastOtp(const QString& email) const;
    // Approves the pending launcher request with the nonce (none: the newest) for the username;
    // the bound profile id.
    supabase::Result<QString> approve(const std::optional<QString>& nonce,
                                      const QString& username) const;

    // A new profile with a unique username (and its auth user): the profile id. The username
    // comes back through *username when given.
    supabase::Result<QString> createProfile(QString* username = nullptr) const;

    // Signs the client in as a new auth user (a unique address and its mailed code): the auth
    // user id, or "" on failure. No profile is made.
    QString signInNewUser(supabase::Client& client) const;

    // sql() and createProfile() for arranging rows: the value, or "" after a warning with the
    // error (the test's own checks then fail on the missing rows).
    QString sqlOrWarn(const QString& statements) const;
    QString createProfileOrWarn(QString* username = nullptr) const;

private:
    QUrl m_url;
    QString m_anonKey;
    QString m_serviceRoleKey;
    QHash<QString, QString> m_values;
    mutable std::unique_ptr<QTemporaryDir> m_envDir;
};

// Runs a task to completion on a nested event loop; unlike QCoro::waitFor it takes results
// without a default constructor, such as supabase::Result<T>.
template <typename T> T awaitResult(QCoro::Task<T>&& task)
{
    std::optional<T> out;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        out.emplace(co_await task);
        loop.quit();
    };
    runner();
    if (!out)
        loop.exec();
    return std::move(*out);
}

// Unique values so that tests sharing the database never see each other's rows.
QString uniqueSuffix();   // 12 hex digits
QString uniqueEmail();    // user_<suffix>@example.test
QString uniqueUsername(); // t_<suffix>

} // namespace korvantis::test

// In initTestCase(): loads the backend into `member` or skips/fails the test case.
#define KORVANTIS_LIVE_BACKEND(member)                                                             \
    do {                                                                                           \
        QString liveBackendProblem;                                                                \
        member = ::korvantis::test::LiveBackend::load(&liveBackendProblem);                        \
        if (!member && liveBackendProblem.isEmpty())                                               \
            QSKIP("KORVANTIS_LOCALBACKEND_DIR is not set: no local backend to test against");      \
        if (!member)                                                                               \
            QFAIL(qPrintable(liveBackendProblem));                                                 \
    } while (false)
