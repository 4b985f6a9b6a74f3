#pragma once

#include <QString>
#include <QStringList>
#include <variant>

namespace korvantis {

// How the file viewer treats a file, from its name: the preview cache's kind folder, the body
// that renders it, its icon, and the readers of DOCX text and ZIP entry lists.
class FileViewerRules
{
public:
    FileViewerRules() = delete;

    // The lower-cased extension with its dot; "" when there is none.
    static QString extensionOf(const QString& fileName);
    // "images", "videos", "audio", "docs" or "others".
    static QString cacheFolderFor(const QString& fileName);
    // The preview cache folder of that kind: korvantis_cache/<kind> in the user's cache folder.
    static QString cacheDirectoryFor(const QString& fileName);
    // That folder, made with any missing parent, korvantis_cache and the kind folder readable by
    // the owner only; "" when it cannot be made so.
    static QString ensureCacheDirectory(const QString& fileName);
    // One of "pdf", "image", "video", "audio", "text", "docx", "zip", "markdown", "other".
    static QString bodyKind(const QString& extension);
    // The attachment icon (ContentIcon name) of an extension.
    static QString iconFor(const QString& extension);

    // The previews read at most this much of a file (of a DOCX, of its document.xml) and say so
    // in *notice: whatever a file holds, the viewer's memory stays bounded.
    static constexpr qint64 MaxTextBytes = 1024 * 1024;
    static constexpr qint64 MaxDocxXmlBytes = 8 * 1024 * 1024;
    static constexpr int MaxZipEntries = 10000;

    // The text runs of a DOCX document, one a line; an error text when the file cannot be
    // read, has no word/document.xml ("This DOCX file could not be parsed.") or is not UTF-8.
    static std::variant<QString, QString> readDocxText(const QString& path,
                                                       QString* notice = nullptr);
    // The text runs (w:t elements only) of a document.xml, entities decoded, one a line.
    static QString docxTextFromXml(const QString& xml);
    // The names of a ZIP archive's entries in archive order, or an error text.
    static std::variant<QStringList, QString> readZipContents(const QString& path,
                                                              QString* notice = nullptr);
    // The file as UTF-8 text (its first MaxTextBytes), or an error text.
    static std::variant<QString, QString> readText(const QString& path, QString* notice = nullptr);
};

} // namespace korvantis
