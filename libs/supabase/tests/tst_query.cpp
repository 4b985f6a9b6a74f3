// Request building for the REST grammar: pure, no I/O.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>
#include <supabase/query.h>

using namespace Qt::StringLiterals;
using namespace supabase;

// Checks how chained QueryBuilder and RpcBuilder calls become a Request: method, URL, headers and
// body, without sending anything. Each _data slot builds its requests with toRequest() and stores
// them in test columns, which is why Request has to be a metatype. The slot of the same name then
// compares them. Queries are mostly compared decoded, for easy reading; quoting() also looks at
// the encoded bytes, since only those show whether a value can break out of its parameter.
Q_DECLARE_METATYPE(supabase::Request)

namespace {

// The address is only a prefix for the built URLs and is not contacted. It has no trailing slash,
// unlike the one in rpc().
QueryBuilder table(const QString& name = u"messages"_s)
{
    return QueryBuilder(QUrl(u"http://127.0.0.1:5000/rest/v1"_s), name);
}

// The query as it goes over the wire, with percent-encoding in place, for checks that decoding
// would hide.
QByteArray encodedQuery(const Request& request)
{
    return request.url.query(QUrl::FullyEncoded).toUtf8();
}

// What the server reads: decoded key/value pairs in order.
QList<std::pair<QString, QString>> serverParams(const Request& request)
{
    // QUrlQuery splits into pairs before it decodes, so an encoded & stays inside its value, while
    // a bare one would show up as an extra pair.
    return QUrlQuery(request.url).queryItems(QUrl::FullyDecoded);
}

} // namespace

class TestQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filters_data();
    void filters();
    void quoting_data();
    void quoting();
    void modifiers_data();
    void modifiers();
    void writes_data();
    void writes();
    void copyOnChain();
    void rpc();
};

