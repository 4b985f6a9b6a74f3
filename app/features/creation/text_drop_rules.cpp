/*
 * Cuts freehand strokes with a round eraser and turns a canvas's layers and strokes into the
 * nested variant maps of a saved drop. eraseAlongPath hands strokes to erasePolyline, which
 * subtracts the eraser's discs segment by segment and joins what is left into pieces.
 * buildSavedEditorPayload wraps the elements that buildNormalizedEditorPayload has sorted by z,
 * and adds background, link and music. textLayerFromMap goes the other way, from a map to a layer,
 * though its keys differ in part from those of a saved element.
 */
#include "text_drop_rules.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace korvantis::creation {

namespace {

bool isBlank(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// The size is the unscaled font size, as the element carries the scale separately, and the colour
// loses its alpha in colorHex. Optional fields are left out when unset; storyMode is written once
// a title or a body is set, even when it is false.
QVariantMap textData(const EditorLayer& layer)
{
    QVariantMap data{
        {u"text"_s, layer.text},
        {u"font"_s, layer.fontFamily},
        {u"size"_s, TextLayerFontSize},
        {u"color"_s, colorHex(layer.color)},
        {u"align"_s, u"center"_s},
        {u"isBold"_s, layer.isBold},
        {u"showLinkBg"_s, layer.showLinkBg},
    };
    if (layer.customLinkName)
        data.insert(u"customLinkName"_s, *layer.customLinkName);
    if (layer.storyTitle || layer.storyBody)
        data.insert(u"storyMode"_s, layer.storyMode);
    if (layer.storyTitle)
        data.insert(u"storyTitle"_s, layer.storyTitle->trimmed());
    if (layer.storyBody)
        data.insert(u"storyBody"_s, *layer.storyBody);
    // The viewer opens a link card's address from here; without it the card would open its title.
    if (layer.isLink && layer.linkMetadata)
        data.insert(u"linkMetadata"_s, *layer.linkMetadata);
    return data;
}

QVariantMap element(const QString& id, const QString& type, double x, double y,
                    const QVariant& width, const QVariant& height, double rotation, double scale,
                    int z, const QVariantMap& data)
{
    return {
        {u"id"_s, id},
        {u"type"_s, type},
        {u"x"_s, x},
        {u"y"_s, y},
        {u"width"_s, width},
        {u"height"_s, height},
        {u"rotation"_s, rotation},
        {u"scale"_s, scale},
        {u"z"_s, z},
        {u"locked"_s, false},
        {u"data"_s, data},
    };
}

} // namespace

namespace {

using Interval = std::pair<double, double>;

// The eraser's points no farther apart than half its radius, so that a quick drag leaves no gap.
QList<QPointF> densePath(const QList<QPointF>& path, double radius)
{
    QList<QPointF> dense;
    // For radius 8 the step is 4, so points 10 apart are split into ceil(10 / 4) = 3 parts, with
    // two points added between them. The lower limit of 1 keeps a tiny radius from flooding the
    // list or dividing by zero.
    const double step = std::max(1.0, radius / 2);
    for (int i = 0; i < path.size(); ++i) {
        if (i > 0) {
            const QPointF from = path.at(i - 1);
            const QPointF d = path.at(i) - from;
            const int parts = int(std::ceil(std::hypot(d.x(), d.y()) / step));
            for (int k = 1; k < parts; ++k)
                dense.append(from + d * (double(k) / parts));
        }
        dense.append(path.at(i));
    }
    return dense;
}

// The parts of the segment a..b (as fractions 0..1 of it) that lie outside every disc of the
// radius around the path's points, in order.
QList<Interval> uncoveredParts(const QPointF& a, const QPointF& b, const QList<QPointF>& path,
                               double radius)
{
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    QList<Interval> covered;
    for (const QPointF& p : path) {
        const QPointF f = a - p;
        // A segment without length has no direction to solve for, so its distance to the disc
        // alone decides whether it is dropped.
        if (length == 0) {
            if (std::hypot(f.x(), f.y()) <= radius)
                return {};
            continue;
        }
        // |a + t d - p| <= r, a quadratic in t.
        const double qa = QPointF::dotProduct(d, d);
        // For a segment from (0, 0) to (10, 0) and radius 2 around (5, 0), qa is 100, qb is -100,
        // qc is 21 and disc is 1600, giving t0 = 0.3 and t1 = 0.7. A negative disc means the line
        // misses the circle.
        const double qb = 2 * QPointF::dotProduct(f, d);
        const double qc = QPointF::dotProduct(f, f) - radius * radius;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 0)
            continue;
        const double root = std::sqrt(disc);
        // Clamping to the segment makes t1 smaller than t0 when the disc lies beyond either end,
        // and the length test then drops it.
        const double t0 = std::max(0.0, (-qb - root) / (2 * qa));
        const double t1 = std::min(1.0, (-qb + root) / (2 * qa));
        // A touch shorter than a hundredth of a pixel is no cut (a cut end lies on the circle).
        if ((t1 - t0) * length > 0.01)
            covered.append({t0, t1});
    }
    // Sorted by start, overlapping covers merge in one sweep, with from as the farthest covered
    // end so far. Covers {0.1, 0.4} and {0.3, 0.6} leave {0, 0.1} and {0.6, 1}.
    std::sort(covered.begin(), covered.end());
    QList<Interval> kept;
    double from = 0;
    for (const auto& [t0, t1] : std::as_const(covered)) {
        if (t0 > from)
            kept.append({from, t0});
        from = std::max(from, t1);
    }
    if (from < 1 || length == 0)
        kept.append({from, 1});
    return kept;
}

} // namespace

