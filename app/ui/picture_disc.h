#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;

namespace korvantis {

// Fetches the pictures discs show, each address once: a request in flight is shared by every
// disc that asks, and the encoded bytes of recent pictures stay (avatars are a few kilobytes
// encoded, but hundreds decoded at full size). Made on first use as a child of the engine,
// which owns it.
class PictureFetcher : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype CacheBytes = 4 * 1024 * 1024;

    static PictureFetcher* of(QQmlEngine* engine);

    // The bytes of `url` when they are at hand; null otherwise.
    QByteArray cached(const QString& url) const;
    // Asks for `url` unless it is under way; fetched() answers.
    void fetch(const QString& url);

Q_SIGNALS:
    // `bytes` is empty when the picture could not be had.
    void fetched(const QString& url, const QByteArray& bytes);

private:
    explicit PictureFetcher(QQmlEngine* engine);

    QNetworkAccessManager* m_network;
    QCache<QString, QByteArray> m_bytes{CacheBytes};
    QHash<QString, QNetworkReply*> m_pending;
};

// A picture cropped to the disc it fills, centred, kept at the size it is shown (a 256-pixel
// avatar in a 44-pixel disc keeps 44 x 44 pixels, not 256 x 256). `ready` once the picture has
// arrived and decodes.
class PictureDisc : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    explicit PictureDisc(QQuickItem* parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString& source);
    bool isReady() const { return m_ready; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void readyChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;

private:
    void load();
    void take(const QByteArray& bytes);
    void setReady(bool ready);
    QSize pixelSize() const;

    QString m_source;
    QByteArray m_encoded; // shared with the fetcher's cache
    QImage m_picture;     // the centred square, at pixelSize() or the picture's own size if less
    bool m_ready = false;
    QMetaObject::Connection m_waiting; // to the fetcher, while the picture is on its way
};

} // namespace korvantis
