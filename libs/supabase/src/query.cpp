/*
 * Builds PostgREST requests step by step and sends them through the client. Each builder method
 * returns a changed copy, so a partly built query can be kept and extended in several ways.
 * Filters are stored as key and text pairs; toRequest() combines them with the ordering,
 * preferences and body into one Request. Percent encoding happens at that point, so the stored
 * text stays unencoded. execute() needs the client to be alive still and otherwise returns an
 * error.
 */
#include "supabase/query.h"

#include "supabase/client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace supabase {

namespace {

// Callers may put a QJsonValue inside the QVariant. Unwrapping it first lets the type checks below
// see the real bool, number or list.
QVariant unwrapJson(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QJsonValue>())
        return value.value<QJsonValue>().toVariant();
    return value;
}

bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The value as PostgREST reads it after "op.".
QString plainText(const QVariant& raw)
{
    const QVariant value = unwrapJson(raw);
    if (value.isNull())
        return u"null"_s;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"true"_s : u"false"_s;
    // The shortest form that reads back as the same double is used, so 0.1 is sent as 0.1 and not
    // with a tail of rounding digits.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

// Backslashes must be doubled before quotes are escaped; the other way round, the backslash added
// for a quote would itself be doubled. The text a"b becomes "a\"b".
QString quoted(QString text)
{
    text.replace(u'\\', u"\\\\"_s);
    text.replace(u'"', u"\\\""_s);
    return u'"' + text + u'"';
}

// PostgreSQL array literal {a,"b c"} or compact JSON for objects (cs / cd operands).
QString containerLiteral(const QJsonValue& value)
{
    // Numbers stay bare and text is quoted, so the array ["b c", 3] becomes {"b c",3}. An object
    // element is written as compact JSON and then quoted, because its own commas and braces would
    // otherwise be read as part of the array literal.
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue& item : value.toArray()) {
            if (item.isDouble())
                items << plainText(item.toVariant());
            else if (item.isObject() || item.isArray()) {
                const QJsonDocument document = item.isObject() ? QJsonDocument(item.toObject())
                                                               : QJsonDocument(item.toArray());
                items << quoted(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
            } else
                items << quoted(plainText(item.toVariant()));
        }
        return u'{' + items.join(u',') + u'}';
    }
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return plainText(value.toVariant());
}

// Lists of variants or strings become a JSON array, the form containerLiteral() needs to write an
// array literal.
QJsonValue toJsonValue(const QVariant& value)
{
    const QVariant unwrapped = unwrapJson(value);
    if (unwrapped.typeId() == QMetaType::QVariantList ||
        unwrapped.typeId() == QMetaType::QStringList)
        return QJsonArray::fromVariantList(unwrapped.toList());
    return QJsonValue::fromVariant(unwrapped);
}

// Operand of a condition whose structure must survive any value.
QString operand(const QString& op, const QVariant& value)
{
    if (op == "in"_L1)
        return detail::formatList(unwrapJson(value).toList());
    // null, true and false must stay bare keywords here; quoting would turn them into text.
    if (op == "is"_L1)
        return plainText(value);
    if (op == "cs"_L1 || op == "cd"_L1 || op == "ov"_L1)
        return containerLiteral(toJsonValue(value));
    // In an or-group, commas and parentheses separate conditions. Quoting keeps a value such as
    // a,b in one piece, while numbers stay bare.
    return detail::quoteListItem(value);
}

// The excluded characters are part of PostgREST's filter syntax and stay readable. Others such as
// & and = are encoded so a value cannot end its parameter, and + becomes %2B because a bare one is
// commonly read as a space.
QByteArray encode(const QString& text)
{
    return QUrl::toPercentEncoding(text, ",():*");
}

// Expects a base without a query, as Client::serviceUrl() delivers it. The string is already
// encoded, and strict parsing takes it as it stands.
QUrl withQuery(const QUrl& base, const QList<std::pair<QString, QString>>& params)
{
    QByteArray query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += encode(key) + '=' + encode(value);
    }
    QByteArray encoded = base.toEncoded();
    if (!query.isEmpty())
        encoded += '?' + query;
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// Slashes inside the segment are encoded too, so a/b becomes a%2Fb and remains one path segment.
// Reading and writing the path in encoded form prevents the percent signs from being encoded a
// second time.
QUrl appendPath(QUrl url, const QString& segment)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(segment)), QUrl::StrictMode);
    return url;
}

