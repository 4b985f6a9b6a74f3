#include "realtime_channels.h"

#include <algorithm>

namespace realtime {

namespace {

// How fast one socket may join and push access tokens. A client pushes its new token to each
// of its channels at once (at most 100, Joins), and then not again for minutes.
constexpr double kJoinBurst = 50;
constexpr double kJoinsPerSecond = 25;
constexpr double kTokenPushBurst = 100;
constexpr double kTokenPushesPerSecond = 25;

} // namespace

Connection::Connection()
    : joins{kJoinBurst, kJoinsPerSecond}, tokenPushes{kTokenPushBurst, kTokenPushesPerSecond}
{
}

bool RateBucket::take(qint64 nowMs)
{
    allowance = std::min(burst, allowance + double(nowMs - toppedUpAt) * perSecond / 1000.0);
    toppedUpAt = nowMs;
    if (allowance < 1)
        return false;
    allowance -= 1;
    return true;
}

Channel* ChannelIndex::add(std::unique_ptr<Channel> owned)
{
    Channel* channel = owned.get();
    channel->connection->channels.emplace(channel->topic, std::move(owned));
    m_bySerial.insert(channel->serial, channel);
    m_byTopic[channel->topic].append(channel);
    return channel;
}

void ChannelIndex::remove(Channel* channel)
{
    const QString topic = channel->topic;
    m_bySerial.remove(channel->serial);
    QList<Channel*>& members = m_byTopic[topic];
    members.removeOne(channel);
    if (members.isEmpty())
        m_byTopic.remove(topic);
    channel->connection->channels.erase(topic); // destroys the channel
}

} // namespace realtime
