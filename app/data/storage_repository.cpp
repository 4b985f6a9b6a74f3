#include "data/storage_repository.h"

#include "data/backend_results.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

QCoro::Task<supabase::Result<void>>
StorageRepository::uploadFile(QString bucket, QString path, QString localFile,
                              supabase::FileOptions options) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->storage().uploadFile(bucket, path, localFile, options));
    });
}

QCoro::Task<supabase::Result<void>> StorageRepository::upload(QString bucket, QString path,
                                                              QByteArray data,
                                                              supabase::FileOptions options) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->storage().upload(bucket, path, data, options));
    });
}

QCoro::Task<supabase::Result<QUrl>> StorageRepository::signedUrl(QString bucket, QString path,
                                                                 qint64 seconds) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QUrl>> {
        co_return co_await client->storage().createSignedUrl(bucket, path, seconds);
    });
}

QString StorageRepository::publicUrl(const QString& bucket, const QString& path) const
{
    return backend() ? backend()->storage().publicUrl(bucket, path).toString() : QString();
}

QCoro::Task<supabase::Result<StoragePlace>>
StorageRepository::uploadFileToFirst(QList<StoragePlace> places, QString localFile,
                                     supabase::FileOptions options) const
{
    supabase::Error refusal =
        supabase::Error::make(supabase::ErrorKind::Validation, u"no storage place to try"_s);
    for (const StoragePlace& place : std::as_const(places)) {
        const auto uploaded = co_await uploadFile(place.bucket, place.path, localFile, options);
        if (uploaded.ok())
            co_return place;
        refusal = uploaded.error();
    }
    co_return refusal;
}

QCoro::Task<supabase::Result<QString>>
StorageRepository::uploadPublicImage(QString path, QByteArray bytes, QString contentType) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QString>> {
        const QString bucket = QString::fromLatin1(buckets::PublicFiles);
        supabase::FileOptions options;
        options.contentType = contentType;
        options.cacheControl = u"3600"_s;
        options.upsert = true;
        const auto uploaded = co_await client->storage().upload(bucket, path, bytes, options);
        if (!uploaded.ok())
            co_return uploaded.error();
        if (!client)
            co_return noBackendError();
        co_return client->storage().publicUrl(bucket, path).toString();
    });
}

QCoro::Task<supabase::Result<QString>> StorageRepository::uploadProfilePhoto(QString userId,
                                                                             QString extension,
                                                                             QString mimeType,
                                                                             QByteArray bytes) const
{
    const QString path = u"profile_pics/"_s + userId + u'.' + extension;
    co_return co_await uploadPublicImage(path, bytes, mimeType);
}

QCoro::Task<supabase::Result<QString>>
StorageRepository::uploadCommunityAvatar(QString communityId, QString extension,
                                         QByteArray bytes) const
{
    const QString path = u"community_avatars/"_s + communityId + u'.' + extension;
    const auto url = co_await uploadPublicImage(path, bytes, u"image/"_s + extension);
    if (!url.ok())
        co_return url.error();
    // The object keeps its name across changes: a version in the address makes every screen
    // (and picture cache) that shows the old picture load the new one.
    QUrl versioned(url.value());
    versioned.setQuery(u"v="_s + QString::number(services().now().toMSecsSinceEpoch()));
    co_return versioned.toString();
}

} // namespace korvantis
