/*
 * Connects websocket clients to each other and to changes committed in the database. Frames arrive
 * from the sockets in onText and onBinary, which answer them or pass them to joins, broadcast or
 * presence by event and topic. Changes come the other way, from the feed that start() sets up,
 * through delivery and then an access recheck. While a channel is held for such a check, its
 * broadcast and presence pushes are parked, and release() replays them. afterChange lets a caller
 * wait until a change has gone through that path.
 */
#include "realtime_server.h"

#include "realtime_broadcast.h"
#include "realtime_changes.h"
#include "realtime_channels.h"
#include "realtime_delivery.h"
#include "realtime_joins.h"
#include "realtime_pg.h"
#include "realtime_presence.h"
#include "realtime_protocol.h"
#include "realtime_sockets.h"

#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <QWebSocket>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using realtime::Change;
using realtime::Channel;
using realtime::Connection;
using realtime::Frame;
using realtime::kTopicPrefix;
using realtime::Serializer;

namespace {

constexpr auto kNotifyChannel = "local_realtime_outbox"_L1;
// How long a write that may end someone's access waits for its change to be handled before
// every subscriber who might have lost access is checked again instead (afterChange).
constexpr int kActWithinMs = 2000;

// An empty topic stays empty because callers read it as every socket, and a topic that already has
// the prefix does not get it twice.
QString wireTopic(const QString& topic)
{
    return topic.isEmpty() || topic.startsWith(kTopicPrefix) ? topic : kTopicPrefix + topic;
}

} // namespace

// Owns the pieces and hands each frame to the one that answers it. The sockets own the
// connections, each connection its channels; the index, presence, broadcast, delivery and
// joins only point at them.
struct RealtimeServer::Private
{
    Private(RealtimeServer* q, Options options)
        : pg(options.pgConnInfo, kNotifyChannel),
          sockets(
              q, options.jwtSecret, options.idleTimeoutMs,
              {options.maxSocketsPerAddress, options.maxSocketsPerUser,
               options.maxInboundBytesPerAddress, options.maxOutboundBytesPerAddress},
              {[this](Connection* connection, const QString& text) { onText(connection, text); },
               [this](Connection* connection, const QByteArray& data) {
                   onBinary(connection, data);
               },
               [this](Connection* connection) {
                   // Removing a channel takes its entry out of this map, so each pass starts again
                   // from begin() rather than advancing an iterator that is no longer valid.
                   while (!connection->channels.empty())
                       removeChannel(connection->channels.begin()->second.get());
               }}),
          presence(sockets, channels), broadcast(sockets, channels), delivery(sockets, channels),
          joins({q, options.jwtSecret, pg, sockets, channels, presence,
                 [this](Channel* channel) { removeChannel(channel); },
                 [this](Channel* channel) { release(channel); }})
    {
    }

    // Members are built in this order and destroyed in reverse. The feed keeps a pointer to pg,
    // and the pieces below sockets are given sockets and channels, so what is pointed at must stay
    // declared above what points at it.
    realtime::PgListener pg;
    // Null until start(), so code that can run earlier has to test it.
    std::unique_ptr<realtime::ChangeFeed> feed;
    realtime::ChannelIndex channels;
    realtime::Sockets sockets;
    realtime::Presence presence;
    realtime::Broadcast broadcast;
    realtime::Delivery delivery;
    realtime::Joins joins;
    bool heartbeatPaused = false;
    QSet<QString> heartbeatPausedTopics;

    // Heartbeats belong to the connection, not to a channel, so one paused topic among those
    // joined silences the whole socket.
    bool heartbeatPausedFor(const Connection* connection) const
    {
        if (heartbeatPaused)
            return true;
        for (const auto& [topic, channel] : connection->channels)
            if (heartbeatPausedTopics.contains(topic))
                return true;
        return false;
    }

