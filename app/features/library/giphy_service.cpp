#include "giphy_service.h"

#include "platform/app_config.h"
#include "utils/web_get.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvantis {

GiphyService::GiphyService(QString apiKey, QString apiHost)
    : m_apiKey(std::move(apiKey)), m_apiHost(std::move(apiHost))
{
    if (m_apiHost.isEmpty())
        m_apiHost = QString::fromLatin1(settings::GiphyApiHost.defaultValue);
}

QStringList GiphyService::parseImageUrls(const QByteArray& body)
{
    QStringList urls;
    const QJsonArray data = QJsonDocument::fromJson(body).object().value("data"_L1).toArray();
    for (const QJsonValue& item : data) {
        const QString url = item.toObject()
                                .value("images"_L1)
                                .toObject()
                                .value("fixed_width"_L1)
                                .toObject()
                                .value("url"_L1)
                                .toString();
        if (!url.isEmpty())
            urls.append(url);
    }
    return urls;
}

QCoro::Task<QStringList> GiphyService::fetch(QString query, bool stickers) const
{
    const QString key = m_apiKey.trimmed();
    if (key.isEmpty())
        co_return QStringList();
    const QString kind = stickers ? u"stickers"_s : u"gifs"_s;
    const bool trending = query == "trending"_L1;
    QUrl url(m_apiHost);
    url.setPath(u"/v1/"_s + kind + (trending ? u"/trending"_s : u"/search"_s));
    QString encodedQuery = u"api_key="_s + encodeQueryComponent(key);
    if (!trending) {
        encodedQuery += u"&q="_s + encodeQueryComponent(query);
    }
    encodedQuery += u"&limit=30&rating=pg"_s;
    url.setQuery(encodedQuery, QUrl::StrictMode);
    const std::optional<WebReply> reply = co_await webGet(url);
    if (!reply || reply->status != 200)
        co_return QStringList();
    co_return parseImageUrls(reply->body);
}

} // namespace korvantis
