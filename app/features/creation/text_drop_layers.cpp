/*
 * Lays out, measures, hit-tests and paints the text layers of a canvas, and gives sticker layers
 * their square bounds. measureTextLayer picks one of three shapes for a layer and records its text
 * blocks and unrotated bounds. paintTextLayer and paintTextLayerSelection take that result and
 * repeat its gaps and offsets, so a spacing changed in one must change in the others. Hit tests
 * measure afresh on each call and turn the pressed point back by the layer's rotation. A geometry
 * goes stale once its layer or canvas changes.
 */
#include "text_drop_layers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::creation {

namespace {

// Texts are laid out once at this size and scaled to the wanted one.
constexpr int ReferencePixelSize = 100;

QString textOfMeta(const std::optional<QVariantMap>& meta, const QString& key)
{
    if (!meta)
        return {};
    const QVariant value = meta->value(key);
    return value.isNull() ? QString() : value.toString();
}

// x and y are fractions of the canvas and name the centre, while width and height are pixels: x
// 0.5 on a canvas 400 wide with a width of 100 gives a left edge of 150.
QRectF centredRect(const QSizeF& canvas, double x, double y, double width, double height)
{
    return {x * canvas.width() - width / 2, y * canvas.height() - height / 2, width, height};
}

// The lines of one paragraph wrapped at a width (reference pixels), with where each starts.
QList<QPair<int, int>> wrapParagraph(const QString& paragraph, const QFont& font, double width)
{
    QList<QPair<int, int>> ranges;
    // An empty paragraph still yields one range, {0, 0}, so blank lines keep their height in the
    // block. Width 0 means no wrapping and gives the whole paragraph as one range.
    if (paragraph.isEmpty() || width <= 0) {
        ranges.append({0, int(paragraph.size())});
        return ranges;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the range is read, since it decides how much text the
        // line takes and where the next line starts.
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return ranges;
}

} // namespace

QString storyPromptButtonLabel(const std::optional<QString>& title)
{
    const QString trimmed = title ? title->trimmed() : QString();
    return trimmed.isEmpty() ? u"Prompt"_s : trimmed;
}

QString cutLayerText(const QString& text)
{
    if (text.size() <= TextCutLength)
        return text;
    return text.left(TextCutLength) + u"...\n(View all in drop)"_s;
}

// Wrapping, eliding and the ascent are in reference pixels, while the stored widths, line height
// and size are multiplied by factor into canvas pixels. Text of 48 px limited to 360 gets factor
// 0.48 and wraps at 750 reference pixels.
TextBlock layoutText(const QString& text, const QString& family, bool bold, double pixelSize,
                     const QColor& color, double maxWidth, int maxLines)
{
    TextBlock block;
    block.font = QFont(family.isEmpty() ? QFont().family() : family);
    block.font.setPixelSize(ReferencePixelSize);
    block.font.setWeight(bold ? QFont::Bold : QFont::Normal);
    block.factor = pixelSize / ReferencePixelSize;
    block.color = color;
    const QFontMetricsF metrics(block.font);
    block.ascent = metrics.ascent();
    const double reference = maxWidth > 0 ? maxWidth / block.factor : 0;

    QStringList lines;
    double natural = 0;
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        // Taken before wrapping, so a wrapped paragraph makes the block as wide as maxWidth even
        // when its broken lines are shorter.
        natural = std::max(natural, metrics.horizontalAdvance(paragraph));
        // The space at a wrap point belongs to the range; trimming keeps it out of lineWidths,
        // where it would shift centred lines.
        for (const auto& [start, length] : wrapParagraph(paragraph, block.font, reference))
            lines.append(paragraph.mid(start, length).trimmed());
    }
    if (maxLines > 0 && lines.size() > maxLines) {
        // The last kept line takes the rest of the text and ends in an ellipsis.
        QStringList rest = lines.mid(maxLines - 1);
        lines = lines.mid(0, maxLines - 1);
        const QString tail = rest.join(u' ');
        lines.append(reference > 0 ? metrics.elidedText(tail, Qt::ElideRight, reference) : tail);
    }
    for (const QString& line : std::as_const(lines))
        block.lineWidths.append(metrics.horizontalAdvance(line) * block.factor);
    block.lines = lines;
    block.lineHeight = metrics.height() * block.factor;
    double width = natural * block.factor;
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    block.size = {width, block.lineHeight * double(lines.size())};
    return block;
}

// Leaves its pen and font set on the painter, so callers wrap it in save and restore.
void paintTextBlock(QPainter& painter, const TextBlock& block, const QPointF& origin, bool centred)
{
    painter.setPen(block.color);
    painter.setFont(block.font);
    for (int i = 0; i < block.lines.size(); ++i) {
        const double left = centred ? (block.size.width() - block.lineWidths.at(i)) / 2 : 0;
        painter.save();
        // The move is made in canvas pixels before the scale; after it the ascent and the font are
        // both in reference pixels. Restoring after each line stops the scales from multiplying.
        painter.translate(origin.x() + left, origin.y() + block.lineHeight * i);
        painter.scale(block.factor, block.factor);
        painter.drawText(QPointF(0, block.ascent), block.lines.at(i));
        painter.restore();
    }
}

