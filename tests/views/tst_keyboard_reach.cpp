// A person without a mouse: Tab reaches every control in reading order and shows it, Enter and
// Space press it, a sheet takes the keys while it is open and Escape gives them back.

#include "application.h"
#include "control_names.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <memory>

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
    return ring && ring->isVisible() && ring->parentItem() == item;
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
