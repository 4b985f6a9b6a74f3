#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>

// The thoughts panel's own GIPHY and iTunes clients (its own GIPHY key, the "g" rating, the
// top-songs feed). Built on the shared web GET; never fail: every problem gives an empty list.
namespace korvantis::thoughts {

// GIPHY items {id, url, preview_url, still_url, type} of an answer body; empty when the body
// is not JSON or an item is not an object.
QVariantList parseGiphyItems(const QByteArray& body);
// Song maps {id, name, artist, artwork, preview_url}.
QVariantList parseTopSongs(const QByteArray& body);
QVariantList parseSongSearch(const QByteArray& body);

class GiphyClient
{
public:
    GiphyClient(QString apiHost, QString apiKey);
    QCoro::Task<QVariantList> trending(bool stickers) const;
    // The query is sent untrimmed, percent-encoded (a space as %20).
    QCoro::Task<QVariantList> search(QString query, bool stickers) const;

private:
    QCoro::Task<QVariantList> get(QString kind, QString endpoint, QString query) const;
    QString m_apiHost;
    QString m_apiKey;
};

class ItunesClient
{
public:
    explicit ItunesClient(QString host);
    // The 50 top songs of the US store.
    QCoro::Task<QVariantList> fetchTrending() const;
    QCoro::Task<QVariantList> search(QString term) const;

private:
    QString m_host;
};

} // namespace korvantis::thoughts