TextLayerGeometry measureTextLayer(const EditorLayer& layer, const QSizeF& canvas)
{
    TextLayerGeometry geometry;
    const double s = layer.scale;
    const double width = canvas.width();
    // Story mode wins over the link flags. The label is measured at a fixed 16 px and only the
    // bounds carry the scale, which paintTextLayer matches by scaling the painter.
    if (layer.storyMode) {
        geometry.shape = TextLayerGeometry::Shape::StoryPrompt;
        geometry.main =
            layoutText(storyPromptButtonLabel(layer.storyTitle), {}, true, 16, Qt::white, 0, 1);
        geometry.bounds =
            centredRect(canvas, layer.x, layer.y, (geometry.main.size.width() + 40) * s,
                        (geometry.main.size.height() + 24) * s);
        return geometry;
    }
    // Here the scale goes into the font size while the wrap width stays tied to the canvas, so
    // enlarging a layer can break its text into more lines.
    if (!layer.isLinkCard()) {
        geometry.main = layoutText(cutLayerText(layer.text), layer.fontFamily, layer.isBold,
                                   TextLayerFontSize * s, layer.color, width - 40, 0);
        double w = geometry.main.size.width();
        if (layer.isLink) {
            geometry.glyphSize = TextLayerFontSize * s;
            w += geometry.glyphSize + 8;
        }
        geometry.bounds = centredRect(canvas, layer.x, layer.y, w, geometry.main.size.height());
        return geometry;
    }

    geometry.shape = TextLayerGeometry::Shape::LinkCard;
    const QString custom = layer.customLinkName.value_or(QString());
    geometry.hasCustomName = !custom.isEmpty();
    QString title = custom;
    if (title.isEmpty())
        title = layer.linkMetadata->value(u"title"_s).isNull()
                    ? layer.text
                    : textOfMeta(layer.linkMetadata, u"title"_s);
    // Text and glyph sizes are clamped but the padding is not: at scale 1 the title would be 48 px
    // and is held at 24, at 0.25 it would be 12 and is raised to 14. Past scale 0.5 only the
    // padding still grows.
    geometry.main = layoutText(title, layer.fontFamily, true, std::clamp(48 * s, 14.0, 24.0),
                               Qt::white, width - 60, 2);
    geometry.glyphSize = std::clamp(46 * s, 12.0, 18.0);
    geometry.padding = 16 * s;
    double contentWidth = 0;
    double contentHeight = 0;
    if (geometry.hasCustomName) {
        contentWidth = geometry.glyphSize + 6 + geometry.main.size.width();
        contentHeight = std::max(geometry.glyphSize, geometry.main.size.height());
    } else {
        geometry.domain =
            layoutText(textOfMeta(layer.linkMetadata, u"domain"_s), layer.fontFamily, false,
                       std::clamp(44 * s, 10.0, 16.0), QColor(255, 255, 255, 178), width - 80, 1);
        const QString description = textOfMeta(layer.linkMetadata, u"description"_s);
        geometry.hasDescription = !description.isEmpty();
        // The domain shares the glyph's row, which counts as glyph high. With a glyph of 18 and a
        // title 29 high the content is 18 + 6 + 29 = 53 before any description.
        contentWidth = std::max(geometry.main.size.width(),
                                geometry.domain.size.width() + geometry.glyphSize + 8);
        contentHeight = geometry.glyphSize + 6 + geometry.main.size.height();
        if (geometry.hasDescription) {
            geometry.description =
                layoutText(description, layer.fontFamily, false, std::clamp(44 * s, 10.0, 14.0),
                           QColor(255, 255, 255, 138), width - 60, 2);
            contentWidth = std::max(contentWidth, geometry.description.size.width());
            contentHeight += geometry.description.size.height() + 6;
        }
    }
    geometry.bounds = centredRect(canvas, layer.x, layer.y, contentWidth + 2 * geometry.padding,
                                  contentHeight + 2 * geometry.padding);
    return geometry;
}

// Repeats the story branch of measureTextLayer for a label without a layer, so the font size and
// the 40 and 24 of padding must stay equal in both. An empty label is not replaced by the default
// one.
QRectF calculateStoryPromptButtonBounds(const QString& label, const QSizeF& canvas, double scale,
                                        double x, double y)
{
    const TextBlock block = layoutText(label, {}, true, 16, Qt::white, 0, 1);
    return centredRect(canvas, x, y, (block.size.width() + 40) * scale,
                       (block.size.height() + 24) * scale);
}

