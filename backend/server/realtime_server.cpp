#include "realtime_server.h"

#include "realtime_access.h"
#include "realtime_changes.h"
#include "realtime_pg.h"
#include "realtime_protocol.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using realtime::Binding;
using realtime::Change;
using realtime::Frame;
using realtime::kTopicPrefix;
using realtime::Serializer;
using realtime::Token;
using realtime::verifyToken;

namespace {

constexpr auto kNotifyChannel = "local_realtime_outbox"_L1;
// Sockets that do not answer a close frame are cut after this.
constexpr int kCloseGraceMs = 2000;
// What one socket may cost the others: its largest frame, how many channels it holds, and
// how fast it may join (a bucket of kJoinBurst joins refilled at kJoinsPerSecond).
constexpr quint64 kMaxMessageBytes = 1024 * 1024;
constexpr std::size_t kMaxChannelsPerSocket = 100;
constexpr double kJoinBurst = 50;
constexpr double kJoinsPerSecond = 25;
// A tracked presence record and its key are copied into every member's state and diffs.
constexpr qsizetype kMaxPresenceBytes = 8 * 1024;
constexpr qsizetype kMaxPresenceKeyChars = 256;
// Frames queued for a socket that does not read; past this it is closed rather than buffered.
constexpr qint64 kMaxPendingBytes = 8 * 1024 * 1024;
// After sockets close, freed memory goes back to the system once things are quiet.
constexpr int kTrimDelayMs = 1000;

// For each {schema, table}: whether the table exists, and its column names.
constexpr auto kDescribeTablesSql = R"(
SELECT c.oid IS NOT NULL,
       coalesce((SELECT json_agg(a.attname) FROM pg_attribute a
                  WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '[]')
  FROM json_array_elements($1::json) WITH ORDINALITY AS b(entry, ord)
  LEFT JOIN pg_class c
    ON c.oid = to_regclass(format('%I.%I', b.entry->>'schema', b.entry->>'table'))
 ORDER BY b.ord)"_L1;

struct Connection;

struct Channel
{
    quint64 serial = 0;
    Connection* connection = nullptr;
    QString topic;
    QJsonValue joinRef;
    QString role;
    QString identity;        // role and claims, as sent to local_realtime.row_visibility
    QJsonObject claims;      // of its token, for checking the topic again
    quint64 tokenPushes = 0; // access_token pushes so far; only the latest one takes effect
    bool broadcastSelf = false;
    bool broadcastAck = false;
    QString presenceKey;
    bool presenceStateSent = false;
    std::optional<QJsonObject> presenceMeta; // the tracked meta, with its phx_ref
    QList<Binding> bindings;
    QTimer expiryTimer;
};

struct Connection
{
    QWebSocket* socket = nullptr;
    Serializer serializer = Serializer::V1;
    QString role;         // of the apikey
    QJsonObject claims;   // of the apikey
    qint64 expiresAt = 0; // of the apikey, seconds since the epoch; 0 = never
    QTimer idleTimer;
    std::map<QString, std::unique_ptr<Channel>> channels; // by topic
    bool overflowed = false; // its send buffer passed kMaxPendingBytes; closing
    double joinAllowance = kJoinBurst;
    qint64 joinAllowanceAt = 0; // ms since the epoch the allowance was last topped up

    // Takes one join from the bucket; false when the socket joins too fast.
    bool takeJoin()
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
};

QJsonObject presenceEntry(const QString& key, const QJsonObject& meta)
{
    return QJsonObject{{key, QJsonObject{{"metas"_L1, QJsonArray{meta}}}}};
}

} // namespace

