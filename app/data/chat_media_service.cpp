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
    // The attachments bucket first, else the public one; the keys are made now, as the service
    // may be gone before the second attempt.
    const QString stamp = QString::number(m_services.now().toMSecsSinceEpoch()) + u'_' + fileName;
    QList<StoragePlace> places;
    places.append({QString::fromLatin1(buckets::Attachments), u"chat_attachments/"_s + stamp});
    places.append({QString::fromLatin1(buckets::PublicFiles), u"community/"_s + stamp});
    const StorageRepository storage(backend.data());
    const auto stored = co_await storage.uploadFileToFirst(places, file.filePath(), options);
    if (!backend)
        co_return std::nullopt;
    if (stored.ok()) {
        const StoragePlace place = stored.value();
        co_return mediaResult(storage.publicUrl(place.bucket, place.path), place.path);
    }
    qCWarning(lcBackend).noquote()
        << "[ChatMediaService] Upload failed:" << stored.error().toString();
    co_return std::nullopt;
}

} // namespace korvantis
