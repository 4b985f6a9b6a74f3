#include "moment_slides.h"

#include "moment_media.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis::moment {

namespace {

bool endsWithAny(const QString& text, std::initializer_list<QLatin1StringView> suffixes)
{
    for (const auto& suffix : suffixes)
        if (text.endsWith(suffix))
            return true;
    return false;
}

bool containsAny(const QString& text, std::initializer_list<QLatin1StringView> parts)
{
    for (const auto& part : parts)
        if (text.contains(part))
            return true;
    return false;
}

} // namespace

QString slideViewName(SlideView view)
{
    switch (view) {
    case SlideView::Canvas:
        return u"canvas"_s;
    case SlideView::Audio:
        return u"audio"_s;
    case SlideView::Document:
        return u"document"_s;
    case SlideView::Video:
        return u"video"_s;
    case SlideView::Image:
        return u"image"_s;
    case SlideView::File:
        break;
    }
    return u"file"_s;
}

SlideView chooseSlide(const QString& kind, const QString& title, const QString& url)
{
    if (kind == u"text" || kind == u"link")
        return SlideView::Canvas;
    const QString name = title.toLower();
    const QString address = url.toLower();
    if (kind == u"audio" || kind == u"voice_note" ||
        endsWithAny(name, {".mp3"_L1, ".m4a"_L1, ".wav"_L1, ".aac"_L1}) ||
        containsAny(address, {".mp3"_L1, ".m4a"_L1, ".wav"_L1, ".aac"_L1}))
        return SlideView::Audio;
    if (kind == u"file" || kind == u"doc" || kind == u"apk" ||
        endsWithAny(name, {".pdf"_L1, ".apk"_L1, ".doc"_L1, ".docx"_L1, ".xls"_L1, ".xlsx"_L1,
                           ".ppt"_L1, ".pptx"_L1, ".zip"_L1, ".rar"_L1, ".txt"_L1}) ||
        containsAny(address, {".pdf"_L1, ".apk"_L1, ".docx"_L1, ".xlsx"_L1}))
        return SlideView::Document;
    if (looksLikeVideo(url))
        return SlideView::Video;
    if (url.trimmed().isEmpty())
        return SlideView::File;
    // A locator with an extension that is not a picture's is some other file, whatever the
    // kind says: file drops are published as "image" unless they are videos.
    if (looksLikeImage(url) || pathExtension(url).isEmpty())
        return SlideView::Image;
    return SlideView::File;
}

QString pageTitle(const ResolvedMomentData* details, const MomentPlaybackEntry& entry)
{
    QStringList candidates;
    if (details)
        candidates << details->inDropTitle << details->externalTitle << details->caption;
    candidates << entry.caption;
    for (const QString& candidate : std::as_const(candidates))
        if (!candidate.isEmpty())
            return candidate.trimmed();
    return {};
}

QVariantList pageItems(const ResolvedMomentData* details, const MomentPlaybackEntry& entry)
{
    if (details) {
        const QVariant items = details->metadata.toMap().value(u"items"_s);
        if (items.typeId() == QMetaType::QVariantList)
            return items.toList();
    }
    return entry.metadata.value(u"items"_s).toList();
}

QString fileExtension(const QString& name)
{
    const QString last = name.section(u'/', -1).section(u'\\', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot > 0 ? last.mid(dot).toLower() : QString();
}

bool isTextFile(const QString& name)
{
    static const QStringList text = {u".txt"_s, u".md"_s,   u".markdown"_s, u".json"_s, u".xml"_s,
                                     u".csv"_s, u".log"_s,  u".dart"_s,     u".js"_s,   u".ts"_s,
                                     u".py"_s,  u".java"_s, u".kt"_s,       u".swift"_s};
    return text.contains(fileExtension(name));
}

namespace {

struct FileKind
{
    QString label;
    QString icon;
};

FileKind fileKind(const QString& name)
{
    const QString ext = fileExtension(name);
    if (ext == u".pdf")
        return {u"File"_s, u"pdf"_s};
    if (ext == u".apk")
        return {u"Android App"_s, u"android"_s};
    if (ext == u".zip" || ext == u".rar" || ext == u".7z")
        return {u"Archive"_s, u"archive"_s};
    if (ext == u".doc" || ext == u".docx")
        return {u"Word Document"_s, u"word"_s};
    if (ext == u".xls" || ext == u".xlsx")
        return {u"Spreadsheet"_s, u"sheet"_s};
    if (ext == u".ppt" || ext == u".pptx")
        return {u"Presentation"_s, u"slides"_s};
    if (isTextFile(name))
        return {u"Text File"_s, u"article"_s};
    return {u"File"_s, u"file"_s};
}

} // namespace

QString fileLabel(const QString& name)
{
    return fileKind(name).label;
}

QString fileIcon(const QString& name)
{
    return fileKind(name).icon;
}

QString fileCardCaption(const ResolvedMomentData* details)
{
    const QString caption = details ? details->caption.trimmed() : QString();
    return fileExtension(caption).isEmpty() ? caption : QString();
}

QString fileCardName(const ResolvedMomentData* details, const QString& fallback)
{
    const QString caption = details ? details->caption.trimmed() : QString();
    if (!caption.isEmpty() && !fileExtension(caption).isEmpty())
        return caption;
    const QUrl url(details ? details->mediaUrl.trimmed() : QString());
    if (url.isValid()) {
        const QString last =
            QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).section(u'/', -1).toUtf8())
                .trimmed();
        if (!last.isEmpty())
            return last;
    }
    return caption.isEmpty() ? fallback : caption;
}

} // namespace korvantis::moment
