#include "http.h"
#include "jwt.h"
#include "storage.h"

#include <QDateTime>
#include <QTest>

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
};

void TestUnits::jwtRoundTrip()
{
    const QJsonObject claims{{u"sub"_s, u"u1"_s},
                             {u"role"_s, u"authenticated"_s},
                             {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 60}};
    const auto verified =
        jwt::verifyHs256(jwt::signHs256(claims, "secret-0123456789"), "secret-0123456789");
    QVERIFY(verified);
    QCOMPARE(*verified, claims);
}

void TestUnits::jwtRejects_data()
{
    QTest::addColumn<QByteArray>("token");
    const QByteArray good = jwt::signHs256({{u"sub"_s, u"u1"_s}}, "secret-0123456789");
    const QByteArray expired = jwt::signHs256({{u"exp"_s, 1000}}, "secret-0123456789");
    const QByteArray header = good.first(good.indexOf('.'));
    const QByteArray noneHeader =
        QByteArray(R"({"alg":"none","typ":"JWT"})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QTest::newRow("other secret") << jwt::signHs256({{u"sub"_s, u"u1"_s}}, "another-secret-xyz");
    QTest::newRow("expired") << expired;
    QTest::newRow("tampered payload")
        << QByteArray(header + ".eyJzdWIiOiJ1MiJ9." + good.sliced(good.lastIndexOf('.') + 1));
    QTest::newRow("alg none") << QByteArray(noneHeader + good.sliced(good.indexOf('.')));
    QTest::newRow("two parts") << good.first(good.lastIndexOf('.'));
    QTest::newRow("four parts") << QByteArray(good + ".x");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("..");
}

void TestUnits::jwtRejects()
{
    QFETCH(QByteArray, token);
    QString error;
    QVERIFY(!jwt::verifyHs256(token, "secret-0123456789", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!error.contains(u"secret"_s));
}

void TestUnits::objectNames_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected"); // empty = rejected
    QTest::newRow("plain") << u"a/b.png"_s << u"a/b.png"_s;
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
    QTest::newRow("other escape") << QByteArray(R"({"a":"\u00001"})") << true;
    QTest::newRow("not NUL") << QByteArray(R"({"a":"\u0001"})") << false;
}

void TestUnits::jsonNulEscapes()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasNul);
    QCOMPARE(jsonHasNulEscape(json), hasNul);
}

QTEST_GUILESS_MAIN(TestUnits)
#include "tst_units.moc"
