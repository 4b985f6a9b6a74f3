/*
 * Fetches GIF, sticker and song lists over the web and flattens the JSON answers into lists of
 * maps with text values. Each client method builds a URL, awaits webGet, and hands the body to a
 * parser only on status 200; a failed request or another status ends as an empty list. The parsers
 * share listIn, which walks to the wanted array, and textOf, which turns JSON values into text.
 * The clients hold just the host and key strings given at construction, and their const methods
 * change nothing, so calls need no order.
 */
#include "features/thoughts/thoughts_sources.h"

#include "utils/web_get.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::thoughts {

namespace {

QString urlOf(const QJsonObject& images, const QString& rendition)
{
    return images.value(rendition).toObject().value("url"_L1).toString();
}

QString firstOf(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : a;
}

// A value as the source gives it, as text ("" when missing).
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Numeric ids become decimal text, so ids from every source can be handled as strings. A
    // number that is not whole gives "0", since toInteger falls back to its default.
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

QString labelOf(const QJsonObject& entry, const QString& key)
{
    // A missing key or a non-object turns into an empty object on the way, so the result is ""
    // rather than an error.
    return textOf(entry.value(key).toObject().value("$t"_L1));
}

std::optional<QJsonArray> listIn(const QByteArray& body, const QStringList& path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Only an unparsable body or a root that is not an object gives nullopt. A missing key or a
    // wrong type along the path collapses to an empty array, so callers see an empty list either
    // way.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonValue value = document.object();
    for (const QString& key : path)
        value = value.toObject().value(key);
    return value.toArray();
}

} // namespace

QVariantList parseGiphyItems(const QByteArray& body)
{
    const auto data = listIn(body, {u"data"_s});
    if (!data)
        return {};
    QVariantList items;
    for (const QJsonValue& value : *data) {
        // One bad item also discards the items gathered so far. The song parsers differ: there a
        // non-object entry becomes a song with empty fields.
        if (!value.isObject())
            return {};
        const QJsonObject item = value.toObject();
        const QJsonObject images = item.value("images"_L1).toObject();
        const QString original = urlOf(images, u"original"_s);
        const QString fixed = urlOf(images, u"fixed_height"_s);
        const QString still = urlOf(images, u"fixed_height_still"_s);
        // url and preview_url fall back on each other, while still_url falls back only on the
        // fixed-height file. With just an original, both url and preview_url hold it and still_url
        // is "".
        items.append(QVariantMap{
            {u"id"_s, textOf(item.value("id"_L1))},
            {u"url"_s, firstOf(original, fixed)},
            {u"preview_url"_s, firstOf(fixed, original)},
            {u"still_url"_s, firstOf(still, fixed)},
            {u"type"_s, item.value("type"_L1).toString() == "sticker"_L1 ? u"sticker"_s : u"gif"_s},
        });
    }
    return items;
}

QVariantList parseTopSongs(const QByteArray& body)
{
    const auto entries = listIn(body, {u"feed"_s, u"entry"_s});
    if (!entries)
        return {};
    QVariantList songs;
    for (const QJsonValue& value : *entries) {
        const QJsonObject entry = value.toObject();
        // The last image in the array is used; the empty check below is needed because last() must
        // not be called on an empty array.
        const QJsonArray images = entry.value("im:image"_L1).toArray();
        songs.append(QVariantMap{
            {u"id"_s, labelOf(entry, u"id"_s)},
            {u"name"_s, labelOf(entry, u"im:name"_s)},
            {u"artist"_s, labelOf(entry, u"im:artist"_s)},
            {u"artwork"_s,
             images.isEmpty() ? QString() : textOf(images.last().toObject().value("$t"_L1))},
            {u"preview_url"_s, QString()},
        });
    }
    return songs;
}

QVariantList parseSongSearch(const QByteArray& body)
{
    const auto results = listIn(body, {u"results"_s});
    if (!results)
        return {};
    QVariantList songs;
    for (const QJsonValue& value : *results) {
        const QJsonObject result = value.toObject();
        // Same keys as parseTopSongs gives, so both lists can be read alike; there preview_url is
        // always "", here it can be filled.
        songs.append(QVariantMap{
            {u"id"_s, textOf(result.value("trackId"_L1))},
            {u"name"_s, textOf(result.value("trackName"_L1))},
            {u"artist"_s, textOf(result.value("artistName"_L1))},
            {u"artwork"_s, textOf(result.value("artworkUrl100"_L1))},
            {u"preview_url"_s, textOf(result.value("previewUrl"_L1))},
        });
    }
    return songs;
}

GiphyClient::GiphyClient(QString apiHost, QString apiKey)
    : m_apiHost(std::move(apiHost)), m_apiKey(std::move(apiKey))
{
}

QCoro::Task<QVariantList> GiphyClient::trending(bool stickers) const
{
    co_return co_await get(stickers ? u"stickers"_s : u"gifs"_s, u"trending"_s, QString());
}

QCoro::Task<QVariantList> GiphyClient::search(QString query, bool stickers) const
{
    // The query part brings its own leading "&" and is already encoded, because get appends it as
    // it stands.
    co_return co_await get(stickers ? u"stickers"_s : u"gifs"_s, u"search"_s,
                           u"&q="_s + QString::fromLatin1(QUrl::toPercentEncoding(query)));
}

// The strings are taken by value so that the coroutine owns them across its suspension; references
// could dangle once the caller moves on. For stickers and the query "a b", the path is
// /v1/stickers/search and the query holds "&q=a%20b" between the key and the limit.
QCoro::Task<QVariantList> GiphyClient::get(QString kind, QString endpoint, QString query) const
{
    QUrl url(m_apiHost);
    url.setPath(u"/v1/"_s + kind + u'/' + endpoint);
    url.setQuery(u"api_key="_s + QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)) + query +
                     u"&limit=30&rating=g"_s,
                 QUrl::StrictMode);
    const std::optional<WebReply> reply = co_await webGet(url);
    if (!reply || reply->status != 200)
        co_return QVariantList();
    co_return parseGiphyItems(reply->body);
}

ItunesClient::ItunesClient(QString host) : m_host(std::move(host)) {}

QCoro::Task<QVariantList> ItunesClient::fetchTrending() const
{
    QUrl url(m_host);
    // Here the limit is a path segment, not a query parameter, so it belongs in setPath.
    url.setPath(u"/us/rss/topsongs/limit=50/json"_s);
    const std::optional<WebReply> reply = co_await webGet(url);
    if (!reply || reply->status != 200)
        co_return QVariantList();
    co_return parseTopSongs(reply->body);
}

QCoro::Task<QVariantList> ItunesClient::search(QString term) const
{
    QUrl url(m_host);
    url.setPath(u"/search"_s);
    // The URL has the same form as the one songSearchUrl builds, so a change to the parameters
    // concerns both places.
    url.setQuery(u"term="_s + QString::fromLatin1(QUrl::toPercentEncoding(term)) +
                     u"&media=music&limit=30"_s,
                 QUrl::StrictMode);
    const std::optional<WebReply> reply = co_await webGet(url);
    if (!reply || reply->status != 200)
        co_return QVariantList();
    co_return parseSongSearch(reply->body);
}

} // namespace korvantis::thoughts
