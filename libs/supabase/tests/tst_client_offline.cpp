// Client behaviour against a scripted HTTP peer: headers, errors, time-outs, lifetime, sessions.
#include "fakehttp.h"
#include "testsupport.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace supabase;

namespace {

// Runs a Client against FakeHttp, a local peer that hands out queued answers and records the
// requests it gets. Most tests queue an answer, await one client call, then compare both the
// result and the recorded request. Session tests fill a MemoryStore through sessionJson() and then
// await initialize(), the step that brings the stored session into the client. Answers must be
// queued before the call that uses them, and the peer and store are declared before the client so
// that they outlive it.
class MemoryStore : public SessionStore
{
public:
    // Tests set this directly to preload a session and read it back to see what the client
    // persisted. An empty optional means no session at all.
    std::optional<QByteArray> stored;
    int saves = 0;
    QCoro::Task<std::optional<QByteArray>> load() override { co_return stored; }
    // Taking the bytes by value puts a copy in the coroutine frame, so the caller's buffer need
    // not outlive the call.
    QCoro::Task<bool> save(QByteArray session) override
    {
        stored = session;
        ++saves;
        co_return true;
    }
    // Resets the optional itself instead of leaving empty bytes in it, which is what the
    // `!store.stored` checks rely on.
    QCoro::Task<bool> clear() override
    {
        stored.reset();
        co_return true;
    }
};

// Makes the bytes for both uses: a stored session and the body of a token answer. expires_at is
// counted from the current clock, so 3600 gives a session good for an hour and 10 gives one about
// to run out.
QByteArray sessionJson(const QString& access, const QString& refresh, qint64 expiresIn)
{
    const QJsonObject session{
        {u"access_token"_s, access},
        {u"refresh_token"_s, refresh},
        {u"token_type"_s, u"bearer"_s},
        {u"expires_in"_s, expiresIn},
        {u"expires_at"_s, QDateTime::currentSecsSinceEpoch() + expiresIn},
        {u"user"_s, QJsonObject{{u"id"_s, u"u1"_s}, {u"email"_s, u"a@b.c"_s}}}};
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

ClientOptions options(const QUrl& url)
{
    ClientOptions o;
    o.url = url;
    o.anonKey = u"anon-key"_s;
    o.clientInfo = u"korvantis-communities/1.2.3"_s;
    // Several tests check exact request counts or look at the last request, so a refresh they did
    // not start would upset them. initialize() still refreshes an expiring session with this off,
    // as initializeRefreshesExpiredSession shows.
    o.autoRefreshToken = false;
    return o;
}

} // namespace

// Qt Test calls each private slot as a test and pairs restAnswers with the rows from
// restAnswers_data. Every slot builds its own peer and client, so no state passes from one test to
// the next.
class TestClientOffline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headersAreReadAtSendTime();
    void restAnswers_data();
    void restAnswers();
    void timeoutAndNetworkErrors();
    void destroyedClientNeverResumes();
    void initializeRefreshesExpiredSession();
    void concurrentRefreshesShareOneRequest();
    void failedRefreshSignsOut();
    void signOutClearsEvenWhenTokenUnknown();
    void functionsAndStorageShapes();
};

void TestClientOffline::headersAreReadAtSendTime()
{
    FakeHttp http;
    MemoryStore store;
    // The session is in the store from the start, yet the first request below still goes out with
    // the anon key, because nothing loads it before initialize().
    store.stored = sessionJson(u"user-token"_s, u"r1"_s, 3600);
    Client client(options(http.url()), &store);

    http.queue(200, "[]");
    QVERIFY(await(client.from(u"profiles"_s).select().execute()).ok());
    QCOMPARE(http.requests.last().header("Authorization"), QByteArray("Bearer anon-key"));
    QCOMPARE(http.requests.last().header("apikey"), QByteArray("anon-key"));
    QCOMPARE(http.requests.last().header("X-Client-Info"),
             QByteArray("korvantis-communities/1.2.3"));

    // A builder made before sign-in sends the token held when it runs.
    const QueryBuilder early = client.from(u"profiles"_s).select();
    // The stored token has an hour left, so this makes no request and needs no queued answer.
    await(client.initialize());
    http.queue(200, "[]");
    QVERIFY(await(early.execute()).ok());
    QCOMPARE(http.requests.last().header("Authorization"), QByteArray("Bearer user-token"));
    QCOMPARE(http.requests.last().target, QByteArray("/rest/v1/profiles?select=*"));
}

