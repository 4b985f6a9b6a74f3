// The login screen's state and view against a scripted backend: the e-mail code request, the
// account enrichment, the privacy gate, the store failure, and the slide and username flows up
// to the poll (the poll's end against the real backend is in tst_launcher_login_live).
#include "features/signin/launcher_login_screen.h"
#include "message_collector.h"
#include "test_platform.h"

#include <QAbstractHttpServer>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using korvantis::LauncherLoginScreenState;

namespace {

// Answers the few backend paths the login screen uses, as scripted by the test, and records
// what it was sent.
class FakeBackend final : public QAbstractHttpServer
{
public:
    // Status for the code-sending path. The body's "success" flag is true for 200 alone, so a
    // scripted 201 is a 2xx answer that still says false.
    int otpStatus = 200;
    QJsonArray launcherAccounts;
    QHash<QString, QJsonObject> profiles; // by id
    QList<QJsonObject> otpBodies;
    QList<QJsonObject> notificationBodies;
    QList<QJsonObject> authRequests;
    // Counts calls to the account check. The load and the approval poll both end up here, so tests
    // read it to prove that a request did or did not happen.
    int accountChecks = 0;
    int profileQueries = 0;

    // Puts both the script and the records back to their start values. A new member has to be
    // added here too, or one test's data leaks into the next.
    void reset()
    {
        otpStatus = 200;
        launcherAccounts = {};
        profiles.clear();
        otpBodies.clear();
        notificationBodies.clear();
        authRequests.clear();
        accountChecks = 0;
        profileQueries = 0;
    }

protected:
    // Matches on the path alone, not on the HTTP method. Bodies are stored before the answer goes
    // out, so a test that has seen the reply can read what was sent.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        const QString path = request.url().path();
        // A request with no body or with invalid JSON gives an empty object here, so the GET for
        // profiles passes through without a special case.
        const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
        if (path == u"/functions/v1/send-desktop-otp"_s) {
            otpBodies.append(body);
            respond(responder, otpStatus, QJsonObject{{u"success"_s, otpStatus == 200}});
        } else if (path == u"/functions/v1/send-launcher-auth-notification"_s) {
            notificationBodies.append(body);
            respond(responder, 200, QJsonObject{});
        } else if (path == u"/rest/v1/rpc/check_launcher_accounts"_s) {
            ++accountChecks;
            respond(responder, 200, launcherAccounts);
        } else if (path == u"/rest/v1/rpc/create_launcher_auth_request"_s) {
            authRequests.append(body);
            // This call is answered with 204 and no body, so the client must accept an empty reply
            // as success.
            responder.write(QHttpServerResponder::StatusCode::NoContent);
        } else if (path == u"/rest/v1/profiles"_s) {
            ++profileQueries;
            // The filter arrives as an operator and a value in one string: "eq.p1" loses its first
            // three characters and leaves "p1".
            const QString id = request.query().queryItemValue(u"id"_s).mid(3); // eq.<id>
            QJsonArray rows;
            // An unknown id answers 200 with an empty list rather than an error, which is how the
            // "no profile" cases are produced.
            if (profiles.contains(id))
                rows.append(profiles.value(id));
            respond(responder, 200, rows);
        } else {
            // A path outside the script gets a 404, so a flow that starts to use a new endpoint
            // sees a failure instead of an empty success.
            respond(responder, 404, QJsonObject{{u"message"_s, u"not found"_s}});
        }
        // True is returned for unknown paths as well, since each branch has written its own
        // answer; missingHandler is therefore left empty.
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    // Takes an array or an object; any other JSON value would be sent as an empty object, because
    // toObject() falls back to that. The cast lets a test script a status as a plain int.
    static void respond(QHttpServerResponder& responder, int status, const QJsonValue& value)
    {
        const QByteArray data = value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                                : QJsonDocument(value.toObject()).toJson();
        responder.write(data, "application/json",
                        static_cast<QHttpServerResponder::StatusCode>(status));
    }
};

// Builds an account map from key and value pairs. A key given twice keeps its last value.
QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap map;
    for (const auto& [key, value] : values)
        map.insert(key, value);
    return map;
}

// A valid variant holding a null pointer, so isNull() is true while the key is still present in
// the map. It stands for a field that exists but has no value.
const QVariant Null = QVariant::fromValue(nullptr);

