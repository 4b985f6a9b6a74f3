// Row filters and frame coding of the realtime server, without a backend.
#include "realtime_filter.h"
#include "realtime_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace realtime;

// Table-driven Qt tests that feed literal text to the row filter parser, the row matcher and the
// frame coder, then compare the results. Qt Test pairs each slot with the one of the same name
// ending in _data, and runs it once per row of that table. A filter goes through parseRowFilter
// first, and only a parsed one reaches rowMatches together with a JSON row and a column type.
// Frames are decoded from text and encoded from a struct separately. The slots share no state, so
// they can run alone or in any order.
class RealtimeFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
    void rejectsBadFilters_data();
    void rejectsBadFilters();
    void decodesFrames_data();
    void decodesFrames();
    void encodesBothVersions();
};

void RealtimeFilterTest::matches_data()
{
    // Names and types here must agree with the QFETCH lines in matches(), and each row streams its
    // values in this column order.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("expected");

    QTest::newRow("eq text") << u"a=eq.x"_s << u"{\"a\":\"x\"}"_s << u"text"_s << true;
    QTest::newRow("eq text differs") << u"a=eq.x"_s << u"{\"a\":\"X\"}"_s << u"text"_s << false;
    // Only the first dot after the equals sign ends the operator; the later ones belong to the
    // value, here 1.2.3.
    QTest::newRow("value with dots")
        << u"a=eq.1.2.3"_s << u"{\"a\":\"1.2.3\"}"_s << u"text"_s << true;
    QTest::newRow("empty value") << u"a=eq."_s << u"{\"a\":\"\"}"_s << u"text"_s << true;
    QTest::newRow("eq uuid ignores case")
        << u"a=eq.ABC-1"_s << u"{\"a\":\"abc-1\"}"_s << u"uuid"_s << true;
    QTest::newRow("null never matches eq")
        << u"a=eq.null"_s << u"{\"a\":null}"_s << u"text"_s << false;
    // A null column fails neq as well, so neq is not simply the negation of eq.
    QTest::newRow("null never matches neq")
        << u"a=neq.x"_s << u"{\"a\":null}"_s << u"text"_s << false;
    QTest::newRow("missing column") << u"b=eq.x"_s << u"{\"a\":\"x\"}"_s << u"text"_s << false;
    // Compared as text, "10" would sort before "9" and the row would fail.
    QTest::newRow("int numeric order") << u"a=gt.9"_s << u"{\"a\":10}"_s << u"int4"_s << true;
    // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992. Comparing through
    // double would make the next row match too, so the two rows together require exact 64-bit
    // integers.
    QTest::newRow("int8 beyond double")
        << u"a=eq.9007199254740993"_s << u"{\"a\":9007199254740993}"_s << u"int8"_s << true;
    QTest::newRow("int8 beyond double differs")
        << u"a=eq.9007199254740992"_s << u"{\"a\":9007199254740993}"_s << u"int8"_s << false;
    QTest::newRow("float lte") << u"a=lte.1.5"_s << u"{\"a\":1.5}"_s << u"float8"_s << true;
    // The parser is not told the column type, so a literal that does not fit it still parses and
    // then simply matches nothing.
    QTest::newRow("number vs text literal")
        << u"a=eq.abc"_s << u"{\"a\":1}"_s << u"int4"_s << false;
    QTest::newRow("bool eq") << u"a=eq.false"_s << u"{\"a\":false}"_s << u"bool"_s << true;
    QTest::newRow("bool short") << u"a=eq.t"_s << u"{\"a\":true}"_s << u"bool"_s << true;
    // 13:00 at +01 is the same instant as 12:00 at +00:00; the separators differ too, so equal
    // text is not required.
    QTest::newRow("timestamp offsets")
        << u"a=eq.2025-01-01 13:00:00+01"_s << u"{\"a\":\"2025-01-01T12:00:00+00:00\"}"_s
        << u"timestamptz"_s << true;
    // The fractions have different lengths: .5 is 500000 microseconds, which is more than 123456.
    QTest::newRow("timestamp micro lt")
        << u"a=lt.2025-01-01T12:00:00.5Z"_s << u"{\"a\":\"2025-01-01T12:00:00.123456+00:00\"}"_s
        << u"timestamptz"_s << true;
    QTest::newRow("text compares as text")
        << u"a=lt.b"_s << u"{\"a\":\"a\"}"_s << u"text"_s << true;
    QTest::newRow("in plain") << u"a=in.(1,2,3)"_s << u"{\"a\":2}"_s << u"int4"_s << true;
    QTest::newRow("in misses") << u"a=in.(1,3)"_s << u"{\"a\":2}"_s << u"int4"_s << false;
    QTest::newRow("in quoted comma")
        << u"a=in.(\"x,y\",z)"_s << u"{\"a\":\"x,y\"}"_s << u"text"_s << true;
    QTest::newRow("in quoted splits not")
        << u"a=in.(\"x,y\",z)"_s << u"{\"a\":\"x\"}"_s << u"text"_s << false;
    // Without the C++ escapes the list is ("a\"b"), whose single item is a"b, the same string the
    // JSON row decodes to.
    QTest::newRow("in escaped quote")
        << u"a=in.(\"a\\\"b\")"_s << u"{\"a\":\"a\\\"b\"}"_s << u"text"_s << true;
    QTest::newRow("in trims unquoted")
        << u"a=in.( x , y )"_s << u"{\"a\":\"y\"}"_s << u"text"_s << true;
    QTest::newRow("in keeps quoted blanks")
        << u"a=in.(\" x\")"_s << u"{\"a\":\"x\"}"_s << u"text"_s << false;
    // An empty list has no items, not one empty item, unlike "a=eq." above, which does match an
    // empty string.
    QTest::newRow("in empty") << u"a=in.()"_s << u"{\"a\":\"\"}"_s << u"text"_s << false;
    QTest::newRow("jsonb eq") << u"a=eq.{\"k\":1}"_s << u"{\"a\":{\"k\":1}}"_s << u"jsonb"_s
                              << true;
}