// Each filter becomes column=operator.value. The expected column leaves out the leading
// "select=*&", which filters() puts in front.
void TestQuery::filters_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("expected"); // decoded query after select=*

    // Shared by all rows: each call returns a new builder, so filters from one row do not pile up
    // in the next.
    const QueryBuilder q = table().select();
    QTest::newRow("eq text") << q.eq(u"id"_s, u"abc"_s).toRequest() << u"id=eq.abc"_s;
    QTest::newRow("eq int") << q.eq(u"id"_s, 1).toRequest() << u"id=eq.1"_s;
    QTest::newRow("eq bool") << q.eq(u"is_public"_s, true).toRequest() << u"is_public=eq.true"_s;
    // A JSON value wrapped in a QVariant is unwrapped first, so the text x arrives without JSON
    // quotes.
    QTest::newRow("eq json value")
        << q.eq(u"id"_s, QVariant::fromValue(QJsonValue(u"x"_s))).toRequest() << u"id=eq.x"_s;
    QTest::newRow("neq") << q.neq(u"user_id"_s, u"me"_s).toRequest() << u"user_id=neq.me"_s;
    QTest::newRow("gt double") << q.gt(u"score"_s, 1.5).toRequest() << u"score=gt.1.5"_s;
    QTest::newRow("gte") << q.gte(u"last_seen"_s, u"2025-01-01T00:00:00Z"_s).toRequest()
                         << u"last_seen=gte.2025-01-01T00:00:00Z"_s;
    QTest::newRow("lt cursor")
        << q.lt(u"created_at"_s, u"2025-01-01T12:00:00.123+00:00"_s).toRequest()
        << u"created_at=lt.2025-01-01T12:00:00.123+00:00"_s;
    QTest::newRow("lte") << q.lte(u"n"_s, 3).toRequest() << u"n=lte.3"_s;
    QTest::newRow("like") << q.like(u"name"_s, u"%abc%"_s).toRequest() << u"name=like.%abc%"_s;
    QTest::newRow("ilike escaped")
        << q.ilike(u"username"_s, u"a\\_b"_s).toRequest() << u"username=ilike.a\\_b"_s;
    // Inside a list, numbers stay bare while text is quoted, as the next row shows.
    QTest::newRow("in numbers") << q.in(u"id"_s, {1, 2, 3}).toRequest() << u"id=in.(1,2,3)"_s;
    QTest::newRow("in text") << q.in(u"id"_s, {u"a"_s, u"b"_s}).toRequest()
                             << u"id=in.(\"a\",\"b\")"_s;
    // An empty list keeps its filter as "in.()". Dropping it would turn a query for no rows into
    // one for all of them.
    QTest::newRow("in empty") << q.in(u"id"_s, {}).toRequest() << u"id=in.()"_s;
    QTest::newRow("is null") << q.is(u"deleted_at"_s, std::nullopt).toRequest()
                             << u"deleted_at=is.null"_s;
    QTest::newRow("is false") << q.is(u"flag"_s, false).toRequest() << u"flag=is.false"_s;
    // A JSON array is written as a Postgres array literal in braces, with text quoted and numbers
    // bare. The object in the next row stays plain JSON.
    QTest::newRow("contains array")
        << q.contains(u"tags"_s, QJsonArray{u"a b"_s, 2}).toRequest() << u"tags=cs.{\"a b\",2}"_s;
    QTest::newRow("contains object")
        << q.contains(u"settings"_s, QJsonObject{{u"k"_s, 1}}).toRequest()
        << u"settings=cs.{\"k\":1}"_s;
    QTest::newRow("containedBy") << q.containedBy(u"ids"_s, QJsonArray{u"x"_s}).toRequest()
                                 << u"ids=cd.{\"x\"}"_s;
    QTest::newRow("not eq") << q.notFilter(u"status"_s, u"eq"_s, u"left"_s).toRequest()
                            << u"status=not.eq.left"_s;
    // The operator is given as text, yet a list behind "in" gets the same brackets and quotes as
    // with in().
    QTest::newRow("not in")
        << q.notFilter(u"status"_s, u"in"_s, QVariantList{u"a"_s, u"b"_s}).toRequest()
        << u"status=not.in.(\"a\",\"b\")"_s;
    // Text is quoted inside or=(...) even when it is as plain as P, because commas and brackets
    // separate the conditions there. A top-level eq leaves it bare.
    QTest::newRow("or") << q.orFilter({{u"participant_low"_s, u"eq"_s, u"P"_s},
                                       {u"participant_high"_s, u"eq"_s, u"P"_s}})
                               .toRequest()
                        << u"or=(participant_low.eq.\"P\",participant_high.eq.\"P\")"_s;
    // Each value is written by its type and operator: 5 stays bare, an invalid QVariant becomes
    // null, and a list gets its own brackets with only the text x quoted.
    QTest::newRow("or mixed ops") << q.orFilter({{u"n"_s, u"gt"_s, 5},
                                                 {u"d"_s, u"is"_s, QVariant()},
                                                 {u"id"_s, u"in"_s, QVariantList{1, u"x"_s}}})
                                         .toRequest()
                                  << u"or=(n.gt.5,d.is.null,id.in.(1,\"x\"))"_s;
    // The second argument names an embedded table and is put before the key, so the condition
    // applies to its rows.
    QTest::newRow("or on embedded") << q.orFilter({{u"a"_s, u"eq"_s, 1}}, u"profiles"_s).toRequest()
                                    << u"profiles.or=(a.eq.1)"_s;
    // The second filter is added as another parameter and does not replace the first; together
    // they select 1 to 8 for whole numbers.
    QTest::newRow("same column twice is ANDed")
        << q.gte(u"n"_s, 1).lt(u"n"_s, 9).toRequest() << u"n=gte.1&n=lt.9"_s;
}

void TestQuery::filters()
{
    QFETCH(Request, request);
    QFETCH(QString, expected);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.url.path(), u"/rest/v1/messages"_s);
    QCOMPARE(request.url.query(QUrl::FullyDecoded), u"select=*&"_s + expected);
}

