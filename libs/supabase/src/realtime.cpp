/*
 * Multiplexes named channels over one websocket to the realtime server, using Phoenix-style
 * messages with topics and refs. Realtime owns the socket, heartbeat, reconnect timer and channel
 * list; a RealtimeChannel is a small state machine for a membership of one topic. Subscribing
 * opens the socket if needed, and opening it joins the wanted channels. An incoming frame is
 * decoded once, offered to the channels of its topic, and turned there into a state change, a
 * callback or a signal. Outgoing messages are not queued: a send on a socket that is not open
 * returns false, and joins are repeated after reconnecting. User callbacks may destroy or change
 * channels, hence the copied lists and QPointer guards.
 */
#include "supabase/realtime.h"

#include "logging.h"
#include "supabase/client.h"
#include "supabase/signal_wait.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QUrlQuery>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace supabase {

QString statusName(ChannelStatus status)
{
    switch (status) {
    case ChannelStatus::Subscribed:
        return u"SUBSCRIBED"_s;
    case ChannelStatus::ChannelError:
        return u"CHANNEL_ERROR"_s;
    case ChannelStatus::TimedOut:
        return u"TIMED_OUT"_s;
    case ChannelStatus::Closed:
        return u"CLOSED"_s;
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can flag
    // a newly added status that has no case.
    return {};
}

// The keys differ from those on the wire: handleChange reads "type", "record" and "old_record",
// which leave here as "eventType", "new" and "old".
QJsonObject ChangeEvent::toJson() const
{
    return {{u"eventType"_s, eventType}, {u"schema"_s, schema},
            {u"table"_s, table},         {u"commit_timestamp"_s, commitTimestamp},
            {u"new"_s, newRecord},       {u"old"_s, oldRecord},
            {u"errors"_s, errors}};
}

// ---------------------------------------------------------------------------------------------
// RealtimeChannel

RealtimeChannel::RealtimeChannel(Realtime* realtime, QString name, ChannelOptions options)
    : QObject(realtime), m_realtime(realtime), m_name(std::move(name)),
      m_options(std::move(options))
{
    m_joinTimer.setSingleShot(true);
    connect(&m_joinTimer, &QTimer::timeout, this, [this] {
        // A reply or a lost socket may already have moved the channel on; only a join still
        // unanswered counts as timed out.
        if (m_state != State::Joining)
            return;
        qCInfo(lcRealtime).noquote() << topic() << "join timed out";
        m_state = State::Errored;
        // The server may yet accept the late join. Leaving under the same join ref keeps it from
        // holding a membership that this side has given up.
        m_realtime->send({topic(), phoenix::kLeave, {}, m_realtime->makeRef(), m_joinRef});
        report(ChannelStatus::TimedOut);
        scheduleRejoin();
    });
    m_rejoinTimer.setSingleShot(true);
    connect(&m_rejoinTimer, &QTimer::timeout, this, [this] {
        // With the socket down nothing is sent here, because onConnected joins the wanted channels
        // itself.
        if (m_wanted && m_state != State::Joined && m_state != State::Joining &&
            m_realtime->isConnected())
            sendJoin();
    });
}

// The server learns of a binding only through the next join payload. Until that join is answered
// its id stays -1, so a change that carries server ids does not match it.
RealtimeChannel* RealtimeChannel::onPostgresChanges(const PostgresChangesFilter& filter,
                                                    ChangeCallback callback)
{
    m_changes.push_back({filter, std::move(callback), -1});
    return this;
}

RealtimeChannel* RealtimeChannel::onBroadcast(const QString& event, BroadcastCallback callback)
{
    m_broadcasts.push_back({event, std::move(callback)});
    return this;
}

// Changes the filter of the binding at this index, counted in the order of the onPostgresChanges
// calls. An index out of range or an unchanged filter does nothing. When the channel is neither
// joined nor joining, the new value simply goes out with the next join.
void RealtimeChannel::setChangesFilter(qsizetype index, const QString& filter)
{
    if (index < 0 || index >= qsizetype(m_changes.size()) ||
        m_changes[size_t(index)].filter.filter == filter)
        return;
    m_changes[size_t(index)].filter.filter = filter;
    if (m_state == State::Joined && m_rebindRef.isEmpty())
        sendRebind();
    else if (m_state == State::Joined || m_state == State::Joining)
        m_rebindWanted = true; // once the join or rebind on the way is answered
}

// Sends a second join for the topic while the current membership stays in use. m_joinRef is left
// alone until handleRebindReply accepts the new ref, so events under either ref are let through
// meanwhile. joinPayload overwrites m_sentFilters, which is why two rebinds must not overlap: the
// first answer would be compared with the second list.
void RealtimeChannel::sendRebind()
{
    m_rebindWanted = false;
    const QString ref = m_realtime->makeRef();
    const QJsonObject payload = joinPayload();
    if (m_realtime->send({topic(), phoenix::kJoin, payload, ref, ref}))
        m_rebindRef = ref; // a lost socket joins again with the new bindings
}

// Can be called again while joined or joining: it then only replaces the callback, and a null
// callback keeps the earlier one. m_wanted records the intent and outlives lost sockets and failed
// joins, so the timers and onConnected know what to restore.
void RealtimeChannel::subscribe(StatusCallback callback)
{
    if (callback)
        m_statusCallback = std::move(callback);
    m_wanted = true;
    if (!m_realtime->isConnected()) {
        m_realtime->connectSocket(); // joins every wanted channel once open
        return;
    }
    if (m_state != State::Joined && m_state != State::Joining)
        sendJoin();
}

void RealtimeChannel::unsubscribe()
{
    // Wanted but not joined, for instance while the socket is down, still counts as active: the
    // subscriber hears Closed although there is no membership to leave.
    const bool wasActive = m_wanted || m_state == State::Joined || m_state == State::Joining;
    const bool wasMember = m_state == State::Joined || m_state == State::Joining;
    m_wanted = false;
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    m_rebindRef.clear();
    m_rebindWanted = false;
    if (wasMember && m_realtime->isConnected())
        m_realtime->send({topic(), phoenix::kLeave, {}, m_realtime->makeRef(), m_joinRef});
    // The state is reset before the report, so that the callback can call subscribe() again and
    // start from a clean channel.
    m_state = State::Closed;
    m_joinedOnce = false;
    m_presence = {};
    m_presenceSynced = false;
    m_pendingDiffs.clear();
    QPointer<RealtimeChannel> self(this);
    if (wasActive)
        report(ChannelStatus::Closed);
    // An older subscriber of the same topic, set aside while this one held it, takes it back.
    if (self && wasMember)
        m_realtime->resumeTopic(topic());
}

// Builds the payload for joins and rebinds and, as a side effect, records the filters it sent.
// bindingsMatch compares the answer with that record and not with m_changes, whose filters may
// have changed since. The token is read afresh here, so a rejoin uses the current one.
QJsonObject RealtimeChannel::joinPayload()
{
    QJsonArray changes;
    m_sentFilters.clear();
    for (const ChangeBinding& binding : m_changes) {
        m_sentFilters.append(binding.filter);
        QJsonObject entry{{u"event"_s, binding.filter.event},
                          {u"schema"_s, binding.filter.schema},
                          {u"table"_s, binding.filter.table}};
        if (!binding.filter.filter.isEmpty())
            entry.insert(u"filter"_s, binding.filter.filter);
        changes.append(entry);
    }
    const QJsonObject config{
        {u"broadcast"_s,
         QJsonObject{{u"ack"_s, m_options.broadcastAck}, {u"self"_s, m_options.broadcastSelf}}},
        {u"presence"_s, QJsonObject{{u"key"_s, m_options.presenceKey},
                                    {u"enabled"_s, !m_options.presenceKey.isEmpty()}}},
        {u"postgres_changes"_s, changes},
        {u"private"_s, false}};
    return {{u"config"_s, config}, {u"access_token"_s, m_realtime->currentToken()}};
}

// Starts a join unless a newer wanted channel holds the topic; in that case this one becomes
// Closed but stays wanted, and resumeTopic can pick it up later. The other channels of the topic
// are set aside first, so that at most one of them acts on its messages.
void RealtimeChannel::sendJoin()
{
    m_rejoinTimer.stop();
    // A socket holds one membership per topic: the newest subscriber has it.
    if (!m_realtime->isNewestSubscriber(this)) {
        m_joinTimer.stop();
        m_state = State::Closed;
        return;
    }
    m_realtime->setAsideOthers(this);
    m_state = State::Joining;
    m_rebindRef.clear();
    m_rebindWanted = false;
    // The same value serves as message ref and join ref: handle() recognises the reply by the
    // first, and later events and pushes of this membership carry the second.
    m_joinRef = m_realtime->makeRef();
    if (!m_realtime->send({topic(), phoenix::kJoin, joinPayload(), m_joinRef, m_joinRef})) {
        m_state = State::Errored; // the socket's reconnect joins again
        return;
    }
    m_joinTimer.start(m_realtime->timing().pushTimeout);
}

void RealtimeChannel::report(ChannelStatus status, const QString& error)
{
    qCDebug(lcRealtime).noquote() << topic() << statusName(status) << error;
    // The callback may destroy the channel, so the signal goes out only if the channel still
    // exists afterwards.
    QPointer<RealtimeChannel> self(this);
    if (m_statusCallback) {
        const StatusCallback callback = m_statusCallback; // may be replaced while running
        callback(status, error);
    }
    if (self)
        Q_EMIT statusChanged(status, error);
}

// Takes the channel out of service locally when a newer one joins the same topic. No leave is
// sent, since the topic's single membership passes to the new join. One that is not a member has
// nothing to give up and reports nothing.
void RealtimeChannel::setAside()
{
    if (m_state != State::Joined && m_state != State::Joining)
        return;
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    m_rebindRef.clear();
    m_state = State::Closed; // still wanted: joins again once the newer subscriber leaves
    m_presenceSynced = false;
    report(ChannelStatus::Closed, u"replaced by a newer subscription to the topic"_s);
}

// Checks m_wanted because the report before it may have run a callback that unsubscribed. The
// first failure uses entry 0 of the delays, the second entry 1, and so on; a successful join sets
// the count back to 0.
void RealtimeChannel::scheduleRejoin()
{
    if (!m_wanted)
        return;
    m_rejoinTimer.start(m_realtime->backoff(m_rejoinAttempt++));
}

// Called for the channels in the list when the socket goes. No rejoin timer is started, as the
// reconnect does the joining. A channel that was set aside is Closed and stays so, without a
// second report.
void RealtimeChannel::socketLost()
{
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    m_rebindRef.clear();
    if (!m_wanted || m_state == State::Closed)
        return;
    const bool wasJoined = m_state == State::Joined || m_state == State::Joining;
    m_state = State::Errored;
    m_presenceSynced = false;
    if (wasJoined)
        report(ChannelStatus::ChannelError, u"connection lost"_s);
}

void RealtimeChannel::handle(const phoenix::Message& message)
{
    const QString& event = message.event;
    // Replies are sorted by ref before the join ref check. One that answers neither the pending
    // join nor the pending rebind is passed on as a signal, where a waiting push() looks for its
    // own ref.
    if (event == phoenix::kReply) {
        if (m_state == State::Joining && message.ref == m_joinRef)
            handleJoinReply(message.payload);
        else if (m_state == State::Joined && !m_rebindRef.isEmpty() && message.ref == m_rebindRef)
            handleRebindReply(message.payload);
        else
            Q_EMIT replyReceived(message.ref, message.payload);
        return;
    }
    if (!message.joinRef.isEmpty() && message.joinRef != m_joinRef &&
        message.joinRef != m_rebindRef)
        return; // from an earlier membership
    if (event == phoenix::kError || event == phoenix::kClose) {
        // The server's close after our own leave ends here, because unsubscribe has already
        // cleared m_wanted. An unexpected close or error of a live membership leads to a rejoin.
        if (!m_wanted || (m_state != State::Joined && m_state != State::Joining))
            return;
        m_joinTimer.stop();
        m_state = State::Errored;
        report(event == phoenix::kError ? ChannelStatus::ChannelError : ChannelStatus::Closed,
               event == phoenix::kError ? u"channel error"_s : QString());
        scheduleRejoin();
        return;
    }
    if (event == "system"_L1) {
        if (message.payload.value("status"_L1).toString() == "error"_L1 && m_wanted) {
            m_state = State::Errored;
            report(ChannelStatus::ChannelError, message.payload.value("message"_L1).toString());
            scheduleRejoin();
        }
        return;
    }
    // Data counts only once the join is confirmed; this also silences a channel that was set aside
    // but shares the topic.
    if (m_state != State::Joined)
        return;
    if (event == "postgres_changes"_L1) {
        handleChange(message.payload);
    } else if (event == "broadcast"_L1) {
        const QString name = message.payload.value("event"_L1).toString();
        // The callbacks are copied out first, since one of them may register another binding and
        // reallocate m_broadcasts, or destroy the channel.
        std::vector<BroadcastCallback> matching;
        for (const BroadcastBinding& binding : m_broadcasts) {
            if (binding.event == name || binding.event == "*"_L1)
                matching.push_back(binding.callback);
        }
        QPointer<RealtimeChannel> self(this);
        for (const BroadcastCallback& callback : matching) {
            if (!self)
                return;
            callback(message.payload);
        }
    } else if (event == "presence_state"_L1) {
        handlePresenceState(message.payload);
    } else if (event == "presence_diff"_L1) {
        handlePresenceDiff(message.payload);
    }
}

void RealtimeChannel::handleJoinReply(const QJsonObject& payload)
{
    m_joinTimer.stop();
    const QJsonObject response = payload.value("response"_L1).toObject();
    if (payload.value("status"_L1).toString() != "ok"_L1) {
        m_state = State::Errored;
        const QString reason = response.value("reason"_L1).toString(u"join refused"_s);
        qCInfo(lcRealtime).noquote() << topic() << "join refused:" << reason;
        report(ChannelStatus::ChannelError, reason);
        scheduleRejoin();
        return;
    }
    // The server answers the bindings in the order they were sent, each with its id.
    const QJsonArray server = response.value("postgres_changes"_L1).toArray();
    if (!bindingsMatch(server)) {
        m_realtime->send({topic(), phoenix::kLeave, {}, m_realtime->makeRef(), m_joinRef});
        // Joining again would send the same bindings and get the same mismatch, so automatic
        // retries end here and only a new subscribe() tries again.
        m_wanted = false;
        m_state = State::Errored;
        report(ChannelStatus::ChannelError,
               u"mismatch between server and client bindings for postgres changes"_s);
        return;
    }
    // Safe by position: bindingsMatch has proved the answer as long as the sent list, and bindings
    // added since then sit behind those in m_changes. With two sent and a third added meanwhile,
    // indexes 0 and 1 get ids and index 2 keeps -1.
    for (qsizetype i = 0; i < server.size(); ++i)
        m_changes[size_t(i)].serverId = server.at(i).toObject().value("id"_L1).toInteger(-1);

    m_state = State::Joined;
    m_rejoinAttempt = 0;
    // True from the second successful join since subscribing, for example after a reconnect;
    // unsubscribe clears the memory. Listeners of rejoined() can thus tell it from a first join.
    const bool rejoin = m_joinedOnce;
    m_joinedOnce = true;
    QPointer<RealtimeChannel> self(this);
    report(ChannelStatus::Subscribed);
    if (self && rejoin)
        Q_EMIT rejoined();
    // The callbacks above may have unsubscribed or destroyed the channel, so both are checked
    // before sending a filter change that arrived during the join.
    if (self && m_rebindWanted && m_state == State::Joined)
        sendRebind();
}

// Compares count, order and content, because ids are later assigned by position. A binding sent
// without a filter matches an entry that lacks the key, as a missing value reads as an empty
// string.
bool RealtimeChannel::bindingsMatch(const QJsonArray& server) const
{
    if (server.size() != m_sentFilters.size())
        return false;
    for (qsizetype i = 0; i < server.size(); ++i) {
        const QJsonObject entry = server.at(i).toObject();
        const PostgresChangesFilter& sent = m_sentFilters.at(i);
        if (entry.value("event"_L1).toString() != sent.event ||
            entry.value("schema"_L1).toString() != sent.schema ||
            entry.value("table"_L1).toString() != sent.table ||
            entry.value("filter"_L1).toString() != sent.filter)
            return false;
    }
    return true;
}

void RealtimeChannel::handleRebindReply(const QJsonObject& payload)
{
    const QJsonObject response = payload.value("response"_L1).toObject();
    const QJsonArray server = response.value("postgres_changes"_L1).toArray();
    if (payload.value("status"_L1).toString() != "ok"_L1 || !bindingsMatch(server)) {
        // The server kept the earlier membership: try again a little later.
        qCInfo(lcRealtime).noquote()
            << topic() << "rebinding refused:" << response.value("reason"_L1).toString();
        m_rebindRef.clear();
        // backoff(1) picks the second delay, or the only one if the list has a single entry. The
        // channel is the timer's context object, so its destruction cancels the retry. The check
        // inside covers a channel that has left, or has another rebind under way, by then.
        QTimer::singleShot(m_realtime->backoff(1), this, [this] {
            if (m_state == State::Joined && m_rebindRef.isEmpty())
                sendRebind();
        });
        return;
    }
    // The accepted rebind becomes the current membership: events with the old join ref are dropped
    // from now on. Emptying m_rebindRef also allows the next rebind.
    m_joinRef = std::exchange(m_rebindRef, {});
    for (qsizetype i = 0; i < server.size(); ++i)
        m_changes[size_t(i)].serverId = server.at(i).toObject().value("id"_L1).toInteger(-1);
    if (m_rebindWanted)
        sendRebind();
}

void RealtimeChannel::handleChange(const QJsonObject& payload)
{
    const QJsonObject data = payload.value("data"_L1).toObject();
    const QJsonArray ids = payload.value("ids"_L1).toArray();
    ChangeEvent change;
    change.eventType = data.value("type"_L1).toString();
    change.schema = data.value("schema"_L1).toString();
    change.table = data.value("table"_L1).toString();
    change.commitTimestamp = data.value("commit_timestamp"_L1).toString();
    change.newRecord = data.value("record"_L1).toObject();
    change.oldRecord = data.value("old_record"_L1).toObject();
    change.errors = data.value("errors"_L1);

    std::vector<ChangeCallback> matching;
    for (const ChangeBinding& binding : m_changes) {
        const bool eventMatches =
            binding.filter.event == "*"_L1 || binding.filter.event == change.eventType;
        // With ids from the server, a binding matches by its own id: for ids [7], a binding with
        // id 7 is chosen and one with id 5 is not, even for the same table. Without ids, table and
        // schema names decide. The event type must fit in both cases.
        const bool idMatches = ids.isEmpty() ? binding.filter.table == change.table &&
                                                   binding.filter.schema == change.schema
                                             : ids.contains(QJsonValue(binding.serverId));
        if (eventMatches && idMatches)
            matching.push_back(binding.callback);
    }
    QPointer<RealtimeChannel> self(this);
    for (const ChangeCallback& callback : matching) {
        if (!self)
            return;
        callback(change);
    }
}

void RealtimeChannel::handlePresenceState(const QJsonObject& state)
{
    m_presence = state;
    // Set before the replay; otherwise handlePresenceDiff would put the waiting diffs straight
    // back into the queue.
    m_presenceSynced = true;
    const QList<QJsonObject> pending = std::exchange(m_pendingDiffs, {});
    for (const QJsonObject& diff : pending)
        handlePresenceDiff(diff);
    Q_EMIT presenceSynced();
}

// Merges a diff into m_presence, which maps each key to its list of metas. Joins are appended and
// leaves are removed by "phx_ref", so one key can be present several times. Example: a key holding
// r1 gets a diff that joins r2 and leaves r1; the list grows to r1, r2 and ends as r2.
void RealtimeChannel::handlePresenceDiff(const QJsonObject& diff)
{
    if (!m_presenceSynced) {
        m_pendingDiffs.append(diff); // applied once the full state arrives
        return;
    }
    const QJsonObject joins = diff.value("joins"_L1).toObject();
    for (auto it = joins.begin(); it != joins.end(); ++it) {
        QJsonArray metas = m_presence.value(it.key()).toObject().value("metas"_L1).toArray();
        for (const QJsonValue& meta : it.value().toObject().value("metas"_L1).toArray())
            metas.append(meta);
        m_presence.insert(it.key(), QJsonObject{{u"metas"_s, metas}});
    }
    const QJsonObject leaves = diff.value("leaves"_L1).toObject();
    for (auto it = leaves.begin(); it != leaves.end(); ++it) {
        QStringList leavingRefs;
        for (const QJsonValue& meta : it.value().toObject().value("metas"_L1).toArray())
            leavingRefs << meta.toObject().value("phx_ref"_L1).toString();
        QJsonArray kept;
        for (const QJsonValue& meta :
             m_presence.value(it.key()).toObject().value("metas"_L1).toArray()) {
            if (!leavingRefs.contains(meta.toObject().value("phx_ref"_L1).toString()))
                kept.append(meta);
        }
        // A key without metas is no longer present, so it is removed instead of being kept with an
        // empty list.
        if (kept.isEmpty())
            m_presence.remove(it.key());
        else
            m_presence.insert(it.key(), QJsonObject{{u"metas"_s, kept}});
    }
    if (m_pendingDiffs.isEmpty())
        Q_EMIT presenceSynced();
}

// Sends one message on the joined channel and, if asked, waits for its reply. The arguments are
// taken by value because the coroutine can be suspended long after the caller's own objects are
// gone. Without awaitReply, success means only that the message was handed to the socket.
QCoro::Task<Result<void>> RealtimeChannel::push(QString event, QJsonObject payload, bool awaitReply)
{
    if (m_state != State::Joined)
        co_return Error::make(ErrorKind::Network, u"The channel is not joined"_s);
    const QString ref = m_realtime->makeRef();
    if (!m_realtime->send({topic(), event, payload, ref, m_joinRef}))
        co_return Error::make(ErrorKind::Network, u"The realtime socket is not connected"_s);
    if (!awaitReply)
        co_return Result<void>();

    const auto timeout = m_realtime->timing().pushTimeout;
    // The deadline is fixed once, and each round waits only for what is left. With a timeout of 10
    // s, a reply to some other push after 4 s leaves 6 s, so foreign replies cannot prolong the
    // wait.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + timeout.count();
    for (;;) {
        const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
        if (left <= 0)
            break;
        // Never resumes when this channel is destroyed while waiting.
        const auto reply = co_await signalWithin(this, &RealtimeChannel::replyReceived,
                                                 std::chrono::milliseconds(left));
        if (!reply)
            break;
        const auto& [replyRef, replyPayload] = *reply;
        // replyReceived wakes every waiting push of this channel; the ref, unique within this
        // Realtime, tells whose reply it is.
        if (replyRef != ref)
            continue;
        if (replyPayload.value("status"_L1).toString() == "ok"_L1)
            co_return Result<void>();
        co_return Error::make(ErrorKind::Server, replyPayload.value("response"_L1)
                                                     .toObject()
                                                     .value("reason"_L1)
                                                     .toString(u"The server refused the push"_s));
    }
    co_return Error::make(ErrorKind::Timeout, u"No reply from the realtime server"_s);
}

// Not a coroutine itself: the references are copied into push()'s own arguments before this
// returns, so the caller need not keep them alive. The result reflects the server's answer only
// when broadcastAck is set.
QCoro::Task<Result<void>> RealtimeChannel::sendBroadcast(const QString& event,
                                                         const QJsonObject& payload)
{
    return push(u"broadcast"_s,
                {{u"type"_s, u"broadcast"_s}, {u"event"_s, event}, {u"payload"_s, payload}},
                m_options.broadcastAck);
}

QCoro::Task<Result<void>> RealtimeChannel::track(const QJsonObject& meta)
{
    return push(u"presence"_s,
                {{u"type"_s, u"presence"_s}, {u"event"_s, u"track"_s}, {u"payload"_s, meta}}, true);
}

QCoro::Task<Result<void>> RealtimeChannel::untrack()
{
    return push(u"presence"_s, {{u"type"_s, u"presence"_s}, {u"event"_s, u"untrack"_s}}, true);
}

// ---------------------------------------------------------------------------------------------
// Realtime

Realtime::Realtime(Client* client) : QObject(client), m_client(client)
{
    // Only the interval is set here; the heartbeat starts once the socket is connected.
    m_heartbeatTimer.setInterval(m_timing.heartbeat);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &Realtime::sendHeartbeat);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_wantConnection)
            connectSocket();
    });
    connect(&client->auth(), &Auth::authStateChanged, this, [this](AuthChangeEvent event) {
        if (event == AuthChangeEvent::SignedIn || event == AuthChangeEvent::TokenRefreshed)
            setAccessToken(m_client->auth().accessToken());
        else if (event == AuthChangeEvent::SignedOut)
            setAccessToken({});
    });
}