// Shortens the waits so that the timed flows finish quickly. The fixed waits in the tests are
// chosen against these numbers, so change them together: 120 ms must stay well above the sheet
// delay of 30 ms, and 150 ms must cover one poll.
LauncherLoginScreenState::Timings fastTimings()
{
    LauncherLoginScreenState::Timings timings;
    timings.poll = 150ms;
    timings.privacySheetDelay = 30ms;
    timings.connectDelay = 10ms;
    timings.loggingInDelay = 10ms;
    return timings;
}

} // namespace

// The backend and the application are built once and shared by all tests; the screen state is made
// anew in each. Server and client run in the same thread, so a reply can arrive only while the
// event loop turns, which QCoro::waitFor, the QTRY macros and QTest::qWait all see to. A blocking
// wait without an event loop would hang the request.
class TestLauncherLogin : public QObject
{
    Q_OBJECT

private:
    // Declared before the application, so it is destroyed after it and the client never outlives
    // the server object it talks to.
    FakeBackend m_backend;
    // Kept as a member because the directory is deleted with this object; a local in initTestCase
    // would take the settings file away at the end of that function.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<korvantis::test::TestApplication> m_app;

    korvantis::ServicesContext services() { return korvantis::ServicesContext(m_app->app()); }

    // Returns a state on which no flow has started, with the short timings already in place. Tests
    // start the account load themselves, after scripting the backend.
    std::unique_ptr<LauncherLoginScreenState> makeState()
    {
        auto state =
            std::make_unique<LauncherLoginScreenState>(korvantis::ServicesContext(m_app->app()));
        state->setTimings(fastTimings());
        return state;
    }

private Q_SLOTS:
    // The order matters: the server must listen before its port can be written to the settings
    // file, and the file must be complete before the application is built from its path.
    void initTestCase()
    {
        // Sends the standard paths to test locations, so the run does not touch the user's own
        // settings and data. It comes first, before anything can ask for a path.
        QStandardPaths::setTestModeEnabled(true);
        korvantis::Application::prepareUiRuntime();
        // Port 0 lets the system pick a free one, so parallel runs do not collide. listen()
        // returns 0 when it fails.
        const quint16 port = m_backend.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        m_dir = std::make_unique<QTemporaryDir>();
        QFile env(m_dir->filePath(u"client.env"_s));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("SUPABASE_URL=http://127.0.0.1:" + QByteArray::number(port) +
                  "\nSUPABASE_ANON_KEY=test-anon-key\n");
        // Closing flushes the buffered text; without it the application could read an empty file.
        env.close();
        m_app = std::make_unique<korvantis::test::TestApplication>(env.fileName());
        QCoro::waitFor(m_app->app()._initializeCoreServices());
        QVERIFY(m_app->app().backend());
    }

    // Qt Test runs this before each test function and before each data row, so a failure or a
    // refused link scripted by one case does not reach the next.
    void init()
    {
        m_backend.reset();
        m_app->secureStore().setFailure({});
        m_app->urlOpener().answer = true;
        m_app->urlOpener().opened.clear();
    }

    // The application is taken down here, while the backend still exists, rather than being left
    // to the destructor of the test object.
    void cleanupTestCase() { m_app.reset(); }