struct RealtimeServer::Private
{
    RealtimeServer* q;
    Options options;
    std::unique_ptr<realtime::PgListener> pg;
    std::unique_ptr<realtime::ChangeFeed> feed;
    std::map<QWebSocket*, std::unique_ptr<Connection>> connections;
    QHash<quint64, Channel*> channels; // every joined channel, by serial
    QHash<QString, QList<Channel*>> topics;
    quint64 nextSerial = 1;
    quint64 nextPresenceRef = 1;
    bool heartbeatPaused = false;
    QSet<QString> heartbeatPausedTopics;
    QTimer pruneTimer;
    QTimer trimTimer;

    void send(Connection* connection, const Frame& frame)
    {
        sendText(connection, encodeFrame(connection->serializer, frame));
    }

    void sendText(Connection* connection, const QString& text)
    {
        if (connection->overflowed)
            return;
        connection->socket->sendTextMessage(text);
        checkBacklog(connection);
    }

    void sendBinary(Connection* connection, const QByteArray& data)
    {
        if (connection->overflowed)
            return;
        connection->socket->sendBinaryMessage(data);
        checkBacklog(connection);
    }

    // A socket that does not read its frames is closed: its queue would otherwise grow with
    // every event of its topics. Closing is queued, as the caller may be walking the channels.
    void checkBacklog(Connection* connection)
    {
        if (connection->socket->bytesToWrite() <= kMaxPendingBytes)
            return;
        connection->overflowed = true;
        const QPointer<QWebSocket> socket = connection->socket;
        QMetaObject::invokeMethod(
            q,
            [this, socket] {
                if (!socket)
                    return;
                qInfo().noquote() << "[Realtime] closing a socket that does not read";
                removeConnection(socket);
                socket->abort();
            },
            Qt::QueuedConnection);
    }

    // Hands the heap freed by closed sockets back to the system.
    void scheduleTrim()
    {
        if (!trimTimer.isActive())
            trimTimer.start(kTrimDelayMs);
    }

    void reply(Connection* connection, const Frame& request, const QString& status,
               const QJsonObject& response = {})
    {
        send(connection, Frame{request.joinRef, request.ref, request.topic, u"phx_reply"_s,
                               QJsonObject{{"status"_L1, status}, {"response"_L1, response}}});
    }

    void replyError(Connection* connection, const Frame& request, const QString& reason)
    {
        reply(connection, request, u"error"_s, QJsonObject{{"reason"_L1, reason}});
    }

    void push(Channel* channel, const QString& event, const QJsonObject& payload)
    {
        send(channel->connection,
             Frame{channel->joinRef, QJsonValue::Null, channel->topic, event, payload});
    }

    // A push whose payload is already serialised, for fan-out to many members.
    void pushJson(Channel* channel, const QString& event, const QByteArray& payloadJson)
    {
        sendText(channel->connection,
                 encodeFrame(channel->connection->serializer,
                             Frame{channel->joinRef, QJsonValue::Null, channel->topic, event, {}},
                             payloadJson));
    }

    void pushSystem(Channel* channel, const QString& extension, const QString& status,
                    const QString& message)
    {
        push(channel, u"system"_s,
             QJsonObject{{"extension"_L1, extension},
                         {"status"_L1, status},
                         {"message"_L1, message},
                         {"channel"_L1, channel->topic.mid(kTopicPrefix.size())}});
    }

    void reject(QWebSocket* socket, const QString& reason)
    {
        qInfo().noquote() << "[Realtime] connection refused:" << reason;
        socket->setParent(q);
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
        QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
    }

