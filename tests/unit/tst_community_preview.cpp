/*
 * Runs the preview rules on plain values, with no window and no server. Most slots are
 * data-driven: a slot ending in _data fills a table, and Qt Test then calls the slot of the same
 * base name once for each row, where QFETCH reads the columns by name. Join answers are written as
 * JSON text and turned into the value the reader takes by one small helper. The delay tests pass
 * in their own current time, so the expected minutes do not depend on the clock. The slots share
 * no state, so their order does not matter.
 */
#include "features/communities/community_preview_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::preview;

// Lets the enum be a column of the relation table, since addColumn() and QFETCH carry values by
// their meta type.
Q_DECLARE_METATYPE(korvantis::preview::Relation)

namespace {

// Text that is neither an object nor an array, or does not parse, comes back as a string value
// holding the text itself. A JSON null therefore cannot be written through this helper, and the
// null row below passes a default QJsonValue instead.
QJsonValue json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QString::fromUtf8(text));
}

} // namespace

// The preview page's rules: member counts, the rejoin delay and the join procedure's answers.
class TestCommunityPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compactMemberCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0"_s;
        QTest::newRow("999") << qint64(999) << u"999"_s;
        // The first count with a suffix; the decimal stays even when it is zero.
        QTest::newRow("1,000") << qint64(1000) << u"1.0k"_s;
        QTest::newRow("1,500") << qint64(1500) << u"1.5k"_s;
        // The last count in the thousand form: 999.949 rounds down to 999.9.
        QTest::newRow("999,949") << qint64(999949) << u"999.9k"_s;
        // Would round to 1000.0k: the million form instead.
        QTest::newRow("999,950") << qint64(999950) << u"1.0m"_s;
        QTest::newRow("999,999") << qint64(999999) << u"1.0m"_s;
        QTest::newRow("1,000,000") << qint64(1000000) << u"1.0m"_s;
        QTest::newRow("2,345,678") << qint64(2345678) << u"2.3m"_s;
    }
    void compactMemberCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(compactMembers(count), text);
    }

    // A status that is missing, null or empty counts as membership, and letter case is ignored.
    // Removed and banned give the same relation, so the result cannot tell them apart.
    void relation_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<Relation>("relation");
        QTest::newRow("missing") << QVariant() << Relation::Member;
        // A JSON null becomes a valid QVariant holding nullptr, not the invalid QVariant of the
        // row above, so both forms need a row.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << Relation::Member;
        QTest::newRow("empty") << QVariant(u""_s) << Relation::Member;
        QTest::newRow("Active") << QVariant(u"Active"_s) << Relation::Member;
        QTest::newRow("left") << QVariant(u"LEFT"_s) << Relation::Left;
        QTest::newRow("removed") << QVariant(u"removed"_s) << Relation::None;
        QTest::newRow("banned") << QVariant(u"banned"_s) << Relation::None;
    }
    void relation()
    {
        QFETCH(QVariant, status);
        QFETCH(Relation, relation);
        QCOMPARE(relationOf(status), relation);
    }

    // The end of the delay from a left row, and what the page shows with `now` at 12:00 UTC.
    void cooldown_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("left");    // minutesSeconds of the time left; "" for none
        QTest::addColumn<QString>("label");   // the button's count, held to the delay's ten
        QTest::addColumn<QString>("pressed"); // the dialog on a press during the delay
        const auto at = [](const char* text) { return QVariant(QString::fromLatin1(text)); };
        // 1,530 seconds ahead. The time left is given in full, the label stops at 10 minutes, and
        // the dialog holds the minutes at 10 but keeps the 30 seconds.
        QTest::newRow("rejoin_after 25 min 30 s ahead")
            << QVariantMap{{u"rejoin_after"_s, at("2026-03-01T12:25:30Z")}} << u"25m 30s"_s
            << u"10m"_s << u"10m 30s"_s;
        // 359 seconds hold five whole minutes, so the label rounds down.
        QTest::newRow("5 min 59 s ahead: whole minutes")
            << QVariantMap{{u"rejoin_after"_s, at("2026-03-01T12:05:59Z")}} << u"5m 59s"_s
            << u"5m"_s << u"5m 59s"_s;
        // 14:05 at +02:00 is 12:05 UTC, five minutes after now.
        QTest::newRow("rejoin_after with offset")
            << QVariantMap{{u"rejoin_after"_s, at("2026-03-01T14:05:00+02:00")}} << u"5m 0s"_s
            << u"5m"_s << u"5m 0s"_s;
        // left_at alone would end the delay at 12:09, nine minutes ahead; one minute shows that
        // rejoin_after decided.
        QTest::newRow("rejoin_after wins over left_at")
            << QVariantMap{{u"rejoin_after"_s, at("2026-03-01T12:01:00Z")},
                           {u"left_at"_s, at("2026-03-01T11:59:00Z")}}
            << u"1m 0s"_s << u"1m"_s << u"1m 0s"_s;
        // The label shows at least one minute while time remains; the dialog still says 0m.
        QTest::newRow("under a minute ahead: not 0m")
            << QVariantMap{{u"rejoin_after"_s, at("2026-03-01T12:00:30Z")}} << u"0m 30s"_s
            << u"1m"_s << u"0m 30s"_s;
        // Ten minutes after left_at is 12:06:00.123, which is 360.123 seconds ahead. The seconds
        // round up to 361, hence 6m 1s.
        QTest::newRow("left_at 4 min ago, microseconds")
            << QVariantMap{{u"left_at"_s, at("2026-03-01T11:56:00.123456+00:00")}} << u"6m 1s"_s
            << u"6m"_s << u"6m 1s"_s;
        QTest::newRow("empty rejoin_after falls back to left_at")
            << QVariantMap{{u"rejoin_after"_s, at("")}, {u"left_at"_s, at("2026-03-01T11:55:00Z")}}
            << u"5m 0s"_s << u"5m"_s << u"5m 0s"_s;
        // 11:52 plus the ten minutes is 12:02.
        QTest::newRow("null left_at falls back to updated_at")
            << QVariantMap{{u"left_at"_s, QVariant::fromValue(nullptr)},
                           {u"updated_at"_s, at("2026-03-01T11:52:00Z")}}
            << u"2m 0s"_s << u"2m"_s << u"2m 0s"_s;
        // An end that has passed is still an end: the time left stops at zero instead of going
        // negative.
        QTest::newRow("past") << QVariantMap{{u"rejoin_after"_s, at("2026-03-01T11:00:00Z")}}
                              << u"0m 0s"_s << u"0m"_s << u"0m 0s"_s;
        // An empty "left" column means that no end can be found, which is not the same as an end
        // already past.
        QTest::newRow("unreadable")
            << QVariantMap{{u"left_at"_s, at("yesterday")}} << QString() << QString() << QString();
        QTest::newRow("nothing") << QVariantMap{} << QString() << QString() << QString();
    }
    void cooldown()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, left);
        QFETCH(QString, label);
        QFETCH(QString, pressed);
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        const std::optional<QDateTime> end = rejoinAfterOf(row);
        // Tells the two cases apart before the optional is read; rows without an end have nothing
        // more to compare.
        QCOMPARE(end.has_value(), !left.isEmpty());
        if (!end)
            return;
        QCOMPARE(minutesSeconds(secondsUntil(*end, now)), left);
        QCOMPARE(cooldownLabel(*end, now), label);
        QCOMPARE(cooldownMessage(secondsUntil(*end, now)),
                 u"You can rejoin this community after "_s + pressed + u"."_s);
    }

    // A time without an offset is local time.
    void cooldownLocalTime()
    {
        const QDateTime local(QDate(2026, 3, 1), QTime(9, 30), Qt::LocalTime);
        const auto end = rejoinAfterOf({{u"rejoin_after"_s, u"2026-03-01T09:30:00"_s}});
        QVERIFY(end);
        // Both sides are read in the machine's own zone, so comparing the instants holds wherever
        // the test runs.
        QCOMPARE(end->toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
    }

    void joinAnswer_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message"); // the dialog's text; "" when there is none
        QTest::newRow("joined") << json(R"({"status":"joined"})") << int(JoinAnswer::Joined)
                                << QString();
        // Already being a member ends the same way as joining, so both statuses share one kind;
        // the two request statuses below do likewise.
        QTest::newRow("already_member")
            << json(R"({"status":"already_member"})") << int(JoinAnswer::Joined) << QString();
        QTest::newRow("requested")
            << json(R"({"status":"requested"})") << int(JoinAnswer::Requested) << QString();
        QTest::newRow("request_pending")
            << json(R"({"status":"request_pending"})") << int(JoinAnswer::Requested) << QString();
        // 125 seconds are 2 x 60 + 5.
        QTest::newRow("cooldown 125 s")
            << json(R"({"status":"rejoin_cooldown","seconds_remaining":125})")
            << int(JoinAnswer::Cooldown) << u"You can rejoin this community after 2m 5s."_s;
        // The minutes are never held to the delay's length.
        QTest::newRow("cooldown 25 min 30 s as text")
            << json(R"({"status":"rejoin_cooldown","seconds_remaining":"1530"})")
            << int(JoinAnswer::Cooldown) << u"You can rejoin this community after 25m 30s."_s;
        QTest::newRow("cooldown without seconds")
            << json(R"({"status":"rejoin_cooldown"})") << int(JoinAnswer::Cooldown)
            << u"You can rejoin this community after the cooldown ends."_s;
        // 12.5 is not rounded: a count that is not whole is treated like a missing one.
        QTest::newRow("cooldown with fractional seconds")
            << json(R"({"status":"rejoin_cooldown","seconds_remaining":12.5})")
            << int(JoinAnswer::Cooldown)
            << u"You can rejoin this community after the cooldown ends."_s;
        // The dialog repeats the status and then the whole answer as compact JSON.
        QTest::newRow("other status") << json(R"({"status":"ok"})") << int(JoinAnswer::Unexpected)
                                      << u"Unexpected response: ok\n\nRaw: {\"status\":\"ok\"}"_s;
        QTest::newRow("no status") << json(R"({"result":1})") << int(JoinAnswer::Unexpected)
                                   << u"Unexpected response: \n\nRaw: {\"result\":1}"_s;
        // A list has no status to read, so that part of the message stays empty while the raw part
        // still shows the answer.
        QTest::newRow("a list") << json(R"([1])") << int(JoinAnswer::Unexpected)
                                << u"Unexpected response: \n\nRaw: [1]"_s;
        QTest::newRow("null") << QJsonValue() << int(JoinAnswer::Unexpected)
                              << u"Unexpected response: \n\nRaw: null"_s;
    }
    void joinAnswer()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const JoinAnswer read = readJoinAnswer(answer);
        QCOMPARE(int(read.kind), kind);
        // Each kind with a dialog has its own message function. Joined and Requested have none, so
        // their empty column is not compared.
        if (read.kind == JoinAnswer::Cooldown)
            QCOMPARE(cooldownMessage(read), message);
        else if (read.kind == JoinAnswer::Unexpected)
            QCOMPARE(unexpectedMessage(read), message);
    }

    void cooldownAnswerTime()
    {
        const JoinAnswer read = readJoinAnswer(
            json(R"({"status":"rejoin_cooldown","rejoin_after":"2026-03-01T12:10:00.000Z"})"));
        // Must come before the dereference below: QVERIFY leaves the slot when the time is absent.
        QVERIFY(read.rejoinAfter);
        QCOMPARE(read.rejoinAfter->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(12, 10), Qt::UTC));
        // An unreadable time leaves the optional empty rather than holding an invalid date.
        QVERIFY(!readJoinAnswer(json(R"({"status":"rejoin_cooldown","rejoin_after":"soon"})"))
                     .rejoinAfter);
    }
};

QTEST_GUILESS_MAIN(TestCommunityPreview)
#include "tst_community_preview.moc"
