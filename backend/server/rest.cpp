#include "rest.h"

#include "auth.h"
#include "pgerror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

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
                       const QString& details = {}, bool schemaMiss = false)
{
    throw RestError(status, code, message, details, schemaMiss);
}

[[noreturn]] void parseError(const QString& message, const QString& details = {})
{
    fail(400, u"PGRST100"_s, message, details);
}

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

QString ident(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString qualified(const QString& table)
{
    return u"public."_s + ident(table);
}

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
    QString nextAlias() { return u"_t"_s + QString::number(++aliasCounter); }
};

// Nesting limits of select lists (embeds in embeds) and of or/and trees. Checked in one pass
// before parsing, so the recursive parser below does bounded work per character.
constexpr int kMaxSelectDepth = 8;
constexpr int kMaxLogicDepth = 12;

// Deepest parenthesis nesting outside double quotes.
int nesting(const QString& s)
{
    int depth = 0;
    int deepest = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == u')') {
            --depth;
        }
    }
    return deepest;
}

void checkNesting(const QString& what, const QString& value, int limit)
{
    if (nesting(value) > limit)
        parseError(u"\"%1\" is nested too deeply"_s.arg(what),
                   u"At most %1 levels are allowed"_s.arg(limit));
}

// Splits at sep outside parentheses and double quotes.
QStringList splitTopLevel(const QString& s, QChar sep)
{
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            current += c;
            if (c == u'\\' && i + 1 < s.size())
                current += s[++i];
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            parseError(u"Unbalanced parentheses in \"%1\""_s.arg(s));
        if (c == sep && depth == 0) {
            parts.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (quoted || depth != 0)
        parseError(u"Unterminated quote or parenthesis in \"%1\""_s.arg(s));
    parts.append(current);
    return parts;
}

// "a\"b" -> a"b; unquoted text is returned unchanged.
QString unquote(const QString& s)
{
    if (s.size() < 2 || !s.startsWith(u'"') || !s.endsWith(u'"'))
        return s;
    QString out;
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == u'\\' && i + 2 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

// A PostgreSQL array literal with every element quoted, so commas, braces and quotes
// inside elements stay data.
QString arrayLiteral(const QStringList& items)
{
    QStringList quoted;
    for (QString item : items) {
        item.replace(u'\\', u"\\\\"_s);
        item.replace(u'"', u"\\\""_s);
        quoted.append(u'"' + item + u'"');
    }
    return u'{' + quoted.join(u',') + u'}';
}

// "(a,\"b,c\")" -> [a, "b,c"]
QStringList parseList(const QString& value)
{
    if (!value.startsWith(u'(') || !value.endsWith(u')'))
        parseError(u"Expected a parenthesised list, got \"%1\""_s.arg(value));
    const QString inner = value.mid(1, value.size() - 2);
    QStringList items;
    if (inner.isEmpty())
        return items;
    for (const QString& item : splitTopLevel(inner, u','))
        items.append(unquote(item));
    return items;
}

const CatalogTable& requireTable(const Catalog& catalog, const QString& name)
{
    const CatalogTable* table = catalog.table(name);
    if (!table) {
        fail(404, u"PGRST205"_s,
             u"Could not find the table 'public.%1' in the schema cache"_s.arg(name), {}, true);
    }
    return *table;
}

QString checkedIdent(const CatalogTable& table, const QString& column)
{
    if (!table.hasColumn(column)) {
        fail(400, u"42703"_s, u"column %1.%2 does not exist"_s.arg(table.name, column), {}, true);
    }
    return ident(column);
}

QString columnRef(const CatalogTable& table, const QString& alias, const QString& column)
{
    return alias + u'.' + checkedIdent(table, column);
}

// ---- filters -------------------------------------------------------------------------

QString condition(const QString& col, const QString& opAndValue, Sql& sql)
{
    QString term = opAndValue;
    bool negate = false;
    if (term.startsWith(u"not."_s)) {
        negate = true;
        term = term.mid(4);
    }
    const qsizetype dot = term.indexOf(u'.');
    if (dot < 0)
        parseError(u"Unknown filter \"%1\""_s.arg(opAndValue), u"Expected operator.value"_s);
    QString op = term.left(dot);
    const QString value = term.mid(dot + 1);
    QString modifier;
    static const QRegularExpression withModifier(u"^([a-z]+)\\(([A-Za-z_]+)\\)$"_s);
    if (const auto m = withModifier.match(op); m.hasMatch()) {
        op = m.captured(1);
        modifier = m.captured(2);
    }

    static const QHash<QString, QString> comparisons{
        {u"eq"_s, u"="_s},
        {u"neq"_s, u"<>"_s},
        {u"gt"_s, u">"_s},
        {u"gte"_s, u">="_s},
        {u"lt"_s, u"<"_s},
        {u"lte"_s, u"<="_s},
        {u"cs"_s, u"@>"_s},
        {u"cd"_s, u"<@"_s},
        {u"match"_s, u"~"_s},
        {u"imatch"_s, u"~*"_s},
        {u"isdistinct"_s, u"IS DISTINCT FROM"_s},
    };
    QString expr;
    if (comparisons.contains(op) && modifier.isEmpty()) {
        expr = col + u' ' + comparisons.value(op) + u' ' + sql.bind(value);
    } else if (op == u"like"_s || op == u"ilike"_s) {
        const QString sqlOp = op == u"like"_s ? u"LIKE"_s : u"ILIKE"_s;
        if (modifier.isEmpty()) {
            expr = col + u' ' + sqlOp + u' ' + sql.bind(QString(value).replace(u'*', u'%'));
        } else if (modifier == u"any"_s || modifier == u"all"_s) {
            QStringList patterns;
            const QString list = value.startsWith(u'{') && value.endsWith(u'}')
                                     ? u'(' + value.mid(1, value.size() - 2) + u')'
                                     : value;
            for (const QString& p : parseList(list))
                patterns.append(QString(p).replace(u'*', u'%'));
            expr = col + u' ' + sqlOp + u' ' + modifier.toUpper() + u'(' +
                   sql.bind(arrayLiteral(patterns)) + u"::text[])"_s;
        } else {
            parseError(u"Unknown modifier \"%1\""_s.arg(modifier));
        }
    } else if (op == u"is"_s) {
        static const QHash<QString, QString> isValues{
            {u"null"_s, u"NULL"_s},   {u"not_null"_s, u"NOT NULL"_s}, {u"true"_s, u"TRUE"_s},
            {u"false"_s, u"FALSE"_s}, {u"unknown"_s, u"UNKNOWN"_s},
        };
        if (!isValues.contains(value.toLower()))
            parseError(u"Invalid value for is: \"%1\""_s.arg(value),
                       u"Expected null, not_null, true, false or unknown"_s);
        expr = col + u" IS "_s + isValues.value(value.toLower());
    } else if (op == u"in"_s) {
        expr = col + u" = ANY("_s + sql.bind(arrayLiteral(parseList(value))) + u')';
    } else if (op == u"ov"_s) {
        const QString v = value.startsWith(u'(') ? arrayLiteral(parseList(value)) : value;
        expr = col + u" && "_s + sql.bind(v);
    } else if (op == u"fts"_s || op == u"plfts"_s || op == u"phfts"_s || op == u"wfts"_s) {
        static const QHash<QString, QString> functions{
            {u"fts"_s, u"to_tsquery"_s},
            {u"plfts"_s, u"plainto_tsquery"_s},
            {u"phfts"_s, u"phraseto_tsquery"_s},
            {u"wfts"_s, u"websearch_to_tsquery"_s},
        };
        const QString config =
            modifier.isEmpty() ? QString() : sql.bind(modifier) + u"::regconfig, "_s;
        expr = col + u" @@ "_s + functions.value(op) + u'(' + config + sql.bind(value) + u')';
    } else {
        parseError(u"Unknown operator \"%1\""_s.arg(op));
    }
    return negate ? u"NOT ("_s + expr + u')' : expr;
}

QString logicTree(const CatalogTable& table, const QString& alias, bool isOr, const QString& list,
                  Sql& sql);

// One element of an or=(...) / and=(...) list: col.op.value or a nested and(...)/or(...).
QString logicItem(const CatalogTable& table, const QString& alias, const QString& item, Sql& sql)
{
    QString s = item;
    bool negate = false;
    if (s.startsWith(u"not."_s) &&
        (s.mid(4).startsWith(u"and("_s) || s.mid(4).startsWith(u"or("_s))) {
        negate = true;
        s = s.mid(4);
    }
    if (s.startsWith(u"and("_s) || s.startsWith(u"or("_s)) {
        const bool isOr = s.startsWith(u"or("_s);
        const QString expr = logicTree(table, alias, isOr, s.mid(isOr ? 2 : 3), sql);
        return negate ? u"NOT "_s + expr : expr;
    }
    const qsizetype dot = s.indexOf(u'.');
    if (dot <= 0)
        parseError(u"Invalid logic tree element \"%1\""_s.arg(item));
    const QString col = columnRef(table, alias, s.left(dot));
    QString rest = s.mid(dot + 1);
    // Values inside a logic tree may be double-quoted to carry commas and parentheses.
    const qsizetype valueDot = rest.indexOf(u'.', rest.startsWith(u"not."_s) ? 4 : 0);
    if (valueDot > 0) {
        const QString op = rest.left(valueDot);
        const QString value = rest.mid(valueDot + 1);
        if (!op.endsWith(u".in"_s) && op != u"in"_s)
            rest = op + u'.' + unquote(value);
    }
    return condition(col, rest, sql);
}

QString logicTree(const CatalogTable& table, const QString& alias, bool isOr, const QString& list,
                  Sql& sql)
{
    if (!list.startsWith(u'(') || !list.endsWith(u')'))
        parseError(u"\"failed to parse logic tree (%1)\""_s.arg(list),
                   u"Expected a parenthesised list"_s);
    QStringList parts;
    for (const QString& item : splitTopLevel(list.mid(1, list.size() - 2), u','))
        parts.append(logicItem(table, alias, item, sql));
    return u'(' + parts.join(isOr ? u" OR "_s : u" AND "_s) + u')';
}

const QSet<QString>& reservedParams()
{
    static const QSet<QString> reserved{u"select"_s, u"order"_s,   u"limit"_s,
                                        u"offset"_s, u"columns"_s, u"on_conflict"_s};
    return reserved;
}

QString whereClause(const HttpRequest& request, const CatalogTable& table, const QString& alias,
                    Sql& sql)
{
    QStringList conditions;
    for (const auto& [key, value] : request.query) {
        if (reservedParams().contains(key))
            continue;
        if (key == u"or"_s || key == u"and"_s || key == u"not.or"_s || key == u"not.and"_s) {
            checkNesting(key, value, kMaxLogicDepth);
            const bool negate = key.startsWith(u"not."_s);
            const QString expr = logicTree(table, alias, key.endsWith(u"or"_s), value, sql);
            conditions.append(negate ? u"NOT "_s + expr : expr);
            continue;
        }
        if (key.contains(u'.'))
            parseError(u"Filters on embedded resources are not supported: \"%1\""_s.arg(key));
        conditions.append(condition(columnRef(table, alias, key), value, sql));
    }
    return conditions.isEmpty() ? u"TRUE"_s : conditions.join(u" AND "_s);
}

QString orderClause(const HttpRequest& request, const CatalogTable& table, const QString& alias)
{
    if (!request.hasQuery(u"order"_s))
        return {};
    QStringList terms;
    for (const QString& term : request.queryValue(u"order"_s).split(u',')) {
        // column[.asc|.desc][.nullsfirst|.nullslast], each part at most once, in that order.
        const QStringList parts = term.trimmed().split(u'.');
        QString sqlTerm = columnRef(table, alias, parts.value(0));
        static const QList<QHash<QString, QString>> slots{
            {{u"asc"_s, u" ASC"_s}, {u"desc"_s, u" DESC"_s}},
            {{u"nullsfirst"_s, u" NULLS FIRST"_s}, {u"nullslast"_s, u" NULLS LAST"_s}},
        };
        qsizetype slot = 0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            while (slot < slots.size() && !slots[slot].contains(parts[i]))
                ++slot;
            if (slot == slots.size())
                parseError(u"\"failed to parse order (%1)\""_s.arg(term),
                           u"Unexpected \"%1\""_s.arg(parts[i]));
            sqlTerm += slots[slot++].value(parts[i]);
        }
        terms.append(sqlTerm);
    }
    return u" ORDER BY "_s + terms.join(u", "_s);
}

QString pagingClause(const HttpRequest& request, Sql& sql)
{
    QString clause;
    for (const auto& [param, keyword] :
         {std::pair{u"limit"_s, u" LIMIT "_s}, std::pair{u"offset"_s, u" OFFSET "_s}}) {
        if (!request.hasQuery(param))
            continue;
        bool ok = false;
        const qlonglong n = request.queryValue(param).toLongLong(&ok);
        if (!ok || n < 0)
            parseError(u"\"%1\" must be a non-negative integer"_s.arg(param));
        clause += keyword + sql.bind(QString::number(n)) + u"::bigint"_s;
    }
    return clause;
}

// ---- select lists and embeds ---------------------------------------------------------

struct SelectNode
{
    enum Kind { Star, Column, Embed } kind = Column;
    QString alias;
    QString name;
    QString hint;
    QList<SelectNode> children;
};

QList<SelectNode> parseSelect(const QString& text)
{
    checkNesting(u"select"_s, text, kMaxSelectDepth);
    // Blanks are insignificant outside quoted names.
    QString compact;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (quoted || !c.isSpace())
            compact += c;
    }
    QList<SelectNode> nodes;
    if (compact.isEmpty())
        compact = u"*"_s;
    for (const QString& item : splitTopLevel(compact, u',')) {
        if (item.isEmpty())
            parseError(u"\"failed to parse select parameter (%1)\""_s.arg(text),
                       u"Empty column name"_s);
        SelectNode node;
        QString head = item;
        const qsizetype paren = item.indexOf(u'(');
        if (paren >= 0) {
            if (!item.endsWith(u')'))
                parseError(u"\"failed to parse select parameter (%1)\""_s.arg(text));
            node.kind = SelectNode::Embed;
            head = item.left(paren);
            node.children = parseSelect(item.mid(paren + 1, item.size() - paren - 2));
        }
        if (head.contains(u"::"_s) || head.contains(u"->"_s) || head.startsWith(u"..."_s))
            parseError(
                u"Casts, JSON paths and spreads are not supported in select: \"%1\""_s.arg(head));
        const qsizetype colon = head.indexOf(u':');
        if (colon >= 0) {
            node.alias = unquote(head.left(colon));
            head = head.mid(colon + 1);
        }
        const qsizetype bang = head.indexOf(u'!');
        if (bang >= 0) {
            node.hint = head.mid(bang + 1);
            head = head.left(bang);
            if (node.kind != SelectNode::Embed)
                parseError(u"A hint needs an embedded resource: \"%1\""_s.arg(item));
            if (node.hint == u"inner"_s || node.hint == u"left"_s)
                parseError(u"Join type hints are not supported: \"%1\""_s.arg(item));
        }
        node.name = unquote(head);
        if (node.name == u"*"_s) {
            if (node.kind == SelectNode::Embed || !node.alias.isEmpty())
                parseError(u"\"failed to parse select parameter (%1)\""_s.arg(text));
            node.kind = SelectNode::Star;
        }
        if (node.name.isEmpty())
            parseError(u"\"failed to parse select parameter (%1)\""_s.arg(text),
                       u"Empty column name"_s);
        nodes.append(node);
    }
    return nodes;
}

