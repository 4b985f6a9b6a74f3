#include "realtime_joins.h"

#include "realtime_pg.h"
#include "realtime_presence.h"
#include "realtime_sockets.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>
#include <QWebSocket>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace realtime {

namespace {

// What one socket may hold: how many channels, and how long a presence key may be (a key is
// copied into every member's state and diffs).
constexpr std::size_t kMaxChannelsPerSocket = 100;
constexpr qsizetype kMaxPresenceKeyChars = 256;

// For each {schema, table}: whether the table exists, and its column names.
constexpr auto kDescribeTablesSql = R"(
SELECT c.oid IS NOT NULL,
       coalesce((SELECT json_agg(a.attname) FROM pg_attribute a
                  WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '[]')
  FROM json_array_elements($1::json) WITH ORDINALITY AS b(entry, ord)
  LEFT JOIN pg_class c
    ON c.oid = to_regclass(format('%I.%I', b.entry->>'schema', b.entry->>'table'))
 ORDER BY b.ord)"_L1;

constexpr auto kTooManySockets = "too many sockets for this user"_L1;

// The database turn a check shares with the user's other checks, whatever socket they come from.
QString laneOf(const Connection* connection, const QString& user)
{
    return user.isEmpty() ? u"address "_s + connection->address : u"user "_s + user;
}

} // namespace

Joins::Joins(Parts parts)
    : m_owner(parts.owner), m_jwtSecret(std::move(parts.jwtSecret)), m_pg(parts.pg),
      m_sockets(parts.sockets), m_channels(parts.channels), m_presence(parts.presence),
      m_remove(std::move(parts.remove)), m_release(std::move(parts.release))
{
}

void Joins::join(Connection* connection, const Frame& frame)
{
    if (!frame.topic.startsWith(kTopicPrefix) || frame.topic.size() == kTopicPrefix.size()) {
        m_sockets.replyError(connection, frame, u"unmatched topic"_s);
        return;
    }
    if (!connection->joins.take(QDateTime::currentMSecsSinceEpoch())) {
        m_sockets.replyError(connection, frame, u"too many joins per second"_s);
        return;
    }
    if (connection->channels.size() >= kMaxChannelsPerSocket &&
        connection->channels.count(frame.topic) == 0) {
        m_sockets.replyError(connection, frame, u"too many channels"_s);
        return;
    }
    Token token{connection->role, connection->expiresAt, connection->claims};
    QString error;
    const QString accessToken = frame.payload.value("access_token"_L1).toString();
    if (!accessToken.isEmpty()) {
        const std::optional<Token> verified = verifyToken(accessToken, m_jwtSecret, &error);
        if (!verified) {
            m_sockets.replyError(connection, frame, error);
            return;
        }
        token = *verified;
    }
    if (!m_sockets.mayActAs(connection, token.user())) {
        m_sockets.replyError(connection, frame, kTooManySockets);
        return;
    }
    const QPointer<QWebSocket> socket = connection->socket;
    const quint64 round = m_recheckAllRounds;
    authorize(token, frame.topic, laneOf(connection, token.user()),
              [this, socket, frame, token, round](const QString& error) {
                  Connection* connection = socket ? m_sockets.find(socket.data()) : nullptr;
                  if (!connection)
                      return;
                  if (!error.isEmpty()) {
                      m_sockets.replyError(connection, frame, error);
                      return;
                  }
                  Channel* channel = openChannel(connection, frame, token);
                  if (channel && round != m_recheckAllRounds && mayLoseAccess(channel->topic))
                      recheck(channel);
              });
}

// The token's session (when it names one) must not have been revoked: a token outlives its
// session until it expires. Then whether the subscriber may read what the topic carries
// (local_realtime.may_join_topic). One query, in the subscriber's lane.
void Joins::authorize(const Token& token, const QString& topic, const QString& lane,
                      const std::function<void(const QString&)>& done)
{
    const QString name = topic.mid(kTopicPrefix.size());
    const QString claims =
        QString::fromUtf8(QJsonDocument(token.claims).toJson(QJsonDocument::Compact));
    m_pg.query(
        u"SELECT coalesce($1, '') = '' OR EXISTS (SELECT 1 FROM auth.sessions "
        "WHERE id = $1 AND revoked_at IS NULL), local_realtime.may_join_topic($2, $3, $4::jsonb)"_s,
        {token.claims.value("session_id"_L1).toString(), name, token.role, claims},
        [done, name](const PgListener::Rows& rows, const QString& error) {
            if (!error.isEmpty() || rows.isEmpty())
                done(u"Unable to check the topic's access"_s);
            else if (rows.at(0).at(0) != "t"_L1)
                done(u"Invalid token: the session has ended"_s);
            else if (rows.at(0).at(1) != "t"_L1)
                done(u"Unauthorized: You do not have permissions to read from "
                     "this Channel topic: "_s +
                     name);
            else
                done({});
        },
        lane);
}

