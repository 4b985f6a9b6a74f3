#pragma once

// A local HTTP server standing in for an outside service: answers each request through the
// test's function and records what arrived.

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QUrl>
#include <functional>

namespace korvantis::test {

class FakeWebServer final : public QAbstractHttpServer
{
public:
    struct Received
    {
        QHttpServerRequest::Method method;
        QUrl url; // path and query as sent
        QByteArray body;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        QHash<QByteArray, QByteArray> headers; // lower-case names
    };
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers = {}; // further response headers
    };
    using Handler = std::function<Answer(const Received&)>;

    explicit FakeWebServer(Handler handler) : m_handler(std::move(handler))
    {
        m_port = listen(QHostAddress::LocalHost, 0);
    }

    // "http://127.0.0.1:PORT"
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    const QList<Received>& received() const { return m_received; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        Received received{request.method(), request.url(), request.body(), {}};
        for (const auto& [name, value] : request.headers())
            received.headers.insert(name.toLower(), value);
        m_received.append(received);
        const Answer answer = m_handler(received);
        const auto status = static_cast<QHttpServerResponder::StatusCode>(answer.status);
        QHttpServerResponder responder = makeResponder(request, socket);
        if (answer.headers.isEmpty()) {
            responder.write(answer.body, answer.contentType, status);
            return true;
        }
        responder.writeStatusLine(status);
        responder.writeHeader("Content-Type", answer.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
        for (const auto& [name, value] : answer.headers)
            responder.writeHeader(name, value);
        responder.writeBody(answer.body);
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    Handler m_handler;
    quint16 m_port = 0;
    QList<Received> m_received;
};

} // namespace korvantis::test
