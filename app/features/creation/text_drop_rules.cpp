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

QList<QPointF> eraseStrokePointsNearPath(const QList<QPointF>& points, const QList<QPointF>& path,
                                         double radius)
{
    if (points.size() < 2)
        return points;
    QList<QPointF> kept;
    kept.reserve(points.size());
    const double limit = radius * radius;
    for (const QPointF& point : points) {
        const bool near = std::any_of(path.begin(), path.end(), [&](const QPointF& p) {
            const QPointF d = point - p;
            return d.x() * d.x() + d.y() * d.y() <= limit;
        });
        if (!near)
            kept.append(point);
    }
    return kept;
}

double eraserRadius(double brushSize)
{
    return std::clamp(brushSize * 1.05, 8.0, 32.0);
}

QList<Stroke> eraseAlongPath(const QList<Stroke>& strokes, const QList<QPointF>& path,
                             double radius, bool* changed)
{
    *changed = false;
    if (path.isEmpty())
        return strokes;
    QList<Stroke> result;
    result.reserve(strokes.size());
    for (const Stroke& stroke : strokes) {
        QList<QPointF> kept = eraseStrokePointsNearPath(stroke.points, path, radius);
        if (kept.size() != stroke.points.size())
            *changed = true;
        if (kept.size() < 2) {
            *changed = true;
            continue;
        }
        result.append({std::move(kept), stroke.color, stroke.width});
    }
    return *changed ? result : strokes;
}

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

QVariantMap buildNormalizedEditorPayload(int canvasBgColor, const QString& style,
                                         const QString& type, const QSizeF& canvas,
                                         const QList<EditorLayer>& layers,
                                         const QList<Stroke>& strokes, bool dark)
{
    QVariantList elements;
    elements.reserve(layers.size() + 1);
    QList<int> zs;
    for (int i = 0; i < layers.size(); ++i) {
        const EditorLayer& layer = layers.at(i);
        if (layer.isSticker()) {
            elements.append(element(u"sticker_%1"_s.arg(i + 1), u"sticker"_s, layer.x, layer.y,
                                    0.18, 0.18, layer.rotation, layer.scale, i + 40,
                                    {{u"asset_url"_s, layer.assetUrl}}));
            zs.append(i + 40);
        } else {
            const int z = i + (layer.storyMode ? 60 : 50);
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
    if (layer.storyMode) {
        layer.storyBody = made.value(u"storyBody"_s).toString();
        layer.storyTitle = made.value(u"storyTitle"_s).toString();
    }
    layer.isLink = made.value(u"isLink"_s, false).toBool();
    const QVariant metadata = made.value(u"linkMetadata"_s);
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
