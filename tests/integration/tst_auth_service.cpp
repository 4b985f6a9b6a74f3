/*
 * Checks how an installation gets and keeps its id in the secure store, and how the account list,
 * approval requests, sign-out and sessions of AuthService build on that. Most tests start an
 * application through makeApp, which connects it to the live backend, to a fake HTTP server that
 * records requests, or to no backend at all. A new application starts with a secure store of its
 * own and so gets a new installation id, which keeps the accounts of one test out of the next
 * although the live backend is shared. The last tests follow the session as the held account
 * changes, down to the presence rows written under it.
 */
#include "data/auth_service.h"
#include "fake_http_server.h"
#include "features/chat/screen/notification_visibility_tracker.h"
#include "live_backend.h"
#include "message_collector.h"
#include "services_context.h"
#include "test_platform.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using korvantis::test::FakeHttpServer;
using korvantis::test::TestApplication;

namespace {

// The third group must start with 4, the UUID version, and the fourth with 8, 9, a or b, the
// variant. Capital letters do not match, and the anchors rule out any text around the id.
const QRegularExpression
    UuidV4(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
const QString IdKey = QString::fromLatin1(InstallationIdKey);

// A secure store whose every call takes a while, so that concurrent callers overlap.
class SlowSecureStore final : public SecureStore
{
public:
    QCoro::Task<Reply> get(QString key) override
    {
        // The wait comes before the read, so callers started together all find the store empty. If
        // they did not share the work, each would go on to write an id of its own.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        const auto it = values.constFind(key);
        // A missing key is a successful reply without a value, which keeps "nothing stored" apart
        // from a store that failed.
        co_return Reply{true, it == values.cend() ? std::nullopt : std::optional(*it), {}};
    }
    QCoro::Task<Reply> set(QString key, QString value) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // Counted after the wait, so the figure stands for finished writes.
        ++writes;
        values.insert(key, value);
        co_return Reply{};
    }
    QCoro::Task<Reply> remove(QString key) override
    {
        // Unlike get and set, removal does not wait.
        values.remove(key);
        co_return Reply{};
    }

    QHash<QString, QString> values;
    int writes = 0;
};

} // namespace

class TestAuthService : public QObject
{
    Q_OBJECT

private:
    // Set once in initTestCase and shared by the tests, so profiles and requests made by one test
    // are still there for the next.
    std::unique_ptr<test::LiveBackend> m_backend;
    QTemporaryDir m_envDir;

    // An application whose backend client talks to `url` (none: no backend client).
    std::unique_ptr<TestApplication> makeApp(const QUrl& url = {})
    {
        // Stays empty when no URL is given; the application then starts without a backend client
        // and warns about the environment file.
        QString envFile;
        if (url == m_backend->url()) {
            envFile = m_backend->appEnvFile();
        } else if (url.isValid()) {
            // Named by port, so fake servers on different ports get different files. If a port
            // comes up again, opening for writing replaces the old content.
            envFile = m_envDir.filePath(u"%1.env"_s.arg(url.port()));
            // The QFile lives only in this branch, so its content is written out and closed before
            // the application gets the path.
            QFile file(envFile);
            if (!file.open(QIODevice::WriteOnly))
                return nullptr;
            file.write("SUPABASE_URL=" + url.toString().toUtf8() + "\nSUPABASE_ANON_KEY=anon\n");
        }
        auto app = std::make_unique<TestApplication>(envFile);
        // Must be set before the services start, since that is when the warning comes. Qt Test
        // also fails the test if an ignored message never appears, so this checks the warning too.
        if (!url.isValid())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"environment file"_s));
        // Start-up is asynchronous; waiting here gives callers an application whose services are
        // ready to use.
        QCoro::waitFor(app->app()._initializeCoreServices());
        return app;
    }

    // Binds a fresh profile to the app's installation the way the mobile app's approval does.
    QString bindNewProfile(const ServicesContext& services, QString* username)
    {
        // The nonce ties the steps together: the request stores it for this installation, and the
        // approval names it along with the username. Any failure gives an empty id. `username`
        // must not be null, as it is read again for the approval.
        const QString nonce = test::uniqueSuffix();
        const auto created = m_backend->createProfile(username);
        if (!created.ok())
            return {};
        // This stops on a secure store failure only. A call the backend refuses still counts as
        // ok, and shows up in the approval, which then finds no request.
        if (!test::awaitResult(AuthService::createAuthRequest(services, nonce)).ok())
            return {};
        const auto approved = m_backend->approve(nonce, *username);
        return approved.ok() ? approved.value() : QString();
    }