struct Relationship
{
    CatalogForeignKey fk;
    bool toOne; // current row holds the key (many-to-one)
};

Relationship resolveRelationship(const Catalog& catalog, const CatalogTable& from,
                                 const SelectNode& node)
{
    const auto matchesHint = [&node](const CatalogForeignKey& fk) {
        return node.hint.isEmpty() || fk.name == node.hint || fk.columns == QStringList{node.hint};
    };
    QList<Relationship> candidates;
    if (catalog.table(node.name)) {
        for (const auto& fk : catalog.foreignKeys()) {
            if (!matchesHint(fk))
                continue;
            if (fk.table == from.name && fk.refTable == node.name)
                candidates.append({fk, true});
            else if (fk.table == node.name && fk.refTable == from.name)
                candidates.append({fk, false});
        }
    } else if (from.hasColumn(node.name)) {
        // alias:fk_column(...) names the relation by the key column that points out.
        for (const auto& fk : catalog.foreignKeys()) {
            if (fk.table == from.name && fk.columns == QStringList{node.name})
                candidates.append({fk, true});
        }
    }
    if (candidates.isEmpty()) {
        fail(400, u"PGRST200"_s,
             u"Could not find a relationship between '%1' and '%2' in the schema cache"_s.arg(
                 from.name, node.name),
             {}, true);
    }
    if (candidates.size() > 1) {
        QStringList names;
        for (const auto& c : candidates)
            names.append(c.fk.name);
        fail(
            300, u"PGRST201"_s,
            u"Could not embed because more than one relationship was found for '%1' and '%2'"_s.arg(
                from.name, node.name),
            names.join(u", "_s));
    }
    return candidates.first();
}

