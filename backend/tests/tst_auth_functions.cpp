/*
 * Drives a running gateway over HTTP through sign-in by e-mailed code, token refresh, logout,
 * id-token sign-in and the edge functions, and queries the database where the HTTP answer alone
 * would prove too little. A backend loaded once before the first test is shared by the test slots;
 * those that sign users in take fresh addresses, so codes and send budgets of one test do not
 * disturb another. No mail is read: lastCode fetches the newest code from a test endpoint with the
 * service key. Two tests run a second time against processes of their own, whose database
 * connection has app.trust_client_ids switched off.
 */
#include "gateway_test_support.h"
#include "jwt.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using gwtest::Backend;

namespace {

// An identity stand-in of the test's own over `database`'s connection, so that options given
// there (app.trust_client_ids) hold; stopped when this goes.
class OwnStandin
{
public:
    // A constructor cannot report failure, so an early return here leaves backend unassigned;
    // callers ask started() before they use it.
    explicit OwnStandin(const Backend& database)
    {
        QFile secret(m_dir.filePath(u"jwt_secret"_s));
        if (!secret.open(QIODevice::WriteOnly) || secret.write(database.jwtSecret) < 0)
            return;
        // Closing flushes what QFile still buffers; the child started below reads the secret from
        // this file by its name.
        secret.close();
        const QString portFile = m_dir.filePath(u"port"_s);
        // The child's error output goes to the test's own, where a failed start can be read; its
        // standard output is dropped.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // With port 0 the system picks a free port, so parallel runs do not collide. The number
        // comes back through the port file.
        m_process.start(QStringLiteral(KORVANTIS_KYC_STANDIN_BIN),
                        {u"--pg"_s, QString::fromUtf8(database.pgConnInfo), u"--jwt-secret-file"_s,
                         secret.fileName(), u"--port"_s, u"0"_s, u"--port-file"_s, portFile});
        // Waits at most 300 times 100 ms, 30 seconds in all, for the port file. qWait keeps the
        // event loop turning meanwhile. If the file never appears, opening it below fails and the
        // constructor returns.
        for (int i = 0; i < 300 && !QFile::exists(portFile); ++i)
            QTest::qWait(100);
        QFile port(portFile);
        if (!port.open(QIODevice::ReadOnly))
            return;
        // Copies keys, secrets and connection from the given backend, then changes the URL alone,
        // so tokens made for that backend fit this process too.
        backend = database;
        // toInt gives 0 for text that is no number, and started() takes port 0 as a failed start.
        backend.url = QUrl(u"http://127.0.0.1:%1"_s.arg(port.readAll().trimmed().toInt()));
    }
    ~OwnStandin()
    {
        // Asks the process to end and gives it ten seconds before killing it, so no child outlives
        // the test.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    OwnStandin(const OwnStandin&) = delete;
    OwnStandin& operator=(const OwnStandin&) = delete;

    // Needs both halves: a port that was read, and a process that has not exited since it wrote
    // it.
    bool started() const
    {
        return backend.url.port() > 0 && m_process.state() == QProcess::Running;
    }

    Backend backend;

private:
    // Declared before the process and therefore destroyed after it: the secret and port files stay
    // in place as long as the child may run.
    QTemporaryDir m_dir;
    QProcess m_process;
};

QByteArray jsonBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// One story file sent to the upload worker, as the client sends it.
gwtest::Reply uploadStory(const Backend& to, const QByteArray& authorization)
{
    // A multipart body written by hand: the user_id field, the file part with three bytes of
    // content, and the closing mark. The boundary "b" has to match the one in the Content-Type
    // header below, or the parts cannot be told apart.
    const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"user_id\"\r\n\r\nu1\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"file\"; "
                            "filename=\"s.png\"\r\nContent-Type: image/png\r\n\r\npng\r\n--b--\r\n";
    return to.send(
        "POST", "/stories/upload", body,
        {{"Authorization", authorization}, {"Content-Type", "multipart/form-data; boundary=b"}});
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot ending in _data to fill
// the rows for its namesake. The QCOMPARE and QVERIFY macros leave the function they stand in with
// a plain return, so helpers that give back a value check nothing themselves and leave that to the
// slot.
class TestAuthFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_backend = Backend::load(); }
    void desktopOtpSignInRefreshLogout();
    void verifyRejects_data();
    void verifyRejects();
    void otpEndpointAndRateLimits();
    void wrongCodesEndTheirCode_data();
    void wrongCodesEndTheirCode();
    void strangerKeepsNoOwnerOut_data();
    void strangerKeepsNoOwnerOut();
    void signedOutSessionActsNowhere_data();
    void signedOutSessionActsNowhere();
    void addressesWithControlCharacters_data();
    void addressesWithControlCharacters();
    void idTokenSignIn();
    void recordedFunctions();
    void functionErrors_data();
    void functionErrors();

private:
    // Gives another address on each call, so a test keeps the result in a variable for as long as
    // it means the same user.
    QString email() const { return gwtest::uniqueName(u"gw"_s) + u"@example.com"_s; }
    QString lastCode(const QString& address) const;
    gwtest::Reply verify(const QString& address, const QString& code,
                         const QString& type = u"magiclink"_s) const;
    // Returns the HTTP status, so a test can compare it directly and signIn can stop on a refusal.
    int sendCode(const QString& address) const;
    // Signs the address in with a fresh code: the session's answer.
    QJsonObject signIn(const QString& address) const;
    Backend m_backend;
    // With this header an error carries its name as text in "code". Without it "code" is the
    // numeric status and the name moves to "error_code", as otpEndpointAndRateLimits checks.
    const QList<QPair<QByteArray, QByteArray>> m_newErrors{
        {"X-Supabase-Api-Version", "2024-01-01"}};
};

// The address is percent-encoded because it travels in the query string. An answer without an
// "otp" field gives an empty string, which then fails at verification rather than here.
QString TestAuthFunctions::lastCode(const QString& address) const
{
    const auto reply =
        m_backend.send("GET", "/__test/last_otp?email=" + QUrl::toPercentEncoding(address), {},
                       {{"Authorization", "Bearer " + m_backend.serviceKey}});
    return reply.json()[u"otp"_s].toString();
}

// Returns the whole reply, since some callers want the status or error name and others take the
// session out of the body.
gwtest::Reply TestAuthFunctions::verify(const QString& address, const QString& code,
                                        const QString& type) const
{
    return m_backend.send(
        "POST", "/auth/v1/verify",
        QJsonDocument(QJsonObject{{u"email"_s, address}, {u"token"_s, code}, {u"type"_s, type}})
            .toJson(),
        m_newErrors);
}

int TestAuthFunctions::sendCode(const QString& address) const
{
    return m_backend.send("POST", "/auth/v1/otp", jsonBody({{u"email"_s, address}}), m_newErrors)
        .status;
}

// A refused send gives an empty object, but a refused code gives the error body. Callers therefore
// look at a field of the session, such as the user's id, before they rely on it.
QJsonObject TestAuthFunctions::signIn(const QString& address) const
{
    if (sendCode(address) != 200)
        return {};
    return verify(address, lastCode(address)).json().toObject();
}

// Follows one address through two sessions: the first is used up by the refresh checks, the second
// by the logout checks.
void TestAuthFunctions::desktopOtpSignInRefreshLogout()
{
    const QString address = email();
    // The address goes out with blanks around it, while lastCode asks for the bare one; a code is
    // found only if the function trimmed its input.
    auto reply = m_backend.send(
        "POST", "/functions/v1/send-desktop-otp",
        QJsonDocument(QJsonObject{{u"email"_s, QString(u"  "_s + address + u' ')}}).toJson());
    QCOMPARE(reply.status, 200);
    const QString code = lastCode(address);
    QCOMPARE(code.size(), 6);

    reply = verify(address, code);
    QCOMPARE(reply.status, 200);
    const QJsonObject session = reply.json().toObject();
    const QString userId = session[u"user"_s][u"id"_s].toString();
    QCOMPARE(session[u"user"_s][u"email"_s].toString(), address);
    QCOMPARE(session[u"token_type"_s].toString(), u"bearer"_s);
    QVERIFY(session[u"expires_at"_s].toInteger() > QDateTime::currentSecsSinceEpoch());
    const auto claims =
        jwt::verifyHs256(session[u"access_token"_s].toString().toUtf8(), m_backend.jwtSecret);
    // Must come before the lines below, which dereference claims; a signature that does not fit
    // the shared secret stops the test here.
    QVERIFY(claims);
    QCOMPARE((*claims)[u"sub"_s].toString(), userId);
    QCOMPARE((*claims)[u"role"_s].toString(), u"authenticated"_s);
    QCOMPARE((*claims)[u"aud"_s].toString(), u"authenticated"_s);
    QVERIFY(!(*claims)[u"session_id"_s].toString().isEmpty());

    // a spent code does not work twice
    QCOMPARE(verify(address, code).status, 403);

    const QList<QPair<QByteArray, QByteArray>> bearer{
        {"Authorization", QByteArray("Bearer " + session[u"access_token"_s].toString().toUtf8())}};
    reply = m_backend.send("GET", "/auth/v1/user", {}, bearer);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()[u"id"_s].toString(), userId);