// Asks PostgREST for a bare object instead of an array; it answers with an error unless the result
// has exactly one row.
const QByteArray kObjectAccept = "application/vnd.pgrst.object+json";

} // namespace

namespace detail {

// Numbers are written bare and other values quoted, so 5 stays 5 while the text 5 becomes "5".
QString quoteListItem(const QVariant& value)
{
    const QVariant unwrapped = unwrapJson(value);
    if (isNumeric(unwrapped))
        return plainText(unwrapped);
    return quoted(plainText(unwrapped));
}

// The values 1 and "a,b" give (1,"a,b"); an empty list gives ().
QString formatList(const QVariantList& values)
{
    QStringList items;
    items.reserve(values.size());
    for (const QVariant& value : values)
        items << quoteListItem(value);
    return u'(' + items.join(u',') + u')';
}

// Lets callers lay out column lists over several lines. The input id, "full name" becomes id,"full
// name": the blank inside the quotes belongs to the name. A doubled quote flips the state twice
// and so leaves it unchanged.
QString removeBlanksOutsideQuotes(const QString& columns)
{
    QString result;
    result.reserve(columns.size());
    bool inQuotes = false;
    for (QChar c : columns) {
        if (c == u'"')
            inQuotes = !inQuotes;
        if (!inQuotes && c.isSpace())
            continue;
        result += c;
    }
    return result;
}

} // namespace detail

QueryBuilder::QueryBuilder(QUrl restUrl, QString table, QPointer<Client> client)
    : m_restUrl(std::move(restUrl)), m_table(std::move(table)), m_client(std::move(client))
{
}

// On a write this has a second effect: toRequest() then asks the server to return the affected
// rows.
QueryBuilder QueryBuilder::select(const QString& columns) const
{
    QueryBuilder copy = *this;
    copy.m_select = detail::removeBlanksOutsideQuotes(columns);
    return copy;
}

QueryBuilder QueryBuilder::insert(const QJsonValue& values) const
{
    QueryBuilder copy = *this;
    copy.m_method = Method::Insert;
    copy.m_body = values;
    return copy;
}

QueryBuilder QueryBuilder::upsert(const QJsonValue& values, const QString& onConflict,
                                  Duplicates duplicates) const
{
    QueryBuilder copy = *this;
    copy.m_method = Method::Upsert;
    copy.m_body = values;
    copy.m_onConflict = onConflict;
    copy.m_duplicates = duplicates;
    return copy;
}

QueryBuilder QueryBuilder::update(const QJsonObject& values) const
{
    QueryBuilder copy = *this;
    copy.m_method = Method::Update;
    copy.m_body = values;
    return copy;
}

// Filters already added are kept, and they are what limits the rows deleted.
QueryBuilder QueryBuilder::remove() const
{
    QueryBuilder copy = *this;
    copy.m_method = Method::Delete;
    copy.m_body = QJsonValue();
    return copy;
}

// Appends without replacing, so gte 5 and lt 10 on the same column are both sent and PostgREST
// applies both.
QueryBuilder QueryBuilder::withFilter(const QString& key, const QString& value) const
{
    QueryBuilder copy = *this;
    copy.m_params.append({key, value});
    return copy;
}

// The value needs no quotes here because it runs to the end of the parameter; a,b is sent as
// eq.a,b. A null value gives eq.null, which is not a null test; is() builds that one.
QueryBuilder QueryBuilder::eq(const QString& column, const QVariant& value) const
{
    return withFilter(column, u"eq."_s + plainText(value));
}

QueryBuilder QueryBuilder::neq(const QString& column, const QVariant& value) const
{
    return withFilter(column, u"neq."_s + plainText(value));
}