QString renderColumns(const Catalog& catalog, const QList<SelectNode>& nodes,
                      const CatalogTable& table, const QString& alias, Sql& sql)
{
    QStringList columns;
    for (const SelectNode& node : nodes) {
        switch (node.kind) {
        case SelectNode::Star:
            columns.append(alias + u".*"_s);
            break;
        case SelectNode::Column:
            columns.append(columnRef(table, alias, node.name) + u" AS "_s +
                           ident(node.alias.isEmpty() ? node.name : node.alias));
            break;
        case SelectNode::Embed: {
            const Relationship rel = resolveRelationship(catalog, table, node);
            const CatalogTable& target =
                requireTable(catalog, rel.toOne ? rel.fk.refTable : rel.fk.table);
            const QString childAlias = sql.nextAlias();
            QStringList join;
            for (qsizetype i = 0; i < rel.fk.columns.size(); ++i) {
                const QString& local = rel.toOne ? rel.fk.columns[i] : rel.fk.refColumns[i];
                const QString& remote = rel.toOne ? rel.fk.refColumns[i] : rel.fk.columns[i];
                join.append(childAlias + u'.' + ident(remote) + u" = "_s + alias + u'.' +
                            ident(local));
            }
            const QString inner = u"SELECT "_s +
                                  renderColumns(catalog, node.children, target, childAlias, sql) +
                                  u" FROM "_s + qualified(target.name) + u" AS "_s + childAlias +
                                  u" WHERE "_s + join.join(u" AND "_s);
            const QString rowAlias = childAlias + u"_row"_s;
            const QString expr = rel.toOne ? u"(SELECT row_to_json("_s + rowAlias + u") FROM ("_s +
                                                 inner + u" LIMIT 1) AS "_s + rowAlias + u')'
                                           : u"(SELECT coalesce(json_agg("_s + rowAlias +
                                                 u"), '[]'::json) FROM ("_s + inner + u") AS "_s +
                                                 rowAlias + u')';
            columns.append(expr + u" AS "_s + ident(node.alias.isEmpty() ? node.name : node.alias));
            break;
        }
        }
    }
    return columns.join(u", "_s);
}