    // refresh rotates; the old token is then rejected as reused, and reuse ends the session
    const QByteArray first =
        QJsonDocument(QJsonObject{{u"refresh_token"_s, session[u"refresh_token"_s].toString()}})
            .toJson();
    // The first use of the refresh token succeeds and hands out a second one. Sending the same
    // body again below is the reuse.
    reply = m_backend.send("POST", "/auth/v1/token?grant_type=refresh_token", first, m_newErrors);
    QCOMPARE(reply.status, 200);
    const QString second = reply.json()[u"refresh_token"_s].toString();
    QVERIFY(second != session[u"refresh_token"_s].toString());
    QCOMPARE(reply.json()[u"user"_s][u"id"_s].toString(), userId);
    reply = m_backend.send("POST", "/auth/v1/token?grant_type=refresh_token", first, m_newErrors);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"refresh_token_already_used"_s);
    // The second token has not been used yet, so its refusal shows that reuse of the first one
    // ended the whole session. Tried before the reuse, it would prove nothing.
    reply = m_backend.send("POST", "/auth/v1/token?grant_type=refresh_token",
                           QJsonDocument(QJsonObject{{u"refresh_token"_s, second}}).toJson(),
                           m_newErrors);
    QCOMPARE(reply.status, 400);

    // a fresh sign-in of the same address is the same user; logout revokes its session
    QCOMPARE(m_backend
                 .send("POST", "/auth/v1/otp",
                       QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson())
                 .status,
             200);
    // Uses type "email" where the first sign-in used "magiclink": both are accepted and lead to
    // the same user id.
    reply = verify(address, lastCode(address), u"email"_s);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()[u"user"_s][u"id"_s].toString(), userId);
    const QList<QPair<QByteArray, QByteArray>> bearer2{
        {"Authorization",
         QByteArray("Bearer " + reply.json()[u"access_token"_s].toString().toUtf8())}};
    const QByteArray refresh2 =
        QJsonDocument(
            QJsonObject{{u"refresh_token"_s, reply.json()[u"refresh_token"_s].toString()}})
            .toJson();
    // the access token serves every service until its session is signed out, then none
    const auto serviceStatuses = [this, &bearer2] {
        return QList<int>{
            m_backend.send("GET", "/rest/v1/communities?select=id&limit=1", {}, bearer2).status,
            m_backend.send("GET", "/storage/v1/bucket", {}, bearer2).status,
            m_backend.send("POST", "/functions/v1/push-notification", "{}", bearer2).status};
    };
    // The baseline before logout: since these requests succeed now, the refusals further down come
    // from the sign-out and not from a malformed request.
    QCOMPARE(serviceStatuses(), (QList<int>{200, 200, 200}));
    QCOMPARE(m_backend.send("POST", "/auth/v1/logout?scope=global", {}, bearer2).status, 204);
    reply = m_backend.send("GET", "/auth/v1/user", {}, bearer2);
    QCOMPARE(reply.status, 403);
    // In the order of the lambda: REST 401, storage 400, edge function 401. Storage reports a
    // refused token with 400, so the three numbers differ on purpose.
    QCOMPARE(serviceStatuses(), (QList<int>{401, 400, 401}));
    // A signed-out session's token is reported as not found, unlike the "already used" answer that
    // a rotated token gets above.
    reply =
        m_backend.send("POST", "/auth/v1/token?grant_type=refresh_token", refresh2, m_newErrors);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"refresh_token_not_found"_s);
}

