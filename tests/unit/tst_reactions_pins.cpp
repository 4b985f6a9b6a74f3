/*
 * Checks chat reactions and pinned messages in two layers: pure functions run over data tables,
 * and the live store, pin list and QML views driven together. For reactions, a fake repository
 * hands fixed rows to a ReactionStore, and the scene's pills and sheet are read back by object
 * name. For pins, a test edits a ChatTimeline by hand and then has PinnedMessages refresh from it
 * before looking at the result. Ava is the viewing user throughout, supplied through a callback.
 * The application object built in initTestCase is the only state the tests share.
 */
#include "chat_demo_rows.h"
#include "data/reaction_repository.h"
#include "features/chat/pins/pinned_messages.h"
#include "features/chat/reactions/reaction_store.h"
#include "features/chat/timeline/chat_timeline.h"
#include "gate.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace chat_fixture;

// QTest::addColumn and QFETCH carry values through the meta-type system, which has to know this
// type. The macro must stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(korvantis::chat::MessageReactions)

namespace {

// Two code points, the heart and a variation selector. Emojis are compared as plain strings, so a
// heart without the selector would count as a different reaction.
const QString Heart = u"\u2764\uFE0F"_s;
const QString Laugh = u"😂"_s;
const QString Fire = u"🔥"_s;

// The user is a QVariant so that a row can carry a null user as well as an empty string; fold_data
// feeds both.
QVariantMap reaction(const QString& message, const QString& emoji, const QVariant& user)
{
    return {{u"message_id"_s, message}, {u"emoji"_s, emoji}, {u"user_id"_s, user}};
}

// One reaction by Ben on each of the first six picker emojis. Ava has none of them, so no pill
// made from this list may be marked as hers.
MessageReactions sixEmojis()
{
    MessageReactions out;
    const QStringList emojis = pickerReactionEmojis().mid(0, 6);
    for (const QString& emoji : emojis)
        out.append({emoji, 1, {Ben}});
    return out;
}

// Reads one key from each map as text. A missing key gives an empty string and a boolean gives
// "true" or "false"; details() relies on the latter to find the selected tab.
QStringList labelsOf(const QVariantList& entries, const QString& key = u"label"_s)
{
    QStringList out;
    for (const QVariant& entry : entries)
        out.append(entry.toMap().value(key).toString());
    return out;
}

// The pinned flag is a QVariant so that a test can pass the text "true" where a boolean belongs.
// An empty hiddenFor leaves the key out of the row altogether instead of storing an empty list.
QVariantMap pinnedRow(const QString& id, const QString& sender, qint64 secondsAgo,
                      const QVariant& pinned, const QVariant& pinnedAt = {},
                      const QVariantList& hiddenFor = {})
{
    QVariantMap extra{{u"is_pinned"_s, pinned}, {u"pinned_at"_s, pinnedAt}};
    if (!hiddenFor.isEmpty())
        extra.insert(u"deleted_for_user_ids"_s, hiddenFor);
    return message(id, sender, u"text of "_s + id, u"text"_s, secondsAgo, extra);
}

// Answers the reaction reads from a fixed list.
class ReactionRows : public ReactionRepository
{
public:
    // Tests may go on appending here after the store has been built, because each read takes the
    // list as it stands at that moment.
    QVariantList rows;
    bool hasBackend() const override { return true; }
    // Ignores the ids it is given and answers every row, so whoever calls it has to sort the rows
    // by message.
    QCoro::Task<supabase::Result<QVariantList>> reactionsOf(QStringList) override
    {
        co_return rows;
    }
};

// Holds each reaction read at a gate and counts the reads per message.
class HeldReactionRows : public ReactionRows
{
public:
    test::Gate gate;
    // Ids from all reads in the order they were asked, in one flat list. A message read twice
    // appears twice.
    QStringList asked;
    QCoro::Task<supabase::Result<QVariantList>> reactionsOf(QStringList ids) override
    {
        // Recorded before the gate, so a test can see a read that has started but is still being
        // held.
        asked += ids;
        // The rows are taken only after the gate lets the read through, so rows appended while it
        // is held are part of its answer.
        co_await gate.pass();
        co_return QVariantList(rows); // a copy: every read answers the same rows
    }
};

// Two pill rows (one message with six emojis, one without) and the details sheet.
const QByteArray BarScene = R"(
Item {
    id: root
    property var store: null
    Column {
        ReactionBar { objectName: "bar1"; store: root.store; messageId: "m1" }
        ReactionBar { objectName: "bar2"; store: root.store; messageId: "m2" }
    }
    ReactionDetailsSheet { objectName: "sheet"; store: root.store }
}
)";

