#include "realtime_channels.h"

#include <QDateTime>
#include <algorithm>

namespace realtime {

namespace {

// How fast one socket may join: a bucket of kJoinBurst joins refilled at kJoinsPerSecond.
constexpr double kJoinBurst = 50;
constexpr double kJoinsPerSecond = 25;

} // namespace

Connection::Connection() : joinAllowance(kJoinBurst) {}

bool Connection::takeJoin()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    joinAllowance = std::min(kJoinBurst, joinAllowance + double(now - joinAllowanceAt) *
                                                             kJoinsPerSecond / 1000.0);
    joinAllowanceAt = now;
    if (joinAllowance < 1)
        return false;
    joinAllowance -= 1;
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