void TestAuthFunctions::verifyRejects_data()
{
    // "CODE" is a placeholder that the test replaces with the address's real code, so the "unknown
    // type" row is refused for its type alone.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong code") << u"000000"_s << u"magiclink"_s << 403 << u"otp_expired"_s;
    // Text that could never be a code gets the same answer as a wrong one; the quote and dashes
    // would also upset a query that pasted them in.
    QTest::newRow("not digits") << u"abc'--"_s << u"magiclink"_s << 403 << u"otp_expired"_s;
    QTest::newRow("unknown type") << u"CODE"_s << u"sms"_s << 400 << u"validation_failed"_s;
    QTest::newRow("empty code") << QString() << u"email"_s << 400 << u"validation_failed"_s;
}

void TestAuthFunctions::verifyRejects()
{
    QFETCH(QString, code);
    QFETCH(QString, type);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QString address = email();
    // Each row first gets a live code, so a refusal is due to the row's input and not to an
    // address without any code.
    QCOMPARE(m_backend
                 .send("POST", "/auth/v1/otp",
                       QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson())
                 .status,
             200);
    const auto reply = verify(address, code == u"CODE"_s ? lastCode(address) : code, type);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.json()[u"code"_s].toString(), error);
    QVERIFY(!reply.json()[u"message"_s].toString().isEmpty());
}

