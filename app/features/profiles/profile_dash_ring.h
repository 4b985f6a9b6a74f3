#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The ring of short dashes round another user's picture, drawn over the item's box. The dashes
// follow profiles::dashRing, so the geometry is the one the rules' tests check.
class ProfileDashRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int dashCount READ dashCount NOTIFY geometryUpdated)

public:
    explicit ProfileDashRing(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    int dashCount() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorChanged();
    void geometryUpdated();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QColor m_color;
};

} // namespace korvantis
