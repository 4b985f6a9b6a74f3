/*
 * Listens on a loopback port and turns each incoming request into a plain Request, which is stored
 * and passed to the test's handler. The handler runs synchronously, so a Reply's delay puts off
 * only the writing, not the recording.
 */
#include "fake_http_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace korvantis::test {

FakeHttpServer::FakeHttpServer(Handler handler) : m_handler(std::move(handler))
{
    // Port 0 lets the system pick a free port; url() needs the number returned here.
    m_port = listen(QHostAddress::LocalHost, 0);
}

QUrl FakeHttpServer::url() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port));
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const char* method =
        QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
    Request received{QByteArray(method).toUpper(), request.url(), request.body(), {}};
    // Request::header() looks names up in lower case. A repeated name keeps its last value.
    for (const auto& [name, value] : request.headers())
        received.headers.insert(name.toLower(), value);
    m_requests.append(received);
    const Reply reply = m_handler(received);

    // The responder can only be moved, while the lambda is copied, so its copies share one.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    const auto answer = [responder, reply] {
        const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
        if (reply.headers.isEmpty()) {
            responder->write(reply.body, reply.contentType, status);
            return;
        }
        responder->writeStatusLine(status);
        responder->writeHeader("Content-Type", reply.contentType);
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        for (const auto& [name, value] : reply.headers)
            responder->writeHeader(name, value);
        responder->writeBody(reply.body);
    };
    // With the socket as context, the answer is dropped if the socket is destroyed first.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, answer);
    else
        answer();
    return true;
}

} // namespace korvantis::test
