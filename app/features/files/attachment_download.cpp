#include "attachment_download.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Paths being written right now, so two downloads started together never pick the same name.
QSet<QString>& pathsInFlight()
{
    static QSet<QString> paths;
    return paths;
}

bool isSafeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'.' || u == u'-';
}

QJsonObject readIndex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

AttachmentDownloads::AttachmentDownloads(QString folder, QString indexPath)
    : m_folder(std::move(folder)), m_indexPath(std::move(indexPath))
{
}

QString AttachmentDownloads::sanitizedName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        out.append(isSafeChar(c) ? c : u'_');
    if (out.isEmpty() || out == u"."_s || out == u".."_s)
        out = u"download"_s;
    if (out.size() > MaxNameLength) {
        const qsizetype dot = out.lastIndexOf(u'.');
        const QString extension = dot > 0 && out.size() - dot <= 16 ? out.mid(dot) : QString();
        out = out.left(MaxNameLength - extension.size()) + extension;
    }
    return out;
}

QString AttachmentDownloads::freeName(const QString& folder, const QString& savedName,
                                      const QSet<QString>& taken)
{
    const QDir dir(folder);
    const auto isFree = [&](const QString& name) {
        const QString path = dir.filePath(name);
        return !QFileInfo::exists(path) && !taken.contains(path);
    };
    if (isFree(savedName))
        return savedName;
    const qsizetype dot = savedName.lastIndexOf(u'.');
    const QString base = dot > 0 ? savedName.left(dot) : savedName;
    const QString extension = dot > 0 ? savedName.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = u"%1 (%2)%3"_s.arg(base).arg(n).arg(extension);
        if (isFree(candidate))
            return candidate;
    }
}

QString AttachmentDownloads::defaultFolder()
{
    for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString AttachmentDownloads::folder() const
{
    return m_folder.isEmpty() ? defaultFolder() : m_folder;
}

QString AttachmentDownloads::indexPath() const
{
    if (!m_indexPath.isEmpty())
        return m_indexPath;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(u"attachment_downloads.json"_s);
}

QString AttachmentDownloads::reusablePath(const QUrl& url) const
{
    const QJsonObject entry = readIndex(indexPath()).value(url.toString()).toObject();
    const QString path = entry.value(u"path"_s).toString();
    const qint64 size = entry.value(u"size"_s).toInteger(-1);
    if (path.isEmpty() || size <= 0)
        return {};
    const QFileInfo info(path);
    return info.isFile() && info.size() == size ? path : QString();
}

void AttachmentDownloads::remember(const QUrl& url, const QString& path, qint64 size) const
{
    const QString file = indexPath();
    QJsonObject index = readIndex(file);
    index.insert(url.toString(), QJsonObject{{u"path"_s, path}, {u"size"_s, size}});
    writeIndex(index);
}

void AttachmentDownloads::writeIndex(const QJsonObject& index) const
{
    const QString file = indexPath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(index).toJson(QJsonDocument::Compact));
        out.commit();
    }
}

void AttachmentDownloads::prune(qint64 maxBytes, const QSet<QString>& inUse) const
{
    struct Saved
    {
        QString url;
        QFileInfo file;
    };
    QJsonObject index = readIndex(indexPath());
    const qsizetype entriesBefore = index.size();
    QList<Saved> saved;
    qint64 total = 0;
    for (auto it = index.begin(); it != index.end();) {
        const QFileInfo file(it.value().toObject().value(u"path"_s).toString());
        if (!file.isFile()) {
            it = index.erase(it); // deleted by hand: nothing left to reuse
            continue;
        }
        saved.append({it.key(), file});
        total += file.size();
        ++it;
    }
    std::sort(saved.begin(), saved.end(), [](const Saved& a, const Saved& b) {
        return a.file.lastModified() < b.file.lastModified();
    });
    for (const Saved& entry : std::as_const(saved)) {
        if (total <= maxBytes)
            break;
        if (inUse.contains(entry.file.filePath()) || !QFile::remove(entry.file.filePath()))
            continue;
        total -= entry.file.size();
        index.remove(entry.url);
    }
    if (index.size() != entriesBefore)
        writeIndex(index);
}

QCoro::Task<AttachmentDownloads::Result> AttachmentDownloads::download(QUrl url, QString name,
                                                                       Progress progress)
{
    Result result;
    if (const QString saved = reusablePath(url); !saved.isEmpty()) {
        result.path = saved;
        result.status = 200;
        result.reused = true;
        co_return result;
    }

    const QString dir = folder();
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        result.error = u"No folder to save the file in"_s;
        co_return result;
    }
    const QString path = QDir(dir).filePath(freeName(dir, sanitizedName(name), pathsInFlight()));
    pathsInFlight().insert(path);
    const auto release = qScopeGuard([path] { pathsInFlight().remove(path); });

    // Written beside the final name and moved there by commit(): a failed or cut download
    // leaves nothing under that name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        co_return result;
    }

    QNetworkAccessManager network;
    network.setAutoDeleteReplies(false);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    bool writeFailed = false;
    bool tooLarge = false;
    qint64 written = 0;
    const qint64 maxBytes = m_maxBytes;
    // Queued: aborting inside the reply's own signal would end this coroutine there.
    const auto stop = [&] {
        tooLarge = true;
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (tooLarge)
            return;
        written += chunk.size();
        if (maxBytes > 0 && written > maxBytes) {
            stop();
            return;
        }
        if (!writeFailed && file.write(chunk) != chunk.size())
            writeFailed = true;
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        // Only a 200 answer is the file; an error page is not written.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            drain();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&](qint64 received, qint64 total) {
                         // A declared size over the limit stops the download before its body.
                         if (maxBytes > 0 && total > maxBytes && !tooLarge) {
                             stop();
                             return;
                         }
                         if (progress)
                             progress(received, total > 0 ? total : -1);
                     });
    co_await reply.get();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        file.cancelWriting();
        result.error = u"The file is larger than %1 MB"_s.arg(maxBytes / (1024 * 1024));
        co_return result;
    }
    if (result.status != 200) {
        file.cancelWriting();
        result.error = result.status == 0 ? reply->errorString() : QString::number(result.status);
        co_return result;
    }
    drain();
    if (reply->error() != QNetworkReply::NoError) {
        file.cancelWriting();
        result.error = reply->errorString();
        co_return result;
    }
    if (writeFailed || !file.commit()) {
        result.error = file.errorString();
        co_return result;
    }
    remember(url, path, QFileInfo(path).size());
    result.path = path;
    co_return result;
}

} // namespace korvantis
