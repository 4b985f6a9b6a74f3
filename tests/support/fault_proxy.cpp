/*
 * Stands between a client and an upstream HTTP server and spoils chosen exchanges. Each accepted
 * connection gets a Relay with its own upstream connection, which cuts the client's bytes into
 * whole requests, records each with the proxy and asks it for a matching rule. A Relay has one
 * request in flight at a time, so the rule taken for it is still in m_fault when its answer
 * arrives. Connections that ask for an upgrade or send a chunked body are passed through as raw
 * bytes unless a rule refuses them.
 */
#include "fault_proxy.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace korvantis::test {

namespace {

// One HTTP message's head: its first line and the headers' values by lower-cased name.
struct Head
{
    QByteArray firstLine;
    QList<std::pair<QByteArray, QByteArray>> headers;
    qsizetype length = 0; // of the head, blank line included

    // The name must be given in lower case, as the stored ones are. The first match wins; an
    // absent header reads as empty.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key == name)
                return value;
        }
        return {};
    }
};

// Gives nothing until the blank line has arrived, so callers keep their buffer and try again with
// more bytes. A blank line found at 40 makes the head 44 bytes long.
std::optional<Head> readHead(const QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    Head head;
    head.length = end + 4;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    head.firstLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            head.headers.append({lines.at(i).left(colon).trimmed().toLower(),
                                 lines.at(i).mid(colon + 1).trimmed()});
    }
    return head;
}

// Relays one client connection to its own upstream connection.
class Relay : public QObject
{
public:
    // Both sockets become children of the relay, so deleting it in finish() deletes them too.
    // Requests may be written before the upstream connection stands: the socket buffers them while
    // it connects.
    Relay(FaultProxy* proxy, QTcpSocket* client) : QObject(proxy), m_proxy(proxy), m_client(client)
    {
        client->setParent(this);
        m_upstream = new QTcpSocket(this);
        connect(client, &QTcpSocket::readyRead, this, &Relay::readClient);
        connect(client, &QTcpSocket::disconnected, this, &Relay::finish);
        connect(m_upstream, &QTcpSocket::readyRead, this, &Relay::readUpstream);
        connect(m_upstream, &QTcpSocket::disconnected, this, &Relay::finish);
        connect(m_upstream, &QTcpSocket::errorOccurred, this, &Relay::finish);
        m_upstream->connectToHost(proxy->upstream().host(), quint16(proxy->upstream().port()));
    }

private:
    void readClient()
    {
        m_fromClient += m_client->readAll();
        if (m_tunnel) {
            m_upstream->write(m_fromClient);
            m_fromClient.clear();
            return;
        }
        nextRequest();
    }

    // Takes the next whole request off the client's bytes, unless one is still being answered.
    void nextRequest()
    {
        // A client may send its next request early. It stays in m_fromClient until readUpstream()
        // has passed on the current answer and calls this again.
        if (m_answering || m_closing)
            return;
        const std::optional<Head> head = readHead(m_fromClient);
        if (!head)
            return;
        const QList<QByteArray> parts = head->firstLine.split(' ');
        const QByteArray method = parts.value(0);
        const QString path = QString::fromUtf8(parts.value(1));
        if (!head->header("upgrade").isEmpty() ||
            head->header("transfer-encoding").toLower().contains("chunked")) {
            // Not framed here: refused by a rule, or relayed as it comes from now on.
            m_proxy->record(method, path);
            m_fault = m_proxy->takeFault(method, path);
            // Whatever its kind, a rule closes the connection here after its hold, and upstream
            // gets nothing of this request.
            if (m_fault) {
                m_closing = true;
                QTimer::singleShot(m_fault->hold, this, [this] { closeClient(); });
                return;
            }
            m_tunnel = true;
            m_upstream->write(m_fromClient);
            m_fromClient.clear();
            return;
        }
        // A head of 120 bytes with a Content-Length of 30 waits for 150 bytes; without that header
        // the body counts as empty.
        const qsizetype total = head->length + head->header("content-length").toLongLong();
        if (m_fromClient.size() < total)
            return;
        const QByteArray request = m_fromClient.left(total);
        m_fromClient.remove(0, total);
        m_proxy->record(method, path);
        m_fault = m_proxy->takeFault(method, path);
        m_headRequest = method == "HEAD";
        // The request is never forwarded, so upstream does not act on it. With DropReply it does,
        // and only the answer is lost.
        if (m_fault && m_fault->fault == FaultProxy::Fault::HoldThenFail) {
            m_closing = true;
            QTimer::singleShot(m_fault->hold, this, [this] { closeClient(); });
            return;
        }
        m_answering = true;
        if (m_fault && m_fault->fault == FaultProxy::Fault::HoldThenForward) {
            QTimer::singleShot(m_fault->hold, this, [this, request] {
                // The relay may have finished during the hold, while its deferred deletion is
                // still to come.
                if (!m_closing && !m_finished)
                    m_upstream->write(request);
            });
            return;
        }
        m_upstream->write(request);
    }