    // Only an address holding "@" is sent, trimmed; exactly status 200 opens the code screen.
    void emailCodeRequest_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentEmail"); // empty: nothing sent
        QTest::addColumn<QString>("snackBar");  // empty: none; else its start
        QTest::newRow("empty") << u""_s << 200 << u""_s << u"Please enter a valid email address"_s;
        QTest::newRow("blank") << u"   "_s << 200 << u""_s
                               << u"Please enter a valid email address"_s;
        QTest::newRow("no at sign")
            << u"ava.example.com"_s << 200 << u""_s << u"Please enter a valid email address"_s;
        QTest::newRow("trimmed") << u"  ava@example.com \t"_s << 200 << u"ava@example.com"_s
                                 << u""_s;
        // Pins how loose the check is: the text needs an "@" and nothing around it.
        QTest::newRow("only an at sign passes") << u"@"_s << 200 << u"@"_s << u""_s;
        // 201 counts as success for HTTP, so it gets past the client and fails on the screen's own
        // comparison with 200. That is why its text differs from the 400 and 500 rows, where the
        // client itself raises the error.
        QTest::newRow("201 is a failure")
            << u"a@b"_s << 201 << u"a@b"_s
            << u"Error sending OTP: Exception: Failed to send OTP: 201"_s;
        QTest::newRow("400 from the client")
            << u"a@b"_s << 400 << u"a@b"_s << u"Error sending OTP: 400"_s;
        QTest::newRow("500 from the client")
            << u"a@b"_s << 500 << u"a@b"_s << u"Error sending OTP: 500"_s;
    }
    void emailCodeRequest()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, sentEmail);
        QFETCH(QString, snackBar);
        m_backend.otpStatus = status;
        auto state = makeState();
        QSignalSpy opened(state.get(), &LauncherLoginScreenState::otpSent);
        QSignalSpy snacks(state.get(), &LauncherLoginScreenState::snackBarRequested);

        // Returns when the coroutine has ended, so the counts below are final and need no retrying
        // compare.
        QCoro::waitFor(state->_sendDesktopOtp(typed));

        QCOMPARE(m_backend.otpBodies.size(), sentEmail.isEmpty() ? 0 : 1);
        if (!sentEmail.isEmpty())
            QCOMPARE(m_backend.otpBodies.constFirst(), QJsonObject({{u"email"_s, sentEmail}}));
        // Exactly one of the two signals may fire: either the code screen opens or a message is
        // shown, never both.
        if (snackBar.isEmpty()) {
            QCOMPARE(snacks.size(), 0);
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.constFirst().constFirst().toString(), sentEmail);
        } else {
            QCOMPARE(opened.size(), 0);
            QCOMPARE(snacks.size(), 1);
            const QString shown = snacks.constFirst().at(0).toString();
            // Compared by its start only, since the client's own error text may go on after the
            // status.
            QVERIFY2(shown.startsWith(snackBar), qPrintable(shown));
            QCOMPARE(snacks.constFirst().at(1).toInt(), 4000);
        }
        // The flag must fall on the refused, failed and successful paths alike, or the button
        // would stay blocked.
        QVERIFY(!state->isSendingOtp());
    }

    // While a request runs the button's action does nothing.
    void emailCodeRequestRunsOnce()
    {
        auto state = makeState();
        QSignalSpy opened(state.get(), &LauncherLoginScreenState::otpSent);
        // The flag is up as soon as the call returns, and no reply can arrive before the event
        // loop runs, so the second call below surely lands while the first is in flight.
        state->sendDesktopOtp(u"a@b"_s);
        QVERIFY(state->isSendingOtp());
        state->sendDesktopOtp(u"a@b"_s);
        QTRY_COMPARE(opened.size(), 1);
        QTRY_VERIFY(!state->isSendingOtp());
        // Read after the flag has fallen; a second accepted call would have left two bodies here.
        QCOMPARE(m_backend.otpBodies.size(), 1);
    }

    void enrichAccounts_data()
    {
        QTest::addColumn<QVariantMap>("account");
        QTest::addColumn<QJsonObject>("profile"); // empty: no profiles row
        QTest::addColumn<QVariantMap>("expected");
        // The base account for most rows. Its login_type and auth_user_id do not occur in any
        // profile, so they also show that fields outside the overlay survive.
        const QVariantMap saved = row({{u"profile_id"_s, u"p1"_s},
                                       {u"username"_s, u"old"_s},
                                       {u"avatar_url"_s, u"row-avatar"_s},
                                       {u"profile_url"_s, u"row-photo"_s},
                                       {u"banner_url"_s, u"row-banner"_s},
                                       {u"above_name"_s, u"Old Name"_s},
                                       {u"is_verified"_s, false},
                                       {u"login_type"_s, u"google"_s},
                                       {u"auth_user_id"_s, u"auth-1"_s}});
        QTest::newRow("no profile: unchanged") << saved << QJsonObject() << saved;

        QVariantMap overlaid = saved;
        overlaid[u"username"_s] = u"new"_s;
        overlaid[u"avatar_url"_s] = u"p-avatar"_s;
        overlaid[u"profile_url"_s] = u"p-photo"_s;
        overlaid[u"banner_url"_s] = u"p-banner"_s;
        overlaid[u"above_name"_s] = u"New Name"_s;
        overlaid[u"is_verified"_s] = true;
        QTest::newRow("profile wins") << saved
                                      << QJsonObject{{u"id"_s, u"p1"_s},
                                                     {u"username"_s, u"new"_s},
                                                     {u"avatar_url"_s, u"p-avatar"_s},
                                                     {u"profile_url"_s, u"p-photo"_s},
                                                     {u"banner_url"_s, u"p-banner"_s},
                                                     {u"above_name"_s, u"New Name"_s},
                                                     {u"is_verified"_s, true}}
                                      << overlaid;

        // Nulls fall back to the row; the photo falls back to the profile's avatar, never to
        // the row's own photo.
        QVariantMap fallback = saved;
        // Trace: the profile's avatar is "p-avatar" and its photo is null, so the photo becomes
        // "p-avatar" although the row holds "row-photo". The name, banner and verified flag are
        // null in the profile and keep the row's values.
        fallback[u"avatar_url"_s] = u"p-avatar"_s;
        fallback[u"profile_url"_s] = u"p-avatar"_s;
        QTest::newRow("photo from the profile's avatar")
            << saved
            << QJsonObject{{u"id"_s, u"p1"_s},
                           {u"username"_s, QJsonValue()},
                           {u"avatar_url"_s, u"p-avatar"_s},
                           {u"profile_url"_s, QJsonValue()},
                           {u"banner_url"_s, QJsonValue()},
                           {u"above_name"_s, QJsonValue()},
                           {u"is_verified"_s, QJsonValue()}}
            << fallback;

        // With no avatar in the profile either, the avatar stays "row-avatar" and the photo takes
        // that same value, again passing over "row-photo".
        QVariantMap rowAvatar = saved;
        rowAvatar[u"profile_url"_s] = u"row-avatar"_s;
        QTest::newRow("photo from the row's avatar")
            << saved << QJsonObject{{u"id"_s, u"p1"_s}, {u"avatar_url"_s, QJsonValue()}}
            << rowAvatar;

        // Two keys go in and seven come out: the five overlay fields are added as nulls even when
        // neither side has them, so later readers find the keys present.
        QVariantMap bare = row({{u"profile_id"_s, u"p1"_s}, {u"username"_s, u"old"_s}});
        QVariantMap bareExpected = bare;
        bareExpected[u"avatar_url"_s] = Null;
        bareExpected[u"profile_url"_s] = Null;
        bareExpected[u"banner_url"_s] = Null;
        bareExpected[u"above_name"_s] = Null;
        bareExpected[u"is_verified"_s] = Null;
        QTest::newRow("absent everywhere: null")
            << bare << QJsonObject{{u"id"_s, u"p1"_s}} << bareExpected;

        const QVariantMap noId = row({{u"username"_s, u"x"_s}});
        QTest::newRow("no profile id: unchanged") << noId << QJsonObject() << noId;
    }
    void enrichAccounts()
    {
        QFETCH(QVariantMap, account);
        QFETCH(QJsonObject, profile);
        QFETCH(QVariantMap, expected);
        // An empty profile leaves the backend without a row for the id. The query is still made
        // and comes back empty, which differs from an account without an id, where none is sent.
        if (!profile.isEmpty())
            m_backend.profiles.insert(profile.value(u"id"_s).toString(), profile);
        const QVariantList enriched =
            QCoro::waitFor(LauncherLoginScreenState::_enrichAccounts(services(), {account}));
        QCOMPARE(enriched.size(), 1);
        const QVariantMap result = enriched.constFirst().toMap();
        // Catches fields that were added or lost, which the loop below would miss because it looks
        // only at expected keys. Both lists are sorted by key, so comparing them directly is
        // sound.
        QCOMPARE(result.keys(), expected.keys());
        // Nulls can be held in variants of different types, which need not compare equal, so two
        // nulls are accepted as a match. The failure message names the key.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(result.value(it.key()) == it.value() ||
                         (result.value(it.key()).isNull() && it.value().isNull()),
                     qPrintable(it.key()));
        QCOMPARE(m_backend.profileQueries, account.contains(u"profile_id"_s) ? 1 : 0);
    }

    void enrichKeepsOrder()
    {
        // Only the second account has a profile, so one result is passed through and the other
        // overlaid; each must still come back at its own place.
        m_backend.profiles.insert(u"b"_s, {{u"id"_s, u"b"_s}, {u"username"_s, u"bee"_s}});
        const QVariantList enriched = QCoro::waitFor(LauncherLoginScreenState::_enrichAccounts(
            services(), {row({{u"profile_id"_s, u"a"_s}, {u"username"_s, u"ay"_s}}),
                         row({{u"profile_id"_s, u"b"_s}, {u"username"_s, u"old"_s}})}));
        QCOMPARE(enriched.size(), 2);
        QCOMPARE(enriched.at(0).toMap().value(u"username"_s).toString(), u"ay"_s);
        QCOMPARE(enriched.at(1).toMap().value(u"username"_s).toString(), u"bee"_s);
    }

    // Without accounts the policy sheet is asked for after the load; with accounts never.
    void privacySheetAfterLoad_data()
    {
        QTest::addColumn<bool>("withAccount");
        QTest::newRow("no account") << false;
        QTest::newRow("saved account") << true;
    }
    void privacySheetAfterLoad()
    {
        QFETCH(bool, withAccount);
        if (withAccount)
            m_backend.launcherAccounts = {
                QJsonObject{{u"profile_id"_s, u"p1"_s}, {u"username"_s, u"ava"_s}}};
        auto state = makeState();
        QSignalSpy privacy(state.get(), &LauncherLoginScreenState::privacyPolicyRequested);
        // The state counts as loading from construction, before the load is asked for, so a view
        // does not briefly show an empty list.
        QVERIFY(state->isLoadingAccounts());
        state->checkInitialAccounts();
        QTRY_VERIFY(!state->isLoadingAccounts());
        QCOMPARE(state->accounts().size(), withAccount ? 1 : 0);
        QVERIFY(state->showAccountSwitcher());
        // Adding a further account does not ask for the policy again.
        QCOMPARE(state->privacyAccepted(), withAccount);
        if (withAccount) {
            // An absent signal can only be shown by waiting. 120 ms is four times the 30 ms sheet
            // delay set in fastTimings.
            QTest::qWait(120); // nothing asks for the policy
            QCOMPARE(privacy.size(), 0);
        } else {
            QTRY_COMPARE(privacy.size(), 1);
        }
    }

    // An unreadable secure store ends the load with the failure and a retry, not a spinner.
    void storeFailureOffersRetry()
    {
        m_app->secureStore().setFailure(u"keyring locked"_s);
        // Scripted during the failure too, so the empty list below comes from the store and not
        // from a backend without accounts.
        m_backend.launcherAccounts = {QJsonObject{{u"profile_id"_s, u"p1"_s}}};
        auto state = makeState();
        QSignalSpy privacy(state.get(), &LauncherLoginScreenState::privacyPolicyRequested);
        QCoro::waitFor(state->_checkInitialAccounts());
        QVERIFY(!state->isLoadingAccounts());
        QVERIFY(!state->loadError().isEmpty());
        QVERIFY(state->accounts().isEmpty());
        // The store is read before the backend is asked, so a failure there sends no request.
        QCOMPARE(m_backend.accountChecks, 0);

        // The retry uses the same state object, which shows that a successful load clears the
        // earlier error. The policy is not asked for after the failure or after the retry.
        m_app->secureStore().setFailure({});
        QCoro::waitFor(state->_checkInitialAccounts());
        QVERIFY(state->loadError().isEmpty());
        QCOMPARE(state->accounts().size(), 1);
        QCOMPARE(privacy.size(), 0);
    }

    // The view: the gate box until the policy is accepted, then the slider and the code form.
    void privacyGateInView()
    {
        // Created before the engine so that warnings from loading the QML are collected as well.
        korvantis::test::MessageCollector warnings(QtWarningMsg);
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(
            &engine, QUrl(u"qrc:/qt/qml/Korvantis/features/signin/LauncherLoginScreen.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(390, 844);
        // The services are handed over at creation, so the bindings have them when they are first
        // evaluated.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{u"services"_s, QVariant::fromValue(m_app->app().servicesHolder())}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* screen = qobject_cast<QQuickItem*>(object.get());
        // This sets only the visual parent; the unique pointer still owns the screen, and being
        // declared after the window it is destroyed first.
        screen->setParentItem(window.contentItem());
        screen->setSize(window.size());
        window.show();

        // Looks items up by objectName on each call, and yields null while an item does not exist.
        // That is why the first check tests the pointer before its visibility.
        const auto find = [screen](const char* name) {
            return screen->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        QTRY_VERIFY(find("privacyGate") && find("privacyGate")->isVisible());
        QVERIFY(!find("slideSlider")->isVisible());
        QVERIFY(!find("emailForm")->isVisible());
        auto* sheet = screen->findChild<QObject*>(u"privacySheet"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool()); // opened by itself after the load

        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(find("privacyGate")->isVisible()); // closing is no acceptance

        // Triggers the acceptance by name, without a click. The call returns false if the sheet
        // has nothing of that name, so a rename fails here.
        QVERIFY(QMetaObject::invokeMethod(sheet, "accepted"));
        QTRY_VERIFY(find("slideSlider")->isVisible());
        QVERIFY(!find("privacyGate")->isVisible());
        QVERIFY(find("emailForm")->isVisible());
        QVERIFY(find("tryAnotherWay")->isVisible());
        // Destroyed before the messages are read, so warnings raised while the screen is torn down
        // count too.
        object.reset();
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The slide stores a request, opens the link in a non-browser application and polls.
    void slideOpensLinkAndPolls()
    {
        auto state = makeState();
        QCoro::waitFor(state->_handleSlideToLogin());
        QCOMPARE(m_backend.authRequests.size(), 1);
        const QJsonObject request = m_backend.authRequests.constFirst();
        const QString nonce = request.value(u"p_nonce"_s).toString();
        // The nonce is eight lower-case hexadecimal digits, so it needs no escaping in the link.
        QVERIFY(QRegularExpression(u"^[0-9a-f]{8}$"_s).match(nonce).hasMatch());
        QCOMPARE(request.value(u"p_device_name"_s).toString(), u"Unknown Device"_s);

        QCOMPARE(m_app->urlOpener().opened.size(), 1);
        const auto opened = m_app->urlOpener().opened.constFirst();
        // The link must carry the same nonce that was stored, or an approval could not be matched
        // to this request. The space in the device name is expected as %20.
        QCOMPARE(opened.url.toString(QUrl::FullyEncoded),
                 u"korvantis://authorize?nonce="_s + nonce + u"&device=Unknown%20Device"_s);
        QCOMPARE(opened.mode, korvantis::UrlOpenMode::ExternalNonBrowserApplication);
        QVERIFY(state->isAuthorizing());
        QVERIFY(state->awaitingApproval());
        QVERIFY(state->isAuthPollRunning());
        QCOMPARE(state->authStep(), u"Waiting for your approval..."_s);

        // A second slide while the dialog is open does nothing.
        QCoro::waitFor(state->_handleSlideToLogin());
        QCOMPARE(m_backend.authRequests.size(), 1);

        QTRY_COMPARE(state->authStep(), u"Checking authorization..."_s);
        QTRY_VERIFY(m_backend.accountChecks >= 1);

        // Cancel: the poll stops and no further check is made.
        state->cancelAuthorizingDialog();
        QVERIFY(!state->isAuthorizing());
        QVERIFY(!state->awaitingApproval());
        QVERIFY(!state->isAuthPollRunning());
        QCOMPARE(state->authStep(), QString());
        // First a reply under way gets 60 ms to land, then the count is taken, then 150 ms pass,
        // the length of one poll interval. A poll still running would raise the count.
        QTest::qWait(60); // a check in flight may still answer
        const int checks = m_backend.accountChecks;
        QTest::qWait(150);
        QCOMPARE(m_backend.accountChecks, checks);
    }

    // No handler for the link: the flow is cancelled and the store page offered in a browser.
    void linkNotOpenedOffersStore()
    {
        m_app->urlOpener().answer = false;
        auto state = makeState();
        QSignalSpy required(state.get(), &LauncherLoginScreenState::korvantisRequired);
        QCoro::waitFor(state->_handleSlideToLogin());
        QCOMPARE(required.size(), 1);
        QVERIFY(!state->isAuthorizing());
        QVERIFY(!state->isAuthPollRunning());
        QCOMPARE(state->authStep(), QString());

        // The store page goes through the same opener as the link, so it has to succeed again
        // first.
        m_app->urlOpener().answer = true;
        state->openStorePage();
        // The last entry is taken because the slide used this opener before.
        const auto store = m_app->urlOpener().opened.constLast();
        QCOMPARE(store.url.path(), u"/store/apps/details"_s);
        QCOMPARE(QUrlQuery(store.url).queryItemValue(u"id"_s), u"com.korvantis.app"_s);
        QVERIFY(store.url.scheme().startsWith(u"http"_s));
        // Unlike the login link, this page may open in a browser.
        QCOMPARE(store.mode, korvantis::UrlOpenMode::ExternalApplication);
    }

    // The first resume while waiting restarts the poll and its texts; a second changes nothing.
    void resumeRestartsPollOnce()
    {
        auto state = makeState();
        QCoro::waitFor(state->_handleSlideToLogin());
        // Waits until the texts have moved past the first polling step; otherwise the return to
        // "Checking authorization..." below would not prove a restart.
        QTRY_COMPARE(state->authStep(), u"Verifying your account..."_s);
        // Leaving the application does not end the waiting; the return to it does, and that clears
        // the flag so that a later return is ignored.
        state->handleApplicationStateChange(Qt::ApplicationInactive);
        QVERIFY(state->awaitingApproval());

        state->handleApplicationStateChange(Qt::ApplicationActive);
        QVERIFY(!state->awaitingApproval());
        QVERIFY(state->isAuthPollRunning());
        QTRY_COMPARE(state->authStep(), u"Checking authorization..."_s);
        QTRY_COMPARE(state->authStep(), u"Verifying your account..."_s);

        state->handleApplicationStateChange(Qt::ApplicationActive);
        QCOMPARE(state->authStep(), u"Verifying your account..."_s);
        QTRY_COMPARE(state->authStep(), u"Securing your session..."_s); // not restarted
        state->cancelAuthorizingDialog();
    }

    // The username is sent without blanks and "@"; "cancel" returns to the username entry.
    void usernameFlow()
    {
        auto state = makeState();
        QSignalSpy finished(state.get(), &LauncherLoginScreenState::usernameLoginFinished);
        // Blanks alone trim to nothing: no request is stored and no notification sent, yet the
        // finished signal still fires so the view can leave its busy state.
        QCoro::waitFor(state->_handleUsernameLogin(u"   "_s));
        QCOMPARE(m_backend.authRequests.size(), 0);
        QCOMPARE(m_backend.notificationBodies.size(), 0);
        QVERIFY(!state->waitingForNotification());
        QCOMPARE(finished.size(), 1);

        QCoro::waitFor(state->_handleUsernameLogin(u" @ava  "_s));
        QCOMPARE(m_backend.authRequests.size(), 1);
        QCOMPARE(m_backend.notificationBodies.size(), 1);
        const QJsonObject body = m_backend.notificationBodies.constFirst();
        QCOMPARE(body.value(u"username"_s).toString(), u"ava"_s);
        // Both calls must share nonce and installation id, so that the notification refers to the
        // request just stored.
        QCOMPARE(body.value(u"nonce"_s), m_backend.authRequests.constFirst().value(u"p_nonce"_s));
        QCOMPARE(body.value(u"installation_id"_s),
                 m_backend.authRequests.constFirst().value(u"p_installation_id"_s));
        QCOMPARE(body.value(u"device_name"_s).toString(), u"Unknown Device"_s);
        // The spy counts from the start of the test: one for the blank name and one for this
        // login.
        QCOMPARE(finished.size(), 2);
        QVERIFY(state->waitingForNotification());
        QVERIFY(state->isNotificationPollRunning());
        QVERIFY(!state->isAuthorizing()); // no dialog in this flow

        state->cancelNotificationWait();
        QVERIFY(!state->waitingForNotification());
        QVERIFY(!state->isNotificationPollRunning());
        QCOMPARE(state->loginMode(), LauncherLoginScreenState::LoginMode::Username);
    }

    void dividerStaysWithinBounds_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("ratio");
        QTest::newRow("far left") << -5000.0 << 0.2;
        QTest::newRow("far right") << 5000.0 << 0.8;
        QTest::newRow("a little") << 100.0 << 0.6;
    }
    void dividerStaysWithinBounds()
    {
        QFETCH(double, dx);
        QFETCH(double, ratio);
        // A default context without an application is enough here, since moving the divider needs
        // no service.
        LauncherLoginScreenState state{korvantis::ServicesContext()};
        // The drag is taken relative to the width: 100 of 1000 is 0.1, giving 0.6 from a start of
        // 0.5. A drag of 5000 would move it by 5, so the result stops at 0.2 or 0.8.
        state.dragDivider(dx, 1000);
        // Doubles are compared with a small tolerance by QCOMPARE, so rounding in the sum does not
        // fail the row.
        QCOMPARE(state.brandingPanelRatio(), ratio);
    }
};

// The view test opens a QQuickWindow, which needs a GUI application object; the guiless main would
// not provide one.
QTEST_MAIN(TestLauncherLogin)
#include "tst_launcher_login.moc"
