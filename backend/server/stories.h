#pragma once

#include "config.h"
#include "db.h"
#include "http.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <optional>

// The local story-upload worker: POST /stories/upload takes one multipart file (with the text
// fields user_id, media_kind and variant), keeps it under DATA/stories and answers where it
// lies; GET /stories/files/<id>/<name> serves it back. A file over the configured cap is
// refused with an error the client can show as it stands. A token, when sent, must be ours and
// its session not signed out.
class StoryWorker
{
public:
    StoryWorker(const Config& config, db::Pool& pool);

    bool prepare(QString* error);                    // creates the file directory
    HttpResponse handle(const HttpRequest& request); // request.path starts with "stories"

    // The refusal of a body the HTTP layer would not read.
    static QString tooLargeMessage(qint64 capBytes);

private:
    HttpResponse upload(const HttpRequest& request);
    HttpResponse serve(const HttpRequest& request);
    // Books bytes against the uploader's quota (an empty user: the anonymous one); false
    // when they do not fit.
    bool reserveQuota(const QString& user, qint64 bytes);

    struct Upload
    {
        QDeadlineTimer expires;
        qint64 bytes;
    };

    const Config& m_config;
    db::Pool& m_pool;
    QString m_dir;
    QMutex m_quotaLock; // uploads run on the gateway's worker threads
    QHash<QString, QList<Upload>> m_recent;
};

// One part of a multipart/form-data body.
struct MultipartPart
{
    QString name;
    QString fileName; // empty for a text field
    QByteArray contentType;
    QByteArray body;
};

// The parts of `body` under the boundary of `contentType`; nullopt when it is not a
// well-formed multipart/form-data body.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType,
                                                   const QByteArray& body);