private Q_SLOTS:
    void initTestCase() { KORVANTIS_LIVE_BACKEND(m_backend); }

    void installationIdIsMadeOnceAndKept()
    {
        // Runs without a backend, which shows that the id is made locally.
        auto app = makeApp();
        const ServicesContext services(app->app());
        const auto first = test::awaitResult(AuthService::getInstallationId(services));
        QVERIFY(first.ok());
        QVERIFY2(UuidV4.match(first.value()).hasMatch(), qPrintable(first.value()));
        QCOMPARE(app->secureStore().values().value(IdKey), first.value());
        const auto second = test::awaitResult(AuthService::getInstallationId(services));
        QCOMPARE(second.value(), first.value());
    }

    void storedInstallationId_data()
    {
        QTest::addColumn<QString>("stored");
        // `replaced` covers two expectations at once: the id differs from the stored text, and it
        // has the UUID form. For "not-a-uuid" both are false, because the text comes back
        // unchanged and does not match the pattern.
        QTest::addColumn<bool>("replaced");
        QTest::newRow("empty text counts as missing") << QString(u""_s) << true;
        QTest::newRow("any other text is kept") << u"not-a-uuid"_s << false;
    }
    void storedInstallationId()
    {
        QFETCH(QString, stored);
        QFETCH(bool, replaced);
        auto app = makeApp();
        const ServicesContext services(app->app());
        // Stored before the first call for the id, so the service meets this text as if an earlier
        // run had left it.
        QCoro::waitFor(app->secureStore().set(IdKey, stored));
        const auto id = test::awaitResult(AuthService::getInstallationId(services));
        QVERIFY(id.ok());
        QCOMPARE(id.value() != stored, replaced);
        QCOMPARE(UuidV4.match(id.value()).hasMatch(), replaced);
        // Whether kept or replaced, the id handed out and the id in the store must be the same.
        QCOMPARE(app->secureStore().values().value(IdKey), id.value());
    }

    void concurrentFirstCallsMakeOneId()
    {
        SlowSecureStore slowStore;
        SlowSecureStore* store = &slowStore;
        // Finding the id needs nothing but the store, so the other two services can stay null.
        const ServicesContext services(nullptr, nullptr, store);

        // QCoro tasks start running when they are called, not when they are awaited, so all three
        // calls are under way before the first result is collected.
        auto first = AuthService::getInstallationId(services);
        auto second = AuthService::getInstallationId(services);
        auto third = AuthService::getInstallationId(services);
        const QString a = test::awaitResult(std::move(first)).value();
        const QString b = test::awaitResult(std::move(second)).value();
        const QString c = test::awaitResult(std::move(third)).value();
        QVERIFY(UuidV4.match(a).hasMatch());
        QCOMPARE(b, a);
        QCOMPARE(c, a);
        // Equal ids alone would not rule out repeated writes of the same value, so the writes are
        // counted too.
        QCOMPARE(store->writes, 1);
        QCOMPARE(store->values.value(IdKey), a);
    }

    // Only the store's own failure reaches the caller; no backend call is made without an id.
    void secureStoreFailurePropagates()
    {
        // The server is there to record requests; its answers do not matter, as none should be
        // asked for.
        FakeHttpServer server(
            [](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{}; });
        auto app = makeApp(server.url());
        const ServicesContext services(app->app());
        // Switched on after start-up, so the failure hits the calls below and not the
        // application's own start.
        app->secureStore().setFailure(u"locked"_s);

        const auto id = test::awaitResult(AuthService::getInstallationId(services));
        QVERIFY(!id.ok());
        // The code names the kind of failure, while the store's own text stays readable in the
        // message.
        QCOMPARE(id.error().code, u"secure_store"_s);
        QVERIFY(id.error().message.contains(u"locked"_s));
        // These three calls need the installation id first, so they return the store's error
        // instead of hiding it as they do a failed backend call.
        QCOMPARE(test::awaitResult(AuthService::checkLauncherAccounts(services)).error().code,
                 u"secure_store"_s);
        QCOMPARE(test::awaitResult(AuthService::createAuthRequest(services, u"n"_s)).error().code,
                 u"secure_store"_s);
        QCOMPARE(test::awaitResult(AuthService::registerGoogleAccount(services, u"u"_s, u"p"_s))
                     .error()
                     .code,
                 u"secure_store"_s);
        // The server was running before the application, so the empty list covers start-up as
        // well.
        QVERIFY(server.requests().isEmpty());
    }

    void approvedAccountIsListed()
    {
        auto app = makeApp(m_backend->url());
        const ServicesContext services(app->app());
        // Shows that nothing is bound to the new installation yet, so the one account found below
        // must come from the approval.
        QCOMPARE(test::awaitResult(AuthService::checkLauncherAccounts(services)).value(),
                 QVariantList{});

        QString username;
        const QString profileId = bindNewProfile(services, &username);
        QVERIFY(!profileId.isEmpty());
        const auto accounts = test::awaitResult(AuthService::checkLauncherAccounts(services));
        QVERIFY(accounts.ok());
        QCOMPARE(accounts.value().size(), 1);
        const QVariantMap row = accounts.value().constFirst().toMap();
        QCOMPARE(row.value(u"profile_id"_s).toString(), profileId);
        QCOMPARE(row.value(u"username"_s).toString(), username);
        QCOMPARE(row.value(u"login_type"_s).toString(), u"korvantis"_s);
        // The request is looked up by the id in the secure store, which shows that the service
        // sent that same id.
        const QString device = m_backend
                                   ->sql(u"SELECT device_name FROM public.launcher_auth_requests "
                                         "WHERE installation_id = '%1'"_s.arg(
                                             app->secureStore().values().value(IdKey)))
                                   .value();
        // The request was made without a device name, and this is the text recorded for it.
        QCOMPARE(device, u"Unknown Device"_s);
    }

    void accountAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // `logged` tells whether a warning must appear or must not; `rows` is the size of the list
        // the caller gets.
        QTest::addColumn<bool>("logged");
        QTest::addColumn<int>("rows");
        // Valid JSON that is not a list gives an empty list without a warning, as the next two
        // rows also show.
        QTest::newRow("null") << 200 << QByteArray("null") << false << 0;
        QTest::newRow("object") << 200 << QByteArray(R"({"profile_id":"p"})") << false << 0;
        QTest::newRow("text") << 200 << QByteArray(R"("p")") << false << 0;
        // One bad element discards the whole answer: the first entry is a proper object, yet the
        // caller gets 0 rows, not 1.
        QTest::newRow("list with a non-object")
            << 200 << QByteArray(R"([{"profile_id":"p"},1])") << true << 0;
        // A backend error is logged and reaches the caller as an empty list, not as a failure.
        QTest::newRow("backend error") << 500 << QByteArray(R"({"message":"boom"})") << true << 0;
        QTest::newRow("list") << 200 << QByteArray(R"([{"profile_id":"p"},{"profile_id":"q"}])")
                              << false << 2;
    }
    void accountAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, logged);
        QFETCH(int, rows);
        // The handler refers to the fetched values, which are declared before the server and so
        // outlive it.
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{status, body, 0};
        });
        auto app = makeApp(server.url());
        const ServicesContext services(app->app());
        // Both branches check something: an expected warning that stays away fails the test, and
        // so does an unexpected one.
        if (logged)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^RPC Error checking launcher accounts: "_s));
        else
            QTest::failOnWarning(QRegularExpression(u"RPC Error"_s));
        const auto accounts = test::awaitResult(AuthService::checkLauncherAccounts(services));
        QVERIFY(accounts.ok());
        QCOMPARE(accounts.value().size(), rows);
        // One request in all: start-up sends none to this server, and the error answer is not
        // tried again.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().constFirst().url.path(),
                 u"/rest/v1/rpc/check_launcher_accounts"_s);
        // The whole body is compared, so an extra argument would fail as well. The id is read from
        // the store, where this very call has just put it.
        QCOMPARE(QJsonDocument::fromJson(server.requests().constFirst().body).object(),
                 (QJsonObject{{u"p_installation_id"_s, app->secureStore().values().value(IdKey)}}));
    }

    void failedProcedureCallsAreSwallowed()
    {
        auto app = makeApp(m_backend->url());
        const ServicesContext services(app->app());
        // A nonce longer than the procedure accepts.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^RPC Error creating auth request: "_s));
        QVERIFY(
            test::awaitResult(AuthService::createAuthRequest(services, QString(100, u'n'))).ok());
        // Without the auth user's own session.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^RPC Error registering Google account: "_s));
        QVERIFY(test::awaitResult(AuthService::registerGoogleAccount(services, test::uniqueSuffix(),
                                                                     test::uniqueSuffix()))
                    .ok());
    }

    void withoutBackendClient()
    {
        auto app = makeApp();
        const ServicesContext services(app->app());
        // A missing client is treated like a failed call: a warning, and an empty list.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^RPC Error checking launcher accounts: "_s));
        QCOMPARE(test::awaitResult(AuthService::checkLauncherAccounts(services)).value(),
                 QVariantList{});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^RPC Error creating auth request: "_s));
        QVERIFY(test::awaitResult(AuthService::createAuthRequest(services, u"n"_s)).ok());
        // Sign-out fails and keeps the id.
        const QString id = test::awaitResult(AuthService::getInstallationId(services)).value();
        // Sign-out does report its failure, unlike the calls above, so a caller can tell that the
        // installation is still bound under its old id.
        QVERIFY(!test::awaitResult(AuthService::signOutLauncher(services)).ok());
        QCOMPARE(app->secureStore().values().value(IdKey), id);
    }

    void emailCodeAccountIsRegistered()
    {
        auto app = makeApp(m_backend->url());
        const ServicesContext services(app->app());
        supabase::Client* client = app->app().backend();
        QVERIFY(client);
        const QString email = test::uniqueEmail();
        QVERIFY(test::awaitResult(client->auth().signInWithOtp(email)).ok());
        // The code is the one last sent to this address. Verifying it signs the client in, and the
        // registration below depends on that session.
        const auto session = test::awaitResult(
            client->auth().verifyOtp(email, m_backend->lastOtp(email), supabase::OtpType::Email));
        QVERIFY(session.ok());
        const QString userId = session.value().user.id;
        // The profile gets an id from the database that differs from the auth user's id, so the
        // checks below would notice if the two were swapped.
        const auto profileId = m_backend->sql(
            u"INSERT INTO public.profiles (username, auth_user_id, user_id) "
            "VALUES ('%1', '%2', '%2') RETURNING id"_s.arg(test::uniqueUsername(), userId));
        QVERIFY2(profileId.ok(), qPrintable(profileId.error().message));

        // Success here proves little, as a refused call also counts as ok; the account list below
        // shows that the registration took hold.
        QVERIFY(test::awaitResult(
                    AuthService::registerGoogleAccount(services, userId, profileId.value()))
                    .ok());
        const auto accounts = test::awaitResult(AuthService::checkLauncherAccounts(services));
        QCOMPARE(accounts.value().size(), 1);
        const QVariantMap row = accounts.value().constFirst().toMap();
        QCOMPARE(row.value(u"profile_id"_s).toString(), profileId.value());
        QCOMPARE(row.value(u"auth_user_id"_s).toString(), userId);
        QCOMPARE(row.value(u"login_type"_s).toString(), u"google"_s);
    }

    void signOutForgetsTheInstallation()
    {
        auto app = makeApp(m_backend->url());
        const ServicesContext services(app->app());
        QString username;
        QVERIFY(!bindNewProfile(services, &username).isEmpty());
        const QString oldId = test::awaitResult(AuthService::getInstallationId(services)).value();
        // Confirms the binding before sign-out; without it, the empty list afterwards would mean
        // nothing.
        QCOMPARE(test::awaitResult(AuthService::checkLauncherAccounts(services)).value().size(), 1);

        QVERIFY(test::awaitResult(AuthService::signOutLauncher(services)).ok());
        QVERIFY(!app->secureStore().values().contains(IdKey));
        // Asking for accounts needs an id, so this call already makes the new one, which has no
        // accounts.
        QCOMPARE(test::awaitResult(AuthService::checkLauncherAccounts(services)).value(),
                 QVariantList{});
        const QString newId = test::awaitResult(AuthService::getInstallationId(services)).value();
        QVERIFY(UuidV4.match(newId).hasMatch());
        // Without this check, an id that was removed and then written back would pass.
        QVERIFY(newId != oldId);
    }

    // Each saved account acts under its own session or none: one approved through the mobile app
    // never under an e-mail account's leftover session, and going back takes that session up.
    void accountsHoldTheirOwnSessions()
    {
        auto app = makeApp(m_backend->url());
        const ServicesContext services(app->app());
        supabase::Client* client = app->app().backend();
        QVERIFY(client);
        const QString first = m_backend->signInNewUser(*client);
        const QString second = m_backend->signInNewUser(*client); // the first one is parked
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // The same id serves as profile and auth user here, so one value names both the account
        // and its session.
        const auto emailAccount = [](const QString& id) {
            return QVariantMap{
                {u"profile_id"_s, id}, {u"auth_user_id"_s, id}, {u"login_type"_s, u"google"_s}};
        };
        QString username;
        // Approval gives the client no session. It is made while the second user is signed in, so
        // there is a leftover session to put away.
        const QString approvedId = bindNewProfile(services, &username);
        QVERIFY(!approvedId.isEmpty());
        const QVariantMap approved{{u"profile_id"_s, approvedId}, {u"login_type"_s, QVariant()}};
        const auto parkedUsers = [&app] {
            // Parked sessions are kept as one JSON object with user ids as keys. A missing entry
            // reads as empty text and gives an empty list, which the check after sign-out relies
            // on.
            const QString text =
                app->secureStore().values().value(QString::fromLatin1("backend_parked_sessions"));
            QStringList users = QJsonDocument::fromJson(text.toUtf8()).object().keys();
            users.sort();
            return users;
        };
        const auto sorted = [](QStringList list) {
            // The ids are different on each run, so both sides are sorted before they are
            // compared.
            list.sort();
            return list;
        };

        QCoro::waitFor(AuthService::holdSessionOf(services, approved));
        QVERIFY(!client->auth().currentSession());
        // The session must leave the store as well as the client's memory.
        QVERIFY(!app->secureStore().values().contains(u"backend_auth_session"_s));
        QCOMPARE(parkedUsers(), sorted({first, second}));

        QCoro::waitFor(AuthService::holdSessionOf(services, emailAccount(first)));
        QCOMPARE(client->auth().currentUser()->id, first);
        // A current user in the client does not show that the backend still accepts the session,
        // so the user is fetched with it.
        QVERIFY(test::awaitResult(client->auth().fetchUser()).ok());
        // Taking up a session moves it out of the parked ones, so it is never both held and
        // parked.
        QCOMPARE(parkedUsers(), QStringList{second});

        QCoro::waitFor(AuthService::holdSessionOf(services, emailAccount(second)));
        QCOMPARE(client->auth().currentUser()->id, second);
        QCOMPARE(parkedUsers(), QStringList{first});

        // The spy starts after the switches above, so it counts the next call alone: holding the
        // account that is already held must not announce a change.
        QSignalSpy changes(&client->auth(), &supabase::Auth::authStateChanged);
        QCoro::waitFor(AuthService::holdSessionOf(services, emailAccount(second)));
        QCOMPARE(changes.size(), 0);

        QVERIFY(test::awaitResult(AuthService::signOutLauncher(services)).ok());
        QVERIFY(!client->auth().currentSession());
        // Sign-out also drops the parked session of the first user, not just the current one.
        QCOMPARE(parkedUsers(), QStringList{});
    }

    // A window holding a username-approved account (no session, saved first) and an e-mail one:
    // presence is written under the id of the account held now, so the e-mail account's
    // session never writes the other account's row (which the backend refuses).
    void presenceFollowsTheHeldAccount()
    {
        auto app = makeApp(m_backend->url());
        const ServicesContext services(app->app());
        supabase::Client* client = app->app().backend();
        QVERIFY(client);
        QString username;
        const QString approvedId = bindNewProfile(services, &username);
        QVERIFY(!approvedId.isEmpty());
        const QString emailId = m_backend->signInNewUser(*client);
        QVERIFY(!emailId.isEmpty());
        // The profile is given the auth user's own id, so presence under the e-mail account and
        // its session refer to the same user.
        m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%2')"_s.arg(
                emailId, test::uniqueUsername()));
        QVERIFY(
            test::awaitResult(AuthService::registerGoogleAccount(services, emailId, emailId)).ok());
        const QVariantMap approved{{u"profile_id"_s, approvedId}, {u"login_type"_s, QVariant()}};
        const QVariantMap email{{u"profile_id"_s, emailId},
                                {u"auth_user_id"_s, emailId},
                                {u"login_type"_s, u"google"_s}};
        // Gives the chat of a user who is online. "none" stands for three cases: no presence row,
        // a row marked offline, or an online row without a chat.
        const auto online = [this](const QString& id) {
            return m_backend->sqlOrWarn(
                u"SELECT coalesce((SELECT current_chat_id FROM public.user_presence "
                "WHERE user_id = '%1' AND online), 'none')"_s.arg(id));
        };

        // Created before the tracker, so it catches the tracker's messages from the first write
        // on.
        test::MessageCollector log;
        // With a beat every 200 ms, the two further writes awaited below take about 0.4 seconds,
        // well within the 5 seconds that Qt Test waits by default.
        NotificationVisibilityTracker tracker(
            {.services = services,
             .savedAccountId = {},
             .heartbeatInterval = std::chrono::milliseconds(200)});
        QSignalSpy writes(&tracker, &NotificationVisibilityTracker::presenceWritten);
        QCoro::waitFor(AuthService::holdSessionOf(services, approved));
        tracker.setActiveCommunityChat(u"chat-a"_s);
        QTRY_COMPARE(online(approvedId), u"chat-a"_s);

        // The tracker is not told about the switch; it has to find the new account by itself at
        // its next write.
        QCoro::waitFor(AuthService::holdSessionOf(services, email));
        QCOMPARE(sessionUserId(client), emailId);
        tracker.setActiveCommunityChat(u"chat-b"_s);
        QTRY_COMPARE(online(emailId), u"chat-b"_s);
        // No chat is set between this count and the next check, so the additional writes come from
        // the heartbeat.
        const qsizetype written = writes.size();
        QTRY_VERIFY(writes.size() >= written + 2); // heartbeats under the same session
        // A failed write would show up in the log and not in the rows, so the collected messages
        // are searched for it.
        QVERIFY2(!log.joined().contains(u"[Presence] upsert failed"_s), qPrintable(log.joined()));
        // Named with the chat that is active now; afterwards the account no longer shows as online
        // in any chat.
        tracker.clearActiveCommunityChat(u"chat-b"_s);
        QTRY_COMPARE(online(emailId), u"none"_s);
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
