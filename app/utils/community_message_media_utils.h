#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace korvantis {

// Whether a message's type names a video: it contains "video" or "mp4", ignoring case and the
// surrounding blanks.
bool isVideoMessageType(const QString& type);

// The image an attachment card shows as its preview. Looks, in order, at the row's and then the
// metadata's thumbnail_url, thumb_url, preview_url, poster_url and media_preview_url, then the
// media URL, the file URL and the fallback; the first non-blank one wins. A candidate holding a
// JSON object with a non-blank "url" gives that url; any other candidate is answered as it
// stands, trimmed. With every candidate blank: the row's media_url when the key is present (even
// empty), else its file_url, trimmed; else the empty text.
QString resolveMediaPreviewUrl(const QVariantMap& row, const QVariantMap& metadata,
                               const std::optional<QString>& fileUrl, const QString& mediaUrl,
                               const QString& fallbackUrl);

// The two helpers for the chat's QML.
class MessageMediaUtils : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool isVideoType(const QString& type) { return isVideoMessageType(type); }
    // fileUrl: undefined or null when the row has none.
    Q_INVOKABLE static QString previewUrl(const QVariantMap& row, const QVariantMap& metadata,
                                          const QVariant& fileUrl, const QString& mediaUrl,
                                          const QString& fallbackUrl);
};

} // namespace korvantis
