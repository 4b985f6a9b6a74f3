#include "data/keyed_insert.h"

#include "data/backend_results.h"
#include "utils/logging.h"

#include <QJsonObject>
#include <QUuid>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString IdColumn = u"id"_s;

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

QCoro::Task<supabase::Result<QVariantMap>>
insertUnderId(QPointer<supabase::Client> client, QString table, QVariantMap row, QString columns)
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
    const QString readColumns = askBack ? columns : IdColumn;
    const auto found = singleRowFrom(
        co_await client->from(table).select(readColumns).eq(IdColumn, id).maybeSingle().execute());
    if (!found.ok() || !found.value())
        co_return failure;
    qCInfo(lcBackend).noquote() << u"[Insert] %1 row %2 is stored despite: %3"_s.arg(
        table, id, failure.toString());
    co_return askBack ? *found.value() : QVariantMap{{IdColumn, id}};
}

} // namespace korvantis