    void removeChannel(Channel* channel)
    {
        // Copied first, as the channel must not be read once channels.remove has run, and presence
        // is told only after that.
        const QString topic = channel->topic;
        const std::optional<QJsonObject> meta = channel->presenceMeta;
        const QString key = channel->presenceKey;
        // Gives back one use of the user. With two channels acting as the same user, the first
        // removal takes the connection's count from 2 to 1 and the socket still counts towards the
        // user's cap; the second takes it to 0 and frees the place.
        sockets.stopActingAs(channel->connection, channel->user);
        channels.remove(channel);
        if (meta)
            presence.left(topic, key, *meta);
    }

    // What a held channel was sent goes out, then what it sent is handled, in order.
    void release(Channel* channel)
    {
        // The serial outlives the pointer: if the channel is gone when the next push comes up,
        // find returns null and the remaining pushes are dropped. Nothing here clears
        // channel->holding, and while it is set onText goes on parking new pushes.
        const quint64 serial = channel->serial;
        for (const Channel::HeldPush& push : sockets.releaseHeld(channel)) {
            Channel* current = channels.find(serial);
            if (!current)
                return;
            if (push.binary)
                broadcast.relayBinary(current->connection, *push.binary);
            else
                handlePush(current, push.frame);
        }
    }

    // Whatever is not a broadcast is taken for presence, so callers must pass only these two
    // events, as onText does before it handles or holds a frame.
    void handlePush(Channel* channel, const Frame& frame)
    {
        if (frame.event == "broadcast"_L1)
            broadcast.relayText(channel, frame);
        else
            presence.handle(channel, frame);
    }

    void onText(Connection* connection, const QString& text)
    {
        // Restarted when a frame is handled, not when it is read, and even for a malformed frame
        // or a heartbeat left unanswered.
        connection->idleTimer.start();
        Frame frame;
        QString error;
        if (!decodeFrame(connection->serializer, text, &frame, &error)) {
            // Without a topic there is nothing to address an error reply to, so the socket is
            // closed. That destroys the connection, which must not be used afterwards.
            if (frame.topic.isEmpty())
                sockets.close(connection->socket, QWebSocketProtocol::CloseCodeWrongDatatype,
                              u"malformed frame: "_s + error);
            else
                sockets.replyError(connection, frame, error);
            return;
        }
        if (frame.topic == "phoenix"_L1) {
            if (frame.event != "heartbeat"_L1)
                sockets.replyError(connection, frame, u"unknown event"_s);
            else if (!heartbeatPausedFor(connection))
                sockets.reply(connection, frame, u"ok"_s);
            return;
        }
        if (frame.event == "phx_join"_L1) {
            joins.join(connection, frame);
            return;
        }
        const auto it = connection->channels.find(frame.topic);
        if (it == connection->channels.end()) {
            sockets.replyError(connection, frame, u"unmatched topic"_s);
            return;
        }
        Channel* channel = it->second.get();
        if (frame.event == "broadcast"_L1 || frame.event == "presence"_L1) {
            // Held text counts two bytes per UTF-16 unit, so 1000 units add 2000 bytes to the
            // channel's heldBytes. Frames held in the other direction share that total, and
            // passing its limit closes the socket.
            if (channel->holding)
                sockets.holdPush(channel, {frame, std::nullopt}, text.size() * 2);
            else
                handlePush(channel, frame);
        } else if (frame.event == "access_token"_L1) {
            // Handled even while the channel is held, as is a leave; neither waits for the check.
            joins.accessToken(channel, frame);
        } else if (frame.event == "phx_leave"_L1) {
            // Pushes still parked on the channel are discarded with it.
            sockets.reply(connection, frame, u"ok"_s);
            removeChannel(channel);
        } else {
            sockets.replyError(connection, frame, u"unknown event"_s);
        }
    }

    // Binary frames exist only in 2.0.0, for broadcasts.
    void onBinary(Connection* connection, const QByteArray& data)
    {
        connection->idleTimer.start();
        realtime::UserBroadcast message;
        QString error;
        // For another serializer the decoder is not run and error stays empty, which selects the
        // general reason below.
        if (connection->serializer != Serializer::V2 ||
            !realtime::decodeUserBroadcastPush(data, &message, &error)) {
            sockets.close(connection->socket, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                          error.isEmpty() ? u"binary frames are not supported"_s : error);
            return;
        }
        // A topic that is not joined gets no error reply here; the message goes to relayBinary
        // with its connection.
        const auto it = connection->channels.find(message.topic);
        if (it != connection->channels.end() && it->second->holding)
            sockets.holdPush(it->second.get(), {Frame{}, message}, data.size());
        else
            broadcast.relayBinary(connection, message);
    }
};

