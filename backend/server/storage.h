#pragma once

#include "config.h"
#include "db.h"
#include "http.h"

#include <optional>

// /storage/v1: buckets of objects whose bytes live under DATA/storage (one file per object
// id) and whose names and metadata live in the database.
class StorageService
{
public:
    StorageService(const Config& config, db::Pool& pool);

    bool prepare(QString* error);                    // creates the object directory
    HttpResponse handle(const HttpRequest& request); // request.path starts after /storage/v1

    // Who writes: the service role may change anything, a signed-in user only objects they
    // own, and a caller without a session only create new objects. The same rights bound a
    // list: the service role lists every object, a signed-in user its own, and a caller without
    // a session none (what it uploads has no owner, so nothing is known to be its own).
    struct Writer
    {
        bool service = false;
        QString userId; // empty without a session
        static Writer from(const Caller& caller);
        bool mayChange(const QString& owner) const
        {
            return service || (!userId.isEmpty() && owner == userId);
        }
    };

private:
    HttpResponse upload(const HttpRequest& request, const QString& bucket, const QString& name,
                        bool upsert, const Writer& writer);
    HttpResponse download(const HttpRequest& request, const QString& bucket, const QString& name,
                          bool publicOnly);
    HttpResponse info(const QString& bucket, const QString& name);
    HttpResponse sign(const HttpRequest& request, const QString& bucket, const QString& name);
    HttpResponse signMany(const HttpRequest& request, const QString& bucket);
    HttpResponse signUpload(const HttpRequest& request, const QString& bucket, const QString& name,
                            const Writer& writer);
    HttpResponse removeMany(const HttpRequest& request, const QString& bucket,
                            const Writer& writer);
    HttpResponse removeOne(const HttpRequest& request, const QString& bucket, const QString& name,
                           const Writer& writer);
    HttpResponse list(const HttpRequest& request, const QString& bucket, const Writer& lister);

    // A connection for work in the bucket; nullopt, with the answer in *refusal, when the
    // database fails or the bucket is missing (or not public, if asked).
    std::optional<db::Lease> openBucket(const QString& bucket, bool mustBePublic,
                                        HttpResponse* refusal);
    QString filePath(const QString& objectId) const;

    const Config& m_config;
    db::Pool& m_pool;
    QString m_objectDir;
};

// Object names as stored: no empty, "." or ".." segments, no control characters, and
// repeated or leading slashes collapsed. nullopt when the name is not acceptable.
std::optional<QString> normaliseObjectName(const QString& raw);
