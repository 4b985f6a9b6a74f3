/*
 * Downloads a file, stores it in the preview cache and signals the local path, or an error text if
 * either step fails. preview() starts the coroutine without waiting for it, and busy covers the
 * download alone, ending before the bytes are written.
 */
#include "file_previewer.h"

#include "file_viewer_rules.h"
#include "services/moment_download_service.h"

#include <QDir>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

void logLine(const QString& text)
{
    qInfo().noquote() << text;
}

} // namespace

// Both alternatives are QString, so only the index tells them apart: 0 holds the path, 1 the error
// text.
std::variant<QString, QString> FilePreviewer::writeCacheCopy(const QByteArray& bytes,
                                                             const QString& fileName)
{
    const QString name =
        moment_downloads::safeFileName(fileName.isEmpty() ? u"document"_s : fileName);
    const QString folder = FileViewerRules::cacheDirectoryFor(fileName);
    const auto failure = [](const QString& text) {
        return std::variant<QString, QString>(std::in_place_index<1>, text);
    };
    if (!QDir().mkpath(folder))
        return failure(u"Cannot create the folder "_s + folder);
    const QString path = QDir(folder).filePath(name);
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed or
    // short write leaves an earlier cached copy intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return failure(file.errorString());
    return std::variant<QString, QString>(std::in_place_index<0>, path);
}

void FilePreviewer::preview(const QString& url, const QString& fileName)
{
    previewTask(url, fileName);
}

QCoro::Task<void> FilePreviewer::previewTask(QString url, QString fileName)
{
    // The viewer may be destroyed during the download; the guard is checked before any member is
    // touched again.
    QPointer<FilePreviewer> self(this);
    m_busy = true;
    Q_EMIT busyChanged();
    // Named before the await: GCC destroys temporaries of a co_await expression twice.
    const QUrl source(url.trimmed());
    const std::function<void(int)> ignoreProgress;
    const FetchedBytes fetched =
        co_await moment_downloads::downloadBytesWithProgress(source, ignoreProgress);
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT busyChanged();
    QString error = fetched.error;
    if (fetched.ok()) {
        const auto written = writeCacheCopy(fetched.bytes, fileName);
        if (written.index() == 0) {
            // Repeats the naming of writeCacheCopy(), so the reported name matches the file on
            // disk, "document" for an empty one.
            const QString name =
                moment_downloads::safeFileName(fileName.isEmpty() ? u"document"_s : fileName);
            Q_EMIT ready(std::get<0>(written), name);
            co_return;
        }
        error = std::get<1>(written);
    }
    logLine(u"Preview error: "_s + error);
    Q_EMIT failed(u"Preview error: "_s + error);
}

} // namespace korvantis
