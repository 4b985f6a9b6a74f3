/*
 * Works out what a file message shows (name, size, type, address) and downloads the file to save
 * or open it. Values set directly take precedence over those found in the message row. Both open()
 * and save() go through downloadToPublic(), which reports progress; the outcome is passed on as
 * signals for a snack or dialog. The downloads and services must be set before either is used. The
 * object may be destroyed during a download, so each coroutine checks for that before touching
 * members again.
 */
#include "file_message.h"

#include "features/chat/bubbles/attachment_fields.h"
#include "features/files/attachment_opener.h"
#include "platform/url_opener.h"
#include "utils/row_values.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// A status other than 0 or 200 takes precedence over the error text: 404 gives "Exception:
// Download failed (404)". With 0 or 200 the result's own error is used.
QString describeFailure(const AttachmentDownloads::Result& result)
{
    if (result.status != 0 && result.status != 200)
        return u"Exception: Download failed (%1)"_s.arg(result.status);
    return result.error;
}

} // namespace

FileMessageState::FileMessageState(QObject* parent) : ServicesUser(parent) {}

void FileMessageState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

// Each download works on a copy of this taken at its start, so a replacement affects only later
// downloads.
void FileMessageState::setDownloads(AttachmentDownloads downloads)
{
    m_downloads = std::move(downloads);
}

// An equal value emits nothing, which spares everything bound to the inputs a needless update; the
// other input setters follow the same rule.
void FileMessageState::setMessage(const QVariantMap& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT inputsChanged();
}

void FileMessageState::setIsMine(const QVariant& isMine)
{
    if (m_isMine == isMine)
        return;
    m_isMine = isMine;
    Q_EMIT inputsChanged();
}

void FileMessageState::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT inputsChanged();
}

void FileMessageState::setFilename(const QString& filename)
{
    if (m_filename == filename)
        return;
    m_filename = filename;
    Q_EMIT inputsChanged();
}

bool FileMessageState::mine() const
{
    return attachment::ownership(m_isMine, m_message);
}

QString FileMessageState::fileUrl() const
{
    if (!m_url.isEmpty())
        return m_url;
    return attachment::firstPresentText(m_message, {u"media_url"_s, u"file_url"_s, u"url"_s});
}

// Tries the set name, the metadata name, the message text, then the last segment of the URL. A
// text starting with "http" is passed over as an address, and a segment counts only with a dot in
// it: "My%20notes.pdf" gives "My notes.pdf", while a bare id falls through to "Document".
QString FileMessageState::fileName() const
{
    if (!m_filename.isEmpty())
        return m_filename;
    if (const QString name = attachment::metadataName(m_message); !name.isEmpty())
        return name;
    const QString text = textOf(m_message, u"message_text"_s).trimmed();
    if (!text.isEmpty() && !text.startsWith(u"http"_s))
        return text;
    const QUrl url(fileUrl());
    const QString segment = url.isValid() ? url.fileName(QUrl::FullyDecoded) : QString();
    if (segment.contains(u'.'))
        return segment;
    return u"Document"_s;
}

qint64 FileMessageState::fileSize() const
{
    // file_size is consulted only when media_size is missing, not when it is zero.
    const QVariant size = isMissing(m_message.value(u"media_size"_s))
                              ? m_message.value(u"file_size"_s)
                              : m_message.value(u"media_size"_s);
    bool ok = false;
    // A size held as a string is not converted: `ok` stays false and the metadata size is tried
    // next, as it is for zero or a negative number.
    const double number = size.typeId() == QMetaType::QString ? 0 : size.toDouble(&ok);
    if (ok && number > 0)
        return qint64(number);
    const QVariant metaSize = attachment::metadataOf(m_message).value(u"size"_s);
    // An absent metadata size passes this check but fails the conversion, so the result is 0,
    // which formatSize() turns into no label.
    if (metaSize.typeId() != QMetaType::QString) {
        const double value = metaSize.toDouble(&ok);
        if (ok)
            return qint64(value);
    }
    return 0;
}

// With 1536 bytes and the extension "pdf" this reads "1.5 KB • PDF Document"; with no known size
// the separator is left out too.
QString FileMessageState::metaLine() const
{
    const QString size = formatSize(fileSize());
    const QString description = typeInfo(extension()).description;
    return size.isEmpty() ? description : size + u" • "_s + description;
}

// Units step by 1024, and GB is the largest, so 5 TB reads "5120.0 GB". Sizes below 1 give an
// empty string, which metaLine() relies on.
QString FileMessageState::formatSize(qint64 bytes)
{
    if (bytes < 1)
        return {};
    if (bytes < 1024)
        return u"%1 B"_s.arg(bytes);
    if (bytes < 1024 * 1024)
        return u"%1 KB"_s.arg(double(bytes) / 1024, 0, 'f', 1);
    if (bytes < 1024LL * 1024 * 1024)
        return u"%1 MB"_s.arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    return u"%1 GB"_s.arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 1);
}