void TestAuthFunctions::otpEndpointAndRateLimits()
{
    QString address = email();
    // The address has no user yet, and create_user false forbids making one, so no code is sent
    // and the answer is 422.
    auto reply = m_backend.send(
        "POST", "/auth/v1/otp",
        QJsonDocument(QJsonObject{{u"email"_s, address}, {u"create_user"_s, false}}).toJson(),
        m_newErrors);
    QCOMPARE(reply.status, 422);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"otp_disabled"_s);

    // legacy error shape without the API version header
    reply = m_backend.send("POST", "/auth/v1/otp", R"({"email":"not-an-address"})");
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json()[u"code"_s].toInt(), 400);
    QCOMPARE(reply.json()[u"error_code"_s].toString(), u"email_address_invalid"_s);

    // Five codes per address in ten minutes (the gateway's defaults, which the fixture keeps),
    // in any spelling of the address.
    address = email();
    // The loop alternates the spellings: sends 0, 2 and 4 use the address as made, 1 and 3 the
    // upper-case form. Three and two reach the limit of five only if both count as one address.
    const QStringList spellings{address, address.toUpper()};
    for (int i = 0; i < 5; ++i) {
        const QByteArray body = QJsonDocument(QJsonObject{{u"email"_s, spellings[i % 2]}}).toJson();
        QCOMPARE(m_backend.send("POST", "/auth/v1/otp", body, m_newErrors).status, 200);
    }
    const QByteArray body = QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson();
    // The sixth send. It has to follow the loop directly, because the edge function's refusal
    // below rests on the same exhausted budget.
    reply = m_backend.send("POST", "/auth/v1/otp", body, m_newErrors);
    QCOMPARE(reply.status, 429);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"over_email_send_rate_limit"_s);
    // the edge function shares the address's budget
    QCOMPARE(m_backend.send("POST", "/functions/v1/send-desktop-otp", body).status, 429);

    // whoever spent the address's sends, its owner signs in with the newest code they were sent
    QCOMPARE(verify(address, lastCode(address)).status, 200);
}

void TestAuthFunctions::wrongCodesEndTheirCode_data()
{
    QTest::addColumn<int>("wrongTries");
    QTest::addColumn<int>("rightCode"); // the status of the right code after them
    // Four is the highest count that leaves the code usable and five the lowest that ends it; ten
    // shows that further tries do not bring it back.
    QTest::newRow("four") << 4 << 200;
    QTest::newRow("five end the code") << 5 << 403;
    QTest::newRow("ten") << 10 << 403;
}

// Wrong tries count against the code they were meant for, in whatever spelling of its address:
// five from one client end it for that client. They never lock the address: its owner asks for a
// new code and signs in with it.
void TestAuthFunctions::wrongCodesEndTheirCode()
{
    QFETCH(int, wrongTries);
    QFETCH(int, rightCode);
    const QString address = gwtest::uniqueName(u"vi"_s) + u"@example.com"_s;
    const QStringList spellings{address, address.toUpper(),
                                QString(address).replace(0, 2, u"v\u0130"_s)};
    QCOMPARE(sendCode(address), 200);
    const QString code = lastCode(address);
    // The code could by chance be 000000; then 000001 is the wrong one, so the guess differs from
    // the real code in either case.
    const QString wrong = code == u"000000"_s ? u"000001"_s : u"000000"_s;
    for (int i = 0; i < wrongTries; ++i) {
        // With five tries the spellings go address, upper, dotted, address, upper. If the dotted
        // one were counted elsewhere, only four would be charged to the code and the right code
        // would still work.
        const auto reply = verify(spellings[i % spellings.size()], wrong);
        QCOMPARE(reply.status, 403);
        // Tries after the fifth get the same status and error name as those before it, so the
        // answer does not tell that the code has ended.
        QCOMPARE(reply.json()[u"code"_s].toString(), u"otp_expired"_s);
    }
    QCOMPARE(verify(address, code).status, rightCode);
    // The second send of this address, well within its five. The new code starts with no wrong
    // tries against it.
    QCOMPARE(sendCode(address), 200);
    QCOMPARE(verify(address, lastCode(address)).status, 200);
}

