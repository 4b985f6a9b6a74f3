#include "realtime_broadcast.h"

#include "realtime_sockets.h"

#include <QJsonDocument>
#include <optional>

using namespace Qt::StringLiterals;

namespace realtime {

Broadcast::Broadcast(Sockets& sockets, const ChannelIndex& channels)
    : m_sockets(sockets), m_channels(channels)
{
}

void Broadcast::relayText(Channel* channel, const Frame& frame)
{
    relay(channel, &frame.payload, nullptr);
    if (channel->broadcastAck)
        m_sockets.reply(channel->connection, frame, u"ok"_s);
}

void Broadcast::relayBinary(Connection* connection, const UserBroadcast& message)
{
    const Frame request{message.joinRef.isEmpty() ? QJsonValue() : QJsonValue(message.joinRef),
                        message.ref.isEmpty() ? QJsonValue() : QJsonValue(message.ref),
                        message.topic,
                        u"broadcast"_s,
                        {}};
    const auto it = connection->channels.find(message.topic);
    if (it == connection->channels.end()) {
        m_sockets.replyError(connection, request, u"unmatched topic"_s);
        return;
    }
    const std::optional<QJsonObject> payload = userBroadcastPayload(message);
    if (message.jsonPayload && !payload) {
        m_sockets.replyError(connection, request, u"payload is not valid JSON"_s);
        return;
    }
    relay(it->second.get(), payload ? &*payload : nullptr, &message);
    if (it->second->broadcastAck)
        m_sockets.reply(connection, request, u"ok"_s);
}

// Relays a broadcast to the topic's members in their own wire format: 2.0.0 members get a
// binary broadcast as binary; everyone else gets the JSON form. An opaque binary payload has no
// JSON form and so does not reach 1.0.0 members.
void Broadcast::relay(Channel* channel, const QJsonObject* payload, const UserBroadcast* binary)
{
    std::optional<QByteArray> encoded;
    std::optional<QByteArray> json;
    const QList<Channel*> members = m_channels.members(channel->topic);
    for (Channel* member : members) {
        if (member == channel && !channel->broadcastSelf)
            continue;
        if (binary && member->connection->serializer == Serializer::V2) {
            if (!encoded)
                encoded = encodeUserBroadcast(*binary);
            m_sockets.pushBinary(member, *encoded);
        } else if (payload) {
            if (!json)
                json = QJsonDocument(*payload).toJson(QJsonDocument::Compact);
            m_sockets.pushJson(member, u"broadcast"_s, *json);
        }
    }
}

} // namespace realtime
