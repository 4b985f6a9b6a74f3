#include "realtime_pg.h"

#include <QDebug>
#include <iterator>
#include <libpq-fe.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace realtime {

PgListener::PgListener(QString connInfo, QString channel, QObject* parent)
    : QObject(parent), m_connInfo(std::move(connInfo)), m_channel(std::move(channel))
{
    m_reconnectTimer.setInterval(1000);
    m_reconnectTimer.setSingleShot(true);
    m_delayTimer.setSingleShot(true);
    connect(&m_delayTimer, &QTimer::timeout, this, [this] {
        m_delayed = true;
        sendNext();
    });
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        QString error;
        if (connectNow(&error)) {
            qInfo("[Realtime] database connection restored");
            Q_EMIT reconnected();
            sendNext();
        } else {
            m_reconnectTimer.start();
        }
    });
}

PgListener::~PgListener()
{
    m_notifier.reset();
    if (m_conn)
        PQfinish(m_conn);
}

bool PgListener::open(QString* error)
{
    return connectNow(error);
}

// A blocking connect: the database listens on a local unix socket, so it answers or fails at
// once.
bool PgListener::connectNow(QString* error)
{
    PGconn* conn = PQconnectdb(m_connInfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        return false;
    }
    char* quoted =
        PQescapeIdentifier(conn, m_channel.toUtf8().constData(), size_t(m_channel.toUtf8().size()));
    const QByteArray listen = "LISTEN " + QByteArray(quoted);
    PQfreemem(quoted);
    PGresult* result = PQexec(conn, listen.constData());
    const bool listening = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!listening)
        *error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (!listening) {
        PQfinish(conn);
        return false;
    }
    m_conn = conn;
    m_notifier = std::make_unique<QSocketNotifier>(PQsocket(conn), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PgListener::onReadable);
    return true;
}

void PgListener::query(QString sql, QStringList params, Callback done, const Lane& lane)
{
    Pending pending{sql.toUtf8(), {}, std::move(done), lane};
    for (const QString& param : params)
        pending.params.append(param.isNull() ? QByteArray() : param.toUtf8());
    std::deque<Pending>& queue = m_lanes[lane];
    if (queue.empty())
        m_turns.push_back(lane);
    queue.push_back(std::move(pending));
    sendNext();
}

// The first query of the lane whose turn it is; that lane goes to the back of the turns.
PgListener::Pending PgListener::takeNext()
{
    const Lane lane = m_turns.front();
    m_turns.pop_front();
    const auto it = m_lanes.find(lane);
    Pending next = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty())
        m_lanes.erase(it);
    else
        m_turns.push_back(lane);
    return next;
}

void PgListener::sendNext()
{
    if (m_inFlight || !m_conn || m_turns.empty() || m_delayTimer.isActive())
        return;
    if (m_queryDelayMs > 0 && !m_delayed) {
        m_delayTimer.start(m_queryDelayMs);
        return;
    }
    m_delayed = false;
    m_inFlight = takeNext();
    std::vector<const char*> values;
    for (const QByteArray& param : m_inFlight->params)
        values.push_back(param.isNull() ? nullptr : param.constData());
    if (!PQsendQueryParams(m_conn, m_inFlight->sql.constData(), int(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0))
        connectionLost(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
}

void PgListener::onReadable()
{
    if (!PQconsumeInput(m_conn)) {
        connectionLost(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return;
    }
    readResults();
    if (!m_conn)
        return;
    QStringList payloads;
    while (PGnotify* notify = PQnotifies(m_conn)) {
        payloads.append(QString::fromUtf8(notify->extra));
        PQfreemem(notify);
    }
    if (!payloads.isEmpty())
        Q_EMIT notified(payloads);
    if (m_conn && PQstatus(m_conn) == CONNECTION_BAD)
        connectionLost(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    sendNext();
}

// Takes the results that are complete without blocking; the query is done at the null result.
void PgListener::readResults()
{
    while (m_inFlight && !PQisBusy(m_conn)) {
        PGresult* result = PQgetResult(m_conn);
        if (!result) {
            Pending done = std::move(*m_inFlight);
            m_inFlight.reset();
            const Rows rows = std::exchange(m_rows, {});
            const QString error = std::exchange(m_error, {});
            if (m_socketAnswerDelayMs > 0 && !done.lane.isEmpty()) {
                QTimer::singleShot(
                    m_socketAnswerDelayMs, this,
                    [done = std::move(done.done), rows, error] { done(rows, error); });
                return;
            }
            done.done(rows, error);
            return;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(result); ++row) {
                QStringList values;
                for (int column = 0; column < PQnfields(result); ++column) {
                    values.append(PQgetisnull(result, row, column)
                                      ? QString()
                                      : QString::fromUtf8(PQgetvalue(result, row, column)));
                }
                m_rows.append(values);
            }
        } else if (status != PGRES_COMMAND_OK) {
            m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        }
        PQclear(result);
    }
}

void PgListener::connectionLost(const QString& reason)
{
    qWarning().noquote() << "[Realtime] database connection lost:" << reason;
    m_notifier.reset();
    PQfinish(m_conn);
    m_conn = nullptr;
    m_rows.clear();
    m_error.clear();
    std::vector<Pending> failed;
    if (m_inFlight)
        failed.push_back(std::move(*m_inFlight));
    m_inFlight.reset();
    for (auto& [lane, queue] : m_lanes)
        std::move(queue.begin(), queue.end(), std::back_inserter(failed));
    m_lanes.clear();
    m_turns.clear();
    for (Pending& pending : failed)
        pending.done({}, u"database connection lost"_s);
    m_reconnectTimer.start();
}

} // namespace realtime
