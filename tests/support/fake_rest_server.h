#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>
#include <functional>

namespace korvantis::test {

// A tiny HTTP server on 127.0.0.1 that answers every request through a handler, for tests that
// need answers the real backend never gives (odd shapes, errors, slow replies).
class FakeRestServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QUrl url; // path and query as requested
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QByteArray body = "[]";
        int delayMs = 0;
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit FakeRestServer(Handler handler, QObject* parent = nullptr);

    // http://127.0.0.1:<port>
    QUrl url() const;
    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(class QTcpSocket* socket);

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
};

} // namespace korvantis::test