// ---- request options -----------------------------------------------------------------

struct Preferences
{
    QString returnMode = u"minimal"_s;
    QString resolution;
    QString count;
    bool missingDefault = false;
    bool rollback = false;
};

Preferences parsePrefer(const HttpRequest& request)
{
    Preferences p;
    for (const QByteArray& token : request.header("prefer").split(',')) {
        const QString t = QString::fromUtf8(token.trimmed());
        const qsizetype eq = t.indexOf(u'=');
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

bool wantsSingleObject(const HttpRequest& request)
{
    return request.header("accept").contains("application/vnd.pgrst.object+json");
}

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
    const Catalog& catalog;
    db::Lease& lease;
    const Caller& caller;
    const HttpRequest& request;
};

HttpResponse read(const Context& ctx, const CatalogTable& table)
{
    Sql sql;
    const QString alias = u"_t0"_s;
    const QString columns = renderColumns(
        ctx.catalog, parseSelect(ctx.request.queryValue(u"select"_s)), table, alias, sql);
    const QString where = whereClause(ctx.request, table, alias, sql);
    const QString from = qualified(table.name) + u" AS "_s + alias + u" WHERE "_s + where;
    const Preferences prefer = parsePrefer(ctx.request);
    const QString countExpr =
        prefer.count.isEmpty() ? u"NULL"_s : u"(SELECT count(*) FROM "_s + from + u')';
    const QString statement = u"SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*), "_s +
                              countExpr + u" FROM (SELECT "_s + columns + u" FROM "_s + from +
                              orderClause(ctx.request, table, alias) +
                              pagingClause(ctx.request, sql) + u") AS _r"_s;
    const db::Result result = ctx.lease.exec(statement.toUtf8(), sql.params);
    if (!result.ok())
        return pgErrorResponse(result, ctx.caller.role);

    const qint64 rows = result.value(0, 1).toLongLong();
    std::optional<qint64> total;
    if (!result.isNull(0, 2))
        total = result.value(0, 2).toLongLong();
    HttpResponse response = rowsResponse(200, ctx.request, result.value(0, 0), rows);
    if (response.status == 200) {
        response.withHeader(
            "Content-Range",
            contentRange(ctx.request.queryValue(u"offset"_s).toLongLong(), rows, total));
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
    const bool single = wantsSingleObject(ctx.request);
    qint64 rows = 0;
    QByteArray body;
    if (representation || single) {
        const QString alias = u"_t0"_s;
        const QString columns = renderColumns(
            ctx.catalog, parseSelect(ctx.request.queryValue(u"select"_s)), table, alias, sql);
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
    if (single && rows != 1)
        return cardinalityError(rows);

    HttpResponse response =
        representation
            ? rowsResponse(minimalStatus == 204 ? 200 : minimalStatus, ctx.request, body, rows)
            : HttpResponse::empty(minimalStatus);
    if (!prefer.count.isEmpty())
        response.withHeader("Content-Range", "*/" + QByteArray::number(rows));
    return response;
}

QStringList bodyColumns(const CatalogTable& table, const QJsonObject& row)
{
    QStringList columns;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!table.hasColumn(it.key())) {
            fail(400, u"PGRST204"_s,
                 u"Could not find the '%1' column of '%2' in the schema cache"_s.arg(it.key(),
                                                                                     table.name),
                 {}, true);
        }
        columns.append(it.key());
    }
    return columns;
}

HttpResponse insert(const Context& ctx, const CatalogTable& table)
{
    const QJsonValue body = parseBody(ctx.request);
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
            QStringList columns = bodyColumns(table, row.toObject());
            if (!declared.isEmpty()) {
                columns.removeIf([&declared](const QString& c) { return !declared.contains(c); });
            }
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [&columns](const auto& g) { return g.first == columns; });
            if (it == groups.end())
                groups.append({columns, QJsonArray{row}});
            else
                it->second.append(row);
        }
    } else {
        QStringList columns = declared;
        for (const auto& row : rows) {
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
        if (conflictColumns.isEmpty())
            fail(400, u"PGRST100"_s, u"An upsert needs on_conflict or a primary key"_s);
    }

    Sql sql;
    QStringList statements;
    for (const auto& [columns, groupRows] : groups) {
        QStringList quoted;
        for (const QString& c : columns)
            quoted.append(checkedIdent(table, c));
        QString statement;
        if (columns.isEmpty()) {
            // Rows without any key: every column takes its default.
            if (groupRows.size() != 1)
                fail(400, u"PGRST102"_s,
                     u"Rows without columns can only be inserted one at a time"_s);
            statement = u"INSERT INTO "_s + qualified(table.name) + u" AS _t0 DEFAULT VALUES"_s;
        } else {
            const QString payload = sql.bind(
                QString::fromUtf8(QJsonDocument(groupRows).toJson(QJsonDocument::Compact)));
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
            if (prefer.resolution == u"ignore-duplicates"_s || columns.isEmpty()) {
                statement += u" DO NOTHING"_s;
            } else {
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
        const db::Result result =
            ctx.lease.exec((ctePrefix + u"SELECT count(*) FROM _all"_s).toUtf8(), sql.params);
        if (!result.ok())
            return pgErrorResponse(result, ctx.caller.role);
        HttpResponse response = HttpResponse::empty(201);
        if (!p.count.isEmpty())
            response.withHeader("Content-Range", "*/" + result.value(0, 0));
        return response;
    }
    const QString columns = renderColumns(
        ctx.catalog, parseSelect(ctx.request.queryValue(u"select"_s)), table, u"_t0"_s, sql);
    const db::Result result =
        ctx.lease.exec((ctePrefix + u"SELECT coalesce(json_agg(_r), '[]'::json)::text, "_s +
                        u"count(*) FROM (SELECT "_s + columns + u" FROM _all AS _t0) AS _r"_s)
                           .toUtf8(),
                       sql.params);
    if (!result.ok())
        return pgErrorResponse(result, ctx.caller.role);
    const qint64 rowCount = result.value(0, 1).toLongLong();
    if (wantsSingleObject(ctx.request) && rowCount != 1)
        return cardinalityError(rowCount);
    HttpResponse response = p.returnMode == u"representation"_s
                                ? rowsResponse(201, ctx.request, result.value(0, 0), rowCount)
                                : HttpResponse::empty(201);
    if (!p.count.isEmpty())
        response.withHeader("Content-Range", "*/" + QByteArray::number(rowCount));
    return response;
}

HttpResponse update(const Context& ctx, const CatalogTable& table)
{
    const QJsonValue body = parseBody(ctx.request);
    if (!body.isObject())
        fail(400, u"PGRST102"_s, u"The update body must be a JSON object"_s);
    const QStringList columns = bodyColumns(table, body.toObject());
    Sql sql;
    const QString alias = u"_t0"_s;
    if (columns.isEmpty()) { // nothing to change: answer as an update that matched no row
        if (wantsSingleObject(ctx.request))
            return cardinalityError(0);
        return parsePrefer(ctx.request).returnMode == u"representation"_s
                   ? HttpResponse::rawJson(200, "[]")
                   : HttpResponse::empty(204);
    }
    const QString payload =
        sql.bind(QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)));
    QStringList sets;
    for (const QString& c : columns)
        sets.append(ident(c) + u" = _b."_s + ident(c));
    const QString where = whereClause(ctx.request, table, alias, sql);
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
        return std::nullopt;
    case QJsonValue::String:
        return value.toString().toUtf8();
    case QJsonValue::Array:
        if (type.endsWith(u"[]"_s)) {
            QStringList items;
            for (const auto& item : value.toArray()) {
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

HttpResponse rpc(const Context& ctx, const QString& name)
{
    QJsonObject args;
    if (ctx.request.method == "GET" || ctx.request.method == "HEAD") {
        for (const auto& [key, value] : ctx.request.query)
            args.insert(key, value);
    } else if (!ctx.request.body.trimmed().isEmpty()) {
        const QJsonValue body = parseBody(ctx.request);
        if (!body.isObject())
            fail(400, u"PGRST102"_s, u"Remote procedure arguments must be a JSON object"_s);
        args = body.toObject();
    }

    QList<const CatalogFunction*> matches;
    for (const CatalogFunction* f : ctx.catalog.functions(name)) {
        QStringList names;
        for (const auto& a : f->args)
            names.append(a.name);
        bool fits = true;
        for (auto it = args.begin(); it != args.end() && fits; ++it)
            fits = names.contains(it.key());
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
            return f->args.size() == args.size();
        });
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
        if (!args.contains(a.name))
            continue;
        sql.params.append(argumentText(args.value(a.name), a.type));
        callArgs.append(ident(a.name) + u" => $"_s + QString::number(sql.params.size()) + u"::"_s +
                        a.type);
    }
    const QString call = qualified(fn.name) + u'(' + callArgs.join(u", "_s) + u')';
    QString statement;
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
    const QByteArray json = result.rows() > 0 ? result.value(0, 1) : QByteArray("null");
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

RestService::RestService(const Config& config, db::Pool& pool) : m_config(config), m_pool(pool) {}

namespace {
constexpr qint64 kCatalogMissMs = 1000;
}

std::shared_ptr<const Catalog> RestService::catalog(db::Lease& lease, QString* error)
{
    const QMutexLocker locker(&m_catalogLock);
    if (m_catalog)
        return m_catalog;
    auto loaded = std::make_shared<Catalog>();
    if (!loaded->load(lease.handle(), error))
        return nullptr;
    m_catalog = std::move(loaded);
    m_sinceReload.start();
    return m_catalog;
}

std::shared_ptr<const Catalog> RestService::reloadAfterMiss(db::Lease& lease)
{
    const QMutexLocker locker(&m_catalogLock);
    if (m_sinceReload.isValid() && m_sinceReload.elapsed() < kCatalogMissMs)
        return nullptr;
    m_sinceReload.start();
    auto loaded = std::make_shared<Catalog>();
    QString error;
    if (!loaded->load(lease.handle(), &error))
        return nullptr;
    m_catalog = std::move(loaded);
    return m_catalog;
}

HttpResponse RestService::handle(const HttpRequest& request)
{
    QString authError;
    const auto caller = authenticate(request, m_config.jwtSecret, &authError);
    if (!caller) {
        const bool expired = authError.contains(u"expired"_s);
        return errorResponse(RestError(401, expired ? u"PGRST303"_s : u"PGRST301"_s,
                                       expired ? u"JWT expired"_s : authError));
    }
    for (const char* header : {"accept-profile", "content-profile"}) {
        const QByteArray profile = request.header(header);
        if (!profile.isEmpty() && profile != "public")
            return errorResponse(RestError(406, u"PGRST106"_s,
                                           u"The schema must be one of the following: public"_s));
    }

    QString dbError;
    auto lease = m_pool.acquire(&dbError);
    std::shared_ptr<const Catalog> current = lease ? catalog(*lease, &dbError) : nullptr;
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
        if (const auto reloaded = reloadAfterMiss(*lease))
            response = process(request, *caller, *lease, *reloaded);
    }
    response.headers.removeAll({"X-Schema-Miss", "1"});
    return response;
}

HttpResponse RestService::process(const HttpRequest& request, const Caller& caller,
                                  db::Lease& lease, const Catalog& catalog)
{
    try {
        if (request.path.isEmpty())
            fail(404, u"PGRST125"_s, u"Invalid path specified in request URL"_s);
        const bool isRpc = request.path.first() == u"rpc"_s;
        if ((isRpc && request.path.size() != 2) || (!isRpc && request.path.size() != 1))
            fail(404, u"PGRST125"_s, u"Invalid path specified in request URL"_s);

        const db::Result begin = lease.exec("BEGIN");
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
        const bool success = response.status < 400;
        const db::Result end =
            lease.exec(success && !parsePrefer(request).rollback ? "COMMIT" : "ROLLBACK");
        if (!end.ok())
            return pgErrorResponse(end, caller.role);
        return response;
    } catch (const RestError& e) {
        if (PQtransactionStatus(lease.handle()) != PQTRANS_IDLE)
            lease.exec("ROLLBACK");
        HttpResponse response = errorResponse(e);
        if (e.schemaMiss)
            response.withHeader("X-Schema-Miss", "1");
        return response;
    }
}
