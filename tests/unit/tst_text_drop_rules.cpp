// The text-drop editor's rules: handle and hit geometry, erasing, the layers a sheet makes, the
// gestures on the state, and the stored payload against golden files that the moment viewer's
// reader takes back.
#include "features/creation/text_drop_editor_state.h"
#include "features/creation/text_drop_layers.h"
#include "features/creation/text_drop_rules.h"
#include "features/moments/moment_canvas_model.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QTest>
#include <QTransform>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::creation;

namespace {

using Points = QList<QPointF>;

EditorLayer textLayer(const QString& text)
{
    EditorLayer layer;
    layer.text = text;
    layer.fontFamily = u"Poppins"_s;
    return layer;
}

EditorLayer stickerLayer(const QString& url)
{
    EditorLayer layer;
    layer.kind = EditorLayer::Kind::Sticker;
    layer.assetUrl = url;
    return layer;
}

EditorLayer storyLayer(const QString& title, const QString& body)
{
    EditorLayer layer = textLayer(title.trimmed().isEmpty() ? u"Prompt"_s : title.trimmed());
    layer.storyMode = true;
    layer.storyTitle = title.trimmed();
    layer.storyBody = body;
    return layer;
}

EditorLayer linkLayer(const QString& title, const QString& url, const QString& description)
{
    EditorLayer layer = textLayer(title);
    layer.isLink = true;
    layer.color = QColor(0xB6, 0xE8, 0xFF);
    layer.linkMetadata = QVariantMap{{u"url"_s, url},
                                     {u"title"_s, title},
                                     {u"description"_s, description},
                                     {u"image"_s, QVariant()},
                                     {u"domain"_s, QUrl(url).host()}};
    return layer;
}

const QDateTime FixedNow = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);

QString goldenPath(const QString& name)
{
    return QStringLiteral(KORVANTIS_FIXTURES_DIR) + u"/text_drop/"_s + name + u".json"_s;
}

// The saved payload as stored JSON; KORVANTIS_WRITE_GOLDEN=1 rewrites the file.
QJsonObject compareWithGolden(const QString& name, const QVariantMap& payload, bool* same)
{
    const QJsonObject built = QJsonObject::fromVariantMap(payload);
    QFile file(goldenPath(name));
    if (qEnvironmentVariableIntValue("KORVANTIS_WRITE_GOLDEN") == 1) {
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(built).toJson(QJsonDocument::Indented));
        file.close();
    }
    QFile read(goldenPath(name));
    read.open(QIODevice::ReadOnly);
    const QJsonObject golden = QJsonDocument::fromJson(read.readAll()).object();
    *same = !golden.isEmpty() && golden == built;
    if (!*same)
        qWarning().noquote() << QJsonDocument(built).toJson(QJsonDocument::Indented);
    return golden;
}

struct Fixture
{
    int bg = 1;
    QSizeF canvas{400, 800};
    QList<EditorLayer> layers;
    QList<Stroke> strokes;
    QVariant music;
};

Fixture fixture(const QString& name)
{
    Fixture f;
    if (name == u"empty_soft_white") {
        f.bg = 2;
    } else if (name == u"strokes_only") {
        f.strokes = {{{{40, 80}, {200, 400}, {400, 800}}, QColor(0x05, 0x0a, 0xff), 4},
                     {{{100, 100}}, Qt::white, 12.5}};
    } else if (name == u"story_text_sticker") {
        f.bg = 3;
        EditorLayer story = storyLayer(u"  Chapter one "_s, u"Once upon a time"_s);
        story.x = 0.25;
        story.scale = 1.5;
        EditorLayer text = textLayer(u"Hello"_s);
        text.color = QColor(0x0f, 0x20, 0x30, 0x08);
        text.isBold = true;
        text.rotation = 0.5;
        EditorLayer sticker = stickerLayer(u"https://media.test/s.gif"_s);
        sticker.y = 0.75;
        f.layers = {story, text, sticker};
        f.strokes = {{{{0, 0}, {400, 800}}, QColor(0xFF, 0x4D, 0x67), 4}};
    } else if (name == u"two_links_with_song") {
        f.bg = 2;
        EditorLayer named = linkLayer(u"Fetched title"_s, u"https://news.test/a"_s, u"About"_s);
        named.customLinkName = u"My name"_s;
        EditorLayer other = linkLayer(u"Other"_s, u"https://other.test/"_s, QString());
        f.layers = {named, other};
        f.music = QVariantMap{{u"id"_s, u"7"_s},
                              {u"title"_s, u"Song"_s},
                              {u"artist"_s, u"Band"_s},
                              {u"cover"_s, u"https://cover.test/c.jpg"_s},
                              {u"preview_url"_s, u"https://preview.test/p.m4a"_s}};
    }
    return f;
}

} // namespace

class TestTextDropRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handles_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("expected"); // -2: none
        // The rectangle (100, 100)-(200, 150); handle 0 is centred at (84, 84).
        QTest::newRow("on handle 0, 16 away") << QPointF(84, 100) << 0;
        QTest::newRow("16.01 from handle 0") << QPointF(84, 100.01) << -2;
        QTest::newRow("handle 1") << QPointF(216, 84) << 1;
        QTest::newRow("handle 2") << QPointF(210, 160) << 2;
        QTest::newRow("handle 3") << QPointF(84, 166) << 3;
        QTest::newRow("inside") << QPointF(150, 120) << -1;
        QTest::newRow("left edge inside") << QPointF(100, 120) << -1;
        QTest::newRow("right edge outside") << QPointF(200, 120) << -2;
        QTest::newRow("bottom edge outside") << QPointF(150, 150) << -2;
        QTest::newRow("far") << QPointF(400, 400) << -2;
    }
    void handles()
    {
        QFETCH(QPointF, point);
        QFETCH(int, expected);
        const std::optional<int> found = resolveHandleIndexForRect(point, {100, 100, 100, 50});
        QCOMPARE(found.value_or(-2), expected);
    }

    void stickerGeometry()
    {
        EditorLayer sticker = stickerLayer(u"https://s.test/a.gif"_s);
        sticker.scale = 0.5;
        const QSizeF canvas(400, 800);
        QCOMPARE(layerBounds(sticker, canvas), QRectF(160, 360, 80, 80));
        // The handle dots sit on the selection frame's corners, 8 px out; a press on one takes it.
        QCOMPARE(layerHitHandle(sticker, {152, 352}, canvas), std::optional<int>(0));
        QCOMPARE(layerHitHandle(sticker, {248, 448}, canvas), std::optional<int>(2));
        QVERIFY(layerHitTest(sticker, {160, 360}, canvas));
        QVERIFY(!layerHitTest(sticker, {240, 400}, canvas));
        // Turned a quarter, its own bottom-left corner is drawn at the top left.
        sticker.rotation = M_PI / 2;
        QCOMPARE(layerBounds(sticker, canvas), QRectF(160, 360, 80, 80));
        QCOMPARE(layerHitHandle(sticker, {152, 352}, canvas), std::optional<int>(3));
    }

    // A wide text turned a little: its corner dots are drawn off the unturned frame's corners,
    // and a press on a drawn dot takes it, while the unturned corner is off the layer.
    void turnedLayerHits()
    {
        const QSizeF canvas(400, 800);
        EditorLayer wide = textLayer(u"Harbour lights over the quiet water tonight"_s);
        const QRectF bounds = calculateTextLayerBounds(wide, canvas);
        QCOMPARE(bounds.width(), canvas.width() - 40);
        wide.rotation = 0.2;
        const QPointF centre = bounds.center();
        const QPointF corner = bounds.bottomRight() + QPointF(8, 8);
        const QPointF drawn = QTransform()
                                  .translate(centre.x(), centre.y())
                                  .rotateRadians(wide.rotation)
                                  .translate(-centre.x(), -centre.y())
                                  .map(corner);
        QVERIFY(QLineF(drawn, corner).length() > 30);
        QCOMPARE(layerHitHandle(wide, drawn, canvas), std::optional<int>(2));
        QCOMPARE(layerHitHandle(wide, corner, canvas), std::nullopt);

        TextDropEditorState state;
        state.setCanvasSize(canvas);
        state.setLayers({wide});
        state.press(drawn.x(), drawn.y());
        state.drag(centre.x() + (drawn.x() - centre.x()) / 2,
                   centre.y() + (drawn.y() - centre.y()) / 2);
        state.release(centre.x() + (drawn.x() - centre.x()) / 2,
                      centre.y() + (drawn.y() - centre.y()) / 2);
        QCOMPARE(state.selectedIndex(), 0);
        QVERIFY(std::abs(state.layers().at(0).scale - 0.5) < 1e-9);
    }

    // One measuring path: bounds are the measured box, a text's handles on its frame's corners.
    void textGeometry()
    {
        const QSizeF canvas(400, 800);
        const EditorLayer plain = textLayer(u"Hi there"_s);
        const QRectF bounds = calculateTextLayerBounds(plain, canvas);
        QVERIFY(bounds.width() > 0 && bounds.height() > 0);
        QCOMPARE(bounds.center(), QPointF(200, 400));
        QCOMPARE(layerHitHandle(plain, bounds.topLeft() - QPointF(8, 8), canvas),
                 std::optional<int>(0));
        QCOMPARE(layerHitHandle(plain, bounds.bottomRight() + QPointF(8, 8), canvas),
                 std::optional<int>(2));
        // Well beyond the dot is off the layer.
        QCOMPARE(layerHitHandle(plain, bounds.topLeft() - QPointF(26, 26), canvas), std::nullopt);

        // Longer than 150: the first 150 and a pointer to the drop, on more lines.
        QCOMPARE(cutLayerText(QString(150, u'a')), QString(150, u'a'));
        QCOMPARE(cutLayerText(QString(151, u'a')),
                 QString(150, u'a') + u"...\n(View all in drop)"_s);
        const TextLayerGeometry cut = measureTextLayer(textLayer(QString(151, u'a')), canvas);
        QVERIFY(cut.main.lines.size() >= 2);
        QVERIFY(cut.bounds.width() <= canvas.width() - 40 + 0.001);

        // A story prompt: (label + 40, label + 24) times its scale, whatever its body says.
        EditorLayer story = storyLayer(u"  Title "_s, u"a long body"_s);
        story.scale = 2;
        const TextBlock label = layoutText(u"Title"_s, {}, true, 16, Qt::white, 0, 1);
        const QRectF storyBounds = calculateTextLayerBounds(story, canvas);
        QCOMPARE(storyBounds.size(),
                 QSizeF((label.size.width() + 40) * 2, (label.size.height() + 24) * 2));
        QCOMPARE(storyPromptButtonLabel(u"   "_s), u"Prompt"_s);

        // A link without metadata is wider by the glyph and its gap.
        EditorLayer bare = textLayer(u"Hi there"_s);
        bare.isLink = true;
        QCOMPARE(calculateTextLayerBounds(bare, canvas).width(), bounds.width() + 48 + 8);
    }

    void linkCards()
    {
        const QSizeF canvas(400, 800);
        EditorLayer card = linkLayer(u"Title"_s, u"https://site.test/p"_s, u"Words"_s);
        card.scale = 0.1;
        TextLayerGeometry tiny = measureTextLayer(card, canvas);
        QCOMPARE(tiny.shape, TextLayerGeometry::Shape::LinkCard);
        QCOMPARE(qRound(tiny.main.factor * 100), 14);
        QCOMPARE(qRound(tiny.domain.factor * 100), 10);
        QCOMPARE(qRound(tiny.description.factor * 100), 10);
        QCOMPARE(tiny.glyphSize, 12.0);
        card.scale = 1;
        const TextLayerGeometry full = measureTextLayer(card, canvas);
        QCOMPARE(qRound(full.main.factor * 100), 24);
        QCOMPARE(full.glyphSize, 18.0);

        EditorLayer plainCard = card;
        plainCard.linkMetadata->insert(u"description"_s, QString());
        const TextLayerGeometry noDescription = measureTextLayer(plainCard, canvas);
        QCOMPARE(noDescription.bounds.height(),
                 full.bounds.height() - full.description.size.height() - 6);

        // A custom name replaces title, domain and description.
        EditorLayer named = card;
        named.customLinkName = u"Mine"_s;
        const TextLayerGeometry custom = measureTextLayer(named, canvas);
        QVERIFY(custom.hasCustomName && !custom.hasDescription);
        QCOMPARE(custom.main.lines, QStringList{u"Mine"_s});
    }

    // The eraser takes what lies under it, between recorded points too, and cuts a stroke in two.
    void erasing_data()
    {
        using Pieces = QList<Points>;
        QTest::addColumn<Points>("points");
        QTest::addColumn<Points>("path");
        QTest::addColumn<Pieces>("pieces");
        QTest::newRow("middle of a straight stroke: two pieces")
            << Points{{0, 0}, {100, 0}} << Points{{50, 0}}
            << Pieces{{{0, 0}, {40, 0}}, {{60, 0}, {100, 0}}};
        QTest::newRow("a recorded point in the middle goes with its line")
            << Points{{0, 0}, {50, 0}, {100, 0}} << Points{{50, 0}}
            << Pieces{{{0, 0}, {40, 0}}, {{60, 0}, {100, 0}}};
        QTest::newRow("one end shortens")
            << Points{{0, 0}, {100, 0}} << Points{{100, 0}} << Pieces{{{0, 0}, {90, 0}}};
        QTest::newRow("a quick drag across leaves no gap")
            << Points{{0, 0}, {100, 0}} << Points{{50, -40}, {50, 40}}
            << Pieces{{{0, 0}, {40, 0}}, {{60, 0}, {100, 0}}};
        QTest::newRow("all of it") << Points{{0, 0}, {5, 0}} << Points{{2, 0}} << Pieces{};
        QTest::newRow("untouched")
            << Points{{0, 0}, {10, 0}} << Points{{100, 100}} << Pieces{{{0, 0}, {10, 0}}};
        QTest::newRow("grazing at the radius is no cut")
            << Points{{0, 0}, {100, 0}} << Points{{50, 10}} << Pieces{{{0, 0}, {100, 0}}};
    }
    void erasing()
    {
        QFETCH(Points, points);
        QFETCH(Points, path);
        QFETCH(QList<Points>, pieces);
        const QList<Points> left = erasePolyline(points, path, 10);
        QCOMPARE(left.size(), pieces.size());
        for (int i = 0; i < left.size(); ++i) {
            QCOMPARE(left.at(i).size(), pieces.at(i).size());
            for (int k = 0; k < left.at(i).size(); ++k) {
                const QPointF d = left.at(i).at(k) - pieces.at(i).at(k);
                QVERIFY2(std::hypot(d.x(), d.y()) < 1e-6,
                         qPrintable(u"piece %1 point %2"_s.arg(i).arg(k)));
            }
        }
        // Erasing again where it was erased changes nothing more.
        for (const Points& piece : left)
            QCOMPARE(erasePolyline(piece, path, 10), QList<Points>{piece});
    }

    void eraseAlongStrokes()
    {
        QCOMPARE(eraserRadius(4), 8.0);
        QCOMPARE(eraserRadius(24), 24 * 1.05);
        const QList<Stroke> strokes{{{{500, 500}}, Qt::red, 4},
                                    {{{0, 0}, {50, 0}, {100, 0}}, Qt::blue, 6}};
        bool changed = false;
        // An eraser anywhere drops a one-point stroke; the pieces of a cut stroke keep its colour
        // and width.
        const QList<Stroke> kept = eraseAlongPath(strokes, {{50, 0}}, 8, &changed);
        QVERIFY(changed);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.first().points, (Points{{0, 0}, {42, 0}}));
        QCOMPARE(kept.last().points, (Points{{58, 0}, {100, 0}}));
        QCOMPARE(kept.last().width, 6.0);
        QCOMPARE(kept.last().color, QColor(Qt::blue));
        eraseAlongPath(kept, {{300, 300}}, 8, &changed);
        QVERIFY(!changed);
    }

    void colours()
    {
        QCOMPARE(colorHex(QColor(0x05, 0x0a, 0xff)), u"#050aff"_s);
        QCOMPARE(colorHex(QColor(0xB6, 0xE8, 0xFF, 0x08)), u"#b6e8ff"_s);
        QCOMPARE(canvasBackground(4).style, u"colorful_gradient"_s);
        QCOMPARE(canvasBackground(1).dark, true);
    }

    void layersFromTheMaker()
    {
        QVERIFY(!textLayerFromMap({{u"text"_s, u"   "_s}, {u"storyMode"_s, true}}));
        const auto story = textLayerFromMap({{u"text"_s, u"Prompt"_s},
                                             {u"fontFamily"_s, u"Oswald"_s},
                                             {u"storyMode"_s, true},
                                             {u"storyBody"_s, u"body"_s},
                                             {u"storyTitle"_s, u""_s}});
        QCOMPARE(story->text, u"Prompt"_s);
        QCOMPARE(story->storyBody, std::optional<QString>(u"body"_s));
        QCOMPARE(story->fontFamily, u"Oswald"_s);
        // Metadata without a domain still gives the card its host.
        const auto link =
            textLayerFromMap({{u"text"_s, u"News"_s},
                              {u"isLink"_s, true},
                              {u"color"_s, QColor(0xB6, 0xE8, 0xFF)},
                              {u"linkMetadata"_s, QVariantMap{{u"url"_s, u"https://news.test/a"_s},
                                                              {u"title"_s, u"News"_s}}}});
        QVERIFY(link->isLinkCard());
        QCOMPARE(link->linkMetadata->value(u"domain"_s).toString(), u"news.test"_s);
        // A colour as QML hands it, or as text; anything else is white.
        QCOMPARE(
            colorHex(textLayerFromMap({{u"text"_s, u"hi"_s}, {u"color"_s, u"#2196f3"_s}})->color),
            u"#2196f3"_s);
        QCOMPARE(colorHex(textLayerFromMap({{u"text"_s, u"hi"_s}, {u"color"_s, u"nope"_s}})->color),
                 u"#ffffff"_s);
        // A link whose page gave no metadata stays a plain text layer.
        QVERIFY(!textLayerFromMap({{u"text"_s, u"x.test"_s}, {u"isLink"_s, true}})->isLinkCard());
    }

    // One stacking order for the editor and the stored drop: ascending z (drawing 10, stickers
    // from 40, texts from 50, story prompts from 60, a newer layer below an older one of its
    // kind, equal z in list order). The payload lists the layers in that order, and where they
    // all overlap a click grabs the top one.
    void stackingOrder_data()
    {
        QTest::addColumn<QString>(
            "kinds"); // index 0 (the newest) first: t text, s sticker, p story
        QTest::addColumn<QList<int>>("bottomToTop");
        QTest::newRow("two texts: the older on top") << u"tt"_s << QList<int>{0, 1};
        QTest::newRow("new sticker under an older text") << u"st"_s << QList<int>{0, 1};
        QTest::newRow("new text over an older sticker") << u"ts"_s << QList<int>{1, 0};
        QTest::newRow("story prompt over text over sticker") << u"pts"_s << QList<int>{2, 1, 0};
        QTest::newRow("two stickers and two texts mixed") << u"tsts"_s << QList<int>{1, 3, 0, 2};
        // Sticker 10 reaches z 50, the newest text's: the text, earlier in the list, lies below.
        QTest::newRow("ranges meet")
            << u"tsssssssssss"_s << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11};
    }
    void stackingOrder()
    {
        QFETCH(QString, kinds);
        QFETCH(QList<int>, bottomToTop);
        QList<EditorLayer> layers;
        for (const QChar kind : kinds) {
            if (kind == u's')
                layers.append(stickerLayer(u"https://s.test/a.gif"_s));
            else if (kind == u'p')
                layers.append(storyLayer(u"Story"_s, u"Body"_s));
            else
                layers.append(textLayer(u"Words"_s));
        }
        QCOMPARE(creation::stackingOrder(layers), bottomToTop);

        const QSizeF canvas(400, 800);
        const QVariantList elements =
            buildNormalizedEditorPayload(1, {}, {}, canvas, layers, {}, true)
                .value(u"elements"_s)
                .toList();
        QList<int> stored;
        for (const QVariant& element : elements) {
            const QString id = element.toMap().value(u"id"_s).toString();
            stored.append(id.section(u'_', 1).toInt() - 1);
        }
        QCOMPARE(stored, bottomToTop);

        TextDropEditorState state;
        state.setCanvasSize(canvas);
        state.setLayers(layers);
        state.press(200, 400);
        state.release(200, 400);
        QCOMPARE(state.selectedIndex(), bottomToTop.last());
        state.press(5, 5);
        state.release(5, 5);
        QCOMPARE(state.selectedIndex(), -1);
    }

    void gestures()
    {
        TextDropEditorState state;
        state.setCanvasSize({400, 800});
        state.setLayers({stickerLayer(u"https://s.test/a.gif"_s)});

        // A move follows the drag and stops at the canvas's edge.
        state.press(200, 400);
        state.drag(240, 480);
        QCOMPARE(state.layers().at(0).x, 0.6);
        QCOMPARE(state.layers().at(0).y, 0.6);
        state.drag(2000, 400);
        QCOMPARE(state.layers().at(0).x, 1.0);
        state.release(2000, 400);
        state.setLayers({stickerLayer(u"https://s.test/a.gif"_s)});

        // Pinch factors are clamped.
        state.pinchStart(200, 400);
        state.pinchUpdate(10, 0);
        QCOMPARE(state.layers().at(0).scale, 5.0);
        state.pinchUpdate(0.1, 0.3);
        QCOMPARE(state.layers().at(0).scale, 0.2);
        QCOMPARE(state.layers().at(0).rotation, 0.3);
        state.pinchEnd();
        state.setLayers({stickerLayer(u"https://s.test/a.gif"_s)});

        // Handle 2 of the 160 square lies at (296, 496), 96 px out on both axes from the
        // centre. Dragged to twice that distance a quarter turn on, the sticker doubles and turns.
        const double out = 96;
        state.press(200 + out, 400 + out);
        state.drag(200 - 2 * out, 400 + 2 * out);
        QCOMPARE(state.layers().at(0).scale, 2.0);
        QVERIFY(std::abs(state.layers().at(0).rotation - M_PI / 2) < 1e-9);
        state.release(200 - 2 * out, 400 + 2 * out);
        QCOMPARE(state.selectedIndex(), 0);

        // A drag that starts on no layer moves nothing.
        state.press(10, 10);
        state.drag(60, 60);
        state.release(60, 60);
        QCOMPARE(state.layers().at(0).x, 0.5);

        // Wheel notches resize the layer under the pointer.
        state.wheel(200, 400, 1, false);
        QCOMPARE(state.layers().at(0).scale, 2.2);
    }

    void drawAndErase()
    {
        TextDropEditorState state;
        state.setCanvasSize({400, 800});
        state.toggleEraser();
        QVERIFY(state.drawMode() && state.eraser());
        state.toggleDrawMode();
        QVERIFY(!state.drawMode() && !state.eraser());
        state.toggleDrawMode();

        // Points closer than 1.2 px are thinned out; a press that hardly moves keeps one point.
        state.press(10, 10);
        state.drag(10.5, 10.5);
        state.drag(12, 10);
        state.drag(12.5, 10);
        state.drag(40, 10);
        state.release(40, 10);
        QCOMPARE(state.strokes().size(), 1);
        QCOMPARE(state.strokes().at(0).points, (Points{{10, 10}, {12, 10}, {40, 10}}));
        state.press(300, 300);
        state.drag(300.5, 300.5);
        state.release(300.5, 300.5);
        QCOMPARE(state.strokes().size(), 2);
        QCOMPARE(state.strokes().at(1).points.size(), 1);

        // The eraser touches anywhere: the one-point stroke goes; then it cuts the first.
        state.toggleEraser();
        state.press(200, 600);
        state.drag(200, 610);
        QVERIFY(state.eraserCursorVisible());
        state.release(200, 610);
        QVERIFY(!state.eraserCursorVisible());
        QCOMPARE(state.strokes().size(), 1);
        state.press(40, 60);
        state.drag(40, 12);
        state.release(40, 12);
        // Cut where the eraser's disc around (40, 12) meets the line.
        QCOMPARE(state.strokes().at(0).points,
                 (Points{{10, 10}, {12, 10}, {40 - std::sqrt(60.0), 10}}));
        // Undo removes the last stroke of the erased list.
        state.undo();
        QCOMPARE(state.strokes().size(), 0);
        state.undo();
    }

    void goldenPayloads_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"empty_soft_white", "strokes_only", "story_text_sticker", "two_links_with_song"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void goldenPayloads()
    {
        QFETCH(QString, name);
        const Fixture f = fixture(name);
        bool same = false;
        compareWithGolden(
            name, buildSavedEditorPayload(f.bg, f.canvas, f.layers, f.strokes, f.music, FixedNow),
            &same);
        QVERIFY2(same, qPrintable(goldenPath(name)));
    }

    // The moment viewer reads the stored payloads back: the same elements, in z order, with
    // links that open their page and strokes it can draw.
    void viewerReadsThePayloads()
    {
        const auto load = [](const QString& name) {
            QFile file(goldenPath(name));
            file.open(QIODevice::ReadOnly);
            return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
        };
        QVERIFY(
            moment::canvasItems(load(u"empty_soft_white"_s).value(u"editor_metadata"_s)).isEmpty());

        const QVariant mixed = load(u"story_text_sticker"_s).value(u"editor_metadata"_s);
        QCOMPARE(moment::editorCanvasSize(mixed), QSizeF(400, 800));
        const QVariantList items = moment::canvasItems(mixed);
        QStringList kinds;
        for (const QVariant& item : items)
            kinds << item.toMap().value(u"type"_s).toString();
        QCOMPARE(kinds, (QStringList{u"drawing"_s, u"sticker"_s, u"text"_s, u"text"_s}));
        QCOMPARE(moment::paintableStrokes(items.at(0).toMap().value(u"strokes"_s), 1).size(), 1);
        QCOMPARE(items.at(1).toMap().value(u"imageUrl"_s).toString(),
                 u"https://media.test/s.gif"_s);
        QCOMPARE(items.at(1).toMap().value(u"y"_s).toDouble(), 0.75);
        const QVariantMap text = items.at(2).toMap();
        QCOMPARE(text.value(u"bold"_s).toBool(), true);
        QCOMPARE(text.value(u"fontSize"_s).toDouble(), 48.0);
        QCOMPARE(text.value(u"color"_s).value<QColor>(), QColor(0x0f, 0x20, 0x30));
        const QVariantMap story = items.at(3).toMap();
        QCOMPARE(story.value(u"story"_s).toBool(), true);
        QCOMPARE(story.value(u"storyTitle"_s).toString(), u"Chapter one"_s);
        QCOMPARE(story.value(u"storyBody"_s).toString(), u"Once upon a time"_s);
        QCOMPARE(story.value(u"scale"_s).toDouble(), 1.5);

        const QVariantMap links = load(u"two_links_with_song"_s);
        const QVariantList cards = moment::canvasItems(links.value(u"editor_metadata"_s));
        QCOMPARE(cards.size(), 2);
        // Within one kind the newer layer lies lower: text_1 (the named card) comes first.
        const QVariantMap named = cards.at(0).toMap();
        QCOMPARE(named.value(u"linkTitle"_s).toString(), u"My name"_s);
        QCOMPARE(named.value(u"linkUrl"_s).toString(), u"https://news.test/a"_s);
        QCOMPARE(cards.at(1).toMap().value(u"linkUrl"_s).toString(), u"https://other.test/"_s);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestTextDropRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_text_drop_rules.moc"
