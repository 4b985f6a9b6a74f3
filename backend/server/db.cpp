/*
 * Runs SQL over libpq and lends out connections. Pool::acquire() hands a connection to a Lease,
 * Lease::exec() wraps the outcome in a Result that owns the PGresult, and the Lease's destructor
 * gives the connection back through Pool::release(). The idle list is the state that threads
 * share, and the mutex is held only while it is touched, not while connecting.
 */
#include "db.h"

#include <vector>

namespace db {

Result::Result(PGresult* result) : m_result(result)
{
    // A null result means libpq could not even build one, so it is treated as a fatal error and
    // gets the connection-failure code 08006 below.
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    m_ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (m_ok)
        return;
    if (!result) {
        m_sqlState = QStringLiteral("08006");
        m_message = QStringLiteral("lost the database connection");
        return;
    }
    const auto field = [result](int code) {
        return QString::fromUtf8(PQresultErrorField(result, code));
    };
    m_sqlState = field(PG_DIAG_SQLSTATE);
    m_message = field(PG_DIAG_MESSAGE_PRIMARY);
    m_detail = field(PG_DIAG_MESSAGE_DETAIL);
    m_hint = field(PG_DIAG_MESSAGE_HINT);
    if (m_message.isEmpty())
        m_message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    // Errors raised by libpq itself carry no SQLSTATE; they get the connection-failure code so
    // that callers always find one.
    if (m_sqlState.isEmpty())
        m_sqlState = QStringLiteral("08006");
}

Result Result::failure(QString sqlState, QString message)
{
    Result r;
    r.m_sqlState = std::move(sqlState);
    r.m_message = std::move(message);
    return r;
}

int Result::rows() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int Result::columns() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

bool Result::isNull(int row, int column) const
{
    // Positions past the end count as NULL, and the checks run before libpq is asked. This also
    // covers a Result without a PGresult.
    return !m_result || row >= rows() || column >= columns() ||
           PQgetisnull(m_result.get(), row, column);
}

QByteArray Result::value(int row, int column) const
{
    // NULL and empty text both come back empty; isNull() tells them apart.
    if (isNull(row, column))
        return {};
    return QByteArray(PQgetvalue(m_result.get(), row, column),
                      PQgetlength(m_result.get(), row, column));
}

qint64 Result::affectedRows() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toLongLong() : 0;
}

Lease::Lease(Lease&& other) noexcept : m_pool(other.m_pool), m_conn(other.m_conn)
{
    // The moved-from lease must forget the connection, or both destructors would release it.
    other.m_conn = nullptr;
}

Lease::~Lease()
{
    if (m_conn)
        m_pool->release(m_conn);
}

Result Lease::exec(const QByteArray& sql, const Params& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) {
        if (p && p->contains('\0'))
            return Result::failure(QStringLiteral("22021"),
                                   QStringLiteral("text must not contain NUL characters"));
        // These pointers borrow from params, which outlives the call. An empty but present value
        // is bound as empty text, not NULL.
        values.push_back(p ? p->constData() : nullptr);
    }
    // Text-format parameters without declared types: PostgreSQL infers each one from the
    // context it is used in, which casts the value to the column's type.
    return Result(PQexecParams(m_conn, sql.constData(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
}

Pool::Pool(QByteArray connInfo, int maxIdle) : m_connInfo(std::move(connInfo)), m_maxIdle(maxIdle)
{
}

Pool::~Pool()
{
    // Only idle connections are closed here. Leases must be gone first, as their destructors call
    // back into the pool.
    for (PGconn* conn : m_idle)
        PQfinish(conn);
}

std::optional<Lease> Pool::acquire(QString* error)
{
    while (true) {
        PGconn* conn = nullptr;
        {
            const std::lock_guard locker(m_lock);
            if (m_idle.empty())
                break;
            conn = m_idle.back();
            m_idle.pop_back();
        }
        // This status is libpq's local view, without a round trip; a connection known to be dead
        // is closed and the next idle one tried.
        if (PQstatus(conn) == CONNECTION_OK)
            return Lease(this, conn);
        PQfinish(conn);
    }
    PGconn* conn = PQconnectdb(m_connInfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        // A failed attempt still allocates a PGconn, which has to be freed after its message is
        // read.
        PQfinish(conn);
        return std::nullopt;
    }
    PQclear(PQexec(conn, "SET TIME ZONE 'UTC'"));
    return Lease(this, conn);
}

void Pool::release(PGconn* conn)
{
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
        PQclear(PQexec(conn, "ROLLBACK"));
    // Checked again because the rollback may have failed; a connection that is broken, still in a
    // transaction or beyond m_maxIdle is closed.
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE) {
        const std::lock_guard locker(m_lock);
        if (static_cast<int>(m_idle.size()) < m_maxIdle) {
            m_idle.push_back(conn);
            return;
        }
    }
    PQfinish(conn);
}

} // namespace db