// Uses dropSocket and not disconnectSocket, so that no channel reports a lost connection and no
// signal is emitted during destruction.
Realtime::~Realtime()
{
    m_wantConnection = false;
    dropSocket();
}

// Reuses a channel of this name only while nobody is subscribed to it; the options then go unused,
// since they apply to a newly created channel. Otherwise two channels can share a topic, and the
// newer wanted one holds it. The Realtime object is the parent of the channels it creates.
RealtimeChannel* Realtime::channel(const QString& name, const ChannelOptions& options)
{
    // A subscribed channel belongs to whoever subscribed it: handing it to a second owner would
    // let the first one's removal end the second one's subscription.
    for (RealtimeChannel* existing : std::as_const(m_channels)) {
        if (existing->name() == name && !existing->m_wanted)
            return existing;
    }
    auto* created = new RealtimeChannel(this, name, options);
    m_channels.append(created);
    return created;
}

// Null, or a channel already removed, is ignored. It leaves the list before unsubscribing, so that
// resumeTopic cannot choose it and a callback that removes it again does nothing. Deletion is
// deferred because the call may come from one of the channel's own handlers. Removing the last
// channel closes the socket.
void Realtime::removeChannel(RealtimeChannel* channel)
{
    if (!channel || !m_channels.removeOne(channel))
        return;
    channel->unsubscribe();
    channel->deleteLater();
    if (m_channels.isEmpty())
        disconnectSocket();
}