// Each row is one HTTP answer and the outcome expected from it. The data column counts only where
// ok is true and errorCode only where it is false; restAnswers() leaves the other one unchecked.
void TestClientOffline::restAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("maybeSingle");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("errorCode");

    const QJsonObject row{{u"id"_s, 1}};
    QTest::newRow("rows") << 200 << QByteArray(R"([{"id":1}])") << false << true
                          << QJsonValue(QJsonArray{row}) << QString();
    QTest::newRow("empty body is null")
        << 201 << QByteArray() << false << true << QJsonValue(QJsonValue::Null) << QString();
    // With maybeSingle the answer is still an array and the client unwraps it: no rows become
    // null, one row becomes the bare object.
    QTest::newRow("maybeSingle none")
        << 200 << QByteArray("[]") << true << true << QJsonValue(QJsonValue::Null) << QString();
    QTest::newRow("maybeSingle one")
        << 200 << QByteArray(R"([{"id":1}])") << true << true << QJsonValue(row) << QString();
    // The peer answers 200 here, so the PGRST116 code cannot come from the body: the client sets
    // it itself when it finds two rows.
    QTest::newRow("maybeSingle many") << 200 << QByteArray(R"([{"id":1},{"id":2}])") << true
                                      << false << QJsonValue() << u"PGRST116"_s;
    QTest::newRow("server error")
        << 400
        << QByteArray(
               R"({"code":"42703","message":"column x does not exist","details":null,"hint":"h"})")
        << false << false << QJsonValue() << u"42703"_s;
    // A success status is not enough: a body that does not parse as JSON turns the result into an
    // error with an empty code.
    QTest::newRow("unreadable 200")
        << 200 << QByteArray("<html>") << false << false << QJsonValue() << QString();
}

void TestClientOffline::restAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, maybeSingle);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, data);
    QFETCH(QString, errorCode);

    FakeHttp http;
    Client client(options(http.url()));
    // The number after the slash is the total, so "0-0/42" must give a count of 42. The header
    // goes with every row, which is why even the empty body is expected to have a count.
    http.queue(status, body, {{"Content-Range", "0-0/42"}});
    QueryBuilder query = client.from(u"t"_s).select();
    // Builder calls return a changed copy, so the result has to be assigned back.
    if (maybeSingle)
        query = query.maybeSingle();
    const Result<Response> result = await(query.execute());
    QCOMPARE(result.ok(), ok);
    if (ok) {
        QCOMPARE(result.value().data, data);
        QCOMPARE(result.value().count, std::optional<qint64>(42));
    } else {
        QCOMPARE(result.error().code, errorCode);
    }
}

// Covers the two ways to fail without any HTTP answer: a peer that stays silent and a port where
// nobody listens.
void TestClientOffline::timeoutAndNetworkErrors()
{
    FakeHttp silent; // never answers
    Client client(options(silent.url()));
    QElapsedTimer clock;
    clock.start();
    const auto timedOut =
        await(client.from(u"t"_s).select().timeout(std::chrono::milliseconds(150)).execute());
    QVERIFY(!timedOut.ok());
    QCOMPARE(timedOut.error().kind, ErrorKind::Timeout);
    // No answer arrived, so there is no HTTP status to report and the field stays 0.
    QCOMPARE(timedOut.error().status, 0);
    // Far above the 150 ms asked for, to allow for a slow machine, yet low enough to notice a
    // request that ignores its own time-out.
    QVERIFY(clock.elapsed() < 5000);

    // Listening first lets the system pick a free port; closing the server then leaves that port
    // refusing connections.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // Must be read before close(), since serverPort() gives 0 once the server has stopped
    // listening.
    const quint16 port = closed.serverPort();
    closed.close();
    Client refused(options(QUrl(u"http://127.0.0.1:%1"_s.arg(port))));
    const auto failed = await(refused.rpc(u"f"_s).execute());
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error().kind, ErrorKind::Network);
}

