#pragma once

#include "realtime_access.h"
#include "realtime_changes.h"
#include "realtime_protocol.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;

namespace realtime {

struct Connection;

// One topic a socket has joined. Owned by its connection (Connection::channels); everything
// else points at it, and callbacks that may outlive it hold its serial instead.
struct Channel
{
    quint64 serial = 0;
    Connection* connection = nullptr;
    QString topic;
    QJsonValue joinRef;
    QString role;
    QString identity;   // role and claims, as sent to local_realtime.row_visibility
    QString user;       // the signed-in user it acts as (Token::user)
    QJsonObject claims; // of its token, for checking the topic again
    bool broadcastSelf = false;
    bool broadcastAck = false;
    QString presenceKey;
    bool presenceStateSent = false;
    std::optional<QJsonObject> presenceMeta; // the tracked meta, with its phx_ref
    QList<Binding> bindings;
    QTimer expiryTimer;

    // Checks of its access (Joins): at most one is in flight. A token pushed meanwhile waits
    // for its own check (a newer push replaces it), and a change meanwhile asks for one more.
    bool checking = false;
    std::optional<Token> pushedToken;
    bool recheckWanted = false;
    // From a change that may have ended its access until a check begun after the change passes,
    // what the topic sends the channel waits in `held` and what the channel sends waits in
    // `heldPushes`: who is refused must not hear, nor be heard, after the change.
    bool holding = false;
    struct HeldFrame
    {
        QString text;
        QByteArray binary; // when text is null
    };
    QList<HeldFrame> held;
    struct HeldPush
    {
        Frame frame;                         // a broadcast or presence push
        std::optional<UserBroadcast> binary; // or a binary broadcast
    };
    QList<HeldPush> heldPushes;
    qint64 heldBytes = 0; // of both
};

// How fast one socket may do something: a bucket of `burst` refilled at `perSecond`.
struct RateBucket
{
    double burst;
    double perSecond;
    double allowance = burst;
    qint64 toppedUpAt = 0; // ms since the epoch

    // Takes one at nowMs (ms since the epoch); false when the socket goes too fast.
    bool take(qint64 nowMs);
};

// One accepted socket and what it acts as. Owned by Sockets.
struct Connection
{
    QWebSocket* socket = nullptr;
    Serializer serializer = Serializer::V1;
    QString role;         // of the apikey
    QJsonObject claims;   // of the apikey
    qint64 expiresAt = 0; // of the apikey, seconds since the epoch; 0 = never
    QTimer idleTimer;
    std::map<QString, std::unique_ptr<Channel>> channels; // by topic
    bool overflowed = false;  // its send buffer passed the limit; closing
    QString address;          // the peer's, which tells clients apart
    qint64 outboundBytes = 0; // written and not taken by the peer, as last counted for its address
    // Its channels per signed-in user they act as: the socket counts as each of those users'.
    std::map<QString, int> users;
    RateBucket joins;
    RateBucket tokenPushes;
    // Frames read but not handled yet, oldest first: text, or binary when `binary` is set.
    struct Inbound
    {
        QString text;
        QByteArray data;
        bool binary = false;
        // What it holds in memory, as the bounds count it.
        qint64 bytes() const { return binary ? data.size() : text.size() * 2; }
    };
    std::deque<Inbound> inbound;
    qint64 inboundBytes = 0;
    quint64 lastServed = 0; // the turn of Sockets that handled its latest frame; 0 = none yet

    Connection();
};

// Every joined channel, by serial and by topic. The channels belong to their connections; this
// only finds them.
class ChannelIndex
{
public:
    quint64 nextSerial() { return m_nextSerial++; }

    // Hands the channel to its connection (which must not hold the topic yet) and indexes it.
    Channel* add(std::unique_ptr<Channel> channel);
    // Unindexes the channel and destroys it.
    void remove(Channel* channel);

    Channel* find(quint64 serial) const { return m_bySerial.value(serial); }
    QList<Channel*> members(const QString& topic) const { return m_byTopic.value(topic); }
    const QHash<quint64, Channel*>& all() const { return m_bySerial; }

private:
    QHash<quint64, Channel*> m_bySerial;
    QHash<QString, QList<Channel*>> m_byTopic;
    quint64 m_nextSerial = 1;
};

} // namespace realtime
