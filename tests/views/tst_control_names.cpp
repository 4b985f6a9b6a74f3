// The rule the main road applies on every screen: each control a person can use is exposed to
// screen readers with a control's role and a name that says something. Small scenes with one
// control each, named well or badly.

#include "application.h"
#include "control_names.h"
#include "control_overlaps.h"
#include "features/signin/privacy_policy.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QAccessible>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

// The names of everything the readers' tree holds below the window, parents first.
QStringList exposedNames(QQuickWindow* window)
{
    QStringList names;
    // The list is a queue as well as a store: faces found on the way are appended to it, and its
    // size is read again on each pass, so the walk goes level by level and ends when the last face
    // has no children left to add.
    QList<QAccessibleInterface*> faces{QAccessible::queryAccessibleInterface(window)};
    for (qsizetype i = 0; i < faces.size(); ++i) {
        // A face without a name still adds an empty string, so the result can hold blanks;
        // signLabelsAreSpoken skips them.
        names.append(faces[i]->text(QAccessible::Name));
        for (int c = 0; c < faces[i]->childCount(); ++c)
            faces.append(faces[i]->child(c));
    }
    return names;
}

} // namespace

// Qt Test calls a slot's _data partner first and then the slot once per row. A row carries a piece
// of QML, and the slot puts it in an item that fills the window, builds the scene and compares
// what the helpers or the accessibility interfaces report with the row's other columns. A column's
// name has to match its QFETCH or QTEST exactly.
class TestControlNames : public QObject
{
    Q_OBJECT

    // The kit's pieces need the program's theme.
    std::unique_ptr<TestApplication> m_app;

private Q_SLOTS:
    // Qt Test runs this once before the first test function, and cleanupTestCase once after the
    // last.
    void initTestCase()
    {
        // Test mode moves the standard paths to separate test folders. It is set first, since a
        // path looked up earlier would still be the user's own.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<TestApplication>();
    }
    // The scenes are locals of the test functions, so they are gone by the time the application
    // object is released here.
    void cleanupTestCase() { m_app.reset(); }