    void accept(QWebSocket* socket)
    {
        const QUrlQuery query(socket->requestUrl());
        QString apikey = query.queryItemValue(u"apikey"_s, QUrl::FullyDecoded);
        if (apikey.isEmpty())
            apikey = QString::fromUtf8(socket->request().rawHeader("x-api-key"));
        if (apikey.isEmpty()) {
            reject(socket, u"missing apikey"_s);
            return;
        }
        QString error;
        const std::optional<Token> key = verifyToken(apikey, options.jwtSecret, &error);
        if (!key) {
            reject(socket, error);
            return;
        }
        const std::optional<Serializer> serializer =
            realtime::serializerForVersion(query.queryItemValue(u"vsn"_s));
        if (!serializer) {
            reject(socket, u"unsupported vsn"_s);
            return;
        }

        socket->setParent(q);
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->serializer = *serializer;
        connection->role = key->role;
        connection->claims = key->claims;
        connection->expiresAt = key->expiresAt;
        connection->idleTimer.setSingleShot(true);
        connection->idleTimer.setInterval(options.idleTimeoutMs);
        // Closing from inside the timer's own signal would destroy the timer there; queue it.
        QObject::connect(&connection->idleTimer, &QTimer::timeout, q, [this, socket] {
            QMetaObject::invokeMethod(
                q,
                [this, socket] {
                    closeConnection(socket, QWebSocketProtocol::CloseCodeGoingAway,
                                    u"idle timeout"_s);
                },
                Qt::QueuedConnection);
        });
        connection->idleTimer.start();

        QObject::connect(socket, &QWebSocket::textMessageReceived, q,
                         [this, socket](const QString& text) {
                             const auto it = connections.find(socket);
                             if (it != connections.end())
                                 onText(it->second.get(), text);
                         });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, q,
                         [this, socket](const QByteArray& data) {
                             const auto it = connections.find(socket);
                             if (it != connections.end())
                                 onBinary(it->second.get(), data);
                         });
        QObject::connect(socket, &QWebSocket::disconnected, q, [this, socket] {
            removeConnection(socket);
            socket->deleteLater();
        });
        connections.emplace(socket, std::move(connection));
    }

    bool heartbeatPausedFor(const Connection* connection) const
    {
        if (heartbeatPaused)
            return true;
        for (const auto& [topic, channel] : connection->channels)
            if (heartbeatPausedTopics.contains(topic))
                return true;
        return false;
    }

    // Forgets the socket and its channels; the socket itself is deleted once it disconnects.
    void removeConnection(QWebSocket* socket)
    {
        const auto it = connections.find(socket);
        if (it == connections.end())
            return;
        Connection* connection = it->second.get();
        while (!connection->channels.empty())
            removeChannel(connection->channels.begin()->second.get());
        connections.erase(it);
        scheduleTrim();
    }

    void closeConnection(QWebSocket* socket, QWebSocketProtocol::CloseCode code,
                         const QString& reason)
    {
        if (connections.count(socket) == 0)
            return;
        removeConnection(socket);
        socket->close(code, reason);
        QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
    }

    void onText(Connection* connection, const QString& text)
    {
        connection->idleTimer.start();
        Frame frame;
        QString error;
        if (!decodeFrame(connection->serializer, text, &frame, &error)) {
            if (frame.topic.isEmpty())
                closeConnection(connection->socket, QWebSocketProtocol::CloseCodeWrongDatatype,
                                u"malformed frame: "_s + error);
            else
                replyError(connection, frame, error);
            return;
        }
        if (frame.topic == "phoenix"_L1) {
            if (frame.event != "heartbeat"_L1)
                replyError(connection, frame, u"unknown event"_s);
            else if (!heartbeatPausedFor(connection))
                reply(connection, frame, u"ok"_s);
            return;
        }
        if (frame.event == "phx_join"_L1) {
            join(connection, frame);
            return;
        }
        const auto it = connection->channels.find(frame.topic);
        if (it == connection->channels.end()) {
            replyError(connection, frame, u"unmatched topic"_s);
            return;
        }
        Channel* channel = it->second.get();
        if (frame.event == "broadcast"_L1) {
            relayBroadcast(channel, &frame.payload, nullptr);
            if (channel->broadcastAck)
                reply(connection, frame, u"ok"_s);
        } else if (frame.event == "presence"_L1) {
            presence(channel, frame);
        } else if (frame.event == "access_token"_L1) {
            accessToken(channel, frame);
        } else if (frame.event == "phx_leave"_L1) {
            reply(connection, frame, u"ok"_s);
            removeChannel(channel);
        } else {
            replyError(connection, frame, u"unknown event"_s);
        }
    }

    // Binary frames exist only in 2.0.0, for broadcasts.
    void onBinary(Connection* connection, const QByteArray& data)
    {
        connection->idleTimer.start();
        realtime::UserBroadcast message;
        QString error;
        if (connection->serializer != Serializer::V2 ||
            !realtime::decodeUserBroadcastPush(data, &message, &error)) {
            closeConnection(connection->socket, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                            error.isEmpty() ? u"binary frames are not supported"_s : error);
            return;
        }
        const Frame request{message.joinRef.isEmpty() ? QJsonValue() : QJsonValue(message.joinRef),
                            message.ref.isEmpty() ? QJsonValue() : QJsonValue(message.ref),
                            message.topic,
                            u"broadcast"_s,
                            {}};
        const auto it = connection->channels.find(message.topic);
        if (it == connection->channels.end()) {
            replyError(connection, request, u"unmatched topic"_s);
            return;
        }
        const std::optional<QJsonObject> payload = realtime::userBroadcastPayload(message);
        if (message.jsonPayload && !payload) {
            replyError(connection, request, u"payload is not valid JSON"_s);
            return;
        }
        relayBroadcast(it->second.get(), payload ? &*payload : nullptr, &message);
        if (it->second->broadcastAck)
            reply(connection, request, u"ok"_s);
    }

    void join(Connection* connection, const Frame& frame)
    {
        if (!frame.topic.startsWith(kTopicPrefix) || frame.topic.size() == kTopicPrefix.size()) {
            replyError(connection, frame, u"unmatched topic"_s);
            return;
        }
        if (!connection->takeJoin()) {
            replyError(connection, frame, u"too many joins per second"_s);
            return;
        }
        if (connection->channels.size() >= kMaxChannelsPerSocket &&
            connection->channels.count(frame.topic) == 0) {
            replyError(connection, frame, u"too many channels"_s);
            return;
        }
        Token token{connection->role, connection->expiresAt, connection->claims};
        QString error;
        const QString accessToken = frame.payload.value("access_token"_L1).toString();
        if (!accessToken.isEmpty()) {
            const std::optional<Token> verified =
                verifyToken(accessToken, options.jwtSecret, &error);
            if (!verified) {
                replyError(connection, frame, error);
                return;
            }
            token = *verified;
        }
        const QPointer<QWebSocket> socket = connection->socket;
        authorize(token, frame.topic, [this, socket, frame, token](const QString& error) {
            const auto it = connections.find(socket.data());
            if (!socket || it == connections.end())
                return;
            if (!error.isEmpty())
                replyError(it->second.get(), frame, error);
            else
                openChannel(it->second.get(), frame, token);
        });
    }

    // The session check, then whether the subscriber may read what the topic carries
    // (local_realtime.may_join_topic).
    void authorize(const Token& token, const QString& topic,
                   const std::function<void(const QString&)>& done)
    {
        checkSession(token, [this, token, topic, done](const QString& error) {
            if (!error.isEmpty()) {
                done(error);
                return;
            }
            const QString name = topic.mid(kTopicPrefix.size());
            const QString claims =
                QString::fromUtf8(QJsonDocument(token.claims).toJson(QJsonDocument::Compact));
            pg->query(u"SELECT local_realtime.may_join_topic($1, $2, $3::jsonb)"_s,
                      {name, token.role, claims},
                      [done, name](const realtime::PgListener::Rows& rows, const QString& error) {
                          if (!error.isEmpty())
                              done(u"Unable to check the topic's access"_s);
                          else if (rows.isEmpty() || rows.at(0).at(0) != "t"_L1)
                              done(u"Unauthorized: You do not have permissions to read from "
                                   "this Channel topic: "_s +
                                   name);
                          else
                              done({});
                      });
        });
    }

    // The token's session (when it names one) must not have been revoked: a token outlives
    // its session until it expires, and a signed-out or revoked session must not keep joining.
    void checkSession(const Token& token, const std::function<void(const QString&)>& done)
    {
        const QString sessionId = token.claims.value("session_id"_L1).toString();
        if (sessionId.isEmpty()) {
            done({});
            return;
        }
        pg->query(
            u"SELECT EXISTS (SELECT 1 FROM auth.sessions WHERE id = $1 AND revoked_at IS NULL)"_s,
            {sessionId}, [done](const realtime::PgListener::Rows& rows, const QString& error) {
                if (!error.isEmpty())
                    done(u"Unable to check the session"_s);
                else if (rows.isEmpty() || rows.at(0).at(0) != "t"_L1)
                    done(u"Invalid token: the session has ended"_s);
                else
                    done({});
            });
    }

    void openChannel(Connection* connection, const Frame& frame, const Token& token)
    {
        QString error;
        const QJsonObject config = frame.payload.value("config"_L1).toObject();
        QList<Binding> bindings;
        if (!realtime::parseBindings(config.value("postgres_changes"_L1), &bindings, &error)) {
            replyError(connection, frame, error);
            return;
        }
        const QJsonObject presenceConfig = config.value("presence"_L1).toObject();
        if (presenceConfig.value("key"_L1).toString().size() > kMaxPresenceKeyChars) {
            replyError(connection, frame,
                       u"presence key is longer than %1 characters"_s.arg(kMaxPresenceKeyChars));
            return;
        }
        // A second join on a topic replaces the first, as after a rejoin.
        if (const auto it = connection->channels.find(frame.topic);
            it != connection->channels.end())
            removeChannel(it->second.get());

        auto owned = std::make_unique<Channel>();
        Channel* channel = owned.get();
        channel->serial = nextSerial++;
        channel->connection = connection;
        channel->topic = frame.topic;
        channel->joinRef = frame.joinRef;
        channel->role = token.role;
        channel->identity = token.identity();
        channel->claims = token.claims;
        const QJsonObject broadcastConfig = config.value("broadcast"_L1).toObject();
        channel->broadcastSelf = broadcastConfig.value("self"_L1).toBool();
        channel->broadcastAck = broadcastConfig.value("ack"_L1).toBool();
        channel->presenceKey = presenceConfig.value("key"_L1).toString();
        if (channel->presenceKey.isEmpty())
            channel->presenceKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        channel->bindings = std::move(bindings);
        channel->expiryTimer.setSingleShot(true);
        const quint64 serial = channel->serial;
        QObject::connect(&channel->expiryTimer, &QTimer::timeout, q, [this, serial] {
            QMetaObject::invokeMethod(
                q,
                [this, serial] {
                    if (Channel* expired = channels.value(serial))
                        shutDownChannel(expired, u"Token has expired"_s);
                },
                Qt::QueuedConnection);
        });
        connection->channels.emplace(frame.topic, std::move(owned));
        channels.insert(serial, channel);
        topics[channel->topic].append(channel);

        QJsonArray replyBindings;
        for (const Binding& binding : std::as_const(channel->bindings)) {
            QJsonObject entry = binding.params;
            entry.insert("id"_L1, binding.id);
            replyBindings.append(entry);
        }
        reply(connection, frame, u"ok"_s, QJsonObject{{"postgres_changes"_L1, replyBindings}});
        if (presenceConfig.value("enabled"_L1).toBool())
            sendPresenceState(channel);
        if (!channel->bindings.isEmpty())
            validateBindings(channel);
        armTokenExpiry(channel, token.expiresAt);
    }

    void armTokenExpiry(Channel* channel, qint64 expiresAt)
    {
        channel->expiryTimer.stop();
        if (expiresAt <= 0)
            return;
        const qint64 remainingMs = expiresAt * 1000 - QDateTime::currentMSecsSinceEpoch();
        // Long-lived keys outlast any timer; they are checked again on the next join.
        if (remainingMs < std::numeric_limits<int>::max())
            channel->expiryTimer.start(int(std::max<qint64>(remainingMs, 0)));
    }

    // Sends "Subscribed to PostgreSQL" once the bound tables and filter columns are known to
    // exist, or a system error naming what does not.
    void validateBindings(Channel* channel)
    {
        QJsonArray tables;
        QList<Binding> concrete;
        for (const Binding& binding : std::as_const(channel->bindings)) {
            if (binding.table.isEmpty() || binding.schema == "*"_L1)
                continue;
            tables.append(QJsonObject{{"schema"_L1, binding.schema}, {"table"_L1, binding.table}});
            concrete.append(binding);
        }
        const quint64 serial = channel->serial;
        const QString json =
            QString::fromUtf8(QJsonDocument(tables).toJson(QJsonDocument::Compact));
        pg->query(
            kDescribeTablesSql, {json},
            [this, serial, concrete](const realtime::PgListener::Rows& rows, const QString& error) {
                Channel* channel = channels.value(serial);
                if (!channel)
                    return;
                QStringList problems;
                if (!error.isEmpty())
                    problems.append(error);
                for (qsizetype i = 0; i < rows.size() && i < concrete.size(); ++i) {
                    const Binding& binding = concrete.at(i);
                    const QString name = binding.schema + u'.' + binding.table;
                    if (rows.at(i).at(0) != "t"_L1) {
                        problems.append(u"table %1 does not exist"_s.arg(name));
                        continue;
                    }
                    const QJsonArray columns =
                        QJsonDocument::fromJson(rows.at(i).at(1).toUtf8()).array();
                    if (binding.filter && !columns.contains(binding.filter->column))
                        problems.append(
                            u"column %1 does not exist on %2"_s.arg(binding.filter->column, name));
                }
                if (problems.isEmpty())
                    pushSystem(channel, u"postgres_changes"_s, u"ok"_s,
                               u"Subscribed to PostgreSQL"_s);
                else
                    pushSystem(channel, u"postgres_changes"_s, u"error"_s,
                               u"Unable to subscribe to changes with given parameters: "_s +
                                   problems.join(u"; "_s));
            });
    }

    void removeChannel(Channel* channel)
    {
        const QString topic = channel->topic;
        const std::optional<QJsonObject> meta = channel->presenceMeta;
        const QString key = channel->presenceKey;
        channels.remove(channel->serial);
        QList<Channel*>& members = topics[topic];
        members.removeOne(channel);
        if (members.isEmpty())
            topics.remove(topic);
        channel->connection->channels.erase(topic); // destroys the channel
        if (meta)
            pushPresenceDiff(topic, {}, presenceEntry(key, *meta));
    }

    void shutDownChannel(Channel* channel, const QString& message)
    {
        pushSystem(channel, u"system"_s, u"error"_s, message);
        send(channel->connection, Frame{channel->joinRef, channel->joinRef, channel->topic,
                                        u"phx_close"_s, QJsonObject{}});
        removeChannel(channel);
    }

    // Relays a broadcast to the topic's members in their own wire format: 2.0.0 members get a
    // binary broadcast as binary; everyone else gets the JSON form. An opaque binary payload has
    // no JSON form and so does not reach 1.0.0 members.
    void relayBroadcast(Channel* channel, const QJsonObject* payload,
                        const realtime::UserBroadcast* binary)
    {
        std::optional<QByteArray> encoded;
        std::optional<QByteArray> json;
        const QList<Channel*> members = topics.value(channel->topic);
        for (Channel* member : members) {
            if (member == channel && !channel->broadcastSelf)
                continue;
            if (binary && member->connection->serializer == Serializer::V2) {
                if (!encoded)
                    encoded = realtime::encodeUserBroadcast(*binary);
                sendBinary(member->connection, *encoded);
            } else if (payload) {
                if (!json)
                    json = QJsonDocument(*payload).toJson(QJsonDocument::Compact);
                pushJson(member, u"broadcast"_s, *json);
            }
        }
    }

    void presence(Channel* channel, const Frame& frame)
    {
        const QString event = frame.payload.value("event"_L1).toString();
        if (event != "track"_L1 && event != "untrack"_L1) {
            replyError(channel->connection, frame, u"presence event must be track or untrack"_s);
            return;
        }
        if (event == "track"_L1 && QJsonDocument(frame.payload.value("payload"_L1).toObject())
                                           .toJson(QJsonDocument::Compact)
                                           .size() > kMaxPresenceBytes) {
            replyError(channel->connection, frame,
                       u"presence payload is larger than %1 bytes"_s.arg(kMaxPresenceBytes));
            return;
        }
        reply(channel->connection, frame, u"ok"_s);
        QJsonObject joins;
        QJsonObject leaves;
        if (channel->presenceMeta)
            leaves = presenceEntry(channel->presenceKey, *channel->presenceMeta);
        if (event == "track"_L1) {
            if (!channel->presenceStateSent)
                sendPresenceState(channel);
            QJsonObject meta = frame.payload.value("payload"_L1).toObject();
            meta.insert("phx_ref"_L1, QString::number(nextPresenceRef++));
            channel->presenceMeta = meta;
            joins = presenceEntry(channel->presenceKey, meta);
        } else {
            channel->presenceMeta.reset();
        }
        if (!joins.isEmpty() || !leaves.isEmpty())
            pushPresenceDiff(channel->topic, joins, leaves);
    }

    void sendPresenceState(Channel* channel)
    {
        QJsonObject state;
        for (Channel* member : topics.value(channel->topic)) {
            if (!member->presenceMeta)
                continue;
            QJsonObject entry = state.value(member->presenceKey).toObject();
            QJsonArray metas = entry.value("metas"_L1).toArray();
            metas.append(*member->presenceMeta);
            entry.insert("metas"_L1, metas);
            state.insert(member->presenceKey, entry);
        }
        push(channel, u"presence_state"_s, state);
        channel->presenceStateSent = true;
    }

    // Goes to the members that asked for presence (they have had a presence_state).
    void pushPresenceDiff(const QString& topic, const QJsonObject& joins, const QJsonObject& leaves)
    {
        const QByteArray diff =
            QJsonDocument(QJsonObject{{"joins"_L1, joins}, {"leaves"_L1, leaves}})
                .toJson(QJsonDocument::Compact);
        for (Channel* member : topics.value(topic)) {
            if (member->presenceStateSent)
                pushJson(member, u"presence_diff"_s, diff);
        }
    }

    void accessToken(Channel* channel, const Frame& frame)
    {
        const QString accessToken = frame.payload.value("access_token"_L1).toString();
        // No token means signed out: back to the apikey's role.
        Token token{channel->connection->role, channel->connection->expiresAt,
                    channel->connection->claims};
        if (!accessToken.isEmpty()) {
            QString error;
            const std::optional<Token> verified =
                verifyToken(accessToken, options.jwtSecret, &error);
            if (!verified) {
                shutDownChannel(channel, error);
                return;
            }
            token = *verified;
        }
        const quint64 serial = channel->serial;
        const quint64 push = ++channel->tokenPushes;
        authorize(token, channel->topic, [this, serial, push, token](const QString& error) {
            Channel* channel = channels.value(serial);
            // A later push (checked sooner, as it named no session) has already decided.
            if (!channel || channel->tokenPushes != push)
                return;
            if (!error.isEmpty()) {
                shutDownChannel(channel, error);
                return;
            }
            channel->role = token.role;
            channel->identity = token.identity();
            channel->claims = token.claims;
            armTokenExpiry(channel, token.expiresAt);
        });
    }

    // The subscribers of the topics a change may have taken from them are checked again; those
    // refused are told so and their channel closes, as when a new token is refused.
    void recheckAccess(const Change& change)
    {
        for (const QString& topic : realtime::topicsLosingAccess(change)) {
            for (const Channel* channel : topics.value(topic)) {
                const quint64 serial = channel->serial;
                const quint64 push = channel->tokenPushes;
                authorize(Token{channel->role, 0, channel->claims}, topic,
                          [this, serial, push](const QString& error) {
                              Channel* channel = channels.value(serial);
                              // A newer token is being checked; its answer decides.
                              if (!channel || channel->tokenPushes != push || error.isEmpty())
                                  return;
                              // A failed lookup is no answer: the channel stays.
                              if (error.startsWith(u"Unable to check"_s)) {
                                  qWarning().noquote() << "[Realtime]" << error;
                                  return;
                              }
                              shutDownChannel(channel, error);
                          });
            }
        }
    }

    // The identities that row-level security is checked for: those of the subscribers (but
    // the service role, which bypasses it) with a binding the change matches, once each.
    QStringList subscriberIdentities(const Change& change) const
    {
        QSet<QString> identities;
        for (const Channel* channel : std::as_const(channels)) {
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
    void deliver(const Change& change)
    {
        QHash<const QJsonObject*, QByteArray> serialised;
        for (Channel* channel : std::as_const(channels)) {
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
            pushJson(channel, u"postgres_changes"_s,
                     "{\"ids\":" + QJsonDocument(ids).toJson(QJsonDocument::Compact) +
                         ",\"data\":" + json + '}');
        }
    }
};

RealtimeServer::RealtimeServer(Options options, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->options = std::move(options);
    d->trimTimer.setSingleShot(true);
    connect(&d->trimTimer, &QTimer::timeout, this, [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

RealtimeServer::~RealtimeServer()
{
    // Sockets are children and outlive d; stop them from calling back into it.
    for (const auto& [socket, connection] : d->connections)
        socket->disconnect(this);
    d.reset();
}

bool RealtimeServer::start(QString* error)
{
    d->pg = std::make_unique<realtime::PgListener>(d->options.pgConnInfo, kNotifyChannel);
    d->feed = std::make_unique<realtime::ChangeFeed>(
        d->pg.get(), [this](const Change& change) { return d->subscriberIdentities(change); },
        [this](const Change& change) {
            d->deliver(change);
            d->recheckAccess(change);
        });
    if (!d->pg->open(error))
        return false;
    d->feed->start();
    return true;
}

void RealtimeServer::acceptSocket(QWebSocket* socket)
{
    d->accept(socket);
}

void RealtimeServer::dropSockets(const QString& topic)
{
    const QString wireTopic =
        topic.isEmpty() || topic.startsWith(kTopicPrefix) ? topic : kTopicPrefix + topic;
    std::vector<QWebSocket*> sockets;
    for (const auto& [socket, connection] : d->connections)
        if (wireTopic.isEmpty() || connection->channels.count(wireTopic))
            sockets.push_back(socket);
    for (QWebSocket* socket : sockets) {
        d->removeConnection(socket);
        socket->abort();
    }
}

void RealtimeServer::setHeartbeatPaused(bool paused, const QString& topic)
{
    if (topic.isEmpty()) {
        d->heartbeatPaused = paused;
        return;
    }
    const QString wireTopic = topic.startsWith(kTopicPrefix) ? topic : kTopicPrefix + topic;
    if (paused)
        d->heartbeatPausedTopics.insert(wireTopic);
    else
        d->heartbeatPausedTopics.remove(wireTopic);
}

void RealtimeServer::injectSystemError(const QString& topic, const QString& message)
{
    const QString wireTopic = topic.startsWith(kTopicPrefix) ? topic : kTopicPrefix + topic;
    for (Channel* channel : d->topics.value(wireTopic))
        d->pushSystem(channel, u"postgres_changes"_s, u"error"_s, message);
}
