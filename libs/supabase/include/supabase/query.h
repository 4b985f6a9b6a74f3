#pragma once

#include "supabase/error.h"
#include "supabase/http.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <optional>

namespace supabase {

class Client;

// A REST request as the builders produce it; Client::execute adds the auth headers.
struct Request
{
    QByteArray method = "GET";
    QUrl url;
    QList<RawHeader> headers;
    QByteArray body;
    std::chrono::milliseconds timeout{0}; // 0: the client's default
    bool maybeSingle = false;             // 0 rows -> null, 1 row -> object, more -> PGRST116

    QByteArray header(QByteArrayView name) const { return findHeader(headers, name); }
};

struct Response
{
    int status = 0;
    QJsonValue data;             // array, object, or null for an empty body
    std::optional<qint64> count; // with count(): the total after '/' in Content-Range
    QList<RawHeader> headers;
};

enum class CountMode { None, Exact, Planned, Estimated };

// One condition of an or-group: column, operator (eq, neq, gt, gte, lt, lte, like, ilike, is,
// in, cs, cd) and value. Non-numeric values are double-quoted so they cannot end the group.
struct Condition
{
    QString column;
    QString op;
    QVariant value;
};

enum class Order { Ascending, Descending };
enum class Nulls { Default, First, Last };
enum class Duplicates { Merge, Ignore }; // upsert: update the existing row, or keep it

// Immutable builder for /rest/v1/<table>: every call returns a modified copy.
// Filter values are literal: they never change the filter's structure.
class QueryBuilder
{
public:
    QueryBuilder(QUrl restUrl, QString table, QPointer<Client> client = {});

    // Reads, or the columns a write returns (adds Prefer: return=representation).
    // Column lists may carry aliases and embeds: "*,profiles:sender_id(username, avatar_url)".
    QueryBuilder select(const QString& columns = QStringLiteral("*")) const;

    // Writes. `values` is an object or an array of objects.
    QueryBuilder insert(const QJsonValue& values) const;
    // onConflict: "col" or "col1,col2" (blanks around commas are dropped); empty: primary key.
    QueryBuilder upsert(const QJsonValue& values, const QString& onConflict = {},
                        Duplicates duplicates = Duplicates::Merge) const;
    QueryBuilder update(const QJsonObject& values) const;
    QueryBuilder remove() const;

    // Filters, ANDed. Values: QString, numbers, bool, null QVariant, QJsonValue.
    QueryBuilder eq(const QString& column, const QVariant& value) const;
    QueryBuilder neq(const QString& column, const QVariant& value) const;
    QueryBuilder gt(const QString& column, const QVariant& value) const;
    QueryBuilder gte(const QString& column, const QVariant& value) const;
    QueryBuilder lt(const QString& column, const QVariant& value) const;
    QueryBuilder lte(const QString& column, const QVariant& value) const;
    QueryBuilder like(const QString& column, const QString& pattern) const;
    QueryBuilder ilike(const QString& column, const QString& pattern) const;
    QueryBuilder in(const QString& column, const QVariantList& values) const;
    QueryBuilder is(const QString& column, std::optional<bool> value) const;     // nullopt: IS NULL
    QueryBuilder contains(const QString& column, const QJsonValue& value) const; // array/object
    QueryBuilder containedBy(const QString& column, const QJsonValue& value) const; // array/object
    QueryBuilder notFilter(const QString& column, const QString& op, const QVariant& value) const;
    QueryBuilder orFilter(const QList<Condition>& conditions,
                          const QString& referencedTable = {}) const;

    // Modifiers.
    // Further calls add columns; referencedTable orders an embedded resource.
    QueryBuilder order(const QString& column, Order direction = Order::Ascending,
                       Nulls nulls = Nulls::Default, const QString& referencedTable = {}) const;
    QueryBuilder limit(qint64 count, const QString& referencedTable = {}) const;
    QueryBuilder range(qint64 from, qint64 to, const QString& referencedTable = {}) const;
    QueryBuilder single() const;      // exactly one row as an object, else PGRST116 (406)
    QueryBuilder maybeSingle() const; // null for no row, an object for one, PGRST116 for more
    QueryBuilder count(CountMode mode) const;
    QueryBuilder schema(const QString& schema) const;
    QueryBuilder timeout(std::chrono::milliseconds timeout) const;

    Request toRequest() const; // pure: no I/O
    QCoro::Task<Result<Response>> execute() const;

private:
    enum class Method { Select, Insert, Upsert, Update, Delete };
    enum class Cardinality { Many, Single, MaybeSingle };

    QueryBuilder withFilter(const QString& key, const QString& value) const;

    QUrl m_restUrl;
    QString m_table;
    QPointer<Client> m_client;
    Method m_method = Method::Select;
    std::optional<QString> m_select;
    QJsonValue m_body;
    QString m_onConflict;
    Duplicates m_duplicates = Duplicates::Merge;
    QList<std::pair<QString, QString>> m_params; // filters and modifiers in call order
    QList<std::pair<QString, QString>> m_orders; // key ("order" or "t.order") -> terms
    Cardinality m_cardinality = Cardinality::Many;
    CountMode m_count = CountMode::None;
    QString m_schema;
    std::chrono::milliseconds m_timeout{0};
};

// POST /rest/v1/rpc/<fn> with named parameters as the JSON body.
class RpcBuilder
{
public:
    RpcBuilder(QUrl restUrl, QString function, QJsonObject params, QPointer<Client> client = {});

    RpcBuilder single() const;
    RpcBuilder maybeSingle() const;
    RpcBuilder timeout(std::chrono::milliseconds timeout) const;

    Request toRequest() const;
    QCoro::Task<Result<Response>> execute() const;

private:
    QUrl m_restUrl;
    QString m_function;
    QJsonObject m_params;
    QPointer<Client> m_client;
    bool m_single = false;
    bool m_maybeSingle = false;
    std::chrono::milliseconds m_timeout{0};
};

namespace detail {
// Exposed for tests and the realtime filter syntax.
QString quoteListItem(const QVariant& value);   // numbers bare, everything else "..."
QString formatList(const QVariantList& values); // (a,"b c",3)
QString removeBlanksOutsideQuotes(const QString& columns);
} // namespace detail

} // namespace supabase