// The URL is used only when the name has no dot. "Report.PDF?x=1" gives "pdf"; an ending that is
// empty or longer than six characters is not taken for an extension and gives "file".
QString FileMessageState::fileExtension(const QString& name, const QString& url)
{
    const QString source = name.contains(u'.') ? name : url;
    if (!source.contains(u'.'))
        return u"file"_s;
    QString extension = source.mid(source.lastIndexOf(u'.') + 1);
    extension =
        extension.left(extension.indexOf(u'?') < 0 ? extension.size() : extension.indexOf(u'?'))
            .toLower();
    return extension.size() >= 1 && extension.size() <= 6 ? extension : u"file"_s;
}

// The saved file must carry the suffix of the URL it came from. "Report.PDF" is kept for a URL
// ending in "9f3.pdf", but "Report" or "report.doc" gives way to "9f3.pdf". A URL without a suffix
// leaves the name as it is.
QString FileMessageState::savedName(const QString& name, const QString& url)
{
    const QString own = QUrl(url).fileName(QUrl::FullyDecoded).trimmed();
    const QString ownSuffix = QFileInfo(own).suffix().toLower();
    if (ownSuffix.isEmpty() || QFileInfo(name).suffix().toLower() == ownSuffix)
        return name;
    return own;
}

// Expects a lower-case extension, as fileExtension() returns; "PDF" would get the general entry.
// Only the apk entry sets the last field.
FileTypeInfo FileMessageState::typeInfo(const QString& extension)
{
    const QString upper = extension.toUpper();
    if (extension == u"pdf"_s)
        return {u"PDF"_s, u"PDF Document"_s, u"pdf"_s, u"#FF3B30"_s, u"#FF6B6B"_s};
    if (extension == u"apk"_s)
        return {u"APK"_s, u"Android Package"_s, u"android"_s, u"#34C759"_s, u"#30D158"_s, true};
    if (extension == u"doc"_s || extension == u"docx"_s)
        return {upper, u"Word Document"_s, u"doc"_s, u"#007AFF"_s, u"#0A84FF"_s};
    if (extension == u"xls"_s || extension == u"xlsx"_s)
        return {upper, u"Spreadsheet"_s, u"table"_s, u"#30D158"_s, u"#28CD41"_s};
    if (extension == u"ppt"_s || extension == u"pptx"_s)
        return {upper, u"Presentation"_s, u"slides"_s, u"#FF9500"_s, u"#FF9F0A"_s};
    if (extension == u"zip"_s || extension == u"rar"_s || extension == u"7z"_s)
        return {upper, u"Archive"_s, u"archive"_s, u"#AF52DE"_s, u"#BF5AF2"_s};
    // The label has room for four characters: "json" shows as "JSON", "sqlite" as "FILE".
    return {extension.size() <= 4 ? upper : u"FILE"_s, u"Document"_s, u"file"_s, u"#636366"_s,
            u"#8E8E93"_s};
}