void Realtime::removeAllChannels()
{
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all)
        removeChannel(channel);
}

QList<RealtimeChannel*> Realtime::channels() const
{
    return m_channels;
}

// "Newest" goes by creation, the order of m_channels, not by the time of subscribe(): an older
// channel that subscribes again does not displace a newer wanted one.
bool Realtime::isNewestSubscriber(const RealtimeChannel* channel) const
{
    for (auto it = m_channels.crbegin(); it != m_channels.crend(); ++it) {
        if ((*it)->topic() == channel->topic() && (*it)->m_wanted)
            return *it == channel;
    }
    return true;
}

void Realtime::setAsideOthers(const RealtimeChannel* channel)
{
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* other : all) {
        if (other != channel && other->topic() == channel->topic())
            other->setAside();
    }
}

// Gives a freed topic to the newest channel that still wants it. The search ends at that one even
// if it is already joined or joining, for example because a callback subscribed again.
void Realtime::resumeTopic(const QString& topic)
{
    if (!m_open)
        return;
    for (auto it = m_channels.crbegin(); it != m_channels.crend(); ++it) {
        RealtimeChannel* candidate = *it;
        if (candidate->topic() != topic || !candidate->m_wanted)
            continue;
        if (candidate->m_state != RealtimeChannel::State::Joined &&
            candidate->m_state != RealtimeChannel::State::Joining)
            candidate->sendJoin();
        return;
    }
}

