#include "file_viewer_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <quazip.h>
#include <quazipfile.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

bool oneOf(const QString& extension, std::initializer_list<QStringView> list)
{
    return std::find(list.begin(), list.end(), QStringView(extension)) != list.end();
}

const std::initializer_list<QStringView> Images = {u".jpg",  u".jpeg", u".png",  u".gif",
                                                   u".webp", u".bmp",  u".heic", u".heif"};
const std::initializer_list<QStringView> Videos = {u".mp4", u".mov",  u".mkv",
                                                   u".avi", u".webm", u".3gp"};
const std::initializer_list<QStringView> Audio = {u".mp3", u".wav", u".m4a",
                                                  u".aac", u".ogg", u".flac"};
const std::initializer_list<QStringView> Texts = {u".txt", u".json", u".xml", u".csv",
                                                  u".log", u".dart", u".js",  u".ts",
                                                  u".py",  u".java", u".kt",  u".swift"};

const QString NotParsed = u"This DOCX file could not be parsed."_s;

// A cut prefix may end inside a character: the stateful decoder keeps those last bytes aside
// instead of calling them malformed.
std::variant<QString, QString> decodeUtf8(const QByteArray& bytes, bool cut = false)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           cut ? QStringDecoder::Flag::Default : QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::variant<QString, QString>(std::in_place_index<1>, u"Invalid UTF-8 text"_s);
    return std::variant<QString, QString>(std::in_place_index<0>, text);
}

} // namespace

QString FileViewerRules::extensionOf(const QString& fileName)
{
    const QString base = fileName.section(u'/', -1);
    const qsizetype dot = base.lastIndexOf(u'.');
    return dot < 0 ? QString() : base.mid(dot).toLower();
}

QString FileViewerRules::cacheFolderFor(const QString& fileName)
{
    const QString extension = extensionOf(fileName);
    if (oneOf(extension, Images))
        return u"images"_s;
    if (oneOf(extension, Videos))
        return u"videos"_s;
    if (oneOf(extension, Audio))
        return u"audio"_s;
    if (oneOf(extension, {u".pdf", u".doc", u".docx", u".xls", u".xlsx"}))
        return u"docs"_s;
    return u"others"_s;
}

QString FileViewerRules::cacheDirectoryFor(const QString& fileName)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(cache).filePath(u"korvantis_cache/"_s + cacheFolderFor(fileName));
}

QString FileViewerRules::ensureCacheDirectory(const QString& fileName)
{
    const QString folder = cacheDirectoryFor(fileName);
    const QString root = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(folder))
        return {};
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& path : {root, folder}) {
        if (!QFile::setPermissions(path, ownerOnly))
            return {};
    }
    return folder;
}

QString FileViewerRules::bodyKind(const QString& extension)
{
    if (extension == u".pdf"_s)
        return u"pdf"_s;
    if (oneOf(extension, Images))
        return u"image"_s;
    if (oneOf(extension, Videos))
        return u"video"_s;
    if (oneOf(extension, Audio))
        return u"audio"_s;
    if (oneOf(extension, Texts))
        return u"text"_s;
    if (extension == u".docx"_s)
        return u"docx"_s;
    if (extension == u".zip"_s)
        return u"zip"_s;
    if (extension == u".md"_s || extension == u".markdown"_s)
        return u"markdown"_s;
    return u"other"_s;
}

QString FileViewerRules::iconFor(const QString& extension)
{
    if (extension == u".pdf"_s)
        return u"pdf"_s;
    if (oneOf(extension, {u".doc", u".docx"}))
        return u"doc"_s;
    if (oneOf(extension, {u".xls", u".xlsx"}))
        return u"table"_s;
    if (extension == u".apk"_s)
        return u"android"_s;
    if (oneOf(extension, {u".zip", u".rar"}))
        return u"archive"_s;
    return u"file"_s;
}

QString FileViewerRules::docxTextFromXml(const QString& xml)
{
    // Only w:t elements: <w:t> or <w:t attributes...>, never w:tab, w:tbl, w:tc or w:tr.
    static const QRegularExpression run(u"<w:t(?:\\s[^>]*)?>(.*?)</w:t>"_s,
                                        QRegularExpression::DotMatchesEverythingOption);
    QStringList lines;
    for (auto it = run.globalMatch(xml); it.hasNext();) {
        QString text = it.next().captured(1);
        text.replace(u"&lt;"_s, u"<"_s)
            .replace(u"&gt;"_s, u">"_s)
            .replace(u"&amp;"_s, u"&"_s)
            .replace(u"&quot;"_s, u"\""_s)
            .replace(u"&#39;"_s, u"'"_s);
        text = text.trimmed();
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines.join(u'\n');
}

std::variant<QString, QString> FileViewerRules::readDocxText(const QString& path, QString* notice)
{
    const auto failure = [](const QString& text) {
        return std::variant<QString, QString>(std::in_place_index<1>, text);
    };
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return failure(u"Cannot read the archive (error %1)"_s.arg(zip.getZipError()));
    if (!zip.setCurrentFile(u"word/document.xml"_s, QuaZip::csSensitive))
        return std::variant<QString, QString>(std::in_place_index<0>, NotParsed);
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return failure(u"Cannot read word/document.xml"_s);
    // The entry may inflate to gigabytes: only a bounded prefix is read.
    const QByteArray bytes = entry.read(MaxDocxXmlBytes + 1);
    const bool cut = bytes.size() > MaxDocxXmlBytes;
    if (!cut && entry.getZipError() != UNZ_OK)
        return failure(u"Cannot read word/document.xml"_s);
    const auto xml = decodeUtf8(cut ? bytes.left(MaxDocxXmlBytes) : bytes, cut);
    if (xml.index() == 1)
        return xml;
    if (cut && notice)
        *notice = u"Showing the start of the document"_s;
    return std::variant<QString, QString>(std::in_place_index<0>,
                                          docxTextFromXml(std::get<0>(xml)));
}

std::variant<QStringList, QString> FileViewerRules::readZipContents(const QString& path,
                                                                    QString* notice)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return u"Cannot read the archive (error %1)"_s.arg(zip.getZipError());
    QStringList names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (names.size() == MaxZipEntries) {
            if (notice)
                *notice = u"Showing the first %1 entries"_s.arg(MaxZipEntries);
            break;
        }
        names.append(zip.getCurrentFileName());
    }
    if (zip.getZipError() != UNZ_OK)
        return u"Cannot read the archive (error %1)"_s.arg(zip.getZipError());
    return names;
}

std::variant<QString, QString> FileViewerRules::readText(const QString& path, QString* notice)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::variant<QString, QString>(std::in_place_index<1>, file.errorString());
    const QByteArray bytes = file.read(MaxTextBytes + 1);
    const bool cut = bytes.size() > MaxTextBytes;
    if (cut && notice)
        *notice = u"Showing the first 1 MB"_s;
    return decodeUtf8(cut ? bytes.left(MaxTextBytes) : bytes, cut);
}

} // namespace korvantis
