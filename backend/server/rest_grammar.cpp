/*
 * Turns the query string of a REST request into pieces of one SQL statement, with a small
 * hand-written recursive parser. A select text is first parsed into a tree of nodes and then
 * rendered, while filters, or/and trees and paging go straight from text to SQL. The pieces share
 * one Sql object, which numbers the placeholders and child aliases, so everything meant for one
 * statement has to be built with the same object. Errors leave as RestError exceptions thrown by
 * fail, so a caller gets either a complete clause or none.
 */
#include "rest_grammar.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace rest {

// The [[noreturn]] on the declaration lets callers use a pointer or value right after a failed
// check without a second branch, so this must throw on every path.
void fail(int status, const QString& code, const QString& message, const QString& details,
          bool schemaMiss)
{
    throw RestError(status, code, message, details, schemaMiss);
}

QString ident(const QString& name)
{
    QString quoted = name;
    // Doubling is the SQL escape for a quote inside a quoted identifier: a"b becomes "a""b", which
    // stays one name.
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString qualified(const QString& table)
{
    return u"public."_s + ident(table);
}

QString unquote(const QString& s)
{
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (s.size() < 2 || !s.startsWith(u'"') || !s.endsWith(u'"'))
        return s;
    QString out;
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        // A backslash makes the next character literal. The bound keeps it from consuming the
        // closing quote: in the four characters "a\" the backslash is the last inner character, so
        // it is kept and the result is a\.
        if (s[i] == u'\\' && i + 2 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

QString arrayLiteral(const QStringList& items)
{
    QStringList quoted;
    for (QString item : items) {
        // Backslashes go first; in the other order the ones added in front of quotes would be
        // doubled too. The items a"b and c,d give {"a\"b","c,d"}, and an empty list gives {}.
        item.replace(u'\\', u"\\\\"_s);
        item.replace(u'"', u"\\\""_s);
        quoted.append(u'"' + item + u'"');
    }
    return u'{' + quoted.join(u',') + u'}';
}

const CatalogTable& requireTable(const Catalog& catalog, const QString& name)
{
    const CatalogTable* table = catalog.table(name);
    if (!table) {
        // Since fail throws, the dereference below is reached only with a table that was found.
        fail(404, u"PGRST205"_s,
             u"Could not find the table 'public.%1' in the schema cache"_s.arg(name), {}, true);
    }
    return *table;
}

// Columns named by a request pass through here before they enter SQL text, mostly by way of
// columnRef. 42703 is PostgreSQL's own code for an undefined column, so clients see the same code
// as from the database.
QString checkedIdent(const CatalogTable& table, const QString& column)
{
    if (!table.hasColumn(column)) {
        fail(400, u"42703"_s, u"column %1.%2 does not exist"_s.arg(table.name, column), {}, true);
    }
    return ident(column);
}

namespace {

// For syntax errors: schemaMiss stays false, because reloading the catalog cannot make malformed
// text valid.
[[noreturn]] void parseError(const QString& message, const QString& details = {})
{
    fail(400, u"PGRST100"_s, message, details);
}

// Nesting limits of select lists (embeds in embeds) and of or/and trees. Checked in one pass
// before parsing, so the recursive parser below does bounded work per character.
constexpr int kMaxSelectDepth = 8;
// The outer parentheses of the parameter count as the first level, and so do those of an in.(...)
// list: (a.eq.1,and(b.in.(1,2),c.eq.3)) has depth 3.
constexpr int kMaxLogicDepth = 12;

// Deepest parenthesis nesting outside double quotes.
int nesting(const QString& s)
{
    // Depth may drop below zero here on unbalanced text; this function only measures, and
    // splitTopLevel rejects such text later.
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
    // Parts keep their quotes and parentheses, so nested text can be split again or unquoted
    // later: a,b(c,d),"x,y" gives a, then b(c,d), then "x,y" with its quotes. Empty text gives one
    // empty part, and a trailing separator gives an empty last part, so callers have to deal with
    // empty items.
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            current += c;
            // Copies an escaped character together with its backslash, so that \" does not end the
            // quoted stretch and unquote can still resolve the escape.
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
    // Without this check an unclosed quote or parenthesis would swallow the remaining separators
    // and return them as one long part.
    if (quoted || depth != 0)
        parseError(u"Unterminated quote or parenthesis in \"%1\""_s.arg(s));
    parts.append(current);
    return parts;
}

// "(a,\"b,c\")" -> [a, "b,c"]
QStringList parseList(const QString& value)
{
    if (!value.startsWith(u'(') || !value.endsWith(u')'))
        parseError(u"Expected a parenthesised list, got \"%1\""_s.arg(value));
    const QString inner = value.mid(1, value.size() - 2);
    QStringList items;
    // Needed because splitting empty text would return one empty item; () has to mean a list
    // without elements.
    if (inner.isEmpty())
        return items;
    for (const QString& item : splitTopLevel(inner, u','))
        items.append(unquote(item));
    return items;
}

// Gives alias."column". The alias is pasted in as it is, so it must come from the code and not
// from the request.
QString columnRef(const CatalogTable& table, const QString& alias, const QString& column)
{
    return alias + u'.' + checkedIdent(table, column);
}

// ---- filters -------------------------------------------------------------------------

QString condition(const QString& col, const QString& opAndValue, Sql& sql)
{
    // Input has the form [not.]operator[(modifier)].value, and col must already be finished SQL,
    // as columnRef returns it. For example not.gte.5 on t."age" gives NOT (t."age" >= $1) with 5
    // bound as the first parameter.
    QString term = opAndValue;
    bool negate = false;
    if (term.startsWith(u"not."_s)) {
        negate = true;
        term = term.mid(4);
    }
    // Only the first dot separates, so a value such as 1.5 or a.b keeps its own dots.
    const qsizetype dot = term.indexOf(u'.');
    if (dot < 0)
        parseError(u"Unknown filter \"%1\""_s.arg(opAndValue), u"Expected operator.value"_s);
    QString op = term.left(dot);
    const QString value = term.mid(dot + 1);
    QString modifier;
    // Splits operators such as like(any) or fts(english) into name and modifier. Text that does
    // not fit the pattern stays whole in op and ends up as an unknown operator.
    static const QRegularExpression withModifier(u"^([a-z]+)\\(([A-Za-z_]+)\\)$"_s);
    if (const auto m = withModifier.match(op); m.hasMatch()) {
        op = m.captured(1);
        modifier = m.captured(2);
    }

    // Operators that differ only in their SQL symbol. The symbol comes from this fixed table and
    // not from the request, so op itself is not copied into the SQL.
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
    // With a modifier, as in eq(any), these operators do not match here and fall through to the
    // unknown operator error.
    if (comparisons.contains(op) && modifier.isEmpty()) {
        expr = col + u' ' + comparisons.value(op) + u' ' + sql.bind(value);
    } else if (op == u"like"_s || op == u"ilike"_s) {
        const QString sqlOp = op == u"like"_s ? u"LIKE"_s : u"ILIKE"_s;
        if (modifier.isEmpty()) {
            // The asterisk stands for the SQL wildcard %, which needs no escaping in a URL:
            // like.ab* binds ab%. The replacement works on a copy because replace changes the
            // string in place.
            expr = col + u' ' + sqlOp + u' ' + sql.bind(QString(value).replace(u'*', u'%'));
        } else if (modifier == u"any"_s || modifier == u"all"_s) {
            QStringList patterns;
            // The pattern list may come as {a*,b*} or (a*,b*). Braces are swapped for parentheses
            // so that parseList handles both, and like(any).{a*,b*} becomes LIKE ANY($1::text[])
            // with {"a%","b%"} bound.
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
        // IS takes keywords, which cannot be bound as parameters, so the value is replaced by an
        // entry of this table and anything else is refused. The lookup is done in lower case, so
        // is.NULL works as well.
        static const QHash<QString, QString> isValues{
            {u"null"_s, u"NULL"_s},   {u"not_null"_s, u"NOT NULL"_s}, {u"true"_s, u"TRUE"_s},
            {u"false"_s, u"FALSE"_s}, {u"unknown"_s, u"UNKNOWN"_s},
        };
        if (!isValues.contains(value.toLower()))
            parseError(u"Invalid value for is: \"%1\""_s.arg(value),
                       u"Expected null, not_null, true, false or unknown"_s);
        expr = col + u" IS "_s + isValues.value(value.toLower());
    } else if (op == u"in"_s) {
        // The whole list travels as one array parameter, so the SQL text is the same for any list
        // length: in.(1,2) binds {"1","2"}. An empty list binds {}, which matches no row.
        expr = col + u" = ANY("_s + sql.bind(arrayLiteral(parseList(value))) + u')';
    } else if (op == u"ov"_s) {
        // A parenthesised list is converted to an array literal; other forms, such as {a,b}, are
        // bound as they were written.
        const QString v = value.startsWith(u'(') ? arrayLiteral(parseList(value)) : value;
        expr = col + u" && "_s + sql.bind(v);
    } else if (op == u"fts"_s || op == u"plfts"_s || op == u"phfts"_s || op == u"wfts"_s) {
        static const QHash<QString, QString> functions{
            {u"fts"_s, u"to_tsquery"_s},
            {u"plfts"_s, u"plainto_tsquery"_s},
            {u"phfts"_s, u"phraseto_tsquery"_s},
            {u"wfts"_s, u"websearch_to_tsquery"_s},
        };
        // The configuration is bound before the query text, so fts(english).cat on an empty Sql
        // gives to_tsquery($1::regconfig, $2). The cast picks the two-argument form of the
        // function.
        const QString config =
            modifier.isEmpty() ? QString() : sql.bind(modifier) + u"::regconfig, "_s;
        expr = col + u" @@ "_s + functions.value(op) + u'(' + config + sql.bind(value) + u')';
    } else {
        parseError(u"Unknown operator \"%1\""_s.arg(op));
    }
    // The parentheses make NOT cover the whole expression. In SQL, a comparison with a NULL column
    // yields NULL, and NOT leaves it NULL, so negating eq does not bring those rows back;
    // isdistinct treats NULL as a value.
    return negate ? u"NOT ("_s + expr + u')' : expr;
}

QString logicTree(const CatalogTable& table, const QString& alias, bool isOr, const QString& list,
                  Sql& sql);

// One element of an or=(...) / and=(...) list: col.op.value or a nested and(...)/or(...).
QString logicItem(const CatalogTable& table, const QString& alias, const QString& item, Sql& sql)
{
    QString s = item;
    bool negate = false;
    // The prefix is taken here only in front of a group. A negated column filter carries it after
    // the column name, as in age.not.gt.5, and condition handles that one.
    if (s.startsWith(u"not."_s) &&
        (s.mid(4).startsWith(u"and("_s) || s.mid(4).startsWith(u"or("_s))) {
        negate = true;
        s = s.mid(4);
    }
    if (s.startsWith(u"and("_s) || s.startsWith(u"or("_s)) {
        const bool isOr = s.startsWith(u"or("_s);
        // Cuts off just the word, so logicTree receives the list with its parentheses, as it does
        // from whereClause.
        const QString expr = logicTree(table, alias, isOr, s.mid(isOr ? 2 : 3), sql);
        return negate ? u"NOT "_s + expr : expr;
    }
    const qsizetype dot = s.indexOf(u'.');
    // Refuses an item without a dot as well as one that starts with a dot and so has no column.
    // The empty item of () or of a trailing comma ends here too.
    if (dot <= 0)
        parseError(u"Invalid logic tree element \"%1\""_s.arg(item));
    const QString col = columnRef(table, alias, s.left(dot));
    QString rest = s.mid(dot + 1);
    // Values inside a logic tree may be double-quoted to carry commas and parentheses.
    const qsizetype valueDot = rest.indexOf(u'.', rest.startsWith(u"not."_s) ? 4 : 0);
    if (valueDot > 0) {
        const QString op = rest.left(valueDot);
        const QString value = rest.mid(valueDot + 1);
        // An in list keeps its quotes, because parseList splits it first and unquotes each
        // element. For the others the quotes wrap the whole value, as in name.eq."a,b".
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
    // Text such as (a),(b) passes the check above, but without its outer characters it reads a),(b
    // and splitTopLevel rejects it as unbalanced.
    for (const QString& item : splitTopLevel(list.mid(1, list.size() - 2), u','))
        parts.append(logicItem(table, alias, item, sql));
    // The parentheses keep an OR group together when the caller joins it with AND or puts NOT in
    // front. (a.eq.1,b.gt.2) with or becomes (t."a" = $1 OR t."b" > $2).
    return u'(' + parts.join(isOr ? u" OR "_s : u" AND "_s) + u')';
}

// Names that whereClause must not read as columns. A column that shares one of them can still be
// filtered inside a group, as in and=(limit.eq.5).
const QSet<QString>& reservedParams()
{
    static const QSet<QString> reserved{u"select"_s, u"order"_s,   u"limit"_s,
                                        u"offset"_s, u"columns"_s, u"on_conflict"_s};
    return reserved;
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
    // Runs again for each nested list, whose text is shorter and one level less deep, so only the
    // outermost call can fail.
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
    // Also covers an embed with empty parentheses: posts() selects all columns of posts.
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
            // Refuses trailing text after the embedded list, as in posts(id)x, which the mid call
            // below would otherwise cut wrongly.
            if (!item.endsWith(u')'))
                parseError(u"\"failed to parse select parameter (%1)\""_s.arg(text));
            node.kind = SelectNode::Embed;
            head = item.left(paren);
            node.children = parseSelect(item.mid(paren + 1, item.size() - paren - 2));
        }
        // Has to come before the alias split, which would read a::text as alias a with the name
        // :text.
        if (head.contains(u"::"_s) || head.contains(u"->"_s) || head.startsWith(u"..."_s))
            parseError(
                u"Casts, JSON paths and spreads are not supported in select: \"%1\""_s.arg(head));
        // Takes the head apart from the outside in, as alias:name!hint. For
        // author:users!posts_author_fkey(name) the alias is author, the hint posts_author_fkey and
        // the name users.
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

// Finds the one foreign key that links the current table to the embed. A key held by the current
// table gives a single object, and a key held by the other table gives a list; no match and
// several matches are both errors.
Relationship resolveRelationship(const Catalog& catalog, const CatalogTable& from,
                                 const SelectNode& node)
{
    const auto matchesHint = [&node](const CatalogForeignKey& fk) {
        // A hint names either the constraint or its column. The column form compares whole column
        // lists, so it fits single-column keys only.
        return node.hint.isEmpty() || fk.name == node.hint || fk.columns == QStringList{node.hint};
    };
    QList<Relationship> candidates;
    if (catalog.table(node.name)) {
        for (const auto& fk : catalog.foreignKeys()) {
            if (!matchesHint(fk))
                continue;
            // The order of the two tests decides for a table that references itself: both would
            // hold, and the key counts as to-one.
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
    // Two tables can be linked by several keys or reference each other. The details list the
    // constraint names, which are the values the hint accepts, so the client can repeat the
    // request with one of them.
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

// Builds one column expression per node and calls itself for embeds, which become correlated
// subqueries. With alias t, author:users(name) gives roughly (SELECT row_to_json(_t1_row) FROM
// (SELECT _t1."name" ... WHERE _t1."id" = t."author_id" LIMIT 1) AS _t1_row) AS "author".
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
            // The counter in sql is shared by all levels, so a table embedded twice, or inside
            // itself, gets a separate alias each time and the join conditions stay unambiguous.
            const QString childAlias = sql.nextAlias();
            QStringList join;
            // Columns pair up by position, so columns and refColumns of a key must have the same
            // length and order. A composite key gives one equality per pair, joined by AND.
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
            // A to-one embed without a matching row yields NULL, as an empty scalar subquery does.
            // For a list, json_agg over no rows would be NULL too, so coalesce turns it into an
            // empty array.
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

} // namespace

// ---- clauses -------------------------------------------------------------------------

QString whereClause(const HttpRequest& request, const CatalogTable& table, const QString& alias,
                    Sql& sql)
{
    QStringList conditions;
    // Each pair adds its own condition, so age=gte.18&age=lt.65 selects a range.
    for (const auto& [key, value] : request.query) {
        if (reservedParams().contains(key))
            continue;
        if (key == u"or"_s || key == u"and"_s || key == u"not.or"_s || key == u"not.and"_s) {
            checkNesting(key, value, kMaxLogicDepth);
            const bool negate = key.startsWith(u"not."_s);
            // The key ends in or for both or and not.or, which leaves and for the other two.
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
        // Each table is one position in the term and holds the fixed SQL for its words, so nothing
        // from the request but the checked column reaches the text.
        static const QList<QHash<QString, QString>> slots{
            {{u"asc"_s, u" ASC"_s}, {u"desc"_s, u" DESC"_s}},
            {{u"nullsfirst"_s, u" NULLS FIRST"_s}, {u"nullslast"_s, u" NULLS LAST"_s}},
        };
        qsizetype slot = 0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // Moves forward to the first position that knows the word and then past it. In
            // name.nullsfirst.asc the first word uses position 1, so asc finds none left and is
            // refused, while name.desc.nullslast takes both in turn.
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
        // Text that does not fit in 64 bits also clears ok and is refused. The parsed number is
        // what gets bound, not the original text.
        const qlonglong n = request.queryValue(param).toLongLong(&ok);
        if (!ok || n < 0)
            parseError(u"\"%1\" must be a non-negative integer"_s.arg(param));
        clause += keyword + sql.bind(QString::number(n)) + u"::bigint"_s;
    }
    return clause;
}

QString renderSelect(const Catalog& catalog, const QString& select, const CatalogTable& table,
                     const QString& alias, Sql& sql)
{
    // The select text is parsed completely before anything is rendered, so a syntax error is
    // reported ahead of an unknown column or relationship.
    return renderColumns(catalog, parseSelect(select), table, alias, sql);
}

} // namespace rest
