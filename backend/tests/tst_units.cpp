/*
 * Calls the gateway's parsing and checking functions directly, without a server or a database.
 * Most tests come in pairs: the _data slot fills a table, and the slot of the same name runs once
 * per row and compares one call with the expected column. Rejected input is mapped to a value that
 * no accepted input gives, such as -1 or an empty string, so that one comparison covers both
 * outcomes. The rate limit test passes its own times in and therefore never waits.
 */
#include "byte_range.h"
#include "http.h"
#include "jwt.h"
#include "realtime_channels.h"
#include "storage.h"

#include <QDateTime>
#include <QTest>
#include <limits>

using namespace Qt::Literals::StringLiterals;

class TestUnits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jwtRoundTrip();
    void jwtRejects_data();
    void jwtRejects();
    void objectNames_data();
    void objectNames();
    void jsonNulEscapes_data();
    void jsonNulEscapes();
    void cacheControlGrammar_data();
    void cacheControlGrammar();
    void wireSizes_data();
    void wireSizes();
    void unsafeResponseHeadersLeftOut();
    void byteRanges_data();
    void byteRanges();
    void socketRateLimits_data();
    void socketRateLimits();
};

// Signs and verifies with the same secret and expects the claims back unchanged. The expiry lies
// 60 seconds ahead, so the token is still valid when it is checked.
void TestUnits::jwtRoundTrip()
{
    const QJsonObject claims{{u"sub"_s, u"u1"_s},
                             {u"role"_s, u"authenticated"_s},
                             {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 60}};
    const auto verified =
        jwt::verifyHs256(jwt::signHs256(claims, "secret-0123456789"), "secret-0123456789");
    // Must come before the comparison, which dereferences the result.
    QVERIFY(verified);
    QCOMPARE(*verified, claims);
}

void TestUnits::jwtRejects_data()
{
    QTest::addColumn<QByteArray>("token");
    // The valid token from which most rows are derived, each by changing one thing, so that a
    // refusal can be put down to that change.
    const QByteArray good = jwt::signHs256({{u"sub"_s, u"u1"_s}}, "secret-0123456789");
    // exp counts seconds since 1970, so 1000 is long past; the signature itself is right.
    const QByteArray expired = jwt::signHs256({{u"exp"_s, 1000}}, "secret-0123456789");
    const QByteArray header = good.first(good.indexOf('.'));
    const QByteArray noneHeader =
        QByteArray(R"({"alg":"none","typ":"JWT"})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QTest::newRow("other secret") << jwt::signHs256({{u"sub"_s, u"u1"_s}}, "another-secret-xyz");
    QTest::newRow("expired") << expired;
    // Keeps the header and signature of the good token around another payload, so only the
    // signature check can catch it.
    QTest::newRow("tampered payload")
        << QByteArray(header + ".eyJzdWIiOiJ1MiJ9." + good.sliced(good.lastIndexOf('.') + 1));
    // The slice starts at the first dot and so keeps the payload and the old signature; only the
    // header now names "none" as the algorithm.
    QTest::newRow("alg none") << QByteArray(noneHeader + good.sliced(good.indexOf('.')));
    QTest::newRow("two parts") << good.first(good.lastIndexOf('.'));
    QTest::newRow("four parts") << QByteArray(good + ".x");
    QTest::newRow("empty") << QByteArray();
    // Has the right number of parts, but all three are empty.
    QTest::newRow("garbage") << QByteArray("..");
}

void TestUnits::jwtRejects()
{
    QFETCH(QByteArray, token);
    QString error;
    QVERIFY(!jwt::verifyHs256(token, "secret-0123456789", &error));
    // A refusal must give a reason, and the reason must not quote the key. The key begins with
    // "secret", so a message that contained it would fail the next check.
    QVERIFY(!error.isEmpty());
    QVERIFY(!error.contains(u"secret"_s));
}

void TestUnits::objectNames_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected"); // empty = rejected
    QTest::newRow("plain") << u"a/b.png"_s << u"a/b.png"_s;
    // Leading, trailing and repeated slashes go: "//a///b//" becomes "a/b". The last row has
    // nothing but slashes, so no name remains and it is rejected.
    QTest::newRow("collapse slashes") << u"//a///b//"_s << u"a/b"_s;
    QTest::newRow("keeps blanks and symbols")
        << u"chat/1_my file #%.txt"_s << u"chat/1_my file #%.txt"_s;
    QTest::newRow("dot dot") << u"a/../../etc/passwd"_s << QString();
    QTest::newRow("dot") << u"./a"_s << QString();
    QTest::newRow("control character") << u"a\nb"_s << QString();
    QTest::newRow("empty") << u"///"_s << QString();
}