void TestAuthFunctions::strangerKeepsNoOwnerOut_data()
{
    // False uses the shared gateway; true starts one whose connections have app.trust_client_ids
    // off.
    QTest::addColumn<bool>("strict");
    QTest::newRow("trust mode") << false;
    QTest::newRow("strict mode") << true;
}

// A stranger on another machine (127.0.0.2, 127.0.0.3) knows only the owner's address. Its sends
// and wrong tries never keep the owner (127.0.0.1) from signing in with the newest code, and its
// own guesses stay bounded: five wrong tries end the code for it, in parallel and whatever
// forwarded-for headers it writes.
void TestAuthFunctions::strangerKeepsNoOwnerOut()
{
    QFETCH(bool, strict);
    // Held outside the if so that the gateway lives until the test returns, not just until the
    // block ends.
    std::unique_ptr<gwtest::OwnGateway> ownGateway;
    Backend gateway = m_backend;
    if (strict) {
        Backend database = m_backend;
        // The options keyword of a libpq connection string passes the setting to each session
        // opened with it, so the shared gateway's own connections keep theirs.
        database.pgConnInfo += " options='-c app.trust_client_ids=off'";
        ownGateway = std::make_unique<gwtest::OwnGateway>(database, QStringList{});
        QVERIFY(ownGateway->started());
        gateway = ownGateway->backend;
    }
    const QHostAddress owner(u"127.0.0.1"_s);
    // Sends the requests from the given local address and collects the statuses. Comparing whole
    // lists also catches a missing reply, since the list would be too short.
    const auto statusesFrom = [&](const QHostAddress& client, const QList<QByteArray>& requests) {
        QList<int> statuses;
        for (const auto& reply : gateway.sendFrom(client, requests))
            statuses.append(reply.status);
        return statuses;
    };
    // Only builds the request; statusesFrom sends it, which leaves the choice of client to the
    // caller.
    const auto send = [&](const QString& address) {
        return gateway.request("POST", "/auth/v1/otp", jsonBody({{u"email"_s, address}}));
    };
    // Hides the member of the same name in this test: it builds a request for the gateway under
    // test and sends nothing.
    const auto verify = [&](const QString& address, const QString& code,
                            const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
        return gateway.request(
            "POST", "/auth/v1/verify",
            jsonBody({{u"email"_s, address}, {u"token"_s, code}, {u"type"_s, u"email"_s}}),
            headers);
    };
    const auto wrongFor = [](const QString& code) {
        return code == u"000000"_s ? u"000001"_s : u"000000"_s;
    };

    // Six sends (the sixth over the address's limit) and six wrong tries at the newest code.
    QString address = email();
    const QHostAddress stranger(u"127.0.0.2"_s);
    // Sends 0 to 4 are answered 200 and send 5 gets 429, which uses up the address's whole budget
    // before the owner has done anything.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(statusesFrom(stranger, {send(address)}), QList<int>{i < 5 ? 200 : 429});
    // lastCode asks the shared backend in strict mode as well; that works because both gateways
    // use the same database.
    QString code = lastCode(address);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(statusesFrom(stranger, {verify(address, wrongFor(code))}), QList<int>{403});
    // Wrong tries are counted per client, so the stranger's six leave the owner's first try with
    // this code untouched.
    QCOMPARE(statusesFrom(owner, {verify(address, code)}), QList<int>{200});

    // A stranger guessing all the time: each new code the owner asks for still works.
    address = email();
    // Three rounds mean three sends, below the limit of five, so a failure here would come from
    // the stranger's guesses and not from the send budget.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(statusesFrom(owner, {send(address)}), QList<int>{200});
        code = lastCode(address);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(statusesFrom(stranger, {verify(address, wrongFor(code))}), QList<int>{403});
        QCOMPARE(statusesFrom(owner, {verify(address, code)}), QList<int>{200});
    }

    // Eight wrong tries at once, each naming another forwarded-for client: the right code after
    // them is refused to that client, and the owner still signs in.
    address = email();
    QCOMPARE(statusesFrom(owner, {send(address)}), QList<int>{200});
    code = lastCode(address);
    // The guesses are gathered first and handed over in one call, so that they are under way
    // together instead of one after the other.
    QList<QByteArray> guesses;
    for (int i = 0; i < 8; ++i) {
        const QByteArray other = "10.0.0." + QByteArray::number(i + 1);
        guesses.append(verify(
            address, wrongFor(code),
            {{"X-Forwarded-For", other}, {"X-Real-IP", other}, {"Forwarded", "for=" + other}}));
    }
    const QHostAddress guesser(u"127.0.0.3"_s);
    // The parentheses matter: they make a list of eight times 403, while braces would make the
    // two-element list 8, 403.
    QCOMPARE(statusesFrom(guesser, guesses), QList<int>(8, 403));
    // Each was weighed after the one before it was counted: five guesses, not eight.
    QCOMPARE(m_backend.sqlValue(u"SELECT t.failed_attempts FROM auth.one_time_code_tries t "
                                u"JOIN auth.one_time_codes c ON c.id = t.code_id "
                                u"WHERE c.email = '%1' AND t.client = '127.0.0.3'"_s.arg(address)),
             u"5"_s);
    QCOMPARE(statusesFrom(guesser, {verify(address, code, {{"X-Forwarded-For", "10.0.0.99"}})}),
             QList<int>{403});
    QCOMPARE(statusesFrom(owner, {verify(address, code)}), QList<int>{200});
}

