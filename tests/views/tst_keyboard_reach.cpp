// A person without a mouse: Tab reaches every control in reading order and shows it, Enter and
// Space press it, a sheet takes the keys while it is open and Escape gives them back.

#include "application.h"
#include "control_names.h"
#include "features/management/community_settings_screen.h"
#include "qml_scene.h"
#include "test_platform.h"
#include "ui/keyboard_reach.h"

#include <QAccessible>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QQuickItem* focused(QmlScene& scene)
{
    return scene.window().activeFocusItem();
}

// Presses Tab until focus comes back to where the walk began (or `limit` presses): the items
// focus stopped on, in order, without the one it began on.
QList<QQuickItem*> tabWalk(QmlScene& scene, int limit = 80)
{
    QList<QQuickItem*> stops;
    QQuickItem* start = nullptr;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QQuickItem* now = focused(scene);
        if (!now || now == start || stops.contains(now))
            break;
        if (!start)
            start = now;
        stops.append(now);
    }
    return stops;
}

QStringList namesOf(const QList<QQuickItem*>& items)
{
    QStringList names;
    for (QQuickItem* item : items)
        names.append(item->objectName());
    return names;
}

// Whether the kit's focus ring shows on `item`, and on nothing else.
bool ringedAlone(QmlScene& scene, QQuickItem* item)
{
    QQuickItem* ring = scene.window().contentItem()->findChild<QQuickItem*>(u"focusRing"_s);
    return ring && ring->isVisible() && ring->property("target").value<QQuickItem*>() == item;
}

bool noRing(QmlScene& scene)
{
    QQuickItem* ring = scene.window().contentItem()->findChild<QQuickItem*>(u"focusRing"_s);
    return !ring || !ring->isVisible();
}

// Whether `item` lies in `popup`'s own item.
bool isIn(QQuickItem* item, QObject* popup)
{
    auto* content = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* popupItem = content ? content->parentItem() : nullptr;
    for (; item; item = item->parentItem()) {
        if (item == popupItem)
            return true;
    }
    return false;
}

// The nearest list or page above `item` that scrolls (a pager's pages are not scrolled through).
QQuickItem* scrollerOf(QQuickItem* item)
{
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickFlickable") &&
            !(at->inherits("QQuickListView") && at->property("highlightRangeMode").toInt() == 2))
            return at;
    }
    return nullptr;
}

} // namespace

