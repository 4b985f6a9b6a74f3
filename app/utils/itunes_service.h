#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace korvantis {

class ServicesContext;

// Songs with preview clips from the iTunes Search API and the top-songs feed at `host` (its
// scheme and host). Static operations only; never fails: every problem gives an empty list (or
// nothing from getPreviewUrl).
class ItunesService
{
public:
    // id, name, artist, cover_url, preview_url ("" when the hit lacks the field).
    using Song = QMap<QString, QString>;

    ItunesService() = delete;

    // The API host of a context (the ITUNES_HOST setting).
    static QString hostOf(const ServicesContext& services);

    static QCoro::Task<QList<Song>> searchSongs(QString host, QString term, int limit = 25);
    // The preview URL of the best hit for the title and artist ("" when it has none); nothing
    // when there is no hit.
    static QCoro::Task<std::optional<QString>> getPreviewUrl(QString host, QString title,
                                                             QString artist);
    static QCoro::Task<QList<Song>> fetchTrendingSongs(QString host);
    // The 50 top songs of the US store from the chart feed; the feed has no preview clips.
    static QCoro::Task<QList<Song>> fetchTopSongs(QString host);

    // The songs of an iTunes answer body.
    static QList<Song> parseSongs(const QByteArray& body);
    // The songs of a top-songs feed body (cover_url: its largest picture; preview_url "").
    static QList<Song> parseTopSongs(const QByteArray& body);
};

} // namespace korvantis
