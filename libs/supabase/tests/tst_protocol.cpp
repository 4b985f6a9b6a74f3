// Wire-format readers and writers: Phoenix frames, error bodies, session JSON.
#include <QDateTime>
#include <QJsonDocument>
#include <QTest>
#include <supabase/auth.h>
#include <supabase/error.h>
#include <supabase/phoenix.h>

using namespace Qt::StringLiterals;
using namespace supabase;

// Checks the converters between wire bytes and library types, with no network involved. Phoenix
// messages go through encode() and decode(), HTTP failures through Error::fromHttp(), and sessions
// through Session::fromJson() and toJson(). The two larger topics are table-driven: a _data slot
// lists raw input with the expected fields, and the slot of the same name converts and compares.
// Unusable frames and sessions come back as empty results, while an HTTP failure yields an Error
// even when its body is empty.
class TestProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodeFrame();
    void decodeFrame_data();
    void decodeFrame();
    void errorBodies_data();
    void errorBodies();
    void sessionJson();
};

void TestProtocol::encodeFrame()
{
    // The braces fill topic, event, payload, ref and joinRef in that order. Both refs are "1"
    // here; the heartbeat below, with "12" and nothing, tells them apart.
    const phoenix::Message join{u"realtime:room:42"_s,
                                u"phx_join"_s,
                                {{u"config"_s, QJsonObject{{u"private"_s, false}}}},
                                u"1"_s,
                                u"1"_s};
    // Parsed again instead of compared as text, so the order of keys in the frame does not matter.
    const QJsonObject frame = QJsonDocument::fromJson(join.encode()).object();
    QCOMPARE(frame.value("topic"_L1).toString(), u"realtime:room:42"_s);
    QCOMPARE(frame.value("event"_L1).toString(), u"phx_join"_s);
    QCOMPARE(frame.value("ref"_L1).toString(), u"1"_s);
    QCOMPARE(frame.value("join_ref"_L1).toString(), u"1"_s);
    QCOMPARE(frame.value("payload"_L1).toObject().value("config"_L1).toObject().value("private"_L1),
             QJsonValue(false));

    const phoenix::Message heartbeat{u"phoenix"_s, u"heartbeat"_s, {}, u"12"_s, {}};
    const QJsonObject hb = QJsonDocument::fromJson(heartbeat.encode()).object();
    // An absent key would give an Undefined value, for which isNull() is false.
    QVERIFY(hb.value("join_ref"_L1).isNull()); // present as JSON null, not left out
    QVERIFY(hb.contains("join_ref"_L1));
    QCOMPARE(hb.value("payload"_L1).toObject(), QJsonObject());

    // Round trip keeps every field.
    const auto back = phoenix::Message::decode(join.encode());
    QVERIFY(back);
    QCOMPARE(back->topic, join.topic);
    QCOMPARE(back->payload, join.payload);
    QCOMPARE(back->joinRef, join.joinRef);
}

// A valid frame needs topic and event as text. Refs that are null or absent are both expected as
// an empty string, so callers see no difference between the two.
void TestProtocol::decodeFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("joinRef");

    QTest::newRow("change event, null refs")
        << QByteArray(
               R"({"topic":"realtime:x","event":"postgres_changes","ref":null,"join_ref":null,"payload":{"ids":[1]}})")
        << true << QString() << QString();
    QTest::newRow("reply with string refs")
        << QByteArray(
               R"({"topic":"phoenix","event":"phx_reply","ref":"12","payload":{"status":"ok"}})")
        << true << u"12"_s << QString();
    // Refs are held as text, so the numbers 7 and 3 become "7" and "3" and can be compared with
    // refs the client sent as strings.
    QTest::newRow("numeric refs")
        << QByteArray(R"({"topic":"t","event":"e","ref":7,"join_ref":3,"payload":{}})") << true
        << u"7"_s << u"3"_s;
    // A missing payload does not make the frame invalid.
    QTest::newRow("missing payload")
        << QByteArray(R"({"topic":"t","event":"e"})") << true << QString() << QString();
    QTest::newRow("not json") << QByteArray("{topic:") << false << QString() << QString();
    // Valid JSON, but the root is an array; only the object form is read.
    QTest::newRow("v2 array form")
        << QByteArray(R"(["1","1","t","e",{}])") << false << QString() << QString();
    QTest::newRow("topic not text")
        << QByteArray(R"({"topic":5,"event":"e"})") << false << QString() << QString();
    QTest::newRow("no event") << QByteArray(R"({"topic":"t"})") << false << QString() << QString();
    QTest::newRow("empty") << QByteArray() << false << QString() << QString();
}

void TestProtocol::decodeFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, valid);
    QFETCH(QString, ref);
    QFETCH(QString, joinRef);
    const auto message = phoenix::Message::decode(frame);
    QCOMPARE(bool(message), valid);
    // Refused frames hold no message, so the field checks below would read an empty optional.
    if (!valid)
        return;
    QCOMPARE(message->ref, ref);
    QCOMPARE(message->joinRef, joinRef);
}

