#pragma once

#include <QCache>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QUrl>

namespace korvantis {

// Fetches map tiles and keeps them: decoded images in memory, the downloads in a disk cache that
// outlives the program, so a tile seen once loads again without the network. Every request
// carries the map's User-Agent, as the public tile servers require.
class TileLoader : public QObject
{
    Q_OBJECT
public:
    // cacheDirectory: where the downloads are kept; userAgent: the whole header value.
    TileLoader(const QString& cacheDirectory, QByteArray userAgent, QObject* parent = nullptr);

    static constexpr QLatin1StringView DefaultApplicationId{"com.korvantis.communities"};
    // "<client name> (<application id>)".
    static QByteArray userAgentFor(const QString& clientName,
                                   const QString& applicationId = DefaultApplicationId);
    void setUserAgent(QByteArray userAgent) { m_userAgent = std::move(userAgent); }
    // The folder for tiles under the application's cache location.
    static QString defaultCacheDirectory();

    // The tile when it is in memory; otherwise a null image, and its load starts unless it is
    // under way or has failed. A failed tile is not asked for again by this loader.
    QImage tile(const QUrl& url);
    bool hasFailed(const QUrl& url) const { return m_failed.contains(url); }
    bool isLoading(const QUrl& url) const { return m_pending.contains(url); }

    QNetworkAccessManager& network() { return m_network; }

Q_SIGNALS:
    void tileLoaded(const QUrl& url);
    void tileFailed(const QUrl& url);

private:
    void finish(class QNetworkReply* reply);

    QNetworkAccessManager m_network;
    QByteArray m_userAgent;
    QCache<QUrl, QImage> m_images;
    QSet<QUrl> m_pending;
    QSet<QUrl> m_failed;
};

} // namespace korvantis
