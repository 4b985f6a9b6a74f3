#include "utils/picked_picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace korvantis {

QByteArray reducedPicture(const QByteArray& bytes, const PictureLimit& limit)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QByteArray format = reader.format();
    if (format.isEmpty() || reader.supportsAnimation())
        return bytes;
    const bool lossy = format == "jpeg" || format == "jpg" || format == "webp";
    // Written again, the picture loses its orientation tag: turn the pixels instead.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return bytes;
    const bool tooWide = limit.maxWidth > 0 && image.width() > limit.maxWidth;
    const bool tooHigh = limit.maxHeight > 0 && image.height() > limit.maxHeight;
    if (!tooWide && !tooHigh && !lossy)
        return bytes;
    if (tooWide || tooHigh) {
        const int width = limit.maxWidth > 0 ? limit.maxWidth : image.width();
        const int height = limit.maxHeight > 0 ? limit.maxHeight : image.height();
        image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray written;
    QBuffer target(&written);
    target.open(QIODevice::WriteOnly);
    if (!image.save(&target, format.constData(), lossy ? limit.quality : -1))
        return bytes;
    // Only scaling is worth a bigger file; a mere quality pass that grows it is dropped.
    if (!tooWide && !tooHigh && written.size() >= bytes.size())
        return bytes;
    return written;
}

} // namespace korvantis
