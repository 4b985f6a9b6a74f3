#include "chat_demo_rows.h"
#include "screens/chat/chat_timeline_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;
using namespace chat_fixture;

namespace {

const ChatClock Clock{Now.toMSecsSinceEpoch(), 0};

// The timeline as the owner keeps it, and the model following its merges.
struct Harness
{
    TimelineRows rows;
    ChatTimelineModel model;

    void apply(MergeResult result)
    {
        rows = std::move(result.rows);
        model.applyEdits(result.edits);
    }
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
        QAbstractItemModelTester tester(&h.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&h.model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&h.model, &QAbstractItemModel::rowsInserted);

        h.apply(replaceTimeline(h.rows, loungeRows(), Clock));
        QCOMPARE(h.model.rowCount(), 7);
        QCOMPARE(inserts.count(), 1);

        // A pending copy, then its stored row with a later time: updated in place and moved.
        const QPersistentModelIndex welcome = h.model.index(0);
        h.apply(appendOrReplaceMessage(
            h.rows, textRow(u"local_1"_s, Ava, u"brb"_s, 2 * 86400 + 3600), {}, Clock));
        QCOMPARE(h.model.data(h.model.index(3), ChatTimelineModel::PendingRole), QVariant(true));
        QSignalSpy moves(&h.model, &QAbstractItemModel::rowsMoved);
        h.apply(appendOrReplaceMessage(h.rows, textRow(u"s1"_s, Ava, u"brb"_s, 60), {}, Clock));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(h.modelIds().last(), u"s1"_s);
        QCOMPARE(h.model.data(h.model.index(7), ChatTimelineModel::PendingRole), QVariant(false));

        // Older page, sync and a first page that drops rows.
        h.apply(addOlderPage(h.rows, {textRow(u"o1"_s, Ben, u"old"_s, 9 * 86400)}, Clock));
        h.apply(syncLatestMessages(h.rows, {textRow(demoId(107), Chloe, u"Friday!"_s, 3 * 3600)},
                                   Clock));
        QCOMPARE(h.modelIds(), h.timelineIds());
        QCOMPARE(welcome.row(), 1); // follows its row past the older page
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

        // A text edit names the text roles only; a withdrawal changes the kind too.
        QSignalSpy changed(&h.model, &QAbstractItemModel::dataChanged);
        QVariantMap edited = loungeRows().at(6);
        edited.insert(u"message_text"_s, u"Who is in?"_s);
        h.apply(syncLatestMessages(h.rows, {edited}, Clock));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 6);
        const auto roles = changed.first().at(2).value<QList<int>>();
        QVERIFY(roles.contains(ChatTimelineModel::MessageTextRole));
        QVERIFY(!roles.contains(ChatTimelineModel::KindRole));
        h.apply(syncLatestMessages(h.rows, {formatDeletedForEveryoneMessage(edited)}, Clock));
        QVERIFY(changed.last().at(2).value<QList<int>>().contains(ChatTimelineModel::KindRole));
        QCOMPARE(kindAt(6), u"deleted"_s);
    }

    void tenThousandRowsOneInsertedInTheMiddle()
    {
        QList<QVariantMap> many;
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
        QCOMPARE(changed.count(), 0);
        QCOMPARE(h.model.indexOfId(u"x"_s), 5001);
        QCOMPARE(h.model.indexOfId(u"m9999"_s), 10000);
    }
};

QTEST_MAIN(TstChatTimelineModel)
#include "tst_chat_timeline_model.moc"
