/*
 * Serves table and function requests by having PostgreSQL build the JSON and passing its text on.
 * RestService::handle settles the caller, the schema and a database connection, takes a catalog
 * snapshot and calls process, which wraps the request in one transaction under the caller's role.
 * There read, insert, update, remove or rpc composes SQL text from catalog names while values
 * travel in Sql::params; the table writes end in write or in a joint statement of several inserts.
 * A failure comes back as a response with an error status or as a thrown RestError, and either one
 * ends the transaction in a rollback. The catalog is shared between threads under a mutex, and a
 * name it lacks can cause one reload and one retry.
 */
#include "rest.h"

#include "access_fence.h"
#include "auth.h"
#include "pgerror.h"
#include "rest_grammar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

using namespace rest;

namespace {

// All four keys are present in every error body; empty details become JSON null, and so does the
// hint, which is never filled here.
HttpResponse errorResponse(const RestError& e)
{
    return HttpResponse::json(e.status,
                              QJsonObject{
                                  {u"code"_s, e.code},
                                  {u"message"_s, e.message},
                                  {u"details"_s, e.details.isEmpty() ? QJsonValue() : e.details},
                                  {u"hint"_s, QJsonValue()},
                              });
}

// ---- request options -----------------------------------------------------------------

struct Preferences
{
    // With the default, write answers with a bare status; only "representation" makes it send the
    // changed rows.
    QString returnMode = u"minimal"_s;
    // Any non-empty value turns an insert into an upsert. "ignore-duplicates" selects DO NOTHING;
    // other values select DO UPDATE when there are columns to set.
    QString resolution;
    // Only emptiness is tested, so every non-empty value asks for the same count.
    QString count;
    // Makes insert group rows by key set, so that omitted columns get their defaults instead of
    // NULL.
    bool missingDefault = false;
    // Makes process end a successful request with ROLLBACK while the client still receives the
    // normal response.
    bool rollback = false;
};

// "return=representation, count=exact" gives two tokens that set returnMode and count. Unknown
// keys are skipped, a repeated key takes its last value, and an empty header leaves the defaults.
Preferences parsePrefer(const HttpRequest& request)
{
    Preferences p;
    for (const QByteArray& token : request.header("prefer").split(',')) {
        const QString t = QString::fromUtf8(token.trimmed());
        const qsizetype eq = t.indexOf(u'=');
        // Without '=' the index is -1 and left(-1) yields the whole token, so a bare word becomes
        // a key with an empty value.
        const QString key = t.left(eq);
        const QString value = eq < 0 ? QString() : t.mid(eq + 1);
        if (key == u"return"_s)
            p.returnMode = value;
        else if (key == u"resolution"_s)
            p.resolution = value;
        else if (key == u"count"_s)
            p.count = value;
        else if (key == u"missing"_s)
            p.missingDefault = value == u"default"_s;
        else if (key == u"tx"_s)
            p.rollback = value == u"rollback"_s;
    }
    return p;
}

// A substring search, so the media type is also found with parameters after it or among other
// accepted types.
bool wantsSingleObject(const HttpRequest& request)
{
    return request.header("accept").contains("application/vnd.pgrst.object+json");
}

// The 406 status matters beyond the client: process rolls back on any status from 400 up, so a
// write that touched the wrong number of rows is undone.
HttpResponse cardinalityError(qint64 rows)
{
    return errorResponse(RestError(406, u"PGRST116"_s,
                                   u"JSON object requested, multiple (or no) rows returned"_s,
                                   u"The result contains %1 rows"_s.arg(rows)));
}

// Shapes rows (a JSON array text) into the response body, honouring object+json.
HttpResponse rowsResponse(int status, const HttpRequest& request, const QByteArray& jsonArray,
                          qint64 rows)
{
    // The usual case hands PostgreSQL's JSON text on without parsing it; only the single-object
    // case below pays for a parse, to take the row out of its array.
    if (!wantsSingleObject(request))
        return HttpResponse::rawJson(status, jsonArray);
    if (rows != 1)
        return cardinalityError(rows);
    const QJsonArray array = QJsonDocument::fromJson(jsonArray).array();
    return HttpResponse::rawJson(
        status, QJsonDocument(array.first().toObject()).toJson(QJsonDocument::Compact),
        "application/vnd.pgrst.object+json; charset=utf-8");
}

QByteArray contentRange(qint64 offset, qint64 rows, std::optional<qint64> total)
{
    const QByteArray totalText = total ? QByteArray::number(*total) : QByteArray("*");
    if (rows == 0)
        return "*/" + totalText;
    return QByteArray::number(offset) + '-' + QByteArray::number(offset + rows - 1) + '/' +
           totalText;
}

// The result is either an array or an object, so callers need to tell only those two apart. A body
// that does not parse, an empty one included, leaves through fail with status 400.
QJsonValue parseBody(const HttpRequest& request)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError)
        fail(400, u"PGRST102"_s, u"Empty or invalid json"_s);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// ---- the operations ------------------------------------------------------------------

