#pragma once

#include <QCoro/QCoroTask>
#include <QString>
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

    // Picker items {id, url, preview_url, still_url, fixed_width_url, type}: the trending list
    // when the query is blank or exactly "trending", else a search for the query as typed
    // (untrimmed).
    QCoro::Task<QVariantList> fetchItems(QString query, bool stickers) const;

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
