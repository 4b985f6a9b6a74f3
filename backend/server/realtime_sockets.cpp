#include "realtime_sockets.h"

#include "realtime_access.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>
#include <optional>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace realtime {

namespace {

// Sockets that do not answer a close frame are cut after this.
constexpr int kCloseGraceMs = 2000;
// The largest frame one socket may send.
constexpr quint64 kMaxMessageBytes = 1024 * 1024;
// Frames queued for a socket that does not read; past this it is closed rather than buffered.
constexpr qint64 kMaxPendingBytes = 8 * 1024 * 1024;
// After sockets close, freed memory goes back to the system once things are quiet.
constexpr int kTrimDelayMs = 1000;
// Frames are handled for this long at a time before the event loop reads, writes and hears the
// database again.
constexpr qint64 kTurnSliceNs = 5'000'000;
// A socket with more frames than this waiting is served after the others.
constexpr std::size_t kBusyFrames = 8;
// Frames read from one socket and not handled yet; past this it is closed rather than queued.
constexpr qint64 kMaxInboundBytes = 2 * 1024 * 1024 + 2 * kMaxMessageBytes;

} // namespace

Sockets::Sockets(QObject* owner, QByteArray jwtSecret, int idleTimeoutMs, Caps caps,
                 Handlers handlers)
    : m_owner(owner), m_jwtSecret(std::move(jwtSecret)), m_idleTimeoutMs(idleTimeoutMs),
      m_caps(caps), m_handlers(std::move(handlers))
{
    m_trimTimer.setSingleShot(true);
    QObject::connect(&m_trimTimer, &QTimer::timeout, m_owner, [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

Sockets::~Sockets()
{
    for (const auto& [socket, connection] : m_connections)
        socket->disconnect(m_owner);
}

void Sockets::accept(QWebSocket* socket)
{
    const QString address = socket->peerAddress().toString();
    if (m_socketsPerAddress.value(address) >= m_caps.perAddress) {
        reject(socket, u"too many sockets from this address"_s);
        return;
    }
    const QUrlQuery query(socket->requestUrl());
    QString apikey = query.queryItemValue(u"apikey"_s, QUrl::FullyDecoded);
    if (apikey.isEmpty())
        apikey = QString::fromUtf8(socket->request().rawHeader("x-api-key"));
    if (apikey.isEmpty()) {
        reject(socket, u"missing apikey"_s);
        return;
    }
    QString error;
    const std::optional<Token> key = verifyToken(apikey, m_jwtSecret, &error);
    if (!key) {
        reject(socket, error);
        return;
    }
    const std::optional<Serializer> serializer =
        serializerForVersion(query.queryItemValue(u"vsn"_s));
    if (!serializer) {
        reject(socket, u"unsupported vsn"_s);
        return;
    }

    socket->setParent(m_owner);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    connection->serializer = *serializer;
    connection->role = key->role;
    connection->claims = key->claims;
    connection->expiresAt = key->expiresAt;
    connection->address = address;
    connection->idleTimer.setSingleShot(true);
    connection->idleTimer.setInterval(m_idleTimeoutMs);
    // Closing from inside the timer's own signal would destroy the timer there; queue it.
    QObject::connect(&connection->idleTimer, &QTimer::timeout, m_owner, [this, socket] {
        QMetaObject::invokeMethod(
            m_owner,
            [this, socket] {
                close(socket, QWebSocketProtocol::CloseCodeGoingAway, u"idle timeout"_s);
            },
            Qt::QueuedConnection);
    });
    connection->idleTimer.start();

    QObject::connect(socket, &QWebSocket::textMessageReceived, m_owner,
                     [this, socket](const QString& text) {
                         if (Connection* connection = find(socket))
                             enqueue(connection, {text, {}, false});
                     });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, m_owner,
                     [this, socket](const QByteArray& data) {
                         if (Connection* connection = find(socket))
                             enqueue(connection, {{}, data, true});
                     });
    QObject::connect(socket, &QWebSocket::bytesWritten, m_owner, [this, socket] {
        if (Connection* connection = find(socket))
            countOutbound(connection);
    });
    QObject::connect(socket, &QWebSocket::disconnected, m_owner, [this, socket] {
        remove(socket);
        socket->deleteLater();
    });
    m_connections.emplace(socket, std::move(connection));
    ++m_socketsPerAddress[address];
}

void Sockets::enqueue(Connection* connection, Connection::Inbound frame)
{
    if (connection->overflowed)
        return;
    const qint64 bytes = frame.bytes();
    connection->inboundBytes += bytes;
    qint64& addressBytes = m_inboundPerAddress[connection->address];
    addressBytes += bytes;
    if (connection->inboundBytes > kMaxInboundBytes) {
        qInfo().noquote() << "[Realtime] closing a socket that sends faster than it is served";
        closeUnread(connection);
        return;
    }
    if (addressBytes > m_caps.inboundBytesPerAddress) {
        closeHeaviestOf(connection->address, &Connection::inboundBytes,
                        "an address whose sockets send faster than they are served");
        if (connection->overflowed)
            return;
    }
    const bool waiting = !connection->inbound.empty();
    connection->inbound.push_back(std::move(frame));
    if (!waiting)
        queueTurn(connection);
    if (!m_serving) {
        m_serving = true;
        QMetaObject::invokeMethod(
            m_owner, [this] { serveTurns(); }, Qt::QueuedConnection);
    }
}

// A socket served just now goes behind every socket that was quiet since: a quiet socket's frame
// waits for no flood, however many sockets the flood comes from.
void Sockets::queueTurn(Connection* connection)
{
    m_turns.emplace(
        Turn{connection->inbound.size() > kBusyFrames, connection->lastServed, ++m_turnsQueued},
        connection->socket);
}

// One frame a turn, for a slice; the rest waits for the next pass of the loop.
void Sockets::serveTurns()
{
    m_serving = false;
    QElapsedTimer slice;
    slice.start();
    while (!m_turns.empty() && slice.nsecsElapsed() < kTurnSliceNs) {
        const QPointer<QWebSocket> socket = m_turns.begin()->second;
        m_turns.erase(m_turns.begin());
        Connection* connection = socket ? find(socket.data()) : nullptr;
        if (!connection || connection->overflowed || connection->inbound.empty())
            continue;
        Connection::Inbound frame = std::move(connection->inbound.front());
        connection->inbound.pop_front();
        const qint64 bytes = frame.bytes();
        connection->inboundBytes -= bytes;
        if ((m_inboundPerAddress[connection->address] -= bytes) == 0)
            m_inboundPerAddress.remove(connection->address);
        connection->lastServed = ++m_turnsServed;
        if (!connection->inbound.empty())
            queueTurn(connection);
        if (frame.binary)
            m_handlers.binary(connection, frame.data);
        else
            m_handlers.text(connection, frame.text);
    }
    if (!m_turns.empty() && !m_serving) {
        m_serving = true;
        QMetaObject::invokeMethod(
            m_owner, [this] { serveTurns(); }, Qt::QueuedConnection);
    }
}

Connection* Sockets::find(QWebSocket* socket) const
{
    const auto it = m_connections.find(socket);
    return it == m_connections.end() ? nullptr : it->second.get();
}

std::vector<QWebSocket*> Sockets::joinedTo(const QString& topic) const
{
    std::vector<QWebSocket*> sockets;
    for (const auto& [socket, connection] : m_connections)
        if (topic.isEmpty() || connection->channels.count(topic))
            sockets.push_back(socket);
    return sockets;
}

void Sockets::remove(QWebSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    m_handlers.forgetting(it->second.get());
    dropInbound(it->second.get());
    dropOutbound(it->second.get());
    const QString address = it->second->address;
    m_connections.erase(it);
    if (--m_socketsPerAddress[address] == 0)
        m_socketsPerAddress.remove(address);
    // Hands the heap freed by closed sockets back to the system.
    if (!m_trimTimer.isActive())
        m_trimTimer.start(kTrimDelayMs);
}

void Sockets::close(QWebSocket* socket, QWebSocketProtocol::CloseCode code, const QString& reason)
{
    if (m_connections.count(socket) == 0)
        return;
    remove(socket);
    socket->close(code, reason);
    QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}

bool Sockets::mayActAs(const Connection* connection, const QString& user) const
{
    return user.isEmpty() || connection->users.count(user) ||
           m_socketsPerUser.value(user) < m_caps.perUser;
}

void Sockets::actAs(Connection* connection, const QString& user)
{
    if (!user.isEmpty() && connection->users[user]++ == 0)
        ++m_socketsPerUser[user];
}

void Sockets::stopActingAs(Connection* connection, const QString& user)
{
    const auto it = connection->users.find(user);
    if (it == connection->users.end() || --it->second > 0)
        return;
    connection->users.erase(it);
    if (--m_socketsPerUser[user] == 0)
        m_socketsPerUser.remove(user);
}

void Sockets::reject(QWebSocket* socket, const QString& reason)
{
    qInfo().noquote() << "[Realtime] connection refused:" << reason;
    socket->setParent(m_owner);
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}

void Sockets::send(Connection* connection, const Frame& frame)
{
    sendText(connection, encodeFrame(connection->serializer, frame));
}

void Sockets::sendText(Connection* connection, const QString& text)
{
    if (connection->overflowed)
        return;
    connection->socket->sendTextMessage(text);
    checkBacklog(connection);
}

void Sockets::sendBinary(Connection* connection, const QByteArray& data)
{
    if (connection->overflowed)
        return;
    connection->socket->sendBinaryMessage(data);
    checkBacklog(connection);
}

// A socket that does not read its frames is closed: its queue would otherwise grow with every
// event of its topics. Closing is queued, as the caller may be walking the channels.
void Sockets::checkBacklog(Connection* connection)
{
    if (connection->socket->bytesToWrite() > kMaxPendingBytes) {
        qInfo().noquote() << "[Realtime] closing a socket that does not read";
        closeUnread(connection);
        return;
    }
    countOutbound(connection);
    if (m_outboundPerAddress.value(connection->address) > m_caps.outboundBytesPerAddress)
        closeHeaviestOf(connection->address, &Connection::outboundBytes,
                        "an address whose sockets do not read");
}

// Keeps the address's total of what waits to be taken by its sockets up to date, as frames are
// written to a socket and as the peer takes them.
void Sockets::countOutbound(Connection* connection)
{
    if (connection->overflowed)
        return;
    const qint64 now = connection->socket->bytesToWrite();
    qint64& addressBytes = m_outboundPerAddress[connection->address];
    addressBytes += now - connection->outboundBytes;
    connection->outboundBytes = now;
    if (addressBytes <= 0)
        m_outboundPerAddress.remove(connection->address);
}

void Sockets::closeUnread(Connection* connection)
{
    dropInbound(connection);
    dropOutbound(connection);
    connection->overflowed = true;
    const QPointer<QWebSocket> socket = connection->socket;
    QMetaObject::invokeMethod(
        m_owner,
        [this, socket] {
            if (!socket)
                return;
            remove(socket);
            socket->abort();
        },
        Qt::QueuedConnection);
}

// What the connection sent and was not handled is forgotten, and no longer counts for its address.
void Sockets::dropInbound(Connection* connection)
{
    if (connection->inboundBytes > 0 &&
        (m_inboundPerAddress[connection->address] -= connection->inboundBytes) <= 0)
        m_inboundPerAddress.remove(connection->address);
    connection->inboundBytes = 0;
    connection->inbound.clear();
}

// What waits to be taken by the connection's peer no longer counts for its address.
void Sockets::dropOutbound(Connection* connection)
{
    if (connection->outboundBytes > 0 &&
        (m_outboundPerAddress[connection->address] -= connection->outboundBytes) <= 0)
        m_outboundPerAddress.remove(connection->address);
    connection->outboundBytes = 0;
}

// The address's sockets have too much waiting together (read and not handled, or written and not
// taken, as `bytes` says): the one with the most goes, whichever socket passed the bound.
void Sockets::closeHeaviestOf(const QString& address, qint64 Connection::*bytes, const char* why)
{
    Connection* heaviest = nullptr;
    for (const auto& [socket, connection] : m_connections) {
        if (connection->address == address && !connection->overflowed &&
            (!heaviest || (*connection).*bytes > (*heaviest).*bytes))
            heaviest = connection.get();
    }
    if (!heaviest)
        return;
    qInfo().noquote() << "[Realtime] closing the socket with the most frames waiting of" << why;
    closeUnread(heaviest);
}

void Sockets::reply(Connection* connection, const Frame& request, const QString& status,
                    const QJsonObject& response)
{
    send(connection, Frame{request.joinRef, request.ref, request.topic, u"phx_reply"_s,
                           QJsonObject{{"status"_L1, status}, {"response"_L1, response}}});
    // Written now rather than on the next pass of the event loop, which may first read hundreds
    // of flooding sockets.
    if (!connection->overflowed)
        connection->socket->flush();
}

void Sockets::replyError(Connection* connection, const Frame& request, const QString& reason)
{
    reply(connection, request, u"error"_s, QJsonObject{{"reason"_L1, reason}});
}

void Sockets::push(Channel* channel, const QString& event, const QJsonObject& payload)
{
    send(channel->connection,
         Frame{channel->joinRef, QJsonValue::Null, channel->topic, event, payload});
}

void Sockets::pushJson(Channel* channel, const QString& event, const QByteArray& payloadJson)
{
    const QString text = encodeFrame(
        channel->connection->serializer,
        Frame{channel->joinRef, QJsonValue::Null, channel->topic, event, {}}, payloadJson);
    if (channel->holding)
        hold(channel, {text, {}});
    else
        sendText(channel->connection, text);
}

void Sockets::pushBinary(Channel* channel, const QByteArray& data)
{
    if (channel->holding)
        hold(channel, {{}, data});
    else
        sendBinary(channel->connection, data);
}

// Held frames count against the same limit as unread ones.
void Sockets::hold(Channel* channel, Channel::HeldFrame frame)
{
    if (channel->connection->overflowed)
        return;
    const qint64 bytes = frame.text.isNull() ? frame.binary.size() : frame.text.size() * 2;
    channel->held.append(std::move(frame));
    countHeld(channel, bytes);
}

void Sockets::holdPush(Channel* channel, Channel::HeldPush push, qint64 bytes)
{
    if (channel->connection->overflowed)
        return;
    channel->heldPushes.append(std::move(push));
    countHeld(channel, bytes);
}

void Sockets::countHeld(Channel* channel, qint64 bytes)
{
    channel->heldBytes += bytes;
    if (channel->heldBytes > kMaxPendingBytes) {
        qInfo().noquote() << "[Realtime] closing a socket whose held frames pile up";
        closeUnread(channel->connection);
    }
}

QList<Channel::HeldPush> Sockets::releaseHeld(Channel* channel)
{
    const QList<Channel::HeldFrame> held = std::exchange(channel->held, {});
    channel->heldBytes = 0;
    for (const Channel::HeldFrame& frame : held) {
        if (frame.text.isNull())
            sendBinary(channel->connection, frame.binary);
        else
            sendText(channel->connection, frame.text);
    }
    return std::exchange(channel->heldPushes, {});
}

void Sockets::pushSystem(Channel* channel, const QString& extension, const QString& status,
                         const QString& message)
{
    push(channel, u"system"_s,
         QJsonObject{{"extension"_L1, extension},
                     {"status"_L1, status},
                     {"message"_L1, message},
                     {"channel"_L1, channel->topic.mid(kTopicPrefix.size())}});
}

} // namespace realtime