struct Context
{
    // All members are references to process's arguments, so a Context must not outlive that call.
    const Catalog& catalog;
    db::Lease& lease;
    const Caller& caller;
    const HttpRequest& request;
};

// One statement returns one row with three columns: the page as JSON text, the number of rows on
// it, and the total or NULL.
HttpResponse read(const Context& ctx, const CatalogTable& table)
{
    Sql sql;
    const QString alias = u"_t0"_s;
    const QString columns =
        renderSelect(ctx.catalog, ctx.request.queryValue(u"select"_s), table, alias, sql);
    // Called once although its text is used twice below, so the page and the total filter alike
    // and share the same bound values. WHERE is written unconditionally, so the clause has to be a
    // complete expression even for a request without filters.
    const QString where = whereClause(ctx.request, table, alias, sql);
    const QString from = qualified(table.name) + u" AS "_s + alias + u" WHERE "_s + where;
    const Preferences prefer = parsePrefer(ctx.request);
    // The total is counted over the filtered table without paging. As that can mean a scan of far
    // more rows than the page holds, it is computed only on request; otherwise NULL fills the
    // column.
    const QString countExpr =
        prefer.count.isEmpty() ? u"NULL"_s : u"(SELECT count(*) FROM "_s + from + u')';
    // json_agg over no rows yields NULL, hence the coalesce to an empty array. Paging sits inside
    // the sub-select, so the outer count(*) sees just the page.
    const QString statement = u"SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*), "_s +
                              countExpr + u" FROM (SELECT "_s + columns + u" FROM "_s + from +
                              orderClause(ctx.request, table, alias) +
                              pagingClause(ctx.request, sql) + u") AS _r"_s;
    const db::Result result = ctx.lease.exec(statement.toUtf8(), sql.params);
    if (!result.ok())
        return pgErrorResponse(result, ctx.caller.role);

    const qint64 rows = result.value(0, 1).toLongLong();
    std::optional<qint64> total;
    // NULL means that no count was asked for; total then stays unset and contentRange prints "*".
    if (!result.isNull(0, 2))
        total = result.value(0, 2).toLongLong();
    HttpResponse response = rowsResponse(200, ctx.request, result.value(0, 0), rows);
    // rowsResponse may have answered 406, which must keep its error body and gets no range.
    if (response.status == 200) {
        // A missing offset converts to 0, so the range starts at the first row.
        response.withHeader(
            "Content-Range",
            contentRange(ctx.request.queryValue(u"offset"_s).toLongLong(), rows, total));
        // HEAD runs the same query as GET, so that status and range agree, and then drops the
        // body.
        if (ctx.request.method == "HEAD")
            response.body.clear();
    }
    return response;
}

// Runs a data-changing statement (without RETURNING) and answers per Prefer.
HttpResponse write(const Context& ctx, const CatalogTable& table, const QString& statement,
                   Sql& sql, int minimalStatus)
{
    const Preferences prefer = parsePrefer(ctx.request);
    const bool representation = prefer.returnMode == u"representation"_s;
    // A single-object request needs exactly one row, so it takes the RETURNING branch even with
    // return=minimal; the rows are then used for the count alone.
    const bool single = wantsSingleObject(ctx.request);
    qint64 rows = 0;
    QByteArray body;
    if (representation || single) {
        const QString alias = u"_t0"_s;
        const QString columns =
            renderSelect(ctx.catalog, ctx.request.queryValue(u"select"_s), table, alias, sql);
        // The change becomes a CTE and the selected columns are read from its output. The
        // statement must alias its target as _t0: RETURNING _t0.* then leaves out the columns of a
        // joined source such as update's _b, and the outer query reuses the alias for the text
        // from renderSelect. Values bound by renderSelect follow those the statement already
        // holds.
        const QString wrapped =
            u"WITH _w AS ("_s + statement + u" RETURNING _t0.*) "_s +
            u"SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*) FROM "_s + u"(SELECT "_s +
            columns + u" FROM _w AS "_s + alias + u") AS _r"_s;
        const db::Result result = ctx.lease.exec(wrapped.toUtf8(), sql.params);
        if (!result.ok())
            return pgErrorResponse(result, ctx.caller.role);
        body = result.value(0, 0);
        rows = result.value(0, 1).toLongLong();
    } else {
        const db::Result result = ctx.lease.exec(statement.toUtf8(), sql.params);
        if (!result.ok())
            return pgErrorResponse(result, ctx.caller.role);
        rows = result.affectedRows();
    }
    // The statement has already run at this point; the error status is what makes process undo it.
    if (single && rows != 1)
        return cardinalityError(rows);

    // A 204 carries no body, so an update or delete that returns rows answers 200, while an insert
    // keeps its 201.
    HttpResponse response =
        representation
            ? rowsResponse(minimalStatus == 204 ? 200 : minimalStatus, ctx.request, body, rows)
            : HttpResponse::empty(minimalStatus);
    if (!prefer.count.isEmpty())
        response.withHeader("Content-Range", "*/" + QByteArray::number(rows));
    return response;
}