void Realtime::setTiming(const Timing& timing)
{
    m_timing = timing;
    // backoff() needs at least one entry, so an empty list is replaced by the default delays.
    if (m_timing.reconnectDelays.isEmpty())
        m_timing.reconnectDelays = Timing().reconnectDelays;
    m_heartbeatTimer.setInterval(m_timing.heartbeat);
}

// Derives the websocket address from the service URL: https becomes wss, anything else ws, and
// "/websocket" is appended to the path.
QUrl Realtime::endpointUrl() const
{
    QUrl url = m_client->serviceUrl(u"realtime"_s);
    url.setScheme(url.scheme() == "https"_L1 ? u"wss"_s : u"ws"_s);
    url.setPath(url.path() + u"/websocket"_s);
    url.setQuery(QUrlQuery{{u"apikey"_s, m_client->options().anonKey}, {u"vsn"_s, u"1.0.0"_s}});
    return url;
}

QString Realtime::currentToken() const
{
    return m_accessToken.isEmpty() ? m_client->bearerToken() : m_accessToken;
}

// Stores the token for later joins and pushes it to channels that are joined or joining. After an
// empty one, currentToken falls back to the client's bearer token for new joins.
void Realtime::setAccessToken(const QString& token)
{
    m_accessToken = token;
    // No token (signed out): the channels go back to the anon key; left alone, the server
    // would keep serving them under the old session's token.
    const QString pushed = token.isEmpty() ? m_client->options().anonKey : token;
    // A channel still joining joined with the old token: the server handles this push after
    // that join, so it takes the new one too.
    for (RealtimeChannel* channel : std::as_const(m_channels)) {
        if (channel->isJoined() || channel->m_state == RealtimeChannel::State::Joining)
            send({channel->topic(),
                  u"access_token"_s,
                  {{u"access_token"_s, pushed}},
                  makeRef(),
                  channel->m_joinRef});
    }
}

