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

} // namespace

Joins::Joins(Parts parts)
    : m_owner(parts.owner), m_jwtSecret(std::move(parts.jwtSecret)), m_pg(parts.pg),
      m_sockets(parts.sockets), m_channels(parts.channels), m_presence(parts.presence),
      m_remove(std::move(parts.remove))
{
}

void Joins::join(Connection* connection, const Frame& frame)
{
    if (!frame.topic.startsWith(kTopicPrefix) || frame.topic.size() == kTopicPrefix.size()) {
        m_sockets.replyError(connection, frame, u"unmatched topic"_s);
        return;
    }
    if (!connection->takeJoin()) {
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
    const QPointer<QWebSocket> socket = connection->socket;
    authorize(token, frame.topic, [this, socket, frame, token](const QString& error) {
        Connection* connection = socket ? m_sockets.find(socket.data()) : nullptr;
        if (!connection)
            return;
        if (!error.isEmpty())
            m_sockets.replyError(connection, frame, error);
        else
            openChannel(connection, frame, token);
    });
}

// The session check, then whether the subscriber may read what the topic carries
// (local_realtime.may_join_topic).
void Joins::authorize(const Token& token, const QString& topic,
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
        m_pg.query(u"SELECT local_realtime.may_join_topic($1, $2, $3::jsonb)"_s,
                   {name, token.role, claims},
                   [done, name](const PgListener::Rows& rows, const QString& error) {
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

// The token's session (when it names one) must not have been revoked: a token outlives its
// session until it expires, and a signed-out or revoked session must not keep joining.
void Joins::checkSession(const Token& token, const std::function<void(const QString&)>& done)
{
    const QString sessionId = token.claims.value("session_id"_L1).toString();
    if (sessionId.isEmpty()) {
        done({});
        return;
    }
    m_pg.query(
        u"SELECT EXISTS (SELECT 1 FROM auth.sessions WHERE id = $1 AND revoked_at IS NULL)"_s,
        {sessionId}, [done](const PgListener::Rows& rows, const QString& error) {
            if (!error.isEmpty())
                done(u"Unable to check the session"_s);
            else if (rows.isEmpty() || rows.at(0).at(0) != "t"_L1)
                done(u"Invalid token: the session has ended"_s);
            else
                done({});
        });
}

void Joins::openChannel(Connection* connection, const Frame& frame, const Token& token)
{
    QString error;
    const QJsonObject config = frame.payload.value("config"_L1).toObject();
    QList<Binding> bindings;
    if (!parseBindings(config.value("postgres_changes"_L1), &bindings, &error)) {
        m_sockets.replyError(connection, frame, error);
        return;
    }
    const QJsonObject presenceConfig = config.value("presence"_L1).toObject();
    if (presenceConfig.value("key"_L1).toString().size() > kMaxPresenceKeyChars) {
        m_sockets.replyError(
            connection, frame,
            u"presence key is longer than %1 characters"_s.arg(kMaxPresenceKeyChars));
        return;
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
        });
}

void Joins::shutDown(Channel* channel, const QString& message)
{
    m_sockets.pushSystem(channel, u"system"_s, u"error"_s, message);
    m_sockets.send(channel->connection, Frame{channel->joinRef, channel->joinRef, channel->topic,
                                              u"phx_close"_s, QJsonObject{}});
    m_remove(channel);
}

void Joins::accessToken(Channel* channel, const Frame& frame)
{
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
    const quint64 serial = channel->serial;
    const quint64 push = ++channel->tokenPushes;
    authorize(token, channel->topic, [this, serial, push, token](const QString& error) {
        Channel* channel = m_channels.find(serial);
        // A later push (checked sooner, as it named no session) has already decided.
        if (!channel || channel->tokenPushes != push)
            return;
        if (!error.isEmpty()) {
            shutDown(channel, error);
            return;
        }
        channel->role = token.role;
        channel->identity = token.identity();
        channel->claims = token.claims;
        armTokenExpiry(channel, token.expiresAt);
    });
}

void Joins::recheckAccess(const Change& change)
{
    for (const QString& topic : topicsLosingAccess(change)) {
        for (Channel* channel : m_channels.members(topic)) {
            ++channel->accessChecks;
            const quint64 serial = channel->serial;
            const quint64 push = channel->tokenPushes;
            authorize(Token{channel->role, 0, channel->claims}, topic,
                      [this, serial, push](const QString& error) {
                          Channel* channel = m_channels.find(serial);
                          if (!channel)
                              return;
                          --channel->accessChecks;
                          // A failed lookup is no answer: the channel stays. A newer token is
                          // being checked; its answer decides.
                          const bool refused = !error.isEmpty() && channel->tokenPushes == push &&
                                               !error.startsWith(u"Unable to check"_s);
                          if (refused) {
                              shutDown(channel, error);
                              return;
                          }
                          if (error.startsWith(u"Unable to check"_s))
                              qWarning().noquote() << "[Realtime]" << error;
                          if (channel->accessChecks == 0)
                              m_sockets.releaseHeld(channel);
                      });
        }
    }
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