// PostgreSQL's number input takes more than decimals ("0x10" reads as 16, "1e3", " 5",
// "Infinity"): a number given as a string is a plain decimal or nothing.
void checkNumberText(const QJsonValue& value, const QString& type)
{
    static const QStringList numberTypes{u"double precision"_s, u"real"_s,   u"numeric"_s,
                                         u"integer"_s,          u"bigint"_s, u"smallint"_s};
    // "-1.50" and "007" match; "+5", ".5" and "1e3" do not.
    static const QRegularExpression plainDecimal(u"^-?[0-9]+(\\.[0-9]+)?$"_s);
    // Only strings are tested, since a JSON number has been through the JSON parser. The message
    // quotes at most 40 characters of the value, which keeps the error short for a huge input.
    if (value.isString() && numberTypes.contains(type) &&
        !plainDecimal.match(value.toString()).hasMatch())
        fail(400, u"22P02"_s,
             u"invalid input syntax for type %1: \"%2\""_s.arg(type, value.toString().left(40)));
}

// The row's columns, each known to the table and, for a number column, given a number.
QStringList bodyColumns(const CatalogTable& table, const QJsonObject& row)
{
    // QJsonObject iterates in key order, not in the order written, so {"b":1,"a":2} and
    // {"a":3,"b":4} both give a, b. The grouping in insert compares these lists directly and
    // depends on that.
    QStringList columns;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const auto column =
            std::find_if(table.columns.begin(), table.columns.end(),
                         [&it](const CatalogColumn& c) { return c.name == it.key(); });
        // The column may have been added after the catalog was loaded, so the error is flagged as
        // a schema miss and handle can reload and try again.
        if (column == table.columns.end()) {
            fail(400, u"PGRST204"_s,
                 u"Could not find the '%1' column of '%2' in the schema cache"_s.arg(it.key(),
                                                                                     table.name),
                 {}, true);
        }
        checkNumberText(it.value(), column->type);
        columns.append(it.key());
    }
    return columns;
}

