#include "realtime_delivery.h"

#include "realtime_sockets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace Qt::StringLiterals;

namespace realtime {

Delivery::Delivery(Sockets& sockets, const ChannelIndex& channels)
    : m_sockets(sockets), m_channels(channels)
{
}

QStringList Delivery::subscriberIdentities(const Change& change) const
{
    QSet<QString> identities;
    for (const Channel* channel : m_channels.all()) {
        if (channel->role == "service_role"_L1 || identities.contains(channel->identity))
            continue;
        for (const Binding& binding : channel->bindings) {
            if (binding.matches(change)) {
                identities.insert(channel->identity);
                break;
            }
        }
    }
    return identities.values();
}

// The change's data is serialised once per form (whole or restricted), not per subscriber.
void Delivery::deliver(const Change& change)
{
    QHash<const QJsonObject*, QByteArray> serialised;
    for (Channel* channel : m_channels.all()) {
        if (channel->bindings.isEmpty() || !change.visibleTo(channel->role, channel->identity))
            continue;
        QJsonArray ids;
        for (const Binding& binding : std::as_const(channel->bindings)) {
            if (binding.matches(change) && !ids.contains(binding.id))
                ids.append(binding.id);
        }
        if (ids.isEmpty())
            continue;
        const QJsonObject& data = change.dataFor(channel->role);
        QByteArray& json = serialised[&data];
        if (json.isEmpty())
            json = QJsonDocument(data).toJson(QJsonDocument::Compact);
        m_sockets.pushJson(channel, u"postgres_changes"_s,
                           "{\"ids\":" + QJsonDocument(ids).toJson(QJsonDocument::Compact) +
                               ",\"data\":" + json + '}');
    }
}

} // namespace realtime
