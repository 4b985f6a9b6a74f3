#pragma once

#include "ui/latest_frame_converter.h"

#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QVideoFrame;
class QVideoSink;

namespace korvantis {

// A video's picture, fitted inside the item and centred. The frames a player hands to
// `videoSink` are turned into images on a worker thread (the newest frame only, so the window
// never waits on a conversion) and drawn as a texture, which every scene-graph renderer draws,
// the software one included (VideoOutput draws nothing there).
// Give a player this item rather than its sink where it can be (InProcessVideoPlayer does):
// the player then lets go of the sink as the item goes, before the sink is destroyed.
class VideoFrameView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    // A QVideoSink owned by the view (a child, so it outlives the item's destroyed() signal).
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
    // `convert` turns a frame into the image shown, on the worker.
    VideoFrameView(QQuickItem* parent, LatestFrameConverter::Convert convert);
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    // Shows a converted frame (null: nothing); called on the item's thread.
    virtual void takeImage(const QImage& image);

private:
    QVideoSink* m_sink;
    LatestFrameConverter m_converter;
    QImage m_frame;
    bool m_frameChanged = false;
};

} // namespace korvantis