// A piece grows across segments until a cut closes it, so the result can hold several polylines,
// in the original order. An empty result means the whole line was erased.
QList<QList<QPointF>> erasePolyline(const QList<QPointF>& points, const QList<QPointF>& path,
                                    double radius)
{
    if (points.size() < 2 || path.isEmpty())
        return {points};
    const QList<QPointF> eraser = densePath(path, radius);
    QList<QList<QPointF>> pieces;
    QList<QPointF> piece;
    bool touched = false;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points.at(i);
        const QPointF b = points.at(i + 1);
        const QList<Interval> kept = uncoveredParts(a, b, eraser, radius);
        if (kept.size() != 1 || kept.first() != Interval{0, 1})
            touched = true;
        // With parts {0, 0.3} and {0.7, 1} the first extends the running piece, and the second
        // closes it and opens a new one, which the next segment continues if it starts uncut.
        for (const auto& [t0, t1] : kept) {
            const QPointF start = a + (b - a) * t0;
            const QPointF end = a + (b - a) * t1;
            // A part that starts where the segment starts goes on from the previous segment.
            if (t0 > 0 || piece.isEmpty()) {
                if (piece.size() >= 2)
                    pieces.append(piece);
                piece = {start};
            }
            piece.append(end);
        }
        // A cut at the segment's end: the next segment starts a new piece.
        if (kept.isEmpty() || kept.last().second < 1) {
            if (piece.size() >= 2)
                pieces.append(piece);
            piece.clear();
        }
    }
    // An untouched line is returned as given, not rebuilt from its segments, so eraseAlongPath can
    // recognise it by comparison.
    if (!touched)
        return {points};
    if (piece.size() >= 2)
        pieces.append(piece);
    return pieces;
}

// Slightly more than the brush size: 20 gives 21, while 4 is raised to 8 and 40 is held at 32.
double eraserRadius(double brushSize)
{
    return std::clamp(brushSize * 1.05, 8.0, 32.0);
}

// changed must point to a bool; it is cleared first and set once a stroke is cut or dropped.
// Pieces take their stroke's place in the list, so the drawing order stays the same.
QList<Stroke> eraseAlongPath(const QList<Stroke>& strokes, const QList<QPointF>& path,
                             double radius, bool* changed)
{
    *changed = false;
    if (path.isEmpty())
        return strokes;
    QList<Stroke> result;
    result.reserve(strokes.size());
    for (const Stroke& stroke : strokes) {
        // A stroke of one point draws nothing; any touch of the eraser clears it away.
        if (stroke.points.size() < 2) {
            *changed = true;
            continue;
        }
        const QList<QList<QPointF>> pieces = erasePolyline(stroke.points, path, radius);
        // A single piece does not prove a stroke untouched, as trimming an end also leaves one;
        // the points must match too.
        if (pieces.size() == 1 && pieces.first() == stroke.points) {
            result.append(stroke);
            continue;
        }
        *changed = true;
        for (const QList<QPointF>& piece : pieces)
            result.append({piece, stroke.color, stroke.width});
    }
    return *changed ? result : strokes;
}

// The mask drops the alpha and the number is padded to six digits, so red 0, green 10, blue 255
// gives #000aff at any opacity.
QString colorHex(const QColor& color)
{
    return u"#%1"_s.arg(color.rgba() & 0xFFFFFFu, 6, 16, QChar(u'0')).toLower();
}