void TestClientOffline::destroyedClientNeverResumes()
{
    FakeHttp silent;
    auto* client = new Client(options(silent.url()));
    bool resumed = false;
    // Client and flag are parameters, not captures: parameters are copied into the coroutine
    // frame, while captures would stay in the lambda object.
    auto call = [](Client* c, bool* flag) -> QCoro::Task<void> {
        co_await c->from(u"t"_s).select().execute();
        *flag = true;
    };
    // A QCoro task starts at once, so this returns with the coroutine suspended at its co_await.
    call(client, &resumed);
    QSignalSpy received(&silent, &FakeHttp::requestReceived);
    // Waits until the request has reached the peer, so the delete below hits a call that is really
    // in flight.
    QVERIFY(received.wait());
    delete client; // aborts the reply: the caller must not resume into freed state
    // Keeps the event loop turning for a while; a wrongly resumed coroutine would set the flag in
    // this time.
    QTest::qWait(100);
    QVERIFY(!resumed);
}

void TestClientOffline::initializeRefreshesExpiredSession()
{
    FakeHttp http;
    MemoryStore store;
    store.stored = sessionJson(u"old"_s, u"r1"_s, 10); // inside the refresh margin
    Client client(options(http.url()), &store);
    // Attached before initialize(), because both events are emitted while it runs.
    QSignalSpy events(&client.auth(), &Auth::authStateChanged);
    http.queue(200, sessionJson(u"new"_s, u"r2"_s, 3600));
    await(client.initialize());

    QCOMPARE(http.requests.size(), 1);
    QCOMPARE(http.requests[0].target, QByteArray("/auth/v1/token?grant_type=refresh_token"));
    QCOMPARE(QJsonDocument::fromJson(http.requests[0].body).object().value("refresh_token"_L1),
             QJsonValue(u"r1"_s));
    QCOMPARE(client.auth().accessToken(), u"new"_s);
    QVERIFY(store.stored && store.stored->contains("r2")); // the rotated token is persisted
    // The order matters to listeners: the refresh is reported first, and InitialSession follows
    // once the new token is in place.
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0][0].value<AuthChangeEvent>(), AuthChangeEvent::TokenRefreshed);
    QCOMPARE(events[1][0].value<AuthChangeEvent>(), AuthChangeEvent::InitialSession);
}

void TestClientOffline::concurrentRefreshesShareOneRequest()
{
    FakeHttp http;
    MemoryStore store;
    store.stored = sessionJson(u"a1"_s, u"r1"_s, 3600);
    Client client(options(http.url()), &store);
    await(client.initialize());

    // Only one answer is queued for the two calls below.
    http.queue(200, sessionJson(u"a2"_s, u"r2"_s, 3600));
    // Both tasks are started before either is awaited, so the second call finds the first exchange
    // still running and shares its result, token a2.
    auto first = client.auth().refreshSession();
    auto second = client.auth().refreshSession();
    const auto a = await(std::move(first));
    const auto b = await(std::move(second));
    QVERIFY(a.ok() && b.ok());
    QCOMPARE(b.value().accessToken, u"a2"_s);
    QCOMPARE(http.requests.size(), 1); // a second exchange would reuse a rotated token
}

void TestClientOffline::failedRefreshSignsOut()
{
    FakeHttp http;
    MemoryStore store;
    store.stored = sessionJson(u"a1"_s, u"r1"_s, 3600);
    Client client(options(http.url()), &store);
    await(client.initialize());
    // Created after initialize(), so the events from loading the session are not counted.
    QSignalSpy events(&client.auth(), &Auth::authStateChanged);

    // A 503 says nothing about the token itself, so the session stays and no event is sent.
    http.queue(503, R"({"message":"busy"})");
    const auto transient = await(client.auth().refreshSession());
    QVERIFY(!transient.ok());
    QVERIFY(client.auth().currentSession()); // kept: worth another try
    QCOMPARE(events.size(), 0);

    // Here the server rejects the token for good, so the client drops the session, clears the
    // store and emits a single SignedOut.
    http.queue(
        400,
        R"({"code":"refresh_token_already_used","message":"Invalid Refresh Token: Already Used"})");
    const auto fatal = await(client.auth().refreshSession());
    QCOMPARE(fatal.error().code, u"refresh_token_already_used"_s);
    QVERIFY(!client.auth().currentSession());
    QVERIFY(!store.stored);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][0].value<AuthChangeEvent>(), AuthChangeEvent::SignedOut);
}