// The rows are sorted into groups, each group becomes one INSERT, and a lone INSERT is left to
// write. Several are joined into one statement here, because write accepts a single one.
HttpResponse insert(const Context& ctx, const CatalogTable& table)
{
    const QJsonValue body = parseBody(ctx.request);
    // A lone object is treated as an array of one, so the code below handles only arrays.
    QJsonArray rows = body.isArray() ? body.toArray() : QJsonArray{body};
    for (const auto& row : rows) {
        if (!row.isObject())
            fail(400, u"PGRST102"_s, u"All rows must be JSON objects"_s);
    }
    const Preferences prefer = parsePrefer(ctx.request);

    // Rows are grouped by the columns they carry. With missing=default each distinct key
    // set is its own INSERT, so omitted columns take their defaults; otherwise one INSERT
    // over the listed (or all seen) columns, where omitted keys become NULL.
    QList<QPair<QStringList, QJsonArray>> groups;
    QStringList declared;
    if (ctx.request.hasQuery(u"columns"_s)) {
        for (const QString& c : ctx.request.queryValue(u"columns"_s).split(u','))
            declared.append(unquote(c.trimmed()));
    }
    if (prefer.missingDefault) {
        for (const auto& row : rows) {
            // All keys are checked against the table before the undeclared ones are dropped, so an
            // unknown key is refused even if it is not listed in the columns parameter.
            QStringList columns = bodyColumns(table, row.toObject());
            if (!declared.isEmpty()) {
                columns.removeIf([&declared](const QString& c) { return !declared.contains(c); });
            }
            // With rows {"a":1}, {"b":2}, {"a":3} this makes two groups: a with the first and
            // third row, b with the second.
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [&columns](const auto& g) { return g.first == columns; });
            if (it == groups.end())
                groups.append({columns, QJsonArray{row}});
            else
                it->second.append(row);
        }
    } else {
        // For rows {"a":1} and {"b":2} the list becomes a, b, and each row gets NULL for the key
        // it lacks. A declared list is taken as it stands.
        QStringList columns = declared;
        for (const auto& row : rows) {
            // bodyColumns also runs when the list is declared, because it is what validates the
            // keys and number strings of each row.
            for (const QString& c : bodyColumns(table, row.toObject())) {
                if (declared.isEmpty() && !columns.contains(c))
                    columns.append(c);
            }
        }
        groups.append({columns, rows});
    }

    QStringList conflictColumns;
    if (!prefer.resolution.isEmpty()) {
        if (ctx.request.hasQuery(u"on_conflict"_s)) {
            for (const QString& c : ctx.request.queryValue(u"on_conflict"_s).split(u','))
                conflictColumns.append(c.trimmed());
        } else {
            conflictColumns = table.primaryKey;
        }
        // Without columns there would be no conflict target to write, so the request is refused
        // before any SQL is built.
        if (conflictColumns.isEmpty())
            fail(400, u"PGRST100"_s, u"An upsert needs on_conflict or a primary key"_s);
    }

    // Shared by all groups: the statements may be sent as one command, so their placeholders must
    // be numbered in one sequence.
    Sql sql;
    QStringList statements;
    for (const auto& [columns, groupRows] : groups) {
        QStringList quoted;
        // Declared names come straight from the query string and have not passed through
        // bodyColumns, so they are checked against the table here.
        for (const QString& c : columns)
            quoted.append(checkedIdent(table, c));
        QString statement;
        // DEFAULT VALUES inserts exactly one row, so a group of several keyless rows cannot be
        // expressed this way.
        if (columns.isEmpty()) {
            // Rows without any key: every column takes its default.
            if (groupRows.size() != 1)
                fail(400, u"PGRST102"_s,
                     u"Rows without columns can only be inserted one at a time"_s);
            statement = u"INSERT INTO "_s + qualified(table.name) + u" AS _t0 DEFAULT VALUES"_s;
        } else {
            // The whole group travels as one JSON parameter, so the number of parameters does not
            // grow with the number of rows.
            const QString payload = sql.bind(
                QString::fromUtf8(QJsonDocument(groupRows).toJson(QJsonDocument::Compact)));
            // jsonb_populate_recordset converts each key to the type of the table's column and
            // gives NULL for a missing one. Naming the columns on both sides of the INSERT keeps
            // the rest out, so those take their defaults.
            statement = u"INSERT INTO "_s + qualified(table.name) + u" AS _t0 ("_s +
                        quoted.join(u", "_s) + u") SELECT "_s + quoted.join(u", "_s) +
                        u" FROM jsonb_populate_recordset(NULL::"_s + qualified(table.name) +
                        u", "_s + payload + u"::jsonb)"_s;
        }
        if (!conflictColumns.isEmpty()) {
            QStringList target;
            for (const QString& c : conflictColumns)
                target.append(checkedIdent(table, c));
            statement += u" ON CONFLICT ("_s + target.join(u", "_s) + u')';
            // Without inserted columns the SET list would be empty, which is not valid SQL, so a
            // conflict is then ignored whatever resolution was asked for.
            if (prefer.resolution == u"ignore-duplicates"_s || columns.isEmpty()) {
                statement += u" DO NOTHING"_s;
            } else {
                // EXCLUDED is the row that could not be inserted. Only the columns sent are set,
                // so the others keep their stored values in the existing row.
                QStringList sets;
                for (const QString& q : quoted)
                    sets.append(q + u" = EXCLUDED."_s + q);
                statement += u" DO UPDATE SET "_s + sets.join(u", "_s);
            }
        }
        statements.append(statement);
    }

    if (statements.size() == 1)
        return write(ctx, table, statements.first(), sql, 201);
    // Several key sets: one data-modifying CTE each, answered together.
    QStringList ctes;
    QStringList unions;
    // Two groups give _i0 and _i1, each returning its rows, and _all joins them. UNION ALL rather
    // than UNION keeps rows that look alike, so the count stays right; rows skipped by DO NOTHING
    // are not returned and so not counted.
    for (qsizetype i = 0; i < statements.size(); ++i) {
        ctes.append(u"_i"_s + QString::number(i) + u" AS ("_s + statements[i] +
                    u" RETURNING _t0.*)"_s);
        unions.append(u"SELECT * FROM _i"_s + QString::number(i));
    }
    const QString ctePrefix = u"WITH "_s + ctes.join(u", "_s) + u", _all AS ("_s +
                              unions.join(u" UNION ALL "_s) + u") "_s;
    const Preferences& p = prefer;
    const bool needRows = p.returnMode == u"representation"_s || wantsSingleObject(ctx.request);
    if (!needRows) {
        // One command covers all groups, so a failure in one of them fails the whole insert.
        const db::Result result =
            ctx.lease.exec((ctePrefix + u"SELECT count(*) FROM _all"_s).toUtf8(), sql.params);
        if (!result.ok())
            return pgErrorResponse(result, ctx.caller.role);
        HttpResponse response = HttpResponse::empty(201);
        if (!p.count.isEmpty())
            response.withHeader("Content-Range", "*/" + result.value(0, 0));
        return response;
    }
    // _t0 names the _all CTE here, which has the table's columns, so the select list is rendered
    // just as in write.
    const QString columns =
        renderSelect(ctx.catalog, ctx.request.queryValue(u"select"_s), table, u"_t0"_s, sql);
    const db::Result result =
        ctx.lease.exec((ctePrefix + u"SELECT coalesce(json_agg(_r), '[]'::json)::text, "_s +
                        u"count(*) FROM (SELECT "_s + columns + u" FROM _all AS _t0) AS _r"_s)
                           .toUtf8(),
                       sql.params);
    if (!result.ok())
        return pgErrorResponse(result, ctx.caller.role);
    const qint64 rowCount = result.value(0, 1).toLongLong();
    // As in write, the rows are already inserted and the error status is what takes them back.
    if (wantsSingleObject(ctx.request) && rowCount != 1)
        return cardinalityError(rowCount);
    HttpResponse response = p.returnMode == u"representation"_s
                                ? rowsResponse(201, ctx.request, result.value(0, 0), rowCount)
                                : HttpResponse::empty(201);
    if (!p.count.isEmpty())
        response.withHeader("Content-Range", "*/" + QByteArray::number(rowCount));
    return response;
}

