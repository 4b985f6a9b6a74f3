#pragma once

#include <QPointF>
#include <QString>
#include <QUrl>

namespace korvantis::tiles {

// Web Mercator raster tiles: 256-pixel squares, 2^z columns and rows at tile level z.
inline constexpr int TileSize = 256;
// Tiles exist up to this level; above it the map scales these up.
inline constexpr int MaxTileZoom = 19;

// The point's place in tile units (column, row with fractions) at the (possibly fractional)
// zoom. Latitudes are clamped to the projection's limit (about ±85.0511°).
QPointF tileCoordinate(double latitude, double longitude, double zoom);
// The point's pixel on the whole-world image at the zoom: tileCoordinate × TileSize.
QPointF worldPixel(double latitude, double longitude, double zoom);
// The inverse of worldPixel: x = longitude, y = latitude.
QPointF coordinateAt(QPointF worldPixel, double zoom);

// The tile level drawn for a map zoom: the zoom rounded to a whole number, limited to
// 0..MaxTileZoom.
int tileZoomFor(double mapZoom);
// The subdomain letter serving a tile: "a", "b" or "c" at (x + y) modulo 3.
QString subdomainFor(int x, int y);
// The tile's address: "https://{s}.<host>/{z}/{x}/{y}.png". A host given as "http://name"
// selects plain http (a local stand-in server); any other value is the host of an https URL.
QUrl tileUrl(const QString& host, int z, int x, int y);

} // namespace korvantis::tiles