// The quick emojis and a pill of each on the dark theme's background.
const QByteArray EmojiScene = R"(
Rectangle {
    id: root
    property var store: null
    color: "#0a0a0a"
    Column {
        ReactionQuickRow { width: 400; store: root.store }
        Row {
            Repeater {
                model: root.store ? root.store.quickEmojis : []
                ReactionPill { objectName: "emojiPill"; required property string modelData; emoji: modelData; label: "1" }
            }
        }
    }
}
)";

// Pixels of `area` in `image` that are clearly coloured, not a shade of grey.
int colouredPixels(const QImage& image, const QRectF& area)
{
    int coloured = 0;
    // Rounded outwards to whole pixels, then cut to the image so that pixelColor is never asked
    // for a point outside it.
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int high = std::max({pixel.red(), pixel.green(), pixel.blue()});
            const int low = std::min({pixel.red(), pixel.green(), pixel.blue()});
            // A grey has three equal channels and so a spread of 0, like the #0a0a0a background. A
            // pixel of 240, 60, 70 has a spread of 180 and counts.
            if (high - low > 80)
                ++coloured;
        }
    }
    return coloured;
}

const QByteArray DrawerScene = R"(
Item {
    id: root
    property var pins: null
    PinnedDrawer { objectName: "drawer"; pins: root.pins }
}
)";

// Items by object name anywhere below `item` (popups live in the window's overlay).
void collectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    // Depth first, with the starting item itself included. Matches are appended to the caller's
    // list, so one list gathers the whole tree.
    if (item->objectName() == name)
        out.append(item);
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        collectItems(child, name, out);
}

// Searches the tree afresh on each call. The pointers belong to the scene and may go stale when a
// view rebuilds its delegates, so tests ask again instead of keeping them.
QList<QQuickItem*> windowItems(QQuickWindow& window, const QString& name)
{
    QList<QQuickItem*> out;
    collectItems(window.contentItem(), name, out);
    return out;
}

QStringList idsOf(const QList<QVariantMap>& rows)
{
    QStringList out;
    for (const QVariantMap& row : rows)
        out.append(textOf(row.value(u"id"_s)));
    return out;
}

} // namespace

class TstReactionsPins : public QObject
{
    Q_OBJECT

private:
    // Held by pointer because it may only be built after the set-up steps in initTestCase, which
    // is later than the construction of this object.
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard writable locations to separate test directories, so a run does not
        // touch the user's own files. It comes first so that whatever looks up a path afterwards
        // gets the test one.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void emojiLists()
    {
        const QStringList quick = quickReactionEmojis();
        const QStringList picker = pickerReactionEmojis();
        QCOMPARE(quick.size(), 6);
        QCOMPARE(picker.size(), 40);
        // The quick emojis are the head of the picker list. Other tests build on this: mid(0, 4)
        // gives the pills shown from sixEmojis(), and mid(6, 6) gives six emojis that are not
        // quick ones.
        QCOMPARE(picker.mid(0, 6), quick);
        // A set drops duplicates, so the full size of 40 proves that no emoji is listed twice.
        QCOMPARE(QSet<QString>(picker.begin(), picker.end()).size(), 40);
        // Only the heart carries the variation selector.
        QCOMPARE(quick.first(), Heart);
        for (const QString& single : {u"⚡"_s, u"⭐"_s, u"⚽"_s, u"✨"_s}) {
            QVERIFY(picker.contains(single));
            // Counts code points, not UTF-16 units. A trailing variation selector would make this
            // 2.
            QCOMPARE(single.toUcs4().size(), 1);
        }
    }