void RealtimeFilterTest::matches()
{
    QFETCH(QString, filter);
    QFETCH(QString, row);
    QFETCH(QString, type);
    QFETCH(bool, expected);
    QString error;
    const auto parsed = parseRowFilter(filter, &error);
    // QVERIFY2 returns from the slot on failure, so the dereference below is reached only with a
    // parsed filter.
    QVERIFY2(parsed, qPrintable(error));
    // Malformed JSON in a table row would become an empty object and look like a missing column,
    // so a row expecting false could pass for the wrong reason.
    QCOMPARE(rowMatches(*parsed, QJsonDocument::fromJson(row.toUtf8()).object(), type), expected);
}

void RealtimeFilterTest::rejectsBadFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("no operator") << u"a=x"_s;
    QTest::newRow("no column") << u"=eq.x"_s;
    QTest::newRow("no equals") << u"a.eq.x"_s;
    QTest::newRow("unknown operator") << u"a=approx.x"_s;
    QTest::newRow("in without parentheses") << u"a=in.1,2"_s;
    QTest::newRow("in unterminated quote") << u"a=in.(\"x)"_s;
    QTest::newRow("in trailing backslash") << u"a=in.(x\\)"_s;
}

void RealtimeFilterTest::rejectsBadFilters()
{
    QFETCH(QString, filter);
    QString error;
    // A rejection has to show both ways: a false result and a message for the caller.
    QVERIFY(!parseRowFilter(filter, &error));
    QVERIFY(!error.isEmpty());
}

void RealtimeFilterTest::decodesFrames_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("topic"); // what a failed decode still recovered

    QTest::newRow("v1") << 1 << u"{\"topic\":\"t\",\"event\":\"e\",\"payload\":{},\"ref\":\"1\"}"_s
                        << true << u"t"_s;
    QTest::newRow("v1 numeric ref")
        << 1 << u"{\"topic\":\"t\",\"event\":\"e\",\"payload\":{},\"ref\":1}"_s << true << u"t"_s;
    // The payload must be an object, so the array fails the decode, yet the topic read from the
    // frame is still handed back.
    QTest::newRow("v1 bad payload keeps topic")
        << 1 << u"{\"topic\":\"t\",\"event\":\"e\",\"payload\":[1],\"ref\":\"1\"}"_s << false
        << u"t"_s;
    QTest::newRow("v1 truncated") << 1 << u"{\"topic\":"_s << false << QString();
    QTest::newRow("v1 topic not text")
        << 1 << u"{\"topic\":3,\"event\":\"e\"}"_s << false << QString();
    // Version 2 is positional: join_ref, ref, topic, event, payload.
    QTest::newRow("v2") << 2 << u"[\"1\",\"2\",\"t\",\"e\",{}]"_s << true << u"t"_s;
    QTest::newRow("v2 short") << 2 << u"[\"1\",\"2\",\"t\"]"_s << false << QString();
    QTest::newRow("v2 object") << 2 << u"{\"topic\":\"t\"}"_s << false << QString();
}

void RealtimeFilterTest::decodesFrames()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, topic);
    Frame frame;
    QString error;
    QCOMPARE(decodeFrame(version == 1 ? Serializer::V1 : Serializer::V2, text, &frame, &error), ok);
    // The error text must be empty exactly when decoding succeeds.
    QCOMPARE(error.isEmpty(), ok);
    // Checked after failures too; null and empty QStrings compare equal, so QString() in the table
    // means no topic was recovered.
    QCOMPARE(frame.topic, topic);
}

void RealtimeFilterTest::encodesBothVersions()
{
    const Frame frame{u"1"_s, QJsonValue::Null, u"realtime:r"_s, u"broadcast"_s,
                      QJsonObject{{u"k"_s, 1}}};
    // Parsing the output back makes key order and spacing irrelevant. The null ref must still be
    // written, since an object lacking the key would not compare equal. The outer parentheses keep
    // the macro from splitting the braces at their commas.
    QCOMPARE(QJsonDocument::fromJson(encodeFrame(Serializer::V1, frame).toUtf8()).object(),
             (QJsonObject{{u"join_ref"_s, u"1"_s},
                          {u"ref"_s, QJsonValue::Null},
                          {u"topic"_s, u"realtime:r"_s},
                          {u"event"_s, u"broadcast"_s},
                          {u"payload"_s, QJsonObject{{u"k"_s, 1}}}}));
    // In the array form position carries the meaning, so the null ref has to keep its slot.
    QCOMPARE(QJsonDocument::fromJson(encodeFrame(Serializer::V2, frame).toUtf8()).array(),
             (QJsonArray{u"1"_s, QJsonValue::Null, u"realtime:r"_s, u"broadcast"_s,
                         QJsonObject{{u"k"_s, 1}}}));
}

// Supplies main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(RealtimeFilterTest)
#include "tst_realtime_filter.moc"
