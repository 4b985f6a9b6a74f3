#include "video_frame_view.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QVideoFrame>
#include <QVideoSink>

namespace korvantis {

VideoFrameView::VideoFrameView(QQuickItem* parent) : VideoFrameView(parent, &QVideoFrame::toImage)
{
}

VideoFrameView::VideoFrameView(QQuickItem* parent, LatestFrameConverter::Convert convert)
    : QQuickItem(parent), m_sink(new QVideoSink(this)),
      m_converter(
          this, [this](const QImage& image) { takeImage(image); }, std::move(convert))
{
    setFlag(ItemHasContents);
    // Direct: the player's thread hands the frame on without passing through this thread.
    connect(m_sink, &QVideoSink::videoFrameChanged, m_sink, m_converter.submitter(),
            Qt::DirectConnection);
}

VideoFrameView::~VideoFrameView() = default;

QObject* VideoFrameView::videoSinkObject() const
{
    return m_sink;
}

void VideoFrameView::takeImage(const QImage& image)
{
    const QSize before = m_frame.size();
    m_frame = image;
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
