#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <supabase/error.h>

namespace supabase {
class Client;
}

// Inserts of rows the client creates under an id it makes itself. The network may send such an
// insert again by itself (Qt's HTTP layer repeats a request whose connection closed before the
// whole answer came, whatever its method), and an answer may be lost, cut or garbled after the
// row was stored. Under one id a repeat stores nothing, and whenever the answer leaves the row's
// fate open the row is read back by that id, again for a while when the read gets no answer:
// found, and written by this insert (same owner columns), it is stored.
namespace korvantis {

// A new id for a row the client creates (a uuid without braces).
QString newRowId();

// Whether an insert that failed with `error` may still have stored its row: no answer (the
// connection dropped, the time ran out), an unreadable or 5xx answer, or the id already taken.
bool mayHaveStored(const supabase::Error& error);

// Inserts `row` into `table` under its "id" (a new one when the row has none) and answers the
// stored row's `columns`; empty columns: the row is not asked back and the answer holds only
// its id. Sending the row again under the same id answers the stored row: a retry keeps the id.
// A row read back under the id counts as this insert's only when its `ownerColumns` (who sent
// it, where, what kind) hold the values `row` gave them (those it gives); another row under the id
// (an id that clashed or leaked) is a failure, never taken as stored.
QCoro::Task<supabase::Result<QVariantMap>> insertUnderId(QPointer<supabase::Client> client,
                                                         QString table, QVariantMap row,
                                                         QString columns, QStringList ownerColumns);

// Inserts `rows` into `table` in one request, each under its "id" (made when missing), settled
// as insertUnderId() settles one row: all of them stored, each with its `ownerColumns`, or a
// failure.
QCoro::Task<supabase::Result<void>> insertRowsUnderIds(QPointer<supabase::Client> client,
                                                       QString table, QList<QVariantMap> rows,
                                                       QStringList ownerColumns);

// Inserts `row` into `table`, where `keyColumns` are unique: a repeat of it stores nothing. When
// the answer leaves the row's fate open or names the key taken, the row under the key is read
// back: found, and saying what `row` says in `ownerColumns`, it is this one, stored.
QCoro::Task<supabase::Result<void>> insertUniqueByKey(QPointer<supabase::Client> client,
                                                      QString table, QVariantMap row,
                                                      QStringList keyColumns,
                                                      QStringList ownerColumns);

} // namespace korvantis
