/*
 * Lets a test queue complete responses, point a client at url() and inspect what arrived. Incoming
 * bytes gather in a buffer per socket, from which read() cuts one finished request at a time,
 * records it, writes the oldest queued response and emits requestReceived. The response queue is
 * shared by all connections, so answers follow the order in which requests are completed.
 * Responses must be queued before the request they are meant for is complete, as an unanswered
 * request is not answered later.
 */
#pragma once

// A scripted HTTP/1.1 peer on 127.0.0.1: records each request and answers from a queue.
// With an empty queue it holds the connection open without answering.
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Compares names without regard to case, as HTTP requires. The first match wins, and an absent
    // header gives an empty array.
    QByteArray header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

class FakeHttp : public QObject
{
    Q_OBJECT
public:
    FakeHttp()
    {
        // No port is given, so the system picks a free one, and url() asks the server for it.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }

    void queue(int status, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers = {})
    {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
        for (const auto& [name, value] : headers)
            response += name + ": " + value + "\r\n";
        // The length is computed from the body so that the client knows where the response ends
        // while the connection stays open.
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        m_responses.append(response);
    }

    QList<RecordedRequest> requests;

Q_SIGNALS:
    void requestReceived();

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            RecordedRequest request;
            // Splitting at the line feed leaves a carriage return on the lines; the trimmed()
            // calls below remove it.
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> start = lines.first().trimmed().split(' ');
            request.method = start.value(0);
            request.target = start.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                const QByteArray name = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            // The 4 is the blank-line separator: with end at 80 and a length of 10, 94 bytes are
            // needed. Until then the buffer is left untouched and the headers are parsed afresh on
            // the next readyRead.
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            // Bytes beyond this request stay in the buffer, and the loop goes on to treat them as
            // the next one.
            buffer.remove(0, end + 4 + length);
            requests.append(request);
            if (!m_responses.isEmpty())
                socket->write(m_responses.takeFirst());
            Q_EMIT requestReceived();
        }
    }

    QTcpServer m_server;
    QList<QByteArray> m_responses;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
