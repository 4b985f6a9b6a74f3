/*
 * Each test feeds messages through the merge functions, such as replaceTimeline() and
 * syncLatestMessages(), and hands the result to a Harness, which keeps the merged rows and passes
 * the edits to the model. The checks then compare the model with the rows and look at its signals,
 * so an edit that is missing, too broad or out of order shows up as a wrong id list or an
 * unexpected signal. Merges build on each other inside a test, while no state passes from one test
 * to the next. The last test fills a BubbleSamples model instead and reads it through the same
 * roles.
 */
#include "chat_demo_rows.h"
#include "features/chat/bubbles/bubble_rules.h"
#include "features/chat/bubbles/bubble_samples.h"
#include "features/chat/timeline/chat_timeline_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;
using namespace chat_fixture;

namespace {

// The merges get this fixed time instead of the real one, so that rows given as seconds before Now
// have the same age on each run.
const ChatClock Clock{Now.toMSecsSinceEpoch(), 0};

// The timeline as the owner keeps it, and the model following its merges.
struct Harness
{
    TimelineRows rows;
    ChatTimelineModel model;

    // The edits describe the step from the previous rows to the new ones, so each merge must start
    // from `rows` and its result must pass through here once, in order. Skipping a result would
    // leave the model a step behind. The argument is complete before `rows` is overwritten, so a
    // call may safely read h.rows to build it.
    void apply(MergeResult result)
    {
        rows = std::move(result.rows);
        model.applyEdits(result.edits);
    }
    // Reads the ids through data(), as a view would. Comparing them with timelineIds() proves that
    // the edits alone brought the model to the order of the merged rows.
    QStringList modelIds() const
    {
        QStringList ids;
        for (int i = 0; i < model.rowCount(); ++i)
            ids.append(model.data(model.index(i), ChatTimelineModel::MessageIdRole).toString());
        return ids;
    }
    QStringList timelineIds() const
    {
        QStringList ids;
        for (const TimelineEntry& entry : rows.entries())
            ids.append(entry.id);
        return ids;
    }
};

// `ago` counts seconds before Now, so a larger number means an older row. An id that counts as
// local, such as "local_1", also gets the pending mark that a message not yet stored carries.
QVariantMap textRow(const QString& id, const QString& sender, const QString& text, qint64 ago)
{
    QVariantMap row = message(id, sender, text, u"text"_s, ago);
    if (isBroadcastLocalId(id))
        row.insert(u"__pending"_s, true);
    return row;
}

} // namespace

class TstChatTimelineModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsEveryMergeWithoutReset()
    {
        Harness h;
        // Attached while the model is still empty, so that it checks the row signals of each merge
        // below, the first fill included.
        QAbstractItemModelTester tester(&h.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&h.model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&h.model, &QAbstractItemModel::rowsInserted);

        h.apply(replaceTimeline(h.rows, loungeRows(), Clock));
        QCOMPARE(h.model.rowCount(), 7);
        // Seven rows arrive as one inserted range, not as seven separate inserts.
        QCOMPARE(inserts.count(), 1);

        // A pending copy, then its stored row with a later time: updated in place and moved.
        const QPersistentModelIndex welcome = h.model.index(0);
        // At two days and one hour old the pending copy lands at row 3, among the demo rows and
        // not at the end. That gives the stored row below a distance to move.
        h.apply(appendOrReplaceMessage(
            h.rows, textRow(u"local_1"_s, Ava, u"brb"_s, 2 * 86400 + 3600), {}, Clock));
        QCOMPARE(h.model.data(h.model.index(3), ChatTimelineModel::PendingRole), QVariant(true));
        QSignalSpy moves(&h.model, &QAbstractItemModel::rowsMoved);
        // The stored row has another id but the same sender and text, which is how it finds its
        // pending copy. At 60 seconds old it is the newest of eight rows, so the copy moves from
        // row 3 to row 7 and loses its pending mark. A remove and an insert would leave the count
        // of moves at 0.
        h.apply(appendOrReplaceMessage(h.rows, textRow(u"s1"_s, Ava, u"brb"_s, 60), {}, Clock));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(h.modelIds().last(), u"s1"_s);
        QCOMPARE(h.model.data(h.model.index(7), ChatTimelineModel::PendingRole), QVariant(false));

        // Older page, sync and a first page that drops rows.
        h.apply(addOlderPage(h.rows, {textRow(u"o1"_s, Ben, u"old"_s, 9 * 86400)}, Clock));
        // The sync brings a single row, yet the others must stay: what a sync does not mention is
        // not deleted.
        h.apply(syncLatestMessages(h.rows, {textRow(demoId(107), Chloe, u"Friday!"_s, 3 * 3600)},
                                   Clock));
        QCOMPARE(h.modelIds(), h.timelineIds());
        QCOMPARE(welcome.row(), 1); // follows its row past the older page
        // Without its first two rows the demo list has five. The older row "o1" and the sent "s1"
        // are not in the new page either, so they go as well. The persistent index pointed at the
        // first demo row, which makes it invalid here.
        h.apply(replaceTimeline(h.rows, loungeRows().mid(2), Clock));
        QCOMPARE(h.modelIds(), h.timelineIds());
        QCOMPARE(h.model.count(), 5);
        QVERIFY(!welcome.isValid());
        QCOMPARE(resets.count(), 0);
    }

    void rolesAndTheirChanges()
    {
        Harness h;
        h.apply(replaceTimeline(h.rows, loungeRows(), Clock));
        // Reads by row number, so it shows what stands at that place after a merge and does not
        // follow a message.
        const auto kindAt = [&h](int row) {
            return h.model.data(h.model.index(row), ChatTimelineModel::KindRole).toString();
        };
        QCOMPARE(kindAt(0), u"text"_s);
        QCOMPARE(kindAt(2), u"media"_s);
        QCOMPARE(kindAt(5), u"system"_s);
        QCOMPARE(h.model.data(h.model.index(5), ChatTimelineModel::SystemTextRole).toString(),
                 u"Community update"_s);
        QCOMPARE(h.model.data(h.model.index(6), ChatTimelineModel::CreatedAtRole).toDateTime(),
                 Now.addSecs(-3 * 3600));
        QCOMPARE(h.model.indexOfId(demoId(104)), 3);
        QCOMPARE(h.model.roleNames().value(ChatTimelineModel::KindRole), QByteArray("kind"));

        // A text edit names the text roles only; a withdrawal changes the kind, which the view
        // chooses the delegate by when it makes it: the row is taken out and put back.
        QSignalSpy changed(&h.model, &QAbstractItemModel::dataChanged);
        QVariantMap edited = loungeRows().at(6);
        edited.insert(u"message_text"_s, u"Who is in?"_s);
        h.apply(syncLatestMessages(h.rows, {edited}, Clock));
        // The edit keeps the row's id and time, so nothing moves and one dataChanged is enough.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 6);
        // Qt reads an empty role list as "all roles changed". The check for the text role fails on
        // such a list, so a signal that is too broad does not pass.
        const auto roles = changed.first().at(2).value<QList<int>>();
        QVERIFY(roles.contains(ChatTimelineModel::MessageTextRole));
        QVERIFY(!roles.contains(ChatTimelineModel::KindRole));
        // These spies start after the text edit, so they count the withdrawal alone. Argument 1 of
        // both signals is the first row of the range: row 6 goes out and comes back at row 6.
        QSignalSpy removed(&h.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&h.model, &QAbstractItemModel::rowsInserted);
        h.apply(syncLatestMessages(h.rows, {formatDeletedForEveryoneMessage(edited)}, Clock));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 6);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 6);
        QCOMPARE(kindAt(6), u"deleted"_s);
        QCOMPARE(h.modelIds(), h.timelineIds());
    }

    // Calendar minutes group a sender's rows; a row slipped in between regroups its follower.
    void minuteGroupingAndBubbleRoles()
    {
        // Taking seconds off this age makes a row later: 7200 - 59 = 7141 seconds before 12:00 is
        // 10:00:59.
        const qint64 tenOClock = 2 * 3600; // 10:00:00 before Now (12:00)
        // A row without a time sorts before the timed ones, and no minute can be compared with it,
        // so "g1" below it starts a new group.
        QVariantMap untimed = textRow(u"g0"_s, Ava, u"no time"_s, 0);
        untimed.remove(u"created_at"_s);
        const QList<QVariantMap> rows = {
            untimed,
            textRow(u"g1"_s, Ava, u"10:00:59"_s, tenOClock - 59),
            textRow(u"g2"_s, Ava, u"10:01:00"_s, tenOClock - 60),
            textRow(u"g3"_s, Ava, u"10:01:59"_s, tenOClock - 119),
            textRow(u"g4"_s, Ben, u"10:01:59 too"_s, tenOClock - 119),
        };
        Harness h;
        h.apply(replaceTimeline(h.rows, rows, Clock));
        // Looks the row up by id, because the insert below shifts the row numbers.
        const auto grouped = [&h](const QString& id) {
            return h.model
                .data(h.model.index(h.model.indexOfId(id)), ChatTimelineModel::GroupedRole)
                .toBool();
        };
        QCOMPARE(h.modelIds(), (QStringList{u"g0"_s, u"g1"_s, u"g2"_s, u"g3"_s, u"g4"_s}));
        QVERIFY(!grouped(u"g0"_s)); // the oldest row
        QVERIFY(!grouped(u"g1"_s)); // the row above has no time
        // One second apart but in different minutes, so not grouped, while "g3" is 59 seconds
        // after "g2" and is grouped. The calendar minute decides, not the distance.
        QVERIFY(!grouped(u"g2"_s)); // 10:00:59 and 10:01:00 are two minutes
        QVERIFY(grouped(u"g3"_s));
        QVERIFY(!grouped(u"g4"_s)); // another sender

        QSignalSpy changed(&h.model, &QAbstractItemModel::dataChanged);
        // 7200 - 90 = 7110 seconds ago is 10:01:30, between "g2" at 10:01:00 and "g3" at 10:01:59.
        // Ben's row takes place 3 and pushes "g3" to row 4, where the row above now has another
        // sender.
        h.apply(appendOrReplaceMessage(h.rows, textRow(u"x"_s, Ben, u"between"_s, tenOClock - 90),
                                       {}, Clock));
        QCOMPARE(h.model.indexOfId(u"x"_s), 3);
        QVERIFY(!grouped(u"g3"_s));
        // Just the follower is announced, with the one role that changed. "g4" still follows "g3"
        // and keeps its state, so it needs no signal.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 4);
        QCOMPARE(changed.first().at(2).value<QList<int>>(),
                 QList<int>{ChatTimelineModel::GroupedRole});

        const auto role = [&h](const QString& id, int role) {
            return h.model.data(h.model.index(h.model.indexOfId(id)), role);
        };
        h.apply(appendOrReplaceMessage(
            h.rows,
            message(u"r1"_s, Ben, u"Agreed"_s, u"text"_s, 60,
                    {{u"reply_to_message_id"_s, u"g2"_s}, {u"is_forwarded"_s, true}}),
            {}, Clock));
        QCOMPARE(role(u"r1"_s, ChatTimelineModel::ReplyPreviewRole).toString(), u"10:01:00"_s);
        QVERIFY(role(u"r1"_s, ChatTimelineModel::ForwardedRole).toBool());
        // A file_url of one blank counts as missing, so the address comes from media_url.
        h.apply(appendOrReplaceMessage(
            h.rows,
            message(u"v1"_s, Ben, QString(), u"video"_s, 30,
                    {{u"file_url"_s, u" "_s}, {u"media_url"_s, u"https://h/v.mp4"_s}}),
            {}, Clock));
        QCOMPARE(role(u"v1"_s, ChatTimelineModel::MediaUrlRole).toString(), u"https://h/v.mp4"_s);
        QCOMPARE(role(u"v1"_s, ChatTimelineModel::LookRole).toString(), u"captioned"_s);
        // Media shows the thread row; a plain text only with a thread.
        QVERIFY(role(u"v1"_s, ChatTimelineModel::ThreadRowRole).toBool());
        QVERIFY(!role(u"r1"_s, ChatTimelineModel::ThreadRowRole).toBool());
    }

    // A day's divider reads the local date and time of the day's first loaded row, and follows
    // an older page that brings an earlier row of that day.
    void dateDividers()
    {
        // Builds the moment in local time, as the divider shows it, so the expected texts hold in
        // whatever time zone the test runs.
        const auto at = [](int day, int hour, int minute) {
            return pgTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime));
        };
        // The age of 0 is a placeholder: created_at is overwritten with the exact time.
        const auto rowAt = [](const QString& id, const QString& time) {
            QVariantMap row = message(id, Ava, id, u"text"_s, 0);
            row.insert(u"created_at"_s, time);
            return row;
        };
        Harness h;
        h.apply(replaceTimeline(h.rows,
                                {rowAt(u"a"_s, at(13, 23, 59)), rowAt(u"b"_s, at(14, 9, 5)),
                                 rowAt(u"c"_s, at(14, 10, 0))},
                                Clock));
        const auto dayKey = [&h](const QString& id) {
            return h.model.data(h.model.index(h.model.indexOfId(id)), ChatTimelineModel::DayKeyRole)
                .toString();
        };
        QCOMPARE(dayKey(u"b"_s), dayKey(u"c"_s));
        QCOMPARE(h.model.dividerText(dayKey(u"a"_s)), u"MAR 13, 23:59"_s);
        QCOMPARE(h.model.dividerText(dayKey(u"c"_s)), u"MAR 14, 09:05"_s);
        // A key that no loaded row has gives an empty text, and so does an empty key.
        QCOMPARE(h.model.dividerText(u"2026-3-15"_s), QString());
        QCOMPARE(h.model.dividerText(QString()), QString());

        QSignalSpy revisions(&h.model, &ChatTimelineModel::revisionChanged);
        // At 00:01 on the 14th, "d" goes between "a" and "b" and becomes the first row of its day.
        // The day key of "c" stays the same while the text behind it changes from 09:05 to 00:01,
        // and revisionChanged is the signal expected for that.
        h.apply(addOlderPage(h.rows, {rowAt(u"d"_s, at(14, 0, 1))}, Clock));
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(h.model.dividerText(dayKey(u"c"_s)), u"MAR 14, 00:01"_s);
    }

    // A reply's chip reads the quoted row when it is loaded: a page that brings it later, a change
    // to it and its removal reach the reply's chip.
    void replyChipFollowsTheQuotedRow()
    {
        Harness h;
        const QVariantMap reply =
            message(u"r"_s, Ben, u"Agreed"_s, u"text"_s, 60, {{u"reply_to_message_id"_s, u"q"_s}});
        h.apply(replaceTimeline(h.rows, {reply}, Clock));
        const auto chip = [&h] {
            return h.model
                .data(h.model.index(h.model.indexOfId(u"r"_s)), ChatTimelineModel::ReplyPreviewRole)
                .toString();
        };
        // The quoted row is not loaded yet, so the chip falls back to a fixed text.
        QCOMPARE(chip(), u"Original message"_s);

        QSignalSpy changed(&h.model, &QAbstractItemModel::dataChanged);
        // The reply's row is looked up at the time of the check: once the quoted row is inserted
        // above it, the reply stands at row 1, not 0. The signal must therefore carry the row
        // number after the insert.
        const auto chipChanged = [&] {
            for (const QList<QVariant>& args : std::as_const(changed)) {
                if (args.at(0).toModelIndex().row() == h.model.indexOfId(u"r"_s) &&
                    args.at(2).value<QList<int>>().contains(ChatTimelineModel::ReplyPreviewRole))
                    return true;
            }
            return false;
        };
        QVariantMap quoted = message(u"q"_s, Ava, u"Meet at ten"_s, u"text"_s, 3600);
        h.apply(addOlderPage(h.rows, {quoted}, Clock));
        QVERIFY(chipChanged());
        QCOMPARE(chip(), u"Meet at ten"_s);

        // Without this the signal of the previous step would satisfy the next check.
        changed.clear();
        quoted.insert(u"message_text"_s, u"Meet at eleven"_s);
        h.apply(syncLatestMessages(h.rows, {quoted, reply}, Clock));
        QVERIFY(chipChanged());
        QCOMPARE(chip(), u"Meet at eleven"_s);

        changed.clear();
        // The new page lacks the quoted row, which removes it. The reply itself is unchanged but
        // must still be announced, as its chip now shows the fallback.
        h.apply(replaceTimeline(h.rows, {reply}, Clock));
        QVERIFY(chipChanged());
        QCOMPARE(chip(), u"Original message"_s);
    }

    void tenThousandRowsOneInsertedInTheMiddle()
    {
        QList<QVariantMap> many;
        // Ages run from 20000 seconds down in steps of 2, so the list is oldest first with room
        // for one row between neighbours. The senders alternate, so no row is grouped with the one
        // above.
        for (int i = 0; i < 10000; ++i)
            many.append(
                textRow(u"m%1"_s.arg(i), i % 2 ? Ava : Ben, u"message %1"_s.arg(i), 20000 - 2 * i));
        Harness h;
        h.apply(replaceTimeline(h.rows, many, Clock));
        QAbstractItemModelTester tester(&h.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserts(&h.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&h.model, &QAbstractItemModel::dataChanged);
        // Between m5000 (10000 s ago) and m5001 (9998 s ago).
        h.apply(appendOrReplaceMessage(h.rows, textRow(u"x"_s, Chloe, u"late"_s, 9999), {}, Clock));
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(inserts.first().at(1).toInt(), 5001);
        QCOMPARE(inserts.first().at(2).toInt(), 5001);
        // The new row has a third sender, so its follower was ungrouped before and stays so. The
        // insert may not touch other rows, however long the list is.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(h.model.indexOfId(u"x"_s), 5001);
        // The last row moved from 9999 to 10000, so the lookup by id must follow the shift of the
        // rows behind the insert.
        QCOMPARE(h.model.indexOfId(u"m9999"_s), 10000);
    }

    // The list's warm-up makes every kind and look of bubble once, and loads nothing doing so.
    void bubbleSamplesCoverEveryKindAndLoadNothing()
    {
        BubbleSamples samples;
        QCOMPARE(samples.rowCount(), 0);
        QSignalSpy inserts(&samples, &QAbstractItemModel::rowsInserted);
        // Row count and insert signals stay equal, so each step adds exactly one row. The loop
        // ends when addNext() answers false.
        while (samples.addNext())
            QCOMPARE(samples.rowCount(), inserts.count());
        QSet<QString> kinds, looks;
        for (int i = 0; i < samples.rowCount(); ++i) {
            const QModelIndex index = samples.index(i);
            const QString kind = samples.data(index, ChatTimelineModel::KindRole).toString();
            kinds.insert(kind);
            if (kind == u"media"_s)
                looks.insert(samples.data(index, ChatTimelineModel::LookRole).toString());
            const QVariantMap row = samples.data(index, ChatTimelineModel::RowRole).toMap();
            const QString media = samples.data(index, ChatTimelineModel::MediaUrlRole).toString();
            QStringList locators = communityMediaUrls(row, media);
            locators << media << row.value(u"thumbnail_url"_s).toString();
            // An empty answer means there is nothing to load from that address. One that gave a
            // real address would make the warm-up fetch it.
            for (const QString& locator : std::as_const(locators))
                QVERIFY2(loadableLocator(locator, false).isEmpty(), qPrintable(locator));
        }
        // The kinds MessageDelegate chooses from.
        QCOMPARE(kinds, (QSet<QString>{u"text"_s, u"media"_s, u"poll"_s, u"event"_s, u"moment"_s,
                                       u"ai"_s, u"location"_s, u"system"_s, u"deleted"_s}));
        QCOMPARE(looks, (QSet<QString>{u"captioned"_s, u"gallery"_s, u"voice"_s}));
    }
};

QTEST_MAIN(TstChatTimelineModel)
#include "tst_chat_timeline_model.moc"
