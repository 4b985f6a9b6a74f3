#pragma once

#include "realtime_changes.h"
#include "realtime_channels.h"

#include <QStringList>

namespace realtime {

class Sockets;

// Delivers committed changes to the channels with a matching binding, each subscriber seeing
// only what its role and, under row-level security, its identity may read.
class Delivery
{
public:
    Delivery(Sockets& sockets, const ChannelIndex& channels);

    // The identities that row-level security is checked for: those of the subscribers (but the
    // service role, which bypasses it) with a binding the change matches, once each.
    QStringList subscriberIdentities(const Change& change) const;
    void deliver(const Change& change);

private:
    Sockets& m_sockets;
    const ChannelIndex& m_channels;
};

} // namespace realtime