void TestClientOffline::signOutClearsEvenWhenTokenUnknown()
{
    FakeHttp http;
    MemoryStore store;
    store.stored = sessionJson(u"a1"_s, u"r1"_s, 3600);
    Client client(options(http.url()), &store);
    await(client.initialize());

    http.queue(500, R"({"message":"down"})");
    QVERIFY(!await(client.auth().signOut()).ok());
    QVERIFY(client.auth().currentSession()); // the server did not revoke it: keep it

    // The server no longer knows the session, which is what signing out wanted, so this 401 counts
    // as success and the local copy goes too.
    http.queue(401, R"({"code":"session_not_found","message":"gone"})");
    QVERIFY(await(client.auth().signOut()).ok());
    QVERIFY(!client.auth().currentSession());
    QVERIFY(!store.stored);
    QCOMPARE(http.requests.last().target, QByteArray("/auth/v1/logout?scope=global"));
    // The logout call carries the token being revoked, although the session is gone by the time
    // this is checked.
    QCOMPARE(http.requests.last().header("Authorization"), QByteArray("Bearer a1"));
}

void TestClientOffline::functionsAndStorageShapes()
{
    FakeHttp http;
    Client client(options(http.url()));

    http.queue(201, R"({"queued":true})", {{"Content-Type", "application/json"}});
    const auto invoked = await(
        client.functions().invoke(u"send-desktop-otp"_s, QJsonObject{{u"email"_s, u"x@y.z"_s}}));
    QVERIFY(invoked.ok());
    QCOMPARE(invoked.value().status, 201);
    QCOMPARE(invoked.value().json().toObject().value("queued"_L1), QJsonValue(true));
    QCOMPARE(http.requests.last().target, QByteArray("/functions/v1/send-desktop-otp"));
    QCOMPARE(http.requests.last().header("Content-Type"), QByteArray("application/json"));

    // A failure body that is not JSON is kept as a string in details.
    http.queue(500, "boom");
    const auto failed = await(client.functions().invoke(u"f"_s));
    QCOMPARE(failed.error().status, 500);
    QCOMPARE(failed.error().details, QJsonValue(u"boom"_s));

    // The path "//a b//#1.png" is cleaned before use: leading slashes go and double ones collapse,
    // giving "a b/#1.png".
    http.queue(200, R"({"Key":"attachments/a b/#1.png","Id":"i1"})");
    const auto uploaded = await(client.storage().upload(
        u"attachments"_s, u"//a b//#1.png"_s, "bytes",
        {.contentType = u"image/png"_s, .cacheControl = u"3600"_s, .upsert = true}));
    QVERIFY(uploaded.ok());
    QCOMPARE(uploaded.value().path, u"a b/#1.png"_s);
    QCOMPARE(uploaded.value().fullPath, u"attachments/a b/#1.png"_s);
    // Refers into the recorded list, so it is used up before the next request adds an entry.
    const RecordedRequest& upload = http.requests.last();
    // Segments are encoded one by one and the slashes between them kept. A bare # would start the
    // URL fragment and cut off the file name.
    QCOMPARE(upload.target, QByteArray("/storage/v1/object/attachments/a%20b/%231.png"));
    QCOMPARE(upload.header("x-upsert"), QByteArray("true"));
    // The option holds only the seconds; the client adds the "max-age=" part.
    QCOMPARE(upload.header("cache-control"), QByteArray("max-age=3600"));
    QCOMPARE(upload.header("Content-Type"), QByteArray("image/png"));
    QCOMPARE(upload.body, QByteArray("bytes"));

    // Built locally from the project URL, with no request and so nothing to await.
    QCOMPARE(client.storage().publicUrl(u"korvantis_public"_s, u"p/x y.png"_s).toEncoded(),
             http.url().toEncoded() + "/storage/v1/object/public/korvantis_public/p/x%20y.png");

    // The server answers with a path relative to the storage root, so the client has to put the
    // project URL and /storage/v1 in front and keep the token query.
    http.queue(200, R"({"signedURL":"/object/sign/voice-messages/a.m4a?token=t1"})");
    const auto signedUrl =
        await(client.storage().createSignedUrl(u"voice-messages"_s, u"a.m4a"_s, 31536000));
    QCOMPARE(signedUrl.value().toEncoded(),
             http.url().toEncoded() + "/storage/v1/object/sign/voice-messages/a.m4a?token=t1");
    QCOMPARE(http.requests.last().body, QByteArray(R"({"expiresIn":31536000})"));
}

QTEST_GUILESS_MAIN(TestClientOffline)
#include "tst_client_offline.moc"
