#include "attachment_opener.h"

#include "platform/url_opener.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Documents that open in a viewer or an office program, without scripts of their own.
const QStringList DocumentTypes{
    u"application/pdf"_s,
    u"text/plain"_s,
    u"text/csv"_s,
    u"text/markdown"_s,
    u"application/rtf"_s,
    u"application/msword"_s,
    u"application/vnd.ms-excel"_s,
    u"application/vnd.ms-powerpoint"_s,
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s,
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s,
    u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s,
    u"application/vnd.oasis.opendocument.text"_s,
    u"application/vnd.oasis.opendocument.spreadsheet"_s,
    u"application/vnd.oasis.opendocument.presentation"_s,
    u"application/epub+zip"_s,
};

// Pictures that a browser would open (and run scripts in) are not pictures here.
const QStringList ExcludedMediaTypes{u"image/svg+xml"_s, u"image/svg+xml-compressed"_s};

bool isOpenableMime(const QMimeType& type)
{
    if (!type.isValid())
        return false;
    if (AttachmentOpener::isOpenableType(type.name()))
        return true;
    for (const QString& alias : type.aliases()) {
        if (AttachmentOpener::isOpenableType(alias))
            return true;
    }
    return false;
}

} // namespace

QString AttachmentOpener::mimeTypeOf(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path).name();
}

bool AttachmentOpener::isOpenableType(const QString& mimeType)
{
    if (ExcludedMediaTypes.contains(mimeType))
        return false;
    return mimeType.startsWith(u"image/"_s) || mimeType.startsWith(u"audio/"_s) ||
           mimeType.startsWith(u"video/"_s) || DocumentTypes.contains(mimeType);
}

bool AttachmentOpener::isSafeToOpen(const QString& path)
{
    const QMimeDatabase db;
    if (!isOpenableMime(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension)))
        return false;
    // A program or script renamed to "photo.jpg" is still a program.
    const QMimeType content = db.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    for (const QString& risky :
         {u"application/x-executable"_s, u"application/x-sharedlib"_s,
          u"application/x-pie-executable"_s, u"application/x-shellscript"_s,
          u"application/x-desktop"_s, u"application/x-msdownload"_s, u"text/html"_s}) {
        if (content.inherits(risky))
            return false;
    }
    return true;
}

AttachmentOpener::Outcome AttachmentOpener::open(UrlOpener* opener, const QString& path)
{
    if (!isSafeToOpen(path))
        return Outcome::NotAllowed;
    if (!opener)
        return Outcome::Failed;
    return opener->open(QUrl::fromLocalFile(path), UrlOpenMode::ExternalApplication)
               ? Outcome::Opened
               : Outcome::Failed;
}

bool AttachmentOpener::showInFolder(UrlOpener* opener, const QString& path)
{
    if (!opener)
        return false;
    return opener->open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()),
                        UrlOpenMode::ExternalApplication);
}

} // namespace korvantis
