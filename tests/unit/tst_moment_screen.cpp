// The moment viewer's screen in a window: the tap zones over the pages, the middle tap's
// pause, Esc closing with the result, and mouse swipes moving the page and item pagers.
#include "fake_http_server.h"
#include "features/moments/moment_watch_controller.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

class TestMomentScreen : public QObject
{
    Q_OBJECT

    // The theme the pieces draw with follows the application's theme setting.
    std::unique_ptr<korvantis::test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        korvantis::Application::prepareUiRuntime();
        m_app = std::make_unique<korvantis::test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void tapsAndEscape()
    {
        // Two drops without a locator: loading pages, nothing to fetch.
        test::QmlScene scene(R"(MomentWatchScreen { entries: [{mediaUrl: ""}, {mediaUrl: ""}] })",
                             {400, 800});
        auto* controller =
            scene.root()->property("controller").value<moment::MomentWatchController*>();
        QVERIFY(controller);
        QQuickItem* player = scene.item(u"momentPlayer"_s);
        QVERIFY(player);
        const QPointF origin = player->mapToScene({0, 0});
        const auto at = [&](double fraction) {
            return QPoint(int(origin.x() + fraction * player->width()),
                          int(origin.y() + 0.6 * player->height()));
        };

        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.9));
        QTRY_COMPARE(controller->currentIndex(), 1);
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.5));
        QTRY_VERIFY(controller->paused());
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(0.1));
        QTRY_COMPARE(controller->currentIndex(), 0);

        QSignalSpy closed(scene.root(), SIGNAL(closeRequested()));
        scene.root()->forceActiveFocus();
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
    }

    // With the caption sheet open, Escape closes the sheet and leaves the viewer; the next
    // Escape closes the viewer.
    void escapeClosesTheCaptionFirst()
    {
        test::QmlScene scene(
            R"(MomentWatchScreen { entries: [{mediaUrl: "", inDropTitle: "Low tide at six"}] })",
            {400, 800});
        QSignalSpy closed(scene.root(), SIGNAL(closeRequested()));
        QQuickItem* caption = nullptr;
        QTRY_VERIFY((caption = scene.item(u"momentCaption"_s)) && caption->isVisible());
        scene.click(caption);
        QObject* sheet = scene.root()->findChild<QObject*>(u"momentCaptionDrawer"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());

        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(closed.size(), 0);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
    }

    // A swipe moves the page pager to the next drop; on a drop of several items it moves the
    // item pager and the drop stays; the pictures around the current drop are held warm.
    void swipesMoveThePagers()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"first.png"_s);
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        test::QmlScene scene(R"(MomentWatchScreen { entries: [
            {mediaUrl: ")" + picture.toUtf8() +
                                 R"("},
            {mediaUrl: "", metadata: {items: [{filename: "one"}, {filename: "two"}]}}] })",
                             {400, 800});
        auto* controller =
            scene.root()->property("controller").value<moment::MomentWatchController*>();
        QQuickItem* player = scene.item(u"momentPlayer"_s);
        QVERIFY(controller && player);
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
        const auto settled = [&](QQuickItem* pager) {
            QTRY_VERIFY(!pager->property("moving").toBool());
        };
        QQuickItem* warm = test::findItem(scene.window().contentItem(), u"momentWarmImage"_s);
        QVERIFY(warm);
        QCOMPARE(warm->property("source").toUrl(), QUrl::fromLocalFile(picture));

        swipe(0.8, 0.15);
        settled(pages);
        QTRY_COMPARE(controller->currentIndex(), 1);
        QQuickItem* items = nullptr;
        QTRY_VERIFY((items = scene.item(u"momentItemPager"_s)));
        swipe(0.8, 0.15);
        settled(items);
        QTRY_COMPARE(items->property("currentIndex").toInt(), 1);
        QCOMPARE(controller->currentIndex(), 1);
        swipe(0.15, 0.8);
        settled(items);
        QTRY_COMPARE(items->property("currentIndex").toInt(), 0);
        QCOMPARE(controller->currentIndex(), 1);
        // The picture of a local file loaded, on its page and in the image cache.
        const QStringList failed = scene.warnings().filter(u"Image"_s);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
    }

    // A file drop's "View" fetches the file into the preview cache and shows it in the file
    // viewer over the drop.
    void fileCardViewOpensTheViewer()
    {
        test::FakeHttpServer server([](const test::FakeHttpServer::Request&) {
            return test::FakeHttpServer::Reply{200, "Meetup notes\nBring snacks.", 0, "text/plain"};
        });
        moment::MomentWatchController controller;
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
        QTRY_VERIFY((body = scene.root()->findChild<QObject*>(u"fileViewerBody"_s)));
        QTRY_VERIFY(scene.root()->findChild<QObject*>(u"fileViewerTitle"_s));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().url.path(), u"/notes.txt"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    void drawers()
    {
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
        QMetaObject::invokeMethod(drawers, "showLink", Q_ARG(QVariant, link));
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
        QMetaObject::invokeMethod(drawers, "showFullText", Q_ARG(QVariant, QString()),
                                  Q_ARG(QVariant, QString(120000, u'a')));
        QTRY_COMPARE(test::findItem(scene.window().contentItem(), u"momentReaderCount"_s)
                         ->property("text")
                         .toString(),
                     u"120000 / 50,000 characters"_s);
    }
};

QTEST_MAIN(TestMomentScreen)
#include "tst_moment_screen.moc"
