#include "video_frame_view.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QVideoFrame>
#include <QVideoSink>

namespace korvantis {

VideoFrameView::VideoFrameView(QQuickItem* parent)
    : QQuickItem(parent), m_sink(new QVideoSink(this))
{
    setFlag(ItemHasContents);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameView::takeFrame);
}

VideoFrameView::~VideoFrameView() = default;

QObject* VideoFrameView::videoSinkObject() const
{
    return m_sink;
}

void VideoFrameView::takeFrame(const QVideoFrame& frame)
{
    const QSize before = m_frame.size();
    // An invalid frame (the player stopped or let go) clears the picture.
    m_frame = frame.isValid() ? frame.toImage() : QImage();
    m_frameChanged = true;
    update();
    if (m_frame.size() != before)
        Q_EMIT sourceRectChanged();
}

QSGNode* VideoFrameView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    if (m_frame.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_frameChanged = true;
    }
    if (m_frameChanged) {
        node->setTexture(window()->createTextureFromImage(m_frame));
        m_frameChanged = false;
    }
    const QSizeF fitted = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(
        QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    return node;
}

} // namespace korvantis
