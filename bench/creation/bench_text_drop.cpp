// Measures the text-drop editor's canvas under the software renderer: 200 layers (texts, link
// cards, story prompts and stickers whose pictures never arrive) and 2,000 stroke points already
// drawn, then a new stroke drawn point by point, starting on a layer. Each frame is one pointer
// move followed by a render of the window (the painted sheets that changed and the scene); reports
// p50, p95, the worst frame and the frames over 16 ms. Then builds the stored payload of that
// canvas many times and reports the median and worst.
//
//   bench_text_drop [--layers N] [--points N] [--frames N]
#include "application.h"
#include "features/creation/text_drop_editor_state.h"
#include "features/creation/text_drop_rules.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::creation;

namespace {

// Builds a repeatable canvas, so that runs can be compared. Position, kind and scale repeat every
// 100 layers: layer 103 sits exactly on layer 3 as the same kind and size, and only its rotation
// differs. A count of zero gives an empty list.
QList<EditorLayer> makeLayers(int count)
{
    QList<EditorLayer> layers;
    for (int i = 0; i < count; ++i) {
        EditorLayer layer;
        // 37 and 53 share no factor with 100, so the first 100 layers take 100 different values on
        // each axis, from 0.1 to 0.892 of the canvas. Layer 3 gets x = 0.1 + 0.8 * 0.11 = 0.188
        // and y = 0.1 + 0.8 * 0.59 = 0.572.
        layer.x = 0.1 + 0.8 * ((i * 37) % 100) / 100.0;
        layer.y = 0.1 + 0.8 * ((i * 53) % 100) / 100.0;
        layer.scale = 0.4 + (i % 5) * 0.2;
        layer.rotation = (i % 7) * 0.2;
        layer.fontFamily = u"Poppins"_s;
        switch (i % 4) {
        case 0:
            layer.text = u"Layer %1 says something worth a second line"_s.arg(i);
            break;
        case 1:
            layer.text = u"Card %1"_s.arg(i);
            layer.isLink = true;
            layer.linkMetadata = QVariantMap{{u"url"_s, u"https://site.test/%1"_s.arg(i)},
                                             {u"title"_s, u"A page title %1"_s.arg(i)},
                                             {u"description"_s, u"What the page is about"_s},
                                             {u"domain"_s, u"site.test"_s}};
            break;
        case 2:
            layer.text = u"Story %1"_s.arg(i);
            layer.storyMode = true;
            layer.storyTitle = layer.text;
            layer.storyBody = u"A long story"_s;
            break;
        default:
            layer.kind = EditorLayer::Kind::Sticker;
            // The .invalid domain is reserved and never resolves, and the number gives each
            // sticker an address of its own.
            layer.assetUrl = u"https://stickers.invalid/%1.gif"_s.arg(i);
            break;
        }
        layers.append(layer);
    }
    return layers;
}

// Cuts the points into strokes of at most 200: 2,000 points make 10 strokes, 450 make strokes of
// 200, 200 and 50.
QList<Stroke> makeStrokes(int points, const QSizeF& size)
{
    QList<Stroke> strokes;
    const int perStroke = 200;
    for (int done = 0; done < points; done += perStroke) {
        Stroke stroke{{}, QColor(0x5B, 0xC0, 0xFF), 6};
        for (int k = 0; k < perStroke && done + k < points; ++k) {
            // The parameter runs on across strokes, so the second starts at t = 10.0, one step
            // after the first ends at 9.95. The curve stays between 0.1 and 0.9 of each side.
            const double t = (done + k) * 0.05;
            stroke.points.append({size.width() * (0.5 + 0.4 * std::sin(t)),
                                  size.height() * (0.5 + 0.4 * std::cos(t * 1.3))});
        }
        strokes.append(stroke);
    }
    return strokes;
}

// Takes the samples by value, so sorting leaves the caller's list in order. Needs at least one
// sample.
void report(const char* what, QList<double> ms, double limit)
{
    std::sort(ms.begin(), ms.end());
    // Picks a sample by rank without interpolating: with 50 samples, p50 reads index 25 and p95
    // index 47. The clamp keeps a quantile of 1 inside the list.
    const auto at = [&](double q) {
        return ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(q * ms.size())));
    };
    const auto over = std::count_if(ms.begin(), ms.end(), [&](double v) { return v > limit; });
    std::printf("%s: n=%lld p50=%.2f ms p95=%.2f ms worst=%.2f ms over %.0f ms: %lld\n", what,
                qlonglong(ms.size()), at(0.5), at(0.95), ms.last(), limit, qlonglong(over));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt Quick picks its backend when the first window is set up, so this has to come earlier.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    Application::prepareUiRuntime();
    QCommandLineParser parser;
    parser.addOptions({{u"layers"_s, u"layers on the canvas"_s, u"n"_s, u"200"_s},
                       {u"points"_s, u"stroke points already drawn"_s, u"n"_s, u"2000"_s},
                       {u"frames"_s, u"pointer moves of the new stroke"_s, u"n"_s, u"300"_s}});
    parser.process(app);
    // Text that is not a number becomes 0.
    const int layerCount = parser.value(u"layers"_s).toInt();
    const int pointCount = parser.value(u"points"_s).toInt();
    const int frames = parser.value(u"frames"_s).toInt();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Korvantis
        Item {
            property alias state: canvasState
            TextDropEditorState { id: canvasState; canvasBgColor: 3 }
            TextDropStrokesView { anchors.fill: parent; editor: canvasState }
            TextDropLayersView { anchors.fill: parent; editor: canvasState }
        })",
                      QUrl(u"qrc:/bench/canvas.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    auto* root = qobject_cast<QQuickItem*>(object.get());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(420, 760);
    // This sets only the visual parent; the unique_ptr still owns the item.
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    window.show();
    auto* state = root->property("state").value<TextDropEditorState*>();
    // Has to match the window size above, because the strokes and the payload are scaled to it.
    const QSizeF size(420, 760);
    state->setCanvasSize(size);
    state->setLayers(makeLayers(layerCount));
    state->setStrokes(makeStrokes(pointCount, size));
    window.grabWindow(); // the first paint measures every layer
    // The sticker pictures fail one by one; the stroke is measured once they all have.
    QDeadlineTimer settled(20000);
    // A sticker counts as settled once it has failed or has a frame; other layers are passed over.
    const auto allSettled = [&] {
        for (const EditorLayer& layer : state->layers())
            if (layer.isSticker() && !state->stickerFailed(layer.assetUrl) &&
                state->stickerFrame(layer.assetUrl).isNull())
                return false;
        return true;
    };
    // Failures arrive through the event loop, so it must run here. After 20 s the measurement goes
    // ahead regardless.
    while (!allSettled() && !settled.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Paints what the settled stickers changed now, so that the first timed frame does not pay for
    // it.
    window.grabWindow();

    state->toggleDrawMode();
    QList<double> frameMs;
    QElapsedTimer timer;
    state->press(30, 30);
    for (int i = 1; i <= frames; ++i) {
        timer.start();
        const double t = i * 0.04;
        // x swings between 30 and 390 while y moves down 2.2 a frame, reaching 690 at frame 300.
        // Beyond 331 frames the stroke leaves the 760-high canvas.
        state->drag(30 + 360 * (0.5 + 0.5 * std::sin(t)), 30 + i * 2.2);
        QCoreApplication::processEvents();
        // Grabbing renders synchronously, so the time covers the whole frame, including reading
        // the image back.
        window.grabWindow();
        frameMs.append(timer.nsecsElapsed() / 1e6);
    }
    state->release(30, 30 + frames * 2.2);
    report("stroke frames", frameMs, 16);

    QList<double> payloadMs;
    for (int i = 0; i < 50; ++i) {
        timer.start();
        // The payload includes the stroke just drawn, and the time includes fetching the layers
        // and strokes from the state.
        const QVariantMap payload =
            buildNormalizedEditorPayload(3, u"colorful_gradient"_s, u"gradient"_s, size,
                                         state->layers(), state->strokes(), false);
        payloadMs.append(timer.nsecsElapsed() / 1e6);
        Q_UNUSED(payload);
    }
    report("buildNormalizedEditorPayload", payloadMs, 5);
    return 0;
}
