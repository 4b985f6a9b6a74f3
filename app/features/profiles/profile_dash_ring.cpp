#include "features/profiles/profile_dash_ring.h"

#include "features/profiles/profile_rules.h"

#include <QPainter>
#include <numbers>

namespace korvantis {

namespace {

// QPainter's arcs count sixteenths of a degree, anticlockwise from three o'clock.
int sixteenths(double radians)
{
    return qRound(radians * 180.0 / std::numbers::pi * 16.0);
}

} // namespace

ProfileDashRing::ProfileDashRing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ProfileDashRing::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

int ProfileDashRing::dashCount() const
{
    return profiles::dashRing(width(), height()).count;
}

void ProfileDashRing::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        Q_EMIT geometryUpdated();
        update();
    }
}

void ProfileDashRing::paint(QPainter* painter)
{
    const profiles::DashRing ring = profiles::dashRing(width(), height());
    if (ring.count <= 0)
        return;
    QPen pen(m_color, 2);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QPointF centre(width() / 2, height() / 2);
    const QRectF box(centre.x() - ring.radius, centre.y() - ring.radius, 2 * ring.radius,
                     2 * ring.radius);
    // Clockwise from the top: each dash starts `step` further round and sweeps clockwise.
    for (int i = 0; i < ring.count; ++i) {
        const double start = std::numbers::pi / 2 - i * ring.step;
        painter->drawArc(box, sixteenths(start), -sixteenths(ring.sweep));
    }
}

} // namespace korvantis
