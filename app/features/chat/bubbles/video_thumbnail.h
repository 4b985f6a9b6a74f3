#pragma once

#include "ui/video_frame_view.h"

#include <QUrl>
#include <memory>

class QMediaPlayer;

namespace korvantis {

// A video's first frame as its still picture, fitted like VideoFrameView. The frame is taken
// once per address by a silent player of its own (decoded and scaled off the window's thread)
// and kept in a process-wide cache, so a bubble built again shows it at once.
class VideoThumbnail : public korvantis::VideoFrameView
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // The picture is there.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit VideoThumbnail(QQuickItem* parent = nullptr);
    ~VideoThumbnail() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    bool ready() const { return m_ready; }

    // The widest side a kept picture has (a bubble's picture at twice its size).
    static constexpr int LongestSide = 560;
    // Forgets every kept picture.
    static void clearCache();

Q_SIGNALS:
    void sourceChanged();
    void readyChanged();

protected:
    void takeImage(const QImage& image) override;

private:
    void stopTaking();
    void setReady(bool ready);

    QUrl m_source;
    std::unique_ptr<QMediaPlayer> m_player; // while the first frame is awaited
    bool m_ready = false;
};

} // namespace korvantis
