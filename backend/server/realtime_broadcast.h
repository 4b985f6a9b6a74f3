#pragma once

#include "realtime_channels.h"
#include "realtime_protocol.h"

#include <QJsonObject>

namespace realtime {

class Sockets;

// Broadcasts between the members of a topic, from a text push or a 2.0.0 binary push.
class Broadcast
{
public:
    Broadcast(Sockets& sockets, const ChannelIndex& channels);

    // A broadcast text push on the channel.
    void relayText(Channel* channel, const Frame& frame);
    // A binary push of the connection's socket, already decoded.
    void relayBinary(Connection* connection, const UserBroadcast& message);

private:
    void relay(Channel* channel, const QJsonObject* payload, const UserBroadcast* binary);

    Sockets& m_sockets;
    const ChannelIndex& m_channels;
};

} // namespace realtime
