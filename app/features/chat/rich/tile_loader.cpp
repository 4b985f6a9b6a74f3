/*
 * Serves map tiles to a caller that asks again on each frame. A request for a tile not in memory
 * returns at once with a null image and may start a download; the finished reply then lands in the
 * memory cache or the failed set, and a signal tells the caller to ask again.
 */
#include "tile_loader.h"

#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

constexpr qint64 DiskCacheBytes = 200LL * 1024 * 1024;
// Decoded tiles held in memory, counted in tiles: a few screens' worth.
constexpr int MemoryTiles = 256;
constexpr int RequestTimeoutMs = 30000;

} // namespace

TileLoader::TileLoader(const QString& cacheDirectory, QByteArray userAgent, QObject* parent)
    : QObject(parent), m_userAgent(std::move(userAgent)), m_images(MemoryTiles)
{
    auto* cache = new QNetworkDiskCache(&m_network);
    cache->setCacheDirectory(cacheDirectory);
    cache->setMaximumCacheSize(DiskCacheBytes);
    m_network.setCache(cache);
    connect(&m_network, &QNetworkAccessManager::finished, this, &TileLoader::finish);
}

QByteArray TileLoader::userAgentFor(const QString& clientName, const QString& applicationId)
{
    return clientName.trimmed().toUtf8() + " (" + applicationId.toUtf8() + ")";
}

QString TileLoader::defaultCacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/map_tiles"_s;
}

QImage TileLoader::tile(const QUrl& url)
{
    // The cache owns the image and may evict it on a later insert, so a copy, which shares the
    // pixels, is handed out.
    if (const QImage* image = m_images.object(url))
        return *image;
    if (m_pending.contains(url) || m_failed.contains(url))
        return {};
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    // A kept tile is used as it is; only a missing one goes to the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(RequestTimeoutMs);
    // Marked before the request starts, so repeated calls for the same tile do not fetch it twice.
    m_pending.insert(url);
    m_network.get(request);
    return {};
}

void TileLoader::finish(QNetworkReply* reply)
{
    reply->deleteLater();
    // The address first asked for, even after a redirect, so it matches the key in the pending
    // set.
    const QUrl url = reply->request().url();
    m_pending.remove(url);
    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 200)
        image.loadFromData(reply->readAll());
    if (image.isNull()) {
        m_failed.insert(url);
        Q_EMIT tileFailed(url);
        return;
    }
    // The cache takes ownership. Each image has the default cost of 1, which makes the limit a
    // number of tiles.
    m_images.insert(url, new QImage(std::move(image)));
    Q_EMIT tileLoaded(url);
}

} // namespace korvantis