QRectF calculateTextLayerBounds(const EditorLayer& layer, const QSizeF& canvas)
{
    return measureTextLayer(layer, canvas).bounds;
}

std::optional<int> resolveHandleIndexForRect(const QPointF& point, const QRectF& rect)
{
    const QPointF centres[4] = {
        {rect.left() - HandleOffset, rect.top() - HandleOffset},
        {rect.right() + HandleOffset, rect.top() - HandleOffset},
        {rect.right() + HandleOffset, rect.bottom() + HandleOffset},
        {rect.left() - HandleOffset, rect.bottom() + HandleOffset},
    };
    // Handles are tried before the inside, and the lowest index wins where the zones of a small
    // rectangle overlap.
    for (int i = 0; i < 4; ++i) {
        const QPointF d = point - centres[i];
        if (std::hypot(d.x(), d.y()) <= HandleRadius)
            return i;
    }
    if (boundsContain(rect, point))
        return -1;
    return std::nullopt;
}

bool boundsContain(const QRectF& rect, const QPointF& point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

// resolveHandleIndexForRect puts its centres 16 outside the rectangle it gets, so the bounds are
// first shrunk by 8. A left edge at 100 becomes 108 and the handle centre lands on 92, which is 8
// outside the bounds. The -1 result covers the shrunken inside, not the outer 8 px of the bounds.
std::optional<int> handleForBounds(const QRectF& bounds, const QPointF& point)
{
    // The dots are drawn on the corners of the selection frame, the bounds grown by 8; the
    // handle zones are centred on those dots, so a press on a visible handle takes it.
    constexpr double Inset = HandleOffset - SelectionFrameMargin;
    return resolveHandleIndexForRect(point, bounds.adjusted(Inset, Inset, -Inset, -Inset));
}

QRectF layerBounds(const EditorLayer& layer, const QSizeF& canvas)
{
    if (layer.isSticker()) {
        const double side = StickerSide * layer.scale;
        return centredRect(canvas, layer.x, layer.y, side, side);
    }
    return measureTextLayer(layer, canvas).bounds;
}

// QTransform applies the last added step first: the centre is moved to the origin, the point
// turned by minus the rotation, then moved back. With the centre at (100, 100) and a quarter turn,
// (100, 150) maps to (150, 100), the spot right of the centre that is drawn below it.
QPointF toLayerFrame(const EditorLayer& layer, const QPointF& point, const QSizeF& canvas)
{
    const QPointF centre(layer.x * canvas.width(), layer.y * canvas.height());
    return QTransform()
        .translate(centre.x(), centre.y())
        .rotateRadians(-layer.rotation)
        .translate(-centre.x(), -centre.y())
        .map(point);
}

bool layerHitTest(const EditorLayer& layer, const QPointF& point, const QSizeF& canvas)
{
    return boundsContain(layerBounds(layer, canvas), toLayerFrame(layer, point, canvas));
}

std::optional<int> layerHitHandle(const EditorLayer& layer, const QPointF& point,
                                  const QSizeF& canvas)
{
    return handleForBounds(layerBounds(layer, canvas), toLayerFrame(layer, point, canvas));
}

void paintLinkGlyph(QPainter& painter, const QRectF& square, const QColor& color)
{
    // Two rounded links at 45 degrees, interlocked.
    painter.save();
    painter.translate(square.center());
    painter.rotate(-45);
    const double side = square.width();
    QPen pen(color, std::max(1.0, side * 0.11));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The first link spans -0.42 to 0.08 of the side and the second, moved by 0.34, spans -0.08 to
    // 0.42, so they overlap around the centre. The corner radius is half the height, which makes
    // the ends round.
    const QRectF link(-side * 0.42, -side * 0.17, side * 0.5, side * 0.34);
    painter.drawRoundedRect(link, side * 0.17, side * 0.17);
    painter.drawRoundedRect(link.translated(side * 0.34, 0), side * 0.17, side * 0.17);
    painter.restore();
}

// Pen and brush stay changed afterwards, and sizes count in the painter's current units. The
// callers here save the painter and leave it unscaled, so the dots keep their size at every layer
// scale.
void paintSelectionFrame(QPainter& painter, const QRectF& box)
{
    const QRectF frame = box.adjusted(-SelectionFrameMargin, -SelectionFrameMargin,
                                      SelectionFrameMargin, SelectionFrameMargin);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 242), 2.4));
    painter.drawRect(frame);
    for (const QPointF& corner :
         {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()}) {
        painter.setPen(QPen(QColor(0, 0, 0, 138), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(corner, 7.5, 7.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(corner, 6, 6);
    }
}

// geometry must have been measured from this same layer and canvas, as position and rotation are
// read from the layer and sizes from the geometry. The origin moves to the layer's centre first so
// that the layer turns about it; QPainter::rotate takes degrees, hence the conversion.
void paintTextLayer(QPainter& painter, const EditorLayer& layer, const TextLayerGeometry& geometry,
                    const QSizeF& canvas)
{
    painter.save();
    painter.translate(layer.x * canvas.width(), layer.y * canvas.height());
    painter.rotate(layer.rotation * 180.0 / M_PI);
    const QSizeF box = geometry.bounds.size();
    switch (geometry.shape) {
    case TextLayerGeometry::Shape::StoryPrompt: {
        // This shape alone scales the painter, because its label was measured unscaled; the pill
        // times the scale equals the bounds.
        painter.scale(layer.scale, layer.scale);
        const QSizeF label = geometry.main.size;
        const QRectF pill(-(label.width() + 40) / 2, -(label.height() + 24) / 2, label.width() + 40,
                          label.height() + 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1E, 0x24, 0x33, 235));
        painter.drawRoundedRect(pill, 20, 20);
        paintTextBlock(painter, geometry.main, {-label.width() / 2, -label.height() / 2}, false);
        break;
    }
    case TextLayerGeometry::Shape::Plain: {
        const QSizeF text = geometry.main.size;
        painter.translate(-text.width() / 2, -text.height() / 2);
        paintTextBlock(painter, geometry.main, {0, 0}, true);
        if (geometry.glyphSize > 0)
            paintLinkGlyph(painter,
                           QRectF(-geometry.glyphSize - 8, (text.height() - geometry.glyphSize) / 2,
                                  geometry.glyphSize, geometry.glyphSize),
                           layer.color);
        break;
    }
    case TextLayerGeometry::Shape::LinkCard: {
        // The origin becomes the card's top-left corner, so the offsets below are the padding,
        // glyph and gaps summed in measureTextLayer.
        painter.translate(-box.width() / 2, -box.height() / 2);
        const double pad = geometry.padding;
        const double glyph = geometry.glyphSize;
        if (layer.showLinkBg) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 166));
            painter.drawRoundedRect(QRectF(QPointF(0, 0), box), 16 * layer.scale, 16 * layer.scale);
        }
        const QColor glyphColour(255, 255, 255, 178);
        if (geometry.hasCustomName) {
            const double inner = box.height() - 2 * pad;
            paintLinkGlyph(painter, QRectF(pad, pad + (inner - glyph) / 2, glyph, glyph),
                           glyphColour);
            paintTextBlock(painter, geometry.main,
                           {pad + glyph + 6, pad + (inner - geometry.main.size.height()) / 2},
                           false);
        } else {
            paintLinkGlyph(painter, QRectF(pad, pad, glyph, glyph), glyphColour);
            // The domain is centred on the glyph's row: a height of 14 beside a glyph of 18 starts
            // 2 lower. The title follows 6 below the glyph, whatever the domain's height.
            paintTextBlock(painter, geometry.domain,
                           {pad + glyph + 6, pad + (glyph - geometry.domain.size.height()) / 2},
                           false);
            paintTextBlock(painter, geometry.main, {pad, pad + glyph + 6}, false);
            if (geometry.hasDescription)
                paintTextBlock(painter, geometry.description,
                               {pad, pad + glyph + 6 + geometry.main.size.height() + 6}, false);
        }
        break;
    }
    }
    painter.restore();
}

