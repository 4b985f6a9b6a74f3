/*
 * Classifies attachment files by extension, formats their sizes and labels, and keeps a short
 * in-memory list of recently picked ones. RecentFiles passes picks to rememberRecentFiles, which
 * orders and trims the list, and shown() turns the front of it into rows for display. Its static
 * methods wrap the free functions and accept either a local path or a file URL.
 */
#include "features/chat/attachments/recent_files.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

QString localPathOf(const QString& pathOrUrl)
{
    // Only text with the file scheme is parsed as a URL, so a plain path containing "#" or "%" is
    // kept exactly as it is.
    if (pathOrUrl.startsWith(u"file:"_s))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

} // namespace

QString attachmentKindForFile(const QString& path)
{
    static const QStringList videos{u"mp4"_s, u"mov"_s, u"avi"_s, u"mkv"_s, u"webm"_s};
    static const QStringList images{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s, u"bmp"_s};
    static const QStringList audio{u"mp3"_s, u"m4a"_s, u"wav"_s, u"aac"_s, u"ogg"_s, u"flac"_s};
    // suffix() takes what follows the last dot, so "a.tar.gz" is judged by "gz" and ends up as
    // "file".
    const QString extension = QFileInfo(localPathOf(path)).suffix().toLower();
    if (videos.contains(extension))
        return u"video"_s;
    if (images.contains(extension))
        return u"image"_s;
    if (audio.contains(extension))
        return u"audio"_s;
    return u"file"_s;
}

QString formatAttachmentSize(std::optional<qint64> bytes)
{
    if (!bytes)
        return {};
    // The unit is chosen before rounding: 1536 bytes give "1.5 KB", and 1048575 bytes still give
    // "1024.0 KB".
    if (*bytes >= 1048576)
        return QString::number(double(*bytes) / 1048576.0, 'f', 1) + u" MB"_s;
    if (*bytes < 1024)
        return QString::number(*bytes) + u" B"_s;
    return QString::number(double(*bytes) / 1024.0, 'f', 1) + u" KB"_s;
}

QString attachmentExtensionLabel(const QString& path)
{
    const QString label = QFileInfo(localPathOf(path)).suffix().toUpper();
    return label.isEmpty() ? u"FILE"_s : label;
}

QStringList rememberRecentFiles(QStringList recent, const QStringList& picked)
{
    // Walking the picks backwards while prepending keeps their order. With recent [a, b] and
    // picked [c, a], a is moved to the front first, then c, which gives [c, a, b]. Removing before
    // prepending is what prevents duplicates.
    for (auto it = picked.crbegin(); it != picked.crend(); ++it) {
        recent.removeAll(*it);
        recent.prepend(*it);
    }
    // The size test matters, since resize() on a shorter list would pad it with empty strings.
    if (recent.size() > RecentFiles::Kept)
        recent.resize(RecentFiles::Kept);
    return recent;
}

QVariantList RecentFiles::shown() const
{
    QVariantList out;
    for (const QString& path : m_paths.mid(0, Shown))
        out.append(QVariantMap{{u"path"_s, path},
                               {u"url"_s, QUrl::fromLocalFile(path)},
                               {u"name"_s, baseName(path)},
                               {u"kind"_s, attachmentKindForFile(path)}});
    return out;
}

void RecentFiles::remember(const QStringList& picked)
{
    if (picked.isEmpty())
        return;
    m_paths = rememberRecentFiles(m_paths, picked);
    Q_EMIT changed();
}

QString RecentFiles::kindOf(const QString& path)
{
    return attachmentKindForFile(path);
}

QString RecentFiles::sizeText(const QString& path)
{
    const QFileInfo file(localPathOf(path));
    // A missing file or a folder becomes nullopt and so an empty text, while an existing empty
    // file shows "0 B".
    return formatAttachmentSize(file.isFile() ? std::optional<qint64>(file.size()) : std::nullopt);
}

QString RecentFiles::extensionLabel(const QString& path)
{
    return attachmentExtensionLabel(path);
}

QString RecentFiles::baseName(const QString& path)
{
    return QFileInfo(localPathOf(path)).fileName();
}

QStringList RecentFiles::localPaths(const QVariantList& urls)
{
    QStringList out;
    for (const QVariant& url : urls) {
        const QUrl asUrl = url.toUrl();
        // Order and repeats are kept here; rememberRecentFiles is the step that drops repeats.
        const QString path = asUrl.isLocalFile() ? asUrl.toLocalFile() : QString();
        if (!path.isEmpty())
            out.append(path);
    }
    return out;
}

} // namespace korvantis::chat
