#include "file_previewer.h"

#include "features/files/moment_download_service.h"
#include "file_viewer_rules.h"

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

void FilePreviewer::preview(const QString& url, const QString& fileName)
{
    previewTask(url, fileName);
}

QCoro::Task<void> FilePreviewer::previewTask(QString url, QString fileName)
{
    QPointer<FilePreviewer> self(this);
    m_busy = true;
    Q_EMIT busyChanged();
    const QString name =
        moment_downloads::safeFileName(fileName.isEmpty() ? u"document"_s : fileName);
    const QString folder = FileViewerRules::ensureCacheDirectory(fileName);
    QString error;
    QString path;
    if (folder.isEmpty()) {
        error = u"Cannot create the preview cache"_s;
    } else {
        path = QDir(folder).filePath(name);
        // Written beside the copy and moved over it once whole; owner-only like its folder.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            error = file.errorString();
        } else {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // Named before the await: GCC destroys temporaries of a co_await expression twice.
            const QUrl source(url.trimmed());
            const std::function<void(int)> ignoreProgress;
            error = co_await moment_downloads::downloadToDevice(source, &file, m_maxBytes,
                                                                ignoreProgress);
            if (error.isEmpty() && !file.commit())
                error = file.errorString();
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT busyChanged();
    if (error.isEmpty()) {
        Q_EMIT ready(path, name);
        co_return;
    }
    logLine(u"Preview error: "_s + error);
    Q_EMIT failed(u"Preview error: "_s + error);
}

} // namespace korvantis