// Applies the same move and turn as paintTextLayer so that the outline falls on the painted layer.
// A prompt's outline thickens with its scale, as the painter is scaled for it.
void paintTextLayerSelection(QPainter& painter, const EditorLayer& layer,
                             const TextLayerGeometry& geometry, const QSizeF& canvas)
{
    painter.save();
    painter.translate(layer.x * canvas.width(), layer.y * canvas.height());
    painter.rotate(layer.rotation * 180.0 / M_PI);
    const QSizeF box = geometry.bounds.size();
    switch (geometry.shape) {
    case TextLayerGeometry::Shape::StoryPrompt: {
        // A story prompt shows no frame, only its pill outlined.
        painter.scale(layer.scale, layer.scale);
        const QSizeF label = geometry.main.size;
        painter.setPen(QPen(QColor(0xFF, 0xD1, 0x66), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(-(label.width() + 40) / 2, -(label.height() + 24) / 2,
                                       label.width() + 40, label.height() + 24),
                                20, 20);
        break;
    }
    case TextLayerGeometry::Shape::Plain: {
        const QSizeF text = geometry.main.size;
        paintSelectionFrame(
            painter, QRectF(-text.width() / 2, -text.height() / 2, text.width(), text.height()));
        break;
    }
    case TextLayerGeometry::Shape::LinkCard:
        paintSelectionFrame(painter,
                            QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()));
        break;
    }
    painter.restore();
}

} // namespace korvantis::creation
