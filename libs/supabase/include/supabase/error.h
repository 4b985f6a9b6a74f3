#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <utility>
#include <variant>

namespace supabase {

// Coarse classification so callers can react without parsing server codes.
enum class ErrorKind {
    Network,      // no HTTP answer (connection refused, DNS, TLS, socket closed)
    Timeout,      // the request's time-out elapsed
    Unauthorized, // 401 / 403, row-level security refusals, bad or expired tokens
    NotFound,     // 404
    Conflict,     // 409, unique violations
    RateLimited,  // 429
    Validation,   // other 4xx: bad input, cardinality mismatches
    Server,       // 5xx and unreadable answers
};

struct Error
{
    ErrorKind kind = ErrorKind::Server;
    int status = 0; // HTTP status; 0 when no answer arrived
    QString code;   // SQLSTATE, PGRSTnnn, auth error code, storage error, ...
    QString message;
    QJsonValue details; // text, object or null as the server sent it
    QString hint;

    // Reads the error shapes of every service: {code,message,details,hint},
    // {msg|message|error_description|error, error_code|code|error}, storage's {statusCode,...}.
    static Error fromHttp(int status, const QByteArray& body);
    static ErrorKind kindFor(int status, const QString& code);
    static Error make(ErrorKind kind, QString message, int status = 0, QString code = {});

    QString toString() const; // "<status> <code>: <message>" for logs and UI
};

// A value or an Error. Nothing is thrown across the library boundary.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Reading the side that is not held gives an empty value or error, never a throw.
    const T& value() const
    {
        if (const T* held = std::get_if<0>(&m_data))
            return *held;
        static const T empty{};
        return empty;
    }
    const Error& error() const
    {
        if (const Error* held = std::get_if<1>(&m_data))
            return *held;
        static const Error none{};
        return none;
    }

private:
    std::variant<T, Error> m_data;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};

} // namespace supabase
