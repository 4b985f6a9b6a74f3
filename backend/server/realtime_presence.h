#pragma once

#include "realtime_channels.h"
#include "realtime_protocol.h"

#include <QJsonObject>
#include <QString>

namespace realtime {

class Sockets;

// Presence on a topic: members track and untrack a record under their key; those that asked
// for presence get the topic's state once, then every join and leave as a diff.
class Presence
{
public:
    Presence(Sockets& sockets, const ChannelIndex& channels);

    // A presence push of the channel's socket: track or untrack.
    void handle(Channel* channel, const Frame& frame);
    // The topic's tracked records, to the channel; it then gets the diffs.
    void sendState(Channel* channel);
    // A channel that had tracked `meta` under `key` has gone from the topic: the remaining
    // members see the record leave.
    void left(const QString& topic, const QString& key, const QJsonObject& meta);

private:
    void pushDiff(const QString& topic, const QJsonObject& joins, const QJsonObject& leaves);

    Sockets& m_sockets;
    const ChannelIndex& m_channels;
    quint64 m_nextRef = 1;
};

} // namespace realtime