CanvasBackground canvasBackground(int canvasBgColor)
{
    switch (canvasBgColor) {
    case 1:
        return {u"dark"_s, u"premium_dark_grey"_s, true};
    case 2:
        return {u"soft_white"_s, u"soft_clean_white"_s, false};
    default:
        return {u"gradient"_s, u"colorful_gradient"_s, false};
    }
}

// The index counts on top of the kind's base, so the kinds can interleave: a sticker at index 12
// gets 52 and lies above a text at index 1 with 51. Even the lowest value, 40, stays above the
// drawing's 10.
int layerZ(const EditorLayer& layer, int index)
{
    if (layer.isSticker())
        return index + 40;
    return index + (layer.storyMode ? 60 : 50);
}

// Returns indexes, lowest first: a text, a sticker and a story prompt in that order get 50, 41 and
// 62, giving 1, 0, 2. On equal z the lower index comes first.
QList<int> stackingOrder(const QList<EditorLayer>& layers)
{
    QList<int> order(layers.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return layerZ(layers.at(a), a) < layerZ(layers.at(b), b);
    });
    return order;
}

QVariantMap buildNormalizedEditorPayload(int canvasBgColor, const QString& style,
                                         const QString& type, const QSizeF& canvas,
                                         const QList<EditorLayer>& layers,
                                         const QList<Stroke>& strokes, bool dark)
{
    QVariantList elements;
    elements.reserve(layers.size() + 1);
    // Runs parallel to elements and is looked up by the same index in the sort, so an append to
    // one needs an append to the other.
    QList<int> zs;
    for (int i = 0; i < layers.size(); ++i) {
        const EditorLayer& layer = layers.at(i);
        if (layer.isSticker()) {
            elements.append(element(u"sticker_%1"_s.arg(i + 1), u"sticker"_s, layer.x, layer.y,
                                    0.18, 0.18, layer.rotation, layer.scale, layerZ(layer, i),
                                    {{u"asset_url"_s, layer.assetUrl}}));
            zs.append(layerZ(layer, i));
        } else {
            const int z = layerZ(layer, i);
            elements.append(element(u"text_%1"_s.arg(i + 1), layer.isLink ? u"link"_s : u"text"_s,
                                    layer.x, layer.y, QVariant(), QVariant(), layer.rotation,
                                    layer.scale, z, textData(layer)));
            zs.append(z);
        }
    }
    if (!strokes.isEmpty()) {
        const double w = canvas.width();
        const double h = canvas.height();
        QVariantList maps;
        maps.reserve(strokes.size());
        for (const Stroke& stroke : strokes) {
            QVariantList points;
            points.reserve(stroke.points.size());
            // Points become fractions of the canvas, so both its sides must be nonzero: (90, 320)
            // on 360 by 640 is stored as [0.25, 0.5]. The QVariant around the pair keeps it
            // nested, where a bare list would add its two numbers singly.
            for (const QPointF& point : stroke.points)
                points.append(QVariant(QVariantList{point.x() / w, point.y() / h}));
            maps.append(QVariantMap{{u"color"_s, colorHex(stroke.color)},
                                    {u"width"_s, stroke.width},
                                    {u"points"_s, points}});
        }
        elements.append(element(u"drawing_1"_s, u"drawing"_s, 0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 10,
                                {{u"strokes"_s, maps}}));
        zs.append(10);
    }
    // Stable sort by z through an index order.
    QList<int> order(elements.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return zs[a] < zs[b]; });
    QVariantList sorted;
    sorted.reserve(elements.size());
    for (int index : std::as_const(order))
        sorted.append(elements.at(index));

    return {
        {u"canvas"_s, QVariantMap{{u"width"_s, canvas.width()},
                                  {u"height"_s, canvas.height()},
                                  {u"version"_s, 1}}},
        {u"elements"_s, sorted},
        {u"meta"_s, QVariantMap{{u"use_dark_background"_s, dark},
                                {u"canvas_bg_type"_s, type},
                                {u"canvas_bg_style"_s, style},
                                {u"canvas_bg_color"_s, canvasBgColor},
                                {u"is_link"_s, false}}},
    };
}

