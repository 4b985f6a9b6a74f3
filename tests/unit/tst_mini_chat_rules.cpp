/*
 * Checks functions that turn plain values into plain values, so no backend or screen is involved.
 * Message rows are built by row(), merged through upserted() and read back as a list of ids, which
 * makes the order of a timeline one comparison. Merging and sorting agree on time: readable times
 * ascend, unreadable ones go first. The other slots cover small display rules and the maps
 * exchanged with the backend, where a bool flag and its text form are told apart.
 */
#include "features/chat/timeline/timeline_merge.h"
#include "features/minichat/mini_chat_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::minichat;
namespace chat = korvantis::chat;

namespace {

// A null id leaves the key out, while an empty but non-null one would be stored. createdAt is
// stored even when invalid, so a missing time is a present key without a value.
QVariantMap row(const QString& id, const QVariant& createdAt, const QString& text = {})
{
    QVariantMap map{{u"created_at"_s, createdAt}, {u"message_text"_s, text}};
    if (!id.isNull())
        map.insert(u"id"_s, id);
    return map;
}

QStringList ids(const chat::TimelineRows& rows)
{
    QStringList out;
    for (const chat::TimelineEntry& entry : rows.entries())
        out.append(entry.id);
    return out;
}

const chat::ChatClock Clock{1'900'000'000'000, 0};

// Takes the rows by value, so the caller's timeline stays as it was and several checks can start
// from the same one.
chat::TimelineRows upserted(chat::TimelineRows rows, const QVariantMap& row)
{
    return chat::appendOrReplaceMessage(std::move(rows), row, {}, Clock).rows;
}

} // namespace

