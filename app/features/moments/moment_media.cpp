#include "moment_media.h"

#include "utils/network_url.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace korvantis::moment {

namespace {

// The lower-cased path of a locator for the kind tests.
QString kindPath(const QString& locator)
{
    const QString text = locator.trimmed().toLower();
    if (text.isEmpty())
        return {};
    const QUrl url(text);
    if (url.isValid() && !url.path().isEmpty())
        return url.path();
    return text.section(u'?', 0, 0).section(u'#', 0, 0);
}

bool endsWithAny(const QString& text, std::initializer_list<QLatin1StringView> suffixes)
{
    for (const auto& suffix : suffixes)
        if (text.endsWith(suffix))
            return true;
    return false;
}

QUrlQuery queryOf(const QString& locator)
{
    const qsizetype mark = locator.indexOf(u'?');
    if (mark < 0)
        return {};
    return QUrlQuery(locator.mid(mark + 1).section(u'#', 0, 0));
}

} // namespace

std::optional<QString> localFilePath(const QString& locator)
{
    const QString text = locator.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith("file://"_L1)) {
        const QUrl url(text);
        if (!url.isValid() || !url.isLocalFile())
            return text;
        return QDir::toNativeSeparators(url.toLocalFile());
    }
    if (text.startsWith(u'/'))
        return text;
    static const QRegularExpression drive(u"^[A-Za-z]:[\\\\/]"_s);
    if (drive.match(text).hasMatch())
        return text;
    return std::nullopt;
}

QString normalizeLocator(const QString& locator)
{
    const QString text = locator.trimmed();
    if (text.isEmpty())
        return {};
    if (const auto path = localFilePath(text))
        return *path;
    return normalizeNetworkUrl(text);
}

QString loadableUrl(const QString& locator)
{
    if (const auto path = localFilePath(locator))
        return QUrl::fromLocalFile(QDir::fromNativeSeparators(*path)).toString();
    return locator;
}

QString resolvedMediaUrl(const MomentPlaybackEntry& entry, const ResolvedMomentData* details)
{
    const QString id = entry.momentId.trimmed();
    const QString locator = normalizeLocator(entry.mediaUrl);
    const bool locatorIsLocal = localFilePath(locator).has_value();
    QStringList candidates;
    if (!id.isEmpty()) {
        candidates << (details ? details->mediaUrl : QString());
        if (!locatorIsLocal)
            candidates << locator;
    } else {
        if (locatorIsLocal)
            candidates << locator;
        candidates << locator;
    }
    for (const QString& candidate : std::as_const(candidates)) {
        const QString text = candidate.trimmed();
        if (text.isEmpty())
            continue;
        const QString result = localFilePath(text).value_or(normalizeNetworkUrl(text));
        if (!result.isEmpty())
            return result;
    }
    return {};
}

bool looksLikeVideo(const QString& locator)
{
    const QString path = kindPath(locator);
    if (path.isEmpty())
        return false;
    // .avi and .mkv are published as videos too.
    if (endsWithAny(
            path, {".mp4"_L1, ".mov"_L1, ".m4v"_L1, ".webm"_L1, ".m3u8"_L1, ".avi"_L1, ".mkv"_L1}))
        return true;
    const QString whole = locator.trimmed().toLower();
    for (const auto marker :
         {".m3u8"_L1, "/hls/"_L1, "/encoded/"_L1, "/moments-encoded/"_L1, "/reels-m4s/"_L1})
        if (whole.contains(marker))
            return true;
    return false;
}

bool looksLikeAudio(const QString& locator)
{
    return endsWithAny(kindPath(locator),
                       {".mp3"_L1, ".m4a"_L1, ".wav"_L1, ".aac"_L1, ".ogg"_L1, ".flac"_L1});
}

bool looksLikeImage(const QString& locator)
{
    return endsWithAny(kindPath(locator), {".png"_L1, ".jpg"_L1, ".jpeg"_L1, ".gif"_L1, ".webp"_L1,
                                           ".bmp"_L1, ".heic"_L1, ".avif"_L1});
}

QString pathExtension(const QString& locator)
{
    const QString path = kindPath(locator);
    const QString last = path.section(u'/', -1).section(u'\\', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot > 0 ? last.mid(dot) : QString();
}

bool hasLockMarker(const QString& locator)
{
    return queryOf(locator).queryItemValue(u"mock_locked"_s) == "true"_L1;
}

std::optional<int> lockMarkerLimit(const QString& locator)
{
    const QUrlQuery query = queryOf(locator);
    if (!query.hasQueryItem(u"limit"_s))
        return std::nullopt;
    bool ok = false;
    const int limit = query.queryItemValue(u"limit"_s).toInt(&ok);
    return ok ? std::optional<int>(limit) : std::nullopt;
}

QString loggableUrl(const QString& locator)
{
    return locator.section(u'?', 0, 0).section(u'#', 0, 0);
}

} // namespace korvantis::moment