bool Realtime::isConnected() const
{
    return m_open;
}

// A socket pointer that is set means open or still opening, so repeated calls do not create a
// second connection. m_open turns true only in onConnected.
void Realtime::connectSocket()
{
    m_wantConnection = true;
    if (m_socket)
        return; // open or opening
    m_reconnectTimer.stop();
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_socket, &QWebSocket::connected, this, &Realtime::onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &Realtime::onSocketGone);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &Realtime::onTextMessage);
    qCDebug(lcRealtime) << "connecting";
    m_socket->open(endpointUrl());
}

void Realtime::disconnectSocket()
{
    m_wantConnection = false;
    m_reconnectTimer.stop();
    if (m_socket)
        onSocketGone();
}

void Realtime::dropSocket()
{
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket;
    // The pointer is cleared and the signals are cut before closing, so the close cannot lead back
    // into onSocketGone and start another reconnect.
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->close(QWebSocketProtocol::CloseCodeNormal);
    socket->deleteLater();
}

void Realtime::onConnected()
{
    qCInfo(lcRealtime) << "connected";
    m_open = true;
    // A connection that succeeds starts the delays from the beginning again the next time it is
    // lost.
    m_reconnectAttempt = 0;
    m_pendingHeartbeat.clear();
    m_heartbeatTimer.start();
    // Iterates over a copy because joining can run status callbacks, which may add or remove
    // channels.
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all) {
        if (channel->m_wanted && channel->m_state != RealtimeChannel::State::Joined &&
            channel->m_state != RealtimeChannel::State::Joining)
            channel->sendJoin();
    }
    Q_EMIT connected();
}

