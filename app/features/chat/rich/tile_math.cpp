/*
 * Projects latitude and longitude onto the square Web Mercator world, turns a pixel there back
 * into coordinates, and builds the address of a raster tile. Points can be placed at a fractional
 * zoom, while tileZoomFor gives the whole level from which tiles are fetched.
 */
#include "tile_math.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::tiles {

namespace {

// Where the Mercator projection makes the world square.
constexpr double MaxLatitude = 85.05112877980659;

} // namespace

QPointF tileCoordinate(double latitude, double longitude, double zoom)
{
    const double scale = std::exp2(zoom);
    const double lat = qDegreesToRadians(std::clamp(latitude, -MaxLatitude, MaxLatitude));
    const double x = (longitude + 180.0) / 360.0 * scale;
    // The logarithm grows without limit towards the poles, which is why the latitude is clamped
    // first. y runs southwards: the equator at zoom 1 gives (1 - 0) / 2 * 2 = 1, the border
    // between the two rows.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * scale;
    return {x, y};
}

QPointF worldPixel(double latitude, double longitude, double zoom)
{
    return tileCoordinate(latitude, longitude, zoom) * TileSize;
}

QPointF coordinateAt(QPointF pixel, double zoom)
{
    const double size = TileSize * std::exp2(zoom);
    const double longitude = pixel.x() / size * 360.0 - 180.0;
    const double n = M_PI * (1.0 - 2.0 * pixel.y() / size);
    const double latitude = qRadiansToDegrees(std::atan(std::sinh(n)));
    return {longitude, latitude};
}

int tileZoomFor(double mapZoom)
{
    // Halves round away from zero, so 12.5 draws level 13, and 20.2 is held at 19.
    return std::clamp(static_cast<int>(std::lround(mapZoom)), 0, MaxTileZoom);
}

QString subdomainFor(int x, int y)
{
    static const QString letters = u"abc"_s;
    // Columns and rows are never negative on a valid tile; the modulo keeps a stray one in range.
    const int index = ((x + y) % 3 + 3) % 3;
    // A sum of -1 gives a remainder of -1, then (-1 + 3) % 3 = 2, the letter "c".
    return letters.at(index);
}

QUrl tileUrl(const QString& host, int z, int x, int y)
{
    QString scheme = u"https"_s;
    QString name = host.trimmed();
    if (name.startsWith(u"http://"_s)) {
        scheme = u"http"_s;
        name = name.mid(7);
    } else if (name.startsWith(u"https://"_s)) {
        name = name.mid(8);
    }
    return QUrl(
        u"%1://%2.%3/%4/%5/%6.png"_s.arg(scheme, subdomainFor(x, y), name).arg(z).arg(x).arg(y));
}

} // namespace korvantis::tiles
