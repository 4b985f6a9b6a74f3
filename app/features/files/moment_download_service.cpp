#include "features/files/moment_download_service.h"

#include "features/files/attachment_download.h"
#include "features/files/attachment_opener.h"
#include "platform/desktop_notifications.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QStandardPaths>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Log lines are written outside the coroutines: the logging macros' function names do not
// survive GCC's coroutine transform.
void logLine(const QString& text)
{
    qInfo().noquote() << text;
}

} // namespace

std::optional<int> DownloadProgressSteps::add(qint64 chunkBytes)
{
    m_received += chunkBytes;
    if (m_total < 1)
        return std::nullopt;
    const int percent = int(std::floor(double(m_received) / double(m_total) * 100.0));
    if (percent == m_last || percent % 5 != 0)
        return std::nullopt;
    m_last = percent;
    return percent;
}

namespace moment_downloads {

QString safeFileName(const QString& name)
{
    QString safe = name.trimmed();
    for (QChar& c : safe) {
        if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c))
            c = u'_';
    }
    // No way out of the folder and no hidden file.
    while (safe.contains(u".."_s))
        safe.remove(u".."_s);
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    safe = safe.trimmed();
    return safe.isEmpty() ? u"file"_s : safe;
}

int notificationId(const QString& safeName)
{
    return int(qHash(safeName, 0) % 100000u);
}

QString downloadsFolder()
{
    const QString folder = AttachmentDownloads::defaultFolder();
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QCoro::Task<QString> downloadToDevice(QUrl url, QIODevice* sink, qint64 maxBytes,
                                      std::function<void(int)> onProgress)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        co_return u"Invalid download URL"_s;

    // The coroutine resumes inside the reply's finished() signal: the manager and its reply go
    // later, never while that signal runs.
    auto* network = new QNetworkAccessManager;
    const auto release = qScopeGuard([network] { network->deleteLater(); });
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    std::optional<DownloadProgressSteps> steps;
    qint64 received = 0;
    QString failure;
    // Queued: aborting inside the reply's own signal would end this coroutine there.
    const auto stop = [&](const QString& why) {
        if (!failure.isEmpty())
            return;
        failure = why;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const QString tooLarge = maxBytes >= 1024 * 1024
                                 ? u"The file is larger than %1 MB"_s.arg(maxBytes / (1024 * 1024))
                                 : u"The file is larger than %1 bytes"_s.arg(maxBytes);
    const auto report = [&](const QByteArray& chunk) {
        // An error page is neither the file nor progress.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299 || !failure.isEmpty())
            return;
        if (!steps) {
            const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (total > maxBytes)
                return stop(tooLarge);
            steps.emplace(total);
        }
        received += chunk.size();
        if (received > maxBytes)
            return stop(tooLarge);
        if (sink->write(chunk) != chunk.size())
            return stop(sink->errorString());
        if (const auto percent = steps->add(chunk.size()); percent && onProgress)
            onProgress(*percent);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { report(reply->readAll()); });
    co_await reply;

    if (!failure.isEmpty())
        co_return failure;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        co_return u"Failed to download file"_s;
    if (reply->error() != QNetworkReply::NoError)
        co_return reply->errorString();
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty())
        report(rest);
    if (!failure.isEmpty())
        co_return failure;
    if (onProgress)
        onProgress(100);
    co_return QString();
}

std::variant<SavedDownload, QString> saveFile(QTemporaryFile& file, const QString& name,
                                              const QString& folder)
{
    if (!file.flush())
        return file.errorString();
    const QDir dir(folder);
    // rename() never replaces a file, also one that appeared since the free name was chosen.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = dir.filePath(AttachmentDownloads::freeName(folder, name));
        if (file.rename(path)) {
            file.setAutoRemove(false);
            return SavedDownload{path, path};
        }
        if (!QFileInfo::exists(path))
            return file.errorString();
    }
    return u"No free file name for "_s + name;
}

} // namespace moment_downloads

using namespace moment_downloads;

MomentDownloadService::MomentDownloadService(QObject* parent)
    : MomentDownloadService(ServicesContext(), nullptr, {}, parent)
{
}

namespace {

QList<KeyedRowModel::Field> progressFields()
{
    const auto key = [](const char* name) {
        return [column = QString::fromLatin1(name)](const QVariantMap& row) {
            return row.value(column);
        };
    };
    return {{"rowId", key("id")},          {"title", key("title")},
            {"body", key("body")},         {"inProgress", key("inProgress")},
            {"progress", key("progress")}, {"openTarget", key("openTarget")}};
}

} // namespace

