#include "utils/itunes_service.h"

#include "platform/app_config.h"
#include "services_context.h"
#include "utils/web_get.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The field as text: numbers in decimal, anything missing or of another kind "".
QString textOf(const QJsonObject& hit, QLatin1StringView field)
{
    const QJsonValue value = hit.value(field);
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

// The feed's text of a label object ({"$t": text}), "" when missing.
QString feedText(const QJsonValue& label)
{
    const QJsonValue value = label.toObject().value("$t"_L1);
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

} // namespace

QString ItunesService::hostOf(const ServicesContext& services)
{
    return services.setting(settings::ItunesHost);
}

QList<ItunesService::Song> ItunesService::parseSongs(const QByteArray& body)
{
    QList<Song> songs;
    const QJsonArray results = QJsonDocument::fromJson(body).object().value("results"_L1).toArray();
    for (const QJsonValue& item : results) {
        if (!item.isObject())
            return {}; // not an iTunes answer
        const QJsonObject hit = item.toObject();
        songs.append(Song{{u"id"_s, textOf(hit, "trackId"_L1)},
                          {u"name"_s, textOf(hit, "trackName"_L1)},
                          {u"artist"_s, textOf(hit, "artistName"_L1)},
                          {u"cover_url"_s, textOf(hit, "artworkUrl100"_L1)},
                          {u"preview_url"_s, textOf(hit, "previewUrl"_L1)}});
    }
    return songs;
}

QList<ItunesService::Song> ItunesService::parseTopSongs(const QByteArray& body)
{
    QList<Song> songs;
    const QJsonArray entries = QJsonDocument::fromJson(body)
                                   .object()
                                   .value("feed"_L1)
                                   .toObject()
                                   .value("entry"_L1)
                                   .toArray();
    for (const QJsonValue& item : entries) {
        const QJsonObject entry = item.toObject();
        const QJsonArray images = entry.value("im:image"_L1).toArray();
        songs.append(Song{{u"id"_s, feedText(entry.value("id"_L1))},
                          {u"name"_s, feedText(entry.value("im:name"_L1))},
                          {u"artist"_s, feedText(entry.value("im:artist"_L1))},
                          {u"cover_url"_s, images.isEmpty() ? QString() : feedText(images.last())},
                          {u"preview_url"_s, QString()}});
    }
    return songs;
}

QCoro::Task<QList<ItunesService::Song>> ItunesService::searchSongs(QString host, QString term,
                                                                   int limit)
{
    QUrl url(host);
    url.setPath(u"/search"_s);
    url.setQuery(u"term="_s + encodeQueryComponent(term) +
                     u"&country=IN&media=music&entity=song&limit="_s + QString::number(limit),
                 QUrl::StrictMode);
    const std::optional<WebReply> reply = co_await webGet(url);
    if (!reply)
        co_return QList<Song>();
    co_return parseSongs(reply->body);
}

QCoro::Task<std::optional<QString>> ItunesService::getPreviewUrl(QString host, QString title,
                                                                 QString artist)
{
    const QList<Song> songs = co_await searchSongs(std::move(host), title + u' ' + artist, 1);
    if (songs.isEmpty())
        co_return std::nullopt;
    co_return songs.first().value(u"preview_url"_s);
}

QCoro::Task<QList<ItunesService::Song>> ItunesService::fetchTrendingSongs(QString host)
{
    co_return co_await searchSongs(std::move(host), u"trending"_s, 20);
}

QCoro::Task<QList<ItunesService::Song>> ItunesService::fetchTopSongs(QString host)
{
    QUrl url(host);
    url.setPath(u"/us/rss/topsongs/limit=50/json"_s);
    const std::optional<WebReply> reply = co_await webGet(url);
    if (!reply || reply->status != 200)
        co_return QList<Song>();
    co_return parseTopSongs(reply->body);
}

} // namespace korvantis
