#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

Q_MOC_INCLUDE("features/chat/rich/tile_loader.h")

namespace korvantis {

class TileLoader;

// A raster tile map: the tiles around a centre at a zoom and a bearing, with one marker point.
// Drag pans (a quick release keeps it gliding), the wheel zooms about the pointer, a double click
// zooms in one level about the click; pinch zoom and rotation come from the view through
// zoomAround() and rotateAround(). Tiles come from the configured tile host through a TileLoader
// and fade in as they arrive.
class TileMapItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TileMap)
    Q_PROPERTY(korvantis::ServicesContextHolder* services READ servicesHolder WRITE
                   setServicesHolder NOTIFY servicesChanged)

    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY viewChanged)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY viewChanged)
    // From 0 upwards; tiles stop at level 19 and are scaled up beyond it.
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY viewChanged)
    // Degrees clockwise of the map's north from the screen's up.
    Q_PROPERTY(double bearing READ bearing WRITE setBearing NOTIFY viewChanged)
    Q_PROPERTY(
        double markerLatitude READ markerLatitude WRITE setMarkerLatitude NOTIFY markerChanged)
    Q_PROPERTY(
        double markerLongitude READ markerLongitude WRITE setMarkerLongitude NOTIFY markerChanged)
    // Where the marker point lies in the item, for the view's pin.
    Q_PROPERTY(QPointF markerPosition READ markerPosition NOTIFY markerPositionChanged)
    // The application identifier the tile requests' User-Agent names after the map's name.
    Q_PROPERTY(
        QString applicationId READ applicationId WRITE setApplicationId NOTIFY applicationIdChanged)

public:
    static constexpr double WheelZoomPerNotch = 0.5;
    static constexpr int FadeInMs = 100;

    explicit TileMapItem(QQuickItem* parent = nullptr);
    ~TileMapItem() override;

    // Where the tile host and the User-Agent name come from, and where tiles are kept on disk
    // (the application's cache folder when empty). Drops tiles held so far.
    void setServices(ServicesContext services, const QString& cacheDirectory = QString());

    double latitude() const { return m_latitude; }
    void setLatitude(double latitude);
    double longitude() const { return m_longitude; }
    void setLongitude(double longitude);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double bearing() const { return m_bearing; }
    void setBearing(double bearing);
    double markerLatitude() const { return m_markerLatitude; }
    void setMarkerLatitude(double latitude);
    double markerLongitude() const { return m_markerLongitude; }
    void setMarkerLongitude(double longitude);
    QPointF markerPosition() const { return itemPointOf(m_markerLatitude, m_markerLongitude); }
    QString applicationId() const { return m_applicationId; }
    void setApplicationId(const QString& applicationId);

    // Moves the map by a screen offset (the content follows the pointer).
    Q_INVOKABLE void panBy(double dx, double dy);
    // Changes the zoom keeping the place under `point` (item coordinates) where it is.
    Q_INVOKABLE void zoomAround(double zoom, QPointF point);
    // Turns the map by `degrees` keeping the place under `point` where it is.
    Q_INVOKABLE void rotateAround(double degrees, QPointF point);
    // The place under an item point: x = longitude, y = latitude.
    Q_INVOKABLE QPointF coordinateAt(QPointF point) const;

    // The addresses of the tiles that cover the item now, in drawing order.
    QList<QUrl> visibleTileUrls() const;
    TileLoader* loader();

    // Draws what the last polish prepared; may run on the render thread.
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void viewChanged();
    void markerChanged();
    void applicationIdChanged();
    void markerPositionChanged();

protected:
    // Picks the tiles to draw and starts their loads, on the GUI thread before each frame.
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct VisibleTile
    {
        QUrl url;
        QRectF rect; // relative to the centre, unrotated screen pixels
    };
    struct DrawnTile
    {
        QRectF rect;
        QImage image;
        double opacity = 1.0;
    };
    QList<VisibleTile> visibleTiles() const;
    // A new frame is needed: polish, then paint.
    void refresh();
    QPointF itemPointOf(double latitude, double longitude) const;
    // A screen offset from the centre as an offset on the unrotated world image.
    QPointF unrotate(QPointF offset) const;
    void setCentrePixel(QPointF pixel);
    void viewMoved();
    void glide();
    void onTileLoaded(const QUrl& url);

    ServicesContext m_services;
    QString m_cacheDirectory;
    QString m_applicationId; // TileLoader::DefaultApplicationId unless set
    std::unique_ptr<TileLoader> m_loader;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_zoom = 0;
    double m_bearing = 0;
    double m_markerLatitude = 0;
    double m_markerLongitude = 0;

    // Dragging and gliding.
    QPointF m_lastPointer;
    qint64 m_lastMoveMs = 0;
    QPointF m_velocity; // pixels per millisecond
    QTimer m_glideTimer;
    QElapsedTimer m_clock;
    qint64 m_lastGlideMs = 0;

    // When each tile arrived, while it fades in.
    QHash<QUrl, qint64> m_arrivals;
    // What paint() draws, prepared by updatePolish().
    QList<DrawnTile> m_frame;
    double m_frameBearing = 0;
    QTimer m_fadeTimer;

public:
    // Set once by whoever makes the object in QML.
    ServicesContextHolder* servicesHolder() const { return m_servicesHolder; }
    void setServicesHolder(ServicesContextHolder* holder);

Q_SIGNALS:
    void servicesChanged();

private:
    QPointer<ServicesContextHolder> m_servicesHolder;
};

} // namespace korvantis
