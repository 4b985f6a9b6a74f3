#pragma once

#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QVideoFrame;
class QVideoSink;

namespace korvantis {

// A video's picture, fitted inside the item and centred. The frames a player hands to
// `videoSink` are turned into images and drawn as a texture, which every scene-graph renderer
// draws, the software one included (VideoOutput draws nothing there).
class VideoFrameView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    // A QVideoSink owned by the view; give it to the player as its video output.
    Q_PROPERTY(QObject* videoSink READ videoSinkObject CONSTANT)
    // The last frame's size at its origin; empty until a frame has arrived.
    Q_PROPERTY(QRectF sourceRect READ sourceRect NOTIFY sourceRectChanged)

public:
    explicit VideoFrameView(QQuickItem* parent = nullptr);
    ~VideoFrameView() override;

    QVideoSink* videoSink() const { return m_sink; }
    QObject* videoSinkObject() const;
    QRectF sourceRect() const { return QRectF(QPointF(), m_frame.size()); }

Q_SIGNALS:
    void sourceRectChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void takeFrame(const QVideoFrame& frame);

    QVideoSink* m_sink;
    QImage m_frame;
    bool m_frameChanged = false;
};

} // namespace korvantis
