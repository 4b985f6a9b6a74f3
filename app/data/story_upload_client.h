#pragma once

#include "services_context.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvantis {

// The answer of one upload.
struct StoryUploadResult
{
    bool success = false;
    QString error;
    std::optional<QVariantMap> playbackMeta;
    QString fileName;
    QString mimeType;
    std::optional<qint64> fileSize;
    QString r2Key;
    QString momentType; // "video" or "image"
    QString storageProvider;
    QString url;
    QString momentId;
    QString mediaType; // same as momentType
};

// What the worker said about a stored file, read leniently: a missing or null key falls
// through to the next one it may be under.
struct StoryWorkerAnswer
{
    QString fileUrl;
    QString cdnUrl;
    QString r2Key;
    QString storageProvider = QStringLiteral("r2");
    std::optional<qint64> fileSize;
    std::optional<QVariantMap> playbackMeta;

    // The CDN URL when it is not empty, else the file URL.
    QString mediaUrl() const { return cdnUrl.isEmpty() ? fileUrl : cdnUrl; }

    // A body that is not a JSON object reads as an empty answer.
    static StoryWorkerAnswer parse(const QByteArray& body);
    // The error text of a status outside 200..299 (the body's `error`, else the raw body);
    // none for a success status.
    static std::optional<QString> failure(int status, const QByteArray& body);
};

// Sends one local file of a file drop to the story-upload worker (a multipart POST streamed
// from disk, the session's token when there is one) and records it as one bare drop row.
// Never ends in an error: every failure is a result with success false. An answer that does
// not say where the file lies (no URL or no key) is a failure, so no drop points nowhere.
class StoryUploadClient
{
public:
    // Bytes of the file handed to the network so far and its size, at each whole percent.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    explicit StoryUploadClient(ServicesContext services);
    ~StoryUploadClient();

    QCoro::Task<StoryUploadResult> uploadFileMoment(QString caption, QString localFile,
                                                    QString userId, Progress progress = {});

private:
    ServicesContext m_services;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace korvantis
