/*
 * Ties a realtime channel to a single holder: a move empties the source, so close() removes the
 * channel once.
 */
#include "data/live_channel.h"

#include <utility>

namespace korvantis {

LiveChannel::LiveChannel(supabase::Realtime& realtime, const QString& name)
    : m_realtime(&realtime), m_channel(realtime.channel(name))
{
}

LiveChannel::LiveChannel(LiveChannel&& other) noexcept
    : m_realtime(std::exchange(other.m_realtime, nullptr)),
      m_channel(std::exchange(other.m_channel, nullptr))
{
}

LiveChannel& LiveChannel::operator=(LiveChannel&& other) noexcept
{
    if (this != &other) {
        // The channel held until now must be removed before its pointers are overwritten.
        close();
        m_realtime = std::exchange(other.m_realtime, nullptr);
        m_channel = std::exchange(other.m_channel, nullptr);
    }
    return *this;
}

LiveChannel::~LiveChannel()
{
    close();
}

void LiveChannel::close()
{
    // Either QPointer turns null by itself when its object is destroyed first.
    if (m_channel && m_realtime)
        m_realtime->removeChannel(m_channel);
    m_channel = nullptr;
    m_realtime = nullptr;
}

} // namespace korvantis