// A body {"name":"x"} becomes SET name = _b.name, where _b is the one row PostgreSQL makes from
// the JSON with the table's column types. A key set to null stores NULL; a key left out does not
// appear in SET and its column is untouched.
HttpResponse update(const Context& ctx, const CatalogTable& table)
{
    const QJsonValue body = parseBody(ctx.request);
    if (!body.isObject())
        fail(400, u"PGRST102"_s, u"The update body must be a JSON object"_s);
    const QStringList columns = bodyColumns(table, body.toObject());
    Sql sql;
    const QString alias = u"_t0"_s;
    if (columns.isEmpty()) { // nothing to change: answer as an update that matched no row
        // No statement runs on this path, so the count is zero by definition and a single-object
        // request has to fail.
        if (wantsSingleObject(ctx.request))
            return cardinalityError(0);
        return parsePrefer(ctx.request).returnMode == u"representation"_s
                   ? HttpResponse::rawJson(200, "[]")
                   : HttpResponse::empty(204);
    }
    const QString payload =
        sql.bind(QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)));
    QStringList sets;
    // Plain ident is enough here: bodyColumns has already matched these names to the table.
    for (const QString& c : columns)
        sets.append(ident(c) + u" = _b."_s + ident(c));
    const QString where = whereClause(ctx.request, table, alias, sql);
    // jsonb_populate_record yields exactly one row, so joining it neither drops nor repeats a
    // target row.
    const QString statement = u"UPDATE "_s + qualified(table.name) + u" AS "_s + alias +
                              u" SET "_s + sets.join(u", "_s) +
                              u" FROM jsonb_populate_record(NULL::"_s + qualified(table.name) +
                              u", "_s + payload + u"::jsonb) AS _b WHERE "_s + where;
    return write(ctx, table, statement, sql, 204);
}

HttpResponse remove(const Context& ctx, const CatalogTable& table)
{
    Sql sql;
    const QString alias = u"_t0"_s;
    // The alias passed here has to match the one in the DELETE, and it must be _t0 because write
    // adds RETURNING _t0.* to the statement.
    const QString where = whereClause(ctx.request, table, alias, sql);
    return write(ctx, table,
                 u"DELETE FROM "_s + qualified(table.name) + u" AS "_s + alias + u" WHERE "_s +
                     where,
                 sql, 204);
}

