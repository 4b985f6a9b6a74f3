#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The settlement runs as bars, one per run, oldest at the left, scaled to the largest earning,
// with a baseline and the largest value written above it. Painted once per change of its
// points, colours or size: a still chart costs nothing.
class SettlementChart : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // Maps of date (text) and earning (number), oldest first.
    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(QColor barColor MEMBER m_barColor NOTIFY styleChanged)
    Q_PROPERTY(QColor axisColor MEMBER m_axisColor NOTIFY styleChanged)
    Q_PROPERTY(QColor labelColor MEMBER m_labelColor NOTIFY styleChanged)

public:
    explicit SettlementChart(QQuickItem* parent = nullptr);

    QVariantList points() const { return m_points; }
    void setPoints(const QVariantList& points);
    // The bars' rectangles as painted at the current size (tests read them).
    Q_INVOKABLE QVariantList barRects() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pointsChanged();
    void styleChanged();

private:
    QList<QRectF> bars() const;

    QVariantList m_points;
    QColor m_barColor = Qt::green;
    QColor m_axisColor = Qt::gray;
    QColor m_labelColor = Qt::gray;
};

} // namespace korvantis
