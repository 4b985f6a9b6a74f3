/*
 * Encodes a text as a QR code when it is set and draws the stored modules whenever the item
 * paints. Painting never encodes again; a size of 0 marks that there is nothing to draw beyond the
 * white background.
 */
#include "qr_code_item.h"

#include <QPainter>
#include <qrencode.h>

namespace korvantis {

namespace {
constexpr int QuietZone = 4;
}

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // Modules may have fractional sizes, and smoothed edges would show as grey seams between dark
    // neighbours.
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_size = 0;
    m_modules.clear();
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.isEmpty()) {
        // Level M survives a smudged screen and keeps a link of a few hundred bytes readable.
        QRcode* code = QRcode_encodeData(int(utf8.size()),
                                         reinterpret_cast<const unsigned char*>(utf8.constData()),
                                         0, QR_ECLEVEL_M);
        if (code) {
            m_size = code->width;
            m_modules.resize(m_size * m_size);
            // The lowest bit of a libqrencode byte tells dark from light; the other bits describe
            // the module's role and are masked off.
            for (int i = 0; i < m_size * m_size; ++i)
                m_modules[i] = (code->data[i] & 1) != 0;
            QRcode_free(code);
        }
    }
    Q_EMIT textChanged();
    update();
}

bool QrCodeItem::isDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    return m_modules.at(y * m_size + x);
}

void QrCodeItem::paint(QPainter* painter)
{
    const QRectF area = boundingRect();
    painter->fillRect(area, Qt::white);
    if (m_size == 0)
        return;
    const qreal side = qMin(area.width(), area.height());
    // With 21 modules in a 290 pixel square, 21 + 8 gives 29 units of 10 pixels, and the code
    // starts 40 pixels in.
    const qreal module = side / (m_size + 2 * QuietZone);
    const QPointF origin(area.x() + (area.width() - side) / 2 + QuietZone * module,
                         area.y() + (area.height() - side) / 2 + QuietZone * module);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (m_modules.at(y * m_size + x))
                painter->drawRect(
                    QRectF(origin.x() + x * module, origin.y() + y * module, module, module));
        }
    }
}

} // namespace korvantis
