/*
 * Shows a pannable, zoomable and rotatable tile map. The view is a centre, a zoom and a bearing;
 * gestures are computed in world pixels at the current zoom and written back as coordinates. Each
 * change asks for a polish, which collects loaded tiles into a frame and starts missing loads, and
 * the paint step draws that frame alone. Arriving tiles trigger another polish, and two timers
 * drive the glide after a drag and the fade of new tiles.
 */
#include "tile_map_item.h"

#include "platform/app_config.h"
#include "tile_loader.h"
#include "tile_math.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>
#include <cmath>

namespace korvantis {

namespace {

constexpr int FrameMs = 16;
// Glide: speeds below this (pixels per ms) stop it; it slows with this time constant.
constexpr double GlideStopSpeed = 0.02;
constexpr double GlideDecayMs = 325.0;
// A pause this long before the release means the pointer was held still: no glide.
constexpr qint64 GlideMaxPauseMs = 50;

// Side of the whole world image in pixels: one tile at zoom 0, two tiles at zoom 1, doubling with
// each level.
double worldSize(double zoom)
{
    return tiles::TileSize * std::exp2(zoom);
}

} // namespace

TileMapItem::TileMapItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_applicationId(TileLoader::DefaultApplicationId)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    setFillColor(QColor(0xe5, 0xe3, 0xdf));
    m_clock.start();
    m_glideTimer.setInterval(FrameMs);
    connect(&m_glideTimer, &QTimer::timeout, this, &TileMapItem::glide);
    m_fadeTimer.setInterval(FrameMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TileMapItem::refresh);
}

TileMapItem::~TileMapItem() = default;

void TileMapItem::setServices(ServicesContext services, const QString& cacheDirectory)
{
    m_services = std::move(services);
    m_cacheDirectory = cacheDirectory;
    // The next call to loader() builds a new one from the new services and directory.
    m_loader.reset();
    m_arrivals.clear();
    refresh();
}

void TileMapItem::setApplicationId(const QString& applicationId)
{
    if (m_applicationId == applicationId)
        return;
    m_applicationId = applicationId;
    // Tiles already held stay valid: only later requests name the new identifier.
    if (m_loader)
        m_loader->setUserAgent(TileLoader::userAgentFor(
            m_services.setting(settings::MapTileClientName), m_applicationId));
    Q_EMIT applicationIdChanged();
}

void TileMapItem::refresh()
{
    // Both calls are needed: without the polish the old frame would be painted again, and without
    // the update the new one would not be shown.
    polish();
    update();
}

TileLoader* TileMapItem::loader()
{
    if (!m_loader) {
        const QString directory =
            m_cacheDirectory.isEmpty() ? TileLoader::defaultCacheDirectory() : m_cacheDirectory;
        m_loader = std::make_unique<TileLoader>(
            directory, TileLoader::userAgentFor(m_services.setting(settings::MapTileClientName),
                                                m_applicationId));
        connect(m_loader.get(), &TileLoader::tileLoaded, this, &TileMapItem::onTileLoaded);
    }
    return m_loader.get();
}

void TileMapItem::setLatitude(double latitude)
{
    if (m_latitude == latitude)
        return;
    m_latitude = latitude;
    viewMoved();
}

void TileMapItem::setLongitude(double longitude)
{
    if (m_longitude == longitude)
        return;
    m_longitude = longitude;
    viewMoved();
}

void TileMapItem::setZoom(double zoom)
{
    zoom = std::max(0.0, zoom);
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    viewMoved();
}

void TileMapItem::setBearing(double bearing)
{
    // The remainder keeps its sign, so 370 becomes 10 and -370 becomes -10.
    bearing = std::fmod(bearing, 360.0);
    if (m_bearing == bearing)
        return;
    m_bearing = bearing;
    viewMoved();
}

void TileMapItem::setMarkerLatitude(double latitude)
{
    if (m_markerLatitude == latitude)
        return;
    m_markerLatitude = latitude;
    Q_EMIT markerChanged();
    Q_EMIT markerPositionChanged();
}

void TileMapItem::setMarkerLongitude(double longitude)
{
    if (m_markerLongitude == longitude)
        return;
    m_markerLongitude = longitude;
    Q_EMIT markerChanged();
    Q_EMIT markerPositionChanged();
}

void TileMapItem::viewMoved()
{
    Q_EMIT viewChanged();
    Q_EMIT markerPositionChanged();
    refresh();
}

QPointF TileMapItem::unrotate(QPointF offset) const
{
    return QTransform().rotate(-m_bearing).map(offset);
}