void TestUnits::objectNames()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    // QCOMPARE treats null and empty strings as equal, so a rejected name matches the empty
    // expected column.
    QCOMPARE(normaliseObjectName(raw).value_or(QString()), expected);
}

void TestUnits::jsonNulEscapes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasNul");
    QTest::newRow("plain") << QByteArray(R"({"a":"b"})") << false;
    QTest::newRow("escape") << QByteArray(R"({"a":"x\u0000"})") << true;
    QTest::newRow("escaped backslash") << QByteArray(R"({"a":"x\\u0000"})") << false;
    QTest::newRow("three backslashes") << QByteArray(R"({"a":"x\\\u0000"})") << true;
    // An escape has exactly four hex digits, so this is a NUL followed by the digit 1.
    QTest::newRow("other escape") << QByteArray(R"({"a":"\u00001"})") << true;
    QTest::newRow("not NUL") << QByteArray(R"({"a":"\u0001"})") << false;
}

void TestUnits::jsonNulEscapes()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasNul);
    QCOMPARE(jsonHasNulEscape(json), hasNul);
}

void TestUnits::cacheControlGrammar_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("max-age") << QByteArray("max-age=3600") << true;
    QTest::newRow("list") << QByteArray("public, max-age=60,no-transform") << true;
    // The comma inside the quotes is part of the value and doesn't start a new directive.
    QTest::newRow("quoted") << QByteArray(R"(private="set-cookie, x", no-cache)") << true;
    QTest::newRow("escaped quote") << QByteArray(R"(x="a\"b")") << true;
    QTest::newRow("CRLF") << QByteArray("max-age=1\r\nX-Injected: yes") << false;
    QTest::newRow("bare LF") << QByteArray("max-age=1\nX: y") << false;
    // Quoting allows more characters, but not a line break.
    QTest::newRow("LF in quotes") << QByteArray("x=\"a\nb\"") << false;
    QTest::newRow("unterminated quote") << QByteArray(R"(x="abc)") << false;
    QTest::newRow("colon") << QByteArray("max-age: 5") << false;
    QTest::newRow("empty directive") << QByteArray("public,,private") << false;
    QTest::newRow("trailing comma") << QByteArray("public,") << false;
    QTest::newRow("empty value") << QByteArray("max-age=") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestUnits::cacheControlGrammar()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    QCOMPARE(isValidCacheControl(value), valid);
}

void TestUnits::wireSizes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<qint64>("expected"); // -1: refused
    QTest::newRow("hex") << QByteArray("1aF") << 16 << qint64(0x1af);
    // 7fffffffffffffff is 2^63 - 1, the largest qint64. The next row is one more: it fits an
    // unsigned 64-bit number but must still be refused and not wrap to a negative size.
    QTest::newRow("largest hex") << QByteArray("7fffffffffffffff") << 16
                                 << std::numeric_limits<qint64>::max();
    QTest::newRow("hex past 63 bits") << QByteArray("8000000000000000") << 16 << qint64(-1);
    QTest::newRow("hex past 64 bits") << QByteArray("10000000000000000") << 16 << qint64(-1);
    QTest::newRow("decimal") << QByteArray("1048576") << 10 << qint64(1048576);
    QTest::newRow("decimal overflow") << QByteArray("9223372036854775808") << 10 << qint64(-1);
    // Qt's own number conversion accepts a leading sign, so the function has to be stricter than
    // that and take digits only.
    QTest::newRow("sign") << QByteArray("+5") << 10 << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5") << 10 << qint64(-1);
    QTest::newRow("0x prefix") << QByteArray("0x10") << 16 << qint64(-1);
    QTest::newRow("hex as decimal") << QByteArray("1a") << 10 << qint64(-1);
    QTest::newRow("blank inside") << QByteArray("1 0") << 10 << qint64(-1);
    QTest::newRow("empty") << QByteArray() << 10 << qint64(-1);
}

void TestUnits::wireSizes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, base);
    QFETCH(qint64, expected);
    // -1 can stand for a refusal because an accepted size is never negative.
    QCOMPARE(parseHttpSize(text, base).value_or(-1), expected);
}

void TestUnits::unsafeResponseHeadersLeftOut()
{
    // Two headers that can't be written as they are, one for the line break in its value and one
    // for the blank in its name, followed by a good one. Only the good one may reach the wire.
    HttpResponse response = HttpResponse::empty(200);
    response.withHeader("Cache-Control", "max-age=1\r\nX-Injected: yes")
        .withHeader("X-Bad Name", "1")
        .withHeader("ETag", "\"abc\"");
    const QByteArray wire = serialiseResponse(response, false);
    QVERIFY(!wire.contains("Injected"));
    QVERIFY(!wire.contains("Bad Name"));
    QVERIFY(wire.contains("\r\nETag: \"abc\"\r\n"));
    // The blank line that ends the headers must occur once; a second would let a client take the
    // rest for a body.
    QCOMPARE(wire.count("\r\n\r\n"), 1);
}