QueryBuilder QueryBuilder::gt(const QString& column, const QVariant& value) const
{
    return withFilter(column, u"gt."_s + plainText(value));
}

QueryBuilder QueryBuilder::gte(const QString& column, const QVariant& value) const
{
    return withFilter(column, u"gte."_s + plainText(value));
}

QueryBuilder QueryBuilder::lt(const QString& column, const QVariant& value) const
{
    return withFilter(column, u"lt."_s + plainText(value));
}

QueryBuilder QueryBuilder::lte(const QString& column, const QVariant& value) const
{
    return withFilter(column, u"lte."_s + plainText(value));
}

// The pattern is passed on with its wildcards. PostgREST accepts * in place of %, and encode()
// leaves the star as it is.
QueryBuilder QueryBuilder::like(const QString& column, const QString& pattern) const
{
    return withFilter(column, u"like."_s + pattern);
}

QueryBuilder QueryBuilder::ilike(const QString& column, const QString& pattern) const
{
    return withFilter(column, u"ilike."_s + pattern);
}

QueryBuilder QueryBuilder::in(const QString& column, const QVariantList& values) const
{
    return withFilter(column, u"in."_s + detail::formatList(values));
}

// An empty optional stands for null, giving is.null.
QueryBuilder QueryBuilder::is(const QString& column, std::optional<bool> value) const
{
    return withFilter(column, u"is."_s + (value ? (*value ? u"true"_s : u"false"_s) : u"null"_s));
}

QueryBuilder QueryBuilder::contains(const QString& column, const QJsonValue& value) const
{
    return withFilter(column, u"cs."_s + containerLiteral(value));
}

QueryBuilder QueryBuilder::containedBy(const QString& column, const QJsonValue& value) const
{
    return withFilter(column, u"cd."_s + containerLiteral(value));
}

QueryBuilder QueryBuilder::notFilter(const QString& column, const QString& op,
                                     const QVariant& value) const
{
    // List and container operators need their own operand syntax even outside a group. For the
    // rest plain text is enough, since the value fills the parameter to its end.
    const bool structured = op == "in"_L1 || op == "cs"_L1 || op == "cd"_L1 || op == "ov"_L1;
    return withFilter(column,
                      u"not."_s + op + u'.' + (structured ? operand(op, value) : plainText(value)));
}

// Conditions age lt 18 and name eq "x" become or=(age.lt.18,name.eq."x"). With a referenced table
// the key gets that table as prefix, as in posts.or.
QueryBuilder QueryBuilder::orFilter(const QList<Condition>& conditions,
                                    const QString& referencedTable) const
{
    QStringList terms;
    for (const Condition& condition : conditions)
        terms << condition.column + u'.' + condition.op + u'.' +
                     operand(condition.op, condition.value);
    const QString key = referencedTable.isEmpty() ? u"or"_s : referencedTable + u".or"_s;
    return withFilter(key, u'(' + terms.join(u',') + u')');
}

QueryBuilder QueryBuilder::order(const QString& column, Order direction, Nulls nulls,
                                 const QString& referencedTable) const
{
    QueryBuilder copy = *this;
    QString term = column + (direction == Order::Ascending ? u".asc"_s : u".desc"_s);
    if (nulls != Nulls::Default)
        term += nulls == Nulls::First ? u".nullsfirst"_s : u".nullslast"_s;
    const QString key = referencedTable.isEmpty() ? u"order"_s : referencedTable + u".order"_s;
    // Later calls extend the same parameter, so the call order is the sort priority: a ascending,
    // then b descending, gives order=a.asc,b.desc. Each referenced table has a key of its own.
    for (auto& [existingKey, terms] : copy.m_orders) {
        if (existingKey == key) {
            terms += u',' + term;
            return copy;
        }
    }
    copy.m_orders.append({key, term});
    return copy;
}

// The latest limit replaces an earlier one for the same table, unlike filters, which add up.
QueryBuilder QueryBuilder::limit(qint64 count, const QString& referencedTable) const
{
    const QString key = referencedTable.isEmpty() ? u"limit"_s : referencedTable + u".limit"_s;
    QueryBuilder copy = *this;
    copy.m_params.removeIf([&](const auto& param) { return param.first == key; });
    copy.m_params.append({key, QString::number(count)});
    return copy;
}

