#pragma once

#include <QPointer>
#include <QString>
#include <supabase/realtime.h>

namespace korvantis {

// A realtime channel its holder listens on. The repository owning the tables it follows names
// it and binds its row changes; the holder adds its broadcasts and joins it. Closing (or
// destroying) the holder leaves the channel and drops it. Empty when there is no backend.
class LiveChannel
{
public:
    LiveChannel() = default;
    LiveChannel(supabase::Realtime& realtime, const QString& name);
    LiveChannel(LiveChannel&& other) noexcept;
    LiveChannel& operator=(LiveChannel&& other) noexcept;
    LiveChannel(const LiveChannel&) = delete;
    LiveChannel& operator=(const LiveChannel&) = delete;
    ~LiveChannel();

    supabase::RealtimeChannel* get() const { return m_channel; }
    supabase::RealtimeChannel* operator->() const { return m_channel; }
    explicit operator bool() const { return m_channel != nullptr; }
    bool isJoined() const { return m_channel && m_channel->isJoined(); }

    void close();

private:
    QPointer<supabase::Realtime> m_realtime;
    QPointer<supabase::RealtimeChannel> m_channel;
};

} // namespace korvantis
