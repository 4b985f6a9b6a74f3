#include "realtime_presence.h"

#include "realtime_sockets.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace realtime {

namespace {

// A tracked presence record is copied into every member's state and diffs.
constexpr qsizetype kMaxPresenceBytes = 8 * 1024;

QJsonObject presenceEntry(const QString& key, const QJsonObject& meta)
{
    return QJsonObject{{key, QJsonObject{{"metas"_L1, QJsonArray{meta}}}}};
}

} // namespace

Presence::Presence(Sockets& sockets, const ChannelIndex& channels)
    : m_sockets(sockets), m_channels(channels)
{
}

void Presence::handle(Channel* channel, const Frame& frame)
{
    const QString event = frame.payload.value("event"_L1).toString();
    if (event != "track"_L1 && event != "untrack"_L1) {
        m_sockets.replyError(channel->connection, frame,
                             u"presence event must be track or untrack"_s);
        return;
    }
    if (event == "track"_L1 && QJsonDocument(frame.payload.value("payload"_L1).toObject())
                                       .toJson(QJsonDocument::Compact)
                                       .size() > kMaxPresenceBytes) {
        m_sockets.replyError(channel->connection, frame,
                             u"presence payload is larger than %1 bytes"_s.arg(kMaxPresenceBytes));
        return;
    }
    m_sockets.reply(channel->connection, frame, u"ok"_s);
    QJsonObject joins;
    QJsonObject leaves;
    if (channel->presenceMeta)
        leaves = presenceEntry(channel->presenceKey, *channel->presenceMeta);
    if (event == "track"_L1) {
        if (!channel->presenceStateSent)
            sendState(channel);
        QJsonObject meta = frame.payload.value("payload"_L1).toObject();
        meta.insert("phx_ref"_L1, QString::number(m_nextRef++));
        channel->presenceMeta = meta;
        joins = presenceEntry(channel->presenceKey, meta);
    } else {
        channel->presenceMeta.reset();
    }
    if (!joins.isEmpty() || !leaves.isEmpty())
        pushDiff(channel->topic, joins, leaves);
}

void Presence::sendState(Channel* channel)
{
    QJsonObject state;
    for (const Channel* member : m_channels.members(channel->topic)) {
        if (!member->presenceMeta)
            continue;
        QJsonObject entry = state.value(member->presenceKey).toObject();
        QJsonArray metas = entry.value("metas"_L1).toArray();
        metas.append(*member->presenceMeta);
        entry.insert("metas"_L1, metas);
        state.insert(member->presenceKey, entry);
    }
    m_sockets.push(channel, u"presence_state"_s, state);
    channel->presenceStateSent = true;
}

void Presence::left(const QString& topic, const QString& key, const QJsonObject& meta)
{
    pushDiff(topic, {}, presenceEntry(key, meta));
}

// Goes to the members that asked for presence (they have had a presence_state).
void Presence::pushDiff(const QString& topic, const QJsonObject& joins, const QJsonObject& leaves)
{
    const QByteArray diff = QJsonDocument(QJsonObject{{"joins"_L1, joins}, {"leaves"_L1, leaves}})
                                .toJson(QJsonDocument::Compact);
    for (Channel* member : m_channels.members(topic)) {
        if (member->presenceStateSent)
            m_sockets.pushJson(member, u"presence_diff"_s, diff);
    }
}

} // namespace realtime
