#include "data/storage_repository.h"

#include "data/backend_results.h"

#include <supabase/client.h>

namespace korvantis {

QCoro::Task<supabase::Result<void>>
StorageRepository::uploadFile(QString bucket, QString path, QString localFile,
                              supabase::FileOptions options) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->storage().uploadFile(bucket, path, localFile, options));
}

QCoro::Task<supabase::Result<void>> StorageRepository::upload(QString bucket, QString path,
                                                              QByteArray data,
                                                              supabase::FileOptions options) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->storage().upload(bucket, path, data, options));
}

QCoro::Task<supabase::Result<QUrl>> StorageRepository::signedUrl(QString bucket, QString path,
                                                                 qint64 seconds) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return co_await client->storage().createSignedUrl(bucket, path, seconds);
}

QString StorageRepository::publicUrl(const QString& bucket, const QString& path) const
{
    return m_client ? m_client->storage().publicUrl(bucket, path).toString() : QString();
}

} // namespace korvantis
