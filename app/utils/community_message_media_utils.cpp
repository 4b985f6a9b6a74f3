#include "community_message_media_utils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QStringList PreviewKeys{u"thumbnail_url"_s, u"thumb_url"_s, u"preview_url"_s, u"poster_url"_s,
                              u"media_preview_url"_s};

// A value present and not null, as text.
std::optional<QString> presentText(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || !it->isValid() || it->isNull())
        return std::nullopt;
    return it->toString();
}

// The url member of a JSON object text, when it is present, not null and not blank.
std::optional<QString> jsonUrl(const QString& candidate)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue url = document.object().value(u"url"_s);
    if (url.isUndefined() || url.isNull())
        return std::nullopt;
    const QString text = url.toVariant().toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

bool isVideoMessageType(const QString& type)
{
    const QString lowered = type.trimmed().toLower();
    return lowered.contains(u"video"_s) || lowered.contains(u"mp4"_s);
}

QString resolveMediaPreviewUrl(const QVariantMap& row, const QVariantMap& metadata,
                               const std::optional<QString>& fileUrl, const QString& mediaUrl,
                               const QString& fallbackUrl)
{
    QStringList candidates;
    for (const QString& key : PreviewKeys) {
        if (const auto value = presentText(row, key))
            candidates.append(value->trimmed());
    }
    for (const QString& key : PreviewKeys) {
        if (const auto value = presentText(metadata, key))
            candidates.append(value->trimmed());
    }
    candidates.append(mediaUrl.trimmed());
    if (fileUrl)
        candidates.append(fileUrl->trimmed());
    candidates.append(fallbackUrl.trimmed());

    for (const QString& candidate : std::as_const(candidates)) {
        if (candidate.isEmpty())
            continue;
        if (candidate.startsWith(u'{') || candidate.startsWith(u'[')) {
            if (const auto url = jsonUrl(candidate))
                return *url;
        }
        return candidate;
    }

    // Only whether media_url is present decides; an empty one does not fall through.
    if (const auto media = presentText(row, u"media_url"_s))
        return media->trimmed();
    if (const auto file = presentText(row, u"file_url"_s))
        return file->trimmed();
    return QString();
}

QString MessageMediaUtils::previewUrl(const QVariantMap& row, const QVariantMap& metadata,
                                      const QVariant& fileUrl, const QString& mediaUrl,
                                      const QString& fallbackUrl)
{
    std::optional<QString> file;
    if (fileUrl.isValid() && !fileUrl.isNull())
        file = fileUrl.toString();
    return resolveMediaPreviewUrl(row, metadata, file, mediaUrl, fallbackUrl);
}

} // namespace korvantis
