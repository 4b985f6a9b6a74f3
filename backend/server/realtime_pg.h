#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

struct pg_conn;

namespace realtime {

// One libpq connection that LISTENs on a channel and runs queued queries one at a time, all
// driven by the event loop through a socket notifier. When the connection breaks, pending
// queries fail and it reconnects every second.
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

    bool open(QString* error);
    // Runs after the queries queued before it; done is not called once the listener is gone.
    void query(QString sql, QStringList params, Callback done);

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
    };

    bool connectNow(QString* error);
    void onReadable();
    void sendNext();
    void readResults();
    void connectionLost(const QString& reason);

    QString m_connInfo;
    QString m_channel;
    pg_conn* m_conn = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::deque<Pending> m_queue;
    bool m_busy = false;
    Rows m_rows;     // of the query in flight
    QString m_error; // of the query in flight
    QTimer m_reconnectTimer;
};

} // namespace realtime
