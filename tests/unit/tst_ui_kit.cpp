#include "qml_scene.h"
#include "test_platform.h"

#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is handed out again at once, as the release build's allocator does: a scene-graph
// node freed and made anew then lands at its old address.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}
#endif

using namespace Qt::StringLiterals;
using namespace korvantis;

// The shared pieces of app/ui: the snack bar's forms, the search field's clear button, the
// avatar's fallback, the page dots and the sign-up page's back button.
class TestUiKit : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

    static QQuickItem* inPopup(QObject* popup, const QString& name)
    {
        return test::findItem(popup->property("contentItem").value<QQuickItem*>(), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // A message shows above the control just used (pressed, tapped or activated from the
    // keyboard) where it would cover it, and at the foot of its parent anywhere else.
    void snackBarKeepsClearOfTheControlUsed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("rises");
        QTest::newRow("button pressed") << u"low"_s << false << true;
        QTest::newRow("button from the keyboard") << u"low"_s << true << true;
        QTest::newRow("tap area") << u"lowTap"_s << false << true;
        QTest::newRow("button far above") << u"high"_s << false << false;
    }
    void snackBarKeepsClearOfTheControlUsed()
    {
        QFETCH(QString, control);
        QFETCH(bool, byKey);
        QFETCH(bool, rises);
        test::QmlScene scene(
            "Item {\n"
            "  Button { objectName: \"high\"; y: 100; width: 200; height: 44\n"
            "    onClicked: snack.show(\"Saved\") }\n"
            "  Button { objectName: \"low\"; x: 100; y: 740; width: 200; height: 44\n"
            "    onClicked: snack.show(\"Saved\") }\n"
            "  Rectangle { objectName: \"lowTap\"; x: 20; y: 730; width: 60; height: 60\n"
            "    TapHandler { onTapped: snack.show(\"Saved\") } }\n"
            "  SnackBar { id: snack; objectName: \"snack\" } }",
            {400, 800});
        QObject* snack = scene.find(u"snack"_s);
        QQuickItem* used = scene.item(control);
        QVERIFY(snack && used);
        if (byKey) {
            used->forceActiveFocus();
            QTest::keyClick(&scene.window(), Qt::Key_Space);
        } else {
            scene.click(used);
        }
        QTRY_VERIFY(snack->property("opened").toBool());
        auto* panel = snack->property("contentItem").value<QQuickItem*>()->parentItem();
        const QRectF shown = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        const QRectF usedBox = used->mapRectToScene(QRectF(0, 0, used->width(), used->height()));
        const QString where = u"%1 to %2"_s.arg(shown.top()).arg(shown.bottom());
        if (rises)
            QVERIFY2(shown.bottom() <= usedBox.top() && shown.bottom() > usedBox.top() - 40,
                     qPrintable(where));
        else
            QVERIFY2(shown.bottom() < 800 && shown.bottom() > 800 - 40, qPrintable(where));
    }

    // Declared in a pane of the shell, a message shows over that pane, above the bar the shell
    // says runs along the pane's foot.
    void snackBarKeepsToItsPane_data()
    {
        QTest::addColumn<qreal>("foot");
        QTest::newRow("pane without a bar") << 0.0;
        QTest::newRow("pane with a bar") << 200.0;
    }
    void snackBarKeepsToItsPane()
    {
        QFETCH(qreal, foot);
        test::QmlScene scene(
            u"Item {\n"
            "  Item { ShellPane.isPane: true; ShellPane.footHeight: %1; x: 100; width: 300\n"
            "    height: 800\n"
            "    SnackBar { objectName: \"snack\"; parent: Overlay.overlay } } }"_s.arg(foot)
                .toUtf8(),
            {600, 800});
        QObject* snack = scene.find(u"snack"_s);
        QVERIFY(snack);
        QMetaObject::invokeMethod(snack, "show", Q_ARG(QString, u"Saved"_s),
                                  Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, 0));
        QTRY_VERIFY(snack->property("opened").toBool());
        auto* panel = snack->property("contentItem").value<QQuickItem*>()->parentItem();
        const QRectF shown = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        const QString where = u"%1,%2 to %3,%4"_s.arg(shown.left())
                                  .arg(shown.top())
                                  .arg(shown.right())
                                  .arg(shown.bottom());
        QVERIFY2(shown.left() >= 100 && shown.right() <= 400, qPrintable(where));
        QVERIFY2(shown.bottom() <= 800 - foot && shown.bottom() > 800 - foot - 40,
                 qPrintable(where));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The plain form times out with no buttons; an action keeps it up, answers with its value
    // and closes it; the error form adds its mark.
    void snackBarForms()
    {
        test::QmlScene scene("Item { SnackBar { objectName: \"snack\"; dismissible: true } }");
        QObject* snack = scene.find(u"snack"_s);
        QVERIFY(snack);
        QSignalSpy used(snack, SIGNAL(actionTriggered(QString)));

        QMetaObject::invokeMethod(snack, "show", Q_ARG(QString, u"Saved"_s),
                                  Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, 50));
        QVERIFY(snack->property("visible").toBool());
        QCOMPARE(snack->property("text").toString(), u"Saved"_s);
        QVERIFY(!inPopup(snack, u"snackBarAction"_s)->isVisible());
        QVERIFY(!inPopup(snack, u"snackBarError"_s)->isVisible());
        QTRY_VERIFY(!snack->property("visible").toBool());

        QMetaObject::invokeMethod(snack, "show", Q_ARG(QString, u"Saved to /tmp/a"_s),
                                  Q_ARG(QVariant, u"Open"_s), Q_ARG(QVariant, u"/tmp/a"_s),
                                  Q_ARG(QVariant, 50));
        QVERIFY(snack->property("visible").toBool());
        QQuickItem* action = inPopup(snack, u"snackBarAction"_s);
        QVERIFY(action->isVisible());
        QTest::qWait(200); // longer than the time given: an action keeps it up
        QVERIFY(snack->property("visible").toBool());
        QTRY_VERIFY(snack->property("opened").toBool());
        scene.click(action);
        QCOMPARE(used.size(), 1);
        QCOMPARE(used.at(0).at(0).toString(), u"/tmp/a"_s);
        QTRY_VERIFY(!snack->property("visible").toBool());

        QMetaObject::invokeMethod(snack, "showError", Q_ARG(QString, u"Failed"_s), Q_ARG(int, 0));
        QTRY_VERIFY(snack->property("opened").toBool());
        QVERIFY(inPopup(snack, u"snackBarError"_s)->isVisible());
        scene.click(inPopup(snack, u"snackBarDismiss"_s));
        QTRY_VERIFY(!snack->property("visible").toBool());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The status form always times out, errors included: no duration means its own timeout, and
    // a new message replaces the shown one together with its time. It takes no presses.
    void snackBarStatusForm()
    {
        test::QmlScene scene(
            "Item { width: 400; height: 300; property int pressesUnder: 0\n"
            "  MouseArea { anchors.fill: parent; onPressed: pressesUnder++ }\n"
            "  SnackBar { objectName: \"snack\"; statusMark: true; timeout: 60 } }");
        QObject* snack = scene.find(u"snack"_s);
        QVERIFY(snack);
        const auto showStatus = [&](const QString& text, bool error, const QVariant& durationMs) {
            QMetaObject::invokeMethod(snack, "showStatus", Q_ARG(QString, text), Q_ARG(bool, error),
                                      Q_ARG(QVariant, durationMs));
        };

        showStatus(u"Copied"_s, false, QVariant());
        QVERIFY(snack->property("visible").toBool());
        QVERIFY(inPopup(snack, u"snackBarError"_s)->isVisible()); // the tick
        QTRY_VERIFY(!snack->property("visible").toBool());

        showStatus(u"Could not send"_s, true, 0);
        QVERIFY(snack->property("visible").toBool());
        QCOMPARE(snack->property("isError").toBool(), true);
        QTRY_VERIFY(!snack->property("visible").toBool());

        showStatus(u"Long"_s, false, 60000);
        showStatus(u"Short"_s, false, 60);
        QCOMPARE(snack->property("text").toString(), u"Short"_s);
        QCOMPARE(snack->property("isError").toBool(), false);
        QTRY_VERIFY(!snack->property("visible").toBool());

        // It only tells: a press on it reaches what lies under it.
        showStatus(u"Copied"_s, false, 60000);
        QTRY_VERIFY(snack->property("opened").toBool());
        auto* bar = snack->property("background").value<QQuickItem*>();
        scene.click(bar);
        QCOMPARE(scene.root()->property("pressesUnder").toInt(), 1);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The search field's clear button shows only while there is text; it empties the field as an
    // edit (a search run on edits sees the empty text) and leaves the focus in the field.
    void searchFieldClears()
    {
        test::QmlScene scene("Item { SearchField { objectName: \"search\"; width: 300; "
                             "property int edits: 0; onTextEdited: edits++ } }");
        auto* field = scene.find<QQuickItem>(u"search"_s);
        QVERIFY(field);
        QQuickItem* clear = test::findItem(field, u"searchFieldClear"_s);
        QVERIFY(clear);
        QVERIFY(!clear->isVisible());

        field->forceActiveFocus();
        for (const char key : "lounge"_L1)
            QTest::keyClick(&scene.window(), key);
        QCOMPARE(field->property("text").toString(), u"lounge"_s);
        QTRY_VERIFY(clear->isVisible());
        const int typed = field->property("edits").toInt();

        scene.click(clear);
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(field->property("edits").toInt(), typed + 1);
        QVERIFY(field->hasActiveFocus());
        QVERIFY(!clear->isVisible());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // Without a picture the disc shows the icon when given, else the letter.
    void avatarFallback()
    {
        test::QmlScene scene("Item { Avatar { objectName: \"avatar\"; letter: \"K\" } }");
        auto* avatar = scene.find<QQuickItem>(u"avatar"_s);
        QVERIFY(avatar);
        const auto shown = [avatar](const char* type) {
            for (QQuickItem* child : avatar->childItems()) {
                if (child->inherits(type) && child->isVisible())
                    return child;
            }
            return static_cast<QQuickItem*>(nullptr);
        };
        QVERIFY(shown("QQuickText"));
        QCOMPARE(shown("QQuickText")->property("text").toString(), u"K"_s);
        avatar->setProperty("iconPath", u"M8 5v14l11-7z"_s);
        QVERIFY(!shown("QQuickText"));
        bool iconShown = false;
        for (QQuickItem* child : avatar->childItems())
            iconShown |= child->isVisible() && !child->property("path").toString().isEmpty();
        QVERIFY(iconShown);
        QVERIFY(!avatar->property("showsPicture").toBool());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // A vector icon in a popup that is closed, recoloured and opened again, over and over, is
    // drawn in its new colour each time. The popup's content leaves the window while closed,
    // which frees the icon's scene-graph node; the new node often takes the freed one's address.
    void iconInReopenedPopupShowsItsColour()
    {
        test::QmlScene scene(R"(Item {
            Popup { objectName: "popup"; x: 0; y: 0; width: 100; height: 100; padding: 0
                background: null; enter: null; exit: null
                PathIcon { objectName: "icon"; size: 48; path: "M0 0H24V24H0z"; color: "red" } } })");
        auto* popup = scene.find<QObject>(u"popup"_s);
        QVERIFY(popup);
        for (int round = 0; round < 20; ++round) {
            const QColor colour = round % 2 ? Qt::blue : Qt::red;
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY(popup->property("opened").toBool());
            QTRY_COMPARE(scene.window().grabWindow().pixelColor(24, 24), colour);
            QMetaObject::invokeMethod(popup, "close");
            QTRY_VERIFY(!popup->property("visible").toBool());
            QVERIFY(QTest::qWaitForWindowExposed(&scene.window()));
            scene.window().grabWindow();
            QQuickItem* icon = inPopup(popup, u"icon"_s);
            QVERIFY(icon);
            icon->setProperty("color", round % 2 ? QColor(Qt::red) : QColor(Qt::blue));
        }
    }

    // A drawn shape (an icon, a gradient) of a clipped list that lies wholly outside the list's
    // view is not drawn: not over the bar below the list (drawn first here, so that nothing
    // paints over a stray), also after the list scrolled.
    void shapeOutsideItsClipIsNotDrawn_data()
    {
        QTest::addColumn<QByteArray>("shape"); // 24 x 24, red

        QTest::newRow("icon") << R"(PathIcon { size: 24; path: "M0 0H24V24H0z"; color: "red" })"_ba;
        QTest::newRow("gradient box")
            << R"(DiagonalGradient { width: 24; height: 24; start: "red"; end: "red" })"_ba;
        QTest::newRow("shape drawn into a picture")
            << "Shape { width: 24; height: 24; layer.enabled: true\n"
               "  ShapePath { strokeWidth: -1\n"
               "    fillGradient: LinearGradient { x2: 24; y2: 24\n"
               "      GradientStop { position: 0; color: \"red\" }\n"
               "      GradientStop { position: 1; color: \"red\" } }\n"
               "    PathAngleArc { centerX: 12; centerY: 12; radiusX: 12; radiusY: 12\n"
               "      sweepAngle: 360 } } }"_ba;
    }
    void shapeOutsideItsClipIsNotDrawn()
    {
        QFETCH(QByteArray, shape);
        test::QmlScene scene(
            "import QtQuick.Shapes\nItem {\n"
            "  Rectangle { y: 100; width: 100; height: 60; color: \"blue\" }\n"
            "  Flickable { objectName: \"list\"; width: 100; height: 100; clip: true\n"
            "    contentHeight: 400\n"
            "    Item { y: 112; width: 24; height: 24\n"_ba +
                shape + "\n} } }"_ba,
            {100, 160});
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        auto* list = scene.find<QQuickItem>(u"list"_s);
        QVERIFY(list);
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window()));
        // Scrolled into the view, it is drawn (once its picture is made).
        list->setProperty("contentY", 100);
        QTRY_COMPARE(scene.window().grabWindow().pixelColor(12, 24), QColor(Qt::red));
        list->setProperty("contentY", 0);
        QCOMPARE(scene.window().grabWindow().pixelColor(12, 124), QColor(Qt::blue));
        list->setProperty("contentY", 4);
        QCOMPARE(scene.window().grabWindow().pixelColor(12, 120), QColor(Qt::blue));
    }

    // Two sheets open, the lower one holding the text focus: Escape closes the one on top, then
    // the one under it.
    void escapeClosesTheTopSheet()
    {
        test::QmlScene scene(R"(Item {
            BottomSheet { objectName: "lower"; bodyHeight: 300
                TextField { objectName: "field"; focus: true; width: 200 } }
            BottomSheet { objectName: "upper"; bodyHeight: 120 } })");
        auto* lower = scene.find<QObject>(u"lower"_s);
        auto* upper = scene.find<QObject>(u"upper"_s);
        QVERIFY(lower && upper);
        QMetaObject::invokeMethod(lower, "open");
        QTRY_VERIFY(lower->property("opened").toBool());
        QQuickItem* field = inPopup(lower, u"field"_s);
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        QMetaObject::invokeMethod(upper, "open");
        QTRY_VERIFY(upper->property("opened").toBool());

        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!upper->property("visible").toBool());
        QVERIFY(lower->property("visible").toBool());
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!lower->property("visible").toBool());
    }

    // A tap on a row of a sheet stays in the sheet, also when it opens a dialog from there:
    // nothing under the sheet is tapped and the sheet stays open.
    void tapInSheetStaysInIt_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("control");
        const QString tapped = u"Rectangle { TapHandler { onTapped: card.open() }"_s;
        const QString button = u"Button { onClicked: card.open()"_s;
        const QString area = u"MouseArea { onClicked: card.open()"_s;
        const QList<std::pair<const char*, QString>> sheets{
            {"docked sheet", u"BottomSheet { docked: true; bodyHeight: 200"_s},
            {"floating sheet", u"BottomSheet { bodyHeight: 200"_s},
            {"edge drawer", u"EdgeDrawer { bodyHeight: 200"_s},
            {"dialog card", u"DialogCard { height: 200"_s},
            {"overlay page", u"OverlayPage {"_s}};
        for (const auto& [name, sheet] : sheets) {
            QTest::addRow("%s, tap handler", name) << sheet << tapped;
            QTest::addRow("%s, button", name) << sheet << button;
            QTest::addRow("%s, mouse area", name) << sheet << area;
        }
    }
    void tapInSheetStaysInIt()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, control);
        test::QmlScene scene(QByteArray(R"(Item {
            property int underTaps: 0
            Rectangle { anchors.fill: parent; TapHandler { onTapped: parent.parent.underTaps++ } }
            )") + sheet.toUtf8() +
                                 QByteArray(R"(
                objectName: "sheet"
                )") + control.toUtf8() +
                                 QByteArray(R"(
                    objectName: "row"; width: 200; height: 48 }
                DialogCard { id: card; objectName: "card" } } })"),
                             {400, 600});
        auto* popup = scene.find<QObject>(u"sheet"_s);
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        QQuickItem* row = inPopup(popup, u"row"_s);
        QVERIFY(row);
        scene.click(row);
        QTRY_VERIFY(scene.find<QObject>(u"card"_s)->property("visible").toBool());
        QTest::qWait(200);
        QVERIFY(popup->property("visible").toBool());
        QCOMPARE(scene.root()->property("underTaps").toInt(), 0);
    }

    // The full-window photo closes on a click on the picture and on the dark margin around it.
    void photoViewerClosesOnAnyClick_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("on the picture") << QPoint(200, 300);
        QTest::newRow("on the dark margin") << QPoint(200, 20);
    }
    void photoViewerClosesOnAnyClick()
    {
        QFETCH(QPoint, at);
        QTemporaryDir dir;
        QImage wide(400, 200, QImage::Format_RGB32);
        wide.fill(Qt::green);
        const QString file = dir.filePath(u"photo.png"_s);
        QVERIFY(wide.save(file));
        test::QmlScene scene(QByteArray("Item { ProfileImageViewer { objectName: 'viewer'; "
                                        "imageUrl: '") +
                                 QUrl::fromLocalFile(file).toEncoded() + "' } }",
                             {400, 600});
        auto* viewer = scene.find<QObject>(u"viewer"_s);
        QVERIFY(viewer);
        QMetaObject::invokeMethod(viewer, "open");
        QTRY_VERIFY(viewer->property("opened").toBool());
        QTRY_COMPARE(scene.window().grabWindow().pixelColor(200, 300), QColor(Qt::green));
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!viewer->property("visible").toBool());
    }

    // The current page's dot is the stretched one, and it follows the page.
    void pageDotsFollowThePage()
    {
        test::QmlScene scene(
            "Item { PageDots { objectName: \"dots\"; count: 3; currentIndex: 1; duration: 0 } }");
        auto* dots = scene.find<QQuickItem>(u"dots"_s);
        QVERIFY(dots);
        const auto widths = [dots] {
            QList<qreal> list;
            for (QQuickItem* child : dots->childItems()) {
                if (child->inherits("QQuickRectangle"))
                    list.append(child->width());
            }
            return list;
        };
        QCOMPARE(widths(), (QList<qreal>{7, 18, 7}));
        dots->setProperty("currentIndex", 2);
        QTRY_COMPARE(widths(), (QList<qreal>{7, 7, 18}));
        dots->setProperty("count", 1);
        QTRY_COMPARE(widths().size(), 1);
    }

    // Back leaves the page from the stack; a page that handles back itself stays.
    void signupPageBack_data()
    {
        QTest::addColumn<bool>("popsOnBack");
        QTest::newRow("pops") << true;
        QTest::newRow("handled by the page") << false;
    }
    void signupPageBack()
    {
        QFETCH(bool, popsOnBack);
        test::QmlScene scene(QByteArray(R"(
StackView {
    id: stack
    property int backs: 0
    initialItem: Item {}
    Component.onCompleted: stack.push(page, {}, StackView.Immediate)
    Component {
        id: page
        SignupPage { objectName: "page"; popsOnBack: )") +
                             (popsOnBack ? "true" : "false") +
                             R"(; onBackClicked: stack.backs++ }
    }
}
)");
        QTRY_COMPARE(scene.root()->property("depth").toInt(), 2);
        QTRY_VERIFY(!scene.root()->property("busy").toBool());
        QQuickItem* back = nullptr;
        QTRY_VERIFY((back = scene.item(u"backButton"_s)) && back->isVisible());
        scene.click(back);
        QCOMPARE(scene.root()->property("backs").toInt(), 1);
        QTRY_COMPARE(scene.root()->property("depth").toInt(), popsOnBack ? 1 : 2);
    }
};

QTEST_MAIN(TestUiKit)
#include "tst_ui_kit.moc"