void TestQuery::quoting_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // as the server decodes it

    const QueryBuilder q = table().select();
    // Inside quotes only the quote and the backslash need escaping: e"f becomes "e\"f" and g\h
    // becomes "g\\h". Comma, bracket and dot are harmless there and stay as they are.
    QTest::newRow("in: comma, paren, quote, backslash, dot")
        << q.in(u"name"_s, {u"a,b"_s, u"c)d"_s, u"e\"f"_s, u"g\\h"_s, u"i.j"_s}).toRequest()
        << u"name"_s << u"in.(\"a,b\",\"c)d\",\"e\\\"f\",\"g\\\\h\",\"i.j\")"_s;
    // The quotes in the value are escaped, so its bracket and comma do not end the list and the
    // whole text stays one element.
    QTest::newRow("in: a value that tries to close the list")
        << q.in(u"name"_s, {u"x\"),id.neq.(\""_s}).toRequest() << u"name"_s
        << u"in.(\"x\\\"),id.neq.(\\\"\")"_s;
    // The type of the value decides, not its look: the string "1" is quoted and the integer 2 is
    // not.
    QTest::newRow("in: numeric-looking text stays text")
        << q.in(u"code"_s, {u"1"_s, 2}).toRequest() << u"code"_s << u"in.(\"1\",2)"_s;
    // Without the quotes, the comma would start a second condition, id.neq.0.
    QTest::newRow("or: value with comma and filter syntax")
        << q.orFilter({{u"name"_s, u"eq"_s, u"a,id.neq.0"_s}}).toRequest() << u"or"_s
        << u"(name.eq.\"a,id.neq.0\")"_s;
    QTest::newRow("or: parentheses and quotes")
        << q.orFilter({{u"name"_s, u"ilike"_s, u"%)\"(%"_s}}).toRequest() << u"or"_s
        << u"(name.ilike.\"%)\\\"(%\")"_s;
    // A top-level value gets no quotes and depends on percent-encoding alone: the & must go out
    // encoded, or "select=secret=1" would become a parameter of its own.
    QTest::newRow("eq: ampersand and equals stay in the value")
        << q.eq(u"name"_s, u"a&select=secret=1"_s).toRequest() << u"name"_s
        << u"eq.a&select=secret=1"_s;
    // The %20 here is literal text. Its percent sign has to be encoded too, or the server would
    // read a blank.
    QTest::newRow("eq: plus, hash, percent, blank")
        << q.eq(u"name"_s, u"a+b #c%20 d"_s).toRequest() << u"name"_s << u"eq.a+b #c%20 d"_s;
    QTest::newRow("eq: unicode") << q.eq(u"name"_s, u"zoë 🙂"_s).toRequest() << u"name"_s
                                 << u"eq.zoë 🙂"_s;
}

void TestQuery::quoting()
{
    QFETCH(Request, request);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const auto params = serverParams(request);
    QCOMPARE(params.size(), 2); // select and the one filter: nothing leaked into new params
    QCOMPARE(params.at(1).first, key);
    QCOMPARE(params.at(1).second, value);
    // Nothing the server would split on survives unencoded.
    const QByteArray raw = encodedQuery(request);
    // A bare + could be decoded as a blank, and a bare # would end the query and start the
    // fragment.
    QVERIFY(!raw.contains('"') && !raw.contains(' ') && !raw.contains('#') && !raw.contains('+'));
    // The single & stands between select and the filter; one more would mean that a value had
    // split.
    QCOMPARE(raw.count('&'), 1);
}

// An empty accept or prefer column means that the request does not set that header.
void TestQuery::modifiers_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QByteArray>("prefer");

    const QueryBuilder q = table();
    // A read asks for all columns even without select(). Writes differ: without select() they send
    // no select parameter.
    QTest::newRow("default select")
        << q.toRequest() << u"select=*"_s << QByteArray() << QByteArray();
    // Blanks around names are dropped, but the next row shows that those inside a quoted name
    // belong to it and stay.
    QTest::newRow("columns lose blanks")
        << q.select(u"id, name ,  created_at"_s).toRequest() << u"select=id,name,created_at"_s
        << QByteArray() << QByteArray();
    QTest::newRow("blanks inside quotes stay")
        << q.select(u"id, \"odd name\""_s).toRequest() << u"select=id,\"odd name\""_s
        << QByteArray() << QByteArray();
    QTest::newRow("alias and embeds")
        << q.select(u"*, author:profiles:sender_id(username, avatar_url), profiles(id)"_s)
               .toRequest()
        << u"select=*,author:profiles:sender_id(username,avatar_url),profiles(id)"_s << QByteArray()
        << QByteArray();
    // Repeated order() calls are joined into one parameter in call order, so id only breaks ties
    // in created_at.
    QTest::newRow("order several")
        << q.select().order(u"created_at"_s, Order::Descending).order(u"id"_s).toRequest()
        << u"select=*&order=created_at.desc,id.asc"_s << QByteArray() << QByteArray();
    QTest::newRow("order nulls") << q.select()
                                        .order(u"sort_order"_s, Order::Descending, Nulls::Last)
                                        .order(u"n"_s, Order::Ascending, Nulls::First)
                                        .toRequest()
                                 << u"select=*&order=sort_order.desc.nullslast,n.asc.nullsfirst"_s
                                 << QByteArray() << QByteArray();
    // The fourth argument moves the order to an embedded table by prefixing the key, as orFilter()
    // does.
    QTest::newRow("order embedded")
        << q.select().order(u"n"_s, Order::Ascending, Nulls::Default, u"profiles"_s).toRequest()
        << u"select=*&profiles.order=n.asc"_s << QByteArray() << QByteArray();
    // The last limit wins, whereas order() adds to what is there.
    QTest::newRow("limit replaces") << q.select().limit(5).limit(50).toRequest()
                                    << u"select=*&limit=50"_s << QByteArray() << QByteArray();
    // Both ends are included, so rows 10 to 19 give a limit of 19 - 10 + 1 = 10, with an offset of
    // 10.
    QTest::newRow("range") << q.select().range(10, 19).toRequest()
                           << u"select=*&limit=10&offset=10"_s << QByteArray() << QByteArray();
    // The Accept type makes the server insist on exactly one row and answer with a bare object.
    QTest::newRow("single") << q.select().eq(u"id"_s, 1).single().toRequest()
                            << u"select=*&id=eq.1"_s
                            << QByteArray("application/vnd.pgrst.object+json") << QByteArray();
    // Asks for a plain array, so that finding no row is not a server error. The request carries a
    // flag instead, and the client unwraps the array afterwards.
    QTest::newRow("maybeSingle") << q.select().maybeSingle().toRequest() << u"select=*"_s
                                 << QByteArray("application/json") << QByteArray();
    QTest::newRow("count") << q.select(u"id"_s).count(CountMode::Exact).toRequest()
                           << u"select=id"_s << QByteArray() << QByteArray("count=exact");
}