// Both ends are inclusive and counted from zero: range(20, 39) sends limit 20 and offset 20, and
// range(5, 5) asks for one row. The value of to must not be below from. A later limit() changes
// the page size and keeps the offset.
QueryBuilder QueryBuilder::range(qint64 from, qint64 to, const QString& referencedTable) const
{
    const QString prefix = referencedTable.isEmpty() ? QString() : referencedTable + u'.';
    QueryBuilder copy = limit(to - from + 1, referencedTable);
    copy.m_params.removeIf([&](const auto& param) { return param.first == prefix + u"offset"_s; });
    copy.m_params.append({prefix + u"offset"_s, QString::number(from)});
    return copy;
}

// Shares one field with maybeSingle(), so the last of the two calls decides.
QueryBuilder QueryBuilder::single() const
{
    QueryBuilder copy = *this;
    copy.m_cardinality = Cardinality::Single;
    return copy;
}

QueryBuilder QueryBuilder::maybeSingle() const
{
    QueryBuilder copy = *this;
    copy.m_cardinality = Cardinality::MaybeSingle;
    return copy;
}

QueryBuilder QueryBuilder::count(CountMode mode) const
{
    QueryBuilder copy = *this;
    copy.m_count = mode;
    return copy;
}

QueryBuilder QueryBuilder::schema(const QString& schema) const
{
    QueryBuilder copy = *this;
    copy.m_schema = schema;
    return copy;
}

// Zero or less leaves the choice to the client's default timeout, which Client::send() applies.
QueryBuilder QueryBuilder::timeout(std::chrono::milliseconds timeout) const
{
    QueryBuilder copy = *this;
    copy.m_timeout = timeout;
    return copy;
}