// Panning, zooming and rotating all end here. The pixel must be measured at the present m_zoom, so
// a caller that changes the zoom sets it first.
void TileMapItem::setCentrePixel(QPointF pixel)
{
    const double size = worldSize(m_zoom);
    pixel.setY(std::clamp(pixel.y(), 0.0, size));
    const QPointF coordinate = tiles::coordinateAt(pixel, m_zoom);
    // Longitudes stay in -180..180 however far the map is dragged sideways.
    double longitude = std::fmod(coordinate.x() + 180.0, 360.0);
    // The remainder can be negative: -190 gives -10, which becomes 350 and ends as 170. From the
    // other side, 190 gives 10 and ends as -170.
    if (longitude < 0)
        longitude += 360.0;
    m_longitude = longitude - 180.0;
    m_latitude = coordinate.y();
    viewMoved();
}

void TileMapItem::panBy(double dx, double dy)
{
    const QPointF centre = tiles::worldPixel(m_latitude, m_longitude, m_zoom);
    // The centre moves against the drag: pulling the content right brings places further left to
    // the middle.
    setCentrePixel(centre - unrotate({dx, dy}));
}

void TileMapItem::zoomAround(double zoom, QPointF point)
{
    zoom = std::max(0.0, zoom);
    const QPointF offset = unrotate(point - boundingRect().center());
    const QPointF anchor = tiles::worldPixel(m_latitude, m_longitude, m_zoom) + offset;
    const double factor = std::exp2(zoom - m_zoom);
    m_zoom = zoom;
    // With the centre at 100 and the point 50 to its right, the anchor is 150. One level more
    // doubles it to 300, and a centre at 250 leaves the place 50 to the right again.
    setCentrePixel(anchor * factor - offset);
}

void TileMapItem::rotateAround(double degrees, QPointF point)
{
    const QPointF fromCentre = point - boundingRect().center();
    const QPointF anchor =
        tiles::worldPixel(m_latitude, m_longitude, m_zoom) + unrotate(fromCentre);
    // Must stand between the two unrotate calls: the anchor is found with the old bearing, and the
    // new centre with the new one.
    m_bearing = std::fmod(m_bearing + degrees, 360.0);
    setCentrePixel(anchor - unrotate(fromCentre));
}

QPointF TileMapItem::coordinateAt(QPointF point) const
{
    const QPointF pixel = tiles::worldPixel(m_latitude, m_longitude, m_zoom) +
                          unrotate(point - boundingRect().center());
    return tiles::coordinateAt(pixel, m_zoom);
}

QPointF TileMapItem::itemPointOf(double latitude, double longitude) const
{
    const QPointF offset = tiles::worldPixel(latitude, longitude, m_zoom) -
                           tiles::worldPixel(m_latitude, m_longitude, m_zoom);
    return QTransform().rotate(m_bearing).map(offset) + boundingRect().center();
}

QList<TileMapItem::VisibleTile> TileMapItem::visibleTiles() const
{
    QList<VisibleTile> result;
    if (width() <= 0 || height() <= 0)
        return result;
    const int z = tiles::tileZoomFor(m_zoom);
    // On-screen size of a tile of level z. At zoom 3.5 with tiles of level 3, each is drawn about
    // 1.41 times its own size.
    const double tileSpan = tiles::TileSize * std::exp2(m_zoom - z);
    const QPointF centre = tiles::worldPixel(m_latitude, m_longitude, m_zoom);
    // A circle around the view covers it at any bearing.
    const double radius = std::hypot(width(), height()) / 2.0;
    const int count = 1 << z;
    // Rounds down rather than towards zero, so a left edge at -0.3 tiles starts with column -1 and
    // leaves no gap.
    const int firstX = static_cast<int>(std::floor((centre.x() - radius) / tileSpan));
    const int lastX = static_cast<int>(std::floor((centre.x() + radius) / tileSpan));
    // Rows are cut at the poles, as the world does not repeat vertically.
    const int firstY = std::max(0, static_cast<int>(std::floor((centre.y() - radius) / tileSpan)));
    const int lastY =
        std::min(count - 1, static_cast<int>(std::floor((centre.y() + radius) / tileSpan)));
    const QString host = m_services.setting(settings::MapTileHost);
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x) {
            // The world repeats sideways; columns past either edge show the wrapped tile.
            const int column = ((x % count) + count) % count;
            // Placed by the unwrapped x, so a repeated tile lies beside the world's edge. With 4
            // columns, x = -1 fetches column 3 but is drawn left of column 0.
            const QRectF rect(x * tileSpan - centre.x(), y * tileSpan - centre.y(), tileSpan,
                              tileSpan);
            result.append({tiles::tileUrl(host, z, column, y), rect});
        }
    }
    return result;
}

QList<QUrl> TileMapItem::visibleTileUrls() const
{
    QList<QUrl> urls;
    for (const VisibleTile& tile : visibleTiles())
        urls.append(tile.url);
    return urls;
}

