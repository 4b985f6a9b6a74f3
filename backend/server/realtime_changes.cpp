#include "realtime_changes.h"

#include "realtime_pg.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace realtime {

namespace {

constexpr int kPruneIntervalMs = 60000;
constexpr auto kOutboxRetention = "10 minutes"_L1;

// Rows in the order of the NOTIFYs, with whether anon and authenticated may read the table,
// and whether it has row-level security (0910_realtime_rls.sql).
constexpr auto kFetchChangesSql = R"(
SELECT o.schema_name, o.table_name, o.type, o.record, o.old_record, o.columns,
       to_char(o.commit_timestamp AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
       coalesce(has_table_privilege('anon', r.rel, 'SELECT'), false),
       coalesce(has_table_privilege('authenticated', r.rel, 'SELECT'), false),
       o.id, v.rls, v.primary_key, v.visible
  FROM unnest($1::bigint[]) WITH ORDINALITY AS u(id, ord)
  JOIN local_realtime.outbox o ON o.id = u.id
  JOIN local_realtime.row_visibility($1::bigint[], '[]'::jsonb) v ON v.id = o.id
  CROSS JOIN LATERAL (SELECT to_regclass(format('%I.%I', o.schema_name, o.table_name)) AS rel) r
 ORDER BY u.ord)"_L1;

// Which of the identities in $2 may see the row of outbox id $1.
constexpr auto kRowVisibilitySql = R"(
SELECT v.visible FROM local_realtime.row_visibility(ARRAY[$1::bigint], $2::jsonb) v)"_L1;

// How many of the latest delivered outbox ids are remembered, to skip them when catching up.
constexpr std::size_t kRememberedIds = 20000;

// Changes read per query. A backlog (a bulk insert's changes) is read in slices so that the
// thread, which also serves every HTTP connection, returns to its event loop between them.
constexpr qsizetype kFetchSlice = 200;

QJsonObject parseObject(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

Change changeFromRow(const QStringList& row)
{
    Change change;
    change.schema = row.at(0);
    change.table = row.at(1);
    change.type = row.at(2);
    change.record = parseObject(row.at(3));
    change.oldRecord = parseObject(row.at(4));
    const QJsonArray columns = QJsonDocument::fromJson(row.at(5).toUtf8()).array();
    for (const QJsonValue& column : columns) {
        change.columnTypes.insert(column["name"_L1].toString(), column["type"_L1].toString());
    }
    change.anonMaySelect = row.at(7) == "t"_L1;
    change.authenticatedMaySelect = row.at(8) == "t"_L1;
    change.data = QJsonObject{{"schema"_L1, change.schema},
                              {"table"_L1, change.table},
                              {"commit_timestamp"_L1, row.at(6)},
                              {"type"_L1, change.type},
                              {"columns"_L1, columns},
                              {"record"_L1, change.record},
                              {"old_record"_L1, change.oldRecord},
                              {"errors"_L1, QJsonValue::Null}};
    change.rowSecurity = row.at(10) == "t"_L1;
    if (change.rowSecurity) {
        QJsonObject primaryKey;
        for (const QJsonValue& column : QJsonDocument::fromJson(row.at(11).toUtf8()).array())
            primaryKey.insert(column.toString(), change.oldRecord.value(column.toString()));
        change.restrictedData = change.data;
        change.restrictedData.insert("old_record"_L1,
                                     change.oldRecord.isEmpty() ? QJsonObject{} : primaryKey);
    }
    return change;
}

} // namespace

bool Change::visibleTo(const QString& role, const QString& identity) const
{
    if (role == "service_role"_L1)
        return true;
    if (!(role == "authenticated"_L1 ? authenticatedMaySelect : anonMaySelect))
        return false;
    return !rowSecurity || visibleIdentities.contains(identity);
}

const QJsonObject& Change::dataFor(const QString& role) const
{
    return rowSecurity && role != "service_role"_L1 ? restrictedData : data;
}

namespace {

// A stable number for a binding: the same parameters always give the same id, as the client
// matches events to bindings by it.
qint64 bindingId(const QJsonObject& params)
{
    const QByteArray canonical = QJsonDocument(params).toJson(QJsonDocument::Compact);
    const QByteArray digest = QCryptographicHash::hash(canonical, QCryptographicHash::Sha1);
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(digest[i]);
    return qint64(value & 0x7ffffff);
}

} // namespace

