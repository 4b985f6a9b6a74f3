// The moment viewer's screen in a window: the tap zones over the pages, the middle tap's
// pause, Esc closing with the result, mouse swipes moving the page and item pagers, and a
// two-finger pinch zooming a picture, and a text drop's texts in their families.
#include "fake_http_server.h"
#include "features/moments/moment_canvas_model.h"
#include "features/moments/moment_watch_controller.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QAccessible>
#include <QFontInfo>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

// Each test function builds its own QmlScene, so no viewer state passes from one test to the next;
// only the application object is shared. Checks mostly use the QTRY macros because QML bindings,
// animations and loads finish in later turns of the event loop. A plain QCOMPARE or QVERIFY stands
// where the value must hold already.
class TestMomentScreen : public QObject
{
    Q_OBJECT

    // The theme the pieces draw with follows the application's theme setting.
    std::unique_ptr<korvantis::test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at separate test directories. It is switched on first so
        // that a path looked up while the runtime and the application object are set up is already
        // a test one.
        QStandardPaths::setTestModeEnabled(true);
        korvantis::Application::prepareUiRuntime();
        m_app = std::make_unique<korvantis::test::TestApplication>();
    }
    // Runs once after the last test, so the application object goes away here and not in the
    // destructor of the test class.
    void cleanupTestCase() { m_app.reset(); }

    // Walks one viewer through next, pause, back and close in a single scene, so each step starts
    // from the state the step before left behind.
    void tapsAndEscape()
    {
        // Two drops without a locator: loading pages, nothing to fetch.
        test::QmlScene scene(R"(MomentWatchScreen { entries: [{mediaUrl: ""}, {mediaUrl: ""}] })",
                             {400, 800});
        // The screen holds the controller itself, and the test reads it through the QML property.
        // The cast yields null if the property holds another type, hence the check before its
        // first use.
        auto* controller =
            scene.root()->property("controller").value<moment::MomentWatchController*>();
        QVERIFY(controller);
        QQuickItem* player = scene.item(u"momentPlayer"_s);
        QVERIFY(player);
        const QPointF origin = player->mapToScene({0, 0});
        // Turns a share of the player's width into a window position, at 60% of its height. On a
        // player 400 wide that starts at x 0, 0.9 gives 360, 0.5 gives 200 and 0.1 gives 40, one
        // point in each tap zone.
        const auto at = [&](double fraction) {
            return QPoint(int(origin.x() + fraction * player->width()),
                          int(origin.y() + 0.6 * player->height()));
        };

        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.9));
        QTRY_COMPARE(controller->currentIndex(), 1);
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.5));
        QTRY_VERIFY(controller->paused());
        // The viewer is still paused from the middle tap, so this also shows that the back zone
        // works during a pause.
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.1));
        QTRY_COMPARE(controller->currentIndex(), 0);

        // The signal is declared in QML, so there is no C++ member pointer to connect to and the
        // spy has to take its signature as a string.
        QSignalSpy closed(scene.root(), SIGNAL(closeRequested()));
        // Key events go to the item with active focus, so the screen takes it back after the taps
        // before Escape is sent.
        scene.root()->forceActiveFocus();
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
        // A second Escape must not ask to close again. The key is delivered before keyClick
        // returns, so a repeated signal sent from the key handler would already be counted by the
        // next line.
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
    }

    // With the caption sheet open, Escape closes the sheet and leaves the viewer; the next
    // Escape closes the viewer.
    void escapeClosesTheCaptionFirst()
    {
        // The single drop needs a title, because the caption that opens the sheet is drawn from
        // it.
        test::QmlScene scene(
            R"(MomentWatchScreen { entries: [{mediaUrl: "", inDropTitle: "Low tide at six"}] })",
            {400, 800});
        QSignalSpy closed(scene.root(), SIGNAL(closeRequested()));
        QQuickItem* caption = nullptr;
        // The lookup sits inside the condition so that it runs again on each retry. While the item
        // does not exist yet, the null pointer ends the condition before isVisible is called.
        QTRY_VERIFY((caption = scene.item(u"momentCaption"_s)) && caption->isVisible());
        scene.click(caption);
        QObject* sheet = scene.root()->findChild<QObject*>(u"momentCaptionDrawer"_s);
        QVERIFY(sheet);
        // Escape is sent only once the sheet reports that it is open, so the key cannot arrive in
        // the middle of the opening.
        QTRY_VERIFY(sheet->property("opened").toBool());

        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Checked after the sheet has gone: the key press that closed it must not have reached the
        // viewer as well.
        QCOMPARE(closed.size(), 0);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
    }

    // A swipe moves the page pager to the next drop; on a drop of several items it moves the
    // item pager and the drop stays; the pictures around the current drop are held warm.
    void swipesMoveThePagers()
    {
        // Declared before the scene, so it is destroyed after it, and the picture stays on disk
        // for as long as a page may load it.
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"first.png"_s);
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        // The first drop has one picture and the second has two items. That gives the page pager
        // one step to make, and then the item pager one step inside the second drop.
        test::QmlScene scene(R"(MomentWatchScreen { entries: [
            {mediaUrl: ")" + picture.toUtf8() +
                                 R"("},
            {mediaUrl: "", metadata: {items: [{filename: "one"}, {filename: "two"}]}}] })",
                             {400, 800});
        auto* controller =
            scene.root()->property("controller").value<moment::MomentWatchController*>();
        QQuickItem* player = scene.item(u"momentPlayer"_s);
        QVERIFY(controller && player);
        // Drags in twelve small moves 16 ms apart instead of one jump, so the pager sees a moving
        // finger. For a swipe from 0.8 to 0.15 the first move lands near 0.746 and the last at
        // 0.15, where the button is released.
        const auto swipe = [&](qreal from, qreal to) {
            const auto at = [&](qreal fraction) {
                return player
                    ->mapToScene(QPointF(fraction * player->width(), 0.6 * player->height()))
                    .toPoint();
            };
            QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at(from));
            for (int step = 1; step <= 12; ++step)
                QTest::mouseMove(&scene.window(), at(from + (to - from) * step / 12.0), 16);
            QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, at(to), 16);
        };
        QQuickItem* pages = scene.item(u"momentPager"_s);
        QVERIFY(pages);
        // Waits until the pager has come to rest, so the next swipe does not catch it while it is
        // still gliding.
        const auto settled = [&](QQuickItem* pager) {
            QTRY_VERIFY(!pager->property("moving").toBool());
        };
        QQuickItem* warm = test::findItem(scene.window().contentItem(), u"momentWarmImage"_s);
        QVERIFY(warm);
        // The first drop is current at this point, so the warm image must hold its picture, given
        // as a file URL.
        QCOMPARE(warm->property("source").toUrl(), QUrl::fromLocalFile(picture));

        swipe(0.8, 0.15);
        settled(pages);
        QTRY_COMPARE(controller->currentIndex(), 1);
        QQuickItem* items = nullptr;
        QTRY_VERIFY((items = scene.item(u"momentItemPager"_s)));
        // The same gesture that changed the drop now lands on a drop with two items. The item
        // index must go from 0 to 1 while the drop index stays 1.
        swipe(0.8, 0.15);
        settled(items);
        QTRY_COMPARE(items->property("currentIndex").toInt(), 1);
        QCOMPARE(controller->currentIndex(), 1);
        // The way back is checked too: the item index returns to 0, and the swipe must not carry
        // on to the first drop.
        swipe(0.15, 0.8);
        settled(items);
        QTRY_COMPARE(items->property("currentIndex").toInt(), 0);
        QCOMPARE(controller->currentIndex(), 1);
        // The picture of a local file loaded, on its page and in the image cache.
        const QStringList failed = scene.warnings().filter(u"Image"_s);
        // Only warnings that contain the word "Image" count here, so another kind of warning does
        // not fail this test. The kept lines become the failure message.
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
    }

    // A file drop's "View" fetches the file into the preview cache and shows it in the file
    // viewer over the drop.
    void fileCardViewOpensTheViewer()
    {
        // The server gives the same answer to whatever is requested, so the path has to be checked
        // separately at the end of the test.
        test::FakeHttpServer server([](const test::FakeHttpServer::Request&) {
            return test::FakeHttpServer::Reply{200, "Meetup notes\nBring snacks.", 0, "text/plain"};
        });
        // Declared before the scene so that it outlives the QML items that are bound to it.
        moment::MomentWatchController controller;
        // The slide is built alone, without the screen around it. Its controller starts as null
        // and is bound to the parent's property, so the slide picks up the real one when the test
        // sets it.
        test::QmlScene scene(
            "Item { anchors.fill: parent; property var controller: null; MomentSlide { "
            "anchors.fill: parent; controller: parent.controller; page: ({canvasBg: 1}); "
            "slide: ({view: 'file', url: '" +
                server.origin().toUtf8() +
                "/notes.txt', fileName: 'notes.txt', fileLabel: 'Text', fileIcon: 'article'}) } }",
            {400, 800});
        scene.root()->setProperty("controller", QVariant::fromValue(&controller));
        QQuickItem* view = nullptr;
        QTRY_VERIFY((view = scene.item(u"momentFileView"_s)));
        scene.click(view);
        // The viewer's overlay belongs to the slide that opened it.
        QObject* body = nullptr;
        // The viewer's parts are created after the click, so the search is repeated until they
        // turn up below the scene's root.
        QTRY_VERIFY((body = scene.root()->findChild<QObject*>(u"fileViewerBody"_s)));
        QTRY_VERIFY(scene.root()->findChild<QObject*>(u"fileViewerTitle"_s));
        // Exactly one request, for the file's own path, shows that opening the viewer did not
        // fetch the file twice.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().url.path(), u"/notes.txt"_s);
        // Here the scene must give no warning of any kind, unlike the swipe test, which looks only
        // at those about images.
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // Two fingers spread over a drop's picture zoom it in: the view becomes larger than the
    // page, and pans.
    void pinchZoomsThePicture()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"tide.png"_s);
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        moment::MomentWatchController controller;
        // The picture's path goes into the QML text as a file URL, and the controller is bound
        // through the parent so that it can be set after loading.
        test::QmlScene scene("Item { anchors.fill: parent; property var controller: null; "
                             "MomentSlide { anchors.fill: parent; controller: parent.controller; "
                             "page: ({}); slide: ({view: 'image', source: '" +
                                 QUrl::fromLocalFile(picture).toString().toUtf8() + "'}) } }",
                             {400, 800});
        scene.root()->setProperty("controller", QVariant::fromValue(&controller));
        QQuickItem* zoom = nullptr;
        QTRY_VERIFY((zoom = scene.item(u"momentZoom"_s)));
        QPointingDevice* fingers = QTest::createTouchDevice();
        // Each gap is the distance of one finger from the centre, not between the two. With 40 and
        // 100 the fingers go from x 160 and 240 to x 100 and 300, so their distance grows from 80
        // to 200, which is 2.5 times.
        const auto pinch = [&](int fromGap, int toGap) {
            const QPoint centre(200, 400);
            // The touch sequence is a temporary that sends its points when the statement ends, so
            // both fingers go out in one event. Split into two statements, they would land one
            // after the other.
            QTest::touchEvent(&scene.window(), fingers)
                .press(0, centre - QPoint(fromGap, 0))
                .press(1, centre + QPoint(fromGap, 0));
            for (int step = 1; step <= 10; ++step) {
                // Whole-number steps: 46 after the first one and exactly 100 after the tenth, so
                // the release happens where the last move left the fingers.
                const int gap = fromGap + (toGap - fromGap) * step / 10;
                QTest::touchEvent(&scene.window(), fingers)
                    .move(0, centre - QPoint(gap, 0))
                    .move(1, centre + QPoint(gap, 0));
                // Lets the event loop run between the moves, so the zoom is updated step by step.
                QTest::qWait(10);
            }
            QTest::touchEvent(&scene.window(), fingers)
                .release(0, centre - QPoint(toGap, 0))
                .release(1, centre + QPoint(toGap, 0));
        };
        // The width of the content measured against the width of the view: 1 means that the
        // picture's page just fills it.
        const auto factor = [&] { return zoom->property("contentWidth").toReal() / zoom->width(); };

        pinch(40, 100);
        // The check is a range and not the exact 2.5 of the fingers, since part of their travel
        // can be used up before the pinch is recognised.
        QVERIFY2(factor() > 1.5 && factor() <= 4, qPrintable(QString::number(factor())));
        QVERIFY(zoom->property("interactive").toBool());
    }

    // A text drop's texts draw in the family stored with them, or in its bundled stand-in,
    // not in a fallback face.
    void canvasTextsDrawInTheirFamilies()
    {
        // Each pair is the stored family and the family it must be drawn in. InstagramSans goes to
        // Inter, Billabong and LolytaScript go to Pacifico, and FjallaOne is the same face under a
        // name with a space.
        const QList<std::pair<QString, QString>> faces{
            {u"Inter"_s, u"Inter"_s},          {u"Poppins"_s, u"Poppins"_s},
            {u"Oswald"_s, u"Oswald"_s},        {u"InstagramSans"_s, u"Inter"_s},
            {u"Billabong"_s, u"Pacifico"_s},   {u"Pacifico"_s, u"Pacifico"_s},
            {u"FjallaOne"_s, u"Fjalla One"_s}, {u"LolytaScript"_s, u"Pacifico"_s}};
        QVariantList elements;
        // Each text is its own family name, so the drawn texts are all different and can be looked
        // up by family afterwards. The eight texts are spread from y 0.1 to y 0.8.
        for (qsizetype i = 0; i < faces.size(); ++i)
            elements.append(
                QVariantMap{{u"type"_s, u"text"_s},
                            {u"x"_s, 0.5},
                            {u"y"_s, 0.1 + 0.1 * double(i)},
                            {u"z"_s, 50 + i},
                            {u"data"_s, QVariantMap{{u"text"_s, faces[i].first},
                                                    {u"fontFamily"_s, faces[i].first}}}});
        // The stored elements go through the same canvasItems function that the application
        // offers, so the test covers that conversion as well as the drawing.
        const QVariantMap page{
            {u"canvasItems"_s, moment::canvasItems(QVariantMap{{u"elements"_s, elements}})},
            {u"canvasWidth"_s, 360},
            {u"canvasHeight"_s, 640}};
        moment::MomentWatchController controller;
        test::QmlScene scene("Item { anchors.fill: parent; property var controller: null; "
                             "property var page: ({}); MomentCanvas { anchors.fill: parent; "
                             "controller: parent.controller; page: parent.page } }",
                             {400, 800});
        scene.root()->setProperty("controller", QVariant::fromValue(&controller));
        // The page is made in C++ and cannot be written into the QML text, so it is handed over
        // through a property once the scene exists.
        scene.root()->setProperty("page", page);
        QQuickItem* stage = nullptr;
        QTRY_VERIFY((stage = scene.item(u"momentStage"_s)));
        QHash<QString, QString> drawn;
        // Walks down the visual children and calls itself for each one, which is why it is a
        // std::function and not an auto lambda.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            // The class is matched by name because QQuickText has no public header. QFontInfo
            // gives the family really used for drawing, while QFont would only repeat the family
            // asked for and so hide a fallback.
            if (item->inherits("QQuickText"))
                drawn.insert(item->property("text").toString(),
                             QFontInfo(item->property("font").value<QFont>()).family());
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        // The comma runs the walk again on each retry. A text found before is overwritten with its
        // present font, and the wait ends once all eight texts have been seen.
        QTRY_VERIFY((collect(stage), drawn.size() >= faces.size()));
        // A text that was not found gives an empty family, which differs from the expected one, so
        // a missing text fails like a wrong face.
        for (const auto& [family, face] : faces)
            QVERIFY2(drawn.value(family) == face,
                     qPrintable(family + u" draws in "_s + drawn.value(family)));
    }

    // A single-file drop of a table (stored with the kind "image", as every file drop that is
    // not a video) shows the file card with "View" and "Download", not a picture.
    void tableDropOpensInTheFileViewer()
    {
        test::FakeHttpServer server([](const test::FakeHttpServer::Request&) {
            return test::FakeHttpServer::Reply{200, "month,total\nMay,12\n", 0, "text/csv"};
        });
        const QString url = server.origin() + u"/stories/files/k1/budget.csv"_s;
        test::QmlScene scene(R"(MomentWatchScreen { services: sceneServices; entries: [
            {momentId: "moment-budget", mediaUrl: ")" +
                                 url.toUtf8() + R"("}] })",
                             {400, 800});
        auto* controller =
            scene.root()->property("controller").value<moment::MomentWatchController*>();
        // Waits up to ten seconds, longer than the usual limit of these macros, because the drop's
        // details arrive asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(controller->current().value(u"hasDetails"_s).toBool(), 10000);
        // The kind stays "image" although the file card is shown, so the kind alone cannot be what
        // selects the view.
        QCOMPARE(controller->current().value(u"kind"_s).toString(), u"image"_s);
        QQuickItem* view = nullptr;
        QTRY_VERIFY((view = scene.item(u"momentFileView"_s)) && view->isVisible());
        QVERIFY(scene.item(u"momentFileDownload"_s)->isVisible());
        // Checked last, when the file card is already visible; earlier, a missing picture view
        // could just mean that the slide was not built yet.
        QVERIFY(!scene.item(u"momentZoom"_s));
    }

    // "View more" under a locked drop's long title opens the title and info sheet, by mouse and
    // by the accessibility action, in a narrow and a wide window.
    void lockedTitleViewMore_data()
    {
        // The second column picks the way in: true clicks the link, false triggers it through its
        // accessibility interface.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("mouse");
        QTest::newRow("narrow, mouse") << QSize(420, 820) << true;
        QTest::newRow("wide, mouse") << QSize(1400, 900) << true;
        QTest::newRow("narrow, accessibility") << QSize(420, 820) << false;
    }
    void lockedTitleViewMore()
    {
        QFETCH(QSize, size);
        QFETCH(bool, mouse);
        const QByteArray title = "Harbour lights over the quiet water, and the long walk home";
        // The address carries the lock marker with a limit of 3, which is what makes this drop a
        // locked one. The title has to be long enough for "View more" to appear at both window
        // sizes.
        test::QmlScene scene(
            R"(MomentWatchScreen { services: sceneServices; entries: [
            {momentId: "locked-drop", inDropTitle: ")" +
                title + R"(", mediaUrl: "https://x.test/a.png?mock_locked=true&limit=3"}] })",
            size);
        QQuickItem* more = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((more = scene.item(u"lockViewMore"_s)) && more->isVisible(),
                                 10000);
        QObject* sheet = scene.root()->findChild<QObject*>(u"lockTitleSheet"_s);
        QVERIFY(sheet);
        // The sheet exists from the start but is hidden, so its opening later can only come from
        // the action under test.
        QVERIFY(!sheet->property("visible").toBool());
        if (mouse) {
            scene.click(more);
        } else {
            // Presses the link without a pointer event, as a screen reader would. The name and the
            // press action are checked first, because a screen reader user depends on both.
            QAccessibleInterface* link = QAccessible::queryAccessibleInterface(more);
            QVERIFY(link);
            QCOMPARE(link->text(QAccessible::Name), u"View more"_s);
            QVERIFY(link->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
            link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The whole title shows in the sheet.
        bool whole = false;
        // Searches all items inside the sheet. One without a text property yields an empty string,
        // so it simply does not match.
        for (QQuickItem* text :
             sheet->property("contentItem").value<QQuickItem*>()->findChildren<QQuickItem*>())
            whole = whole || text->property("text").toString() == QString::fromUtf8(title);
        QVERIFY(whole);
    }

    // Opens the link sheet, the story reader and the full text in turn by calling their QML
    // functions directly, in one scene and without the viewer around them.
    void drawers()
    {
        // The handler stores the requested message in a property, so the test can read it without
        // a spy.
        test::QmlScene scene(R"(MomentDrawers {
            id: drawers
            property string snack
            controller: MomentWatchController {}
            onSnackRequested: (text) => snack = text
        })",
                             {400, 800});
        QObject* drawers = scene.root();

        // A link stored without a scheme is not opened, and says so.
        const QVariant link =
            QVariantMap{{u"url"_s, u"example.test/x"_s}, {u"title"_s, u"Example"_s}};
        // Functions written in QML take their arguments as QVariant, so each argument has to be
        // wrapped as one for the call to find its target.
        QMetaObject::invokeMethod(drawers, "showLink", Q_ARG(QVariant, link));
        // The search starts at the window's content item, so that it also finds items shown
        // outside the item tree of the drawers object.
        QQuickItem* open = test::findItem(scene.window().contentItem(), u"momentLinkOpen"_s);
        QTRY_VERIFY(open && open->isVisible());
        scene.click(open);
        QTRY_COMPARE(drawers->property("snack").toString(),
                     u"Could not open link: example.test/x"_s);

        // The story reader with an empty story; the full text counts without separators.
        QMetaObject::invokeMethod(drawers, "showStory", Q_ARG(QVariant, QString()),
                                  Q_ARG(QVariant, QString()), Q_ARG(QVariant, QString()));
        QQuickItem* body = test::findItem(scene.window().contentItem(), u"momentReaderBody"_s);
        QTRY_VERIFY(body && body->isVisible());
        QCOMPARE(body->property("text").toString(), u"This story is empty."_s);
        // The text is longer than the 50,000 limit on purpose: the count must show its real
        // length, 120000, and not one cut to the limit.
        QMetaObject::invokeMethod(drawers, "showFullText", Q_ARG(QVariant, QString()),
                                  Q_ARG(QVariant, QString(120000, u'a')));
        QTRY_COMPARE(test::findItem(scene.window().contentItem(), u"momentReaderCount"_s)
                         ->property("text")
                         .toString(),
                     u"120000 / 50,000 characters"_s);
    }
};

// Creates the GUI application that the windows in these tests need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMomentScreen)
#include "tst_moment_screen.moc"
