/*
 * Checks the location features from the arithmetic up: projection and tile addresses, then tile
 * loading, the map item, and the states behind the viewer and the sheet. Network tests start a
 * local HTTP server and set it as the loader's proxy before the first tile is wanted, so made-up
 * hosts such as tiles.test work. Position tests hand LocationSheetState a scripted or host-backed
 * service, call captureLocation() and wait for the snackBar message that ends the attempt. Each
 * test builds its own server, cache directory and states, so the slots can run alone or in another
 * order.
 */
#include "fake_http_server.h"
#include "fake_url_opener.h"
#include "features/chat/rich/location_sheet_state.h"
#include "features/chat/rich/location_viewer.h"
#include "features/chat/rich/tile_loader.h"
#include "features/chat/rich/tile_map_item.h"
#include "features/chat/rich/tile_math.h"
#include "platform/app_config.h"
#include "platform/position_source.h"

#include <QBuffer>
#include <QGeoPositionInfoSource>
#include <QImage>
#include <QNetworkProxy>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>

using namespace Qt::StringLiterals;
using namespace korvantis;
using korvantis::test::FakeHttpServer;

namespace {

// PNG is lossless, so a pixel of the loaded tile can be compared with the fill colour exactly. The
// buffer writes straight into bytes, which is declared first and so outlives it.
QByteArray pngTile(QColor color)
{
    QImage image(tiles::TileSize, tiles::TileSize, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tile server standing in for the public one. The loader reaches it as an HTTP proxy, so the
// subdomain hosts need no name lookup and each request still names its host.
// A host position source: without methods it never answers (as GeoClue's plugin when the
// service is not running); with them it answers each request with a fix.
class HostSource final : public QGeoPositionInfoSource
{
public:
    HostSource(bool reachable, QObject* parent)
        : QGeoPositionInfoSource(parent), m_reachable(reachable)
    {
    }
    // An invalid position: there is no earlier fix to fall back on, so a position has to come from
    // requestUpdate().
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        // This is how a caller can tell a silent source from a working one before it asks: an
        // empty method set means that a request would get no answer.
        return m_reachable ? SatellitePositioningMethods : NoPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_reachable ? NoError : AccessError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // The timeout is ignored. An unreachable source emits neither a position nor an error, so a
    // caller that waits for one of them here would wait for good.
    void requestUpdate(int) override
    {
        // The fix is sent from the event loop after this call has returned, so a caller may still
        // connect or suspend after asking. With this as the context object, the call is dropped if
        // the source is deleted first.
        if (m_reachable)
            QTimer::singleShot(0, this, [this] {
                // The empty timestamp makes QGeoPositionInfo::isValid() false although the
                // coordinate itself is valid. The "satellites" row below therefore relies on the
                // receiver taking the coordinate without asking for a timestamp.
                Q_EMIT positionUpdated(QGeoPositionInfo(QGeoCoordinate(1.5, -2.5), {}));
            });
    }

private:
    bool m_reachable;
};

struct TileServer
{
    // The reply depends on the path's ending alone, so whatever the level, column and row, a .png
    // gets the same green tile. A path such as /3/0/0.jpg gets the 404 that
    // failedTileIsNotRetried() needs. The max-age is 7 * 24 * 3600 seconds; it lets a later loader
    // use its disk copy without asking again.
    FakeHttpServer server{[](const FakeHttpServer::Request& request) {
        if (!request.url.path().endsWith(u".png"_s))
            return FakeHttpServer::Reply{404, "no such tile", 0, "text/plain"};
        // Like the public server: tiles may be kept for a week.
        return FakeHttpServer::Reply{
            200, pngTile(Qt::darkGreen), 0, "image/png", {{"Cache-Control", "max-age=604800"}}};
    }};

    QNetworkProxy proxy() const
    {
        return QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s,
                             QUrl(server.origin()).port());
    }
    // Includes the requests answered with 404, so a test can also count attempts that failed.
    QList<FakeHttpServer::Request> tileRequests() const { return server.requests(); }
};

// The environment starts out empty, so map variables set on the developer's machine are not in it.
// The client name becomes the first part of the User-Agent: "TestMap" gives "TestMap
// (com.korvantis.app)" in mapRequestsTheTilesItShows().
AppConfig configWith(const QString& tileHost)
{
    QProcessEnvironment environment;
    environment.insert(u"MAP_TILE_HOST"_s, tileHost);
    environment.insert(u"MAP_TILE_CLIENT_NAME"_s, u"TestMap"_s);
    return AppConfig(environment, std::nullopt);
}

// A position service answering from a script.
class ScriptedGeolocation final : public Geolocation
{
public:
    // The defaults describe a capture that succeeds; a test overwrites just the answers it cares
    // about. They are read anew at each call, so changing one between two captures affects the
    // second. An Answer holds either a value or an error text.
    Answer<bool> enabled = true;
    Answer<Permission> checked = Permission::Granted;
    // Separate from checked, so that a permission can be denied at the check and then granted or
    // refused when the user is asked.
    Answer<Permission> requested = Permission::Granted;
    Answer<GeoPosition> position = GeoPosition{48.8584, 2.2945};
    // Counts requestPermission() calls, not checks. That shows whether the user would have seen a
    // prompt, which the final message alone does not tell.
    int requests = 0;

    QCoro::Task<Answer<bool>> servicesEnabled() override { co_return enabled; }
    QCoro::Task<Answer<Permission>> checkPermission() override { co_return checked; }
    QCoro::Task<Answer<Permission>> requestPermission() override
    {
        ++requests;
        co_return requested;
    }
    QCoro::Task<Answer<GeoPosition>> currentPosition() override { co_return position; }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestLocationMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tileCoordinates_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("tile");
        QTest::addColumn<QPointF>("pixel");
        // Level 0 is one tile of 256 pixels, and latitude 0, longitude 0 is its middle: 0.5 * 256
        // = 128.
        QTest::newRow("origin, z0") << 0.0 << 0.0 << 0.0 << QPointF(0.5, 0.5) << QPointF(128, 128);
        // At level 10 the world is 1024 tiles wide: (-0.1278 + 180) / 360 * 1024 = 511.63648, and
        // times 256 that is pixel 130978.93888.
        QTest::newRow("London, z10") << 51.5074 << -0.1278 << 10.0 << QPointF(511.63648, 340.506135)
                                     << QPointF(130978.93888, 87169.570601);
        // Rows count from the north, so a southern latitude lands below the middle: 19.2 of 32
        // rows.
        QTest::newRow("Sydney, z5") << -33.8688 << 151.2093 << 5.0 << QPointF(29.440827, 19.202952)
                                    << QPointF(7536.851627, 4915.955724);
        QTest::newRow("New York, z16")
            << 40.7128 << -74.006 << 16.0 << QPointF(19295.618844, 24640.277595)
            << QPointF(4939678.424178, 6307911.064227);
        // The same place three levels deeper: each level doubles the coordinates, so 19295.6188 *
        // 8 = 154364.95.
        QTest::newRow("New York, z19")
            << 40.7128 << -74.006 << 19.0 << QPointF(154364.950756, 197122.220757)
            << QPointF(39517427.393422, 50463288.513816);
        // Web Mercator ends near 85.05 degrees, so 89.9 is clamped to row 0. Longitude 180 is the
        // right edge, which at level 1 is 2 tiles or 512 pixels.
        QTest::newRow("beyond the projection's limit: the top edge")
            << 89.9 << 180.0 << 1.0 << QPointF(2, 0) << QPointF(512, 0);
    }
    void tileCoordinates()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, zoom);
        QFETCH(QPointF, tile);
        QFETCH(QPointF, pixel);
        // The arguments are latitude first, but the point's x comes from the longitude and its y
        // from the latitude.
        const QPointF gotTile = tiles::tileCoordinate(latitude, longitude, zoom);
        // The expected values are written with six decimals, so the comparison allows a little
        // more than their rounding.
        QVERIFY2(qAbs(gotTile.x() - tile.x()) < 1e-5 && qAbs(gotTile.y() - tile.y()) < 1e-5,
                 qPrintable(u"%1, %2"_s.arg(gotTile.x(), 0, 'f', 6).arg(gotTile.y(), 0, 'f', 6)));
        const QPointF gotPixel = tiles::worldPixel(latitude, longitude, zoom);
        QVERIFY(qAbs(gotPixel.x() - pixel.x()) < 1e-3 && qAbs(gotPixel.y() - pixel.y()) < 1e-3);
        // A clamped latitude cannot be recovered from its pixel: 89.9 would come back as about
        // 85.05. That row is left out of the round trip.
        if (qAbs(latitude) < 85) {
            // The answer is a point too, so longitude is x and latitude is y, the reverse of the
            // argument order above.
            const QPointF back = tiles::coordinateAt(gotPixel, zoom);
            QVERIFY(qAbs(back.x() - longitude) < 1e-9 && qAbs(back.y() - latitude) < 1e-9);
        }
    }

    void tileLevelsAndAddresses_data()
    {
        QTest::addColumn<double>("mapZoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::newRow("z0, (0+0)%3 = a") << 0.0 << 0 << 0 << u"tile.openstreetmap.org"_s
                                         << u"https://a.tile.openstreetmap.org/0/0/0.png"_s;
        // 10.4 rounds to level 10. The column and row choose the subdomain: (511 + 340) % 3 = 851
        // % 3 = 2, the third letter, c.
        QTest::newRow("rounds down, c") << 10.4 << 511 << 340 << u"tile.openstreetmap.org"_s
                                        << u"https://c.tile.openstreetmap.org/10/511/340.png"_s;
        // A half rounds up, so 15.5 uses level 16; 19295 + 24640 = 43935 divides by 3, which gives
        // a.
        QTest::newRow("rounds up, a") << 15.5 << 19295 << 24640 << u"tile.openstreetmap.org"_s
                                      << u"https://a.tile.openstreetmap.org/16/19295/24640.png"_s;
        // Level 19 is the deepest requested, so a map zoomed to 22 still uses its tiles. (154364 +
        // 197123) % 3 = 1 gives b.
        QTest::newRow("above 19 uses level 19, b")
            << 22.0 << 154364 << 197123 << u"tiles.test"_s
            << u"https://b.tiles.test/19/154364/197123.png"_s;
        // A host given with a scheme keeps it and its port, with the subdomain put between them; a
        // bare host gets https. (1 + 3) % 3 = 1 gives b.
        QTest::newRow("plain http stand-in") << 2.0 << 1 << 3 << u"http://tiles.test:8080"_s
                                             << u"http://b.tiles.test:8080/2/1/3.png"_s;
    }
    void tileLevelsAndAddresses()
    {
        QFETCH(double, mapZoom);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, host);
        QFETCH(QString, url);
        QCOMPARE(tiles::tileUrl(host, tiles::tileZoomFor(mapZoom), x, y), QUrl(url));
    }

    // Each request goes to the subdomain of its tile, on the tile's path, with the map's
    // User-Agent; a second loader over the same disk cache loads the tiles without a request.
    void tilesFetchedAndKeptOnDisk()
    {
        // The local name tiles does not hide the namespace: a name in front of :: is looked up
        // among namespaces and types, so tiles::tileUrl still works below.
        TileServer tiles;
        QTemporaryDir cache;
        // The sums of column and row are 0, 1, 2 and 14, so the subdomains a, b, c and c are all
        // used, at two levels.
        const QList<std::tuple<int, int, int>> wanted{{3, 0, 0}, {3, 1, 0}, {3, 1, 1}, {17, 5, 9}};
        // The first call for a tile returns a null image and starts the load; once tileLoaded has
        // come, the same call returns the picture. This holds for tiles read from disk as well, so
        // both loaders can go through the same steps.
        const auto fetchAll = [&](TileLoader& loader) {
            // Attached before the first request, so no arrival is missed.
            QSignalSpy loaded(&loader, &TileLoader::tileLoaded);
            for (const auto& [z, x, y] : wanted)
                QVERIFY(loader.tile(tiles::tileUrl(u"http://tiles.test"_s, z, x, y)).isNull());
            QTRY_COMPARE(loaded.size(), wanted.size());
            for (const auto& [z, x, y] : wanted) {
                const QImage image = loader.tile(tiles::tileUrl(u"http://tiles.test"_s, z, x, y));
                QCOMPARE(image.size(), QSize(256, 256));
                QCOMPARE(image.pixelColor(10, 10), QColor(Qt::darkGreen));
            }
        };
        {
            // The inner scope destroys this loader before the second one opens the same directory.
            // Nothing held in its memory can help the second, which has to find the tiles on disk.
            TileLoader loader(cache.path(), TileLoader::userAgentFor(u"TestMap"_s));
            loader.network().setProxy(tiles.proxy());
            fetchAll(loader);
        }
        QCOMPARE(tiles.tileRequests().size(), wanted.size());
        for (const auto& request : tiles.tileRequests()) {
            // "/3/1/0.png" splits into "", "3", "1" and "0.png", so the column is part 2 and the
            // row is part 3 without its four-character ending.
            const QStringList parts = request.url.path().split(u'/');
            const int x = parts.value(2).toInt();
            const int y = parts.value(3).chopped(4).toInt();
            QCOMPARE(request.header("host"),
                     (tiles::subdomainFor(x, y) + u".tiles.test"_s).toUtf8());
            QCOMPARE(request.header("user-agent"),
                     QByteArray("TestMap (com.korvantis.communities)"));
        }

        TileLoader again(cache.path(), TileLoader::userAgentFor(u"TestMap"_s));
        again.network().setProxy(tiles.proxy());
        fetchAll(again);
        // Still four requests in total: the second loader added none.
        QCOMPARE(tiles.tileRequests().size(), wanted.size());
    }

    // A tile the server does not give is reported once and not asked for again.
    void failedTileIsNotRetried()
    {
        TileServer tiles;
        QTemporaryDir cache;
        TileLoader loader(cache.path(), "TestMap (com.korvantis.communities)");
        loader.network().setProxy(tiles.proxy());
        QSignalSpy failed(&loader, &TileLoader::tileFailed);
        // The .jpg ending is what makes the server answer 404.
        const QUrl missing(u"http://a.tiles.test/3/0/0.jpg"_s);
        loader.tile(missing);
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(loader.hasFailed(missing));
        // Asking again after the failure gives a null image, as a pending tile does; hasFailed()
        // is what tells the two apart.
        QVERIFY(loader.tile(missing).isNull());
        // A repeated request would arrive a moment later, so the test gives it time before
        // counting.
        QTest::qWait(20);
        QCOMPARE(tiles.tileRequests().size(), 1);
    }

    // The map in a window asks for the tiles covering it from the configured host and draws
    // them; the marker sits on its point.
    void mapRequestsTheTilesItShows()
    {
        TileServer tiles;
        QTemporaryDir cache;
        const AppConfig config = configWith(u"http://tiles.test"_s);
        // Declared before the map, so the map is destroyed first, while its window still exists.
        QQuickWindow window;
        window.resize(300, 200);
        TileMapItem map(window.contentItem());
        map.setSize({300, 200});
        map.setServices(ServicesContext(nullptr, nullptr, nullptr, nullptr, nullptr, &config),
                        cache.path());
        // Set before the window is shown, since the User-Agent of the tile requests is checked
        // against this id further down.
        map.setApplicationId(u"com.korvantis.app"_s);
        // The proxy too must be in place before tiles are requested, or the loader would try to
        // resolve a.tiles.test.
        map.loader()->network().setProxy(tiles.proxy());
        map.setLatitude(40.7128);
        map.setLongitude(-74.006);
        map.setZoom(16);
        map.setMarkerLatitude(40.7128);
        map.setMarkerLongitude(-74.006);
        // The marker has the coordinates of the map's centre, so it sits in the middle of the 300
        // by 200 item.
        QCOMPARE(map.markerPosition(), QPointF(150, 100));

        const QList<QUrl> visible = map.visibleTileUrls();
        // The tile holding the centre: New York at level 16 is column 19295.6, row 24640.3, as in
        // tileCoordinates_data().
        QVERIFY(visible.contains(QUrl(u"http://a.tiles.test/16/19295/24640.png"_s)));
        for (const QUrl& url : visible)
            QVERIFY2(url.path().startsWith(u"/16/"_s), qPrintable(url.toString()));

        window.show();
        // Equal, not just at least: tiles outside the view or asked for twice would raise the
        // count.
        QTRY_COMPARE(tiles.tileRequests().size(), visible.size());
        // The proxy sees host and path apart, so the full addresses are put together again to
        // compare them with the visible ones.
        QSet<QString> requested;
        for (const auto& request : tiles.tileRequests())
            requested.insert(u"http://"_s + QString::fromUtf8(request.header("host")) +
                             request.url.path());
        for (const QUrl& url : visible)
            QVERIFY2(requested.contains(url.toString()), qPrintable(url.toString()));
        // The chat's maps name the app's package after the map's name.
        QCOMPARE(tiles.tileRequests().constFirst().header("user-agent"),
                 QByteArray("TestMap (com.korvantis.app)"));
        // Once arrived and faded in, the tiles are drawn.
        QTRY_COMPARE(window.grabWindow().pixelColor(150, 100), QColor(Qt::darkGreen));
        // A point near the bottom left corner, to show that the tiles cover the item and not just
        // its middle. The grab is repeated until the fade has ended and the colour is exact.
        QTRY_COMPARE(window.grabWindow().pixelColor(5, 195), QColor(Qt::darkGreen));
    }

    void gesturesKeepTheirAnchor()
    {
        QQuickWindow window;
        window.resize(400, 300);
        TileMapItem map(window.contentItem());
        map.setSize({400, 300});
        map.setServices(ServicesContext(nullptr), QTemporaryDir().path());
        map.setLatitude(51.5074);
        map.setLongitude(-0.1278);
        map.setZoom(12);
        // Well away from the centre at (200, 150): around the centre itself, a zoom that ignored
        // its anchor would pass as well.
        const QPointF corner(40, 250);
        // Projecting to pixels and back leaves rounding errors, so places are compared within a
        // small tolerance.
        const auto same = [](QPointF a, QPointF b) {
            return qAbs(a.x() - b.x()) < 1e-7 && qAbs(a.y() - b.y()) < 1e-7;
        };

        // Zoom and rotation keep the place under the pointer where it is.
        QPointF under = map.coordinateAt(corner);
        // The argument is the new zoom, not a step, and fractions are kept: 12 becomes 14.25.
        map.zoomAround(14.25, corner);
        QCOMPARE(map.zoom(), 14.25);
        QVERIFY(same(map.coordinateAt(corner), under));
        map.rotateAround(30, corner);
        QCOMPARE(map.bearing(), 30.0);
        QVERIFY(same(map.coordinateAt(corner), under));
        // A pan moves the place with the pointer.
        under = map.coordinateAt({200, 150});
        // The map is still turned by 30 degrees here, so this also shows that a pan is measured
        // along the screen: (200, 150) plus (25, -10) is (225, 140).
        map.panBy(25, -10);
        QVERIFY(same(map.coordinateAt({225, 140}), under));
        // Zoom has a floor at 0, so asking for -3 ends there.
        map.zoomAround(-3, corner);
        QCOMPARE(map.zoom(), 0.0);

        // Through real input: a drag, the wheel by notches, a double click one level.
        map.setBearing(0);
        // The clamped zoom and the moved centre are put back, so the input checks start from known
        // values.
        map.setZoom(10);
        map.setLatitude(51.5074);
        map.setLongitude(-0.1278);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        under = map.coordinateAt({100, 100});
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 100));
        // Two moves, so the drag is under way before its last position. The place first pressed
        // must end up under the pointer, including whatever distance it took to recognise the
        // drag.
        QTest::mouseMove(&window, QPoint(130, 120), 10);
        QTest::mouseMove(&window, QPoint(160, 140), 10);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(160, 140), 200);
        QVERIFY(same(map.coordinateAt({160, 140}), under));
        // A wheel notch is 120 units of angle, so 240 is two notches and the zoom grows by twice
        // WheelZoomPerNotch.
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
        QCOMPARE(map.zoom(), 10 + 2 * TileMapItem::WheelZoomPerNotch);
        QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
        // A lower bound, since the double click adds to whatever zoom the wheel left.
        QVERIFY(map.zoom() >= 12.0);
    }

    void coordinatesAndMapsSearch_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("url");
        QTest::newRow("New York")
            << u"https://www.google.com"_s << 40.7128 << -74.006 << u"40.712800, -74.006000"_s
            << u"https://www.google.com/maps/search/?api=1&query=40.7128,-74.006"_s;
        // The search address writes 40.0 and not 40, while the label pads to six decimals either
        // way.
        QTest::newRow("whole numbers keep .0")
            << u"https://www.google.com"_s << 40.0 << -74.0 << u"40.000000, -74.000000"_s
            << u"https://www.google.com/maps/search/?api=1&query=40.0,-74.0"_s;
        // A host without a scheme gets https, and its trailing slash is dropped so that the path
        // does not begin with two.
        QTest::newRow("host without scheme, trailing slash")
            << u"maps.test/"_s << -33.8688 << 151.2093 << u"-33.868800, 151.209300"_s
            << u"https://maps.test/maps/search/?api=1&query=-33.8688,151.2093"_s;
        // The label rounds 12.3456789 to 12.345679; the address keeps every digit, so the search
        // opens at the exact place.
        QTest::newRow("shortest form, not six decimals")
            << u"http://127.0.0.1:9"_s << 0.1 << 12.3456789 << u"0.100000, 12.345679"_s
            << u"http://127.0.0.1:9/maps/search/?api=1&query=0.1,12.3456789"_s;
    }
    void coordinatesAndMapsSearch()
    {
        QFETCH(QString, host);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, shown);
        QFETCH(QString, url);
        QCOMPARE(LocationViewerState::coordinatesText(latitude, longitude), shown);

        QProcessEnvironment environment;
        environment.insert(u"MAPS_SEARCH_HOST"_s, host);
        const AppConfig config(environment, std::nullopt);
        // Created before the viewer, which is given its address, so it is still there for as long
        // as the viewer may use it.
        test::FakeUrlOpener opener;
        opener.answer = false; // the outcome is not reported
        LocationViewerState viewer;
        viewer.setServices(ServicesContext(nullptr, nullptr, nullptr, &opener, nullptr, &config));
        viewer.openInMaps(latitude, longitude);
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.first().url.toString(QUrl::FullyEncoded), url);
        QCOMPARE(opener.opened.first().mode, UrlOpenMode::ExternalApplication);
    }

    void capturingThePosition_data()
    {
        using Permission = Geolocation::Permission;
        QTest::addColumn<Geolocation::Answer<bool>>("enabled");
        QTest::addColumn<Geolocation::Answer<Permission>>("checked");
        QTest::addColumn<Geolocation::Answer<Permission>>("requested");
        QTest::addColumn<Geolocation::Answer<GeoPosition>>("position");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("captured");
        QTest::addColumn<int>("requests");
        const Geolocation::Answer<GeoPosition> eiffel = GeoPosition{48.8584, 2.2945};
        QTest::newRow("captured") << Geolocation::Answer<bool>(true)
                                  << Geolocation::Answer<Permission>(Permission::Granted)
                                  << Geolocation::Answer<Permission>(Permission::Granted) << eiffel
                                  << u"GPS Location captured!"_s << true << 0;
        // A plain denial leads to one request, and the answer to that request decides.
        QTest::newRow("granted at the request")
            << Geolocation::Answer<bool>(true)
            << Geolocation::Answer<Permission>(Permission::Denied)
            << Geolocation::Answer<Permission>(Permission::Granted) << eiffel
            << u"GPS Location captured!"_s << true << 1;
        // The check for services comes first: with them off, neither the granted permission nor
        // the ready position matters.
        QTest::newRow("services off")
            << Geolocation::Answer<bool>(false)
            << Geolocation::Answer<Permission>(Permission::Granted)
            << Geolocation::Answer<Permission>(Permission::Granted) << eiffel
            << u"Location services are disabled."_s << false << 0;
        QTest::newRow("refused at the request")
            << Geolocation::Answer<bool>(true)
            << Geolocation::Answer<Permission>(Permission::Denied)
            << Geolocation::Answer<Permission>(Permission::Denied) << eiffel
            << u"Location permissions denied."_s << false << 1;
        // DeniedForever skips the request but does not end the attempt: the position is still
        // asked for, and its error text is appended to the message. The scripted grant would show
        // up as a request count of 1.
        QTest::newRow("refused for good: not asked, the fix fails")
            << Geolocation::Answer<bool>(true)
            << Geolocation::Answer<Permission>(Permission::DeniedForever)
            << Geolocation::Answer<Permission>(Permission::Granted)
            << Geolocation::Answer<GeoPosition>(u"permission denied forever"_s)
            << u"Failed to get location: permission denied forever"_s << false << 0;
        // An error at the first question is reported with the same prefix as a failed fix, unlike
        // a plain false, which reads as disabled.
        QTest::newRow("no service answer")
            << Geolocation::Answer<bool>(u"no service"_s)
            << Geolocation::Answer<Permission>(Permission::Granted)
            << Geolocation::Answer<Permission>(Permission::Granted) << eiffel
            << u"Failed to get location: no service"_s << false << 0;
    }
    void capturingThePosition()
    {
        QFETCH(Geolocation::Answer<bool>, enabled);
        QFETCH(Geolocation::Answer<Geolocation::Permission>, checked);
        QFETCH(Geolocation::Answer<Geolocation::Permission>, requested);
        QFETCH(Geolocation::Answer<GeoPosition>, position);
        QFETCH(QString, message);
        QFETCH(bool, captured);
        QFETCH(int, requests);
        auto geolocation = std::make_unique<ScriptedGeolocation>();
        // Ownership moves to the state below, so this pointer is kept for scripting and counting;
        // it is valid while the state holds the service.
        ScriptedGeolocation* service = geolocation.get();
        service->enabled = enabled;
        service->checked = checked;
        service->requested = requested;
        service->position = position;
        LocationSheetState state;
        state.setGeolocation(std::move(geolocation));
        QSignalSpy messages(&state, &LocationSheetState::snackBar);
        QSignalSpy locating(&state, &LocationSheetState::locatingChanged);
        state.captureLocation();
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), message);
        QCOMPARE(state.captured(), captured);
        QCOMPARE(service->requests, requests);
        QVERIFY(!state.locating());
        // One change when the attempt starts and one when it ends, on the failing paths as well; a
        // missing second one would leave the sheet busy.
        QCOMPARE(locating.size(), 2);
        if (captured) {
            QCOMPARE(state.latitude().toDouble(), 48.8584);
            QCOMPARE(state.longitude().toDouble(), 2.2945);
        }
    }

    // A later failure keeps the earlier capture; a new one replaces it.
    void recaptureKeepsOrReplaces()
    {
        auto geolocation = std::make_unique<ScriptedGeolocation>();
        ScriptedGeolocation* service = geolocation.get();
        LocationSheetState state;
        state.setGeolocation(std::move(geolocation));
        QSignalSpy messages(&state, &LocationSheetState::snackBar);
        state.captureLocation();
        QTRY_COMPARE(messages.size(), 1);
        // Assigning a text turns the answer into an error, so the second attempt fails after the
        // first has stored a place.
        service->position = u"timeout"_s;
        state.captureLocation();
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(state.latitude().toDouble(), 48.8584);
        service->position = GeoPosition{1.5, -2.5};
        state.captureLocation();
        QTRY_COMPARE(messages.size(), 3);
        QCOMPARE(state.latitude().toDouble(), 1.5);
        QCOMPARE(state.longitude().toDouble(), -2.5);
    }

    // Without a position service the sheet says services are off.
    void noPositionServiceReadsAsOff()
    {
        LocationSheetState state;
        // With this service the outcome must match that of a host whose services are switched off,
        // so the sheet needs no case of its own for it.
        state.setGeolocation(std::make_unique<UnavailableGeolocation>());
        QSignalSpy messages(&state, &LocationSheetState::snackBar);
        state.captureLocation();
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), u"Location services are disabled."_s);
        QVERIFY(!state.captured());
        QVERIFY(!state.locating());
    }

    // The host's position source as the program reaches it: one that reaches no method (its
    // service is not running) never answers a request, so it reads as off, at once.
    void hostSourceWithoutMethodsReadsAsOff_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("message");
        QTest::newRow("no method") << false << u"Location services are disabled."_s;
        QTest::newRow("satellites") << true << u"GPS Location captured!"_s;
    }
    void hostSourceWithoutMethodsReadsAsOff()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, message);
        LocationSheetState state;
        // The factory puts HostSource in the place of the platform's source. It passes the parent
        // on, so the object that asked for the source owns it.
        state.setGeolocation(std::make_unique<QtGeolocation>(
            std::chrono::milliseconds(0),
            [reachable](QObject* parent) { return new HostSource(reachable, parent); }));
        QSignalSpy messages(&state, &LocationSheetState::snackBar);
        state.captureLocation();
        // If the state waited for the source without methods, the expected message would not come
        // and the test would fail.
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), message);
        QCOMPARE(state.captured(), reachable);
    }

    void submittingThePlace()
    {
        LocationSheetState state;
        QSignalSpy messages(&state, &LocationSheetState::snackBar);
        // The title is trimmed before it is checked, so three spaces count as empty. The caller
        // sees the refusal as an empty map, the user as a message.
        QVERIFY(state.submit(u"   "_s, u"somewhere"_s).isEmpty());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), u"Please enter a location name/title"_s);

        const QVariantMap place = state.submit(u"  Central Park "_s, u" 5th Ave  "_s);
        // The title is stored under four names, so a reader of any of them finds the same trimmed
        // text.
        for (const QString& key : {u"title"_s, u"name"_s, u"placeName"_s, u"place_name"_s})
            QCOMPARE(place.value(key).toString(), u"Central Park"_s);
        QCOMPARE(place.value(u"address"_s).toString(), u"5th Ave"_s);
        // Shared without a capture: both keys present and null.
        QVERIFY(place.contains(u"latitude"_s) && place.value(u"latitude"_s).isNull());
        QVERIFY(place.contains(u"longitude"_s) && place.value(u"longitude"_s).isNull());
        // Four names for the title, the address, the latitude and the longitude make seven; an
        // extra key would fail here.
        QCOMPARE(place.size(), 7);
    }
};

// Supplies main() with a GUI application, which the window tests need. The .moc is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLocationMap)
#include "tst_location_map.moc"