bool parseBindings(const QJsonValue& value, QList<Binding>* bindings, QString* error)
{
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray()) {
        *error = u"config.postgres_changes must be a list"_s;
        return false;
    }
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isObject()) {
            *error = u"each postgres_changes binding must be an object"_s;
            return false;
        }
        Binding binding;
        binding.params = entry.toObject();
        binding.params.remove("id"_L1);
        binding.event = binding.params.value("event"_L1).toString().toUpper();
        if (binding.event != "INSERT"_L1 && binding.event != "UPDATE"_L1 &&
            binding.event != "DELETE"_L1 && binding.event != "*"_L1) {
            *error = u"postgres_changes event must be INSERT, UPDATE, DELETE or *"_s;
            return false;
        }
        binding.schema = binding.params.value("schema"_L1).toString();
        if (binding.schema.isEmpty()) {
            *error = u"postgres_changes binding needs a schema"_s;
            return false;
        }
        binding.table = binding.params.value("table"_L1).toString();
        if (binding.table == "*"_L1)
            binding.table.clear();
        const QJsonValue filter = binding.params.value("filter"_L1);
        if (!filter.isUndefined() && !filter.isNull()) {
            if (!filter.isString()) {
                *error = u"postgres_changes filter must be a string"_s;
                return false;
            }
            if (!filter.toString().isEmpty()) {
                binding.filter = parseRowFilter(filter.toString(), error);
                if (!binding.filter)
                    return false;
            }
        }
        binding.id = bindingId(binding.params);
        bindings->append(std::move(binding));
    }
    return true;
}

bool Binding::matches(const Change& change) const
{
    if (schema != "*"_L1 && schema != change.schema)
        return false;
    if (!table.isEmpty() && table != change.table)
        return false;
    if (event != "*"_L1 && event != change.type)
        return false;
    if (!filter)
        return true;
    const QJsonObject& row = change.type == "DELETE"_L1 ? change.oldRecord : change.record;
    return rowMatches(*filter, row, change.columnTypes.value(filter->column));
}

ChangeFeed::ChangeFeed(PgListener* pg, std::function<QStringList(const Change&)> identities,
                       std::function<void(const Change&)> deliver, QObject* parent)
    : QObject(parent), m_pg(pg), m_identities(std::move(identities)), m_deliver(std::move(deliver))
{
    connect(pg, &PgListener::notified, this, &ChangeFeed::onNotified);
    connect(pg, &PgListener::reconnected, this, &ChangeFeed::catchUp);
    m_pruneTimer.setInterval(kPruneIntervalMs);
    connect(&m_pruneTimer, &QTimer::timeout, this, &ChangeFeed::prune);
}

void ChangeFeed::start()
{
    readCatchUpFloor();
    m_pruneTimer.start();
    prune();
}

void ChangeFeed::onNotified(const QStringList& payloads)
{
    if (m_notificationDelayMs > 0)
        QTimer::singleShot(m_notificationDelayMs, this, [this, payloads] { take(payloads); });
    else
        take(payloads);
}

