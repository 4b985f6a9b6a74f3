#include "fake_http_server.h"
#include "utils/giphy_service.h"
#include "utils/itunes_service.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace korvantis;
using korvantis::test::FakeHttpServer;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KORVANTIS_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The grid pictures of picker items.
QStringList fixedWidthUrls(const QVariantList& items)
{
    QStringList urls;
    for (const QVariant& item : items)
        urls.append(item.toMap().value(u"fixed_width_url"_s).toString());
    return urls;
}

const QStringList trendingUrls{
    u"https://media1.giphy.com/media/xT9IgG50Fb7Mi0prBC/200w.gif"_s,
    u"https://media3.giphy.com/media/3o7aD2saalBwwftBIY/200w.gif"_s,
};

} // namespace

class TestServicesSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void giphyRequestShapes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("stickers");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("encodedQuery");
        QTest::newRow("trending gifs") << QString() << false << u"/v1/gifs/trending"_s
                                       << u"api_key=KEY123&limit=30&rating=pg"_s;
        QTest::newRow("trending stickers") << u" "_s << true << u"/v1/stickers/trending"_s
                                           << u"api_key=KEY123&limit=30&rating=pg"_s;
        QTest::newRow("the word trending: the trending list")
            << u"trending"_s << false << u"/v1/gifs/trending"_s
            << u"api_key=KEY123&limit=30&rating=pg"_s;
        QTest::newRow("Trending in another case: a search")
            << u"Trending"_s << false << u"/v1/gifs/search"_s
            << u"api_key=KEY123&q=Trending&limit=30&rating=pg"_s;
        QTest::newRow("spaces and reserved, untrimmed")
            << u" cats & dogs?"_s << true << u"/v1/stickers/search"_s
            << u"api_key=KEY123&q=+cats+%26+dogs%3F&limit=30&rating=pg"_s;
    }
    void giphyRequestShapes()
    {
        QFETCH(QString, query);
        QFETCH(bool, stickers);
        QFETCH(QString, path);
        QFETCH(QString, encodedQuery);
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            QByteArray body = R"({"data":[)";
            for (const QString& url : trendingUrls)
                body += R"({"images":{"fixed_width":{"url":")" + url.toUtf8() + R"("}}},)";
            body.chop(1);
            return FakeHttpServer::Reply{200, body + "]}"};
        });
        const GiphyService giphy(u" KEY123 "_s, server.origin());
        QCOMPARE(fixedWidthUrls(QCoro::waitFor(giphy.fetchItems(query, stickers))), trendingUrls);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().url.path(), path);
        QCOMPARE(server.requests().first().url.query(QUrl::FullyEncoded), encodedQuery);
        QCOMPARE(server.requests().first().header("x-api-key"), QByteArray());
    }

    void giphyFailuresGiveEmptyLists_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("rate limited") << 429 << fixture(u"giphy_rate_limited.json"_s);
        QTest::newRow("server error with data") << 500 << fixture(u"giphy_trending.json"_s);
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
        QTest::newRow("data not a list") << 200 << QByteArray(R"({"data":{"images":{}}})");
    }
    void giphyFailuresGiveEmptyLists()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{status, body};
        });
        QCOMPARE(QCoro::waitFor(GiphyService(u"KEY"_s, server.origin()).fetchItems({}, false)),
                 QVariantList());
    }

    void giphyWithoutKeyMakesNoRequest()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, fixture(u"giphy_trending.json"_s)};
        });
        QCOMPARE(QCoro::waitFor(GiphyService(u"   "_s, server.origin()).fetchItems({}, false)),
                 QVariantList());
        QCOMPARE(
            QCoro::waitFor(GiphyService(QString(), server.origin()).fetchItems(u"cats"_s, false)),
            QVariantList());
        QVERIFY(server.requests().isEmpty());
    }

    void giphyUnreachableHost()
    {
        // Port 1 on the loopback: nothing listens, the connection is refused.
        QCOMPARE(
            QCoro::waitFor(GiphyService(u"KEY"_s, u"http://127.0.0.1:1"_s).fetchItems({}, false)),
            QVariantList());
    }

    // The picker items with another caller's rating: every rendition's fallback, the blank
    // query as the trending list, the search text sent as typed.
    void giphyItems()
    {
        FakeHttpServer server([](const FakeHttpServer::Request& request) {
            if (request.url.query().contains("q="_L1))
                return FakeHttpServer::Reply{500, "{}"};
            return FakeHttpServer::Reply{200, R"({"data":[{"id":"g1","type":"sticker","images":{
                       "original":{"url":"o.gif"},"fixed_height":{"url":"f.gif"},
                       "fixed_height_still":{"url":"s.png"}}},
                       {"id":"g2","images":{"original":{"url":"only.gif"}}},
                       {"id":"g3","images":{"fixed_height":{"url":"h.gif"}}}]})"};
        });
        const GiphyService giphy(u"key"_s, server.origin(), u"g"_s);
        const QVariantList items = QCoro::waitFor(giphy.fetchItems(u"  "_s, true));
        QCOMPARE(server.requests().last().url.path(), u"/v1/stickers/trending"_s);
        QCOMPARE(server.requests().last().url.query(QUrl::FullyEncoded),
                 u"api_key=key&limit=30&rating=g"_s);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).toMap(), (QVariantMap{{u"id"_s, u"g1"_s},
                                                   {u"url"_s, u"o.gif"_s},
                                                   {u"preview_url"_s, u"f.gif"_s},
                                                   {u"still_url"_s, u"s.png"_s},
                                                   {u"fixed_width_url"_s, u"f.gif"_s},
                                                   {u"type"_s, u"sticker"_s}}));
        QCOMPARE(items.at(1).toMap(), (QVariantMap{{u"id"_s, u"g2"_s},
                                                   {u"url"_s, u"only.gif"_s},
                                                   {u"preview_url"_s, u"only.gif"_s},
                                                   {u"still_url"_s, QString()},
                                                   {u"fixed_width_url"_s, u"only.gif"_s},
                                                   {u"type"_s, u"gif"_s}}));
        QCOMPARE(items.at(2).toMap().value(u"url"_s), u"h.gif"_s);
        QCOMPARE(items.at(2).toMap().value(u"still_url"_s), u"h.gif"_s);

        QVERIFY(QCoro::waitFor(giphy.fetchItems(u" cat dog"_s, false)).isEmpty());
        QCOMPARE(server.requests().last().url.path(), u"/v1/gifs/search"_s);
        QCOMPARE(server.requests().last().url.query(QUrl::FullyEncoded),
                 u"api_key=key&q=+cat+dog&limit=30&rating=g"_s);

        QVERIFY(GiphyService::parseItems("not json").isEmpty());
        QVERIFY(GiphyService::parseItems(R"({"data":[{"id":"a"}, 3]})").isEmpty());
        QCOMPARE(QCoro::waitFor(GiphyService(u" "_s, server.origin()).fetchItems({}, false)),
                 QVariantList());
    }

    void itunesTopSongs()
    {
        QByteArray body = R"({"feed":{"entry":[{"id":{"$t":"t1"},"im:name":{"$t":"Top"},
                            "im:artist":{"$t":"Act"},"im:image":[{"$t":"s.jpg"},{"$t":"l.jpg"}]},
                            {"im:name":{"$t":"Bare"}}]}})";
        int status = 200;
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{status, body};
        });
        const QList<ItunesService::Song> top =
            QCoro::waitFor(ItunesService::fetchTopSongs(server.origin()));
        QCOMPARE(server.requests().last().url.path(), u"/us/rss/topsongs/limit=50/json"_s);
        QCOMPARE(top, (QList<ItunesService::Song>{{{u"id"_s, u"t1"_s},
                                                   {u"name"_s, u"Top"_s},
                                                   {u"artist"_s, u"Act"_s},
                                                   {u"cover_url"_s, u"l.jpg"_s},
                                                   {u"preview_url"_s, QString()}},
                                                  {{u"id"_s, QString()},
                                                   {u"name"_s, u"Bare"_s},
                                                   {u"artist"_s, QString()},
                                                   {u"cover_url"_s, QString()},
                                                   {u"preview_url"_s, QString()}}}));
        body = R"({"feed":{}})";
        QVERIFY(QCoro::waitFor(ItunesService::fetchTopSongs(server.origin())).isEmpty());
        status = 503;
        body = fixture(u"itunes_error_page.html"_s);
        QVERIFY(QCoro::waitFor(ItunesService::fetchTopSongs(server.origin())).isEmpty());
    }

    void itunesSearchRequestAndItems()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, fixture(u"itunes_search.json"_s)};
        });
        const QString host = server.origin();
        const auto songs = QCoro::waitFor(ItunesService::searchSongs(host, u"rock & roll hits"_s));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().url.path(), u"/search"_s);
        QCOMPARE(server.requests().first().url.query(QUrl::FullyEncoded),
                 u"term=rock+%26+roll+hits&country=IN&media=music&entity=song&limit=25"_s);
        QCOMPARE(songs.size(), 2);
        QCOMPARE(
            songs.at(0),
            (ItunesService::Song{
                {u"id"_s, u"1440857781"_s},
                {u"name"_s, u"Banana Pancakes"_s},
                {u"artist"_s, u"Jack Johnson"_s},
                {u"cover_url"_s, u"https://is1-ssl.mzstatic.com/image/thumb/Music/100x100bb.jpg"_s},
                {u"preview_url"_s, u"https://audio-ssl.itunes.apple.com/itunes-assets/"
                                   "AudioPreview/banana.m4a"_s},
            }));
        QCOMPARE(songs.at(1).value(u"cover_url"_s), QString());
        QCOMPARE(songs.at(1).value(u"preview_url"_s), QString());
        QVERIFY(songs.at(1).contains(u"preview_url"_s));
    }

    void itunesTrendingAndPreview()
    {
        QByteArray body = fixture(u"itunes_no_preview.json"_s);
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, body};
        });
        const QString host = server.origin();

        QCOMPARE(QCoro::waitFor(ItunesService::fetchTrendingSongs(host)).size(), 1);
        QCOMPARE(QUrlQuery(server.requests().last().url).queryItemValue(u"term"_s), u"trending"_s);
        QCOMPARE(QUrlQuery(server.requests().last().url).queryItemValue(u"limit"_s), u"20"_s);

        // A hit without a preview answers "" (not nothing).
        QCOMPARE(QCoro::waitFor(ItunesService::getPreviewUrl(host, u"Silent Track"_s, u"Nobody"_s)),
                 std::optional(QString()));
        QCOMPARE(QUrlQuery(server.requests().last().url).queryItemValue(u"term"_s),
                 u"Silent+Track+Nobody"_s);
        QCOMPARE(QUrlQuery(server.requests().last().url).queryItemValue(u"limit"_s), u"1"_s);

        body = R"({"resultCount":0,"results":[]})";
        QCOMPARE(QCoro::waitFor(ItunesService::getPreviewUrl(host, u"x"_s, u"y"_s)), std::nullopt);
    }

    void itunesFailuresGiveEmptyLists_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error page") << 503 << fixture(u"itunes_error_page.html"_s);
        QTest::newRow("results not a list") << 200 << QByteArray(R"({"results":"none"})");
        QTest::newRow("hit not an object") << 200 << QByteArray(R"({"results":[1,2]})");
        QTest::newRow("missing results") << 200 << QByteArray(R"({"resultCount":0})");
    }
    void itunesFailuresGiveEmptyLists()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{
                .status = status, .body = body, .contentType = "text/html"};
        });
        const QString host = server.origin();
        QVERIFY(QCoro::waitFor(ItunesService::searchSongs(host, u"anything"_s)).isEmpty());
        QCOMPARE(QCoro::waitFor(ItunesService::getPreviewUrl(host, u"a"_s, u"b"_s)), std::nullopt);
    }

    void itunesStatusIsNotLookedAt()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{404, fixture(u"itunes_search.json"_s)};
        });
        const QString host = server.origin();
        QCOMPARE(QCoro::waitFor(ItunesService::searchSongs(host, u"x"_s)).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestServicesSearch)
#include "tst_library_search_services.moc"
