#pragma once

#include "platform/media_thread.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace korvantis::moment {

// A video loaded ahead and held paused, looping, so that its page starts warm. When its page
// becomes current, its player goes to the shared player of the video view, which plays it.
class PreparedVideo : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Loads the media; ends with prepared().
    virtual void prepare() = 0;
    // The player holding the media, for the shown player to take over in the media thread; the
    // video holds nothing afterwards. None where there is no player to give.
    virtual PlayerClaim claimPlayer();

Q_SIGNALS:
    void prepared(bool ok);
};

// The media around the current entry: pictures four entries either side are warmed (the
// screen holds them in the image cache), videos one entry either side are prepared. The current
// entry's video is handed over to the player that shows it (handOver) and is not prepared again
// while it stays current. After a video entry becomes current, trim() releases every prepared
// video farther than one entry; between two video entries they may accumulate. Everything is
// keyed by the entry's stable key.
class MomentMediaWindow : public QObject
{
    Q_OBJECT

public:
    static constexpr int Reach = 4;
    static constexpr int VideoReach = 1;

    enum class Shows { Other, Picture, Video };
    struct Entry
    {
        QString key;
        QString url;                // the resolved media URL; "" when none
        Shows shows = Shows::Other; // what the entry's page shows for it
        bool skip = false;          // locked, or its unlock state is not known yet
    };
    using VideoFactory = std::function<std::unique_ptr<PreparedVideo>(const QUrl&)>;

    // Videos are prepared with Qt Multimedia (muted, not shown) unless a factory is given.
    explicit MomentMediaWindow(QObject* parent = nullptr);
    ~MomentMediaWindow() override;
    void setVideoFactory(VideoFactory factory) { m_factory = std::move(factory); }

    // The indexes of the window around current, in order.
    static QList<int> indexes(int current, int count);

    // Walks the window around current: pictures to warm, videos to prepare.
    void prime(int current, const QList<Entry>& entries);
    // A video entry became current: keeps the videos of current − 1 … current + 1 only.
    void trim(int current, const QList<Entry>& entries);
    // The current entry's video, prepared now when it is not yet, for the player that shows it;
    // none when it cannot be played or was handed over already.
    std::unique_ptr<PreparedVideo> handOver(const QString& key, const QString& url);
    // Releases everything (the screen closes).
    void clear();

    // The pictures to hold, as the pages load them.
    QStringList warmImages() const { return m_warmImages; }
    // Stable keys of the videos held, prepared or preparing, sorted.
    QStringList videoKeys() const;
    bool isPrepared(const QString& key) const;
    // The stable key whose video was handed over; "" when none or after its entry stopped being
    // the current one.
    QString shownKey() const { return m_shownKey; }

Q_SIGNALS:
    void warmImagesChanged();

private:
    struct Held
    {
        QString url;
        std::unique_ptr<PreparedVideo> video;
        bool ready = false;
    };
    void prepareVideo(const QString& key, const QString& url);
    void release(const QString& key);

    VideoFactory m_factory;
    QStringList m_warmImages;
    QHash<QString, std::shared_ptr<Held>> m_videos;
    QString m_shownKey;
    QString m_shownUrl;
};

} // namespace korvantis::moment
