#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <supabase/client.h>
#include <supabase/error.h>
#include <supabase/storage.h>

namespace korvantis {

// The storage buckets the program writes to.
namespace buckets {
inline constexpr char Attachments[] = "attachments";
inline constexpr char PublicFiles[] = "korvantis_public";
inline constexpr char VoiceMessages[] = "voice-messages";
} // namespace buckets

// Files in the backend's storage buckets.
class StorageRepository
{
public:
    explicit StorageRepository(supabase::Client* client = nullptr) : m_client(client) {}

    bool hasBackend() const { return m_client != nullptr; }

    QCoro::Task<supabase::Result<void>> uploadFile(QString bucket, QString path, QString localFile,
                                                   supabase::FileOptions options) const;
    QCoro::Task<supabase::Result<void>> upload(QString bucket, QString path, QByteArray data,
                                               supabase::FileOptions options) const;
    QCoro::Task<supabase::Result<QUrl>> signedUrl(QString bucket, QString path,
                                                  qint64 seconds) const;
    // "" without a client.
    QString publicUrl(const QString& bucket, const QString& path) const;

private:
    QPointer<supabase::Client> m_client;
};

} // namespace korvantis