void TestQuery::modifiers()
{
    QFETCH(Request, request);
    QFETCH(QString, query);
    QFETCH(QByteArray, accept);
    QFETCH(QByteArray, prefer);
    QCOMPARE(request.url.query(QUrl::FullyDecoded), query);
    QCOMPARE(request.header("Accept"), accept);
    QCOMPARE(request.header("Prefer"), prefer);
    // Only the maybeSingle row expects this Accept value, so it also tells which request must
    // carry the flag.
    QCOMPARE(request.maybeSingle, accept == "application/json");
    QVERIFY(request.body.isEmpty());
}

void TestQuery::writes_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<QByteArray>("body");

    const QueryBuilder q = table();
    const QJsonObject row{{u"id"_s, u"m1"_s}, {u"text"_s, u"hi"_s}};
    // Without select() a write asks for no rows back: there is neither a select parameter nor a
    // Prefer header.
    QTest::newRow("insert minimal") << q.insert(row).toRequest() << QByteArray("POST") << QString()
                                    << QByteArray() << QByteArray(R"({"id":"m1","text":"hi"})");
    // select() after a write names the columns to return and adds return=representation to Prefer.
    QTest::newRow("insert returning")
        << q.insert(row).select(u"id, text"_s).single().toRequest() << QByteArray("POST")
        << u"select=id,text"_s << QByteArray("return=representation")
        << QByteArray(R"({"id":"m1","text":"hi"})");
    // The objects have different keys, so columns lists the union of both: the first has only a,
    // yet b must be named too. The body shows keys in sorted order, because QJsonObject keeps them
    // that way.
    QTest::newRow("insert array names the union of keys")
        << q.insert(QJsonArray{QJsonObject{{u"a"_s, 1}}, QJsonObject{{u"b"_s, 2}, {u"a"_s, 3}}})
               .toRequest()
        << QByteArray("POST") << u"columns=\"a\",\"b\""_s << QByteArray()
        << QByteArray(R"([{"a":1},{"a":3,"b":2}])");
    QTest::newRow("upsert one column")
        << q.upsert(row, u"token"_s).toRequest() << QByteArray("POST") << u"on_conflict=token"_s
        << QByteArray("resolution=merge-duplicates") << QByteArray(R"({"id":"m1","text":"hi"})");
    // Both preferences share one Prefer header, separated by a comma, and the blank in the
    // conflict columns is dropped.
    QTest::newRow("upsert several columns, blanks dropped, returning")
        << q.upsert(row, u"user_id, message_id"_s).select().toRequest() << QByteArray("POST")
        << u"select=*&on_conflict=user_id,message_id"_s
        << QByteArray("resolution=merge-duplicates, return=representation")
        << QByteArray(R"({"id":"m1","text":"hi"})");
    QTest::newRow("upsert ignoring duplicates")
        << q.upsert(row, u"id"_s, Duplicates::Ignore).toRequest() << QByteArray("POST")
        << u"on_conflict=id"_s << QByteArray("resolution=ignore-duplicates")
        << QByteArray(R"({"id":"m1","text":"hi"})");
    QTest::newRow("update with filters") << q.update({{u"text"_s, u"x"_s}})
                                                .eq(u"id"_s, u"m1"_s)
                                                .eq(u"platform"_s, u"k"_s)
                                                .toRequest()
                                         << QByteArray("PATCH") << u"id=eq.m1&platform=eq.k"_s
                                         << QByteArray() << QByteArray(R"({"text":"x"})");
    // select comes before the filter in the query although it was called after eq(): the position
    // does not follow the call order.
    QTest::newRow("update returning ids")
        << q.update({{u"n"_s, 1}}).eq(u"id"_s, 1).select(u"id"_s).toRequest() << QByteArray("PATCH")
        << u"select=id&id=eq.1"_s << QByteArray("return=representation")
        << QByteArray(R"({"n":1})");
    // A delete has no body, so writes() expects it to have no Content-Type either.
    QTest::newRow("delete") << q.remove().eq(u"id"_s, u"m1"_s).toRequest() << QByteArray("DELETE")
                            << u"id=eq.m1"_s << QByteArray() << QByteArray();
    QTest::newRow("delete returning")
        << q.remove().in(u"id"_s, {1, 2}).select().toRequest() << QByteArray("DELETE")
        << u"select=*&id=in.(1,2)"_s << QByteArray("return=representation") << QByteArray();
}

