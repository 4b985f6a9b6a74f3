/*
 * Checks how a chat timeline takes in single messages, older pages, a fresh latest page and a full
 * replacement. Each operation gets the old rows and returns the new ones together with the edits
 * that lead there. The tests reduce the new rows to short "id=text" lists, and several also replay
 * the edits on the old rows to show that both agree. Much of the table concerns copies made by the
 * client before the server's row arrives, which must give way to that row without showing a
 * message twice.
 */
#include "chat_demo_rows.h"
#include "features/chat/timeline/timeline_merge.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;
using chat_fixture::Ava;
using chat_fixture::Ben;
using chat_fixture::Chloe;

namespace {

// The second field is an offset from UTC in seconds; zero means times are read as written.
// timeIsParsedOnce uses another one.
const ChatClock Clock{chat_fixture::Now.toMSecsSinceEpoch(), 0};

// The id decides what kind of row this is: an empty one removes the id key altogether, and a
// client-made one such as local_1 also sets __pending. A larger secondsAgo means an older row.
QVariantMap r(const QString& id, const QString& sender, const QString& text, qint64 secondsAgo)
{
    QVariantMap row = chat_fixture::message(id, sender, text, u"text"_s, secondsAgo);
    if (id.isEmpty())
        row.remove(u"id"_s);
    if (isClientMadeId(id))
        row.insert(u"__pending"_s, true);
    return row;
}

// The copy of one's own send to be stored as `rowId`, marked not sent when `failed`.
QVariantMap ownCopy(const QString& localId, const QString& rowId, const QString& text,
                    qint64 secondsAgo, bool failed)
{
    QVariantMap row = r(localId, Ben, text, secondsAgo);
    // This key ties the copy to its future row by id, so the two can be matched even when their
    // texts differ.
    row.insert(CopyRowIdKey, rowId);
    if (failed)
        row.insert(u"__send_failed"_s, true);
    return row;
}

// The row is taken by value, so the caller's map keeps the key.
QVariantMap without(QVariantMap row, const QString& key)
{
    row.remove(key);
    return row;
}

// Building goes through replaceTimeline, so the rows end up in time order whatever order a test
// lists them in.
TimelineRows build(const QList<QVariantMap>& rows)
{
    return replaceTimeline({}, rows, Clock).rows;
}

// "id=text" per row, oldest first.
QStringList shape(const TimelineRows& rows)
{
    QStringList result;
    // A row without an id shows up as "=text".
    for (const TimelineEntry& entry : rows.entries())
        result.append(entry.id + u'=' + textOf(entry.row.value(u"message_text"_s)));
    return result;
}

// The edits replayed on the old list give the new one, and the id index finds every row.
void verifyEdits(const TimelineRows& before, const MergeResult& result)
{
    TimelineRows replay = before;
    // The edits are applied in sequence, since an index refers to the list as the edits before it
    // left it.
    for (const TimelineEdit& edit : result.edits)
        replay.apply(edit);
    // A failed QCOMPARE returns from this helper alone; the calling test is marked failed but runs
    // on.
    QCOMPARE(replay.rows(), result.rows.rows());
    for (int i = 0; i < result.rows.size(); ++i) {
        const QString id = result.rows.at(i).id;
        if (!id.isEmpty())
            QCOMPARE(result.rows.indexOfId(id), i);
        // Equal keys are allowed, as rows may share a time; a key may just never be smaller than
        // the one before it.
        if (i > 0)
            QVERIFY(!(result.rows.at(i).key < result.rows.at(i - 1).key));
    }
}

} // namespace

class TstTimelineMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appendOrReplace_data()
    {
        QTest::addColumn<QList<QVariantMap>>("initial");
        QTest::addColumn<QVariantMap>("incoming");
        QTest::addColumn<QString>("replaceLocalId");
        QTest::addColumn<QStringList>("expected");

        // Ages of 500, 400 and 300 seconds put a, b and c in that order.
        const QVariantMap a = r(u"a"_s, Ava, u"one"_s, 500);
        const QVariantMap b = r(u"b"_s, Ben, u"two"_s, 400);
        const QVariantMap c = r(u"c"_s, Ava, u"three"_s, 300);
        // Both copies match the stored row in sender and text and lie 5 seconds to either side of
        // it, at 100 and 90 against 95.
        const QVariantMap copy1 = r(u"local_1"_s, Ben, u"hi"_s, 100);
        const QVariantMap copy2 = r(u"local_2"_s, Ben, u"hi"_s, 90);
        const QVariantMap stored = r(u"s"_s, Ben, u"hi"_s, 95);

        // At 350 seconds the new row falls between b at 400 and c at 300.
        QTest::newRow("new row placed by time")
            << QList{a, b, c} << r(u"x"_s, Chloe, u"mid"_s, 350) << QString()
            << QStringList{u"a=one"_s, u"b=two"_s, u"x=mid"_s, u"c=three"_s};
        QTest::newRow("same id replaced in place")
            << QList{a, b, c} << r(u"b"_s, Ben, u"edited"_s, 400) << QString()
            << QStringList{u"a=one"_s, u"b=edited"_s, u"c=three"_s};
        // The same id normally keeps its place, but a time of 200 is later than c's 300, so the
        // row has to move to keep the order.
        QTest::newRow("same id with a later time moves")
            << QList{a, b, c} << r(u"b"_s, Ben, u"two"_s, 200) << QString()
            << QStringList{u"a=one"_s, u"c=three"_s, u"b=two"_s};
        // One stored row uses up one copy, the first in the list; the second still waits for a row
        // of its own.
        QTest::newRow("stored row replaces the first copy with its sender and text")
            << QList{a, copy1, copy2} << stored << QString()
            << QStringList{u"a=one"_s, u"s=hi"_s, u"local_2=hi"_s};
        QTest::newRow("stored row replaces the chat's own library copy")
            << QList{a, r(u"meme_1"_s, Ben, u"laugh"_s, 100)} << r(u"s"_s, Ben, u"laugh"_s, 95)
            << QString() << QStringList{u"a=one"_s, u"s=laugh"_s};
        // The incoming row is itself a copy, and copies do not replace each other, however equal
        // their texts are.
        QTest::newRow("own copies of one text each stay")
            << QList{a, r(u"meme_1"_s, Ben, u"laugh"_s, 100)} << r(u"meme_2"_s, Ben, u"laugh"_s, 90)
            << QString() << QStringList{u"a=one"_s, u"meme_1=laugh"_s, u"meme_2=laugh"_s};
        // The copy is no longer in the list, so the row is found by its own id and not added a
        // second time.
        QTest::newRow("replaceLocalId of a copy its stored row replaced updates that row")
            << QList{a, r(u"s"_s, Ben, u"laugh"_s, 95)} << r(u"s"_s, Ben, u"laugh"_s, 95)
            << u"meme_1"_s << QStringList{u"a=one"_s, u"s=laugh"_s};
        const QVariantMap notSent = ownCopy(u"local_1"_s, u"s"_s, u"hi"_s, 100, true);
        QTest::newRow("stored row replaces the not-sent copy of its send")
            << QList{a, notSent} << stored << QString() << QStringList{u"a=one"_s, u"s=hi"_s};
        // The copy shows a local path, so sender and text cannot match; the stored row's id kept
        // in the copy does.
        QTest::newRow("stored row replaces its send's copy whatever the copy shows")
            << QList{a, ownCopy(u"image_1"_s, u"s"_s, u"/tmp/p.png"_s, 100, false)} << stored
            << QString() << QStringList{u"a=one"_s, u"s=hi"_s};
        // Here both are in the list, so updating the row must also take the copy away.
        QTest::newRow("stored row shown, its not-sent copy goes")
            << QList{a, notSent, r(u"s"_s, Ben, u"old"_s, 95)} << r(u"s"_s, Ben, u"new"_s, 95)
            << QString() << QStringList{u"a=one"_s, u"s=new"_s};
        QTest::newRow("not-sent copy of a shown stored row is not shown")
            << QList{a, stored} << notSent << QString() << QStringList{u"a=one"_s, u"s=hi"_s};
        // Row t has the same sender and text, but the copy names s as its row, so t does not stand
        // for it.
        QTest::newRow("not-sent copy of another row is shown")
            << QList{a, r(u"t"_s, Ben, u"hi"_s, 200)} << notSent << QString()
            << QStringList{u"a=one"_s, u"t=hi"_s, u"local_1=hi"_s};
        QTest::newRow("another sender's row leaves the copy")
            << QList{a, copy1} << r(u"s"_s, Chloe, u"hi"_s, 95) << QString()
            << QStringList{u"a=one"_s, u"local_1=hi"_s, u"s=hi"_s};
        // Naming the copy skips the comparison of texts, which would fail here.
        QTest::newRow("replaceLocalId replaces that copy whatever its text")
            << QList{a, copy1} << r(u"s"_s, Ben, u"edited"_s, 95) << u"local_1"_s
            << QStringList{u"a=one"_s, u"s=edited"_s};
        // Replacing the copy without looking for s would leave s in the list twice.
        QTest::newRow("replaceLocalId, stored row already shown after the copy")
            << QList{a, copy1, r(u"s"_s, Ben, u"old"_s, 95)} << r(u"s"_s, Ben, u"new"_s, 95)
            << u"local_1"_s << QStringList{u"a=one"_s, u"s=new"_s};
        QTest::newRow("replaceLocalId, stored row already shown before the copy")
            << QList{a, r(u"s"_s, Ben, u"old"_s, 105), copy1} << r(u"s"_s, Ben, u"new"_s, 95)
            << u"local_1"_s << QStringList{u"a=one"_s, u"s=old"_s};
        // An unknown local id is no error; the row is treated as a new one.
        QTest::newRow("replaceLocalId of a copy no longer shown appends")
            << QList{a} << stored << u"local_9"_s << QStringList{u"a=one"_s, u"s=hi"_s};
        // The stored row, 95 seconds old, is newer than the copy at 100, so the copy is taken as a
        // late arrival of the same message.
        QTest::newRow("broadcast copy after its stored row is dropped")
            << QList{a, stored} << copy1 << QString() << QStringList{u"a=one"_s, u"s=hi"_s};
        QTest::newRow("voice copy after its stored row is dropped")
            << QList{a, r(u"s"_s, Ben, u"Voice message"_s, 95)}
            << r(u"voice_7"_s, Ben, u"Voice message"_s, 100) << QString()
            << QStringList{u"a=one"_s, u"s=Voice message"_s};
        // The stored row is 200 seconds old and the copy 100. A row older than the copy cannot be
        // its result, so this is a second message with the same text.
        QTest::newRow("copy after an older stored row of equal text is added")
            << QList{a, r(u"s"_s, Ben, u"hi"_s, 200)} << copy1 << QString()
            << QStringList{u"a=one"_s, u"s=hi"_s, u"local_1=hi"_s};
        QTest::newRow("broadcast copy is added once")
            << QList{a, copy1} << copy1 << QString() << QStringList{u"a=one"_s, u"local_1=hi"_s};
        QTest::newRow("broadcast copy without a stored row is added")
            << QList{a} << copy1 << QString() << QStringList{u"a=one"_s, u"local_1=hi"_s};
        // The replacement takes the place of x but carries a newer time, so it ends up behind z.
        QTest::newRow("id-less row replaces the first id-less row")
            << QList{a, r({}, Ava, u"x"_s, 300), r({}, Ava, u"z"_s, 250)} << r({}, Ava, u"y"_s, 100)
            << QString() << QStringList{u"a=one"_s, u"=z"_s, u"=y"_s};
        QTest::newRow("id-less row appended")
            << QList{a} << r({}, Ava, u"y"_s, 100) << QString() << QStringList{u"a=one"_s, u"=y"_s};
        // Rows without a time sort before those with one and keep their order of arrival among
        // themselves.
        QTest::newRow("row without a time goes first")
            << QList{a, without(r(u"u"_s, Ava, u"bad"_s, 0), u"created_at"_s)}
            << without(r(u"t"_s, Ava, u"none"_s, 0), u"created_at"_s) << QString()
            << QStringList{u"u=bad"_s, u"t=none"_s, u"a=one"_s};
    }
    void appendOrReplace()
    {
        QFETCH(QList<QVariantMap>, initial);
        QFETCH(QVariantMap, incoming);
        QFETCH(QString, replaceLocalId);
        QFETCH(QStringList, expected);
        const TimelineRows before = build(initial);
        const MergeResult result = appendOrReplaceMessage(before, incoming, replaceLocalId, Clock);
        QCOMPARE(shape(result.rows), expected);
        // Every case in the table also has its edits replayed, so a right list with wrong edits
        // still fails.
        verifyEdits(before, result);
    }

    void pendingCopiesOfTheSameTextEachWaitForTheirRow()
    {
        TimelineRows rows =
            build({r(u"local_1"_s, Ben, u"hi"_s, 100), r(u"local_2"_s, Ben, u"hi"_s, 90)});
        // Both copies match s1; the older one, local_1, is used up.
        rows = appendOrReplaceMessage(rows, r(u"s1"_s, Ben, u"hi"_s, 99), {}, Clock).rows;
        QCOMPARE(shape(rows), QStringList({u"s1=hi"_s, u"local_2=hi"_s}));
        // Another client's copy of the first message arrives late: its row is shown already.
        rows = appendOrReplaceMessage(rows, r(u"local_1"_s, Ben, u"hi"_s, 100), {}, Clock).rows;
        // s1 at 99 seconds is newer than the late copy at 100, so the copy is dropped, and local_2
        // is left waiting.
        QCOMPARE(rows.size(), 2);
        // With local_1 gone, the second stored row can match nothing but local_2.
        rows = appendOrReplaceMessage(rows, r(u"s2"_s, Ben, u"hi"_s, 89), {}, Clock).rows;
        QCOMPARE(shape(rows), QStringList({u"s1=hi"_s, u"s2=hi"_s}));
    }

    void singleRowIsOneInsert()
    {
        QList<QVariantMap> many;
        // Row m0 is 2000 seconds old and each next one a second newer, so m0 to m500, 501 rows,
        // are at least as old as x.
        for (int i = 0; i < 1000; ++i)
            many.append(r(u"m%1"_s.arg(i), Ava, u"n"_s, 2000 - i));
        const TimelineRows before = build(many);
        const MergeResult result =
            appendOrReplaceMessage(before, r(u"x"_s, Ben, u"mid"_s, 1500), {}, Clock);
        // One insert, and not a rebuild of the list, is what a view needs to keep its other rows
        // untouched.
        QCOMPARE(result.edits.size(), 1);
        QCOMPARE(result.edits.first().kind, TimelineEdit::Kind::Insert);
        QCOMPARE(result.edits.first().index, 501); // after m500, which has the same time
    }

    void olderPage()
    {
        const TimelineRows before =
            build({r(u"c"_s, Ava, u"c"_s, 300), r(u"d"_s, Ben, u"d"_s, 200)});
        // The page overlaps the list at c, which is already shown, so just x and y are new.
        const MergeResult result =
            addOlderPage(before,
                         {r(u"x"_s, Ava, u"x"_s, 1000), r(u"y"_s, Ben, u"y"_s, 900),
                          r(u"c"_s, Ava, u"c"_s, 300)},
                         Clock);
        QCOMPARE(shape(result.rows), QStringList({u"x=x"_s, u"y=y"_s, u"c=c"_s, u"d=d"_s}));
        QCOMPARE(result.edits.size(), 1); // one block at the old end
        QCOMPARE(result.edits.first().index, 0);
        QCOMPARE(insertedCount(result.edits), 2);
        verifyEdits(before, result);

        // A page that brings nothing new must give no edits at all.
        QVERIFY(addOlderPage(result.rows, {r(u"x"_s, Ava, u"x"_s, 1000)}, Clock).edits.isEmpty());
        // An id-less row counts as known when the list holds one.
        const TimelineRows withIdless = build({r({}, Ava, u"q"_s, 100)});
        QCOMPARE(insertedCount(addOlderPage(withIdless, {r({}, Ava, u"p"_s, 900)}, Clock).edits),
                 0);
        // The list holds no id-less row this time, so the same incoming row counts as new.
        QCOMPARE(insertedCount(addOlderPage(before, {r({}, Ava, u"p"_s, 900)}, Clock).edits), 1);
    }

    void syncKeepsOlderRowsCopiesAndColumns()
    {
        // These two values are set on the shown row alone; the page's version of a is built
        // without them, and the merge must not lose them.
        QVariantMap threaded = r(u"a"_s, Ava, u"one"_s, 50);
        threaded.insert(u"has_thread"_s, true);
        threaded.insert(u"metadata"_s, QVariantMap{{u"forwarded_label"_s, u"Forwarded message"_s}});
        const TimelineRows before =
            build({r(u"o1"_s, Ben, u"older"_s, 9000), threaded, r(u"local_1"_s, Ben, u"hi"_s, 20),
                   r({}, Ava, u"no id"_s, 10)});
        const MergeResult result = syncLatestMessages(
            before,
            {r(u"a"_s, Ava, u"edited"_s, 50), r(u"n"_s, Chloe, u"new"_s, 5), r({}, Ava, u"x"_s, 1)},
            Clock);
        // The older row and the unmatched pending copy stay although the page does not name them.
        // The id-less row goes, and the page's own id-less row is not added.
        QCOMPARE(shape(result.rows),
                 QStringList({u"o1=older"_s, u"a=edited"_s, u"local_1=hi"_s, u"n=new"_s}));
        const QVariantMap merged = result.rows.at(1).row;
        QCOMPARE(merged.value(u"has_thread"_s), QVariant(true));
        QVERIFY(merged.contains(u"metadata"_s));
        verifyEdits(before, result);

        // The same page again changes nothing.
        const MergeResult again =
            syncLatestMessages(result.rows, {r(u"a"_s, Ava, u"edited"_s, 50)}, Clock);
        // The page's a is again built without has_thread, yet no update is reported: what counts
        // is the row after the kept columns are filled in.
        QVERIFY(again.edits.isEmpty());

        // The pending copy's stored row, read before the send's answer came, takes its place.
        const MergeResult stored =
            syncLatestMessages(result.rows, {r(u"s"_s, Ben, u"hi"_s, 19)}, Clock);
        // s matches local_1 in sender and text, and at 19 seconds against 20 it takes the same
        // spot before n.
        QCOMPARE(shape(stored.rows),
                 QStringList({u"o1=older"_s, u"a=edited"_s, u"s=hi"_s, u"n=new"_s}));
        verifyEdits(result.rows, stored);

        // A send given up as not sent whose row was stored after all: the row takes its place.
        const TimelineRows failed =
            build({r(u"a"_s, Ava, u"one"_s, 50), ownCopy(u"local_3"_s, u"t"_s, u"yo"_s, 20, true)});
        const MergeResult late = syncLatestMessages(failed, {r(u"t"_s, Ben, u"yo"_s, 19)}, Clock);
        QCOMPARE(shape(late.rows), QStringList({u"a=one"_s, u"t=yo"_s}));
        verifyEdits(failed, late);
        // The copy and its row t are both given here; one send must end up as one message.
        const MergeResult both = syncLatestMessages(
            build({ownCopy(u"local_3"_s, u"t"_s, u"yo"_s, 20, true), r(u"t"_s, Ben, u"yo"_s, 19)}),
            {r(u"t"_s, Ben, u"yo"_s, 19)}, Clock);
        QCOMPARE(shape(both.rows), QStringList({u"t=yo"_s}));
    }

    void firstPageReplacesEverything()
    {
        // local_1 is listed before b but is newer, so it is the last row once built.
        const TimelineRows before =
            build({r(u"o1"_s, Ben, u"older"_s, 9000), r(u"a"_s, Ava, u"one"_s, 500),
                   r(u"local_1"_s, Ben, u"hi"_s, 20), r(u"b"_s, Ben, u"two"_s, 400)});
        const MergeResult result =
            replaceTimeline(before,
                            {r(u"a"_s, Ava, u"edited"_s, 500), r(u"b"_s, Ben, u"two"_s, 400),
                             r(u"n"_s, Ava, u"new"_s, 1)},
                            Clock);
        // Unlike a sync, a replacement also drops older rows and pending copies that the page does
        // not hold: o1 and local_1 are both gone.
        QCOMPARE(shape(result.rows), QStringList({u"a=edited"_s, u"b=two"_s, u"n=new"_s}));
        verifyEdits(before, result);

        const MergeResult fill = replaceTimeline({}, chat_fixture::loungeRows(), Clock);
        // Filling an empty list is a single edit with a count of seven, not seven edits.
        QCOMPARE(fill.edits.size(), 1);
        QCOMPARE(fill.edits.first().count, 7);
    }

    void timeIsParsedOnce()
    {
        // Wall-clock time stored as UTC, 5 h 30 min ahead: read as now while that is the future.
        const int india = 5 * 3600 + 1800;
        const ChatClock early{chat_fixture::Now.toMSecsSinceEpoch(), india};
        QVariantMap skewed = r(u"k"_s, Ava, u"skewed"_s, 0);
        // The row claims a time 19800 seconds ahead of the clock. Taking off the offset brings it
        // back to now.
        skewed.insert(u"created_at"_s, chat_fixture::pgTime(chat_fixture::Now.addSecs(india)));
        const TimelineRows before =
            addOlderPage(build({r(u"z"_s, Ben, u"later"_s, -60)}), {skewed}, early).rows;
        // z lies one minute ahead of now. Read as written, k would come 5 h 30 min ahead and sort
        // after z, so this order proves the correction.
        QCOMPARE(shape(before), QStringList({u"k=skewed"_s, u"z=later"_s}));

        // Hours later the same text would parse 5 h 30 min later; the row keeps its place.
        const ChatClock late{chat_fixture::Now.addSecs(8 * 3600).toMSecsSinceEpoch(), india};
        // Eight hours, 28800 seconds, are more than the 19800 of the offset, so the stored time is
        // now in the past and would no longer be corrected.
        QVariantMap edited = skewed;
        edited.insert(u"message_text"_s, u"edited"_s);
        const MergeResult result = syncLatestMessages(before, {edited}, late);
        QCOMPARE(result.edits.size(), 1);
        // An update alone means the row changed in place; a new key would have moved it past z.
        QCOMPARE(result.edits.first().kind, TimelineEdit::Kind::Update);
        // The key worked out on first sight is kept for a known row whose created_at text has not
        // changed.
        QCOMPARE(result.rows.at(0).key, before.at(0).key);
    }
};

QTEST_GUILESS_MAIN(TstTimelineMerge)
#include "tst_timeline_merge.moc"
