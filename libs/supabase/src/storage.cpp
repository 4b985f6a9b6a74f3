/*
 * Turns storage operations into HTTP requests and their replies into Result values. The operations
 * share objectUrl, which normalizes and encodes the object path, so callers may pass paths with
 * stray slashes. The ones that talk to the server fill an HttpRequest, await m_client->send and
 * hand an unsuccessful reply to replyError before they look at the body. Both upload forms meet in
 * sendUpload, with the content either in memory or in an open device. publicUrl computes its
 * answer locally and sends nothing.
 */
#include "supabase/storage.h"

#include "logging.h"
#include "reply_error.h"
#include "supabase/client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace supabase {

namespace {

// Encodes segment by segment so that the slashes between folders stay literal: "a b/c#d" becomes
// "a%20b/c%23d". Encoding the whole string at once would turn the separators into %2F.
QByteArray encodePath(const QString& path)
{
    QByteArray encoded;
    for (const QString& segment : path.split(u'/')) {
        if (!encoded.isEmpty())
            encoded += '/';
        encoded += QUrl::toPercentEncoding(segment);
    }
    return encoded;
}

} // namespace

Storage::Storage(Client* client) : QObject(client), m_client(client) {}

QString Storage::normalizePath(const QString& path)
{
    QString normalized = path;
    // One replace pass can leave new doubles behind, hence the loop: "a////b" becomes "a//b", then
    // "a/b". A trailing slash is kept.
    while (normalized.contains(u"//"_s))
        normalized.replace(u"//"_s, u"/"_s);
    while (normalized.startsWith(u'/'))
        normalized.remove(0, 1);
    return normalized;
}

// With prefix "public", bucket "b" and path "/x y" the result ends in "/object/public/b/x%20y".
// The bucket is encoded as one segment, so a slash in its name cannot add a path level.
QUrl Storage::objectUrl(const QString& prefix, const QString& bucket, const QString& path) const
{
    QByteArray encoded = m_client->serviceUrl(u"storage"_s).toEncoded() + "/object";
    if (!prefix.isEmpty())
        encoded += '/' + prefix.toUtf8();
    encoded += '/' + QUrl::toPercentEncoding(bucket);
    // Null and empty differ here: a null path yields the bucket's own URL, which remove() relies
    // on, while an empty one still adds a trailing slash.
    if (!path.isNull())
        encoded += '/' + encodePath(normalizePath(path));
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QCoro::Task<Result<UploadResult>> Storage::upload(const QString& bucket, const QString& path,
                                                  const QByteArray& data,
                                                  const FileOptions& options)
{
    return sendUpload(bucket, path, data, nullptr, options);
}

QCoro::Task<Result<UploadResult>> Storage::uploadFile(const QString& bucket, const QString& path,
                                                      const QString& localFile,
                                                      const FileOptions& options)
{
    // Lives on the heap because the request still needs it after this function has returned its
    // task. When opening fails no request is made, so it is deleted right here.
    auto* file = new QFile(localFile);
    if (!file->open(QIODevice::ReadOnly)) {
        Error error = Error::make(ErrorKind::Validation,
                                  u"Cannot read %1: %2"_s.arg(localFile, file->errorString()));
        delete file;
        // This function is no coroutine, so a small one wraps the error in a task. It takes the
        // error as a parameter, not a capture, because parameters are kept in the coroutine frame
        // while the lambda object dies with this statement.
        return [](Error e) -> QCoro::Task<Result<UploadResult>> { co_return e; }(std::move(error));
    }
    return sendUpload(bucket, path, {}, file, options);
}

// The parameters are taken by value since bucket and path are read again after the co_await, when
// the references given to upload() or uploadFile() may no longer be valid.
QCoro::Task<Result<UploadResult>> Storage::sendUpload(QString bucket, QString path, QByteArray data,
                                                      QIODevice* device, FileOptions options)
{
    HttpRequest request;
    request.method = "POST";
    request.url = objectUrl({}, bucket, path);
    request.headers = {{"Content-Type", options.contentType.isEmpty()
                                            ? QByteArray("application/octet-stream")
                                            : options.contentType.toUtf8()},
                       {"cache-control", "max-age=" + options.cacheControl.toUtf8()},
                       {"x-upsert", options.upsert ? "true" : "false"}};
    request.body = std::move(data);
    request.bodyDevice = device;
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess()) {
        Error error = replyError(reply);
        qCInfo(lcStorage).noquote() << "upload to" << bucket << "failed:" << error.toString();
        co_return error;
    }
    // A body that is not a JSON object gives an empty one, so the upload still counts as a
    // success: the id is then empty and fullPath falls back to bucket, slash and normalized path,
    // for example "b/x/y.png".
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    UploadResult result;
    result.path = normalizePath(path);
    result.id = answer.value("Id"_L1).toString();
    result.fullPath = answer.value("Key"_L1).toString(bucket + u'/' + result.path);
    co_return result;
}

