#include "chat_media_service.h"

#include "data/storage_repository.h"
#include "utils/logging.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

struct Attempt
{
    QString bucket;
    QString prefix;
};

// Built outside the coroutine: GCC 12 cannot keep initializer lists in coroutine frames.
QList<Attempt> attempts()
{
    return {{QString::fromLatin1(buckets::Attachments), u"chat_attachments/"_s},
            {QString::fromLatin1(buckets::PublicFiles), u"community/"_s}};
}

ChatMediaService::MediaResult mediaResult(const QString& url, const QString& key)
{
    return {{u"file_url"_s, url}, {u"url"_s, url}, {u"r2_key"_s, key}, {u"key"_s, key}};
}

} // namespace

ChatMediaService::ChatMediaService(ServicesContext services) : m_services(std::move(services)) {}

QString ChatMediaService::contentTypeFor(const QString& fileName)
{
    // Only the extension decides, as in the standard MIME table; no content sniffing.
    const QMimeDatabase mimes;
    const QString suffix = QFileInfo(fileName).suffix();
    if (!suffix.isEmpty()) {
        const QList<QMimeType> types = mimes.mimeTypesForFileName(u"file."_s + suffix);
        if (!types.isEmpty())
            return types.first().name();
    }
    return u"application/octet-stream"_s;
}

QCoro::Task<std::optional<ChatMediaService::MediaResult>>
ChatMediaService::sendMedia(QString localFile)
{
    const QFileInfo file(localFile);
    if (!file.isFile())
        co_return std::nullopt;
    QPointer<supabase::Client> backend = m_services.backend();
    if (!backend) {
        qCWarning(lcBackend).noquote() << "[ChatMediaService] Upload failed: no backend client";
        co_return std::nullopt;
    }
    // Only the last path component reaches the key: never a directory of the picked file.
    const QString fileName = file.fileName();
    supabase::FileOptions options;
    options.contentType = contentTypeFor(fileName);
    // A copy: the service may be gone before the second attempt.
    const ServicesContext services = m_services;

    supabase::Error lastError;
    const QList<Attempt> tries = attempts();
    for (const Attempt& attempt : tries) {
        const QString key =
            attempt.prefix + QString::number(services.now().toMSecsSinceEpoch()) + u'_' + fileName;
        const auto uploaded = co_await StorageRepository(backend).uploadFile(
            attempt.bucket, key, file.filePath(), options);
        if (!backend)
            co_return std::nullopt;
        if (uploaded.ok()) {
            const QString url = StorageRepository(backend).publicUrl(attempt.bucket, key);
            co_return mediaResult(url, key);
        }
        lastError = uploaded.error();
    }
    qCWarning(lcBackend).noquote() << "[ChatMediaService] Upload failed:" << lastError.toString();
    co_return std::nullopt;
}

} // namespace korvantis
