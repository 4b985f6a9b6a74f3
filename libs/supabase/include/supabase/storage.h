/*
 * Declares the client's object-storage calls. Uploads, signing, downloads and removal are
 * coroutines that resolve to a Result, so a failure comes back as an Error in the awaited value.
 * publicUrl and normalizePath are plain functions that answer at once, without a task to await.
 */
#pragma once

#include "supabase/error.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QUrl>
#include <functional>

namespace supabase {

class Client;

struct FileOptions
{
    QString contentType;                           // empty: application/octet-stream
    QString cacheControl = QStringLiteral("3600"); // seconds, sent as max-age
    bool upsert = false;                           // replace an existing object
};

struct UploadResult
{
    QString path; // inside the bucket
    QString id;
    QString fullPath; // "<bucket>/<path>"
};

// /storage/v1. Object paths lose leading slashes and repeated slashes; they are
// percent-encoded per segment in URLs.
class Storage : public QObject
{
    Q_OBJECT
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit Storage(Client* client);

    QCoro::Task<Result<UploadResult>> upload(const QString& bucket, const QString& path,
                                             const QByteArray& data,
                                             const FileOptions& options = {});
    QCoro::Task<Result<UploadResult>> uploadFile(const QString& bucket, const QString& path,
                                                 const QString& localFile,
                                                 const FileOptions& options = {});
    // Returns a bare QUrl instead of a Result, so a caller gets no sign here of whether the object
    // exists or may be read.
    QUrl publicUrl(const QString& bucket, const QString& path, const QString& download = {}) const;
    QCoro::Task<Result<QUrl>> createSignedUrl(const QString& bucket, const QString& path,
                                              qint64 expiresInSeconds);
    QCoro::Task<Result<QByteArray>> download(const QString& bucket, const QString& path,
                                             Progress progress = {});
    // Answers the removed objects.
    QCoro::Task<Result<QJsonArray>> remove(const QString& bucket, const QStringList& paths);

    // Example of the rule above: "//a///b.png" becomes "a/b.png".
    static QString normalizePath(const QString& path);

private:
    QUrl objectUrl(const QString& prefix, const QString& bucket, const QString& path) const;
    // Strings, data and options are taken by value so that the coroutine frame owns them across
    // suspensions; `device` is a raw pointer, which by itself keeps nothing alive.
    QCoro::Task<Result<UploadResult>> sendUpload(QString bucket, QString path, QByteArray data,
                                                 QIODevice* device, FileOptions options);

    Client* m_client;
};

} // namespace supabase
