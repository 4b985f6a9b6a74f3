/*
 * Tests the sign-in widgets at two levels. Plain state objects are called directly with numbers
 * and strings, while whole components are loaded from inline QML and driven with synthetic mouse
 * and key events. A scene test builds its own scene, looks items up by object name, acts on them
 * and uses the QTRY macros to wait out animations and timers. It ends by requiring that no warning
 * was logged, so a broken binding fails the test even when the behaviour looks right. All tests
 * run between the setup and the release of one shared application object.
 */
#include "fake_image_picker.h"
#include "features/signin/add_profile_photo_screen.h"
#include "features/signin/authorizing_dialog.h"
#include "features/signin/morph_slider.h"
#include "features/signin/privacy_policy.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using Release = MorphSliderState::Release;
using RowState = AuthorizingDialogState::RowState;

namespace {

// A horizontal drag from `from` by `dx` in small steps, released at the end.
void drag(QQuickWindow& window, QPoint from, int dx)
{
    // Positions are in window coordinates, so the press grabs whatever item lies under `from` at
    // that moment. Callers must work out the point afresh once an item has moved.
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    const int steps = 12;
    // The loop starts at 1 because the press already happened at offset 0. Multiplying before
    // dividing keeps the integer steps accurate: for dx 150 the first offset is 150 * 1 / 12 = 12
    // and the last is exactly 150. The trailing 5 is a delay in milliseconds before each event.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(&window, from + QPoint(dx * i / steps, 0), 5);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(dx, 0), 5);
}

// Keys go to the window and reach the item that holds focus, so the field must be focused before
// the call. The text must be a non-null, zero-terminated string; an empty one sends nothing.
void typeText(QQuickWindow& window, const char* text)
{
    for (; *text; ++text)
        QTest::keyClick(&window, *text);
}

} // namespace

class TestLoginWidgets : public QObject
{
    Q_OBJECT

private:
    // Held as a member so that it outlives each test function and the scenes made inside it.
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode redirects the standard locations away from the user's real data. It has to
        // come first, before anything created below can ask for a path.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    // Resetting here ties the teardown to the end of the run, after the last test function,
    // instead of leaving it to the destructor of the test object.
    void cleanupTestCase() { m_app.reset(); }

    // ---- MorphSlider: geometry and release decisions --------------------------------------