RealtimeServer::RealtimeServer(Options options, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this, std::move(options)))
{
}

// Defined here because unique_ptr needs the complete Private to delete it.
RealtimeServer::~RealtimeServer() = default;

bool RealtimeServer::start(QString* error)
{
    d->feed = std::make_unique<realtime::ChangeFeed>(
        &d->pg, [this](const Change& change) { return d->delivery.subscriberIdentities(change); },
        [this](const Change& change) {
            // Session changes are the server's own signal, not for subscribers.
            if (change.schema == "auth"_L1) {
                d->joins.closeEndedSessions(change);
                return;
            }
            // Delivered before the recheck, which can put channels on hold; the other way round,
            // this change could wait behind the checks it sets off itself.
            d->delivery.deliver(change);
            d->joins.recheckAccess(change);
        });
    if (!d->pg.open(error))
        return false;
    d->feed->start();
    return true;
}

void RealtimeServer::afterChange(qint64 outboxId, std::function<void()> done)
{
    if (!d->feed) {
        done();
        return;
    }
    // Shared by the feed's callback and the timer. The function is emptied before it is called, so
    // whichever comes second finds nothing to run. If the change is handled after 300 ms, done
    // runs then and the timer does nothing at 2000 ms.
    auto pending = std::make_shared<std::function<void()>>(std::move(done));
    const auto once = [pending] {
        if (*pending)
            std::exchange(*pending, nullptr)();
    };
    d->feed->whenHandled(outboxId, once);
    // Already empty when whenHandled called back at once, so no timer is needed.
    if (!*pending)
        return;
    // The database connection is lost, or the server is far behind: whoever might have lost
    // access is checked again before anything more reaches them.
    QTimer::singleShot(kActWithinMs, this, [this, pending, once] {
        if (!*pending)
            return;
        qWarning("[Realtime] a change was not handled in time; checking every subscriber of a "
                 "community or mini chat again");
        // Must come before once(), so that the checks have begun when the caller goes on.
        d->joins.recheckAll();
        once();
    });
}

void RealtimeServer::acceptSocket(QWebSocket* socket)
{
    d->sockets.accept(socket);
}

void RealtimeServer::dropSockets(const QString& topic)
{
    // joinedTo returns its own list, so removing connections while walking it is fine. The socket
    // object stays valid through abort(), as its disconnected handler only schedules the deletion.
    for (QWebSocket* socket : d->sockets.joinedTo(wireTopic(topic))) {
        d->sockets.remove(socket);
        socket->abort();
    }
}

void RealtimeServer::setHeartbeatPaused(bool paused, const QString& topic)
{
    // Changes only the general switch: topics paused by name stay paused until they are resumed by
    // name.
    if (topic.isEmpty()) {
        d->heartbeatPaused = paused;
        return;
    }
    if (paused)
        d->heartbeatPausedTopics.insert(wireTopic(topic));
    else
        d->heartbeatPausedTopics.remove(wireTopic(topic));
}

void RealtimeServer::setDatabaseDelay(int ms)
{
    d->pg.setQueryDelay(ms);
}

void RealtimeServer::setChangeDelay(int ms)
{
    // Before start() there is no feed and the delay is not remembered.
    if (d->feed)
        d->feed->setNotificationDelay(ms);
}

void RealtimeServer::setCheckAnswerDelay(int ms)
{
    d->pg.setSocketAnswerDelay(ms);
}

void RealtimeServer::injectSystemError(const QString& topic, const QString& message)
{
    // System pushes are not parked, so a held channel gets the error at once, and it stays joined.
    for (Channel* channel : d->channels.members(wireTopic(topic)))
        d->sockets.pushSystem(channel, u"postgres_changes"_s, u"error"_s, message);
}
