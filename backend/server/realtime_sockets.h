#pragma once

#include "realtime_channels.h"
#include "realtime_protocol.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QWebSocketProtocol>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class QWebSocket;

namespace realtime {

// The accepted sockets: checks a new socket's apikey and wire version, owns its Connection
// (and so its channels), cuts sockets that idle, and writes frames, closing a socket whose
// unread frames pile up rather than buffering them without end.
class Sockets
{
public:
    struct Handlers
    {
        std::function<void(Connection*, const QString&)> text;
        std::function<void(Connection*, const QByteArray&)> binary;
        // A connection is being forgotten: its channels are to be removed.
        std::function<void(Connection*)> forgetting;
    };

    // owner: the parent of accepted sockets and the context of their callbacks.
    Sockets(QObject* owner, QByteArray jwtSecret, int idleTimeoutMs, Handlers handlers);
    // The sockets are the owner's children and outlive this; they stop calling back.
    ~Sockets();

    void accept(QWebSocket* socket); // takes ownership; path already checked
    Connection* find(QWebSocket* socket) const;
    // The sockets joined to the topic (with its prefix); every socket when it is empty.
    std::vector<QWebSocket*> joinedTo(const QString& topic) const;
    // Forgets the socket and its channels; the socket itself is deleted once it disconnects.
    void remove(QWebSocket* socket);
    void close(QWebSocket* socket, QWebSocketProtocol::CloseCode code, const QString& reason);

    void send(Connection* connection, const Frame& frame);
    void sendText(Connection* connection, const QString& text);
    void sendBinary(Connection* connection, const QByteArray& data);
    void reply(Connection* connection, const Frame& request, const QString& status,
               const QJsonObject& response = {});
    void replyError(Connection* connection, const Frame& request, const QString& reason);
    void push(Channel* channel, const QString& event, const QJsonObject& payload);
    // A push whose payload is already serialised, for fan-out to many members. It waits while
    // the channel is held for an access check (Channel::holding), as does pushBinary.
    void pushJson(Channel* channel, const QString& event, const QByteArray& payloadJson);
    void pushBinary(Channel* channel, const QByteArray& data);
    // Keeps what a held channel sent (`bytes` long on the wire) until its check passes.
    void holdPush(Channel* channel, Channel::HeldPush push, qint64 bytes);
    // Sends what waited for the channel's access check; returns what the channel sent meanwhile.
    QList<Channel::HeldPush> releaseHeld(Channel* channel);
    void pushSystem(Channel* channel, const QString& extension, const QString& status,
                    const QString& message);

private:
    void reject(QWebSocket* socket, const QString& reason);
    void checkBacklog(Connection* connection);
    void hold(Channel* channel, Channel::HeldFrame frame);
    void countHeld(Channel* channel, qint64 bytes);
    void closeUnread(Connection* connection);

    QObject* m_owner;
    QByteArray m_jwtSecret;
    int m_idleTimeoutMs;
    Handlers m_handlers;
    std::map<QWebSocket*, std::unique_ptr<Connection>> m_connections;
    quint64 m_nextLane = 1; // 0 is the server's own (PgListener::kServerLane)
    QTimer m_trimTimer;
};

} // namespace realtime