    void sliderRelease_data()
    {
        // Width and drag are the inputs and the other columns are expected results. The rows fit
        // range = width - 64, not below 0, with dragX held between 0 and range. The label fades as
        // 1 - 2 * dragX / range, not below 0: for 84 of 336 that is 0.5, and from 168 on it is 0.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("drag");
        QTest::addColumn<qreal>("range");
        QTest::addColumn<qreal>("dragX");
        QTest::addColumn<qreal>("labelOpacity");
        QTest::addColumn<Release>("release");
        QTest::newRow("at rest") << 400.0 << 0.0 << 336.0 << 0.0 << 1.0 << Release::SpringBack;
        QTest::newRow("quarter: label half faded")
            << 400.0 << 84.0 << 336.0 << 84.0 << 0.5 << Release::SpringBack;
        QTest::newRow("half: label gone")
            << 400.0 << 168.0 << 336.0 << 168.0 << 0.0 << Release::SpringBack;
        // The threshold is three quarters of the range, 0.75 * 336 = 252, and must be exceeded:
        // 252 springs back and 253 completes.
        QTest::newRow("threshold springs back")
            << 400.0 << 252.0 << 336.0 << 252.0 << 0.0 << Release::SpringBack;
        QTest::newRow("past threshold completes")
            << 400.0 << 253.0 << 336.0 << 253.0 << 0.0 << Release::Complete;
        QTest::newRow("beyond the end stops at R")
            << 400.0 << 900.0 << 336.0 << 336.0 << 0.0 << Release::Complete;
        QTest::newRow("left of the start stays at 0")
            << 400.0 << -50.0 << 336.0 << 0.0 << 1.0 << Release::SpringBack;
        // At width 64 or less the range is 0, so dragX cannot leave 0. The label must then stay
        // fully visible and the release must not count as a completion, although 0 is also the end
        // of the track.
        QTest::newRow("width 64: no range, never completes")
            << 64.0 << 200.0 << 0.0 << 0.0 << 1.0 << Release::SpringBack;
        QTest::newRow("width 20: no range")
            << 20.0 << 200.0 << 0.0 << 0.0 << 1.0 << Release::SpringBack;
        // The smallest range that can complete: dragX 1 lies past the threshold of 0.75.
        QTest::newRow("width 65: one pixel")
            << 65.0 << 1.0 << 1.0 << 1.0 << 0.0 << Release::Complete;
    }
    void sliderRelease()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, drag);
        MorphSliderState state;
        state.setWidth(width);
        // The update is accepted even when the value has to be clamped, as with -50 or a range of
        // 0; a false return is kept for a locked slider.
        QVERIFY(state.dragUpdate(drag));
        QTEST(state.dragRange(), "range");
        QTEST(state.dragX(), "dragX");
        QFETCH(qreal, dragX);
        // The knob is drawn 5 pixels in from the track's edge, so a dragX of 84 puts it at 89.
        QCOMPARE(state.knobX(), dragX + 5);
        QTEST(state.labelOpacity(), "labelOpacity");
        QTEST(state.dragEnd(), "release");
        // With a range of 0 a plain dragX / range would be 0 / 0, which is NaN. This repeats the
        // check on the opacity after the release has been handled.
        QVERIFY(qIsFinite(state.labelOpacity()));
    }

    // After a completion every drag and release is ignored until the reset; then a new slide works.
    void sliderCompletionLocksUntilReset()
    {
        MorphSliderState state;
        state.setWidth(400);
        // The spy is attached before the first drag so that it sees both changes of the flag.
        QSignalSpy completed(&state, &MorphSliderState::completedChanged);
        state.dragUpdate(300);
        QCOMPARE(state.dragEnd(), Release::Complete);
        QVERIFY(state.completed());
        // A locked slider refuses the drag and keeps its position at 300, instead of clamping -300
        // to 0.
        QVERIFY(!state.dragUpdate(-300));
        QCOMPARE(state.dragX(), 300.0);
        QCOMPARE(state.dragEnd(), Release::Ignored);

        state.resetAfterCompletion();
        QVERIFY(!state.completed());
        QCOMPARE(state.dragX(), 0.0);
        // One change to true on completion and one back to false on reset; the ignored drag and
        // release add none.
        QCOMPARE(completed.count(), 2);
        // 260 is only just past the threshold of 252, so this also shows that the reset leaves a
        // normal, usable slider.
        QVERIFY(state.dragUpdate(260));
        QCOMPARE(state.dragEnd(), Release::Complete);
    }

    void sliderSubmitGate()
    {
        MorphSliderState state;
        // Empty and whitespace-only names are refused without raising the submitting flag, so a
        // refused attempt does not block the next one. Spaces around a real name do not matter.
        QVERIFY(!state.beginSubmit(QString()));
        QVERIFY(!state.beginSubmit(u"  \t "_s));
        QVERIFY(!state.submitting());
        QVERIFY(state.beginSubmit(u"  ava  "_s));
        QVERIFY(state.submitting());
        QVERIFY(!state.beginSubmit(u"ben"_s)); // one submit at a time
        state.finishSubmit();
        QVERIFY(!state.submitting());
        QVERIFY(state.beginSubmit(u"ben"_s));
    }

    // ---- MorphSlider: the view -----------------------------------------------------------

    // A real drag past the threshold glides the knob to the end, reports once, locks for a
    // second and then returns the knob to the start; a short drag springs back.
    void sliderViewSlides()
    {
        // The collector is created before the scene so that warnings raised while the QML loads
        // are caught too.
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item { MorphSlider { objectName: \"slider\"; width: 400; y: 100 } }",
                             {400, 800}, &warnings);
        QVERIFY(scene.root());
        auto* slider = scene.find<QQuickItem>(u"slider"_s);
        auto* knob = scene.find<QQuickItem>(u"knob"_s);
        QVERIFY(slider && knob);
        // The signal is declared in QML and has no C++ member to point to, so the spy uses the
        // string form with SIGNAL.
        QSignalSpy completed(slider, SIGNAL(slideComplete()));
        QCOMPARE(knob->x(), 5.0);

        drag(scene.window(), scene.centre(knob), 150); // below 252
        // The spring back is animated, so the knob needs time to return to its 5 pixel inset.
        QTRY_COMPARE(knob->x(), 5.0);
        QCOMPARE(completed.count(), 0);

        drag(scene.window(), scene.centre(knob), 300);
        QTRY_COMPARE(completed.count(), 1);
        // No wait is needed here: the slider reports only after the glide, so by then the knob
        // stands at 336 + 5 = 341.
        QCOMPARE(knob->x(), 336.0 + 5);
        drag(scene.window(), scene.centre(knob), -300); // ignored during the pending reset
        QCOMPARE(knob->x(), 336.0 + 5);
        // The timeout of 2000 ms covers the one second lock plus the glide back. The count is
        // checked again below because the return must not report a second completion.
        QTRY_COMPARE_WITH_TIMEOUT(knob->x(), 5.0, 2000);
        QCOMPARE(completed.count(), 1);

        drag(scene.window(), scene.centre(knob), 300);
        QTRY_COMPARE(completed.count(), 2);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    void sliderViewSubmitsUsername()
    {
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item { MorphSlider { objectName: \"slider\"; width: 400; y: 100;"
                             " mode: \"username\" } }",
                             {400, 800}, &warnings);
        QVERIFY(scene.root());
        auto* slider = scene.find<QQuickItem>(u"slider"_s);
        auto* field = scene.find<QQuickItem>(u"usernameField"_s);
        auto* next = scene.find<QQuickItem>(u"next"_s);
        auto* previous = scene.find<QQuickItem>(u"previous"_s);
        QVERIFY(slider && field && next && previous);
        QSignalSpy submitted(slider, SIGNAL(usernameSubmit(QString)));
        QSignalSpy back(slider, SIGNAL(back()));
        // The field must take focus by itself, since the typing below is sent to the window
        // without a click on the field.
        QVERIFY(field->hasActiveFocus());
        QVERIFY(!scene.find<QQuickItem>(u"knob"_s)->isVisible());

        scene.click(next); // empty field
        // These three spaces stay in the field and become the start of the name typed further
        // down.
        typeText(scene.window(), "   ");
        QTest::keyClick(&scene.window(), Qt::Key_Return); // blank field
        QCOMPARE(submitted.count(), 0);

        typeText(scene.window(), "ava  ");
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(submitted.at(0).at(0).toString(), u"   ava  "_s); // as typed
        // While a submit is pending the button is hidden, and Return must be ignored as well,
        // since the key does not go through the button.
        QTRY_VERIFY(!next->isVisible());                           // busy
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);

        // Called by name because the function belongs to the QML component. The slider stays busy
        // until its user calls this; it does not end the submit by itself.
        QMetaObject::invokeMethod(slider, "finishUsernameSubmit");
        QVERIFY(next->isVisible());
        // Nothing is typed again, so a second report also shows that the field kept its text.
        scene.click(next);
        QCOMPARE(submitted.count(), 2);

        scene.click(previous);
        QCOMPARE(back.count(), 1);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // ---- Privacy policy sheet -----------------------------------------------------------

    void privacyPolicyText()
    {
        const auto& sections = PrivacyPolicy::sectionList();
        QCOMPARE(sections.size(), 15);
        QCOMPARE(sections.first().title, u"1. Information We Collect"_s);
        QCOMPARE(sections.at(8).title, u"9. Account and Data Deletion"_s);
        QCOMPARE(sections.last().title, u"15. Contact Us"_s);
        for (int i = 0; i < sections.size(); ++i) {
            // Titles are numbered from 1 while the list is indexed from 0, so a section that is
            // moved, added or removed without renumbering fails here.
            QVERIFY(sections.at(i).title.startsWith(QString::number(i + 1) + u". "_s));
            QVERIFY(!sections.at(i).body.isEmpty());
        }
        // Only bullets that follow a line break are counted; one at the very start of the body
        // would not be.
        QVERIFY(sections.at(1).body.count(u"\n• "_s) == 13);
    }

    // Accept closes the sheet and then reports; Cancel and the barrier close without a report.
    void privacySheetGate_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("accepted");
        QTest::newRow("accept") << u"accept"_s << 1;
        QTest::newRow("cancel") << u"cancel"_s << 0;
        QTest::newRow("barrier") << u"barrier"_s << 0;
    }
    void privacySheetGate()
    {
        QFETCH(QString, action);
        test::MessageCollector warnings(QtWarningMsg);
        // The handler stores `!visible`, so the flag turns true only when the sheet is already
        // hidden as the signal arrives. A report made too early would store false and fail the
        // accept row.
        test::QmlScene scene("Item { id: host; property bool privacyAccepted: false\n"
                             "  PrivacyPolicySheet { objectName: \"sheet\"; parent: host;"
                             "    onAccepted: parent.privacyAccepted = !visible } }",
                             {400, 800}, &warnings);
        QVERIFY(scene.root());
        QObject* sheet = scene.find(u"sheet"_s);
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The sheet takes 88 percent of the window height, here 704 of 800 pixels. That leaves 96
        // pixels uncovered, which is why the barrier click below can use y = 30.
        QCOMPARE(sheet->property("height").toReal(), 800 * 0.88);

        if (action == u"barrier"_s) {
            QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(200, 30));
        } else {
            // The action name doubles as the prefix of the object name, so "accept" finds
            // "acceptButton". The search starts at the popup's content item, which holds the
            // sheet's controls.
            auto* button = sheet->property("contentItem")
                               .value<QQuickItem*>()
                               ->findChild<QQuickItem*>(action + u"Button"_s);
            QVERIFY(button);
            scene.click(button);
        }
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QFETCH(int, accepted);
        // The acceptance arrives with the sheet already closed.
        QCOMPARE(scene.root()->property("privacyAccepted").toBool(), accepted == 1);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // ---- Authorising dialog -----------------------------------------------------------

    void stepIndex_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("index");
        // An empty or unrecognised step falls back to index 0, the same result as for the first
        // step.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("unknown") << u"Hello"_s << 0;
        const QStringList steps = AuthorizingDialogState::steps();
        // The row tests below also run over exactly eight rows, so they must change together with
        // the list of steps.
        QCOMPARE(steps.size(), 8);
        for (int i = 0; i < steps.size(); ++i)
            QTest::newRow(qPrintable(steps.at(i))) << steps.at(i) << i;
    }
    void stepIndex()
    {
        QFETCH(QString, step);
        QTEST(AuthorizingDialogState::stepIndex(step), "index");
    }

    void rowStates_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("states"); // D done, C current, W waiting; lower case dimmed
        // One letter per row, with the case carrying the opacity. The row right after the current
        // one stays at full opacity and dimming starts two rows after it: with 3 current, row 4 is
        // `W` and rows 5 to 7 are `w`.
        QTest::newRow("first") << 0 << u"CWwwwwww"_s;
        QTest::newRow("fourth") << 3 << u"DDDCWwww"_s;
        QTest::newRow("last") << 7 << u"DDDDDDDC"_s;
    }
    void rowStates()
    {
        QFETCH(int, current);
        QFETCH(QString, states);
        for (int row = 0; row < 8; ++row) {
            const QChar expected = states.at(row);
            const RowState state = AuthorizingDialogState::rowStateFor(row, current);
            // Any state other than Done and Current is read as waiting.
            const QChar letter = state == RowState::Done      ? u'D'
                                 : state == RowState::Current ? u'C'
                                                              : u'W';
            QCOMPARE(letter, expected.toUpper());
            QCOMPARE(AuthorizingDialogState::rowOpacityFor(row, current),
                     expected.isLower() ? 0.25 : 1.0);
        }
    }

    // The dialog re-reads the stage every 500 ms, stays open on a tap outside, and Cancel closes
    // it before reporting.
    void authorizingDialogFollowsStage()
    {
        test::MessageCollector warnings(QtWarningMsg);
        // `onCancel` adds 1 when the dialog is already hidden and 100 when it is still visible, so
        // a total of exactly 1 proves both a single report and the right order. `readStep` is a
        // function, which the dialog has to call again to see a new stage.
        test::QmlScene scene("Item { id: host; property string authStep: \"\"\n"
                             "  property int cancels: 0\n"
                             "  AuthorizingDialog { objectName: \"dialog\"; parent: host;"
                             "    readStep: () => parent.authStep;"
                             "    onCancel: parent.cancels += visible ? 100 : 1 } }",
                             {400, 800}, &warnings);
        QVERIFY(scene.root());
        QObject* dialog = scene.find(u"dialog"_s);
        QVERIFY(dialog);
        scene.root()->setProperty("authStep", u"Connecting to Korvantis..."_s);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("currentIndex").toInt(), 1); // read on opening

        scene.root()->setProperty("authStep", u"Checking authorization..."_s);
        // Read at once, before the event loop can run the poll timer, so the old index must still
        // stand.
        QCOMPARE(dialog->property("currentIndex").toInt(), 1); // not told, it polls
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("currentIndex").toInt(), 3, 1000);
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        QQuickItem* step4 = test::findItem(content, u"step4"_s);
        QQuickItem* step5 = test::findItem(content, u"step5"_s);
        QVERIFY(step4 && step5);
        // Row names count from 0. With index 1 current, rows 4 and 5 were both dimmed; with index
        // 3, row 4 directly follows the current one and has to fade up to 1.0 while row 5 stays at
        // 0.25.
        QTRY_COMPARE(step5->opacity(), 0.25);
        QTRY_COMPARE(step4->opacity(), 1.0); // changes animate over 300 ms

        scene.root()->setProperty("authStep", QString());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("currentIndex").toInt(), 0, 1000);

        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        // Nothing is expected to change, so a QTRY check would pass at once. The fixed wait gives
        // an unwanted close time to show.
        QTest::qWait(50);
        QVERIFY(dialog->property("visible").toBool());

        QSignalSpy closed(dialog, SIGNAL(closed()));
        scene.click(content->findChild<QQuickItem*>(u"cancelButton"_s));
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(scene.root()->property("cancels").toInt(), 1); // closed before reporting
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // ---- Maintenance overlay and decorations ---------------------------------------------

    void maintenanceOverlay_data()
    {
        // The values are pasted into the QML source as they are, so strings carry their own quotes
        // and `null` stays a literal. Both null and the empty string must hide the pill.
        QTest::addColumn<QByteArray>("eta");
        QTest::addColumn<bool>("pill");
        QTest::newRow("none") << QByteArray("null") << false;
        QTest::newRow("empty") << QByteArray("\"\"") << false;
        QTest::newRow("text") << QByteArray("\"about 2 hours\"") << true;
    }
    void maintenanceOverlay()
    {
        QFETCH(QByteArray, eta);
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item { MaintenanceOverlay { objectName: \"overlay\"; title: \"Under "
                             "Maintenance\"; message: \"Back soon\"; eta: " +
                                 eta + " } }",
                             {400, 800}, &warnings);
        QVERIFY(scene.root());
        QObject* overlay = scene.find(u"overlay"_s);
        QMetaObject::invokeMethod(overlay, "open");
        QTRY_VERIFY(overlay->property("opened").toBool());
        auto* content = overlay->property("contentItem").value<QQuickItem*>();
        QFETCH(bool, pill);
        QCOMPARE(content->findChild<QQuickItem*>(u"etaPill"_s)->isVisible(), pill);

        // One, two, three, one full stops at 0, 600, 1200 and 1800 ms.
        auto* dots = content->findChild<QQuickItem*>(u"workingOnIt"_s);
        QCOMPARE(dots->property("text").toString(), u"Working on it."_s);
        // Each step lasts 600 ms, so 800 ms leaves slack for one change but not enough for two.
        QTRY_COMPARE_WITH_TIMEOUT(dots->property("text").toString(), u"Working on it.."_s, 800);
        QTRY_COMPARE_WITH_TIMEOUT(dots->property("text").toString(), u"Working on it..."_s, 800);
        QTRY_COMPARE_WITH_TIMEOUT(dots->property("text").toString(), u"Working on it."_s, 800);

        // A tap, Escape and the Back key must all leave the overlay open; the wait gives a wrongly
        // started close time to show.
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTest::keyClick(&scene.window(), Qt::Key_Back);
        QTest::qWait(50);
        QVERIFY(overlay->property("visible").toBool());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The picked photo shows in the disc, whichever renderer draws the window.
    void pickedPhotoShowsInTheDisc()
    {
        QTemporaryDir dir;
        // A single solid colour makes the later comparison independent of how the disc scales or
        // crops the picture, and PNG stores it without loss.
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor(0x20, 0xa0, 0x60));
        // The state is handed a plain pointer to this picker. Declared before the scene, the
        // picker is destroyed after it, as is the directory that holds the file.
        test::FakeImagePicker picker;
        picker.next.path = dir.filePath(u"me.png"_s);
        QVERIFY(picture.save(picker.next.path));
        test::QmlScene scene("AddProfilePhotoScreen { services: sceneServices }", {390, 844});
        auto* state = scene.root()->findChild<AddProfilePhotoScreenState*>();
        QVERIFY(state);
        state->setImagePicker(&picker);
        QQuickItem* circle = scene.item(u"photoCircle"_s);
        QVERIFY(circle);
        scene.click(circle);
        QTRY_VERIFY(state->hasPhoto());
        const QPoint centre = scene.centre(circle);
        // The state can report a photo before the image has been loaded and painted, so the window
        // is grabbed again until the pixel at the centre matches.
        QTRY_COMPARE(scene.window().grabWindow().pixelColor(centre), picture.pixelColor(0, 0));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    void themeToggleButton()
    {
        test::MessageCollector warnings(QtWarningMsg);
        // The button only signals the click and leaves `isDark` to its user; the handler here does
        // the flip. If the button flipped it too, the two changes would cancel out.
        test::QmlScene scene("Item { ThemeToggleButton { objectName: \"toggle\"; isDark: true;"
                             " onToggle: isDark = !isDark } }",
                             {400, 800}, &warnings);
        QVERIFY(scene.root());
        auto* toggle = scene.find<QQuickItem>(u"toggle"_s);
        auto* knob = scene.find<QQuickItem>(u"knob"_s);
        auto* icon = scene.find<QQuickItem>(u"knobIcon"_s);
        // The knob keeps a margin of 3 pixels at both ends: dark rests at x = 3, light at the
        // toggle's width minus the knob's width minus 3.
        QCOMPARE(knob->x(), 3.0);
        QCOMPARE(icon->property("name").toString(), u"dark_mode"_s);

        scene.click(toggle);
        QVERIFY(!toggle->property("isDark").toBool());
        QCOMPARE(icon->property("name").toString(), u"light_mode"_s);
        QVERIFY(knob->x() < toggle->width() - knob->width() - 3); // slides, no jump
        QTRY_COMPARE(knob->x(), toggle->width() - knob->width() - 3);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The mark rests for 500 ms, turns once in 800 ms, then rests.
    void decorIconTurnsOnce()
    {
        test::MessageCollector warnings(QtWarningMsg);
        QElapsedTimer sinceMade; // started before the mark's timer, so never short of it
        sinceMade.start();
        test::QmlScene scene("Item { AnimatedDecorIcon { icon: \"add\"; color: \"gray\" } }",
                             {400, 800}, &warnings);
        QVERIFY(scene.root());
        auto* glyph = scene.find<QQuickItem>(u"glyph"_s);
        QCOMPARE(glyph->rotation(), 0.0);
        // The condition holds only during the single 800 ms turn. A mark that jumped straight to
        // 360 would never meet it and would time out.
        QTRY_VERIFY_WITH_TIMEOUT(glyph->rotation() > 0 && glyph->rotation() < 360, 5000);
        QVERIFY2(sinceMade.elapsed() >= 500,
                 qPrintable(u"turned after %1 ms"_s.arg(sinceMade.elapsed())));
        // The rotation ends at 360 and is not set back to 0; the two look the same.
        QTRY_COMPARE_WITH_TIMEOUT(glyph->rotation(), 360.0, 5000);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }
};

QTEST_MAIN(TestLoginWidgets)
#include "tst_login_widgets.moc"
