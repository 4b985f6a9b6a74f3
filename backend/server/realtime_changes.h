#pragma once

#include "realtime_filter.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace realtime {

class PgListener;

// One committed row change, read from the outbox of 0900_realtime.sql.
struct Change
{
    QString schema;
    QString table;
    QString type; // INSERT, UPDATE or DELETE
    QJsonObject record;
    QJsonObject oldRecord;
    QHash<QString, QString> columnTypes;
    QJsonObject data; // the event's data object
    bool anonMaySelect = false;
    bool authenticatedMaySelect = false;
    // Row-level security: subscribers other than the service role get restrictedData (the
    // old record cut to the primary key), and only when the row is visible to them.
    bool rowSecurity = false;
    QJsonObject restrictedData;
    QSet<QString> visibleIdentities;

    // Whether a subscriber of this role and identity (see ChangeFeed) may see the change.
    bool visibleTo(const QString& role, const QString& identity) const;
    const QJsonObject& dataFor(const QString& role) const;
};

// A postgres_changes binding of a channel.
struct Binding
{
    QJsonObject params; // as the client sent it; echoed back with the id
    qint64 id = 0;
    QString event;  // INSERT, UPDATE, DELETE or *
    QString schema; // or *
    QString table;  // empty: every table
    std::optional<RowFilter> filter;

    bool matches(const Change& change) const;
};

// Parses config.postgres_changes of a join; false with a reason on bad input.
bool parseBindings(const QJsonValue& value, QList<Binding>* bindings, QString* error);

// Reads the changes the outbox notifications name, in order, and hands each to the server
// once. After the database connection is lost and comes back, it reads the rows committed
// meanwhile (their notifications went nowhere). It also prunes old outbox rows.
class ChangeFeed : public QObject
{
    Q_OBJECT
public:
    // identities: the identities (role and claims as JSON) of the subscribers a change would
    // reach, for which row-level security is checked; asked anew for every change.
    ChangeFeed(PgListener* pg, std::function<QStringList(const Change&)> identities,
               std::function<void(const Change&)> deliver, QObject* parent = nullptr);

    void start();
    // Calls done once the change of that outbox id has been delivered; at once when it already
    // has been or counts as seen.
    void whenHandled(qint64 outboxId, std::function<void()> done);
    // Test hook: changes are read this much after their notification, as if the server were
    // behind.
    void setNotificationDelay(int ms) { m_notificationDelayMs = ms; }

private:
    void onNotified(const QStringList& payloads);
    void take(const QStringList& payloads);
    void fetch(const QList<qint64>& candidates);
    void checkAndDeliver(const QString& outboxId, Change change);
    void flush();
    bool remember(qint64 id);
    void readCatchUpFloor();
    void catchUp();
    void prune();

    PgListener* m_pg;
    std::function<QStringList(const Change&)> m_identities;
    std::function<void(const Change&)> m_deliver;
    std::set<qint64> m_delivered; // the latest outbox ids delivered, at most kRememberedIds
    qint64 m_catchUpFloor = -1;   // ids up to it count as seen; unknown until read
    bool m_catchingUp = false;
    QList<qint64> m_heldIds; // notified while catching up
    struct Pending
    {
        quint64 serial = 0;
        qint64 outboxId = 0;
        Change change;
        bool ready = false; // checked (or needing no check)
    };
    std::deque<Pending> m_pending; // read, in order; the front ones are delivered once ready
    quint64 m_nextPendingSerial = 0;
    QTimer m_pruneTimer;
    int m_notificationDelayMs = 0;
    std::multimap<qint64, std::function<void()>> m_waiters; // by outbox id
};

} // namespace realtime
