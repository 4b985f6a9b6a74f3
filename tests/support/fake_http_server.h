#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUrl>
#include <functional>

namespace korvantis::test {

// A local HTTP server on 127.0.0.1 standing in for an outside service, or for answers the real
// backend never gives (odd shapes, errors, slow replies): answers each request through the
// test's handler and records what arrived.
class FakeHttpServer final : public QAbstractHttpServer
{
public:
    struct Request
    {
        QByteArray method; // "GET", "POST", ...
        QUrl url;          // path and query as sent
        QByteArray body;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Reply
    {
        int status = 200;
        QByteArray body = "[]";
        int delayMs = 0;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers = {}; // further response headers
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit FakeHttpServer(Handler handler);

    // http://127.0.0.1:<port>
    QUrl url() const;
    QString origin() const { return url().toString(); }
    const QList<Request>& requests() const { return m_requests; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    Handler m_handler;
    quint16 m_port = 0;
    QList<Request> m_requests;
};

} // namespace korvantis::test