Request QueryBuilder::toRequest() const
{
    Request request;
    request.timeout = m_timeout;
    const bool isWrite = m_method != Method::Select;

    QList<std::pair<QString, QString>> params;
    // A read without select() asks for all columns. A write without it sends no select parameter
    // and does not request rows back.
    if (m_select)
        params.append({u"select"_s, *m_select});
    else if (!isWrite)
        params.append({u"select"_s, u"*"_s});
    params += m_params;
    params += m_orders;

    QStringList prefer;
    switch (m_method) {
    case Method::Select:
        request.method = "GET";
        break;
    case Method::Insert:
    case Method::Upsert:
        request.method = "POST";
        if (m_method == Method::Upsert) {
            // Both choices travel as a preference on an ordinary POST, which is what separates an
            // upsert from an insert.
            prefer << (m_duplicates == Duplicates::Ignore ? u"resolution=ignore-duplicates"_s
                                                          : u"resolution=merge-duplicates"_s);
            if (!m_onConflict.isEmpty())
                params.append({u"on_conflict"_s, detail::removeBlanksOutsideQuotes(m_onConflict)});
        }
        if (m_body.isArray()) {
            // Rows may differ in keys; naming the union makes missing keys explicit.
            QStringList columns;
            // Rows {"a":1} and {"a":2,"b":3} give columns "a","b", each name once in order of
            // discovery. The quotes keep a column name containing a comma whole.
            for (const QJsonValue& row : m_body.toArray()) {
                for (const QString& key : row.toObject().keys()) {
                    const QString quotedKey = u'"' + key + u'"';
                    if (!columns.contains(quotedKey))
                        columns << quotedKey;
                }
            }
            if (!columns.isEmpty())
                params.append({u"columns"_s, columns.join(u',')});
        }
        break;
    case Method::Update:
        request.method = "PATCH";
        break;
    case Method::Delete:
        request.method = "DELETE";
        break;
    }
    if (isWrite && m_select)
        prefer << u"return=representation"_s;
    switch (m_count) {
    case CountMode::None:
        break;
    case CountMode::Exact:
        prefer << u"count=exact"_s;
        break;
    case CountMode::Planned:
        prefer << u"count=planned"_s;
        break;
    case CountMode::Estimated:
        prefer << u"count=estimated"_s;
        break;
    }
    // Preferences share one header, for example "resolution=merge-duplicates, count=exact".
    // Separate Prefer entries would replace each other when Client::send() sets them by name.
    if (!prefer.isEmpty())
        request.headers.append(RawHeader("Prefer", prefer.join(u", "_s).toUtf8()));

    switch (m_cardinality) {
    case Cardinality::Many:
        break;
    case Cardinality::Single:
        request.headers.append(RawHeader("Accept", kObjectAccept));
        break;
    case Cardinality::MaybeSingle:
        // Asks for a normal array because the object format would turn an empty result into an
        // error. Client::execute() then reduces the array to one row or null.
        request.headers.append(RawHeader("Accept", "application/json"));
        request.maybeSingle = true;
        break;
    }
    // PostgREST selects the schema by a different header for reads and writes; without a schema
    // the server's default applies.
    if (!m_schema.isEmpty())
        request.headers.append({isWrite ? "Content-Profile" : "Accept-Profile", m_schema.toUtf8()});
    // Reads and deletes carry no body; their row selection is entirely in the URL.
    if (m_method == Method::Insert || m_method == Method::Upsert || m_method == Method::Update) {
        request.headers.append(RawHeader("Content-Type", "application/json"));
        request.body = m_body.isArray()
                           ? QJsonDocument(m_body.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(m_body.toObject()).toJson(QJsonDocument::Compact);
    }
    request.url = withQuery(appendPath(m_restUrl, m_table), params);
    return request;
}

QCoro::Task<Result<Response>> QueryBuilder::execute() const
{
    // Everything is copied before the first suspension: the builder may be a temporary.
    Request request = toRequest();
    // The QPointer is null once the client is destroyed, so a builder that outlives it gets an
    // error here and no call is made.
    QPointer<Client> client = m_client;
    if (!client)
        co_return Error::make(ErrorKind::Network, u"The client no longer exists"_s);
    co_return co_await client->execute(std::move(request));
}

RpcBuilder::RpcBuilder(QUrl restUrl, QString function, QJsonObject params, QPointer<Client> client)
    : m_restUrl(std::move(restUrl)), m_function(std::move(function)), m_params(std::move(params)),
      m_client(std::move(client))
{
}

// The two flags exclude each other, so each setter clears the other and the last call wins.
RpcBuilder RpcBuilder::single() const
{
    RpcBuilder copy = *this;
    copy.m_single = true;
    copy.m_maybeSingle = false;
    return copy;
}

RpcBuilder RpcBuilder::maybeSingle() const
{
    RpcBuilder copy = *this;
    copy.m_maybeSingle = true;
    copy.m_single = false;
    return copy;
}

RpcBuilder RpcBuilder::timeout(std::chrono::milliseconds timeout) const
{
    RpcBuilder copy = *this;
    copy.m_timeout = timeout;
    return copy;
}

// Arguments go in the JSON body, with {} when there are none, and the function name becomes the
// path segment after rpc. For maybeSingle no special format is requested; the flag makes
// Client::execute() reduce a returned array.
Request RpcBuilder::toRequest() const
{
    Request request;
    request.method = "POST";
    request.url = appendPath(appendPath(m_restUrl, u"rpc"_s), m_function);
    request.headers.append(RawHeader("Content-Type", "application/json"));
    if (m_single)
        request.headers.append(RawHeader("Accept", kObjectAccept));
    request.maybeSingle = m_maybeSingle;
    request.body = QJsonDocument(m_params).toJson(QJsonDocument::Compact);
    request.timeout = m_timeout;
    return request;
}

// Follows the same path as a table query, so replies are parsed and errors classified in
// Client::execute() for both builders.
QCoro::Task<Result<Response>> RpcBuilder::execute() const
{
    Request request = toRequest();
    QPointer<Client> client = m_client;
    if (!client)
        co_return Error::make(ErrorKind::Network, u"The client no longer exists"_s);
    co_return co_await client->execute(std::move(request));
}

} // namespace supabase
