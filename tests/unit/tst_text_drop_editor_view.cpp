// The text-drop editor's screen under real mouse input: moving a layer, resizing and turning it
// by a corner handle, drawing and erasing, the footer at both widths, the introduction, the
// discard question and "Next" into the share screen.
#include "control_names.h"
#include "fake_http_server.h"
#include "features/creation/text_drop_editor_state.h"
#include "features/creation/text_drop_layers.h"
#include "features/creation/text_drop_rules.h"
#include "qml_scene.h"
#include "settings_context.h"
#include "test_platform.h"

#include <QFontInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTransform>
#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Presses at from, moves in steps to to, and releases there.
void dragMouse(QQuickWindow& window, QPoint from, QPoint to, int steps = 10)
{
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(&window, from + (to - from) * step / steps, 5);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to, 5);
}

} // namespace

class TestTextDropEditorView : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestApplication> m_app;

    static TextDropEditorState* stateOf(test::QmlScene& scene)
    {
        return scene.root()->property("canvasState").value<TextDropEditorState*>();
    }

    // Anything shown in the window, popups included.
    static QQuickItem* shown(test::QmlScene& scene, const QString& name)
    {
        QQuickItem* item = test::findItem(scene.window().contentItem(), name);
        return item && item->isVisible() ? item : nullptr;
    }

    // Closes the story-mode introduction, shown on the first opening only.
    static void passIntro(test::QmlScene& scene)
    {
        QQuickItem* gotIt = shown(scene, u"textDropIntroGotIt"_s);
        if (gotIt && gotIt->isVisible())
            scene.click(gotIt);
        QTRY_VERIFY(!scene.find<QObject>(u"textDropIntroDialog"_s)->property("visible").toBool());
    }

    // The point of the canvas (canvas coordinates) in the window.
    static QPoint onCanvas(test::QmlScene& scene, QPointF point)
    {
        QQuickItem* canvas = scene.item(u"textDropCanvas"_s);
        return canvas->mapToScene(point).toPoint();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The editor looks for a cover in the music catalogue, an outside service: only the test
        // that fakes it reaches one.
        qputenv("ITUNES_HOST", "http://127.0.0.1:9");
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void moveResizeDrawErase()
    {
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices; canvasBgColor: 3 }",
                             {420, 820});
        QVERIFY(scene.find<QObject>(u"textDropIntroDialog"_s));
        QTRY_VERIFY(scene.find<QObject>(u"textDropIntroDialog"_s)->property("visible").toBool());
        passIntro(scene);
        TextDropEditorState* state = stateOf(scene);
        QVERIFY(state);
        QTRY_VERIFY(state->canvasSize().width() > 0);
        const QSizeF canvas = state->canvasSize();
        const QPointF centre(canvas.width() / 2, canvas.height() / 2);

        // A sticker (its picture never loads here) over the centre, then a text above it.
        state->addSticker(u"https://stickers.invalid/a.gif"_s);
        QVERIFY(state->addTextLayer({{u"text"_s, u"Hello"_s}, {u"fontFamily"_s, u"Poppins"_s}}));
        QCOMPARE(state->selectedIndex(), 0);
        scene.click(scene.item(u"textDropHintClose"_s));
        QTRY_VERIFY(!scene.item(u"textDropGestureHint"_s)->isVisible());

        // Dragging the text moves it by the drag relative to the canvas.
        dragMouse(scene.window(), onCanvas(scene, centre),
                  onCanvas(scene, centre + QPointF(60, -80)));
        QCOMPARE(state->selectedIndex(), 0);
        QVERIFY(std::abs(state->layers().at(0).x - (0.5 + 60 / canvas.width())) < 0.01);
        QVERIFY(std::abs(state->layers().at(0).y - (0.5 - 80 / canvas.height())) < 0.01);

        // The sticker, now uncovered: its bottom-right handle, dragged twice as far out from the
        // centre and a quarter turn on, doubles it and turns it.
        const QPointF handle = centre + QPointF(96, 96);
        dragMouse(scene.window(), onCanvas(scene, handle),
                  onCanvas(scene, centre + QPointF(-192, 192)));
        QCOMPARE(state->selectedIndex(), 1);
        const creation::EditorLayer& sticker = state->layers().at(1);
        QVERIFY2(std::abs(sticker.scale - 2) < 0.03, qPrintable(QString::number(sticker.scale)));
        QVERIFY(std::abs(sticker.rotation - M_PI / 2) < 0.03);

        // "Remove" takes the selected layer away.
        scene.click(scene.item(u"textDropRemove"_s));
        QCOMPARE(state->layerCount(), 1);
        QCOMPARE(state->selectedIndex(), -1);

        // Draw a stroke across the lower canvas, then erase through its middle.
        scene.click(scene.item(u"textDropBrush"_s));
        QVERIFY(state->drawMode());
        const double low = canvas.height() - 90;
        dragMouse(scene.window(), onCanvas(scene, {40, low}),
                  onCanvas(scene, {canvas.width() - 40, low}));
        QCOMPARE(state->strokeCount(), 1);
        const int drawn = int(state->strokes().at(0).points.size());
        QVERIFY(drawn >= 2 && drawn <= 11);
        scene.click(scene.item(u"textDropEraser"_s));
        QVERIFY(state->eraser());
        // The eraser goes across the line between recorded points: the line is cut in two,
        // with a gap the eraser's width.
        dragMouse(scene.window(), onCanvas(scene, {canvas.width() / 2, low - 40}),
                  onCanvas(scene, {canvas.width() / 2, low + 40}));
        QCOMPARE(state->strokeCount(), 2);
        const double radius = creation::eraserRadius(state->brushSize());
        QVERIFY(std::abs(state->strokes().at(0).points.last().x() - (canvas.width() / 2 - radius)) <
                1.5);
        QVERIFY(std::abs(state->strokes().at(1).points.first().x() -
                         (canvas.width() / 2 + radius)) < 1.5);
        scene.click(scene.item(u"textDropUndo"_s));
        QCOMPARE(state->strokeCount(), 1);

        scene.shoot(u"text-drop-editor"_s);
        const QStringList unnamed = test::unnamedControls(&scene.window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    }

    // A text long enough to wrap spans the canvas less its margins; its corner dots, drawn near
    // the canvas's edges, resize it from every corner.
    void wrappedTextCornerDots()
    {
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices }", {390, 844});
        passIntro(scene);
        scene.click(scene.item(u"textDropHintClose"_s));
        TextDropEditorState* state = stateOf(scene);
        QTRY_VERIFY(state->canvasSize().width() > 0);
        const QSizeF canvas = state->canvasSize();
        QVERIFY(state->addTextLayer({{u"text"_s, u"Harbour lights over the quiet water tonight"_s},
                                     {u"fontFamily"_s, u"Oswald"_s}}));
        const QRectF bounds = state->boundsOf(0);
        QCOMPARE(bounds.width(), canvas.width() - 40);
        const QRectF frame = bounds.adjusted(-8, -8, 8, 8);
        const QList<creation::EditorLayer> original = state->layers();
        const QPointF centre = bounds.center();
        // Unturned, then turned a little as a corner drag leaves it: each dot is pressed where it
        // is seen on the window, and a drag halfway towards the centre halves the layer.
        for (const double rotation : {0.0, 0.25}) {
            QList<creation::EditorLayer> layers = original;
            layers[0].rotation = rotation;
            const QTransform turn = QTransform()
                                        .translate(centre.x(), centre.y())
                                        .rotateRadians(rotation)
                                        .translate(-centre.x(), -centre.y());
            int pressed = 0;
            for (const QPointF& corner :
                 {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()}) {
                // Turned, two of the dots lie past the canvas's edges, where nobody reaches.
                const QPointF dot = turn.map(corner);
                if (!QRectF(QPointF(), canvas).contains(dot))
                    continue;
                ++pressed;
                // A tap on its middle selects it and shows its dots.
                state->setLayers(layers);
                QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, onCanvas(scene, centre));
                QCOMPARE(state->selectedIndex(), 0);
                const QString where =
                    u"rotation %1, dot at %2,%3"_s.arg(rotation).arg(dot.x()).arg(dot.y());
                QTRY_COMPARE(scene.window().grabWindow().pixelColor(onCanvas(scene, dot)),
                             QColor(Qt::white));
                dragMouse(scene.window(), onCanvas(scene, dot),
                          onCanvas(scene, dot + (centre - dot) / 2));
                QVERIFY2(state->selectedIndex() == 0, qPrintable(where));
                const double scale = state->layers().at(0).scale;
                QVERIFY2(std::abs(scale - 0.5) < 0.03,
                         qPrintable(where + u": scale "_s + QString::number(scale)));
            }
            QVERIFY(pressed >= 2);
        }
    }

    // The eraser drawn across the middle of a line cuts a gap into what is on the window, for a
    // line drawn in many steps and for a straight one of two points.
    void eraserCutsPixels_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("ten steps") << 10;
        QTest::newRow("two points") << 1;
    }
    void eraserCutsPixels()
    {
        QFETCH(int, steps);
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices; canvasBgColor: 1 }",
                             {420, 820});
        passIntro(scene);
        scene.click(scene.item(u"textDropHintClose"_s));
        TextDropEditorState* state = stateOf(scene);
        QTRY_VERIFY(state->canvasSize().width() > 0);
        const QSizeF canvas = state->canvasSize();
        scene.click(scene.item(u"textDropBrush"_s));
        QVERIFY(state->drawMode());
        const double low = canvas.height() - 90;
        dragMouse(scene.window(), onCanvas(scene, {40, low}),
                  onCanvas(scene, {canvas.width() - 40, low}), steps);
        QCOMPARE(state->strokeCount(), 1);
        if (steps == 1)
            QCOMPARE(state->strokes().at(0).points.size(), 2);

        const QPoint middle = onCanvas(scene, {canvas.width() / 2, low});
        const QPoint beside = onCanvas(scene, {canvas.width() / 2 - 60, low});
        const QPoint ground = onCanvas(scene, {canvas.width() / 2, low - 30});
        // The dark background is a faint gradient: near its colour counts as bare.
        const QRgb background = scene.window().grabWindow().pixel(ground);
        QVERIFY(qGray(background) < 128);
        const auto bare = [&](QRgb pixel) {
            return std::abs(qRed(pixel) - qRed(background)) <= 4 &&
                   std::abs(qGreen(pixel) - qGreen(background)) <= 4 &&
                   std::abs(qBlue(pixel) - qBlue(background)) <= 4;
        };
        QTRY_VERIFY(qGray(scene.window().grabWindow().pixel(middle)) > 200);

        scene.click(scene.item(u"textDropEraser"_s));
        QVERIFY(state->eraser());
        dragMouse(scene.window(), onCanvas(scene, {canvas.width() / 2, low - 40}),
                  onCanvas(scene, {canvas.width() / 2, low + 40}));
        QCOMPARE(state->strokeCount(), 2);
        QTRY_VERIFY(bare(scene.window().grabWindow().pixel(middle)));
        const QImage shot = scene.window().grabWindow();
        // The gap is the eraser's width less the round ends; beyond it the line is whole.
        const int gap = int(2 * creation::eraserRadius(state->brushSize()) - state->brushSize());
        for (int dx = -gap / 2 + 1; dx < gap / 2; ++dx)
            QVERIFY2(bare(shot.pixel(middle + QPoint(dx, 0))), qPrintable(u"lit at %1"_s.arg(dx)));
        QVERIFY(qGray(shot.pixel(beside)) > 200);
    }

    // The layers are kept as a picture and the selection drawn over it: selecting and clearing
    // the selection shows and hides the frame, and a moved layer leaves its old place.
    void selectionOverKeptLayers()
    {
        test::QmlScene scene("Rectangle { color: \"black\"; property alias state: canvasState\n"
                             "  TextDropEditorState { id: canvasState }\n"
                             "  TextDropLayersView { anchors.fill: parent; editor: canvasState } }",
                             {300, 300});
        auto* state = scene.root()->property("state").value<TextDropEditorState*>();
        QVERIFY(state);
        state->setCanvasSize({300, 300});
        QVERIFY(state->addTextLayer({{u"text"_s, u"WWWW"_s}, {u"fontFamily"_s, u"Poppins"_s}}));
        QCOMPARE(state->selectedIndex(), 0);
        const QRectF box = state->geometryOf(0).bounds;
        const QPoint corner =
            box.adjusted(-creation::SelectionFrameMargin, -creation::SelectionFrameMargin, 0, 0)
                .topLeft()
                .toPoint();
        const auto litIn = [](const QImage& image, const QRect& area) {
            int lit = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    lit += qGray(image.pixel(x, y)) > 128;
            return lit;
        };
        QImage shot = scene.window().grabWindow();
        QCOMPARE(shot.pixelColor(corner), QColor(Qt::white));
        QVERIFY(litIn(shot, box.toRect()) > 20);

        // A press beside the layer clears the selection: the frame goes, the text stays.
        state->press(5, 5);
        state->release(5, 5);
        QCOMPARE(state->selectedIndex(), -1);
        shot = scene.window().grabWindow();
        QVERIFY(qGray(shot.pixel(corner)) < 128);
        QVERIFY(litIn(shot, box.toRect()) > 20);

        // Dragged down by 100: nothing is left where it was.
        const QPointF centre = box.center();
        state->press(centre.x(), centre.y());
        for (int step = 1; step <= 10; ++step)
            state->drag(centre.x(), centre.y() + 10 * step);
        state->release(centre.x(), centre.y() + 100);
        shot = scene.window().grabWindow();
        QCOMPARE(litIn(shot, box.toRect()), 0);
        QVERIFY(litIn(shot, box.translated(0, 100).toRect()) > 20);
    }

    void footerWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("379") << 379 << true;
        QTest::newRow("380") << 380 << false;
    }
    void footerWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices }", {width, 700});
        passIntro(scene);
        QCOMPARE(scene.item(u"textDropMenu"_s)->isVisible(), narrow);
        QCOMPARE(scene.item(u"textDropMedia"_s)->isVisible(), !narrow);
        QCOMPARE(scene.item(u"textDropMusic"_s)->isVisible(), !narrow);
        scene.shoot(u"text-drop-footer"_s);
        if (narrow) {
            scene.click(scene.item(u"textDropMenu"_s));
            QTRY_VERIFY(shown(scene, u"textDropDrawerMusic"_s));
            QVERIFY(shown(scene, u"textDropDrawerMedia"_s));
        }
    }

    void discardAndNext()
    {
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices; communityId: \"c1\"; "
                             "communityName: \"Club\" }",
                             {420, 820});
        passIntro(scene);
        TextDropEditorState* state = stateOf(scene);
        QVERIFY(state->addTextLayer({{u"text"_s, u"Kept"_s}, {u"fontFamily"_s, u"Oswald"_s}}));
        QSignalSpy finished(scene.root(), SIGNAL(finished(QVariant)));

        // The discard question; "Cancel" keeps the editor.
        scene.click(scene.item(u"textDropBack"_s));
        QTRY_VERIFY(shown(scene, u"textDropDiscardCancel"_s));
        scene.click(shown(scene, u"textDropDiscardCancel"_s));
        QTRY_VERIFY(!scene.find<QObject>(u"textDropDiscardDialog"_s)->property("visible").toBool());
        QCOMPARE(finished.size(), 0);

        // "Next" opens the share screen with the canvas; leaving it keeps every layer.
        scene.click(scene.item(u"textDropNext"_s));
        QTRY_VERIFY(shown(scene, u"communityMomentShareScreen"_s));
        QCOMPARE(scene.root()->property("isSaving").toBool(), true);
        QQuickItem* share = shown(scene, u"communityMomentShareScreen"_s);
        const QVariantMap payload = share->property("editorPayload").toMap();
        QCOMPARE(payload.value(u"drop_type"_s).toString(), u"text"_s);
        QCOMPARE(payload.value(u"elements"_s).toList().size(), 1);
        QCOMPARE(share->property("communityName").toString(), u"Club"_s);
        QObject* pages = scene.find<QObject>(u"textDropPages"_s);
        QTRY_VERIFY(!pages->property("busy").toBool());
        scene.click(shown(scene, u"momentShareClose"_s));
        QTRY_COMPARE(scene.root()->property("isSaving").toBool(), false);
        QCOMPARE(state->layerCount(), 1);
        QCOMPARE(finished.size(), 0);

        QTRY_VERIFY(!pages->property("busy").toBool());
        scene.click(scene.item(u"textDropBack"_s));
        QTRY_VERIFY(shown(scene, u"textDropDiscardYes"_s));
        scene.click(shown(scene, u"textDropDiscardYes"_s));
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().isNull());
    }

    // The empty music pill shows the cover of a random song of the catalogue's trending list
    // (an outside service, faked here); a chosen song whose cover is empty shows the note.
    void randomTrendingCover()
    {
        const QString cover = u"http://127.0.0.1:9/cover.jpg"_s;
        test::FakeHttpServer catalogue([&](const test::FakeHttpServer::Request& request) {
            if (request.url.path() != u"/search"_s)
                return test::FakeHttpServer::Reply{404, "{}"};
            return test::FakeHttpServer::Reply{
                200, R"({"resultCount":1,"results":[{"trackId":5,"trackName":"Tide",)"
                     R"("artistName":"Shore","artworkUrl100":")" +
                         cover.toUtf8() + R"(","previewUrl":""}]})"};
        });
        test::SettingsContext settings({{u"ITUNES_HOST"_s, catalogue.origin()}});
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices }", {420, 820},
                             nullptr, settings.holder());
        TextDropEditorState* state = stateOf(scene);
        QTRY_COMPARE(state->randomMusicCover(), cover);
        QCOMPARE(catalogue.requests().size(), 1);
        QVERIFY(catalogue.requests().first().url.query().contains(u"term=trending"_s));
        QObject* picture = scene.find<QObject>(u"textDropMusicCover"_s);
        QCOMPARE(picture->property("source").toUrl(), QUrl(cover));

        scene.root()->setProperty("selectedMusic",
                                  QVariantMap{{u"title"_s, u"Tide"_s}, {u"cover"_s, u""_s}});
        QCOMPARE(picture->property("source").toUrl(), QUrl());
    }

    // The editor starts full screen with a back arrow; switched, it stands inset as a window with
    // a close button, which asks before the draft goes as the arrow does.
    void fullScreenSwitch()
    {
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices }", {420, 820});
        passIntro(scene);
        QVERIFY(scene.root()->property("fullScreen").toBool());
        QQuickItem* canvas = scene.item(u"textDropCanvas"_s);
        QCOMPARE(canvas->width(), 420.0);
        QVERIFY(shown(scene, u"textDropBack"_s));

        scene.click(scene.item(u"textDropFullScreen"_s));
        QVERIFY(!scene.root()->property("fullScreen").toBool());
        QTRY_VERIFY(canvas->width() < 400);
        QVERIFY(!shown(scene, u"textDropBack"_s));
        scene.click(shown(scene, u"textDropClose"_s));
        QTRY_VERIFY(shown(scene, u"textDropDiscardCancel"_s));
        scene.click(shown(scene, u"textDropDiscardCancel"_s));
        QTRY_VERIFY(!scene.find<QObject>(u"textDropDiscardDialog"_s)->property("visible").toBool());

        scene.click(scene.item(u"textDropFullScreen"_s));
        QVERIFY(scene.root()->property("fullScreen").toBool());
        QTRY_COMPARE(canvas->width(), 420.0);
        QVERIFY(shown(scene, u"textDropBack"_s));
    }

    // The song picked on the music pill goes with the drop: "Next" hands it to the share screen
    // in the editor metadata, which the drop rows store and the viewer reads.
    void pickedSongIsSaved()
    {
        QString origin;
        test::FakeHttpServer catalogue([&](const test::FakeHttpServer::Request& request) {
            if (request.url.path() != u"/search"_s)
                return test::FakeHttpServer::Reply{404, "{}"};
            return test::FakeHttpServer::Reply{
                200, R"({"resultCount":1,"results":[{"trackId":7002,"trackName":"Pier Song",)"
                     R"("artistName":"Road Band","artworkUrl100":"","previewUrl":")" +
                         origin.toUtf8() + R"(/pier.m4a"}]})"};
        });
        origin = catalogue.origin();
        test::SettingsContext settings({{u"ITUNES_HOST"_s, origin}});
        test::QmlScene scene(
            "TextDropEditorScreen { services: sceneServices; communityId: \"c1\" }", {420, 820},
            nullptr, settings.holder());
        passIntro(scene);
        QVERIFY(
            stateOf(scene)->addTextLayer({{u"text"_s, u"Tune"_s}, {u"fontFamily"_s, u"Inter"_s}}));
        scene.click(scene.item(u"textDropMusicPill"_s));
        QQuickItem* select = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((select = shown(scene, u"selectButton"_s)), 10000);
        QObject* pages = scene.find<QObject>(u"textDropPages"_s);
        QTRY_VERIFY(!pages->property("busy").toBool());
        scene.click(select);
        QTRY_VERIFY(!shown(scene, u"musicScreen"_s));
        QTRY_VERIFY(!pages->property("busy").toBool());

        scene.click(scene.item(u"textDropNext"_s));
        QTRY_VERIFY(shown(scene, u"communityMomentShareScreen"_s));
        const QVariantMap payload =
            shown(scene, u"communityMomentShareScreen"_s)->property("editorPayload").toMap();
        const QVariantMap song =
            payload.value(u"editor_metadata"_s).toMap().value(u"music"_s).toMap();
        QCOMPARE(song.value(u"title"_s).toString(), u"Pier Song"_s);
        QCOMPARE(song.value(u"artist"_s).toString(), u"Road Band"_s);
        QCOMPARE(song.value(u"preview_url"_s).toString(), origin + u"/pier.m4a"_s);
        QCOMPARE(payload.value(u"music"_s).toMap(), song);
    }

    // A stroke drawn along the canvas's edges keeps its place against the texts when the
    // full-screen switch changes the canvas, both ways, and is published where it was drawn.
    void strokesFollowTheCanvasSize()
    {
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices; communityId: "
                             "\"c1\" }",
                             {420, 820});
        passIntro(scene);
        scene.click(scene.item(u"textDropHintClose"_s));
        TextDropEditorState* state = stateOf(scene);
        QTRY_VERIFY(state->canvasSize().width() > 0);
        const QSizeF full = state->canvasSize();
        QVERIFY(state->addTextLayer({{u"text"_s, u"Edge"_s}, {u"fontFamily"_s, u"Poppins"_s}}));
        scene.click(scene.item(u"textDropBrush"_s));
        const double y = full.height() * 0.62;
        dragMouse(scene.window(), onCanvas(scene, {6, y}), onCanvas(scene, {full.width() - 6, y}));
        QCOMPARE(state->strokeCount(), 1);
        const auto fractions = [&] {
            QList<QPointF> points;
            const QSizeF size = state->canvasSize();
            for (const QPointF& point : state->strokes().at(0).points)
                points.append({point.x() / size.width(), point.y() / size.height()});
            return points;
        };
        const QList<QPointF> drawn = fractions();
        const auto same = [&](const QList<QPointF>& points) {
            if (points.size() != drawn.size())
                return false;
            for (qsizetype i = 0; i < points.size(); ++i)
                if (std::abs(points[i].x() - drawn[i].x()) > 0.002 ||
                    std::abs(points[i].y() - drawn[i].y()) > 0.002)
                    return false;
            return true;
        };

        scene.click(scene.item(u"textDropFullScreen"_s));
        QTRY_VERIFY(state->canvasSize().width() < full.width() - 40);
        QTRY_VERIFY(state->canvasSize().height() < full.height() - 20);
        QVERIFY(same(fractions()));
        // Its end still shows, inside the smaller canvas.
        const QPointF end = state->strokes().at(0).points.last();
        QVERIFY(end.x() < state->canvasSize().width());
        QTRY_VERIFY(qGray(scene.window().grabWindow().pixel(onCanvas(scene, end - QPointF(2, 0)))) >
                    200);

        scene.click(scene.item(u"textDropFullScreen"_s));
        QTRY_COMPARE(state->canvasSize(), full);
        QVERIFY(same(fractions()));

        scene.click(scene.item(u"textDropFullScreen"_s));
        QTRY_VERIFY(state->canvasSize().width() < full.width() - 40);
        scene.click(scene.item(u"textDropNext"_s));
        QTRY_VERIFY(shown(scene, u"communityMomentShareScreen"_s));
        const QVariantMap payload =
            shown(scene, u"communityMomentShareScreen"_s)->property("editorPayload").toMap();
        QList<QPointF> published;
        for (const QVariant& element : payload.value(u"elements"_s).toList()) {
            if (element.toMap().value(u"type"_s) != u"drawing"_s)
                continue;
            const QVariantList strokes =
                element.toMap().value(u"data"_s).toMap().value(u"strokes"_s).toList();
            QCOMPARE(strokes.size(), 1);
            for (const QVariant& point : strokes.first().toMap().value(u"points"_s).toList())
                published.append(
                    {point.toList().value(0).toDouble(), point.toList().value(1).toDouble()});
        }
        QVERIFY(same(published));
    }

    // Every family the editor offers draws in its own face, or its bundled stand-in: in the
    // add-text sheet's chips, in the font sheet and on the canvas.
    void fontsDrawInTheirFaces()
    {
        const QHash<QString, QString> faces{
            {u"Inter"_s, u"Inter"_s},          {u"Poppins"_s, u"Poppins"_s},
            {u"Oswald"_s, u"Oswald"_s},        {u"InstagramSans"_s, u"Inter"_s},
            {u"Billabong"_s, u"Pacifico"_s},   {u"Pacifico"_s, u"Pacifico"_s},
            {u"FjallaOne"_s, u"Fjalla One"_s}, {u"LolytaScript"_s, u"Pacifico"_s}};
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices }", {420, 820});
        passIntro(scene);
        TextDropEditorState* state = stateOf(scene);
        QCOMPARE(state->fontFamilies().size(), faces.size());
        const auto faceOf = [](QObject* item) {
            return QFontInfo(item->property("font").value<QFont>()).family();
        };

        scene.click(scene.item(u"textDropFont"_s));
        QObject* sheet = scene.find<QObject>(u"textDropFontSheet"_s);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QHash<QString, QString> rows;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            const QString family = item->property("text").toString();
            if (item->inherits("QQuickAbstractButton") && faces.contains(family) &&
                item->isVisible())
                rows.insert(family, faceOf(item));
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        QTRY_VERIFY((collect(scene.window().contentItem()), rows.size() == faces.size()));
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            QVERIFY2(it.value() == faces.value(it.key()),
                     qPrintable(it.key() + u" row draws in "_s + it.value()));
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());

        scene.click(scene.item(u"textDropAddText"_s));
        QTRY_VERIFY(shown(scene, u"fontChip"_s));
        QHash<QString, QString> chips;
        const std::function<void(QQuickItem*)> chipsIn = [&](QQuickItem* item) {
            if (item->objectName() == u"fontChip"_s)
                chips.insert(item->property("modelData").toString(),
                             faceOf(item->property("contentItem").value<QQuickItem*>()));
            for (QQuickItem* child : item->childItems())
                chipsIn(child);
        };
        QTRY_VERIFY((chipsIn(scene.window().contentItem()), chips.size() == faces.size()));
        for (auto it = chips.cbegin(); it != chips.cend(); ++it)
            QVERIFY2(it.value() == faces.value(it.key()),
                     qPrintable(it.key() + u" chip draws in "_s + it.value()));

        for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
            QVERIFY(state->addTextLayer({{u"text"_s, it.key()}, {u"fontFamily"_s, it.key()}}));
            const QString face = QFontInfo(state->geometryOf(0).main.font).family();
            QVERIFY2(face == it.value(), qPrintable(it.key() + u" draws in "_s + face));
        }
    }

    // An animated sticker rests on the canvas as the texts do (no frame after the first is
    // drawn), and "Remove" takes its picture with it.
    void animatedStickerRests()
    {
        // Two 4 x 4 frames, red then blue, 20 ms each, looping.
        static const char gif[] =
            "\x47\x49\x46\x38\x39\x61\x04\x00\x04\x00\xf1\x00\x00\xff\x00\x00\x00\x00"
            "\xff\x00\xff\x00\xff\xff\xff\x21\xff\x0b\x4e\x45\x54\x53\x43\x41\x50\x45"
            "\x32\x2e\x30\x03\x01\x00\x00\x00\x21\xf9\x04\x00\x02\x00\x00\x00\x2c\x00"
            "\x00\x00\x00\x04\x00\x04\x00\x00\x02\x0a\x04\x08\x10\x20\x40\x80\x00\x01"
            "\x02\x05\x00\x21\xf9\x04\x00\x02\x00\x00\x00\x2c\x00\x00\x00\x00\x04\x00"
            "\x04\x00\x00\x02\x0a\x4c\x98\x30\x61\xc2\x84\x09\x13\x26\x05\x00\x3b";
        test::FakeHttpServer giphy([](const test::FakeHttpServer::Request&) {
            return test::FakeHttpServer::Reply{200, QByteArray(gif, sizeof(gif) - 1), 0,
                                               "image/gif"};
        });
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices }", {420, 820});
        passIntro(scene);
        scene.click(scene.item(u"textDropHintClose"_s));
        TextDropEditorState* state = stateOf(scene);
        QTRY_VERIFY(state->canvasSize().width() > 0);
        const QString url = giphy.origin() + u"/wave.gif"_s;
        state->addSticker(url);
        QTRY_VERIFY(!state->stickerFrame(url).isNull());
        const QPoint middle =
            onCanvas(scene, {state->canvasSize().width() / 2, state->canvasSize().height() / 2});
        QTRY_COMPARE(scene.window().grabWindow().pixelColor(middle), QColor(Qt::red));

        QSignalSpy frames(state, &TextDropEditorState::stickerFrameChanged);
        QTest::qWait(300);
        QCOMPARE(frames.size(), 0);

        scene.click(scene.item(u"textDropRemove"_s));
        QCOMPARE(state->layerCount(), 0);
        QVERIFY(state->stickerFrame(url).isNull());
        QTRY_VERIFY(scene.window().grabWindow().pixelColor(middle) != QColor(Qt::red));
    }

    // The introduction shows once per installation.
    void introOnce()
    {
        test::QmlScene first("TextDropEditorScreen { services: sceneServices }", {420, 820});
        passIntro(first);
        test::QmlScene second("TextDropEditorScreen { services: sceneServices }", {420, 820});
        QTest::qWait(50);
        QVERIFY(!second.find<QObject>(u"textDropIntroDialog"_s)->property("visible").toBool());
    }
    // The gesture hint, shown as the editor opens, lies over none of the editor's buttons in a
    // narrow window, before drawing (the tool column) or while drawing (the size panel, undo).
    void gestureHintCoversNoButton()
    {
        test::QmlScene scene("TextDropEditorScreen { services: sceneServices; canvasBgColor: 3 }",
                             {420, 820});
        passIntro(scene);
        QQuickItem* hint = scene.item(u"textDropGestureHint"_s);
        QVERIFY(hint && hint->isVisible());
        const auto sceneRect = [](const QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        for (const bool drawing : {false, true}) {
            if (drawing)
                scene.click(scene.item(u"textDropBrush"_s));
            QVERIFY(test::waitForRest(scene.root()));
            for (const QString& name : {u"textDropBrush"_s, u"textDropEraser"_s, u"textDropUndo"_s,
                                        u"textDropBrushSize"_s}) {
                QQuickItem* button = scene.item(name);
                if (!button || !button->isVisible())
                    continue;
                QVERIFY2(!hint->isVisible() || !sceneRect(hint).intersects(sceneRect(button)),
                         qPrintable(name));
            }
        }
    }
};

QTEST_MAIN(TestTextDropEditorView)

#include "tst_text_drop_editor_view.moc"