Channel* Joins::openChannel(Connection* connection, const Frame& frame, const Token& token)
{
    // Other sockets of the user may have joined while this one was checked.
    if (!m_sockets.mayActAs(connection, token.user())) {
        m_sockets.replyError(connection, frame, kTooManySockets);
        return nullptr;
    }
    QString error;
    const QJsonObject config = frame.payload.value("config"_L1).toObject();
    QList<Binding> bindings;
    if (!parseBindings(config.value("postgres_changes"_L1), &bindings, &error)) {
        m_sockets.replyError(connection, frame, error);
        return nullptr;
    }
    const QJsonObject presenceConfig = config.value("presence"_L1).toObject();
    if (presenceConfig.value("key"_L1).toString().size() > kMaxPresenceKeyChars) {
        m_sockets.replyError(
            connection, frame,
            u"presence key is longer than %1 characters"_s.arg(kMaxPresenceKeyChars));
        return nullptr;
    }
    // A second join on a topic replaces the first, as after a rejoin.
    if (const auto it = connection->channels.find(frame.topic); it != connection->channels.end())
        m_remove(it->second.get());

    auto owned = std::make_unique<Channel>();
    owned->serial = m_channels.nextSerial();
    owned->connection = connection;
    owned->topic = frame.topic;
    owned->joinRef = frame.joinRef;
    owned->role = token.role;
    owned->identity = token.identity();
    owned->user = token.user();
    owned->claims = token.claims;
    const QJsonObject broadcastConfig = config.value("broadcast"_L1).toObject();
    owned->broadcastSelf = broadcastConfig.value("self"_L1).toBool();
    owned->broadcastAck = broadcastConfig.value("ack"_L1).toBool();
    owned->presenceKey = presenceConfig.value("key"_L1).toString();
    if (owned->presenceKey.isEmpty())
        owned->presenceKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    owned->bindings = std::move(bindings);
    owned->expiryTimer.setSingleShot(true);
    const quint64 serial = owned->serial;
    QObject::connect(&owned->expiryTimer, &QTimer::timeout, m_owner, [this, serial] {
        QMetaObject::invokeMethod(
            m_owner,
            [this, serial] {
                if (Channel* expired = m_channels.find(serial))
                    shutDown(expired, u"Token has expired"_s);
            },
            Qt::QueuedConnection);
    });
    Channel* channel = m_channels.add(std::move(owned));
    m_sockets.actAs(connection, channel->user);

    QJsonArray replyBindings;
    for (const Binding& binding : std::as_const(channel->bindings)) {
        QJsonObject entry = binding.params;
        entry.insert("id"_L1, binding.id);
        replyBindings.append(entry);
    }
    m_sockets.reply(connection, frame, u"ok"_s,
                    QJsonObject{{"postgres_changes"_L1, replyBindings}});
    if (presenceConfig.value("enabled"_L1).toBool())
        m_presence.sendState(channel);
    if (!channel->bindings.isEmpty())
        validateBindings(channel);
    armTokenExpiry(channel, token.expiresAt);
    return channel;
}

void Joins::armTokenExpiry(Channel* channel, qint64 expiresAt)
{
    channel->expiryTimer.stop();
    if (expiresAt <= 0)
        return;
    const qint64 remainingMs = expiresAt * 1000 - QDateTime::currentMSecsSinceEpoch();
    // Long-lived keys outlast any timer; they are checked again on the next join.
    if (remainingMs < std::numeric_limits<int>::max())
        channel->expiryTimer.start(int(std::max<qint64>(remainingMs, 0)));
}

// Sends "Subscribed to PostgreSQL" once the bound tables and filter columns are known to exist,
// or a system error naming what does not.
void Joins::validateBindings(Channel* channel)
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
    const QString json = QString::fromUtf8(QJsonDocument(tables).toJson(QJsonDocument::Compact));
    const QString lane = laneOf(channel->connection, channel->user);
    m_pg.query(
        kDescribeTablesSql, {json},
        [this, serial, concrete](const PgListener::Rows& rows, const QString& error) {
            Channel* channel = m_channels.find(serial);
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
                m_sockets.pushSystem(channel, u"postgres_changes"_s, u"ok"_s,
                                     u"Subscribed to PostgreSQL"_s);
            else
                m_sockets.pushSystem(channel, u"postgres_changes"_s, u"error"_s,
                                     u"Unable to subscribe to changes with given parameters: "_s +
                                         problems.join(u"; "_s));
        },
        lane);
}

