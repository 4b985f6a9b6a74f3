/*
 * Reads the tables, keys and functions of the public schema from PostgreSQL's system catalogs, so
 * that lookups by name need no query. load() builds new containers and moves them into place only
 * when all four queries have succeeded; after a failure the old tables, foreign keys and functions
 * remain. signature() condenses the schema into a short text that shows by comparison whether it
 * has changed.
 */
#include "catalog.h"

#include "db.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

db::Result run(PGconn* conn, const char* sql)
{
    return db::Result(PQexec(conn, sql));
}

// Text that is not a JSON array gives an empty list.
QStringList jsonStrings(const QByteArray& json)
{
    QStringList out;
    for (const auto& v : QJsonDocument::fromJson(json).array())
        out.append(v.toString());
    return out;
}

// Positive attnum values leave out system columns such as ctid, and dropped columns stay in
// pg_attribute until filtered. Sorting by attnum keeps the columns in table order.
constexpr auto kColumnsSql = R"(
SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod)
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_attribute a ON a.attrelid = c.oid
WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'p', 'f')
  AND a.attnum > 0 AND NOT a.attisdropped
ORDER BY c.relname, a.attnum)";

// The ordinality keeps the key's own column order: a key on (b, a) yields b, a even when a comes
// first in the table.
constexpr auto kPrimaryKeysSql = R"(
SELECT c.relname,
       array_to_json(array(SELECT a.attname FROM unnest(i.indkey::int2[]) WITH ORDINALITY k(num, ord)
                           JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.num
                           ORDER BY k.ord))
FROM pg_index i
JOIN pg_class c ON c.oid = i.indrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE i.indisprimary AND n.nspname = 'public')";

// Both column lists follow the constraint's order, so the nth local column refers to the nth
// referenced one. Keys that lead into or out of another schema are left out.
constexpr auto kForeignKeysSql = R"(
SELECT con.conname, c.relname, r.relname,
       array_to_json(array(SELECT a.attname FROM unnest(con.conkey) WITH ORDINALITY k(num, ord)
                           JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.num
                           ORDER BY k.ord)),
       array_to_json(array(SELECT a.attname FROM unnest(con.confkey) WITH ORDINALITY k(num, ord)
                           JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.num
                           ORDER BY k.ord))
FROM pg_constraint con
JOIN pg_class c ON c.oid = con.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_class r ON r.oid = con.confrelid
JOIN pg_namespace rn ON rn.oid = r.relnamespace
WHERE con.contype = 'f' AND n.nspname = 'public' AND rn.nspname = 'public'
ORDER BY con.conname)";

// proallargtypes is NULL when a function has only input arguments, hence the fallback to
// proargtypes; a missing mode then counts as input. Output and table columns are dropped, and
// unnamed arguments get an empty name. Each overload gives its own row.
constexpr auto kFunctionsSql = R"(
SELECT p.proname, p.proretset,
       t.typtype = 'c' OR p.prorettype = 'record'::regtype,
       p.prorettype = 'void'::regtype,
       p.pronargdefaults,
       coalesce((SELECT json_agg(json_build_object('name', coalesce(x.name, ''),
                                                   'type', format_type(x.typ, NULL)) ORDER BY x.ord)
                 FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]), p.proargmodes,
                             p.proargnames) WITH ORDINALITY AS x(typ, mode, name, ord)
                 WHERE coalesce(x.mode, 'i') IN ('i', 'b', 'v')), '[]'::json)
FROM pg_proc p
JOIN pg_namespace n ON n.oid = p.pronamespace
JOIN pg_type t ON t.oid = p.prorettype
WHERE n.nspname = 'public' AND p.prokind = 'f')";

} // namespace

bool CatalogTable::hasColumn(const QString& column) const
{
    for (const auto& c : columns) {
        if (c.name == column)
            return true;
    }
    return false;
}