// Common end for a socket that closed, timed out or was closed on purpose. m_open is false before
// the channels hear of it, so their callbacks see the true state. disconnected() is emitted only
// if the connection had been open, and a reconnect follows only while m_wantConnection holds.
void Realtime::onSocketGone()
{
    const bool wasOpen = m_open;
    dropSocket();
    m_open = false;
    m_heartbeatTimer.stop();
    m_pendingHeartbeat.clear();
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all)
        channel->socketLost();
    if (wasOpen) {
        qCInfo(lcRealtime) << "disconnected";
        Q_EMIT disconnected();
    }
    if (m_wantConnection)
        scheduleReconnect();
}

void Realtime::scheduleReconnect()
{
    const auto delay = backoff(m_reconnectAttempt++);
    qCDebug(lcRealtime) << "reconnecting in" << delay.count() << "ms";
    m_reconnectTimer.start(delay);
}

// Attempts past the end of the list keep using the last delay: with three entries, attempt 0 gives
// the first and attempt 5 the third.
std::chrono::milliseconds Realtime::backoff(int attempt) const
{
    const auto& delays = m_timing.reconnectDelays;
    return delays.at(std::min<qsizetype>(attempt, delays.size() - 1));
}

void Realtime::sendHeartbeat()
{
    if (!m_open)
        return;
    // The previous heartbeat had a whole interval to be answered, so the connection counts as
    // dead. onSocketGone is called directly because a dead peer may be slow to complete the close.
    if (!m_pendingHeartbeat.isEmpty()) {
        qCInfo(lcRealtime) << "heartbeat timeout";
        if (m_socket)
            m_socket->close(QWebSocketProtocol::CloseCodeNormal, u"heartbeat timeout"_s);
        onSocketGone();
        return;
    }
    m_pendingHeartbeat = makeRef();
    send(
        {QString(phoenix::kSystemTopic), QString(phoenix::kHeartbeat), {}, m_pendingHeartbeat, {}});
}

QString Realtime::makeRef()
{
    // One counter serves all channels and survives reconnects, so a ref from an earlier membership
    // does not match a later one.
    return QString::number(++m_ref);
}

bool Realtime::send(const phoenix::Message& message)
{
    if (!m_open || !m_socket)
        return false;
    m_socket->sendTextMessage(QString::fromUtf8(message.encode()));
    return true;
}

void Realtime::onTextMessage(const QString& text)
{
    const std::optional<phoenix::Message> message = phoenix::Message::decode(text.toUtf8());
    if (!message) {
        qCWarning(lcRealtime) << "ignoring an unreadable frame";
        return;
    }
    if (message->topic == phoenix::kSystemTopic) {
        // Only the reply to the latest heartbeat clears the marker; other messages on the system
        // topic are dropped.
        if (message->event == phoenix::kReply && message->ref == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    // Several subscribers may share a topic; only the one holding the membership acts on it.
    const QList<RealtimeChannel*> all = m_channels;
    for (RealtimeChannel* channel : all) {
        // A handler may have removed a channel (deleted later, so the pointer is still valid).
        if (m_channels.contains(channel) && channel->topic() == message->topic)
            channel->handle(*message);
    }
}

} // namespace supabase