// The rows cover the differing body shapes of the REST, auth and storage services, which all have
// to end up in the same four Error fields.
void TestProtocol::errorBodies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("rest unique violation")
        << 409
        << QByteArray(
               R"({"code":"23505","details":"Key (id)=(1) already exists.","hint":null,"message":"duplicate key value"})")
        << ErrorKind::Conflict << u"23505"_s << u"duplicate key value"_s;
    // 403 maps to the same kind as the 401 further down, so callers tell a policy refusal from a
    // missing sign-in by status or code.
    QTest::newRow("rest rls refusal")
        << 403
        << QByteArray(R"({"code":"42501","message":"new row violates row-level security policy"})")
        << ErrorKind::Unauthorized << u"42501"_s << u"new row violates row-level security policy"_s;
    QTest::newRow("rest cardinality")
        << 406
        << QByteArray(
               R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned"})")
        << ErrorKind::Validation << u"PGRST116"_s
        << u"JSON object requested, multiple (or no) rows returned"_s;
    QTest::newRow("auth new shape")
        << 403
        << QByteArray(R"({"code":"otp_expired","message":"Token has expired or is invalid"})")
        << ErrorKind::Unauthorized << u"otp_expired"_s << u"Token has expired or is invalid"_s;
    // Each field has two candidates here. The textual error_code wins over the numeric code 429,
    // and msg wins over message, so "other" must not show up.
    QTest::newRow("auth old shape: msg first, error_code over numeric code")
        << 429
        << QByteArray(
               R"({"code":429,"error_code":"over_email_send_rate_limit","msg":"Email rate limit exceeded","message":"other"})")
        << ErrorKind::RateLimited << u"over_email_send_rate_limit"_s
        << u"Email rate limit exceeded"_s;
    // With error_description present, that text is the message and error serves as the code.
    QTest::newRow("oauth shape")
        << 400
        << QByteArray(
               R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Already Used"})")
        << ErrorKind::Validation << u"invalid_grant"_s << u"Invalid Refresh Token: Already Used"_s;
    // Without a description, error is the only text there is, so it becomes the message and the
    // code stays empty.
    QTest::newRow("error only") << 401 << QByteArray(R"({"error":"unauthorized"})")
                                << ErrorKind::Unauthorized << QString() << u"unauthorized"_s;
    // The statusCode inside the body, a string, decides the kind: "409" gives Conflict although
    // the HTTP status is 400. The status field still reports the 400 that was passed in.
    QTest::newRow("storage duplicate inside a 400")
        << 400
        << QByteArray(
               R"({"statusCode":"409","error":"Duplicate","message":"The resource already exists"})")
        << ErrorKind::Conflict << u"Duplicate"_s << u"The resource already exists"_s;
    // A body that is not JSON is used as the message as it stands.
    QTest::newRow("plain text 502")
        << 502 << QByteArray("Bad Gateway") << ErrorKind::Server << QString() << u"Bad Gateway"_s;
    // With no body to quote, the message is made from the status, so it is not left blank.
    QTest::newRow("empty 404") << 404 << QByteArray() << ErrorKind::NotFound << QString()
                               << u"HTTP status 404"_s;
}

void TestProtocol::errorBodies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(ErrorKind, kind);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const Error error = Error::fromHttp(status, body);
    QCOMPARE(error.status, status);
    QCOMPARE(error.kind, kind);
    QCOMPARE(error.code, code);
    QCOMPARE(error.message, message);
}

void TestProtocol::sessionJson()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // There is no expires_at here, which forces fromJson() to work out the expiry from expires_in
    // and the clock.
    const QJsonObject json{{u"access_token"_s, u"a.b.c"_s},
                           {u"refresh_token"_s, u"r1"_s},
                           {u"token_type"_s, u"bearer"_s},
                           {u"expires_in"_s, 3600},
                           {u"user"_s, QJsonObject{{u"id"_s, u"u1"_s}, {u"email"_s, u"a@b.c"_s}}}};
    const auto session = Session::fromJson(json);
    QVERIFY(session);
    // fromJson() reads the clock a little after `now` was taken, so a second may have passed;
    // hence the tolerance of 2.
    QVERIFY(qAbs(session->expiresAt - (now + 3600)) <= 2); // derived from expires_in
    QCOMPARE(session->user.email, u"a@b.c"_s);
    // About 3600 seconds are left, so a margin of 90 is not reached yet, while the 3700 below
    // already covers the expiry.
    QVERIFY(!session->expiresWithin(std::chrono::seconds(90)));
    QVERIFY(session->expiresWithin(std::chrono::seconds(3700)));

    // The round trip compares expiresAt exactly. A reader that worked it out again from expires_in
    // would move the expiry later each time a stored session is loaded.
    const auto restored = Session::fromJson(session->toJson());
    QVERIFY(restored);
    QCOMPARE(restored->expiresAt, session->expiresAt);
    QCOMPARE(restored->refreshToken, u"r1"_s);
    QCOMPARE(restored->user.raw, session->user.raw);

    // Works on a copy that differs from the accepted JSON only in the missing user, so nothing
    // else can cause the refusal.
    QJsonObject noUser = json;
    noUser.remove(u"user"_s);
    QVERIFY(!Session::fromJson(noUser)); // a sign-in answer without a user is a failure
    QVERIFY(!Session::fromJson({}));
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