// Joins maximum oids and counts into text such as 24600:12/80/24580:9/24590:5. It only serves to
// be compared with another signature.
QString Catalog::signature(PGconn* conn)
{
    // Dropped and re-made objects get new oids; added or dropped columns change the count.
    static constexpr auto kSignatureSql = R"(
SELECT (SELECT coalesce(max(c.oid::bigint), 0) || ':' || count(*) FROM pg_class c
          WHERE c.relnamespace = 'public'::regnamespace)
    || '/' || (SELECT count(*) FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid
          WHERE c.relnamespace = 'public'::regnamespace AND a.attnum > 0 AND NOT a.attisdropped)
    || '/' || (SELECT coalesce(max(oid::bigint), 0) || ':' || count(*) FROM pg_constraint
          WHERE connamespace = 'public'::regnamespace)
    || '/' || (SELECT coalesce(max(oid::bigint), 0) || ':' || count(*) FROM pg_proc
          WHERE pronamespace = 'public'::regnamespace))";
    const db::Result result = run(conn, kSignatureSql);
    // A failed query gives a null string.
    return result.ok() && result.rows() == 1 ? result.text(0, 0) : QString();
}

bool Catalog::load(PGconn* conn, QString* error)
{
    // Taken first: a change made while loading shows as a changed signature at the next miss.
    m_signature = signature(conn);
    const db::Result columns = run(conn, kColumnsSql);
    const db::Result keys = run(conn, kPrimaryKeysSql);
    const db::Result fks = run(conn, kForeignKeysSql);
    const db::Result functions = run(conn, kFunctionsSql);
    for (const db::Result* r : {&columns, &keys, &fks, &functions}) {
        if (!r->ok()) {
            *error = r->message();
            return false;
        }
    }

    QHash<QString, CatalogTable> tables;
    for (int i = 0; i < columns.rows(); ++i) {
        // The first column of a table creates its entry; the following rows add to it.
        CatalogTable& t = tables[columns.text(i, 0)];
        t.name = columns.text(i, 0);
        t.columns.append({columns.text(i, 1), columns.text(i, 2)});
    }
    for (int i = 0; i < keys.rows(); ++i) {
        // find() instead of [], so a table created between the queries does not get an entry
        // without columns.
        auto it = tables.find(keys.text(i, 0));
        if (it != tables.end())
            it->primaryKey = jsonStrings(keys.value(i, 1));
    }
    QList<CatalogForeignKey> foreignKeys;
    for (int i = 0; i < fks.rows(); ++i) {
        // The query returns the referenced table before both column lists, so fields 2 and 3 swap
        // places here.
        foreignKeys.append({fks.text(i, 0), fks.text(i, 1), jsonStrings(fks.value(i, 3)),
                            fks.text(i, 2), jsonStrings(fks.value(i, 4))});
    }
    QList<CatalogFunction> fns;
    for (int i = 0; i < functions.rows(); ++i) {
        CatalogFunction f;
        f.name = functions.text(i, 0);
        f.returnsSet = functions.value(i, 1) == "t";
        f.returnsComposite = functions.value(i, 2) == "t";
        f.returnsVoid = functions.value(i, 3) == "t";
        // Defaults belong to the last arguments: with 3 arguments and 1 default, only the third
        // may be omitted.
        f.defaults = functions.value(i, 4).toInt();
        for (const auto& a : QJsonDocument::fromJson(functions.value(i, 5)).array()) {
            const auto o = a.toObject();
            f.args.append({o.value(u"name"_s).toString(), o.value(u"type"_s).toString()});
        }
        fns.append(f);
    }
    m_tables = std::move(tables);
    m_foreignKeys = std::move(foreignKeys);
    m_functions = std::move(fns);
    return true;
}

// Gives nullptr for an unknown name. The pointer leads into m_tables and must not be kept across a
// load().
const CatalogTable* Catalog::table(const QString& name) const
{
    const auto it = m_tables.constFind(name);
    return it == m_tables.cend() ? nullptr : &*it;
}

// Returns every overload of the name, leaving the choice to the caller, or an empty list. These
// pointers also end with the next load().
QList<const CatalogFunction*> Catalog::functions(const QString& name) const
{
    QList<const CatalogFunction*> out;
    for (const auto& f : m_functions) {
        if (f.name == name)
            out.append(&f);
    }
    return out;
}
