#pragma once

#include "supabase/error.h"
#include "supabase/phoenix.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <vector>

class QWebSocket;

namespace supabase {

class Client;
class Realtime;

enum class ChannelStatus { Subscribed, ChannelError, TimedOut, Closed };
QString statusName(ChannelStatus status); // "SUBSCRIBED", "CHANNEL_ERROR", "TIMED_OUT", "CLOSED"

// One postgres_changes binding. event: "INSERT", "UPDATE", "DELETE" or "*".
// filter: "column=op.value" (eq, neq, lt, lte, gt, gte, in), empty for none.
struct PostgresChangesFilter
{
    QString event = QStringLiteral("*");
    QString schema = QStringLiteral("public");
    QString table;
    QString filter;
};

struct ChangeEvent
{
    QString eventType; // INSERT, UPDATE or DELETE
    QString schema;
    QString table;
    QString commitTimestamp;
    QJsonObject newRecord; // empty on DELETE
    QJsonObject oldRecord; // empty on INSERT
    QJsonValue errors;

    // {eventType, new, old, table, schema, commit_timestamp, errors}
    QJsonObject toJson() const;
};

struct ChannelOptions
{
    bool broadcastSelf = false;
    bool broadcastAck = false;
    QString presenceKey;
};

// A topic on the realtime socket. Made by Realtime::channel(), owned by Realtime.
class RealtimeChannel : public QObject
{
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const ChangeEvent&)>;
    // Receives the whole broadcast payload {type, event, payload}.
    using BroadcastCallback = std::function<void(const QJsonObject&)>;
    using StatusCallback = std::function<void(ChannelStatus, const QString& error)>;

    QString name() const { return m_name; }
    QString topic() const { return QStringLiteral("realtime:") + m_name; }
    bool isJoined() const { return m_state == State::Joined; }

    // Bindings are fixed once subscribed; they are sent with every (re)join.
    RealtimeChannel* onPostgresChanges(const PostgresChangesFilter& filter,
                                       ChangeCallback callback);
    RealtimeChannel* onBroadcast(const QString& event, BroadcastCallback callback); // "*" = any

    // Replaces the filter of the postgres_changes binding at `index` (in the order added). A
    // joined channel sends its bindings again at once; events keep arriving meanwhile, under
    // the old filter until the server has answered, and this is not reported as a re-join.
    void setChangesFilter(qsizetype index, const QString& filter);

    // Joins now or once the socket is up. The callback reports every status, including
    // SUBSCRIBED again after each re-join.
    void subscribe(StatusCallback callback = {});
    // Leaves the topic; the status callback gets CLOSED. Bindings stay for a later subscribe().
    void unsubscribe();

    // With ack the result waits for the server's reply; without, it resolves once sent.
    QCoro::Task<Result<void>> sendBroadcast(const QString& event, const QJsonObject& payload);

    QCoro::Task<Result<void>> track(const QJsonObject& meta);
    QCoro::Task<Result<void>> untrack();
    QJsonObject presenceState() const { return m_presence; } // key -> {"metas":[...]}

Q_SIGNALS:
    void statusChanged(supabase::ChannelStatus status, const QString& error);
    // After a re-join that followed a lost connection: events may have been missed.
    void rejoined();
    void presenceSynced();

private:
    friend class Realtime;
    enum class State { Closed, Joining, Joined, Errored, Leaving };
    struct ChangeBinding
    {
        PostgresChangesFilter filter;
        ChangeCallback callback;
        qint64 serverId = -1;
    };
    struct BroadcastBinding
    {
        QString event;
        BroadcastCallback callback;
    };

    RealtimeChannel(Realtime* realtime, QString name, ChannelOptions options);
    void sendJoin();
    void handle(const phoenix::Message& message);
    void handleJoinReply(const QJsonObject& payload);
    void sendRebind();
    void handleRebindReply(const QJsonObject& payload);
    // Whether the server's answer lists the bindings as they were sent.
    bool bindingsMatch(const QJsonArray& server) const;
    void handleChange(const QJsonObject& payload);
    void handlePresenceState(const QJsonObject& state);
    void handlePresenceDiff(const QJsonObject& diff);
    void socketLost();
    void scheduleRejoin();
    // A newer subscriber of the same topic took the socket's membership.
    void setAside();
    void report(ChannelStatus status, const QString& error = {});
    QCoro::Task<Result<void>> push(QString event, QJsonObject payload, bool awaitReply);
    QJsonObject joinPayload(); // remembers the bindings it sends

    Realtime* m_realtime;
    QString m_name;
    ChannelOptions m_options;
    std::vector<ChangeBinding> m_changes;
    std::vector<BroadcastBinding> m_broadcasts;
    StatusCallback m_statusCallback;
    State m_state = State::Closed;
    bool m_wanted = false;     // subscribe() called and not unsubscribed
    bool m_joinedOnce = false; // a later join counts as a re-join
    QString m_joinRef;
    QString m_rebindRef;                        // a join sent while joined, to change bindings
    QList<PostgresChangesFilter> m_sentFilters; // the bindings of the last join sent
    bool m_rebindWanted = false;
    QTimer m_joinTimer;
    QTimer m_rejoinTimer;
    int m_rejoinAttempt = 0;
    QJsonObject m_presence;
    QList<QJsonObject> m_pendingDiffs;
    bool m_presenceSynced = false;

Q_SIGNALS:
    void replyReceived(const QString& ref, const QJsonObject& payload); // internal
};

// The realtime socket (Phoenix v1 JSON over websocket) and its channels.
class Realtime : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds heartbeat{25000};
        std::chrono::milliseconds pushTimeout{10000}; // join / push replies
        QList<std::chrono::milliseconds> reconnectDelays{
            std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
            std::chrono::milliseconds(5000), std::chrono::milliseconds(10000)};
    };

    explicit Realtime(Client* client);
    ~Realtime() override;

    // Creates a channel, or returns the one of that name that nobody has subscribed yet. Two
    // subscribed channels of one topic share the socket's single membership: the newest holds
    // it, and an older one joins again (reporting SUBSCRIBED and rejoined()) when it is left.
    RealtimeChannel* channel(const QString& name, const ChannelOptions& options = {});
    // Leaves and deletes the channel; closes the socket when it was the last one.
    void removeChannel(RealtimeChannel* channel);
    void removeAllChannels();
    QList<RealtimeChannel*> channels() const;

    void connectSocket();
    void disconnectSocket();
    bool isConnected() const;

    void setTiming(const Timing& timing);
    const Timing& timing() const { return m_timing; }
    QUrl endpointUrl() const;
    // Pushes the token to every joined channel and uses it for future joins; an empty token
    // (signed out) pushes the anon key.
    void setAccessToken(const QString& token);

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;
    bool isNewestSubscriber(const RealtimeChannel* channel) const;
    void setAsideOthers(const RealtimeChannel* channel);
    void resumeTopic(const QString& topic);
    QString makeRef();
    bool send(const phoenix::Message& message);
    QString currentToken() const;
    void onConnected();
    void onTextMessage(const QString& text);
    void onSocketGone();
    void sendHeartbeat();
    void scheduleReconnect();
    std::chrono::milliseconds backoff(int attempt) const;
    void dropSocket();

    Client* m_client;
    Timing m_timing;
    QPointer<QWebSocket> m_socket;
    bool m_open = false;
    bool m_wantConnection = false;
    QList<RealtimeChannel*> m_channels;
    quint64 m_ref = 0;
    QString m_pendingHeartbeat;
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    int m_reconnectAttempt = 0;
    QString m_accessToken;
};

} // namespace supabase