class TestKeyboardReach : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApplication> m_app;

    void activate(QmlScene& scene)
    {
        scene.window().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&scene.window()));
        QVERIFY(waitForRest(scene.root()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // The settings page from the top: every tile and card in reading order, each scrolled into
    // the window as it is reached and pressed by Enter or Space; Log out's dialog takes the keys
    // and Escape hands them back to its tile.
    void settingsPage()
    {
        QmlScene scene(routeScene(u"features/profiles/SettingsScreen.qml"_s, u"{}"_s));
        activate(scene);
        const QList<QQuickItem*> stops = tabWalk(scene);
        const QStringList expected{u"addBioTile"_s,  u"addLinksTile"_s,     u"addMusicTile"_s,
                                   u"inviteTile"_s,  u"helpCentreTile"_s,   u"logOutTile"_s,
                                   u"navStyleArc"_s, u"navStyleStraight"_s, u"navStyleFeather"_s};
        QStringList reached;
        for (const QString& name : namesOf(stops)) {
            if (expected.contains(name))
                reached.append(name);
        }
        QCOMPARE(reached, expected);

        // The walk went round to its first stop. Round again, now pressing: the tabs land where
        // they did.
        QCOMPARE(focused(scene), stops.first());
        const QRectF window(QPointF(0, 0), scene.window().size());
        bool space = false;
        for (QQuickItem* stop : stops) {
            if (stop != stops.first())
                QTest::keyClick(&scene.window(), Qt::Key_Tab);
            QCOMPARE(focused(scene), stop);
            QVERIFY2(window.contains(stop->mapRectToScene(QRectF(0, 0, stop->width(), 1))),
                     qPrintable(stop->objectName() + u" is out of sight"_s));
            QVERIFY2(ringedAlone(scene, stop), qPrintable(stop->objectName() + u" not ringed"_s));
            if (!expected.contains(stop->objectName()) || stop->objectName() == u"logOutTile"_s ||
                stop->objectName() == u"helpCentreTile"_s)
                continue;
            QSignalSpy clicked(stop, SIGNAL(clicked()));
            space = !space;
            QTest::keyClick(&scene.window(), space ? Qt::Key_Space : Qt::Key_Return);
            QVERIFY2(clicked.size() == 1, qPrintable(stop->objectName() + u" not pressed"_s));
        }

        QQuickItem* logOut = scene.item(u"logOutTile"_s);
        auto* dialog = scene.find(u"logOutDialog"_s);
        QVERIFY(logOut && dialog);
        while (focused(scene) != logOut)
            QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QTest::keyClick(&scene.window(), Qt::Key_Enter);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(isIn(focused(scene), dialog));
        QCOMPARE(namesOf(tabWalk(scene)), (QStringList{u"logOutCancel"_s, u"logOutConfirm"_s}));
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(focused(scene), logOut);
        QVERIFY(ringedAlone(scene, logOut));
        QCOMPARE(scene.item(u"stack"_s)->property("depth").toInt(), 2);

        // A click focuses without a ring (the card is brought into sight by the keys first).
        QQuickItem* arc = scene.item(u"navStyleArc"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QTest::keyClick(&scene.window(), Qt::Key_Backtab);
        QCOMPARE(focused(scene), logOut);
        scene.click(arc);
        QCOMPARE(focused(scene), arc);
        QVERIFY(noRing(scene));

        // Escape that no sheet took leaves the page by its Back, as a click there does.
        QQuickItem* stack = scene.item(u"stack"_s);
        QCOMPARE(stack->property("depth").toInt(), 2);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }

    // Escape from a field of a page that asks before dropping typed text asks, as its Back does.
    void escapeLeavesThroughThePagesOwnBack()
    {
        QmlScene scene(routeScene(u"features/profiles/BioEditorScreen.qml"_s, u"{}"_s));
        activate(scene);
        QQuickItem* stack = scene.item(u"stack"_s);
        QQuickItem* field = scene.item(u"bioField"_s);
        QObject* ask = scene.find(u"bioDiscardDialog"_s);
        QVERIFY(stack && field && ask);
        field->forceActiveFocus(Qt::TabFocusReason);
        for (const char letter : QByteArrayView("half a thought"))
            QTest::keyClick(&scene.window(), letter);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(ask->property("opened").toBool());
        QCOMPARE(stack->property("depth").toInt(), 2);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ask->property("visible").toBool());
        QCOMPARE(stack->property("depth").toInt(), 2);
    }

    // Escape leaves a flow by its "Close" when its step has no "Back"; community settings asks
    // before it drops a typed name, as its Back does.
    void escapeLeavesByCloseAndAsksBeforeDroppingText()
    {
        {
            QmlScene scene(
                routeScene(u"features/management/CommunityCreationScreen.qml"_s, u"{}"_s));
            activate(scene);
            QQuickItem* stack = scene.item(u"stack"_s);
            QCOMPARE(stack->property("depth").toInt(), 2);
            QTest::keyClick(&scene.window(), Qt::Key_Tab);
            QVERIFY(focused(scene));
            QTest::keyClick(&scene.window(), Qt::Key_Escape);
            QTRY_COMPARE(stack->property("depth").toInt(), 1);
        }
        QmlScene scene(routeScene(u"features/management/CommunitySettingsScreen.qml"_s,
                                  u"{ communityId: 'c1', communityName: 'Lounge' }"_s));
        activate(scene);
        QQuickItem* stack = scene.item(u"stack"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QObject* ask = scene.find(u"settingsDiscardDialog"_s);
        auto* settings = scene.root()->findChild<CommunitySettingsScreenState*>();
        QVERIFY(ask && settings);
        QVERIFY(!settings->edited());
        settings->setName(u"Lounge two"_s);
        QVERIFY(settings->edited());
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(ask->property("opened").toBool());
        QCOMPARE(stack->property("depth").toInt(), 2);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ask->property("visible").toBool());
        QCOMPARE(stack->property("depth").toInt(), 2);
        // Typed back as it was, nothing is lost: Back leaves at once.
        settings->setName(u"Lounge "_s);
        QVERIFY(!settings->edited());
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }

    // A screen reader's press works on every kind of button: stock ones and the kit's, and
    // controls drawn as items (which Enter and Space press too).
    void readersPressWorksOnEveryButton_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<bool>("keys");
        QTest::newRow("named stock button")
            << "Button { text: 'Accept'; Accessible.name: 'Accept & Continue'"_ba << false;
        QTest::newRow("round button")
            << "RoundButton { text: '+'; Accessible.name: 'Add'"_ba << false;
        QTest::newRow("kit button") << "FilledButton { text: 'TEXT OR LINK'"_ba << false;
        QTest::newRow("drawn control")
            << "Rectangle { width: 40; height: 40; activeFocusOnTab: true;"
               " Accessible.role: Accessible.Button; Accessible.name: 'Settings';"
               " Accessible.onPressAction: clicked(); signal clicked()"_ba
            << true;
        QTest::newRow("tap target") << "Item { width: 40; height: 40; signal clicked()\n"
                                       " TapTarget { objectName: 'target'; Accessible.name: 'Open';"
                                       " onActivated: parent.clicked() }\n"_ba
                                    << true;
    }
    void readersPressWorksOnEveryButton()
    {
        QFETCH(QByteArray, control);
        QFETCH(bool, keys);
        QmlScene scene("Item { anchors.fill: parent\n  "_ba + control +
                       "\n objectName: 'control' } }"_ba);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        activate(scene);
        QQuickItem* item = scene.item(u"control"_s);
        QVERIFY(item);
        QQuickItem* reader = scene.item(u"target"_s) ? scene.item(u"target"_s) : item;
        QSignalSpy clicked(item, SIGNAL(clicked()));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(reader);
        QVERIFY(face && face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.size(), 1);
        if (!keys)
            return;
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QCOMPARE(focused(scene), reader);
        QVERIFY(ringedAlone(scene, reader));
        QTest::keyClick(&scene.window(), Qt::Key_Space);
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QCOMPARE(clicked.size(), 3);
    }

    // A sheet opened from the keyboard takes the keys: Tab walks its rows in order and stays in
    // it, a row answers Enter, and closing hands the keys back to what opened the sheet.
    void sheetTakesAndGivesBackTheKeys()
    {
        QmlScene scene("Item { anchors.fill: parent\n"
                       "  Button { objectName: 'opener'; text: 'Add'; onClicked: sheet.open() }\n"
                       "  AddToMessageSheet { id: sheet; objectName: 'sheet' } }"_ba);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        activate(scene);
        QObject* sheet = scene.find(u"sheet"_s);
        QQuickItem* opener = scene.item(u"opener"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QCOMPARE(focused(scene), opener);

        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(isIn(focused(scene), sheet));
        const QStringList rows{u"addTile_meme"_s, u"addTile_gif"_s, u"addTile_sticker"_s,
                               u"addTile_music"_s, u"addTile_photo"_s};
        QCOMPARE(namesOf(tabWalk(scene)), rows);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(focused(scene), opener);

        QSignalSpy gif(sheet, SIGNAL(gif()));
        QTest::keyClick(&scene.window(), Qt::Key_Space);
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Opened again, the sheet's keys are back on the row they were on, ringed.
        QCOMPARE(focused(scene)->objectName(), u"addTile_meme"_s);
        QVERIFY(ringedAlone(scene, focused(scene)));
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QCOMPARE(focused(scene)->objectName(), u"addTile_gif"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Enter);
        QCOMPARE(gif.size(), 1);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(focused(scene), opener);
    }

    // Tab and Shift+Tab leave a text box of several lines (no tab is typed) and pass over what is
    // out of sight: a control outside the window, one clipped away.
    void tabLeavesTextBoxesAndSkipsWhatIsOutOfSight()
    {
        QmlScene scene("Column { anchors.fill: parent\n"
                       "  Button { objectName: 'before'; text: 'Before' }\n"
                       "  TextArea { objectName: 'box'; width: 200; height: 80 }\n"
                       "  Item { width: 300; height: 40; clip: true\n"
                       "    Button { objectName: 'clipped'; x: 320; text: 'Hidden' }\n"
                       "    Button { objectName: 'shown'; text: 'Shown' } }\n"
                       "  Item { width: 300; height: 40\n"
                       "    Button { objectName: 'offWindow'; x: 1864; text: 'Far' } }\n"
                       "  Button { objectName: 'after'; text: 'After' } }"_ba);
        activate(scene);
        QQuickItem* box = scene.item(u"box"_s);
        QCOMPARE(namesOf(tabWalk(scene)),
                 (QStringList{u"before"_s, u"box"_s, u"shown"_s, u"after"_s}));
        QCOMPARE(box->property("text").toString(), QString());
        QCOMPARE(focused(scene)->objectName(), u"before"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Backtab);
        QCOMPARE(focused(scene)->objectName(), u"after"_s);
        for (const char* name : {"shown", "box", "before"}) {
            QTest::keyClick(&scene.window(), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focused(scene)->objectName(), QLatin1String(name));
        }
        QCOMPARE(box->property("text").toString(), QString());
    }

    // Shift+Tab and Tab round a bare swipe view, many times over: the page beside the shown one
    // is passed over and the pager stays put. The focus ring taken into the shown page and out
    // again once left the pager laying itself out for good (a frozen window, a core busy).
    void swipeViewTabWalkLeavesThePagerAlone()
    {
        // A frozen event loop answers nothing: a watch of its own ends the run instead.
        std::promise<void> done;
        std::thread watch([finished = done.get_future()] {
            if (finished.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
                std::fputs("the window froze in its polish pass\n", stderr);
                std::abort();
            }
        });
        const auto stopWatch = qScopeGuard([&] {
            done.set_value();
            watch.join();
        });
        QmlScene scene("Column { anchors.fill: parent\n"
                       "  Button { objectName: 'before'; text: 'Before' }\n"
                       "  SwipeView { id: pager; objectName: 'pager'; width: 300; height: 60;"
                       " clip: true; currentIndex: 1\n"
                       "    Button { objectName: 'besidePage'; text: 'Beside' }\n"
                       "    Button { objectName: 'shownPage'; text: 'Shown' } }\n"
                       "  Button { objectName: 'after'; text: 'After' } }"_ba);
        activate(scene);
        QQuickItem* list = scene.item(u"pager"_s)->property("contentItem").value<QQuickItem*>();
        QTRY_COMPARE(list->property("contentX").toReal(), 300.0);
        const QStringList round{u"after"_s, u"shownPage"_s, u"before"_s};
        for (int walk = 0; walk < 100; ++walk) {
            for (const QString& name : round) {
                QTest::keyClick(&scene.window(), Qt::Key_Backtab);
                QCOMPARE(focused(scene)->objectName(), name);
                QVERIFY(QQuickTest::qWaitForPolish(&scene.window()));
                QCOMPARE(list->property("contentX").toReal(), 300.0);
            }
            QTest::keyClick(&scene.window(), Qt::Key_Tab);
            QCOMPARE(focused(scene)->objectName(), u"shownPage"_s);
            QTest::keyClick(&scene.window(), Qt::Key_Backtab);
        }
    }

    // The earnings page, reached from the bar: every Tab lands on a control it shows, never on
    // the communities page beside it, and the pager stays put. Walking into that page slid the
    // pager half-way and left it polishing itself for good.
    void earningsPageTabWalkStaysOnThePage()
    {
        QTest::failOnWarning(QRegularExpression(u"polish"_s));
        QmlScene scene(routeScene(u"features/home/HomeShell.qml"_s, u"{ profileId: \"p1\" }"_s),
                       QSize(390, 844));
        activate(scene);
        auto* pager = scene.item(u"pager"_s);
        QVERIFY(pager);
        auto* list = pager->property("contentItem").value<QQuickItem*>();
        QMetaObject::invokeMethod(pager, "setCurrentIndex", Q_ARG(int, 1));
        QTRY_COMPARE(list->property("contentX").toReal(), pager->width());
        QQuickItem* communities = scene.item(u"communityContent"_s);
        QVERIFY(communities);
        QVERIFY(waitForRest(scene.root()));
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(&scene.window(), Qt::Key_Tab);
            QQuickItem* now = focused(scene);
            QVERIFY(now);
            QVERIFY2(!communities->isAncestorOf(now), qPrintable(now->objectName()));
            QVERIFY2(KeyboardReach::inSight(now), qPrintable(now->objectName()));
            QCOMPARE(list->property("contentX").toReal(), pager->width());
        }
        // Keys sent into the page beside by other means (a reader's focus, a search) do not
        // slide the pager there either.
        QQuickItem* menu = scene.item(u"menuButton"_s);
        QVERIFY(menu && communities->isAncestorOf(menu));
        menu->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(waitForRest(scene.root()));
        QCOMPARE(list->property("contentX").toReal(), pager->width());
        const QStringList polish = scene.warnings().filter(u"polish"_s);
        QVERIFY2(polish.isEmpty(), qPrintable(polish.join(u'\n')));
    }

    // The home's first notices take the keys as they open: Enter answers "Early Access" with no
    // Tab first, and Escape leaves "What's coming next" as its "Close" does.
    void homeNoticesTakeTheKeys()
    {
        QmlScene scene("Item { anchors.fill: parent\n"
                       "  EarlyAccessDialog { id: early; objectName: 'early' }\n"
                       "  UpcomingFeaturesSheet { id: upcoming; objectName: 'upcoming';"
                       " onCloseRequested: close() } }"_ba);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        activate(scene);
        QObject* early = scene.find(u"early"_s);
        QObject* upcoming = scene.find(u"upcoming"_s);
        QMetaObject::invokeMethod(early, "open");
        QTRY_VERIFY(early->property("opened").toBool());
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QTRY_VERIFY(!early->property("visible").toBool());

        QMetaObject::invokeMethod(upcoming, "open");
        QTRY_VERIFY(upcoming->property("opened").toBool());
        QSignalSpy closing(upcoming, SIGNAL(closeRequested()));
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QCOMPARE(closing.size(), 1);
        QTRY_VERIFY(!upcoming->property("visible").toBool());
    }

    // A page opened from a tile by the keys gives them back to the tile when it closes, on the
    // route stack as in a tab of the wide layout (where the screen opens pages on its own stack).
    void closedPageGivesTheKeysBack_data()
    {
        QTest::addColumn<QByteArray>("qml");
        // The stack the page opens on and its depth with Settings showing.
        QTest::addColumn<QString>("stackName");
        QTest::addColumn<int>("depth");
        QTest::newRow("route stack") << routeScene(u"features/profiles/SettingsScreen.qml"_s,
                                                   u"{ account: { profile_id: 'p1' } }"_s)
                                     << u"stack"_s << 2;
        QTest::newRow("tab")
            << "Item { anchors.fill: parent\n  SettingsScreen { anchors.fill: parent;"
               " services: sceneServices; account: ({ profile_id: 'p1' }) } }"_ba
            << u"settingsPages"_s << 0;
    }
    void closedPageGivesTheKeysBack()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, stackName);
        QFETCH(int, depth);
        QmlScene scene(qml);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        activate(scene);
        QQuickItem* stack = scene.item(stackName);
        QQuickItem* bio = scene.item(u"addBioTile"_s);
        QVERIFY(stack && bio);
        while (focused(scene) != bio)
            QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QTRY_COMPARE(stack->property("depth").toInt(), depth + 1);
        QVERIFY(waitForRest(scene.root()));
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(stack->property("depth").toInt(), depth);
        QTRY_COMPARE(focused(scene), bio);
        QVERIFY(ringedAlone(scene, bio));
    }

    // What shows over the content without being a popup holds the keys while it shows: they go
    // to its first control, Tab goes round its controls ringing each, Escape closes it and gives
    // them back.
    void shownItemHoldsTheKeys_data()
    {
        // The item, `shown`, hidden until the opener is pressed, hiding itself as it is closed.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QStringList>("round");
        QTest::newRow("drop drawer") << "DropDrawer { id: shown; onDismissed: visible = false"_ba
                                     << QStringList{u"dropBrowse"_s, u"dropTextOrLink"_s};
        QTest::newRow("account center")
            << "AccountCenter { id: shown; onClose: visible = false;"
               " accounts: [{ profile_id: 'p1', username: 'ava' }]"_ba
            << QStringList{u"accountCenterClose"_s, u"Switch to @ava"_s, u"addAccountButton"_s};
    }
    void shownItemHoldsTheKeys()
    {
        QFETCH(QByteArray, item);
        QFETCH(QStringList, round);
        QmlScene scene(
            "Item { anchors.fill: parent\n"
            "  Button { objectName: 'opener'; text: 'Open'; onClicked: shown.visible = true }\n  "_ba +
            item + "; objectName: 'shown'; anchors.fill: parent; visible: false } }"_ba);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        activate(scene);
        QQuickItem* shown = scene.item(u"shown"_s);
        QQuickItem* opener = scene.item(u"opener"_s);
        // A stop by its object name, else by what a reader calls it.
        const auto nameOf = [](QQuickItem* stop) {
            if (!stop->objectName().isEmpty())
                return stop->objectName();
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
            return face ? face->text(QAccessible::Name) : QString();
        };
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QCOMPARE(focused(scene), opener);
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QVERIFY(shown->isVisible());
        QCOMPARE(nameOf(focused(scene)), round.first());
        for (const QString& next : round.mid(1) + round.first(1)) {
            QTest::keyClick(&scene.window(), Qt::Key_Tab);
            QCOMPARE(nameOf(focused(scene)), next);
            QVERIFY2(ringedAlone(scene, focused(scene)), qPrintable(next + u" has no ring"_s));
        }
        QTest::keyClick(&scene.window(), Qt::Key_Backtab);
        QCOMPARE(nameOf(focused(scene)), round.last());
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QVERIFY(!shown->isVisible());
        QTRY_COMPARE(focused(scene), opener);
    }

    // A screen reader's press on a navigation-style card picks it, as a click does.
    void navStyleCardAnswersAReadersPress()
    {
        QmlScene scene("Item { anchors.fill: parent\n"
                       "  NavStyleCard { objectName: 'card'; width: 360; title: 'Arc'; kind: 'arc';"
                       " selected: true } }"_ba);
        QQuickItem* card = scene.item(u"card"_s);
        QVERIFY(card);
        QSignalSpy clicked(card, SIGNAL(clicked()));
        QAccessibleInterface* face =
            QAccessible::queryAccessibleInterface(scene.item(u"navStyleReader"_s));
        QVERIFY(face && face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.size(), 1);
    }

    // A Tab walk of each main screen goes in reading order: row by row from the top, left to
    // right within a row, each stop shown and ringed. Positions are taken once the walk is done,
    // in one scroll state, so a page scrolled on the way compares alike.
    void tabWalkFollowsReadingOrder_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QSize>("size");
        // The first home shows what comes next over the page: Escape puts it away first.
        QTest::addColumn<QString>("notice");
        const QSize narrow(390, 844);
        QTest::newRow("sign-in") << routeScene(u"features/signin/LauncherLoginScreen.qml"_s,
                                               u"{}"_s)
                                 << narrow << QString();
        QTest::newRow("home") << routeScene(u"features/home/HomeShell.qml"_s,
                                            u"{ profileId: \"p1\" }"_s)
                              << narrow << u"upcomingButton"_s;
        QTest::newRow("settings") << routeScene(u"features/profiles/SettingsScreen.qml"_s, u"{}"_s)
                                  << narrow << QString();
        QTest::newRow("bio editor")
            << routeScene(u"features/profiles/BioEditorScreen.qml"_s, u"{}"_s) << narrow
            << QString();
        QTest::newRow("community settings")
            << routeScene(u"features/management/CommunitySettingsScreen.qml"_s,
                          u"{ communityId: 'c1', communityName: 'Lounge' }"_s)
            << narrow << QString();
        QTest::newRow("partner hub")
            << routeScene(u"features/earnings/PartnerDashboardScreen.qml"_s, u"{}"_s) << narrow
            << QString();
        QTest::newRow("help centre")
            << routeScene(u"features/profiles/HelpCentreScreen.qml"_s, u"{}"_s) << narrow
            << QString();
    }
    void tabWalkFollowsReadingOrder()
    {
        QFETCH(QByteArray, scene);
        QFETCH(QSize, size);
        QFETCH(QString, notice);
        QmlScene built(scene, size);
        QVERIFY(built.root());
        activate(built);
        if (!notice.isEmpty()) {
            QTRY_VERIFY(focused(built) && focused(built)->objectName() == notice);
            QQuickItem* button = focused(built);
            QTest::keyClick(&built.window(), Qt::Key_Escape);
            QTRY_VERIFY(!button->isVisible());
        }
        QList<QPointer<QQuickItem>> stops;
        QStringList faults;
        for (int press = 0; press < 200; ++press) {
            QTest::keyClick(&built.window(), Qt::Key_Tab);
            QQuickItem* stop = focused(built);
            QVERIFY2(stop && stop != built.window().contentItem(),
                     qPrintable(u"Tab lands on nothing after %1 stops"_s.arg(stops.size())));
            if (stops.contains(stop))
                break;
            if (!KeyboardReach::inSight(stop))
                faults.append(stop->objectName() + u" is out of sight"_s);
            if (!stop->inherits("QQuickTextInput") && !stop->inherits("QQuickTextEdit") &&
                !ringedAlone(built, stop))
                faults.append(stop->objectName() + u" has no ring"_s);
            stops.append(stop);
        }
        QVERIFY2(stops.size() > 1, qPrintable(u"Tab reaches nothing but "_s +
                                              namesOf({stops.begin(), stops.end()}).join(u", "_s)));
        const auto nameOf = [](QQuickItem* item) {
            const QString name = accessibleNameOf(item);
            return u"%1 '%2'"_s.arg(item->objectName(), name);
        };
        for (qsizetype at = 1; at < stops.size(); ++at) {
            QQuickItem* before = stops.at(at - 1);
            QQuickItem* after = stops.at(at);
            if (!before || !after)
                continue; // a list's row made again on the way
            // Compared within one list or page that scrolls, in its content's places (fixed
            // bars around it read apart).
            QQuickItem* list = scrollerOf(before);
            if (list != scrollerOf(after))
                continue;
            QQuickItem* frame =
                list ? list->property("contentItem").value<QQuickItem*>() : built.root();
            const QRectF a = before->mapRectToItem(frame, before->boundingRect());
            const QRectF b = after->mapRectToItem(frame, after->boundingRect());
            // A row: the two overlap in height by half the lower one's; within it, left to right.
            const qreal shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
            const bool sameRow = shared >= std::min(a.height(), b.height()) / 2;
            const bool inOrder = sameRow ? b.left() >= a.left() - 1 : b.top() >= a.top();
            if (!inOrder)
                faults.append(u"%1 after %2"_s.arg(nameOf(after), nameOf(before)));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // Every button a person can use on these views (in the sheet on top, when one is open) is
    // on the Tab walk.
    void everyButtonIsOnTheTabWalk_data()
    {
        QTest::addColumn<QByteArray>("scene");
        // The sheet opens once the scene is in its window.
        const auto opened = [](const char* sheet) -> QByteArray {
            return "Item { anchors.fill: parent\n  "_ba + sheet +
                   "\n  Timer { running: true; interval: 0; onTriggered: popup.open() } }"_ba;
        };
        QTest::newRow("settings") << routeScene(u"features/profiles/SettingsScreen.qml"_s, u"{}"_s);
        QTest::newRow("community settings")
            << routeScene(u"features/management/CommunitySettingsScreen.qml"_s,
                          u"{ communityId: 'c1', communityName: 'Lounge' }"_s);
        QTest::newRow("partner hub")
            << routeScene(u"features/earnings/PartnerDashboardScreen.qml"_s, u"{}"_s);
        QTest::newRow("add to message")
            << opened("AddToMessageSheet { id: popup; objectName: 'popup' }");
        QTest::newRow("attachment sources")
            << opened("AttachmentSourceDrawer { id: popup; objectName: 'popup' }");
        QTest::newRow("invite sheet") << opened(
            "CommunityInviteSheet { id: popup; objectName: 'popup'; link: 'https://x/c/a' }");
        QTest::newRow("canvas chooser")
            << opened("TextDropCanvasPicker { id: popup; objectName: 'popup' }");
    }
    void everyButtonIsOnTheTabWalk()
    {
        QFETCH(QByteArray, scene);
        QmlScene built(scene);
        QVERIFY(built.root());
        activate(built);
        if (QObject* popup = built.find(u"popup"_s))
            QTRY_VERIFY(popup->property("opened").toBool());
        const QList<QQuickItem*> stops = tabWalk(built, 200);
        QStringList missed;
        for (QQuickItem* control : usableControls(&built.window())) {
            if (control->inherits("QQuickAbstractButton") && !stops.contains(control))
                missed.append(accessibleNameOf(control) + u" ("_s + control->objectName() + u")"_s);
        }
        QVERIFY2(!stops.isEmpty(), "Tab reaches nothing");
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u", "_s)));
    }
};

QTEST_MAIN(TestKeyboardReach)
#include "tst_keyboard_reach.moc"
