#pragma once

#include "realtime_changes.h"
#include "realtime_protocol.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTimer>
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
    QString identity;        // role and claims, as sent to local_realtime.row_visibility
    QJsonObject claims;      // of its token, for checking the topic again
    quint64 tokenPushes = 0; // access_token pushes so far; only the latest one takes effect
    bool broadcastSelf = false;
    bool broadcastAck = false;
    QString presenceKey;
    bool presenceStateSent = false;
    std::optional<QJsonObject> presenceMeta; // the tracked meta, with its phx_ref
    QList<Binding> bindings;
    QTimer expiryTimer;
    // Checks of its access in flight, after a change that may have ended it. Meanwhile what
    // the topic sends waits in `held`: who is refused must not hear what came after the change.
    int accessChecks = 0;
    struct HeldFrame
    {
        QString text;
        QByteArray binary; // when text is null
    };
    QList<HeldFrame> held;
    qint64 heldBytes = 0;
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
    bool overflowed = false; // its send buffer passed the limit; closing
    double joinAllowance = 0;
    qint64 joinAllowanceAt = 0; // ms since the epoch the allowance was last topped up

    Connection();
    // Takes one join from the bucket; false when the socket joins too fast.
    bool takeJoin();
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