// JSON argument -> the text PostgreSQL parses for an argument of the given type.
db::Param argumentText(const QJsonValue& value, const QString& type)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // No value means SQL NULL, which is still passed as an argument; only a key left out
        // altogether lets the function's default apply.
        return std::nullopt;
    case QJsonValue::String:
        checkNumberText(value, type);
        // The bare text without JSON quotes, since PostgreSQL parses it as the argument's own
        // type.
        return value.toString().toUtf8();
    case QJsonValue::Array:
        // An array type needs PostgreSQL's array syntax; for other types, such as jsonb, the array
        // goes as JSON text.
        if (type.endsWith(u"[]"_s)) {
            QStringList items;
            for (const auto& item : value.toArray()) {
                // QJsonDocument holds only arrays and objects, so another item is wrapped and
                // unwrapped: 5 is written as [5], and cutting the first and last character leaves
                // 5.
                items.append(item.isString() ? item.toString()
                                             : QString::fromUtf8(QJsonDocument(QJsonArray{item})
                                                                     .toJson(QJsonDocument::Compact)
                                                                     .chopped(1)
                                                                     .sliced(1)));
            }
            return arrayLiteral(items).toUtf8();
        }
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    case QJsonValue::Bool:
    case QJsonValue::Double:
        return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).sliced(1);
    }
    return std::nullopt;
}

// Arguments are matched by name to the catalog's overloads, the chosen one is called in named
// notation, and its result is read as JSON text from the second column.
HttpResponse rpc(const Context& ctx, const QString& name)
{
    QJsonObject args;
    if (ctx.request.method == "GET" || ctx.request.method == "HEAD") {
        // Query values arrive as strings, so argumentText applies the number check to them. Every
        // query key counts as an argument, and a repeated one keeps its last value.
        for (const auto& [key, value] : ctx.request.query)
            args.insert(key, value);
    } else if (!ctx.request.body.trimmed().isEmpty()) {
        const QJsonValue body = parseBody(ctx.request);
        if (!body.isObject())
            fail(400, u"PGRST102"_s, u"Remote procedure arguments must be a JSON object"_s);
        args = body.toObject();
    }

    // The pointers lead into the catalog snapshot, which handle keeps alive for the whole call.
    QList<const CatalogFunction*> matches;
    for (const CatalogFunction* f : ctx.catalog.functions(name)) {
        QStringList names;
        for (const auto& a : f->args)
            names.append(a.name);
        bool fits = true;
        // Every given name must exist in the overload.
        for (auto it = args.begin(); it != args.end() && fits; ++it)
            fits = names.contains(it.key());
        // PostgreSQL puts arguments with defaults last, so the leading ones are required: with
        // three arguments and one default, the first two must be given.
        for (qsizetype i = 0; i < f->args.size() - f->defaults && fits; ++i)
            fits = args.contains(f->args[i].name);
        if (fits)
            matches.append(f);
    }
    if (matches.isEmpty()) {
        fail(404, u"PGRST202"_s,
             u"Could not find the function public.%1(%2) in the schema cache"_s.arg(
                 name, args.keys().join(u", "_s)),
             {}, true);
    }
    if (matches.size() > 1) {
        // Prefer the overload that takes exactly the given arguments.
        const auto exact = std::find_if(matches.begin(), matches.end(), [&args](const auto* f) {
            // Each match already knows all the given names, so an equal count means it takes just
            // these and uses no default.
            return f->args.size() == args.size();
        });
        // With f(a, b default) and f(a, c default), a call giving only a fits both and equals
        // neither, so it is refused as ambiguous.
        if (exact == matches.end())
            fail(300, u"PGRST203"_s,
                 u"Could not choose the best candidate function between overloads of public.%1"_s
                     .arg(name));
        matches = {*exact};
    }
    const CatalogFunction& fn = *matches.first();

    Sql sql;
    QStringList callArgs;
    for (const auto& a : fn.args) {
        // An omitted argument is left out of the call so that its default applies; named notation
        // allows such gaps.
        if (!args.contains(a.name))
            continue;
        // Append first, then number: placeholders count from 1, so the new size is the number of
        // the value just added.
        sql.params.append(argumentText(args.value(a.name), a.type));
        callArgs.append(ident(a.name) + u" => $"_s + QString::number(sql.params.size()) + u"::"_s +
                        a.type);
    }
    const QString call = qualified(fn.name) + u'(' + callArgs.join(u", "_s) + u')';
    QString statement;
    // Each variant puts its JSON text in the second column, which is the one read below. A void
    // call has nothing to convert, so it sits in the first column beside a constant 'null'; the
    // other variants fill the first with 0. The coalesce turns an empty set into [] and a NULL
    // result into null.
    if (fn.returnsVoid)
        statement = u"SELECT "_s + call + u", 'null'"_s;
    else if (fn.returnsComposite && fn.returnsSet)
        statement =
            u"SELECT 0, coalesce(json_agg(_r), '[]'::json)::text FROM "_s + call + u" AS _r"_s;
    else if (fn.returnsComposite)
        statement =
            u"SELECT 0, coalesce(row_to_json(_r), 'null'::json)::text FROM "_s + call + u" AS _r"_s;
    else if (fn.returnsSet)
        statement =
            u"SELECT 0, coalesce(json_agg(_r.v), '[]'::json)::text FROM "_s + call + u" AS _r(v)"_s;
    else
        statement = u"SELECT 0, coalesce(to_json("_s + call + u"), 'null'::json)::text"_s;

    const db::Result result = ctx.lease.exec(statement.toUtf8(), sql.params);
    if (!result.ok())
        return pgErrorResponse(result, ctx.caller.role);
    // A statement that gives no row at all is answered as null.
    const QByteArray json = result.rows() > 0 ? result.value(0, 1) : QByteArray("null");
    // The test is on the text, so a function that returns a JSON array as its value is unwrapped
    // like a set. Objects and scalars pass through unchanged.
    if (wantsSingleObject(ctx.request) && json.startsWith('[')) {
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        if (array.size() != 1)
            return cardinalityError(array.size());
        return HttpResponse::json(200, array.first());
    }
    HttpResponse response = HttpResponse::rawJson(200, json);
    if (ctx.request.method == "HEAD")
        response.body.clear();
    return response;
}

} // namespace