// The mini chat's pure rules: pair order, merge and sort, near-end, status line, broadcasts.
class TestMiniChatRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pairOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::newRow("already ordered") << u"a1"_s << u"b2"_s << u"a1"_s << u"b2"_s;
        // The digit 0 is U+0030 and f is U+0066, so the pair flips.
        QTest::newRow("swapped") << u"f0"_s << u"0f"_s << u"0f"_s << u"f0"_s;
        // Code units, not the locale: upper case sorts before lower case.
        QTest::newRow("case by code unit") << u"abc"_s << u"ABD"_s << u"ABD"_s << u"abc"_s;
        QTest::newRow("prefix first") << u"abcd"_s << u"abc"_s << u"abc"_s << u"abcd"_s;
    }
    void pairOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, low);
        QFETCH(QString, high);
        QCOMPARE(orderedPair(first, second), std::make_pair(low, high));
    }

    // The open chat's merges (the chat's timeline merges): a row lands by its time, the same id
    // replaces, rows without an id share one key, removal goes by id.
    void mergeAndSort()
    {
        chat::TimelineRows shown = upserted(upserted({}, row(u"a"_s, u"2026-01-01T10:00:00Z"_s)),
                                            row(u"b"_s, u"2026-01-01T10:05:00Z"_s));
        // A new row lands in time order; an unreadable or missing time sorts first.
        QCOMPARE(ids(upserted(shown, row(u"c"_s, u"2026-01-01T10:02:00.500Z"_s))),
                 (QStringList{u"a"_s, u"c"_s, u"b"_s}));
        QCOMPARE(ids(upserted(shown, row(u"x"_s, u"soon"_s))),
                 (QStringList{u"x"_s, u"a"_s, u"b"_s}));
        QCOMPARE(ids(upserted(shown, row(u"y"_s, QVariant()))),
                 (QStringList{u"y"_s, u"a"_s, u"b"_s}));
        // The same id replaces the row where its time puts it: one row, the new text.
        const chat::TimelineRows replaced =
            upserted(shown, row(u"a"_s, u"2026-01-01T10:06:00Z"_s, u"edited"_s));
        // 10:06 is past b's 10:05, so a moves from index 0 to 1, where its text is read next.
        QCOMPARE(ids(replaced), (QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(replaced.at(1).row.value(u"message_text"_s).toString(), u"edited"_s);
        // Rows without an id share the empty key.
        const chat::TimelineRows noIds =
            upserted(upserted({}, row(QString(), u"2026-01-01T09:00:00Z"_s, u"1"_s)),
                     row(QString(), u"2026-01-01T09:01:00Z"_s, u"2"_s));
        // The second row found the first under the same key and replaced it.
        QCOMPARE(noIds.size(), 1);
        // Removal by id; an empty id removes nothing.
        QCOMPARE(ids(chat::removeMessageById(shown, u"a"_s).rows), (QStringList{u"b"_s}));
        // The row in noIds has an empty key itself, so a bare comparison of ids would remove it.
        QCOMPARE(chat::removeMessageById(noIds, QString()).rows.size(), 1);
        // A page read from the backend comes oldest first whatever its order.
        QCOMPARE(sortedByTime({row(u"b"_s, u"2026-01-01T10:05:00Z"_s),
                               row(u"a"_s, u"2026-01-01T10:00:00Z"_s), row(u"z"_s, u"?"_s)})
                     .first()
                     .toMap()
                     .value(u"id"_s),
                 u"z"_s);
    }

    void removedRows_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<bool>("removed");
        QTest::newRow("plain") << QVariantMap{{u"is_deleted"_s, false}, {u"deleted"_s, false}}
                               << false;
        QTest::newRow("is_deleted") << QVariantMap{{u"is_deleted"_s, true}} << true;
        QTest::newRow("deleted") << QVariantMap{{u"deleted"_s, true}} << true;
        QTest::newRow("deleted_at")
            << QVariantMap{{u"deleted_at"_s, u"2026-01-01T00:00:00Z"_s}} << true;
        // The key is present with a null value, so testing for the key alone would report a
        // removal.
        QTest::newRow("deleted_at null") << QVariantMap{{u"deleted_at"_s, QVariant()}} << false;
        // QVariant's toBool() turns the text "true" into true, so the type has to be checked as
        // well as the value.
        QTest::newRow("text true is no flag") << QVariantMap{{u"deleted"_s, u"true"_s}} << false;
    }
    void removedRows()
    {
        QFETCH(QVariantMap, row);
        QFETCH(bool, removed);
        QCOMPARE(isRemoved(row), removed);
    }

    // The distance to the end is maxExtent minus offset, and 140 still counts as near: 900 - 760 =
    // 140 passes, 900 - 759 = 141 does not. A missing extent counts as near.
    void nearEnd_data()
    {
        QTest::addColumn<std::optional<double>>("maxExtent");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("near");
        QTest::newRow("no view") << std::optional<double>() << 0.0 << true;
        QTest::newRow("at the end") << std::optional<double>(900) << 900.0 << true;
        QTest::newRow("140 above") << std::optional<double>(900) << 760.0 << true;
        QTest::newRow("141 above") << std::optional<double>(900) << 759.0 << false;
        QTest::newRow("far up") << std::optional<double>(900) << 0.0 << false;
        // Comparisons with NaN are false, so "distance <= 140" gives the expected answer while
        // "not distance > 140" would not.
        QTest::newRow("not a number") << std::optional<double>(qQNaN()) << 0.0 << false;
    }
    void nearEnd()
    {
        QFETCH(std::optional<double>, maxExtent);
        QFETCH(double, offset);
        QFETCH(bool, near);
        QCOMPARE(isNearEnd(maxExtent, offset), near);
    }

    void statusAndDots()
    {
        QCOMPARE(statusText(true, true), u"Typing…"_s);
        QCOMPARE(statusText(true, false), u"Typing…"_s);
        QCOMPARE(statusText(false, true), u"Active now"_s);
        QCOMPARE(statusText(false, false), u"Mini-chat"_s);
        // Each dot peaks at phase 0.5 and is faintest at 0, a third of a cycle apart.
        QCOMPARE(dotOpacity(0.5, 0), 1.0);
        QCOMPARE(dotOpacity(0.0, 0), 0.35);
        // Dot 1 runs a third of a cycle ahead: 1/6 + 1/3 = 0.5, the peak. QCOMPARE compares
        // doubles with a tolerance, which absorbs the rounding.
        QCOMPARE(dotOpacity(0.5 - 1.0 / 3.0, 1), 1.0);
        // Halfway up the rise from 0.35 to 1.0: 0.35 + 0.65 / 2 = 0.675.
        QVERIFY(qAbs(dotOpacity(0.25, 0) - 0.675) < 1e-9);
    }

    void broadcasts()
    {
        const QVariantMap data{{u"user_id"_s, u"p2"_s}, {u"is_typing"_s, true}};
        QCOMPARE(broadcastData(QVariantMap{{u"event"_s, u"typing"_s}, {u"payload"_s, data}}), data);
        QCOMPARE(broadcastData(data), data);
        // A null payload counts as none, so the whole map of two entries comes back. A text
        // payload, as in the next line, gives an empty map instead of the envelope.
        QCOMPARE(broadcastData(QVariantMap{{u"payload"_s, QVariant()}, {u"x"_s, 1}}).size(), 2);
        QVERIFY(broadcastData(QVariantMap{{u"payload"_s, u"text"_s}}).isEmpty());
        QVERIFY(broadcastData(u"text"_s).isEmpty());

        // The two flags lean opposite ways: typing needs a real bool true, while active holds
        // until a real bool false, so an empty map means not typing but active.
        QVERIFY(peerTyping(data));
        QVERIFY(!peerTyping({{u"is_typing"_s, u"true"_s}}));
        QVERIFY(!peerTyping({}));
        QVERIFY(peerActive({}));
        QVERIFY(peerActive({{u"active"_s, true}}));
        QVERIFY(peerActive({{u"active"_s, u"false"_s}}));
        QVERIFY(!peerActive({{u"active"_s, false}}));
    }

    void sendShapes()
    {
        QVERIFY(isAudioFile(u"/home/a/Song.MP3"_s));
        QVERIFY(isAudioFile(u"/home/a/voice.ogg"_s));
        QVERIFY(!isAudioFile(u"/home/a/clip.mp4"_s));
        // The name has no dot, so a test for a path ending in "mp3" would wrongly accept it.
        QVERIFY(!isAudioFile(u"/home/a/mp3"_s));

        // The row's id becomes message_id and its message_text becomes preview; the other three
        // fields come from the arguments.
        const QJsonObject body = notificationBody(
            u"c1"_s, {{u"id"_s, u"m1"_s}, {u"message_text"_s, u"Photo"_s}}, u"p1"_s, u"p2"_s);
        QCOMPARE(body, (QJsonObject{{u"chat_id"_s, u"c1"_s},
                                    {u"message_id"_s, u"m1"_s},
                                    {u"sender_id"_s, u"p1"_s},
                                    {u"receiver_id"_s, u"p2"_s},
                                    {u"preview"_s, u"Photo"_s}}));
        // For an absent key value() gives Undefined, whose isNull() is false, so message_id has to
        // be present as JSON null.
        QVERIFY(notificationBody(u"c1"_s, {}, u"p1"_s, u"p2"_s).value(u"message_id"_s).isNull());
    }
};

// Creates a QCoreApplication rather than a GUI one, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMiniChatRules)
#include "tst_mini_chat_rules.moc"
