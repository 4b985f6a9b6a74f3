#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The drawn content of drops: the elements of a text or link drop's canvas and the overlays of
// a media drop, each turned into flat view items (position, size and colour already read), and
// the freehand strokes both use.
namespace korvantis::moment {

// Hexadecimal colour text with an optional "#": more than six digits are ARGB, six or fewer an
// opaque RGB; anything else is white.
QColor colorFromText(const QVariant& value);

// The canvas the drop was composed on; 360 x 500 when the payload names no usable size.
QSizeF editorCanvasSize(const QVariant& editor);
// The payload's element list (elements, else layers, else overlays), maps only, duplicates
// dropped, in payload order.
QVariantList editorElements(const QVariant& editor);
// View items of the canvas, in paint order (z ascending, ties in list order).
QVariantList canvasItems(const QVariant& editor);

// The overlay text is cut after this many characters, with "VIEW FULL TEXT" for the rest.
inline constexpr int OverlayTextLimit = 280;
// View items of a media drop's overlays, in list order.
QVariantList overlayItems(const QVariantList& overlays);

// Strokes ready to paint: {color (CSS rgba text), width, points: [x0, y0, x1, y1, ...]} with points
// clamped to 0..1 and the width (times the factor) clamped to 1..24; unusable strokes dropped.
QVariantList paintableStrokes(const QVariant& strokes, double factor);

// A link a drop offers, as it may be opened: http or https with a host, else "". With
// addScheme a target without a scheme gets "https://" first.
QString openableLink(const QString& target, bool addScheme);

} // namespace korvantis::moment