// Both arguments are kept as references and must outlive the service.
RestService::RestService(const Config& config, db::Pool& pool) : m_config(config), m_pool(pool) {}

std::shared_ptr<const Catalog> RestService::catalog(db::Lease& lease, QString* error)
{
    // Held during the load as well, so that simultaneous first requests wait for one load instead
    // of each doing their own.
    const QMutexLocker locker(&m_catalogLock);
    if (m_catalog)
        return m_catalog;
    auto loaded = std::make_shared<Catalog>();
    // A failed load leaves m_catalog empty, so the next request tries again.
    if (!loaded->load(lease.handle(), error))
        return nullptr;
    m_catalog = std::move(loaded);
    return m_catalog;
}

std::shared_ptr<const Catalog> RestService::reloadAfterMiss(db::Lease& lease)
{
    const QMutexLocker locker(&m_catalogLock);
    // A wrong name costs one small query; only a changed schema is loaded again.
    const QString current = Catalog::signature(lease.handle());
    // An empty signature cannot prove that nothing changed, so it leads to a load.
    if (m_catalog && !current.isEmpty() && current == m_catalog->loadedSignature())
        return nullptr;
    auto loaded = std::make_shared<Catalog>();
    QString error;
    // The new catalog is built aside and stored only when complete; on failure the old one stays
    // in use.
    if (!loaded->load(lease.handle(), &error))
        return nullptr;
    // Replaces the pointer, not the object: requests still working with the old snapshot keep it
    // alive through their own shared_ptr.
    m_catalog = std::move(loaded);
    return m_catalog;
}