void TileMapItem::updatePolish()
{
    const qint64 now = m_clock.elapsed();
    bool fading = false;
    m_frame.clear();
    // Stored with the frame so that paint() uses the bearing the tiles were chosen for, even if
    // the map turns meanwhile.
    m_frameBearing = m_bearing;
    TileLoader* tiles = loader();
    for (const VisibleTile& tile : visibleTiles()) {
        // A missing tile is skipped for now; this call has started its load where needed, and its
        // arrival brings another polish.
        QImage image = tiles->tile(tile.url);
        if (image.isNull())
            continue;
        double opacity = 1.0;
        if (auto arrival = m_arrivals.constFind(tile.url); arrival != m_arrivals.cend()) {
            // A tile that arrived 25 ms ago is drawn at 0.25. One without an arrival entry has
            // finished fading and is drawn in full.
            opacity = std::min(1.0, double(now - *arrival) / FadeInMs);
            if (opacity < 1.0)
                fading = true;
            else
                m_arrivals.erase(arrival);
        }
        m_frame.append({tile.rect, std::move(image), opacity});
    }
    // Keeps polishes coming while a tile is still fading; the first polish with none left stops
    // the timer.
    if (fading)
        m_fadeTimer.start();
    else
        m_fadeTimer.stop();
}

void TileMapItem::paint(QPainter* painter)
{
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Tile rectangles are relative to the map's centre, so the origin moves to the middle of the
    // item before the turn.
    painter->translate(boundingRect().center());
    painter->rotate(m_frameBearing);
    for (const DrawnTile& tile : std::as_const(m_frame)) {
        painter->setOpacity(tile.opacity);
        // Slightly larger so that scaled tiles leave no hairline seams between them.
        painter->drawImage(tile.rect.adjusted(0, 0, 0.5, 0.5), tile.image);
    }
    painter->restore();
}

void TileMapItem::onTileLoaded(const QUrl& url)
{
    // Recorded before the refresh, so that the tile's first polish already finds its arrival time
    // and fades it in.
    m_arrivals.insert(url, m_clock.elapsed());
    refresh();
}

void TileMapItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        Q_EMIT markerPositionChanged();
        refresh();
    }
}

void TileMapItem::mousePressEvent(QMouseEvent* event)
{
    // A press catches a gliding map. Zeroing the velocity keeps a plain click from starting a
    // glide with the speed of an earlier drag.
    m_glideTimer.stop();
    m_velocity = {};
    m_lastPointer = event->position();
    m_lastMoveMs = m_clock.elapsed();
    event->accept();
}

void TileMapItem::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF delta = event->position() - m_lastPointer;
    const qint64 now = m_clock.elapsed();
    // Two moves can fall within the same millisecond; counting at least 1 avoids a division by
    // zero.
    const qint64 elapsed = std::max<qint64>(1, now - m_lastMoveMs);
    m_velocity = delta / double(elapsed);
    m_lastPointer = event->position();
    m_lastMoveMs = now;
    panBy(delta.x(), delta.y());
    event->accept();
}

void TileMapItem::mouseReleaseEvent(QMouseEvent* event)
{
    const qint64 now = m_clock.elapsed();
    // The velocity is that of the last move alone: 8 pixels in 16 ms is 0.5 per ms, well above the
    // stop speed.
    if (now - m_lastMoveMs <= GlideMaxPauseMs &&
        std::hypot(m_velocity.x(), m_velocity.y()) > GlideStopSpeed) {
        m_lastGlideMs = now;
        m_glideTimer.start();
    }
    event->accept();
}

void TileMapItem::glide()
{
    const qint64 now = m_clock.elapsed();
    const double elapsed = double(now - m_lastGlideMs);
    m_lastGlideMs = now;
    // The decay follows the time really passed, so late ticks do not lengthen the glide. A 16 ms
    // tick keeps about 95% of the speed, and 325 ms leave about 37%.
    m_velocity *= std::exp(-elapsed / GlideDecayMs);
    if (std::hypot(m_velocity.x(), m_velocity.y()) < GlideStopSpeed) {
        m_glideTimer.stop();
        return;
    }
    panBy(m_velocity.x() * elapsed, m_velocity.y() * elapsed);
}

void TileMapItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_glideTimer.stop();
    zoomAround(m_zoom + 1.0, event->position());
    event->accept();
}

void TileMapItem::wheelEvent(QWheelEvent* event)
{
    // An ordinary wheel reports 120 per notch. Finer devices send less: 30 is a quarter notch and
    // changes the zoom by 0.125.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0.0)
        zoomAround(m_zoom + notches * WheelZoomPerNotch, event->position());
    event->accept();
}

void TileMapItem::setServicesHolder(ServicesContextHolder* holder)
{
    if (holder == m_servicesHolder)
        return;
    m_servicesHolder = holder;
    // No directory is passed, so one set earlier gives way to the application's cache folder.
    setServices(ServicesContextHolder::contextOf(holder));
    Q_EMIT servicesChanged();
}

} // namespace korvantis
