#include "utils/giphy_service.h"

#include "platform/app_config.h"
#include "utils/web_get.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString renditionUrl(const QJsonObject& images, QLatin1StringView rendition)
{
    return images.value(rendition).toObject().value("url"_L1).toString();
}

QString firstOf(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : a;
}

} // namespace

GiphyService::GiphyService(QString apiKey, QString apiHost, QString rating)
    : m_apiKey(std::move(apiKey)), m_apiHost(std::move(apiHost)), m_rating(std::move(rating))
{
    if (m_apiHost.isEmpty())
        m_apiHost = QString::fromLatin1(settings::GiphyApiHost.defaultValue);
}

QVariantList GiphyService::parseItems(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    QVariantList items;
    const QJsonArray data = document.object().value("data"_L1).toArray();
    for (const QJsonValue& value : data) {
        if (!value.isObject())
            return {};
        const QJsonObject item = value.toObject();
        const QJsonObject images = item.value("images"_L1).toObject();
        const QString original = renditionUrl(images, "original"_L1);
        const QString fixed = renditionUrl(images, "fixed_height"_L1);
        const QString still = renditionUrl(images, "fixed_height_still"_L1);
        const QString fixedWidth = renditionUrl(images, "fixed_width"_L1);
        const QJsonValue id = item.value("id"_L1);
        items.append(QVariantMap{
            {u"id"_s, id.isDouble() ? QString::number(id.toInteger()) : id.toString()},
            {u"url"_s, firstOf(original, fixed)},
            {u"preview_url"_s, firstOf(fixed, original)},
            {u"still_url"_s, firstOf(still, fixed)},
            {u"fixed_width_url"_s, firstOf(fixedWidth, firstOf(fixed, original))},
            {u"type"_s, item.value("type"_L1).toString() == "sticker"_L1 ? u"sticker"_s : u"gif"_s},
        });
    }
    return items;
}

QCoro::Task<std::optional<QByteArray>> GiphyService::get(bool stickers,
                                                         std::optional<QString> query) const
{
    const QString key = m_apiKey.trimmed();
    if (key.isEmpty())
        co_return std::nullopt;
    QUrl url(m_apiHost);
    url.setPath(u"/v1/"_s + (stickers ? u"stickers"_s : u"gifs"_s) +
                (query ? u"/search"_s : u"/trending"_s));
    QString encodedQuery = u"api_key="_s + encodeQueryComponent(key);
    if (query)
        encodedQuery += u"&q="_s + encodeQueryComponent(*query);
    encodedQuery += u"&limit=30&rating="_s + encodeQueryComponent(m_rating);
    url.setQuery(encodedQuery, QUrl::StrictMode);
    const std::optional<WebReply> reply = co_await webGet(url);
    if (!reply || reply->status != 200)
        co_return std::nullopt;
    co_return reply->body;
}

QCoro::Task<QVariantList> GiphyService::fetchItems(QString query, bool stickers) const
{
    // "trending" exactly is the trending list, as a blank query is; any other spelling searches.
    std::optional<QString> search;
    if (!query.trimmed().isEmpty() && query != u"trending"_s)
        search = query;
    const std::optional<QByteArray> body = co_await get(stickers, search);
    co_return body ? parseItems(*body) : QVariantList();
}

} // namespace korvantis