// The token and schema checks come first because they need no connection. Everything after them
// uses the one lease taken here, including a possible second run of process.
HttpResponse RestService::handle(const HttpRequest& request)
{
    QString authError;
    const auto caller = authenticate(request, m_config.jwtSecret, &authError);
    if (!caller) {
        // The distinction rests on the wording of the message, so authenticate must keep the word
        // "expired" for that case.
        const bool expired = authError.contains(u"expired"_s);
        return errorResponse(RestError(401, expired ? u"PGRST303"_s : u"PGRST301"_s,
                                       expired ? u"JWT expired"_s : authError));
    }
    for (const char* header : {"accept-profile", "content-profile"}) {
        const QByteArray profile = request.header(header);
        // Both headers are checked whatever the method; an absent one means the public schema.
        if (!profile.isEmpty() && profile != "public")
            return errorResponse(RestError(406, u"PGRST106"_s,
                                           u"The schema must be one of the following: public"_s));
    }

    QString dbError;
    auto lease = m_pool.acquire(&dbError);
    std::shared_ptr<const Catalog> current = lease ? catalog(*lease, &dbError) : nullptr;
    // Three outcomes: no value when the question could not be put to the database, false when the
    // session has ended, true when it may go on. A missing lease or catalog also ends up as no
    // value, so a single check covers all three failures.
    const auto active = current ? sessionIsActive(*lease, *caller) : std::nullopt;
    if (!active) {
        qWarning("[rest] database unavailable: %s", qPrintable(dbError));
        return errorResponse(RestError(503, u"PGRST000"_s, u"Database connection error"_s));
    }
    if (!*active)
        return errorResponse(RestError(401, u"PGRST301"_s, u"The session has ended"_s));
    HttpResponse response = process(request, *caller, *lease, *current);
    // A catalog miss may be a relation made after the last load: reload once and retry.
    if (response.status != 200 && response.headers.contains({"X-Schema-Miss", "1"})) {
        // Running process again is possible because the first attempt's transaction was rolled
        // back. If there is nothing newer to load, the first response stands.
        if (const auto reloaded = reloadAfterMiss(*lease))
            response = process(request, *caller, *lease, *reloaded);
    }
    // The header is a signal between process and this method and must not reach the client.
    response.headers.removeAll({"X-Schema-Miss", "1"});
    return response;
}

HttpResponse RestService::process(const HttpRequest& request, const Caller& caller,
                                  db::Lease& lease, const Catalog& catalog)
{
    try {
        // The path checks throw before BEGIN, so the handler below may find no transaction open.
        if (request.path.isEmpty())
            fail(404, u"PGRST125"_s, u"Invalid path specified in request URL"_s);
        // "rpc" is reserved as a first segment: it takes exactly one more, the function name,
        // while a table path has one segment in all.
        const bool isRpc = request.path.first() == u"rpc"_s;
        if ((isRpc && request.path.size() != 2) || (!isRpc && request.path.size() != 1))
            fail(404, u"PGRST125"_s, u"Invalid path specified in request URL"_s);

        const db::Result begin = lease.exec("BEGIN");
        // The third argument, true, limits each setting to the current transaction. This must
        // therefore follow BEGIN, and role and claims are gone when the transaction ends, before
        // another request uses the connection.
        const db::Result setup = lease.exec(
            "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
            "set_config('request.method', $3, true)",
            {caller.role.toUtf8(), caller.claimsJson(), request.method});
        if (!begin.ok() || !setup.ok())
            return pgErrorResponse(setup.ok() ? begin : setup, caller.role);

        const Context ctx{catalog, lease, caller, request};
        HttpResponse response;
        if (isRpc) {
            if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
                fail(405, u"PGRST117"_s, u"Unsupported HTTP method"_s);
            response = rpc(ctx, request.path[1]);
        } else {
            const CatalogTable& table = requireTable(catalog, request.path.first());
            if (request.method == "GET" || request.method == "HEAD")
                response = read(ctx, table);
            else if (request.method == "POST")
                response = insert(ctx, table);
            else if (request.method == "PATCH")
                response = update(ctx, table);
            else if (request.method == "DELETE")
                response = remove(ctx, table);
            else
                fail(405, u"PGRST117"_s, u"Unsupported HTTP method"_s);
        }
        // Errors returned as responses arrive here instead of in the catch block, so the status
        // decides between commit and rollback.
        const bool commit = response.status < 400 && !parsePrefer(request).rollback;
        // A function may change data even when called with GET, so an rpc is not counted as a
        // read.
        const bool reads = !isRpc && (request.method == "GET" || request.method == "HEAD");
        // Done before COMMIT, so that anything it runs on the lease belongs to the same
        // transaction.
        if (commit && !reads)
            access_fence::mark(lease, response);
        const db::Result end = lease.exec(commit ? "COMMIT" : "ROLLBACK");
        // COMMIT itself can fail, for example on a deferred constraint; the success response
        // prepared above must then not be sent.
        if (!end.ok())
            return pgErrorResponse(end, caller.role);
        return response;
    } catch (const RestError& e) {
        // Errors thrown after BEGIN leave the transaction open, and it has to be closed before the
        // connection is used again, be it by the retry in handle.
        if (PQtransactionStatus(lease.handle()) != PQTRANS_IDLE)
            lease.exec("ROLLBACK");
        HttpResponse response = errorResponse(e);
        // Tells handle that the failure may come from an outdated catalog.
        if (e.schemaMiss)
            response.withHeader("X-Schema-Miss", "1");
        return response;
    }
}
