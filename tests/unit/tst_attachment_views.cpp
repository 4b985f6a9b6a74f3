/*
 * Shows the media viewer, the video player and the file card as live QML scenes and checks their
 * texts, buttons and dialogs after simulated input. A scene is built from inline QML, its items
 * are looked up by objectName, and the shown and wheel helpers cover visibility and zooming.
 * Callbacks in the viewer's scene append to a list on the root item, which the test reads back.
 * One application object serves the tests, from before the first until after the last.
 */
#include "qml_scene.h"
#include "test_platform.h"

#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Three pictures from the program's resources and what each action received.
const QByteArray ViewerScene = R"(
Item {
    property var received: []
    ChatMediaViewerScreen {
        objectName: "viewer"
        anchors.fill: parent
        urls: ["qrc:/korvantis/assets/3.png", "qrc:/korvantis/assets/5.png",
               "qrc:/korvantis/assets/6.png"]
        initialIndex: 2
        saveCallback: url => parent.received = parent.received.concat(["save " + url])
        replyCallback: url => parent.received = parent.received.concat(["reply " + url])
    }
})";

// Null counts as not shown, so the negative checks hold for a hidden item as well as for none.
// isVisible() also turns false when a parent is hidden.
bool shown(QQuickItem* item)
{
    return item && item->isVisible();
}

// Sends one wheel step to the window at the given point. sendEvent delivers it before returning,
// so the caller can compare the scale right after its loop; a positive delta zooms in, a negative
// one out.
void wheel(QQuickWindow& window, QPoint at, int delta)
{
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &event);
}

} // namespace

class TestAttachmentViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // The actions get the page shown and leave the viewer open; absent callbacks hide theirs.
    void viewerActionsAndCounter()
    {
        test::QmlScene scene(ViewerScene);
        QQuickItem* heading = scene.item(u"mediaHeading"_s);
        // The index counts from zero and the heading from one: initialIndex 2 of three urls reads
        // 3 / 3.
        QTRY_COMPARE(heading->property("text").toString(), u"3 / 3"_s);
        QVERIFY(shown(scene.item(u"mediaActionSave"_s)));
        QVERIFY(shown(scene.item(u"mediaActionReply"_s)));
        QVERIFY(!shown(scene.item(u"mediaActionForward"_s)));
        QVERIFY(!shown(scene.item(u"mediaActionPin"_s)));

        scene.click(scene.item(u"mediaActionSave"_s));
        QCOMPARE(scene.root()->property("received").toStringList(),
                 QStringList{u"save qrc:/korvantis/assets/6.png"_s});

        // Setting the pager's index stands in for a swipe. The heading is awaited before the
        // click, so that the reply concerns the first page, 3.png, and no longer 6.png.
        scene.item(u"mediaPager"_s)->setProperty("currentIndex", 0);
        QTRY_COMPARE(heading->property("text").toString(), u"1 / 3"_s);
        scene.click(scene.item(u"mediaActionReply"_s));
        QCOMPARE(scene.root()->property("received").toStringList().constLast(),
                 u"reply qrc:/korvantis/assets/3.png"_s);
        QVERIFY(shown(scene.item(u"viewer"_s)));
        QVERIFY(scene.warnings().isEmpty());
    }

    void viewerZoomStopsAtItsLimits()
    {
        test::QmlScene scene(ViewerScene);
        QTRY_VERIFY(scene.item(u"mediaImage"_s));
        QQuickItem* image = nullptr;
        // More than one page may hold an image item at a time, so the one of the opening page,
        // index 2, is picked by its file name.
        for (QQuickItem* candidate : scene.items(u"mediaImage"_s)) {
            if (candidate->property("source").toString().endsWith(u"6.png"_s))
                image = candidate;
        }
        QVERIFY(image);
        const QPoint centre = scene.centre(image);
        // More steps than are needed to reach the upper limit; the surplus ones must leave the
        // scale at exactly 4.0. The loop below does the same downwards and ends at 0.8, a little
        // smaller than the unscaled picture.
        for (int i = 0; i < 30; ++i)
            wheel(scene.window(), centre, 120);
        QCOMPARE(image->scale(), 4.0);
        for (int i = 0; i < 40; ++i)
            wheel(scene.window(), centre, -120);
        QCOMPARE(image->scale(), 0.8);
    }

    void viewerPlaceholders()
    {
        // A single address that cannot be loaded: the page gives the reason and the heading shows
        // the title instead of a counter. The save action is hidden because no callback is set.
        test::QmlScene missing(
            "ChatMediaViewerScreen { urls: [\"/nonexistent/photo.jpg\"]; title: \"Album\" }");
        QTRY_VERIFY(shown(missing.item(u"imageFailedText"_s)));
        QCOMPARE(missing.item(u"imageFailedText"_s)->property("text").toString(),
                 u"Failed to load local file"_s);
        QCOMPARE(missing.item(u"mediaHeading"_s)->property("text").toString(), u"Album"_s);
        QVERIFY(!shown(missing.item(u"mediaActionSave"_s)));

        // With no urls there is no page to fail, so a text of its own appears and the heading goes
        // too, unlike with the broken picture above.
        test::QmlScene empty("ChatMediaViewerScreen { urls: [] }");
        QVERIFY(shown(empty.item(u"noMediaText"_s)));
        QVERIFY(!shown(empty.item(u"mediaHeading"_s)));
    }

    // Without a video the view buffers; a tap shows the controls, the chip cycles the speed.
    void videoControls()
    {
        test::QmlScene scene("ExoVideoPlayer { services: sceneServices; url: \"\" }");
        QQuickItem* controls = scene.item(u"videoControls"_s);
        QVERIFY(shown(scene.item(u"videoSpinner"_s)));
        QVERIFY(!shown(controls));
        // The click goes to the view itself, since the controls are still hidden and cannot be
        // clicked.
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(50, 100));
        QTRY_VERIFY(shown(controls));
        QCOMPARE(scene.item(u"videoTime"_s)->property("text").toString(), u"00:00 / 00:00"_s);
        QQuickItem* chip = scene.item(u"videoSpeedChip"_s);
        scene.click(chip);
        // The chip's text belongs to its contentItem, not to the chip. One tap moves it on to
        // 1.25x.
        QCOMPARE(chip->property("contentItem").value<QQuickItem*>()->property("text").toString(),
                 u"1.25x"_s);
        QVERIFY(scene.warnings().isEmpty());
    }

    void fileCardDialogs()
    {
        test::QmlScene scene("FileMessage { services: sceneServices; message: ({}); filename: "
                             "\"notes.xyz\"; url: \"https://x.test/n\" }");
        auto* card = scene.root();
        // Dialogs live in the window's overlay, outside the card's item tree.
        const auto overlayItem = [&scene](const QString& name) {
            return test::findItem(scene.window().contentItem(), name);
        };
        // Raises the signal through the meta-object, as if no program had been found for the file,
        // so the test does not depend on what the desktop has installed.
        QMetaObject::invokeMethod(card->property("fileState").value<QObject*>(),
                                  "noAppDialogRequested", Q_ARG(QString, u"xyz"_s));
        QTRY_VERIFY(shown(overlayItem(u"noAppText"_s)));
        QCOMPARE(overlayItem(u"noAppText"_s)->property("text").toString(),
                 u"Your device doesn't have an app that can open .xyz files."_s);
        QCOMPARE(overlayItem(u"noAppTip"_s)->property("text").toString(),
                 u"Try installing:\nTry installing a file manager like Files by Google"_s);
        // The badge belongs to the card itself and takes its text from the file name: notes.xyz
        // gives XYZ.
        QCOMPARE(scene.item(u"fileKindBadge"_s)->property("text").toString(), u"XYZ"_s);
    }
};

QTEST_MAIN(TestAttachmentViews)
#include "tst_attachment_views.moc"
