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

// The points farther than radius from every point of the path, in order; a list of fewer than
// two points comes back unchanged. A stroke erased in its middle stays one stroke.
QList<QPointF> eraseStrokePointsNearPath(const QList<QPointF>& points, const QList<QPointF>& path,
                                         double radius);
// The eraser's radius for a brush size: 1.05 x size within 8..32.
double eraserRadius(double brushSize);
// The strokes left after erasing along a path: shortened, dropped below two points, or the same
// list (changed false) when nothing was touched.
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
