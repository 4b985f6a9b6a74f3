#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

struct pg_conn;

namespace realtime {

// One libpq connection that LISTENs on a channel and runs queued queries one at a time, all
// driven by the event loop through a socket notifier. Queries wait in lanes (the server's own
// work, and one lane per user or per client address) that take turns, so that however many
// sockets one user opens, its queries cannot hold up the others'. When the connection breaks,
// pending queries fail and it reconnects every second.
class PgListener : public QObject
{
    Q_OBJECT
public:
    // Text values of a result, row by row; SQL null is a null QString.
    using Rows = QList<QStringList>;
    // error is empty on success.
    using Callback = std::function<void(const Rows& rows, const QString& error)>;

    PgListener(QString connInfo, QString channel, QObject* parent = nullptr);
    ~PgListener() override;

    // A lane's name; the empty one is the server's own work (the change feed).
    using Lane = QString;

    bool open(QString* error);
    // Runs after the queries queued before it in its lane; the lanes with queries waiting take
    // turns. done is not called once the listener is gone.
    void query(QString sql, QStringList params, Callback done, const Lane& lane = {});
    // Test hook: every query is sent this much later, as if the database were slow.
    void setQueryDelay(int ms) { m_queryDelayMs = ms; }
    // Test hook: the answers to sockets' queries (not the server's own) are handed over this
    // much later, as if an access check's answer were still on its way when a change is read.
    void setSocketAnswerDelay(int ms) { m_socketAnswerDelayMs = ms; }

Q_SIGNALS:
    // The payloads of the notifications that arrived together, in arrival order.
    void notified(const QStringList& payloads);
    // The connection is back after a loss (and listening again); notifications sent meanwhile
    // were missed.
    void reconnected();

private:
    struct Pending
    {
        QByteArray sql;
        QList<QByteArray> params;
        Callback done;
        Lane lane;
    };

    bool connectNow(QString* error);
    void onReadable();
    void sendNext();
    Pending takeNext();
    void readResults();
    void connectionLost(const QString& reason);

    QString m_connInfo;
    QString m_channel;
    pg_conn* m_conn = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<Lane, std::deque<Pending>> m_lanes; // only lanes with queries
    std::deque<Lane> m_turns;                    // the lanes with queries, next one first
    std::optional<Pending> m_inFlight;
    int m_queryDelayMs = 0;
    int m_socketAnswerDelayMs = 0;
    QTimer m_delayTimer;    // while it runs, the next query waits
    bool m_delayed = false; // the next query has waited
    Rows m_rows;            // of the query in flight
    QString m_error;        // of the query in flight
    QTimer m_reconnectTimer;
};

} // namespace realtime