    void fold_data()
    {
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<MessageReactions>("expected"); // of message "m1"

        QTest::newRow("none") << QVariantList{} << MessageReactions{};
        // Fire has three rows, from Ben, Chloe and Ben again: the count is 3 but Ben is named
        // once. Fire precedes Heart because its first row comes earlier, and the m2 row must not
        // add to m1's heart.
        QTest::newRow("first occurrence order, repeated user counts twice")
            << QVariantList{reaction(u"m1"_s, Fire, Ben), reaction(u"m1"_s, Heart, Ava),
                            reaction(u"m1"_s, Fire, Chloe), reaction(u"m1"_s, Fire, Ben),
                            reaction(u"m2"_s, Heart, Ben)}
            << MessageReactions{{Fire, 3, {Ben, Chloe}}, {Heart, 1, {Ava}}};
        // A null user and an empty one are treated alike. The count can therefore be larger than
        // the list of users.
        QTest::newRow("no user: counted, nobody named")
            << QVariantList{reaction(u"m1"_s, Laugh, QVariant()), reaction(u"m1"_s, Laugh, u""_s)}
            << MessageReactions{{Laugh, 2, {}}};
        QTest::newRow("rows without message or emoji are skipped")
            << QVariantList{reaction(u""_s, Fire, Ben), reaction(u"m1"_s, u""_s, Ben),
                            reaction(u"m1"_s, Heart, Ben)}
            << MessageReactions{{Heart, 1, {Ben}}};
    }
    void fold()
    {
        QFETCH(QVariantList, rows);
        QFETCH(MessageReactions, expected);
        // A message without reactions has no entry, and value() then gives an empty list, which is
        // what the "none" row expects.
        QCOMPARE(foldReactions(rows).value(u"m1"_s), expected);
    }

