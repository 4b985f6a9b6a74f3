#include "gateway_test_support.h"
#include "jwt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using gwtest::Backend;

class TestAuthFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_backend = Backend::load(); }
    void desktopOtpSignInRefreshLogout();
    void verifyRejects_data();
    void verifyRejects();
    void otpEndpointAndRateLimits();
    void addressSpellingsShareLimits();
    void addressesWithControlCharacters_data();
    void addressesWithControlCharacters();
    void idTokenSignIn();
    void recordedFunctions();
    void functionErrors_data();
    void functionErrors();

private:
    QString email() const { return gwtest::uniqueName(u"gw"_s) + u"@example.com"_s; }
    QString lastCode(const QString& address) const;
    gwtest::Reply verify(const QString& address, const QString& code,
                         const QString& type = u"magiclink"_s) const;
    Backend m_backend;
    const QList<QPair<QByteArray, QByteArray>> m_newErrors{
        {"X-Supabase-Api-Version", "2024-01-01"}};
};

QString TestAuthFunctions::lastCode(const QString& address) const
{
    const auto reply =
        m_backend.send("GET", "/__test/last_otp?email=" + QUrl::toPercentEncoding(address), {},
                       {{"Authorization", "Bearer " + m_backend.serviceKey}});
    return reply.json()[u"otp"_s].toString();
}

gwtest::Reply TestAuthFunctions::verify(const QString& address, const QString& code,
                                        const QString& type) const
{
    return m_backend.send(
        "POST", "/auth/v1/verify",
        QJsonDocument(QJsonObject{{u"email"_s, address}, {u"token"_s, code}, {u"type"_s, type}})
            .toJson(),
        m_newErrors);
}

void TestAuthFunctions::desktopOtpSignInRefreshLogout()
{
    const QString address = email();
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
    reply = m_backend.send("POST", "/auth/v1/token?grant_type=refresh_token", first, m_newErrors);
    QCOMPARE(reply.status, 200);
    const QString second = reply.json()[u"refresh_token"_s].toString();
    QVERIFY(second != session[u"refresh_token"_s].toString());
    QCOMPARE(reply.json()[u"user"_s][u"id"_s].toString(), userId);
    reply = m_backend.send("POST", "/auth/v1/token?grant_type=refresh_token", first, m_newErrors);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"refresh_token_already_used"_s);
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
    QCOMPARE(serviceStatuses(), (QList<int>{200, 200, 200}));
    QCOMPARE(m_backend.send("POST", "/auth/v1/logout?scope=global", {}, bearer2).status, 204);
    reply = m_backend.send("GET", "/auth/v1/user", {}, bearer2);
    QCOMPARE(reply.status, 403);
    QCOMPARE(serviceStatuses(), (QList<int>{401, 400, 401}));
    reply =
        m_backend.send("POST", "/auth/v1/token?grant_type=refresh_token", refresh2, m_newErrors);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"refresh_token_not_found"_s);
}

void TestAuthFunctions::verifyRejects_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong code") << u"000000"_s << u"magiclink"_s << 403 << u"otp_expired"_s;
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
    const QString address = email();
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

    const QByteArray body = QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson();
    int sent = 0;
    for (; sent < 20; ++sent) {
        reply = m_backend.send("POST", "/auth/v1/otp", body, m_newErrors);
        if (reply.status != 200)
            break;
    }
    QCOMPARE(reply.status, 429);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"over_email_send_rate_limit"_s);
    QVERIFY(sent >= 1);
    // the edge function shares the address's budget
    QCOMPARE(m_backend.send("POST", "/functions/v1/send-desktop-otp", body).status, 429);

    reply = verify(address, u"000000"_s);
    for (int i = 0; i < 30 && reply.status != 429; ++i)
        reply = verify(address, u"000000"_s);
    reply = verify(address, lastCode(address));
    QCOMPARE(reply.status, 429);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"over_request_rate_limit"_s);
}

// Spellings the database folds to one stored address (case, dotted capital I) must not buy
// fresh guesses: they share the address's verify budget and the account's failure cap.
void TestAuthFunctions::addressSpellingsShareLimits()
{
    const QString address = gwtest::uniqueName(u"vi"_s) + u"@example.com"_s;
    QCOMPARE(m_backend
                 .send("POST", "/auth/v1/otp",
                       QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson())
                 .status,
             200);
    const QString code = lastCode(address);
    const QStringList spellings{address, address.toUpper(),
                                QString(address).replace(0, 2, u"v\u0130"_s)};
    gwtest::Reply reply;
    for (int i = 0; i < 40 && reply.status != 429; ++i)
        reply = verify(spellings[i % spellings.size()], u"000000"_s);
    QCOMPARE(reply.status, 429);
    for (const QString& spelling : spellings)
        QCOMPARE(verify(spelling, code).status, 429);
}

void TestAuthFunctions::addressesWithControlCharacters_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("NUL and more") << u"\0x"_s;
    QTest::newRow("NUL at the end") << u"\0"_s;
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
    reply = verify(address, u"123456"_s);
    QCOMPARE(reply.status, 400);
    reply = m_backend.send("POST", "/functions/v1/send-desktop-otp",
                           QJsonDocument(QJsonObject{{u"email"_s, address}}).toJson());
    QCOMPARE(reply.status, 400);
}

void TestAuthFunctions::idTokenSignIn()
{
    const QString address = email();
    const auto idToken = [&](const QByteArray& secret, qint64 exp) {
        return QString::fromLatin1(jwt::signHs256({{u"iss"_s, u"https://accounts.google.com"_s},
                                                   {u"sub"_s, u"g-123"_s},
                                                   {u"email"_s, address},
                                                   {u"exp"_s, exp}},
                                                  secret));
    };
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 300;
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

    QCOMPARE(grant(u"google"_s, idToken("some-other-secret-123", later)).status, 400);
    QCOMPARE(grant(u"google"_s, idToken(m_backend.idTokenSecret, 1000)).status, 400);
    QCOMPARE(grant(u"apple"_s, idToken(m_backend.idTokenSecret, later)).status, 400);
}

void TestAuthFunctions::recordedFunctions()
{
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
        const QString recorded = m_backend.sqlValue(
            u"SELECT payload::text FROM local_backend.function_calls WHERE function_name = '%1' "
            "AND payload::text LIKE '%%%2%%' ORDER BY id DESC LIMIT 1"_s.arg(name, username));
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
    QTest::newRow("nested path") << QByteArray("push-notification/x") << QByteArray("{}")
                                 << QByteArray() << 404;
    QTest::newRow("bad json") << QByteArray("push-notification") << QByteArray("{oops")
                              << QByteArray() << 400;
    QTest::newRow("bad jwt") << QByteArray("push-notification") << QByteArray("{}")
                             << QByteArray("Bearer x.y.z") << 401;
    QTest::newRow("otp without @") << QByteArray("send-desktop-otp")
                                   << QByteArray(R"({"email":"nobody"})") << QByteArray() << 400;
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
    if (!authorization.isEmpty())
        headers = {{"Authorization", authorization}, {"apikey", "x.y.z"}};
    const auto reply = m_backend.send("POST", "/functions/v1/" + path, body, headers);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.json().isObject());
}

QTEST_GUILESS_MAIN(TestAuthFunctions)
#include "tst_auth_functions.moc"
