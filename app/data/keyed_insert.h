#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <supabase/error.h>

namespace supabase {
class Client;
}

// Inserts of rows the client creates under an id it makes itself. The network may send such an
// insert again by itself (Qt's HTTP layer repeats a request whose connection closed before the
// whole answer came, whatever its method), and an answer may be lost, cut or garbled after the
// row was stored. Under one id a repeat stores nothing, and whenever the answer leaves the row's
// fate open the row is read back by that id: found, it is stored.
namespace korvantis {

// A new id for a row the client creates (a uuid without braces).
QString newRowId();

// Whether an insert that failed with `error` may still have stored its row: no answer (the
// connection dropped, the time ran out), an unreadable or 5xx answer, or the id already taken.
bool mayHaveStored(const supabase::Error& error);

// Inserts `row` into `table` under its "id" (a new one when the row has none) and answers the
// stored row's `columns`; empty columns: the row is not asked back and the answer holds only
// its id. Sending the row again under the same id answers the stored row: a retry keeps the id.
QCoro::Task<supabase::Result<QVariantMap>>
insertUnderId(QPointer<supabase::Client> client, QString table, QVariantMap row, QString columns);

} // namespace korvantis
