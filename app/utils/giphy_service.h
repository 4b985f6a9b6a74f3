#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace korvantis {

// GIFs and stickers from the GIPHY API (v1). Never fails: every problem gives an empty list.
// Each caller brings its own key and content rating; a blank key makes no request.
class GiphyService
{
public:
    // apiHost: scheme and host of the API (the GIPHY_API_HOST setting); empty: its default.
    explicit GiphyService(QString apiKey, QString apiHost = {},
                          QString rating = QStringLiteral("pg"));

    // The fixed-width image URLs of the trending list (query exactly "trending") or of a search.
    QCoro::Task<QStringList> fetch(QString query = QStringLiteral("trending"),
                                   bool stickers = false) const;
    // Picker items {id, url, preview_url, still_url, type}: the trending list when the query is
    // blank, else a search for the query as typed (untrimmed).
    QCoro::Task<QVariantList> fetchItems(QString query, bool stickers) const;

    // The image URLs of a GIPHY answer body, in its order.
    static QStringList parseImageUrls(const QByteArray& body);
    // The picker items of an answer body; empty when the body is not JSON or an element is not
    // an object. A missing rendition falls back to the next best one, else "".
    static QVariantList parseItems(const QByteArray& body);

private:
    // The body of a 200 answer to the trending list (no query) or a search.
    QCoro::Task<std::optional<QByteArray>> get(bool stickers, std::optional<QString> query) const;

    QString m_apiKey;
    QString m_apiHost;
    QString m_rating;
};

} // namespace korvantis
