#include "moment_media_window.h"

#include "moment_media.h"
#include "platform/media_player_retirement.h"
#include "platform/media_thread.h"

#include <QMediaPlayer>
#include <QMutex>
#include <algorithm>

namespace korvantis::moment {

namespace {

// Qt Multimedia loads the media on setSource and holds it paused: no audio output is given,
// so nothing is heard, and no video output, so nothing is drawn. The player is made and loaded
// in the media thread, where the shown player claims it.
class MultimediaVideo final : public PreparedVideo
{
public:
    explicit MultimediaVideo(const QUrl& url) : m_url(url) {}

    void prepare() override
    {
        if (m_slot)
            return;
        m_slot = std::make_shared<Slot>();
        m_slot->owner = this;
        runInMediaThread([weak = std::weak_ptr(m_slot), url = m_url] {
            const std::shared_ptr<Slot> slot = weak.lock();
            if (!slot)
                return; // let go before it was made
            auto* player = new QMediaPlayer;
            slot->player = player;
            QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                             [weak](QMediaPlayer::MediaStatus status) {
                                 if (status == QMediaPlayer::LoadedMedia ||
                                     status == QMediaPlayer::BufferedMedia)
                                     report(weak, true);
                                 else if (status == QMediaPlayer::InvalidMedia)
                                     report(weak, false);
                             });
            QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                             [weak] { report(weak, false); });
            player->setLoops(QMediaPlayer::Infinite);
            player->setSource(url);
        });
    }

    ~MultimediaVideo() override { letGo(); }

    PlayerClaim claimPlayer() override
    {
        if (!m_slot)
            return {};
        return [slot = letGo()] {
            return std::unique_ptr<QMediaPlayer>(std::exchange(slot->player, nullptr));
        };
    }

private:
    // What the media thread and this object share; the player is touched only in the media
    // thread. Whoever holds it last retires a player nobody claimed.
    struct Slot
    {
        QMutex mutex;
        MultimediaVideo* owner = nullptr; // while it wants to hear how loading went
        QMediaPlayer* player = nullptr;

        ~Slot() { retireMediaPlayer(std::unique_ptr<QMediaPlayer>(player)); }
    };

    // From the media thread. Posted while the owner is known alive; Qt drops the call if it
    // goes first.
    static void report(const std::weak_ptr<Slot>& weak, bool ok)
    {
        const std::shared_ptr<Slot> slot = weak.lock();
        if (!slot)
            return;
        QMutexLocker lock(&slot->mutex);
        if (MultimediaVideo* owner = slot->owner)
            QMetaObject::invokeMethod(
                owner, [owner, ok] { owner->finish(ok); }, Qt::QueuedConnection);
    }

    std::shared_ptr<Slot> letGo()
    {
        if (m_slot) {
            QMutexLocker lock(&m_slot->mutex);
            m_slot->owner = nullptr;
        }
        return std::move(m_slot);
    }

    void finish(bool ok)
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT prepared(ok);
    }

    QUrl m_url;
    std::shared_ptr<Slot> m_slot;
    bool m_done = false;
};

// A video locator the player can open: a local file, or a URL with a host.
std::optional<QUrl> playableUrl(const QString& locator)
{
    if (const auto path = localFilePath(locator))
        return QUrl::fromLocalFile(*path);
    const QUrl url(locator.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

PlayerClaim PreparedVideo::claimPlayer()
{
    return {};
}

MomentMediaWindow::MomentMediaWindow(QObject* parent)
    : QObject(parent),
      m_factory([](const QUrl& url) { return std::make_unique<MultimediaVideo>(url); })
{
}

MomentMediaWindow::~MomentMediaWindow() = default;

QList<int> MomentMediaWindow::indexes(int current, int count)
{
    QList<int> indexes;
    for (int i = std::max(0, current - Reach); i <= std::min(count - 1, current + Reach); ++i)
        indexes.append(i);
    return indexes;
}

void MomentMediaWindow::prime(int current, const QList<Entry>& entries)
{
    // The video handed over left with its entry: as a neighbour it is prepared again.
    if (current < 0 || current >= entries.size() || entries.at(current).key != m_shownKey) {
        m_shownKey.clear();
        m_shownUrl.clear();
    }
    QStringList images;
    for (int i : indexes(current, int(entries.size()))) {
        const Entry& entry = entries.at(i);
        if (entry.skip || entry.url.trimmed().isEmpty())
            continue;
        // Farther videos are left to load when their turn comes. Sounds, documents and files
        // are not pictures: their cards load them when asked.
        if (entry.shows == Shows::Video && std::abs(i - current) <= VideoReach)
            prepareVideo(entry.key, entry.url);
        else if (entry.shows == Shows::Picture && !images.contains(loadableUrl(entry.url)))
            images.append(loadableUrl(entry.url));
    }
    if (images != m_warmImages) {
        m_warmImages = images;
        Q_EMIT warmImagesChanged();
    }
}

void MomentMediaWindow::trim(int current, const QList<Entry>& entries)
{
    QStringList keep;
    for (int i = current - VideoReach; i <= current + VideoReach; ++i)
        if (i >= 0 && i < entries.size())
            keep.append(entries.at(i).key);
    const QStringList held = m_videos.keys();
    for (const QString& key : held)
        if (!keep.contains(key))
            release(key);
}

std::unique_ptr<PreparedVideo> MomentMediaWindow::handOver(const QString& key, const QString& url)
{
    prepareVideo(key, url);
    const std::shared_ptr<Held> held = m_videos.take(key);
    if (!held || !held->video)
        return nullptr;
    m_shownKey = key;
    m_shownUrl = url;
    return std::move(held->video);
}

void MomentMediaWindow::clear()
{
    m_shownKey.clear();
    m_shownUrl.clear();
    const QStringList held = m_videos.keys();
    for (const QString& key : held)
        release(key);
    if (!m_warmImages.isEmpty()) {
        m_warmImages.clear();
        Q_EMIT warmImagesChanged();
    }
}

QStringList MomentMediaWindow::videoKeys() const
{
    QStringList keys = m_videos.keys();
    keys.sort();
    return keys;
}

bool MomentMediaWindow::isPrepared(const QString& key) const
{
    const auto it = m_videos.constFind(key);
    return it != m_videos.cend() && it.value()->ready;
}

void MomentMediaWindow::prepareVideo(const QString& key, const QString& url)
{
    if (key == m_shownKey && url == m_shownUrl)
        return; // its player shows it
    const auto it = m_videos.constFind(key);
    if (it != m_videos.cend()) {
        if (it.value()->url == url)
            return;   // prepared or preparing already
        release(key); // made for another URL
    }
    const auto playable = playableUrl(url);
    if (!playable)
        return;
    auto held = std::make_shared<Held>();
    held->url = url;
    held->video = m_factory(*playable);
    if (!held->video)
        return;
    m_videos.insert(key, held);
    const std::weak_ptr<Held> weak = held;
    connect(held->video.get(), &PreparedVideo::prepared, this, [this, key, weak](bool ok) {
        const auto still = weak.lock();
        if (!still || m_videos.value(key) != still)
            return; // released meanwhile
        if (ok)
            still->ready = true;
        else
            release(key); // a video that fails leaves the cache; its page shows the failure
    });
    held->video->prepare();
}

void MomentMediaWindow::release(const QString& key)
{
    const auto held = m_videos.take(key);
    // A video may end its preparation from inside its own signal: delete it later.
    if (held && held->video)
        held->video.release()->deleteLater();
}

} // namespace korvantis::moment