void TestAuthFunctions::signedOutSessionActsNowhere_data()
{
    QTest::addColumn<bool>("strict");
    QTest::newRow("trust mode") << false;
    QTest::newRow("strict mode") << true;
}

// A token outlives its session until it expires. One user signs in twice and signs the first
// session out: every service refuses the first and serves the second, and the identity stand-in
// verifies nobody for the first. Strict mode runs a gateway and a stand-in of the test's own.
void TestAuthFunctions::signedOutSessionActsNowhere()
{
    QFETCH(bool, strict);
    Backend gateway = m_backend;
    Backend kyc = m_backend.identityStandin();
    std::unique_ptr<gwtest::OwnGateway> ownGateway;
    std::unique_ptr<OwnStandin> ownKyc;
    if (strict) {
        Backend database = m_backend;
        database.pgConnInfo += " options='-c app.trust_client_ids=off'";
        ownGateway = std::make_unique<gwtest::OwnGateway>(database, QStringList{});
        ownKyc = std::make_unique<OwnStandin>(database);
        QVERIFY(ownGateway->started());
        QVERIFY(ownKyc->started());
        gateway = ownGateway->backend;
        kyc = ownKyc->backend;
    }

    const QString address = email();
    // Both sign-ins go through the shared backend, also in strict mode; the sessions lie in the
    // common database, where the test's own processes find them. The first code is spent before
    // the second is sent.
    const QJsonObject first = signIn(address);
    const QJsonObject second = signIn(address);
    const QString user = second[u"user"_s][u"id"_s].toString();
    // Needed before the comparison below: had both sign-ins failed, two empty ids would compare as
    // equal.
    QVERIFY(!user.isEmpty());
    QCOMPARE(first[u"user"_s][u"id"_s].toString(), user);
    // The profile of an e-mail sign-up carries its user's id.
    QCOMPARE(m_backend.sql(
                 u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%1')"_s.arg(user)),
             QString());
    // The return type is spelled out so that the concatenation becomes a QByteArray at once. Where
    // Qt's string builder is on, a deduced type would be an expression over temporaries that are
    // already gone.
    const auto bearer = [](const QJsonObject& session) -> QByteArray {
        return "Bearer " + session[u"access_token"_s].toString().toUtf8();
    };
    // Scope "local" ends just the session whose token is sent. "global", as used in
    // desktopOtpSignInRefreshLogout, would take the second session along and leave nothing to
    // compare.
    QCOMPARE(
        gateway.send("POST", "/auth/v1/logout?scope=local", {}, {{"Authorization", bearer(first)}})
            .status,
        204);

    // Asks six services with one session's token. The order of the list is REST, storage, edge
    // function, user, upload, identity check, and the expected lists below follow it.
    const auto statuses = [&](const QJsonObject& session) {
        const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", bearer(session)}};
        return QList<int>{
            gateway.send("GET", "/rest/v1/communities?select=id&limit=1", {}, auth).status,
            gateway.send("GET", "/storage/v1/bucket", {}, auth).status,
            gateway.send("POST", "/functions/v1/push-notification", "{}", auth).status,
            gateway.send("GET", "/auth/v1/user", {}, auth).status,
            uploadStory(gateway, bearer(session)).status,
            kyc.send("GET", "/api/kyc/status", {},
                     auth + QList{qMakePair(QByteArray("x-creator-id"), user.toUtf8())})
                .status,
        };
    };
    // Storage answers a dead session with 400 and the user endpoint with 403; the other four say
    // 401.
    QCOMPARE(statuses(first), (QList<int>{401, 400, 401, 403, 401, 401}));
    QCOMPARE(statuses(second), (QList<int>{200, 200, 200, 200, 200, 200}));

    const auto kycCall = [&](const QByteArray& path, const QJsonObject& body,
                             const QJsonObject& session) {
        return kyc.send("POST", path, jsonBody(body), {{"Authorization", bearer(session)}});
    };
    const QJsonObject start{{u"creator_id"_s, user}, {u"is_adult"_s, true}};
    QCOMPARE(kycCall("/api/kyc/create-session", start, first).status, 401);
    const auto started = kycCall("/api/kyc/create-session", start, second);
    QCOMPARE(started.status, 200);
    // The check belongs to the second session and is valid, so when the first one presents it,
    // only its own sign-out can be the reason for the refusal.
    const QJsonObject check{{u"session_token"_s, started.json()[u"session_token"_s]}};
    QCOMPARE(kycCall("/sdk/v1/verify", check, first).status, 401);
    const auto verifiedFlag = [&] {
        return m_backend.sqlValue(
            u"SELECT is_verified::text FROM public.profiles WHERE id = '%1'"_s.arg(user));
    };
    // Read between the refused and the accepted call: later, the flag could no longer show that
    // the refused one changed nothing.
    QCOMPARE(verifiedFlag(), u"false"_s);
    const auto done = kycCall("/sdk/v1/verify", check, second);
    QCOMPARE(done.status, 200);
    QCOMPARE(done.json()[u"status"_s].toString(), u"VERIFIED"_s);
    QCOMPARE(verifiedFlag(), u"true"_s);
}

void TestAuthFunctions::addressesWithControlCharacters_data()
{
    QTest::addColumn<QString>("suffix");
    // The literal suffix carries its length, so the NUL stays inside the string; building it from
    // a bare pointer would cut it off there.
    QTest::newRow("NUL and more") << u"\0x"_s;
    QTest::newRow("NUL at the end") << u"\0"_s;
    // The letter behind the line feed keeps it inside the address. A line feed at the very end
    // could fall to the trimming that send-desktop-otp does.
    QTest::newRow("line feed") << u"\nx"_s;
    QTest::newRow("DEL") << u"\x7f"_s;
}

void TestAuthFunctions::addressesWithControlCharacters()
{
    QFETCH(QString, suffix);
    const QString address = email() + suffix;
    auto reply =
        m_backend.send("POST", "/auth/v1/otp",
                       QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson(), m_newErrors);
    QCOMPARE(reply.status, 400);
    // The code is arbitrary. 400 instead of the 403 for a wrong code shows that the address itself
    // was refused.
    reply = verify(address, u"123456"_s);
    QCOMPARE(reply.status, 400);
    reply = m_backend.send("POST", "/functions/v1/send-desktop-otp",
                           QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson());
    QCOMPARE(reply.status, 400);
}

void TestAuthFunctions::idTokenSignIn()
{
    const QString address = email();
    // Secret and expiry are parameters, so that a refused token below differs from the accepted
    // one in a single point.
    const auto idToken = [&](const QByteArray& secret, qint64 exp) {
        return QString::fromLatin1(jwt::signHs256({{u"iss"_s, u"https://accounts.google.com"_s},
                                                   {u"sub"_s, u"g-123"_s},
                                                   {u"email"_s, address},
                                                   {u"exp"_s, exp}},
                                                  secret));
    };
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 300;
    // access_token is sent as JSON null, and the accepted sign-in below shows that a null there
    // does no harm.
    const auto grant = [&](const QString& provider, const QString& token) {
        return m_backend.send("POST", "/auth/v1/token?grant_type=id_token",
                              QJsonDocument(QJsonObject{{u"provider"_s, provider},
                                                        {u"id_token"_s, token},
                                                        {u"access_token"_s, QJsonValue()}})
                                  .toJson(),
                              m_newErrors);
    };
    auto reply = grant(u"google"_s, idToken(m_backend.idTokenSecret, later));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()[u"user"_s][u"email"_s].toString(), address);
    QCOMPARE(reply.json()[u"user"_s][u"app_metadata"_s][u"provider"_s].toString(), u"google"_s);

    // Three refusals, one change each: another signing secret, an expiry of 1000 seconds after the
    // epoch and so long past, and a provider that does not match the token's Google issuer.
    QCOMPARE(grant(u"google"_s, idToken("some-other-secret-123", later)).status, 400);
    QCOMPARE(grant(u"google"_s, idToken(m_backend.idTokenSecret, 1000)).status, 400);
    QCOMPARE(grant(u"apple"_s, idToken(m_backend.idTokenSecret, later)).status, 400);
}