    // Collects upstream's bytes until one whole answer is there, lets broken() change it, then
    // either closes the connection or turns to the next request.
    void readUpstream()
    {
        m_fromUpstream += m_upstream->readAll();
        if (m_tunnel) {
            m_client->write(m_fromUpstream);
            m_fromUpstream.clear();
            return;
        }
        const std::optional<Head> head = readHead(m_fromUpstream);
        if (!head)
            return;
        const int status = head->firstLine.split(' ').value(1).toInt();
        // These answers end with their head even if it announces a length, as one to HEAD may;
        // waiting for a body would stall the connection.
        const bool bodiless = m_headRequest || status / 100 == 1 || status == 204 || status == 304;
        const qsizetype bodyLength = bodiless ? 0 : head->header("content-length").toLongLong();
        if (m_fromUpstream.size() < head->length + bodyLength)
            return;
        QByteArray answer = m_fromUpstream.left(head->length + bodyLength);
        m_fromUpstream.remove(0, answer.size());
        if (status == 101) {
            m_tunnel = true;
            answer += m_fromUpstream;
            m_fromUpstream.clear();
        }
        answer = broken(answer, head->length, bodyLength);
        // Must be cleared before nextRequest(), which returns at once while an answer is pending.
        m_answering = false;
        if (!answer.isEmpty())
            m_client->write(answer);
        if (m_closing) {
            closeClient();
            return;
        }
        nextRequest();
    }

    // The answer as the rule in force lets it through; m_closing set when the connection goes.
    QByteArray broken(QByteArray answer, qsizetype headLength, qsizetype bodyLength)
    {
        // Taking the rule out of m_fault makes it act on this answer alone.
        const std::optional<FaultProxy::Rule> fault = std::exchange(m_fault, std::nullopt);
        if (!fault)
            return answer;
        switch (fault->fault) {
        case FaultProxy::Fault::DropReply:
        case FaultProxy::Fault::HoldThenFail:
            m_closing = true;
            return {};
        case FaultProxy::Fault::HoldThenForward:
            return answer;
        // The head still announces the full length, so the client can tell the body is short: of
        // 100 bytes, 50 arrive before the connection closes.
        case FaultProxy::Fault::CutBody:
            m_closing = true;
            return answer.left(headLength + bodyLength / 2);
        case FaultProxy::Fault::ServerErrorAfter: {
            // The connection stays usable: the answer's place is taken by a whole 500.
            static const QByteArray body = R"({"message":"upstream failed"})";
            return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n"
                   "Content-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        }
        // The length stays the same, so the connection remains usable. In a body of 9 bytes, byte
        // 0 and bytes 3 to 6 become '#'.
        case FaultProxy::Fault::CorruptBody:
            // Its first byte and middle third, so that no reader takes it for a good answer.
            for (qsizetype i = 0; i < bodyLength; ++i) {
                if (i == 0 || (i >= bodyLength / 3 && i <= 2 * bodyLength / 3))
                    answer[headLength + i] = '#';
            }
            return answer;
        }
        return answer;
    }

    // The client's side closes only after the bytes already written to it have gone out, which a
    // cut body relies on; upstream is dropped at once.
    void closeClient()
    {
        m_client->disconnectFromHost();
        m_upstream->abort();
    }

    // Several signals of both sockets lead here, and disconnecting one may raise another, so the
    // flag is set before either is closed. Deletion is deferred because this runs inside a signal
    // of a socket the relay owns.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_client->disconnectFromHost();
        m_upstream->disconnectFromHost();
        deleteLater();
    }

    FaultProxy* m_proxy;
    QTcpSocket* m_client;
    QTcpSocket* m_upstream;
    QByteArray m_fromClient;
    QByteArray m_fromUpstream;
    std::optional<FaultProxy::Rule> m_fault;
    bool m_headRequest = false;
    bool m_answering = false;
    bool m_closing = false;
    bool m_tunnel = false;
    bool m_finished = false;
};

} // namespace

FaultProxy::FaultProxy(QUrl upstream, QObject* parent)
    : QObject(parent), m_upstream(std::move(upstream))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            new Relay(this, socket);
    });
}

FaultProxy::~FaultProxy() = default;

bool FaultProxy::listen()
{
    // With no port given the system picks a free one, so url() is of use only after this has
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost);
}

QUrl FaultProxy::url() const
{
    // Scheme and path stay those of the upstream, so a client can be given this address in place
    // of the real one.
    QUrl out = m_upstream;
    out.setHost(QStringLiteral("127.0.0.1"));
    out.setPort(m_server.serverPort());
    return out;
}

void FaultProxy::addRule(Rule rule)
{
    m_rules.append(std::move(rule));
}

void FaultProxy::clearRules()
{
    m_rules.clear();
}

// An empty method counts requests of every method. Requests a rule has failed count as well, since
// the relay records them before it asks for a rule.
int FaultProxy::requestsSeen(const QByteArray& method, const QString& pathContains) const
{
    int count = 0;
    for (const Seen& seen : m_seen) {
        if ((method.isEmpty() || seen.method == method) && seen.path.contains(pathContains))
            ++count;
    }
    return count;
}

// Rules are tried in the order they were added, and the first match wins. A positive count goes
// down with each use: with 2, the third matching request falls to a later rule or passes unharmed.
// A negative count never runs out, and a spent rule stays in the list but is skipped.
std::optional<FaultProxy::Rule> FaultProxy::takeFault(const QByteArray& method, const QString& path)
{
    for (Rule& rule : m_rules) {
        if (rule.times == 0 || (!rule.method.isEmpty() && rule.method != method) ||
            !path.contains(rule.pathContains))
            continue;
        if (rule.times > 0)
            --rule.times;
        return rule;
    }
    return std::nullopt;
}

// Called once for each request, when it is taken off the client's bytes, not when it is answered.
void FaultProxy::record(const QByteArray& method, const QString& path)
{
    m_seen.append({method, path});
}

} // namespace korvantis::test
