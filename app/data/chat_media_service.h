#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace supabase {
class Client;
}

namespace korvantis {

// Puts a local file into the backend's storage: the bucket `attachments` first, else
// `korvantis_public`. The answer holds the public URL (file_url, url) and the object key
// (r2_key, key).
class ChatMediaService
{
public:
    using MediaResult = QMap<QString, QString>;

    // The keys take their time stamp from the context's clock.
    explicit ChatMediaService(ServicesContext services);

    // Nothing when the file does not exist or both uploads failed (the second failure logged).
    QCoro::Task<std::optional<MediaResult>> sendMedia(QString localFile);

    // The content type by the file name's extension; application/octet-stream when unknown.
    static QString contentTypeFor(const QString& fileName);

private:
    ServicesContext m_services;
};

} // namespace korvantis