void TestAuthFunctions::recordedFunctions()
{
    // This unique name stands somewhere in each of the three payloads, as username, toUserId or
    // chat_id, and so finds this run's rows in the table.
    const QString username = gwtest::uniqueName(u"user"_s);
    const QJsonObject launcher{{u"username"_s, username},
                               {u"nonce"_s, u"AbCd1234"_s},
                               {u"installation_id"_s, u"inst-1"_s},
                               {u"device_name"_s, u"Unknown Device"_s}};
    for (const auto& [name, payload] :
         {std::pair{u"send-launcher-auth-notification"_s, launcher},
          std::pair{u"push-notification"_s,
                    QJsonObject{{u"type"_s, u"follow"_s}, {u"toUserId"_s, username}}},
          std::pair{u"send-mini-chat-notification"_s,
                    QJsonObject{{u"chat_id"_s, username}, {u"message_id"_s, QJsonValue()}}}}) {
        const auto reply = m_backend.send("POST", "/functions/v1/" + name.toUtf8(),
                                          QJsonDocument(payload).toJson());
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.json().isObject());
        // arg() has no escape for percent signs, so the name ends up between doubled ones, which
        // LIKE reads like single ones. The newest matching row is taken.
        const QString recorded = m_backend.sqlValue(
            u"SELECT payload::text FROM local_backend.function_calls WHERE function_name = '%1' "
            "AND payload::text LIKE '%%%2%%' ORDER BY id DESC LIMIT 1"_s.arg(name, username));
        // Compares parsed objects, so key order and spacing in the stored text do not matter, but
        // a null such as message_id must have been kept as null.
        QCOMPARE(QJsonDocument::fromJson(recorded.toUtf8()).object(), payload);
    }
}

