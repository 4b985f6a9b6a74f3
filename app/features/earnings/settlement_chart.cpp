/*
 * Turns a list of earnings into bar rectangles and draws them. The geometry comes from bars(),
 * which both paint() and barRects() call, so what a caller reads back follows the same sums as
 * what is drawn. New points or a style change only schedule a repaint, and no rectangles are kept
 * between paints.
 */
#include "features/earnings/settlement_chart.h"

#include "features/earnings/earnings_rules.h"

#include <QPainter>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {
constexpr qreal LabelHeight = 16;
constexpr qreal Gap = 0.3; // of each slot
} // namespace

SettlementChart::SettlementChart(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &SettlementChart::styleChanged, this, [this] { update(); });
}

void SettlementChart::setPoints(const QVariantList& points)
{
    if (points == m_points)
        return;
    m_points = points;
    Q_EMIT pointsChanged();
    update();
}

QList<QRectF> SettlementChart::bars() const
{
    QList<QRectF> rects;
    if (m_points.isEmpty() || width() <= 0 || height() <= LabelHeight)
        return rects;
    double largest = 0;
    for (const QVariant& point : m_points)
        largest = std::max(largest, earnings::number(point.toMap().value(u"earning"_s)));
    // Worked example: at 100 by 116 with earnings 10 and 5, a slot is 50 wide and 100 of the
    // height is left for bars. The first bar is 35 wide at x 7.5 and 100 high; the second starts
    // at x 57.5 and is 50 high.
    const qreal slot = width() / qreal(m_points.size());
    const qreal chartHeight = height() - LabelHeight;
    for (int i = 0; i < m_points.size(); ++i) {
        const double value =
            std::max(0.0, earnings::number(m_points[i].toMap().value(u"earning"_s)));
        // A run that earned nothing still shows as a hairline on the baseline.
        const qreal h = largest > 0 ? std::max(1.0, chartHeight * value / largest) : 1.0;
        rects.append(QRectF(i * slot + slot * Gap / 2, height() - h, slot * (1 - Gap), h));
    }
    return rects;
}

QVariantList SettlementChart::barRects() const
{
    QVariantList list;
    for (const QRectF& rect : bars())
        list.append(rect);
    return list;
}

void SettlementChart::paint(QPainter* painter)
{
    painter->setPen(QPen(m_axisColor, 1));
    // Drawn before the empty check, so a chart without points still shows its axis. The half pixel
    // centres the one-wide line on the last row.
    painter->drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    const QList<QRectF> rects = bars();
    if (rects.isEmpty())
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_barColor);
    for (const QRectF& rect : rects)
        painter->drawRoundedRect(rect, std::min(3.0, rect.width() / 2), 2);
    double largest = 0;
    for (const QVariant& point : m_points)
        largest = std::max(largest, earnings::number(point.toMap().value(u"earning"_s)));
    painter->setPen(m_labelColor);
    painter->drawText(QRectF(0, 0, width(), LabelHeight), Qt::AlignRight | Qt::AlignTop,
                      u"max $"_s + QString::number(largest, 'f', 2));
}

} // namespace korvantis
