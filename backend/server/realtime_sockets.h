#pragma once

#include "realtime_channels.h"
#include "realtime_protocol.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocketProtocol>
#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class QWebSocket;

namespace realtime {

// The accepted sockets: checks a new socket's apikey and wire version, owns its Connection
// (and so its channels), cuts sockets that idle, and writes frames, closing a socket whose
// unread frames pile up rather than buffering them without end. It bounds how many sockets one
// client address opens, how many act as one signed-in user, how much of what one address's
// sockets sent waits to be handled and how much written to them waits to be taken: past either,
// its socket with the most waiting that way is closed. Frames read are handled in turns, one frame
// a turn, in short slices between which the event loop runs; the socket served longest ago (or
// never) goes next, and a socket with many frames waiting after those with few. However many frames
// some sockets send, a socket that was quiet meanwhile waits for none of them.
class Sockets
{
public:
    struct Caps
    {
        int perAddress;
        int perUser;
        qint64 inboundBytesPerAddress;
        qint64 outboundBytesPerAddress;
    };
    struct Handlers
    {
        std::function<void(Connection*, const QString&)> text;
        std::function<void(Connection*, const QByteArray&)> binary;
        // A connection is being forgotten: its channels are to be removed.
        std::function<void(Connection*)> forgetting;
    };

    // owner: the parent of accepted sockets and the context of their callbacks.
    Sockets(QObject* owner, QByteArray jwtSecret, int idleTimeoutMs, Caps caps, Handlers handlers);
    // The sockets are the owner's children and outlive this; they stop calling back.
    ~Sockets();

    void accept(QWebSocket* socket); // takes ownership; path already checked
    Connection* find(QWebSocket* socket) const;
    // The sockets joined to the topic (with its prefix); every socket when it is empty.
    std::vector<QWebSocket*> joinedTo(const QString& topic) const;
    // Forgets the socket and its channels; the socket itself is deleted once it disconnects.
    void remove(QWebSocket* socket);
    void close(QWebSocket* socket, QWebSocketProtocol::CloseCode code, const QString& reason);

    // Whether the connection may hold a channel as the user (Token::user): it already holds
    // one, or the user's sockets are under the cap. Anyone may act as no user.
    bool mayActAs(const Connection* connection, const QString& user) const;
    // A channel of the connection now acts as the user, or no longer does.
    void actAs(Connection* connection, const QString& user);
    void stopActingAs(Connection* connection, const QString& user);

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
    void dropInbound(Connection* connection);
    void countOutbound(Connection* connection);
    void dropOutbound(Connection* connection);
    void closeHeaviestOf(const QString& address, qint64 Connection::*bytes, const char* why);
    void enqueue(Connection* connection, Connection::Inbound frame);
    void queueTurn(Connection* connection);
    void serveTurns();

    QObject* m_owner;
    QByteArray m_jwtSecret;
    int m_idleTimeoutMs;
    Caps m_caps;
    Handlers m_handlers;
    QHash<QString, int> m_socketsPerAddress;
    QHash<QString, int> m_socketsPerUser;
    QHash<QString, qint64> m_inboundPerAddress;  // bytes read and not handled yet
    QHash<QString, qint64> m_outboundPerAddress; // bytes written and not taken by the peer yet
    std::map<QWebSocket*, std::unique_ptr<Connection>> m_connections;
    QTimer m_trimTimer;
    // The sockets with frames waiting, next one first: those with few frames before those with
    // many, then the one served longest ago, then the one whose frames came first.
    struct Turn
    {
        bool busy;
        quint64 lastServed; // Connection::lastServed
        quint64 queued;     // the order turns were queued in
        auto operator<=>(const Turn&) const = default;
    };
    std::map<Turn, QPointer<QWebSocket>> m_turns;
    quint64 m_turnsQueued = 0;
    quint64 m_turnsServed = 0;
    bool m_serving = false; // a slice of turns is queued
};

} // namespace realtime