void TestQuery::writes()
{
    QFETCH(Request, request);
    QFETCH(QByteArray, method);
    QFETCH(QString, query);
    QFETCH(QByteArray, prefer);
    QFETCH(QByteArray, body);
    QCOMPARE(request.method, method);
    QCOMPARE(request.url.query(QUrl::FullyDecoded), query);
    QCOMPARE(request.header("Prefer"), prefer);
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"),
             method == "DELETE" ? QByteArray() : QByteArray("application/json"));
}

// Guards the rule that chaining leaves the original builder unchanged, so that a base query can be
// kept and narrowed in several ways.
void TestQuery::copyOnChain()
{
    const QueryBuilder base = table().select(u"id"_s).eq(u"a"_s, 1);
    // The narrowed request is built before the original one, so a filter, limit or time-out
    // leaking into base would show up below.
    const Request narrowed =
        base.eq(u"b"_s, 2).limit(1).timeout(std::chrono::seconds(3)).toRequest();
    const Request original = base.toRequest();
    QCOMPARE(original.url.query(QUrl::FullyDecoded), u"select=id&a=eq.1"_s);
    QCOMPARE(narrowed.url.query(QUrl::FullyDecoded), u"select=id&a=eq.1&b=eq.2&limit=1"_s);
    QCOMPARE(narrowed.timeout, std::chrono::milliseconds(3000));
    // Zero is what a request holds when no time-out was set on its builder.
    QCOMPARE(original.timeout, std::chrono::milliseconds(0));
    // The table name becomes a path segment, so its blank is encoded too.
    QCOMPARE(table(u"odd name"_s).toRequest().url.path(QUrl::FullyEncoded),
             u"/rest/v1/odd%20name"_s);
}

void TestQuery::rpc()
{
    // This base ends in a slash, and the expected URL shows that it does not lead to a double
    // slash before "rpc".
    const QUrl rest(u"http://127.0.0.1:5000/rest/v1/"_s);
    const Request request =
        RpcBuilder(rest, u"community_join_or_request"_s, {{u"p_community_id"_s, u"c1"_s}})
            .single()
            .toRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.url.toString(),
             u"http://127.0.0.1:5000/rest/v1/rpc/community_join_or_request"_s);
    QCOMPARE(request.body, QByteArray(R"({"p_community_id":"c1"})"));
    // single() has the same effect on a function call as on a table query.
    QCOMPARE(request.header("Accept"), QByteArray("application/vnd.pgrst.object+json"));
    // A call without arguments still sends an empty JSON object, not an empty body.
    QCOMPARE(RpcBuilder(rest, u"f"_s, {}).toRequest().body, QByteArray("{}"));
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
