/*
 * Loads pictures over the network through one fetcher per QML engine and paints each as a filled
 * ellipse. Setting a source leads to load(), which takes cached bytes at once or waits for the
 * fetcher's signal; take() then keeps the encoded bytes and asks for a polish. The polish decodes,
 * crops and scales them to device pixels, and paint() only draws that result. A change of size,
 * window or pixel ratio repeats the polish from the encoded bytes, without another fetch.
 */
#include "ui/picture_disc.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <cmath>

namespace korvantis {

PictureFetcher::PictureFetcher(QQmlEngine* engine)
    : QObject(engine), m_network(engine->networkAccessManager())
{
}

PictureFetcher* PictureFetcher::of(QQmlEngine* engine)
{
    // The constructor makes the engine the parent, so the next call finds the same fetcher among
    // its direct children.
    auto* fetcher = engine->findChild<PictureFetcher*>(QString(), Qt::FindDirectChildrenOnly);
    return fetcher ? fetcher : new PictureFetcher(engine);
}

QByteArray PictureFetcher::cached(const QString& url) const
{
    const QByteArray* bytes = m_bytes.object(url);
    return bytes ? *bytes : QByteArray();
}

void PictureFetcher::fetch(const QString& url)
{
    if (m_pending.contains(url))
        return;
    QNetworkReply* reply = m_network->get(QNetworkRequest(QUrl(url)));
    m_pending.insert(url, reply);
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] {
        // Removed before fetched() goes out, so a listener that asks for the address again starts
        // a new request.
        m_pending.remove(url);
        reply->deleteLater();
        const QByteArray bytes =
            reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        // A failure is not cached, so a later load asks the network again. The cache owns the copy
        // and drops it at once if it costs more than CacheBytes; listeners still get the local
        // bytes.
        if (!bytes.isEmpty())
            m_bytes.insert(url, new QByteArray(bytes), bytes.size());
        Q_EMIT fetched(url, bytes);
    });
}

PictureDisc::PictureDisc(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PictureDisc::setSource(const QString& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // While QML is still creating the item, loading is left to componentComplete().
    if (isComponentComplete())
        load();
}

void PictureDisc::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void PictureDisc::load()
{
    // Without this, a late answer for the previous source could replace the new picture.
    disconnect(m_waiting);
    m_encoded.clear();
    m_picture = QImage();
    setReady(false);
    update();
    QQmlContext* context = qmlContext(this);
    if (m_source.isEmpty() || !context)
        return;
    const QString url = context->resolvedUrl(QUrl(m_source)).toString();
    PictureFetcher* fetcher = PictureFetcher::of(context->engine());
    const QByteArray bytes = fetcher->cached(url);
    if (!bytes.isNull()) {
        take(bytes);
        return;
    }
    // Every disc hears every answer: this one waits for its own address only.
    m_waiting = connect(fetcher, &PictureFetcher::fetched, this,
                        [this, url](const QString& fetchedUrl, const QByteArray& fetchedBytes) {
                            if (fetchedUrl != url)
                                return;
                            disconnect(m_waiting);
                            take(fetchedBytes);
                        });
    fetcher->fetch(url);
}

void PictureDisc::take(const QByteArray& bytes)
{
    QByteArray encoded = bytes;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    // Asks the reader for the size only, leaving the decoding to updatePolish(). On empty or
    // unrecognised bytes the disc stays not ready.
    if (bytes.isEmpty() || !QImageReader(&buffer).size().isValid())
        return;
    m_encoded = bytes;
    setReady(true);
    polish();
}

void PictureDisc::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    Q_EMIT readyChanged();
}

QSize PictureDisc::pixelSize() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up: 43.5 units at ratio 1.5 give 65.25, so 66 pixels.
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void PictureDisc::updatePolish()
{
    const QSize target = pixelSize();
    if (m_encoded.isEmpty() || target.isEmpty())
        return;
    QByteArray encoded = m_encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    const int side = qMin(full.width(), full.height());
    // Never larger than the picture's shorter side: an 88-pixel target keeps 64 x 64 of a 64-pixel
    // picture, and paint() stretches it.
    const QSize wanted = target.boundedTo(QSize(side, side));
    // Spares a second decode at the same size; load() empties m_picture, so a new source still
    // gets through.
    if (m_picture.size() == wanted)
        return;
    // The image is read whole and converted before it is cut and scaled: the reader's own clip
    // and scaling keep a palette PNG's 1-bit format (or lose its colours), and a 1-bit image
    // makes the brush a stipple pattern in the brush's colour instead of a texture.
    const QImage whole = reader.read().convertedTo(QImage::Format_ARGB32_Premultiplied);
    // A 256 x 200 picture is cut to 200 x 200 starting at x = 28, y = 0.
    m_picture = whole.copy(QRect((full.width() - side) / 2, (full.height() - side) / 2, side, side))
                    .scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void PictureDisc::paint(QPainter* painter)
{
    if (m_picture.isNull())
        return;
    const QRectF box = boundingRect();
    QBrush brush(m_picture);
    // Maps picture pixels to item units: 88 pixels across a 44-unit box scale by 0.5.
    brush.setTransform(
        QTransform::fromTranslate(box.x(), box.y())
            .scale(box.width() / m_picture.width(), box.height() / m_picture.height()));
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(box);
}

void PictureDisc::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void PictureDisc::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        polish();
}

} // namespace korvantis