    void controls_data()
    {
        QTest::addColumn<QByteArray>("control");
        // A piece of the expected message, not the whole of it; a row that names one expects
        // exactly one fault.
        QTest::addColumn<QString>("fault"); // "" when the control is named well

        QTest::newRow("button read by its text") << "Button { text: \"Send\" }"_ba << u""_s;
        QTest::newRow("button with a sign for text")
            << "Button { text: \"\\u2715\" }"_ba << u"a name of signs only"_s;
        // The text is still only a sign, but the explicit accessible name is what counts.
        QTest::newRow("sign button named")
            << "Button { text: \"\\u2039\"; Accessible.name: \"Scroll tabs left\" }"_ba << u""_s;
        // An emoji alone passes here, unlike the bare cross above. The check in
        // signLabelsAreSpoken is stricter: there a name without a letter or number fails, emoji
        // included.
        QTest::newRow("emoji button") << "Button { text: \"\\u{1F44D}\" }"_ba << u""_s;
        QTest::newRow("icon button without name")
            << "ToolButton { icon.name: \"close\"; width: 40; height: 40 }"_ba << u"no name"_s;
        // A placeholder does not count as a name, so the field has to set Accessible.name itself.
        QTest::newRow("field without name")
            << "TextField { placeholderText: \"Email\" }"_ba << u"no name"_s;
        QTest::newRow("field named")
            << "TextField { Accessible.name: \"Email address\" }"_ba << u""_s;
        QTest::newRow("read-only field is no control")
            << "TextField { readOnly: true }"_ba << u""_s;
        QTest::newRow("slider without name") << "Slider {}"_ba << u"no name"_s;
        // The line break right after "Rectangle {" matters: controls() inserts a width and a
        // height at the brace, and the break is what ends that binding before the next member.
        QTest::newRow("tap area alone")
            << "Rectangle {\n  MouseArea { anchors.fill: parent; onClicked: {} } }"_ba
            << u"not exposed"_s;
        QTest::newRow("tap area in a named button item")
            << "Rectangle {\n  Accessible.role: Accessible.Button; Accessible.name: \"Open\"\n"
               "  MouseArea { anchors.fill: parent; onClicked: {} } }"_ba
            << u""_s;
        // The item is exposed and named, but a pane's role does not tell the reader that it can be
        // pressed, so the name alone is not enough.
        QTest::newRow("tap area in a named pane")
            << "Rectangle {\n  Accessible.role: Accessible.Pane; Accessible.name: \"Page\"\n"
               "  MouseArea { anchors.fill: parent; onClicked: {} } }"_ba
            << u"no control"_s;
        // It has no click handler, so there is nothing for a person to press. The right-click area
        // below does have one, but does not accept the left button.
        QTest::newRow("hover-only area is no control")
            << "Rectangle {\n  MouseArea { anchors.fill: parent; hoverEnabled: true } }"_ba
            << u""_s;
        QTest::newRow("right-click area is no control")
            << "Rectangle {\n  MouseArea { anchors.fill: parent; acceptedButtons: Qt.RightButton\n"
               "  onClicked: {} } }"_ba
            << u""_s;
        QTest::newRow("tappable text")
            << "Text { text: \"cancel\"; TapHandler { onTapped: {} } }"_ba << u"not exposed"_s;
        QTest::newRow("tappable text with a tap target")
            << "Text { text: \"cancel\"; TapHandler { onTapped: {} }\n"
               "  TapTarget { Accessible.name: \"Cancel\" } }"_ba
            << u""_s;
        QTest::newRow("markup in the name") << "Rectangle {\n  Accessible.role: Accessible.Link\n"
                                               "  Accessible.name: \"our <b>Privacy Policy</b>\"\n"
                                               "  TapHandler { onTapped: {} } }"_ba
                                            << u"markup in the name"_s;
        QTest::newRow("raw id in the name")
            << "Button { text: \"Preview of c0000000-0000-4000-8000-000000000001\" }"_ba
            << u"a raw id in the name"_s;
        // Adding a QML object to a string gives its type and memory address, which means nothing
        // to a listener and changes from run to run.
        QTest::newRow("object in the name")
            << "Button { id: box; Accessible.name: \"Thought of \" + box }"_ba
            << u"an object's address in the name"_s;
        QTest::newRow("hidden button is not looked at") << "Button { visible: false }"_ba << u""_s;
        QTest::newRow("disabled button is not looked at")
            << "Button { enabled: false }"_ba << u""_s;
    }
    void controls()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, fault);
        // Plain rectangles get a size; controls and texts have their own.
        control.replace("Rectangle {", "Rectangle { width: 120; height: 40");
        // A QML warning fails the row before any fault is counted, so a misspelt property in a
        // snippet is not taken for a naming result.
        QmlScene scene("Item { anchors.fill: parent\n"_ba + control + "\n}"_ba);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        const QStringList faults = unnamedControls(&scene.window());
        if (fault.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        } else {
            // The count is checked first: QCOMPARE leaves the function when it fails, so first()
            // is not called on an empty list.
            QCOMPARE(faults.size(), 1);
            QVERIFY2(faults.first().contains(fault), qPrintable(faults.first()));
        }
    }

    // Controls whose hit areas cover each other: what a click at the common spot reaches is not
    // what the person sees there.
    void overlaps_data()
    {
        QTest::addColumn<QByteArray>("scene");
        // The number of entries overlappingControls should return for the scene.
        QTest::addColumn<int>("faults");

        QTest::newRow("side by side")
            << "Row { Button { text: \"A\" } Button { text: \"B\" } }"_ba << 0;
        // The first button spans x 0 to 200 and the second 150 to 250, so they share the strip
        // from 150 to 200.
        QTest::newRow("one on the other") << "Button { text: \"Refresh\"; width: 200 }\n"
                                             "Button { text: \"Pill\"; x: 150; width: 100 }"_ba
                                          << 1;
        // B and C both start at x 50, within A's 200 px, yet neither counts: one is not shown and
        // the other takes no clicks.
        QTest::newRow("hidden or disabled one")
            << "Button { text: \"A\"; width: 200 }\n"
               "Button { text: \"B\"; x: 50; visible: false }\n"
               "Button { text: \"C\"; x: 50; enabled: false }"_ba
            << 0;
        // The button is a child of the tap area, so lying on it is intended and no fault.
        QTest::newRow("button on a tappable card")
            << "Rectangle { width: 300; height: 100\n"
               "  MouseArea { anchors.fill: parent; onClicked: {}\n"
               "    Button { text: \"Like\"; x: 10; y: 10 } } }"_ba
            << 0;
        // Here the two are siblings, not parent and child, and the button still lies wholly within
        // the 400 by 400 area without being a fault.
        QTest::newRow("button over a page-wide tap area")
            << "MouseArea { width: 400; height: 400; onClicked: {} }\n"
               "Button { text: \"Reply\"; x: 300; y: 350 }"_ba
            << 0;
        // The later sibling is drawn on top and spans x 0 to 200, so the button at 20 to 60 is
        // hidden entirely. Full cover must be reported just as partial cover is.
        QTest::newRow("a small button covered whole")
            << "Button { text: \"Refresh\"; x: 20; y: 20; width: 40 }\n"
               "Button { text: \"Partnership status\"; width: 200; height: 60 }"_ba
            << 1;
        // They share x 260 to 300, and the pill starts 10 px above the other button's top edge.
        QTest::newRow("button across the edge of another")
            << "Button { text: \"Withdraw\"; width: 300; y: 100 }\n"
               "Button { text: \"Pill\"; x: 260; y: 90; width: 100 }"_ba
            << 1;
        // Both buttons start at y 60, but the clipping item is only 50 high, so nothing of A is
        // left to be hit.
        QTest::newRow("cut away by a clip") << "Item { width: 100; height: 50; clip: true\n"
                                               "  Button { text: \"A\"; y: 60 } }\n"
                                               "Button { text: \"B\"; y: 60 }"_ba
                                            << 0;
        // The view is 100 high over 300 of content, so contentY ends at 200. At 180 the row's top
        // is at 250 - 180 = 70, under the floating button, but the list can still scroll it 20 px
        // further. At 200 the row's top is at 50, level with the floating button, and no scrolling
        // remains to free it.
        const QByteArray list = "Flickable { id: list; width: 200; height: 100; clip: true\n"
                                "  contentHeight: 300; contentY: %1\n"
                                "  Button { text: \"Row\"; y: 250; width: 200 } }\n"
                                "Button { text: \"Float\"; x: 100; y: 50 }"_ba;
        // The template is copied because replace() changes the array it is called on, and the next
        // row needs the %1 again.
        QTest::newRow("floating over a list that scrolls on")
            << QByteArray(list).replace("%1", "180") << 0;
        QTest::newRow("floating over the end of a list")
            << QByteArray(list).replace("%1", "200") << 1;
    }
    void overlaps()
    {
        QFETCH(QByteArray, scene);
        QmlScene built("Item { anchors.fill: parent\n"_ba + scene + "\n}"_ba);
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        QFETCH(int, faults);
        const QStringList found = overlappingControls(&built.window());
        // The count is checked with QVERIFY2 so that a failure prints the overlaps found, not just
        // two numbers.
        QVERIFY2(found.size() == faults, qPrintable(found.join(u'\n')));
    }

    // A kit popup opened is announced by a name: the one given, else its heading (the largest
    // type shown, not a button's text), never nothing.
    void kitPopupsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("popup");
        QTest::addColumn<QString>("name");

        // Two decoys are larger than the 20 px heading: the button's text at 40 and the cross at
        // 30. The 14 px line checks that the largest of the remaining texts wins.
        const QByteArray content = "Column { Button { text: \"Close\"; font.pixelSize: 40 }\n"
                                   "  Text { text: \"Report message\"; font.pixelSize: 20 }\n"
                                   "  Text { text: \"Why?\"; font.pixelSize: 14 }\n"
                                   "  Text { text: \"\\u2715\"; font.pixelSize: 30 } }"_ba;
        // Each kit type gets two rows with the same content, so the second shows that a given
        // accessibleName goes before the heading.
        for (const char* kit : {"BottomSheet", "DialogCard", "EdgeDrawer", "OverlayPage"}) {
            QTest::addRow("%s by its heading", kit)
                << QByteArray(kit) + " { bodyHeight: 200\n"_ba + content + "}"_ba
                << u"Report message"_s;
            QTest::addRow("%s named", kit)
                << QByteArray(kit) + " { bodyHeight: 200; accessibleName: \"Options\"\n"_ba +
                       content + "}"_ba
                << u"Options"_s;
        }
        // The heading's tags must not reach the name: "<b>Delete</b> chat" is read as "Delete
        // chat".
        QTest::newRow("heading in markup")
            << "DialogCard { Text { text: \"<b>Delete</b> chat\"; textFormat: Text.StyledText } }"_ba
            << u"Delete chat"_s;
    }
    void kitPopupsAreNamed()
    {
        QFETCH(QByteArray, popup);
        QFETCH(QString, name);
        // Only the sheet and the drawer know bodyHeight.
        if (!popup.startsWith("BottomSheet") && !popup.startsWith("EdgeDrawer"))
            popup.replace("bodyHeight: 200", "height: 200");
        QmlScene scene("Item { anchors.fill: parent\n"_ba +
                       popup.replace("{", "{ objectName: \"popup\";") + "\n}"_ba);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        QObject* opened = scene.find(u"popup"_s);
        QVERIFY(opened);
        QMetaObject::invokeMethod(opened, "open");
        // A popup reports opened only once its enter transition is done, so this waits instead of
        // checking at once.
        QTRY_VERIFY(opened->property("opened").toBool());
        // Readers see the popup's own item, the one its content sits in.
        auto* content = opened->property("contentItem").value<QQuickItem*>();
        QVERIFY(content && content->parentItem());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(content->parentItem());
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), name);
    }

    // Reading texts stand in the readers' tree (a plain Text is left out of it unless it says
    // what it is): each body below is reached from the window.
    void readingTextsAreExposed_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QString>("body");
        // The expected text is taken from the same C++ class, so rewording the policy needs no
        // change here. Only the first section's body is looked for.
        QTest::newRow("privacy policy")
            << "PrivacyPolicySections { width: 300 }"_ba
            << PrivacyPolicy().sections().constFirst().toMap().value(u"body"_s).toString();
        // The sheet starts closed; the timer opens it once the event loop runs, which is why the
        // test has to poll.
        QTest::newRow("privacy policy sheet's date")
            << "PrivacyPolicySheet { id: sheet }\n"
               "Timer { running: true; interval: 0; onTriggered: sheet.open() }"_ba
            << PrivacyPolicy().lastUpdated();
    }
    void readingTextsAreExposed()
    {
        QFETCH(QByteArray, scene);
        QFETCH(QString, body);
        QmlScene built("Item { anchors.fill: parent\n"_ba + scene + "\n}"_ba);
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        QStringList names;
        // Each try walks the tree anew and keeps the names, so a failure prints the last state
        // seen. The body must equal a whole name; being part of a longer one is not enough.
        const auto reached = [&] {
            names = exposedNames(&built.window());
            return names.contains(body);
        };
        QTRY_VERIFY2(reached(), qPrintable(names.join(u" | "_s)));
    }

    // A mark drawn as a sign or emoji (a tick, a plus) is read by a word, or left out when the text
    // beside it says the same.
    void signLabelsAreSpoken_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::newRow("account row") << "AccountRow { width: 360; active: true\n"
                                        "  account: ({ username: 'ava', is_verified: true }) }"_ba;
        QTest::newRow("partner pill") << "PartnerPill {}"_ba;
        QTest::newRow("account centre")
            << "AccountCenter { width: 360; height: 600; accounts: [] }"_ba;
        QTest::newRow("desktop placeholder") << "DesktopPlaceholder { width: 600; height: 600 }"_ba;
    }
    void signLabelsAreSpoken()
    {
        QFETCH(QByteArray, scene);
        QmlScene built("Item { anchors.fill: parent\n"_ba + scene + "\n}"_ba, {800, 800});
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        QStringList signs;
        const QStringList names = exposedNames(&built.window());
        for (const QString& name : names) {
            // Code points are used instead of QChars because an emoji outside the basic plane
            // takes two surrogates in UTF-16 and would not be judged as one character.
            const QList<uint> points = name.toUcs4();
            // One letter or digit is enough to pass, so a sign next to a word is accepted. Empty
            // names are not signs and are left to the other tests.
            if (!name.isEmpty() && std::none_of(points.cbegin(), points.cend(),
                                                [](uint c) { return QChar::isLetterOrNumber(c); }))
                signs.append(name);
        }
        QVERIFY2(signs.isEmpty(), qPrintable(signs.join(u" | "_s)));
    }

    // A control tells readers what it is and its state: the chosen one of a set is checked (or,
    // for a tab, selected), the others are not.
    void controlsTellTheirState_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("on"); // checked, or for a tab selected

        // The rows for this screen and the next come in pairs, one chosen entry and one not, so a
        // control that reports the same state regardless fails one of them.
        const QByteArray help = "HelpCentreScreen { anchors.fill: parent }"_ba;
        QTest::newRow("chosen help topic") << help << u"helpTopic_Problem"_s
                                           << int(QAccessible::RadioButton) << u"Problem"_s << true;
        QTest::newRow("other help topic") << help << u"helpTopic_Account"_s
                                          << int(QAccessible::RadioButton) << u"Account"_s << false;
        const QByteArray follow = "FollowListScreen { anchors.fill: parent }"_ba;
        QTest::newRow("shown follow side") << follow << u"followersTabReader"_s
                                           << int(QAccessible::PageTab) << u"Followers"_s << true;
        QTest::newRow("other follow side") << follow << u"followingTabReader"_s
                                           << int(QAccessible::PageTab) << u"Following"_s << false;
        // A plain button is neither checked nor selected, so its state is expected to be off.
        QTest::newRow("add another account")
            << "AccountSwitcher { width: 360 }"_ba << u"addAnotherAccountReader"_s
            << int(QAccessible::Button) << u"Add another account"_s << false;
    }
    void controlsTellTheirState()
    {
        QFETCH(QByteArray, scene);
        QFETCH(QString, control);
        QmlScene built("Item { anchors.fill: parent\n"_ba + scene + "\n}"_ba);
        QQuickItem* item = built.item(control);
        QVERIFY(item);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        QVERIFY(face);
        // QTEST compares with the current row's column of that name, so role, name and on need no
        // QFETCH. The role is cast because the column holds an int.
        QTEST(int(face->role()), "role");
        QTEST(face->text(QAccessible::Name), "name");
        const QAccessible::State state = face->state();
        // A page tab shows its choice as selected and the other roles as checked. The state's
        // members are one-bit fields, so the result is cast to match the bool column.
        QTEST(bool(face->role() == QAccessible::PageTab ? state.selected : state.checked), "on");
    }

    // With a modal popup open only the popup is looked at: what it covers cannot be reached.
    void modalPopupCoversTheRest()
    {
        QmlScene scene(R"(Item {
            anchors.fill: parent
            ToolButton { objectName: "covered"; width: 40; height: 40 }
            Popup {
                objectName: "popup"
                modal: true
                width: 200; height: 100
                Button { objectName: "inside"; width: 40; height: 40 }
            }
        })"_ba);
        // While the popup is closed, the one fault is the covered button; the button inside the
        // popup is not shown and so not counted.
        QCOMPARE(unnamedControls(&scene.window()).size(), 1);
        QObject* popup = scene.find(u"popup"_s);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        const QStringList faults = unnamedControls(&scene.window());
        QCOMPARE(faults.size(), 1);
        // The count is 1 before and after opening, so only the object name in the message shows
        // that the check moved from the covered button to the one inside.
        QVERIFY2(faults.first().contains(u"inside"_s), qPrintable(faults.first()));
    }
};

// Generates main() with the application object the scenes need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(TestControlNames)
#include "tst_control_names.moc"
