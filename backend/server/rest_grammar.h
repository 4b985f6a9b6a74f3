#pragma once

#include "catalog.h"
#include "db.h"
#include "http.h"

#include <QString>
#include <QStringList>

// The PostgREST query grammar: select lists with embeds, filters and or/and trees, order and
// paging, each turned into SQL text over the public schema. Names are checked against the
// catalog and quoted; values only ever travel as bound parameters.
namespace rest {

// A request the grammar or the catalog rejects. schemaMiss marks errors that a catalog
// reload could fix (a table or column created after the last load).
struct RestError
{
    RestError(int status, QString code, QString message, QString details = {},
              bool schemaMiss = false)
        : status(status), code(std::move(code)), message(std::move(message)),
          details(std::move(details)), schemaMiss(schemaMiss)
    {
    }
    int status;
    QString code;
    QString message;
    QString details;
    bool schemaMiss;
};

[[noreturn]] void fail(int status, const QString& code, const QString& message,
                       const QString& details = {}, bool schemaMiss = false);

// Collects bound parameters; values never enter the SQL text.
struct Sql
{
    db::Params params;
    int aliasCounter = 0;

    QString bind(const QString& value)
    {
        params.append(value.toUtf8());
        return u'$' + QString::number(params.size());
    }
    QString nextAlias() { return QStringLiteral("_t") + QString::number(++aliasCounter); }
};

QString ident(const QString& name);      // a quoted identifier
QString qualified(const QString& table); // public."table"
QString unquote(const QString& s);       // "a\"b" -> a"b; unquoted text is returned unchanged
// A PostgreSQL array literal with every element quoted, so commas, braces and quotes
// inside elements stay data.
QString arrayLiteral(const QStringList& items);

// The table, or a schema-miss error (404).
const CatalogTable& requireTable(const Catalog& catalog, const QString& name);
// The quoted column name, or a schema-miss error when the table has no such column.
QString checkedIdent(const CatalogTable& table, const QString& column);

// The conditions of every filter parameter joined by AND ("TRUE" when there are none).
QString whereClause(const HttpRequest& request, const CatalogTable& table, const QString& alias,
                    Sql& sql);
// " ORDER BY ..." from order=, or empty.
QString orderClause(const HttpRequest& request, const CatalogTable& table, const QString& alias);
// " LIMIT $n::bigint OFFSET $m::bigint" from limit= and offset=, each only when given.
QString pagingClause(const HttpRequest& request, Sql& sql);
// The column list of a select= text (empty means *), embeds rendered as JSON subqueries.
QString renderSelect(const Catalog& catalog, const QString& select, const CatalogTable& table,
                     const QString& alias, Sql& sql);

} // namespace rest