// The table is built on the first call and then reused. Case does not matter here, and an unlisted
// extension gets the wildcard type.
QString FileMessageState::mimeType(const QString& extension)
{
    static const QHash<QString, QString> types{
        {u"pdf"_s, u"application/pdf"_s},
        {u"apk"_s, u"application/vnd.android.package-archive"_s},
        {u"doc"_s, u"application/msword"_s},
        {u"docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
        {u"xls"_s, u"application/vnd.ms-excel"_s},
        {u"xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
        {u"ppt"_s, u"application/vnd.ms-powerpoint"_s},
        {u"pptx"_s, u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s},
        {u"zip"_s, u"application/zip"_s},
        {u"rar"_s, u"application/x-rar-compressed"_s},
        {u"7z"_s, u"application/x-7z-compressed"_s},
        {u"txt"_s, u"text/plain"_s},
        {u"mp3"_s, u"audio/mpeg"_s},
        {u"m4a"_s, u"audio/mp4"_s},
    };
    return types.value(extension.toLower(), u"*/*"_s);
}

QString FileMessageState::suggestedApp(const QString& extension)
{
    const QString e = extension.toLower();
    if (e == u"pdf"_s)
        return u"Adobe Acrobat Reader or Google PDF Viewer"_s;
    if (e == u"doc"_s || e == u"docx"_s)
        return u"Microsoft Word or Google Docs"_s;
    if (e == u"xls"_s || e == u"xlsx"_s)
        return u"Microsoft Excel or Google Sheets"_s;
    if (e == u"ppt"_s || e == u"pptx"_s)
        return u"Microsoft PowerPoint or Google Slides"_s;
    if (e == u"apk"_s)
        return u"Enable \"Install from Unknown Sources\" in Settings"_s;
    if (e == u"zip"_s || e == u"rar"_s || e == u"7z"_s)
        return u"ZArchiver or RAR"_s;
    if (e == u"txt"_s)
        return u"Any text editor app"_s;
    if (e == u"mp3"_s || e == u"m4a"_s || e == u"wav"_s || e == u"aac"_s)
        return u"VLC Media Player or any music player"_s;
    return u"Try installing a file manager like Files by Google"_s;
}

// The inputs are read now and handed over by value, so a message set during the download does not
// change what is opened. The coroutine runs at once up to its first wait, so a usable URL has
// already raised the busy flag when this returns.
void FileMessageState::open()
{
    handleOpen(fileUrl(), savedName(fileName(), fileUrl()), extension(), installable());
}

void FileMessageState::save()
{
    handleDownload(fileUrl(), savedName(fileName(), fileUrl()), extension());
}

void FileMessageState::setProgress(double progress)
{
    // qFuzzyCompare() is unreliable when a value is 0. Adding 2 moves the range in use, -1 to 1,
    // to 1 to 3.
    if (qFuzzyCompare(m_progress + 2, progress + 2))
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

QCoro::Task<AttachmentDownloads::Result> FileMessageState::downloadToPublic(QString name,
                                                                            QString url)
{
    // -1 means the finished share is unknown; it also clears what an earlier download left behind.
    setProgress(-1);
    QPointer<FileMessageState> self(this);
    // Arguments of co_await are named locals: the frame owns them for the whole wait.
    AttachmentDownloads downloads = m_downloads;
    const QUrl address(url);
    // The callback may come after this object is gone, hence the guarded pointer. 512 of 2048
    // bytes gives 0.25; a total of 0 or less stays at -1.
    AttachmentDownloads::Progress progress = [self](qint64 received, qint64 total) {
        if (self)
            self->setProgress(total > 0 ? double(received) / double(total) : -1);
    };
    AttachmentDownloads::Result result = co_await downloads.download(address, name, progress);
    co_return result;
}

QCoro::Task<void> FileMessageState::handleDownload(QString url, QString name, QString extension)
{
    if (url.isEmpty() || m_saving)
        co_return;
    QPointer<FileMessageState> self(this);
    // Raised before the wait, so another save() during the download returns at once. Opening has
    // its own flag and is not held back by it.
    m_saving = true;
    Q_EMIT busyChanged();
    Q_EMIT snackRequested(u"Downloading "_s + name + u"..."_s, {}, {}, 4000);
    const AttachmentDownloads::Result result = co_await downloadToPublic(name, url);
    if (!self)
        co_return;
    if (result.ok()) {
        // The name shown is read from the path, so it is the one on disk even if that differs from
        // the requested name. The path goes along for the action.
        Q_UNUSED(extension) // the desktop picks the program by the file itself
        Q_EMIT snackRequested(u"Saved: "_s + result.path.mid(result.path.lastIndexOf(u'/') + 1),
                              u"OPEN"_s, result.path, 0);
    } else {
        const QString error = describeFailure(result);
        qCWarning(lcAttachments).noquote() << u"[FileMessage] Download failed: "_s + error;
        Q_EMIT snackRequested(u"Download failed: "_s + error, {}, {}, 4000);
    }
    m_saving = false;
    Q_EMIT busyChanged();
}

QCoro::Task<void> FileMessageState::handleOpen(QString url, QString name, QString extension,
                                               bool installable)
{
    if (url.isEmpty() || m_opening)
        co_return;
    QPointer<FileMessageState> self(this);
    m_opening = true;
    Q_EMIT busyChanged();
    Q_EMIT snackRequested(installable ? u"Preparing APK..."_s : u"Opening "_s + name + u"..."_s, {},
                          {}, 2000);
    const AttachmentDownloads::Result result = co_await downloadToPublic(name, url);
    // After the wait this check must come before any member access or signal.
    if (!self)
        co_return;
    if (result.ok()) {
        openFile(result.path, extension);
    } else {
        // The reason goes to the log; the dialog receives only the extension, just as when no
        // program could open the file.
        qCWarning(lcAttachments).noquote()
            << u"[FileMessage] Open failed: "_s + describeFailure(result);
        Q_EMIT noAppDialogRequested(extension);
    }
    // Lowered last, so a directly connected slot that calls open() from one of the signals above
    // still finds the state busy.
    m_opening = false;
    Q_EMIT busyChanged();
}

// A refused file is reported with its path, a failed opening with its extension, and success emits
// nothing.
void FileMessageState::openFile(const QString& path, const QString& extension)
{
    switch (AttachmentOpener::open(m_services.urlOpener(), path)) {
    case AttachmentOpener::Outcome::Opened:
        return;
    case AttachmentOpener::Outcome::NotAllowed:
        Q_EMIT unsafeFileWarningRequested(path);
        return;
    case AttachmentOpener::Outcome::Failed:
        Q_EMIT noAppDialogRequested(extension);
        return;
    }
}

// For a file already on disk, so nothing is downloaded and no busy flag is raised. The extension,
// "file" when there is no dot, serves only the dialog shown on failure.
void FileMessageState::openSaved(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    openFile(path, dot < 0 ? u"file"_s : path.mid(dot + 1).toLower());
}

void FileMessageState::showInFolder(const QString& path)
{
    AttachmentOpener::showInFolder(m_services.urlOpener(), path);
}

} // namespace korvantis