void TestAuthFunctions::functionErrors_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown function")
        << QByteArray("nope") << QByteArray("{}") << QByteArray() << 404;
    // A known function's name followed by a further path segment counts as unknown; the name is
    // not matched as a prefix.
    QTest::newRow("nested path") << QByteArray("push-notification/x") << QByteArray("{}")
                                 << QByteArray() << 404;
    QTest::newRow("bad json") << QByteArray("push-notification") << QByteArray("{oops")
                              << QByteArray() << 400;
    // Has the three dotted parts of a token but no valid content, so it is refused with 401 even
    // though the function also answers callers without any token.
    QTest::newRow("bad jwt") << QByteArray("push-notification") << QByteArray("{}")
                             << QByteArray("Bearer x.y.z") << 401;
    QTest::newRow("otp without @") << QByteArray("send-desktop-otp")
                                   << QByteArray(R"({"email":"nobody"})") << QByteArray() << 400;
    // The username is a single blank, which counts as missing.
    QTest::newRow("launcher without username")
        << QByteArray("send-launcher-auth-notification") << QByteArray(R"({"username":" "})")
        << QByteArray() << 400;
}

void TestAuthFunctions::functionErrors()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    QList<QPair<QByteArray, QByteArray>> headers;
    // An empty authorization means no headers at all, not an empty header; only the "bad jwt" row
    // sends them.
    if (!authorization.isEmpty())
        headers = {{"Authorization", authorization}, {"apikey", "x.y.z"}};
    const auto reply = m_backend.send("POST", "/functions/v1/" + path, body, headers);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.json().isObject());
}

// Runs without a GUI but with an application object, which the event loop behind qWait needs. The
// include below brings in the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAuthFunctions)
#include "tst_auth_functions.moc"
