#pragma once

#include "features/creation/text_drop_layers.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The pure rules of the text-drop editor: erasing, background names and the stored payload that
// the moment viewer reads back.
namespace korvantis::creation {

// A point closer than this to the last recorded one is not recorded (strokes and eraser).
inline constexpr double PointThinning = 1.2;
// The canvas a payload describes when the editor was never laid out.
inline constexpr QSizeF UnlaidCanvas{1080, 1920};

// What is left of a polyline outside the discs of `radius` around the eraser path's points
// (joined where they lie apart): the parts under the eraser go, between the points as well as
// at them, and each remaining part of two points or more is a piece of its own, in order. An
// untouched polyline (or one of fewer than two points) comes back whole.
QList<QList<QPointF>> erasePolyline(const QList<QPointF>& points, const QList<QPointF>& path,
                                    double radius);
// The eraser's radius for a brush size: 1.05 x size within 8..32.
double eraserRadius(double brushSize);
// The strokes left after erasing along a path: each touched stroke gives its pieces, in its
// place and with its colour and width; strokes of one point go at any touch; the same list
// (changed false) when nothing was touched.
QList<Stroke> eraseAlongPath(const QList<Stroke>& strokes, const QList<QPointF>& path,
                             double radius, bool* changed);

// "#" and six lower-case hexadecimal digits of red, green and blue; alpha is dropped.
QString colorHex(const QColor& color);

struct CanvasBackground
{
    QString type;  // "dark", "soft_white", "gradient"
    QString style; // "premium_dark_grey", "soft_clean_white", "colorful_gradient"
    bool dark = false;
};
CanvasBackground canvasBackground(int canvasBgColor);

// The stored stacking height of the layer at `index` (0 is the newest): the drawing lies at 10,
// stickers from 40, texts from 50 and story prompts from 60, a newer layer below an older one of
// its kind. The moment viewer draws ascending z, and so does the editor, so that what the maker
// sees is what the others see.
int layerZ(const EditorLayer& layer, int index);
// The layer indexes from the bottom of the canvas to its top: ascending z, equal z in list order.
QList<int> stackingOrder(const QList<EditorLayer>& layers);

// {canvas, elements (ascending z), meta} of a canvas; layers index 0 is the newest.
QVariantMap buildNormalizedEditorPayload(int canvasBgColor, const QString& style,
                                         const QString& type, const QSizeF& canvas,
                                         const QList<EditorLayer>& layers,
                                         const QList<Stroke>& strokes, bool dark);

// The link data of the newest link layer (its metadata, title replaced by a non-empty custom
// name), or nothing when the canvas holds no link layer.
std::optional<QVariantMap> linkLayerData(const QList<EditorLayer>& layers);

// What the share screen receives: the editor metadata and the top-level keys it reads. music is
// the chosen song or an invalid QVariant.
QVariantMap buildSavedEditorPayload(int canvasBgColor, const QSizeF& canvas,
                                    const QList<EditorLayer>& layers, const QList<Stroke>& strokes,
                                    const QVariant& music, const QDateTime& now);

// A layer from the text-layer maker's map: {text (as shown), fontFamily, color, isBold,
// showLinkBg, customLinkName, storyMode, storyBody, storyTitle, isLink, linkMetadata}; nothing
// when the text is blank.
std::optional<EditorLayer> textLayerFromMap(const QVariantMap& made);

} // namespace korvantis::creation
