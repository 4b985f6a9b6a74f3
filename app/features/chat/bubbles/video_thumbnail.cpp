#include "features/chat/bubbles/video_thumbnail.h"

#include "platform/media_player_retirement.h"

#include <QCache>
#include <QMediaPlayer>
#include <QVideoFrame>

namespace korvantis {

namespace {

// Pictures by address, up to about 32 MB of pixels; used on the window's thread only.
QCache<QUrl, QImage>& keptPictures()
{
    static QCache<QUrl, QImage> cache(32 * 1024);
    return cache;
}

int costKb(const QImage& image)
{
    return std::max(1, int(image.sizeInBytes() / 1024));
}

QImage scaledFrame(const QVideoFrame& frame)
{
    const QImage image = frame.toImage();
    if (std::max(image.width(), image.height()) <= VideoThumbnail::LongestSide)
        return image;
    return image.scaled(VideoThumbnail::LongestSide, VideoThumbnail::LongestSide,
                        Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

VideoThumbnail::VideoThumbnail(QQuickItem* parent) : VideoFrameView(parent, &scaledFrame) {}

VideoThumbnail::~VideoThumbnail()
{
    stopTaking();
}

void VideoThumbnail::clearCache()
{
    keptPictures().clear();
}

void VideoThumbnail::setSource(const QUrl& source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    stopTaking();
    setReady(false);
    VideoFrameView::takeImage({});
    if (source.isEmpty())
        return;
    if (const QImage* kept = keptPictures().object(source)) {
        VideoFrameView::takeImage(*kept);
        setReady(true);
        return;
    }
    // No audio output: nothing is heard. Played until the first frame arrives.
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setVideoSink(videoSink());
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this] { stopTaking(); });
    m_player->setSource(source);
    m_player->play();
}

void VideoThumbnail::takeImage(const QImage& image)
{
    // Frames after the first, and the empty one of a player letting go, change nothing.
    if (!m_player || image.isNull())
        return;
    keptPictures().insert(m_source, new QImage(image), costKb(image));
    stopTaking();
    VideoFrameView::takeImage(image);
    setReady(true);
}

void VideoThumbnail::stopTaking()
{
    // Retired, not deleted: it may be reading from the network, or reporting from its signal.
    retireMediaPlayer(std::move(m_player));
}

void VideoThumbnail::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    Q_EMIT readyChanged();
}

} // namespace korvantis