// Goes by list order, not z, and stops at the first link. A link without metadata still returns a
// map, possibly empty, so the drop counts as a link. The custom name replaces the title in the
// copy, not in the layer.
std::optional<QVariantMap> linkLayerData(const QList<EditorLayer>& layers)
{
    for (const EditorLayer& layer : layers) {
        if (layer.isSticker() || !layer.isLink)
            continue;
        QVariantMap data = layer.linkMetadata.value_or(QVariantMap());
        if (layer.customLinkName && !layer.customLinkName->isEmpty())
            data.insert(u"title"_s, *layer.customLinkName);
        return data;
    }
    return std::nullopt;
}

// The same element list is stored under several keys, in the metadata and at the top level.
// is_link comes from the layers here; the normalized meta with its constant false is not carried
// over.
QVariantMap buildSavedEditorPayload(int canvasBgColor, const QSizeF& canvas,
                                    const QList<EditorLayer>& layers, const QList<Stroke>& strokes,
                                    const QVariant& music, const QDateTime& now)
{
    const CanvasBackground bg = canvasBackground(canvasBgColor);
    const QVariantMap normal = buildNormalizedEditorPayload(canvasBgColor, bg.style, bg.type,
                                                            canvas, layers, strokes, bg.dark);
    const QVariant elements = normal.value(u"elements"_s);
    const std::optional<QVariantMap> link = linkLayerData(layers);
    const bool hasMusic = !isBlank(music);

    QVariantMap metadata{
        {u"created_at"_s, now.toUTC().toString(Qt::ISODateWithMs)},
        {u"canvas"_s, normal.value(u"canvas"_s)},
        {u"elements"_s, elements},
        {u"layers"_s, elements},
        {u"overlays"_s, elements},
        {u"is_link"_s, link.has_value()},
        {u"use_dark_background"_s, bg.dark},
        {u"canvas_bg_color"_s, canvasBgColor},
        {u"canvas_bg_type"_s, bg.type},
        {u"canvas_bg_style"_s, bg.style},
    };
    // Absent music is left out of the metadata but written as an explicit null at the top level.
    if (hasMusic)
        metadata.insert(u"music"_s, music);
    if (link)
        metadata.insert(u"link_data"_s, *link);

    return {
        {u"editor_metadata"_s, metadata},
        {u"overlays"_s, elements},
        {u"elements"_s, elements},
        {u"canvas"_s, normal.value(u"canvas"_s)},
        {u"music"_s, hasMusic ? music : QVariant::fromValue(nullptr)},
        {u"drop_type"_s, link ? u"link"_s : u"text"_s},
        {u"bg_type"_s, bg.type},
        {u"bg_style"_s, bg.style},
        {u"canvas_bg_color"_s, canvasBgColor},
    };
}

// Gives nothing for blank text, yet keeps the surrounding spaces of text it accepts. Position,
// scale and rotation are not read, so the layer starts in the centre at its default size.
std::optional<EditorLayer> textLayerFromMap(const QVariantMap& made)
{
    const QString text = made.value(u"text"_s).toString();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    EditorLayer layer;
    layer.kind = EditorLayer::Kind::Text;
    layer.text = text;
    layer.fontFamily = made.value(u"fontFamily"_s).toString();
    const QVariant color = made.value(u"color"_s);
    layer.color =
        color.typeId() == QMetaType::QColor ? color.value<QColor>() : QColor(color.toString());
    if (!layer.color.isValid())
        layer.color = Qt::white;
    layer.isBold = made.value(u"isBold"_s, false).toBool();
    layer.showLinkBg = made.value(u"showLinkBg"_s, true).toBool();
    if (!isBlank(made.value(u"customLinkName"_s)))
        layer.customLinkName = made.value(u"customLinkName"_s).toString();
    layer.storyMode = made.value(u"storyMode"_s, false).toBool();
    // Both fields are set for a story even when empty, which makes textData write storyMode.
    if (layer.storyMode) {
        layer.storyBody = made.value(u"storyBody"_s).toString();
        layer.storyTitle = made.value(u"storyTitle"_s).toString();
    }
    layer.isLink = made.value(u"isLink"_s, false).toBool();
    const QVariant metadata = made.value(u"linkMetadata"_s);
    // isLink has to be read before this, since metadata is kept for links alone. A link without a
    // metadata map stays a link, but isLinkCard is false for it.
    if (layer.isLink && metadata.typeId() == QMetaType::QVariantMap) {
        QVariantMap meta = metadata.toMap();
        // The card shows the host; metadata that only names the site still gives one.
        if (isBlank(meta.value(u"domain"_s)))
            meta.insert(u"domain"_s, QUrl(meta.value(u"url"_s).toString()).host());
        layer.linkMetadata = meta;
    }
    return layer;
}

} // namespace korvantis::creation
