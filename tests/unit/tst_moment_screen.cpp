// The moment viewer's screen in a window: the tap zones over the pages, the middle tap's
// pause, and Esc closing with the result.
#include "fake_http_server.h"
#include "qml_scene.h"
#include "screens/moment/moment_watch_controller.h"
#include "test_platform.h"

#include <QSignalSpy>
#include <QStandardPaths>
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
        QObject* body = nullptr;
        QTRY_VERIFY(
            (body = scene.window().contentItem()->findChild<QObject*>(u"fileViewerBody"_s)));
        QTRY_VERIFY(scene.window().contentItem()->findChild<QObject*>(u"fileViewerTitle"_s));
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
