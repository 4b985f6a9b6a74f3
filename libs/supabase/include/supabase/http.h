#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <utility>

class QIODevice;

namespace supabase {

using RawHeader = std::pair<QByteArray, QByteArray>;

// Case-insensitive header lookup; empty when absent.
QByteArray findHeader(const QList<RawHeader>& headers, QByteArrayView name);

// One HTTP exchange as Client::send performs it. `apikey`, `Authorization` (unless set here)
// and `X-Client-Info` are added at send time.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<RawHeader> headers;
    QByteArray body;
    QIODevice* bodyDevice = nullptr;      // streamed body instead of `body`; owned by the send
    std::chrono::milliseconds timeout{0}; // 0: the client's default
    std::function<void(qint64 received, qint64 total)> onDownloadProgress;
};

struct HttpReply
{
    int status = 0; // 0: no HTTP answer
    QByteArray body;
    QList<RawHeader> headers;
    bool timedOut = false;
    QString transportError; // set when status is 0

    bool isSuccess() const { return status >= 200 && status < 300; }
    QByteArray header(QByteArrayView name) const { return findHeader(headers, name); }
};

} // namespace supabase