    void pills_data()
    {
        QTest::addColumn<MessageReactions>("reactions");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("emojis");
        QTest::addColumn<QList<bool>>("mine");

        QTest::newRow("none: no row")
            << MessageReactions{} << QStringList{} << QStringList{} << QList<bool>{};
        // Heart names Ben and Ava, so it is marked as Ava's own; Fire names only Ben.
        QTest::newRow("mine marked by the user list")
            << MessageReactions{{Heart, 2, {Ben, Ava}}, {Fire, 1, {Ben}}}
            << QStringList{u"2"_s, u"1"_s} << QStringList{Heart, Fire} << QList<bool>{true, false};
        // Four emojis get pills of their own and the rest share a fifth entry: 6 - 4 = 2 gives "+2
        // more". That entry has no emoji and is never marked as the user's own.
        QTest::newRow("six emojis: four and +2 more")
            << sixEmojis() << QStringList{u"1"_s, u"1"_s, u"1"_s, u"1"_s, u"+2 more"_s}
            << (pickerReactionEmojis().mid(0, 4) << QString())
            << QList<bool>{false, false, false, false, false};
        // Fire is dropped for its count of 0. Laugh stays on its count alone, although it names
        // nobody.
        QTest::newRow("zero counts are not shown")
            << MessageReactions{{Fire, 0, {}}, {Laugh, 1, {}}} << QStringList{u"1"_s}
            << QStringList{Laugh} << QList<bool>{false};
    }
    void pills()
    {
        QFETCH(MessageReactions, reactions);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, emojis);
        QFETCH(QList<bool>, mine);
        const QVariantList pills = reactionPills(reactions, Ava);
        QCOMPARE(labelsOf(pills), labels);
        // The summary entry shows up here as an empty string, matching the QString() at the end of
        // the expected list.
        QCOMPARE(labelsOf(pills, u"emoji"_s), emojis);
        QList<bool> mineOf;
        for (const QVariant& pill : pills)
            mineOf.append(pill.toMap().value(u"mine"_s).toBool());
        QCOMPARE(mineOf, mine);
    }

    void details_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("userEmojis");

        // Ava reacted with the heart and the fire; the laugh's rows name nobody.
        QTest::newRow("All: entries counted, users once with their first emoji")
            << u"All"_s << QStringList{u"All 4"_s, Heart + u" 2"_s, Fire + u" 2"_s, Laugh + u" 0"_s}
            << QStringList{Ben, Ava, Chloe} << QStringList{Heart, Heart, Fire};
        // The empty tab list means the tabs are not checked for this row, not that there are none.
        QTest::newRow("one emoji")
            << Fire << QStringList{} << QStringList{Chloe, Ava} << QStringList{Fire, Fire};
        QTest::newRow("an emoji without users")
            << Laugh << QStringList{} << QStringList{} << QStringList{};
    }
    void details()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, users);
        QFETCH(QStringList, userEmojis);
        // Tabs count named users and not the stored count, so Laugh shows 0 despite its count of
        // 1. "All" adds up the entries, 2 + 2 + 0 = 4, while its list has three people: Ava comes
        // under Heart first, so her Fire entry is not listed again.
        const MessageReactions reactions{
            {Heart, 2, {Ben, Ava}}, {Fire, 2, {Chloe, Ava}}, {Laugh, 1, {}}};
        const QVariantMap details = reactionDetails(reactions, selected, Ava);
        const QVariantList tabList = details.value(u"tabs"_s).toList();
        if (!tabs.isEmpty())
            QCOMPARE(labelsOf(tabList), tabs);
        // The flags are read as text, so the position of the first "true" has to be the position
        // of the tab whose key was asked for.
        QCOMPARE(labelsOf(tabList, u"selected"_s).indexOf(u"true"_s),
                 labelsOf(tabList, u"key"_s).indexOf(selected));
        const QVariantList lines = details.value(u"users"_s).toList();
        QCOMPARE(labelsOf(lines, u"userId"_s), users);
        QCOMPARE(labelsOf(lines, u"emoji"_s), userEmojis);
        // Every line is checked, so the flag must be false for the others as well as true for Ava.
        for (const QVariant& line : lines)
            QCOMPARE(line.toMap().value(u"isMe"_s).toBool(),
                     line.toMap().value(u"userId"_s) == Ava);
        // The sheet's snapshot carries the same map.
        QCOMPARE(reactionsFromSnapshot(reactionsSnapshot(reactions)), reactions);
    }

    // The emoji that was clicked wins, even when it is not the first. Without one the first
    // reaction is taken, and "All" is left for a message that has no reactions.
    void initialTab()
    {
        const MessageReactions reactions{{Fire, 1, {Ben}}, {Heart, 1, {Ben}}};
        QCOMPARE(initialReactionTab(reactions, Heart), Heart);
        QCOMPARE(initialReactionTab(reactions, {}), Fire);
        QCOMPARE(initialReactionTab({}, {}), u"All"_s);
    }

    // The pill row follows the store: four pills and "+2 more", none for a message without
    // reactions; a pill opens the details sheet on its emoji, the summary on the first one.
    void pillRowAndDetailsSheet()
    {
        auto repository = std::make_shared<ReactionRows>();
        // Positions 6 to 11 of the picker, which lie outside the quick emojis, so the pills are
        // shown to work for emojis from the rest of the list too.
        const QStringList six = pickerReactionEmojis().mid(6, 6);
        for (const QString& emoji : six)
            repository->rows.append(reaction(u"m1"_s, emoji, Ben));
        // Ava joins Ben on the second emoji, which makes that pill read "2" and marks it as hers.
        // The other five stay at 1.
        repository->rows.append(reaction(u"m1"_s, six.at(1), Ava));
        ReactionStore store({repository, [] { return Ava; }});
        test::QmlScene scene(BarScene);
        scene.root()->setProperty("store", QVariant::fromValue(&store));
        // Nothing has been loaded yet, so the row must stay hidden even though the store is
        // already set.
        QVERIFY(!scene.item(u"bar1"_s)->isVisible());

        // Runs the event loop until the load has finished. Both messages are asked for, but the
        // rows answered belong to m1 alone, which leaves m2 known and empty.
        QCoro::waitFor(store.load({u"m1"_s, u"m2"_s}));
        QTRY_VERIFY(scene.item(u"bar1"_s)->isVisible());
        QVERIFY(!scene.item(u"bar2"_s)->isVisible());
        // Being invisible is not enough: the row must also give up its height, or messages without
        // reactions would show a gap.
        QCOMPARE(scene.item(u"bar2"_s)->height(), 0.0);
        const QList<QQuickItem*> pills = scene.items(u"reactionPill"_s);
        QCOMPARE(pills.size(), 4);
        QCOMPARE(pills.at(1)->property("mine").toBool(), true);
        QCOMPARE(pills.at(1)->property("label").toString(), u"2"_s);
        QQuickItem* summary = scene.item(u"reactionSummaryPill"_s);
        QVERIFY(summary);
        QCOMPARE(summary->property("label").toString(), u"+2 more"_s);

        QObject* sheet = scene.find(u"sheet"_s);
        // A click goes to the item's position, so the test waits until the row has been laid out.
        // Before that the pills could lie on top of each other.
        QTRY_VERIFY(summary->x() > pills.at(3)->x()); // laid out in a row
        scene.click(pills.at(2));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(sheet->property("selected").toString(), six.at(2));
        QMetaObject::invokeMethod(sheet, "close");
        // Waits until the sheet is wholly gone, so that the next check of "opened" can only be met
        // by a second opening.
        QTRY_VERIFY(!sheet->property("visible").toBool());
        scene.click(summary);
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The summary pill stands for no single emoji, so the sheet falls back to the first
        // reaction, as initialTab() checks for the function itself.
        QCOMPARE(sheet->property("selected").toString(), six.at(0));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // Emojis draw in colour, not as a monochrome fallback glyph (black on the dark theme): the
    // quick emojis and the pills. The accent blue of a reacted one is absent here.
    void emojisDrawInColour()
    {
        // The store has no reactions and none are loaded. The emojis drawn here come from its
        // quickEmojis list, through the quick row and the repeater.
        ReactionStore store({std::make_shared<ReactionRows>(), [] { return Ava; }});
        test::QmlScene scene(EmojiScene, {420, 120});
        scene.root()->setProperty("store", QVariant::fromValue(&store));
        const QList<QQuickItem*> quick = scene.items(u"quickReaction"_s);
        // The repeater makes its pills once the store is set, so their number is waited for before
        // any of them is measured.
        QTRY_COMPARE(scene.items(u"emojiPill"_s).size(), quickReactionEmojis().size());
        QCOMPARE(quick.size(), quickReactionEmojis().size());
        QList<QQuickItem*> cells = quick + scene.items(u"emojiPill"_s);
        // The last pill leaves x = 0 only when its row has been positioned. Grabbing the window
        // earlier could measure areas that overlap.
        QTRY_VERIFY(cells.constLast()->x() > 0); // laid out
        const QImage image = scene.window().grabWindow();
        for (const QQuickItem* cell : std::as_const(cells)) {
            // Maps the cell's own rectangle to window coordinates, which is where the grabbed
            // image has its pixels.
            const QRectF area = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
            // An emoji fills only part of its cell, so a small number of coloured pixels is
            // enough. A property the item lacks reads as an empty string, which lets one message
            // serve both kinds of cell.
            QVERIFY2(colouredPixels(image, area) > 10,
                     qPrintable(cell->property("text").toString() +
                                cell->property("emoji").toString() + u" is drawn grey"_s));
        }
    }

    // A flood of changes to one message while its read is on its way: one more read after it,
    // not one per change; other messages are read at once.
    void changesDuringAReadCoalesce()
    {
        auto repository = std::make_shared<HeldReactionRows>();
        // Closed before the first request, so that the read of m1 starts and then hangs while the
        // changes pour in.
        repository->gate.isOpen = false;
        ReactionStore store({repository, [] { return Ava; }});
        store.requestLoad({u"m1"_s});
        QTRY_COMPARE(repository->asked, QStringList{u"m1"_s});
        for (int i = 0; i < 50; ++i) {
            store.requestLoad({u"m1"_s});
            // Lets deferred work run in every round. A read started per change would then show up
            // in the list of asked ids.
            QCoreApplication::processEvents();
        }
        store.requestLoad({u"m2"_s});
        // The read of m2 starts while that of m1 is still held, so waiting is per message and not
        // for the whole store.
        QTRY_COMPARE(repository->asked, (QStringList{u"m1"_s, u"m2"_s}));
        // Added while the reads are held, before the gate opens, so the released reads already
        // answer with it.
        repository->rows.append(reaction(u"m1"_s, Heart, Ben));
        QSignalSpy changed(&store, &ReactionStore::reactionsChanged);
        repository->gate.open();
        // The 50 requests made during the first read of m1 lead to this single further read.
        QTRY_COMPARE(repository->asked, (QStringList{u"m1"_s, u"m2"_s, u"m1"_s}));
        QTRY_VERIFY(!changed.isEmpty());
        // The list above could match just before a surplus read starts. The pause gives such a
        // read time to appear before the total of three is checked.
        QTest::qWait(50);
        QCOMPARE(repository->asked.size(), 3);
        // More than one read answers the same heart row, yet it counts once: an answer replaces
        // what was stored and does not add to it. value(0) gives a default entry if the list is
        // empty.
        QCOMPARE(store.reactionsOf(u"m1"_s).value(0).count, 1);
    }

    void pinRule_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("me");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");

        // Ids are compared without regard to case, so "ABC-1" and "abc-1" are the same person.
        QTest::newRow("own, any case") << u"ABC-1"_s << u"abc-1"_s << u"member"_s << true;
        QTest::newRow("admin") << Ben << Ava << u"admin"_s << true;
        QTest::newRow("owner") << Ben << Ava << u"owner"_s << true;
        QTest::newRow("other member") << Ben << Ava << u"member"_s << false;
        QTest::newRow("moderator is no admin") << Ben << Ava << u"moderator"_s << false;
        // Two empty ids are equal as strings, but that must not pass for a message of one's own.
        QTest::newRow("no sender, no user") << u""_s << u""_s << u"member"_s << false;
    }
    void pinRule()
    {
        QFETCH(QString, sender);
        QFETCH(QString, me);
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        QCOMPARE(mayPin({{u"sender_id"_s, sender}}, me, role), allowed);
    }

    // Only the boolean true pins; rows hidden for the user are left out; the latest pin first,
    // rows without pinned_at last in timeline order.
    void pinnedOrder()
    {
        const QList<QVariantMap> rows{
            pinnedRow(u"a"_s, Ben, 500, true),
            pinnedRow(u"b"_s, Ben, 400, true, u"2026-03-14T10:00:00Z"_s),
            pinnedRow(u"c"_s, Ben, 300, u"true"_s, u"2026-03-14T11:00:00Z"_s),
            pinnedRow(u"d"_s, Ben, 200, true, u"2026-03-14T11:30:00Z"_s, {Ava}),
            pinnedRow(u"e"_s, Ben, 150, true),
            pinnedRow(u"f"_s, Ben, 100, true, u"2026-03-14T11:00:00Z"_s, {Chloe}),
            pinnedRow(u"g"_s, Ben, 50, false, u"2026-03-14T12:00:00Z"_s),
        };
        // c drops out because its flag is text, d because it is hidden for Ava, and g because it
        // is not pinned. f is hidden only for Chloe and stays. By pin time f (11:00) precedes b
        // (10:00); a and e have no time and follow in timeline order.
        QCOMPARE(idsOf(pinnedRows(rows, Ava)), (QStringList{u"f"_s, u"b"_s, u"a"_s, u"e"_s}));
    }

    void cardAndPreview_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("cardText");
        QTest::addColumn<QString>("previewText");
        QTest::addColumn<bool>("media");

        // The card keeps the spaces around the text, while the preview trims them.
        QTest::newRow("timeline row") << QVariantMap{{u"message_text"_s, u" hi "_s}} << u"Pinned"_s
                                      << u" hi "_s << u"hi"_s << false;
        QTest::newRow("live row with a username")
            << QVariantMap{{u"message_text"_s, u"yo"_s}, {u"username"_s, u"ben"_s}} << u"ben"_s
            << u"yo"_s << u"yo"_s << false;
        // Empty text makes the two differ: the card falls back to a fixed phrase, and the preview
        // names the attachment.
        QTest::newRow("media only")
            << QVariantMap{{u"message_text"_s, u""_s}, {u"media_url"_s, u"https://x/y.png"_s}}
            << u"Pinned"_s << u"Pinned message"_s << u"Media attachment"_s << true;
        // The card replaces only text that is truly empty, so two spaces stay as they are. The
        // preview trims first, finds nothing left and names the attachment.
        QTest::newRow("file only")
            << QVariantMap{{u"message_text"_s, u"  "_s}, {u"file_url"_s, u"https://x/f.pdf"_s}}
            << u"Pinned"_s << u"  "_s << u"Media attachment"_s << true;
        QTest::newRow("nothing") << QVariantMap{} << u"Pinned"_s << u"Pinned message"_s << u""_s
                                 << false;
    }
    void cardAndPreview()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, heading);
        QFETCH(QString, cardText);
        QFETCH(QString, previewText);
        QFETCH(bool, media);
        QCOMPARE(pinnedCardOf(row).value(u"heading"_s).toString(), heading);
        QCOMPARE(pinnedCardOf(row).value(u"text"_s).toString(), cardText);
        QCOMPARE(pinnedPreviewOf(row).value(u"text"_s).toString(), previewText);
        QCOMPARE(pinnedPreviewOf(row).value(u"media"_s).toBool(), media);
    }

    // The drawer opens only with pins (else it says so), offers unpinning where the rule allows,
    // and closes when the last pin is gone.
    void drawer()
    {
        ChatTimeline timeline(Lounge,
                              {std::make_shared<MessageRepository>(), nullptr, [] { return Ava; },
                               [] {
                                   return ChatClock{Now.toMSecsSinceEpoch(), 0};
                               }});
        // The callback below captures this variable by reference, so assigning to it later changes
        // the role that pins sees.
        QString role = u"member"_s;
        // Holds a plain pointer to the timeline, which is declared first and therefore outlives
        // it.
        PinnedMessages pins(
            {nullptr, &timeline, [] { return Ava; }, [&role] { return role; }, [] { return Now; }});
        test::QmlScene scene(DrawerScene);
        scene.root()->setProperty("pins", QVariant::fromValue(&pins));
        QObject* drawer = scene.find(u"drawer"_s);
        // The signal is looked up by its text signature because the drawer is known here only as a
        // QObject, with no C++ class whose member could be named.
        QSignalSpy snacks(drawer, SIGNAL(snackRequested(QString)));
        QMetaObject::invokeMethod(drawer, "show");
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"No pinned messages in this community"_s);
        QVERIFY(!drawer->property("visible").toBool());

        timeline.appendOrReplace(pinnedRow(u"p1"_s, Ben, 300, true, u"2026-03-14T10:00:00Z"_s));
        timeline.appendOrReplace(pinnedRow(u"p2"_s, Ava, 200, true, u"2026-03-14T11:00:00Z"_s));
        // Takes effect at once, so the call to show right after it finds both pins.
        pins.refresh();
        QMetaObject::invokeMethod(drawer, "show");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_COMPARE(windowItems(scene.window(), u"pinnedLine"_s).size(), 2);
        int unpinShown = 0;
        for (QQuickItem* button : windowItems(scene.window(), u"unpinButton"_s))
            unpinShown += button->isVisible() ? 1 : 0;
        // A plain member may unpin only what they sent: p2 is Ava's and p1 is Ben's.
        QCOMPARE(unpinShown, 1); // Ava's own message only
        // The role arrives later: an admin may unpin every line.
        role = u"admin"_s;
        // The role comes from a callback, which cannot announce that its answer has changed. This
        // call is what makes the buttons ask again.
        pins.permissionChanged();
        QTRY_VERIFY([&] {
            // The buttons are looked up again on every try, as the lambda runs anew each time the
            // condition is polled.
            for (QQuickItem* button : windowItems(scene.window(), u"unpinButton"_s)) {
                if (!button->isVisible())
                    return false;
            }
            return true;
        }());

        // The two pins go in different ways: p1 leaves the timeline, while p2 stays there but is
        // no longer pinned.
        timeline.removeMessage(u"p1"_s);
        timeline.appendOrReplace(pinnedRow(u"p2"_s, Ava, 200, false));
        // Names only p2, yet p1 has to vanish from the list too. The refresh runs later, so the
        // result is waited for.
        pins.scheduleRefresh({u"p2"_s});
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The carousel turns through the pins while it is shown; a refresh that leaves the pinned
    // set as it was keeps its place and changes only the edited row; another set starts again
    // at the first pin; with one pin or none the timer stops.
    void carousel()
    {
        ChatTimeline timeline(Lounge,
                              {std::make_shared<MessageRepository>(), nullptr, [] { return Ava; },
                               [] {
                                   return ChatClock{Now.toMSecsSinceEpoch(), 0};
                               }});
        // The short interval of 50 ms lets the carousel turn several times within the test.
        PinnedMessages pins({nullptr, &timeline, [] { return Ava; }, [] { return u"member"_s; },
                             [] { return Now; }, std::chrono::milliseconds(50)});
        timeline.appendOrReplace(pinnedRow(u"p1"_s, Ben, 300, true, u"2026-03-14T10:00:00Z"_s));
        pins.refresh();
        QCOMPARE(pins.count(), 1);
        // One pin has nowhere to turn to: no timer wakes the program.
        QVERIFY(!pins.carouselRunning());
        QCOMPARE(pins.carouselIndex(), 0);

        // Rows that entered: only they and the pinned ones are looked at.
        timeline.appendOrReplace(pinnedRow(u"p2"_s, Ben, 200, true, u"2026-03-14T11:00:00Z"_s));
        timeline.appendOrReplace(pinnedRow(u"p3"_s, Ben, 100, true, u"2026-03-14T09:00:00Z"_s));
        // The ids are given in another order than the pins end up in: pin time decides, with p2 at
        // 11:00, p1 at 10:00 and p3 at 09:00.
        pins.scheduleRefresh({u"p3"_s, u"p2"_s});
        QTRY_COMPARE(idsOf(pins.rows()), (QStringList{u"p2"_s, u"p1"_s, u"p3"_s}));
        QTRY_COMPARE(pins.carouselIndex(), 2);
        QCOMPARE(textOf(pins.current().value(u"id"_s)), u"p3"_s);

        // Same set, new text: the carousel goes on from where it is (back at 0 only after two
        // more ticks).
        QTRY_COMPARE(pins.carouselIndex(), 1);
        // The index went from 2 through 0 to reach 1, so the next ticks lead to 2 and only then to
        // 0. An index of 0 right after the refresh would mean that it had started over.
        QVariantMap edited = pinnedRow(u"p1"_s, Ben, 300, true, u"2026-03-14T10:00:00Z"_s);
        edited.insert(u"message_text"_s, u"edited"_s);
        timeline.appendOrReplace(edited);
        // The spies are set up just before the refresh, so they count only what that refresh
        // causes in the model.
        QSignalSpy changed(pins.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(pins.model(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(pins.model(), &QAbstractItemModel::rowsRemoved);
        pins.refresh();
        QCOMPARE(pins.rows().at(1).value(u"message_text"_s).toString(), u"edited"_s);
        QVERIFY(pins.carouselIndex() != 0);
        QCOMPARE(changed.size(), 1);
        // p1 is second by pin time, so its edit has to be reported for row 1 and for no other.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(pins.model()->get(1).value(u"message_text"_s).toString(), u"edited"_s);
        // A reset or removal would make a view rebuild its delegates for a mere change of text.
        QCOMPARE(reset.size() + removed.size(), 0);

        // Out of sight or with nobody using the program it stands still, and goes on after.
        pins.setCarouselShown(false);
        QVERIFY(!pins.carouselRunning());
        // Remembered while the carousel stands still, as the place from which it has to move on
        // once it is shown again.
        const int shownIndex = pins.carouselIndex();
        QTest::qWait(150);
        QCOMPARE(pins.carouselIndex(), shownIndex);
        pins.setCarouselShown(true);
        QVERIFY(pins.carouselRunning());
        QTRY_VERIFY(pins.carouselIndex() != shownIndex);

        // Another set: back to the first pin.
        timeline.appendOrReplace(pinnedRow(u"p2"_s, Ben, 200, false));
        // Unpinning p2 changes the set of pins, which is what sends the index back to 0, unlike
        // the edit of p1 above.
        pins.refresh();
        QCOMPARE(pins.carouselIndex(), 0);
        QCOMPARE(pins.count(), 2);
        // The keys are the message ids in pin order, so the model has followed the removal of the
        // first row.
        QCOMPARE(pins.model()->keys(), (QStringList{u"p1"_s, u"p3"_s}));

        timeline.removeMessage(u"p1"_s);
        timeline.removeMessage(u"p3"_s);
        // Called without ids, it still has to notice that both rows have left the timeline.
        pins.scheduleRefresh();
        QTRY_COMPARE(pins.count(), 0);
        QVERIFY(!pins.carouselRunning());
        // With no pins left there is no current row, and an empty map is given in place of an
        // out-of-range one.
        QVERIFY(pins.current().isEmpty());
    }
};

// The scenes open windows, so this main sets up a full application. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstReactionsPins)
#include "tst_reactions_pins.moc"