MomentDownloadService::MomentDownloadService(ServicesContext services,
                                             DesktopNotifications* notifications, QString folder,
                                             QObject* parent)
    : ServicesUser(parent), m_services(std::move(services)), m_notifications(notifications),
      m_folder(std::move(folder)), m_rows(progressFields())
{
}

bool MomentDownloadService::downloading() const
{
    for (int i = 0; i < m_rows.count(); ++i) {
        if (m_rows.value(i, "inProgress").toBool())
            return true;
    }
    return false;
}

void MomentDownloadService::showRow(const FileNotification& notification)
{
    const QVariantMap row{
        {u"id"_s, notification.id},
        {u"title"_s, notification.title},
        {u"body"_s, notification.body},
        {u"inProgress"_s, notification.inProgress},
        {u"progress"_s, notification.progress},
        {u"openTarget"_s, notification.openTarget},
    };
    // A file's row stays where it started and changes in place.
    const QString key = QString::number(notification.id);
    if (!m_rows.updateKeyedRow(key, row))
        m_rows.insertKeyedRow(m_rows.count(), row);
    Q_EMIT progressRowsChanged();
}

void MomentDownloadService::dismissRow(int id)
{
    if (m_rows.removeKeyedRow(QString::number(id)))
        Q_EMIT progressRowsChanged();
}

void MomentDownloadService::download(const QString& url, const QString& fileName)
{
    downloadTask(url, fileName);
}

QCoro::Task<void> MomentDownloadService::downloadTask(QString url, QString fileName)
{
    // Carried by value: the download and its notifications go on when the view that started it
    // closes; only the in-app rows and the signals need this object.
    QPointer<MomentDownloadService> self(this);
    QPointer<DesktopNotifications> notifications = m_notifications;
    const QString name = safeFileName(fileName);
    const int id = notificationId(name);
    const QString folder = m_folder.isEmpty() ? downloadsFolder() : m_folder;
    const auto notify = [self, notifications, id, name](const QString& body, bool inProgress,
                                                        int progress, const QString& target = {}) {
        const FileNotification notification{id,    name, body, inProgress, qBound(0, progress, 100),
                                            target};
        if (notifications && notifications->isAvailable())
            notifications->show(notification);
        else if (self)
            self->showRow(notification);
    };
    notify(u"Starting download"_s, true, 0);

    // Streamed into a hidden file beside the final name and moved there once whole: the body
    // never sits in memory, and a cut download leaves no file under the name.
    const QUrl source(url.trimmed());
    std::variant<SavedDownload, QString> saved = QString();
    QTemporaryFile part(QDir(folder).filePath(u".download-XXXXXX.part"_s));
    if (!QDir().mkpath(folder) || !part.open()) {
        saved = u"Cannot write into the folder "_s + folder;
    } else {
        // Named before the await: GCC destroys temporaries of a co_await expression twice.
        std::function<void(int)> onProgress = [notify](int percent) {
            notify(u"Downloading %1%"_s.arg(qBound(0, percent, 100)), true, percent);
        };
        const QString error = co_await downloadToDevice(source, &part, m_maxBytes, onProgress);
        saved = error.isEmpty() ? saveFile(part, name, folder) : error;
    }
    if (const QString* error = std::get_if<QString>(&saved)) {
        logLine(u"Download error: "_s + *error);
        notify(u"Download failed"_s, false, 0);
        if (self)
            Q_EMIT self->failed(u"Error: "_s + *error);
        co_return;
    }
    const SavedDownload& file = std::get<SavedDownload>(saved);
    const QString shown = file.displayPath.isEmpty() ? u"Downloads/"_s + name : file.displayPath;
    notify(u"Saved to "_s + shown, false, 100, file.openTarget);
    if (self)
        Q_EMIT self->saved(u"Saved to "_s + shown, file.openTarget);
}

QString MomentDownloadService::openFile(const QString& path)
{
    switch (AttachmentOpener::open(m_services.urlOpener(), path)) {
    case AttachmentOpener::Outcome::Opened:
        return u"opened"_s;
    case AttachmentOpener::Outcome::NotAllowed:
        return u"notAllowed"_s;
    case AttachmentOpener::Outcome::Failed:
        break;
    }
    logLine(u"Open downloaded file failed: "_s + path);
    return u"failed"_s;
}

bool MomentDownloadService::showInFolder(const QString& path)
{
    return AttachmentOpener::showInFolder(m_services.urlOpener(), path);
}

void MomentDownloadService::setServices(ServicesContext services)
{
    m_services = std::move(services);
    // The context's notifications: taps on a finished one open its file.
    m_notifications = m_services.desktopNotifications();
}

} // namespace korvantis
