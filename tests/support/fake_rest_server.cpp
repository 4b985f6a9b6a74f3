/*
 * Speaks just enough HTTP over raw TCP sockets to hand a whole request to the test's handler and
 * send its reply back as JSON. Bytes gather on each socket until head and body are complete; then
 * the request is recorded, the handler runs at once, and the writing waits for the reply's delay.
 */
#include "fake_rest_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace korvantis::test {

FakeRestServer::FakeRestServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl FakeRestServer::url() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()));
}

void FakeRestServer::serve(QTcpSocket* socket)
{
    // Waits until the head and the body announced by Content-Length have arrived.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // Kept on the socket, so that connections do not mix their partial requests.
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    qsizetype length = 0;
    for (const QByteArray& line : lines) {
        // 15 is the length of "content-length:"; trimming also drops the '\r' that splitting at
        // '\n' leaves.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // With the blank line at 50 and a length of 10, this waits for 64 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return;
    socket->setProperty("buffer", QByteArray());

    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    Request request{start.value(0), QUrl(QString::fromUtf8(start.value(1))),
                    buffer.mid(headEnd + 4, length)};
    m_requests.append(request);
    const Reply reply = m_handler(request);
    const QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) +
                              " X\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    // Even a delay of 0 writes from the event loop, after serve() has returned.
    QTimer::singleShot(reply.delayMs, socket, [socket = QPointer<QTcpSocket>(socket), answer] {
        if (socket)
            socket->write(answer);
    });
}

} // namespace korvantis::test
