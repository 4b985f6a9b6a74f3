/*
 * Paints the text-drop canvas as two stacked sheets, both reading one shared TextDropEditorState
 * and neither changing it. Each sheet keeps the costly part of its picture in an image, drops that
 * image when the editor or its own size reports a change, and rebuilds it in the next paint. What
 * changes during a gesture, namely the live stroke below and the selection above, is drawn
 * straight over the kept image, so it needs only update(). Layer positions are fractions of the
 * canvas, while rotations are in radians and are converted to degrees for QPainter.
 */
#include "text_drop_canvas_items.h"

#include "features/creation/text_drop_rules.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace korvantis {

using creation::EditorLayer;

namespace {

// Runs from the top left to the bottom right corner of the given size, so on a 300 x 600 canvas
// the 0.5 stop falls at (150, 300). The size must be the one that is filled, or the end colours
// miss the corners.
QLinearGradient backgroundOf(int canvasBgColor, const QSizeF& size)
{
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    switch (canvasBgColor) {
    case 1:
        gradient.setColorAt(0, QColor(0x20, 0x24, 0x2E));
        gradient.setColorAt(1, QColor(0x0D, 0x11, 0x1A));
        break;
    case 2:
        gradient.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        gradient.setColorAt(1, QColor(0xF0, 0xF3, 0xF8));
        break;
    default:
        gradient.setColorAt(0, QColor(0xFF, 0x6B, 0x9C));
        gradient.setColorAt(0.5, QColor(0x7C, 0x5C, 0xFF));
        gradient.setColorAt(1, QColor(0x20, 0xC8, 0xFF));
        break;
    }
    return gradient;
}

// A polyline with round caps and joins; a single point draws nothing.
void drawStroke(QPainter& painter, const QList<QPointF>& points, const QColor& color, double width)
{
    if (points.size() < 2)
        return;
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points.constData(), int(points.size()));
}

// Works in a frame whose origin is the layer's centre, so rotation and scale act about that
// centre. While the picture is still loading it is neither present nor failed, and nothing is
// drawn.
void paintSticker(QPainter& painter, const TextDropEditorState& editor, const EditorLayer& layer,
                  const QSizeF& canvas)
{
    const double side = creation::StickerSide * layer.scale;
    painter.save();
    painter.translate(layer.x * canvas.width(), layer.y * canvas.height());
    painter.rotate(layer.rotation * 180.0 / M_PI);
    const QRectF square(-side / 2, -side / 2, side, side);
    const QImage frame = editor.stickerFrame(layer.assetUrl);
    if (!frame.isNull()) {
        // Fits the whole picture into the square without stretching: with a side of 100, a 400 x
        // 200 picture becomes 100 x 50 and its target starts at (-50, -25).
        const QSizeF fitted = QSizeF(frame.size()).scaled(square.size(), Qt::KeepAspectRatio);
        const QRectF target(-fitted.width() / 2, -fitted.height() / 2, fitted.width(),
                            fitted.height());
        QPainterPath clip;
        clip.addRoundedRect(target, 18, 18);
        // The clip rounds the picture's corners. It stays on the painter until the restore()
        // below, without which it would also cut off the layers painted next.
        painter.setClipPath(clip);
        painter.drawImage(target, frame);
    } else if (editor.stickerFailed(layer.assetUrl)) {
        // A faint square with a broken picture.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 30));
        painter.drawRoundedRect(square, 18, 18);
        painter.setPen(QPen(QColor(255, 255, 255, 150), 2));
        // The icon takes the middle 30 percent of the square: for a side of 100 it runs from -15
        // to 15 both ways.
        const QRectF icon(-side * 0.15, -side * 0.15, side * 0.3, side * 0.3);
        painter.drawRect(icon);
        painter.drawLine(icon.topLeft(), icon.bottomRight());
    }
    painter.restore();
}

// Outlines the full sticker square, the same area boundsOf() gives for clicks, even where a wide
// or tall picture fills only part of it. The pen width is fixed and does not grow with the layer's
// scale.
void paintStickerSelection(QPainter& painter, const EditorLayer& layer, const QSizeF& canvas)
{
    const double side = creation::StickerSide * layer.scale;
    painter.save();
    painter.translate(layer.x * canvas.width(), layer.y * canvas.height());
    painter.rotate(layer.rotation * 180.0 / M_PI);
    painter.setPen(QPen(Qt::white, 2.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), 24, 24);
    painter.restore();
}

} // namespace

TextDropStrokesView::TextDropStrokesView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &TextDropStrokesView::dropCache);
    connect(this, &QQuickItem::heightChanged, this, &TextDropStrokesView::dropCache);
}