void TestUnits::byteRanges_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("answer"); // "whole", or the Content-Range of a part or refusal
    // Of a 100-byte object.
    QTest::newRow("none") << QByteArray() << QByteArray("whole");
    QTest::newRow("from to") << QByteArray("bytes=10-19") << QByteArray("bytes 10-19/100");
    QTest::newRow("from on") << QByteArray("bytes=40-") << QByteArray("bytes 40-99/100");
    // The last five bytes of 100 start at 100 - 5 = 95. A count above the size, as in the next
    // row, is cut to the whole object but still answered as a part.
    QTest::newRow("last bytes") << QByteArray("bytes=-5") << QByteArray("bytes 95-99/100");
    QTest::newRow("more last bytes than there are")
        << QByteArray("bytes=-500") << QByteArray("bytes 0-99/100");
    QTest::newRow("end past the object")
        << QByteArray("bytes=90-500") << QByteArray("bytes 90-99/100");
    QTest::newRow("one byte") << QByteArray("bytes=0-0") << QByteArray("bytes 0-0/100");
    QTest::newRow("unit in capitals") << QByteArray("Bytes=1-2") << QByteArray("bytes 1-2/100");
    // Well formed but outside the object, whose last offset is 99, so it is refused with the size.
    // Malformed headers and several ranges are ignored instead, and the whole object is served.
    QTest::newRow("start at the end") << QByteArray("bytes=100-") << QByteArray("bytes */100");
    QTest::newRow("no last bytes") << QByteArray("bytes=-0") << QByteArray("bytes */100");
    QTest::newRow("several ranges") << QByteArray("bytes=0-1,5-6") << QByteArray("whole");
    QTest::newRow("end before start") << QByteArray("bytes=20-10") << QByteArray("whole");
    QTest::newRow("other unit") << QByteArray("items=0-1") << QByteArray("whole");
    QTest::newRow("no dash") << QByteArray("bytes=10") << QByteArray("whole");
    QTest::newRow("only a dash") << QByteArray("bytes=-") << QByteArray("whole");
    QTest::newRow("signed") << QByteArray("bytes=+1-2") << QByteArray("whole");
    QTest::newRow("not a number") << QByteArray("bytes=a-2") << QByteArray("whole");
    // The number doesn't fit 64 bits, so it counts as unreadable and not as a start past the end.
    QTest::newRow("huge") << QByteArray("bytes=99999999999999999999-") << QByteArray("whole");
}

void TestUnits::byteRanges()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, answer);
    const ByteRange range = requestedRange(header, 100);
    QCOMPARE(range.kind == ByteRange::Kind::Whole ? QByteArray("whole") : range.contentRange(100),
             answer);
    // A part must lie inside the object and hold at least one byte, whatever the header asked for.
    if (range.kind == ByteRange::Kind::Part)
        QVERIFY(range.first >= 0 && range.length > 0 && range.first + range.length <= 100);
}

void TestUnits::socketRateLimits_data()
{
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("perSecond");
    // The numbers must match the limits a new realtime::Connection sets for its two buckets. The
    // row name also matters, since the test picks the bucket by it.
    QTest::newRow("token pushes") << 100 << 25;
    QTest::newRow("joins") << 50 << 25;
}

// A fresh socket's burst is taken whole and not one more at the same moment; then each
// 1/perSecond brings back one, and a long rest no more than the burst.
void TestUnits::socketRateLimits()
{
    QFETCH(int, burst);
    QFETCH(int, perSecond);
    realtime::Connection connection;
    realtime::RateBucket& bucket =
        QTest::currentDataTag() == QByteArray("joins") ? connection.joins : connection.tokenPushes;
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < burst; ++i)
        QVERIFY2(bucket.take(start), qPrintable(QString::number(i)));
    QVERIFY(!bucket.take(start));
    // At 25 per second one token returns every 1000 / 25 = 40 ms. A take after 20 ms must fail,
    // yet may not cost the time already earned, or the take at 40 ms would fail too.
    const qint64 step = 1000 / perSecond;
    QVERIFY(!bucket.take(start + step / 2));
    QVERIFY(bucket.take(start + step));
    QVERIFY(!bucket.take(start + step));
    // An hour would earn 25 * 3600 = 90000 tokens, but the bucket must hold no more than its
    // burst.
    const qint64 later = start + 3600 * 1000;
    for (int i = 0; i < burst; ++i)
        QVERIFY(bucket.take(later));
    QVERIFY(!bucket.take(later));
}

QTEST_GUILESS_MAIN(TestUnits)
#include "tst_units.moc"
