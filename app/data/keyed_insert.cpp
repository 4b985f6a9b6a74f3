#include "data/keyed_insert.h"

#include "data/backend_results.h"
#include "utils/logging.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <iterator>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString IdColumn = u"id"_s;

// The read-back's tries after the first when it gets no answer: a reply lost with the insert's
// is often a short outage, and a send called failed that was stored shows twice until its row
// comes by another way.
constexpr std::chrono::milliseconds ReadBackRetries[] = {
    std::chrono::milliseconds(500), std::chrono::seconds(1), std::chrono::seconds(2),
    std::chrono::seconds(3)};

QString textOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// Whether `stored` is the row `row` wrote: a column the insert left to its default says nothing
// of whose the row is.
bool writtenBy(const QVariantMap& stored, const QVariantMap& row, const QStringList& ownerColumns)
{
    return std::all_of(ownerColumns.cbegin(), ownerColumns.cend(), [&](const QString& column) {
        return !row.contains(column) || textOf(stored.value(column)) == textOf(row.value(column));
    });
}

QString withColumns(const QString& columns, const QStringList& more)
{
    QStringList listed = columns.split(u',', Qt::SkipEmptyParts);
    for (QString& column : listed)
        column = column.trimmed();
    for (const QString& column : more) {
        if (!listed.contains(column) && !listed.contains(u"*"_s))
            listed.append(column);
    }
    return listed.join(u',');
}

// The rows of `table` whose `equal` columns hold their values and whose `inColumn` holds one
// of `inValues` (none: not asked), with `columns`.
struct ReadBack
{
    QString table;
    QString columns;
    QList<std::pair<QString, QString>> equal;
    QString inColumn = {};
    QVariantList inValues = {};
};

// The rows `what` finds, asked again while it gets no answer (see ReadBackRetries). Taken as a
// plain value: GCC 12 destroys a callable handed into a coroutine twice.
QCoro::Task<supabase::Result<QVariantList>> readBack(QPointer<supabase::Client> client,
                                                     ReadBack what)
{
    for (int retry = 0;; ++retry) {
        if (!client)
            co_return noBackendError();
        supabase::QueryBuilder query = client->from(what.table).select(what.columns);
        for (const auto& [column, value] : std::as_const(what.equal))
            query = query.eq(column, value);
        if (!what.inColumn.isEmpty())
            query = query.in(what.inColumn, what.inValues);
        auto found = rowsFrom(co_await query.execute());
        if (found.ok() || !mayHaveStored(found.error()) || retry >= int(std::size(ReadBackRetries)))
            co_return found;
        co_await QCoro::sleepFor(ReadBackRetries[retry]);
    }
}

} // namespace

QString newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool mayHaveStored(const supabase::Error& error)
{
    switch (error.kind) {
    case supabase::ErrorKind::Network:
    case supabase::ErrorKind::Timeout:
    case supabase::ErrorKind::Server:
    case supabase::ErrorKind::Conflict:
        return true;
    default:
        return false;
    }
}