// The old editor is disconnected first, otherwise its signals would go on dropping this view's
// picture. A null editor is accepted: paint() then draws nothing.
void TextDropStrokesView::setEditor(TextDropEditorState* editor)
{
    if (editor == m_editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (m_editor) {
        connect(m_editor, &TextDropEditorState::strokesChanged, this,
                &TextDropStrokesView::dropCache);
        connect(m_editor, &TextDropEditorState::canvasBgColorChanged, this,
                &TextDropStrokesView::dropCache);
        // The live stroke is not part of the kept picture, and its colour and width are read from
        // the tools at paint time, so both signals need a repaint but no rebuild.
        connect(m_editor, &TextDropEditorState::currentStrokeChanged, this, [this] { update(); });
        connect(m_editor, &TextDropEditorState::toolsChanged, this, [this] { update(); });
    }
    dropCache();
    Q_EMIT editorChanged();
}

// Only marks the picture as stale by making it null; paint() rebuilds it, so several changes
// before the next frame cost one rebuild.
void TextDropStrokesView::dropCache()
{
    m_finished = QImage();
    update();
}

void TextDropStrokesView::paint(QPainter* painter)
{
    if (!m_editor)
        return;
    const QSizeF size(width(), height());
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (m_finished.isNull() && !size.isEmpty()) {
        // Background and finished strokes change rarely; the live stroke is drawn over them.
        m_finished = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_finished.setDevicePixelRatio(ratio);
        QPainter cache(&m_finished);
        cache.setRenderHint(QPainter::Antialiasing);
        cache.fillRect(QRectF(QPointF(0, 0), size), backgroundOf(m_editor->canvasBgColor(), size));
        // Strokes are painted in list order, so a later one covers an earlier one. The cache
        // painter ends with this block, before the image is drawn to the item.
        for (const creation::Stroke& stroke : m_editor->strokes())
            drawStroke(cache, stroke.points, stroke.color, stroke.width);
    }
    painter->drawImage(QPointF(0, 0), m_finished);
    painter->setRenderHint(QPainter::Antialiasing);
    drawStroke(*painter, m_editor->currentStroke(), m_editor->brushColor(), m_editor->brushSize());
}

TextDropLayersView::TextDropLayersView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &TextDropLayersView::dropCache);
    connect(this, &QQuickItem::heightChanged, this, &TextDropLayersView::dropCache);
}

void TextDropLayersView::setEditor(TextDropEditorState* editor)
{
    if (editor == m_editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (m_editor) {
        connect(m_editor, &TextDropEditorState::layersChanged, this,
                &TextDropLayersView::dropCache);
        // A sticker's arrival or failure changes what paintSticker() draws without changing any
        // layer, so it has to drop the picture as well.
        connect(m_editor, &TextDropEditorState::stickerFrameChanged, this,
                &TextDropLayersView::dropCache);
        connect(m_editor, &TextDropEditorState::selectionChanged, this, [this] { update(); });
    }
    dropCache();
    Q_EMIT editorChanged();
}

void TextDropLayersView::dropCache()
{
    m_layers = QImage();
    update();
}

void TextDropLayersView::paint(QPainter* painter)
{
    if (!m_editor)
        return;
    // Layers are placed by the editor's canvas size, while the picture below takes the item's own
    // size. Until the editor has a canvas nothing is painted.
    const QSizeF canvas = m_editor->canvasSize();
    if (canvas.isEmpty())
        return;
    const auto& layers = m_editor->layers();
    if (m_layers.isNull()) {
        // Text under a rotation is drawn as outlines, which is slow: the layers are painted once
        // per change and the selection is drawn over the picture.
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        m_layers = QImage((QSizeF(width(), height()) * ratio).toSize(),
                          QImage::Format_ARGB32_Premultiplied);
        m_layers.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels; it has to be cleared so that the strokes sheet
        // shows through wherever no layer is drawn.
        m_layers.fill(Qt::transparent);
        QPainter cache(&m_layers);
        cache.setRenderHint(QPainter::Antialiasing);
        cache.setRenderHint(QPainter::SmoothPixmapTransform);
        // The order holds indices into the layer list, lowest layer first, and the same index
        // fetches the measured geometry, so it must not be replaced by a running count.
        for (int i : creation::stackingOrder(layers)) {
            const EditorLayer& layer = layers.at(i);
            if (layer.isSticker())
                paintSticker(cache, *m_editor, layer, canvas);
            else
                creation::paintTextLayer(cache, layer, m_editor->geometryOf(i), canvas);
        }
    }
    painter->drawImage(QPointF(0, 0), m_layers);
    const int selected = m_editor->selectedIndex();
    // The index is -1 when nothing is selected. The upper check keeps an index past the end of the
    // list from being read.
    if (selected < 0 || selected >= layers.size())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const EditorLayer& layer = layers.at(selected);
    if (layer.isSticker())
        paintStickerSelection(*painter, layer, canvas);
    else
        creation::paintTextLayerSelection(*painter, layer, m_editor->geometryOf(selected), canvas);
}

} // namespace korvantis