QUrl Storage::publicUrl(const QString& bucket, const QString& path, const QString& download) const
{
    QUrl url = objectUrl(u"public"_s, bucket, path);
    // objectUrl never adds a query, so "?download=" can simply be appended. Encoding the name
    // keeps an "&" or "#" in it from ending the parameter early.
    if (!download.isEmpty())
        url = QUrl::fromEncoded(url.toEncoded() + "?download=" + QUrl::toPercentEncoding(download),
                                QUrl::StrictMode);
    return url;
}

QCoro::Task<Result<QUrl>> Storage::createSignedUrl(const QString& bucket, const QString& path,
                                                   qint64 expiresInSeconds)
{
    // The reference parameters are read before the co_await and not after it; keep it that way, or
    // take them by value as sendUpload does.
    HttpRequest request;
    request.method = "POST";
    request.url = objectUrl(u"sign"_s, bucket, path);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(QJsonObject{{u"expiresIn"_s, expiresInSeconds}})
                       .toJson(QJsonDocument::Compact);
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess())
        co_return replyError(reply);
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    // Either spelling of the key is accepted, and "signedURL" wins when both hold a string. A
    // successful status without a usable value is reported as a server error below.
    const QString signedPath =
        answer.value("signedURL"_L1).toString(answer.value("signedUrl"_L1).toString());
    if (signedPath.isEmpty())
        co_return Error::make(ErrorKind::Server, u"The answer carried no signed URL"_s,
                              reply.status);
    co_return QUrl::fromEncoded(
        m_client->serviceUrl(u"storage"_s).toEncoded() + signedPath.toUtf8(), QUrl::TolerantMode);
}

QCoro::Task<Result<QByteArray>> Storage::download(const QString& bucket, const QString& path,
                                                  Progress progress)
{
    HttpRequest request;
    request.url = objectUrl({}, bucket, path);
    request.onDownloadProgress = std::move(progress);
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess())
        co_return replyError(reply);
    co_return reply.body;
}

QCoro::Task<Result<QJsonArray>> Storage::remove(const QString& bucket, const QStringList& paths)
{
    // Paths go through the same normalization as in upload(), so the path an UploadResult reports
    // names the same object here. They travel in the body, and the URL names just the bucket.
    QJsonArray prefixes;
    for (const QString& path : paths)
        prefixes.append(normalizePath(path));
    HttpRequest request;
    request.method = "DELETE";
    request.url = objectUrl({}, bucket, QString());
    request.headers = {{"Content-Type", "application/json"}};
    request.body =
        QJsonDocument(QJsonObject{{u"prefixes"_s, prefixes}}).toJson(QJsonDocument::Compact);
    const HttpReply reply = co_await m_client->send(std::move(request));
    if (!reply.isSuccess())
        co_return replyError(reply);
    // A body that is not a JSON array comes back as an empty array, not as an error.
    co_return QJsonDocument::fromJson(reply.body).array();
}

} // namespace supabase
