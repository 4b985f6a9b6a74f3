#pragma once

#include "data/repository.h"

#include <QByteArray>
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
inline constexpr char NoteMedia[] = "note-media";
} // namespace buckets

// Where a file may be stored: a bucket and the object's path in it.
struct StoragePlace
{
    QString bucket;
    QString path;
};

// Files in the backend's storage buckets. The file calls are virtual: the chat's suites answer
// them from a fake to walk the bucket fallback.
class StorageRepository : public Repository
{
public:
    using Repository::Repository;

    virtual QCoro::Task<supabase::Result<void>> uploadFile(QString bucket, QString path,
                                                           QString localFile,
                                                           supabase::FileOptions options) const;
    QCoro::Task<supabase::Result<void>> upload(QString bucket, QString path, QByteArray data,
                                               supabase::FileOptions options) const;
    virtual QCoro::Task<supabase::Result<QUrl>> signedUrl(QString bucket, QString path,
                                                          qint64 seconds) const;
    // "" without a client.
    virtual QString publicUrl(const QString& bucket, const QString& path) const;
    // Offers the file to each place in turn, one after another: the place that took it, else the
    // last refusal (no places: an error).
    QCoro::Task<supabase::Result<StoragePlace>>
    uploadFileToFirst(QList<StoragePlace> places, QString localFile,
                      supabase::FileOptions options) const;
    // Stores an image in the public bucket under `path` (replacing an object there); its public
    // address.
    QCoro::Task<supabase::Result<QString>> uploadPublicImage(QString path, QByteArray bytes,
                                                             QString contentType) const;
    // Stores a profile's picture as profile_pics/<user id>.<extension> in the public bucket
    // (replacing an earlier one); its public address.
    QCoro::Task<supabase::Result<QString>>
    uploadProfilePhoto(QString userId, QString extension, QString mimeType, QByteArray bytes) const;
    // Stores a community's picture as community_avatars/<id>.<extension> (replacing one with the
    // same extension); its public address, versioned by the upload time so that the changed
    // picture has a new address.
    QCoro::Task<supabase::Result<QString>>
    uploadCommunityAvatar(QString communityId, QString extension, QByteArray bytes) const;
};

} // namespace korvantis