QCoro::Task<supabase::Result<QVariantMap>> insertUnderId(QPointer<supabase::Client> client,
                                                         QString table, QVariantMap row,
                                                         QString columns, QStringList ownerColumns)
{
    if (!client)
        co_return noBackendError();
    QString id = row.value(IdColumn).toString();
    if (id.isEmpty()) {
        id = newRowId();
        row.insert(IdColumn, id);
    }
    const bool askBack = !columns.isEmpty();
    supabase::QueryBuilder insert = client->from(table).insert(QJsonObject::fromVariantMap(row));
    if (askBack)
        insert = insert.select(columns).maybeSingle();
    const auto answer = co_await insert.execute();
    supabase::Error failure;
    if (answer.ok()) {
        if (!askBack)
            co_return QVariantMap{{IdColumn, id}};
        const auto stored = singleRowFrom(answer);
        // A garbled answer can still read as a row: only the row under this id counts.
        if (stored.ok() && stored.value() && stored.value()->value(IdColumn).toString() == id)
            co_return *stored.value();
        failure = !stored.ok()
                      ? stored.error()
                      : supabase::Error::make(supabase::ErrorKind::Server,
                                              stored.value() ? u"the insert answered another row"_s
                                                             : u"the insert returned no row"_s,
                                              answer.value().status);
    } else {
        failure = answer.error();
    }
    if (!mayHaveStored(failure) || !client)
        co_return failure;
    const ReadBack what{
        table, withColumns(askBack ? columns : IdColumn, ownerColumns), {{IdColumn, id}}};
    const auto found = co_await readBack(client, what);
    // A clear answer that the row is not there settles it, as does no answer for a while.
    if (!found.ok() || found.value().isEmpty())
        co_return failure;
    const QVariantMap stored = found.value().constFirst().toMap();
    if (!writtenBy(stored, row, ownerColumns)) {
        qCWarning(lcBackend).noquote() << u"[Insert] %1 row %2 is another's"_s.arg(table, id);
        co_return supabase::Error::make(supabase::ErrorKind::Conflict, u"the id is taken"_s);
    }
    qCInfo(lcBackend).noquote() << u"[Insert] %1 row %2 is stored despite: %3"_s.arg(
        table, id, failure.toString());
    co_return askBack ? stored : QVariantMap{{IdColumn, id}};
}

QCoro::Task<supabase::Result<void>> insertRowsUnderIds(QPointer<supabase::Client> client,
                                                       QString table, QList<QVariantMap> rows,
                                                       QStringList ownerColumns)
{
    if (!client)
        co_return noBackendError();
    QJsonArray body;
    QVariantList ids;
    for (QVariantMap& row : rows) {
        if (row.value(IdColumn).toString().isEmpty())
            row.insert(IdColumn, newRowId());
        ids.append(row.value(IdColumn));
        body.append(QJsonObject::fromVariantMap(row));
    }
    const auto answer = co_await client->from(table).insert(body).execute();
    if (answer.ok())
        co_return supabase::Result<void>();
    const supabase::Error failure = answer.error();
    if (!mayHaveStored(failure) || !client)
        co_return failure;
    const ReadBack what{table, withColumns(IdColumn, ownerColumns), {}, IdColumn, ids};
    const auto found = co_await readBack(client, what);
    // One insert stores all its rows or none: all of them, each this insert's, or a failure.
    if (!found.ok() || found.value().size() != rows.size())
        co_return failure;
    QHash<QString, QVariantMap> byId;
    for (const QVariant& stored : found.value())
        byId.insert(stored.toMap().value(IdColumn).toString(), stored.toMap());
    for (const QVariantMap& row : std::as_const(rows)) {
        if (!writtenBy(byId.value(row.value(IdColumn).toString()), row, ownerColumns))
            co_return supabase::Error::make(supabase::ErrorKind::Conflict, u"an id is taken"_s);
    }
    co_return supabase::Result<void>();
}

QCoro::Task<supabase::Result<void>> insertUniqueByKey(QPointer<supabase::Client> client,
                                                      QString table, QVariantMap row,
                                                      QStringList keyColumns,
                                                      QStringList ownerColumns)
{
    if (!client)
        co_return noBackendError();
    const auto answer =
        co_await client->from(table).insert(QJsonObject::fromVariantMap(row)).execute();
    if (answer.ok())
        co_return supabase::Result<void>();
    const supabase::Error failure = answer.error();
    if (!mayHaveStored(failure) || !client)
        co_return failure;
    ReadBack what{table, withColumns(keyColumns.join(u','), ownerColumns), {}};
    for (const QString& column : keyColumns)
        what.equal.append({column, textOf(row.value(column))});
    const auto found = co_await readBack(client, what);
    // The row under the key stands for this one only when it says the same.
    if (found.ok() && !found.value().isEmpty() &&
        writtenBy(found.value().constFirst().toMap(), row, ownerColumns))
        co_return supabase::Result<void>();
    co_return failure;
}

} // namespace korvantis