void ChangeFeed::take(const QStringList& payloads)
{
    QList<qint64> ids;
    for (const QString& payload : payloads) {
        bool ok = false;
        const qint64 id = payload.toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    // Rows the catch-up is reading come after it, in order.
    if (m_catchingUp)
        m_heldIds.append(ids);
    else
        fetch(ids);
}

void ChangeFeed::fetch(const QList<qint64>& candidates)
{
    QStringList ids;
    QSet<qint64> unique;
    for (const qint64 id : candidates) {
        if (!m_delivered.count(id) && !unique.contains(id)) {
            unique.insert(id);
            ids.append(QString::number(id));
        }
    }
    for (qsizetype from = 0; from < ids.size(); from += kFetchSlice) {
        const QStringList slice = ids.mid(from, kFetchSlice);
        m_pg->query(kFetchChangesSql, {u'{' + slice.join(u',') + u'}'},
                    [this](const PgListener::Rows& rows, const QString& error) {
                        // A batch lost with the connection is read again by the catch-up.
                        if (!error.isEmpty()) {
                            qWarning().noquote() << "[Realtime] reading changes failed:" << error;
                            return;
                        }
                        for (const QStringList& row : rows) {
                            if (remember(row.at(9).toLongLong()))
                                checkAndDeliver(row.at(9), changeFromRow(row));
                        }
                    });
    }
}

// A change to a row under row-level security, a delete too, is checked for the subscribers it
// would reach (their bindings match it) before delivery. Changes are delivered in order: one
// waiting for its check holds back those read after it.
void ChangeFeed::checkAndDeliver(const QString& outboxId, Change change)
{
    const QStringList identities = change.rowSecurity ? m_identities(change) : QStringList();
    const quint64 serial = m_nextPendingSerial++;
    m_pending.push_back(
        Pending{serial, outboxId.toLongLong(), std::move(change), identities.isEmpty()});
    if (identities.isEmpty()) {
        flush();
        return;
    }
    m_pg->query(kRowVisibilitySql, {outboxId, u'[' + identities.join(u',') + u']'},
                [this, serial, identities](const PgListener::Rows& rows, const QString& error) {
                    if (!error.isEmpty())
                        qWarning().noquote() << "[Realtime] checking a row failed:" << error;
                    const auto it = std::find_if(
                        m_pending.begin(), m_pending.end(),
                        [serial](const Pending& pending) { return pending.serial == serial; });
                    if (it == m_pending.end())
                        return;
                    const QJsonArray visible =
                        rows.isEmpty() ? QJsonArray()
                                       : QJsonDocument::fromJson(rows.at(0).at(0).toUtf8()).array();
                    for (qsizetype i = 0; i < visible.size() && i < identities.size(); ++i) {
                        if (visible.at(i).toBool())
                            it->change.visibleIdentities.insert(identities.at(i));
                    }
                    it->ready = true;
                    flush();
                });
}

void ChangeFeed::flush()
{
    while (!m_pending.empty() && m_pending.front().ready) {
        const qint64 outboxId = m_pending.front().outboxId;
        const Change change = std::move(m_pending.front().change);
        m_pending.pop_front();
        m_deliver(change);
        const auto [first, last] = m_waiters.equal_range(outboxId);
        std::vector<std::function<void()>> waiting;
        for (auto it = first; it != last; ++it)
            waiting.push_back(std::move(it->second));
        m_waiters.erase(first, last);
        for (const auto& done : waiting)
            done();
    }
}

void ChangeFeed::whenHandled(qint64 outboxId, std::function<void()> done)
{
    const bool pending =
        std::any_of(m_pending.begin(), m_pending.end(),
                    [outboxId](const Pending& p) { return p.outboxId == outboxId; });
    if (!pending && (m_delivered.count(outboxId) || outboxId <= m_catchUpFloor))
        done();
    else
        m_waiters.emplace(outboxId, std::move(done));
}

// Records an outbox id as delivered; false when it already was.
bool ChangeFeed::remember(qint64 id)
{
    if (!m_delivered.insert(id).second)
        return false;
    while (m_delivered.size() > kRememberedIds) {
        m_catchUpFloor = std::max(m_catchUpFloor, *m_delivered.begin());
        m_delivered.erase(m_delivered.begin());
    }
    return true;
}

// The outbox id up to which every row counts as seen: the newest row when the server
// started, so that a restart does not replay old changes.
void ChangeFeed::readCatchUpFloor()
{
    m_pg->query(u"SELECT coalesce(max(id), 0) FROM local_realtime.outbox"_s, {},
                [this](const PgListener::Rows& rows, const QString& error) {
                    if (error.isEmpty() && !rows.isEmpty())
                        m_catchUpFloor = std::max(m_catchUpFloor, rows.at(0).at(0).toLongLong());
                });
}

// After the database connection comes back: rows committed while it was away raised
// notifications nobody heard; read them from the outbox.
void ChangeFeed::catchUp()
{
    if (m_catchUpFloor < 0) {
        readCatchUpFloor();
        return;
    }
    m_catchingUp = true;
    m_pg->query(u"SELECT id FROM local_realtime.outbox WHERE id > $1 ORDER BY id"_s,
                {QString::number(m_catchUpFloor)},
                [this](const PgListener::Rows& rows, const QString& error) {
                    m_catchingUp = false;
                    QList<qint64> ids;
                    if (error.isEmpty()) {
                        for (const QStringList& row : rows)
                            ids.append(row.at(0).toLongLong());
                    } else {
                        qWarning().noquote() << "[Realtime] catching up failed:" << error;
                    }
                    ids.append(std::exchange(m_heldIds, {}));
                    fetch(ids);
                });
}

void ChangeFeed::prune()
{
    m_pg->query(u"SELECT local_realtime.prune_outbox($1::interval)"_s, {QString(kOutboxRetention)},
                [](const PgListener::Rows&, const QString& error) {
                    if (!error.isEmpty())
                        qWarning().noquote() << "[Realtime] pruning the outbox failed:" << error;
                });
}

} // namespace realtime