void Joins::shutDown(Channel* channel, const QString& message)
{
    m_sockets.pushSystem(channel, u"system"_s, u"error"_s, message);
    m_sockets.send(channel->connection, Frame{channel->joinRef, channel->joinRef, channel->topic,
                                              u"phx_close"_s, QJsonObject{}});
    m_remove(channel);
}

// A pushed token waits for the channel's check in flight, if any; a newer push replaces it.
void Joins::accessToken(Channel* channel, const Frame& frame)
{
    if (!channel->connection->tokenPushes.take(QDateTime::currentMSecsSinceEpoch())) {
        m_sockets.replyError(channel->connection, frame,
                             u"too many access token pushes per second"_s);
        return;
    }
    const QString accessToken = frame.payload.value("access_token"_L1).toString();
    // No token means signed out: back to the apikey's role.
    Token token{channel->connection->role, channel->connection->expiresAt,
                channel->connection->claims};
    if (!accessToken.isEmpty()) {
        QString error;
        const std::optional<Token> verified = verifyToken(accessToken, m_jwtSecret, &error);
        if (!verified) {
            shutDown(channel, error);
            return;
        }
        token = *verified;
    }
    if (!m_sockets.mayActAs(channel->connection, token.user())) {
        shutDown(channel, kTooManySockets);
        return;
    }
    channel->pushedToken = token;
    if (!channel->checking)
        startCheck(channel);
}

void Joins::recheckAccess(const Change& change)
{
    for (const QString& topic : topicsLosingAccess(change)) {
        for (Channel* channel : m_channels.members(topic))
            recheck(channel);
    }
}

void Joins::recheckAll()
{
    ++m_recheckAllRounds;
    for (Channel* channel : m_channels.all()) {
        if (mayLoseAccess(channel->topic))
            recheck(channel);
    }
}

// Holds the channel's frames until a check begun from now on passes.
void Joins::recheck(Channel* channel)
{
    channel->holding = true;
    if (channel->checking)
        channel->recheckWanted = true;
    else
        startCheck(channel);
}

// Checks the newest pushed token, or else the channel's own.
void Joins::startCheck(Channel* channel)
{
    const bool pushed = channel->pushedToken.has_value();
    const Token token = pushed ? *std::exchange(channel->pushedToken, std::nullopt)
                               : Token{channel->role, 0, channel->claims};
    channel->checking = true;
    channel->recheckWanted = false;
    const quint64 serial = channel->serial;
    authorize(token, channel->topic, laneOf(channel->connection, token.user()),
              [this, serial, token, pushed](const QString& error) {
                  Channel* channel = m_channels.find(serial);
                  if (!channel)
                      return;
                  channel->checking = false;
                  // A refusal is final, whatever was pushed meanwhile, and a check that could not
                  // be made passes nothing: the channel closes and what it held is dropped.
                  if (!error.isEmpty()) {
                      if (error.startsWith(u"Unable to check"_s))
                          qWarning().noquote() << "[Realtime]" << error;
                      shutDown(channel, error);
                      return;
                  }
                  if (pushed && token.user() != channel->user) {
                      if (!m_sockets.mayActAs(channel->connection, token.user())) {
                          shutDown(channel, kTooManySockets);
                          return;
                      }
                      m_sockets.stopActingAs(channel->connection, channel->user);
                      m_sockets.actAs(channel->connection, token.user());
                      channel->user = token.user();
                  }
                  if (pushed) {
                      channel->role = token.role;
                      channel->identity = token.identity();
                      channel->claims = token.claims;
                      armTokenExpiry(channel, token.expiresAt);
                  }
                  // This check began after every change so far: the subscriber may read the topic.
                  if (channel->holding && !channel->recheckWanted) {
                      channel->holding = false;
                      m_release(channel);
                      if (!m_channels.find(serial))
                          return;
                  }
                  if (channel->pushedToken || channel->recheckWanted)
                      startCheck(channel);
              });
}

void Joins::closeEndedSessions(const Change& change)
{
    const QStringList ended = sessionsEnded(change);
    if (ended.isEmpty())
        return;
    QList<quint64> closing;
    for (const Channel* channel : m_channels.all()) {
        if (ended.contains(channel->claims.value("session_id"_L1).toString()))
            closing.append(channel->serial);
    }
    for (const quint64 serial : std::as_const(closing)) {
        if (Channel* channel = m_channels.find(serial))
            shutDown(channel, u"Invalid token: the session has ended"_s);
    }
}

} // namespace realtime
