#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Thin libpq layer: text-format parameters and results, and a small pool of connections.
namespace db {

using Param = std::optional<QByteArray>; // nullopt binds SQL NULL
using Params = QList<Param>;

struct PgResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};

class Result
{
public:
    Result() = default;
    explicit Result(PGresult* result);
    // A failure made here, without a round trip (e.g. a parameter libpq cannot carry).
    static Result failure(QString sqlState, QString message);

    bool ok() const { return m_ok; }
    // Error fields (SQLSTATE, primary message, detail, hint) when !ok().
    QString sqlState() const { return m_sqlState; }
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }
    QString hint() const { return m_hint; }

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QByteArray value(int row, int column) const;
    QString text(int row, int column) const { return QString::fromUtf8(value(row, column)); }
    qint64 affectedRows() const; // from the command tag

private:
    std::unique_ptr<PGresult, PgResultDeleter> m_result;
    bool m_ok = false;
    QString m_sqlState;
    QString m_message;
    QString m_detail;
    QString m_hint;
};

class Pool;

// A connection borrowed from the pool; returned when this goes out of scope. An open
// transaction left behind (an early return on error) is rolled back first.
class Lease
{
public:
    Lease(Pool* pool, PGconn* conn) : m_pool(pool), m_conn(conn) {}
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    // A parameter holding a NUL byte is refused (22021): libpq would cut it short there.
    Result exec(const QByteArray& sql, const Params& params = {});
    PGconn* handle() const { return m_conn; }

private:
    Pool* m_pool;
    PGconn* m_conn;
};

// Safe to use from several threads; a connection is used by one lease at a time.
class Pool
{
public:
    explicit Pool(QByteArray connInfo, int maxIdle = 4);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    std::optional<Lease> acquire(QString* error);

private:
    friend class Lease;
    void release(PGconn* conn);

    QByteArray m_connInfo;
    int m_maxIdle;
    std::mutex m_lock; // guards m_idle
    std::vector<PGconn*> m_idle;
};

} // namespace db
