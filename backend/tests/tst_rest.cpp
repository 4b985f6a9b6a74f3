/*
 * Sends REST requests to the gateway described by the fixture and checks the status, headers, rows
 * and error codes that come back, using direct SQL where the stored value matters. The setup must
 * run first: it makes the gw_ tables and functions, and the three people and three pets that the
 * read tests expect under the run's tag. Tests that write to those tables use a tag of their own,
 * so the counts under the shared tag hold. Tests of bad, oversized or random input end with an
 * ordinary read, to show that the gateway still answers. Only the strict half of the number test
 * starts a second gateway.
 */
#include "gateway_test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>
#include <memory>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using gwtest::Backend;

// The tables are kept between runs and may hold rows from earlier ones, so a test must filter by a
// tag or id of its own before it counts anything.
class TestRest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reads_data();
    void reads();
    void countAndHead();
    void singleObject();
    void insertsAndUpserts();
    void updateAndDelete();
    void numbersInRows_data();
    void numbersInRows();
    void rowLevelSecurity();
    void rpc_data();
    void rpc();
    void badInput_data();
    void badInput();
    void deepNesting_data();
    void deepNesting();
    void connections();
    void oversizedRequests_data();
    void oversizedRequests();
    void slowRequestHoldsNoOther();
    void fuzzGrammar();
    void relationMadeAfterAMiss();

private:
    // Ids of the reply's rows, in order and without the run's tag, so that expectations can be
    // written as fixed names.
    QStringList ids(const gwtest::Reply& reply) const;
    Backend m_backend;
    QString m_tag; // unique per run, kept in every row this test makes
};

// Every statement can be repeated on a database that already has these objects. For the tables
// that means an existing one is left as it is: a column added to the text here does not reach it
// until the table is dropped.
void TestRest::initTestCase()
{
    m_backend = Backend::load();
    m_tag = gwtest::uniqueName(u"t"_s);
    // Anonymous callers are granted gw_private but no policy names them, so row-level security
    // refuses them; rowLevelSecurity depends on that difference. sql() gives back an error text,
    // empty when all went well.
    const QString error = m_backend.sql(uR"(
        CREATE TABLE IF NOT EXISTS public.gw_people (
          id text PRIMARY KEY DEFAULT gen_random_uuid()::text, tag text, name text NOT NULL,
          age int, tags text[], meta jsonb, active boolean NOT NULL DEFAULT true,
          created_at timestamptz NOT NULL DEFAULT now());
        CREATE TABLE IF NOT EXISTS public.gw_pets (
          id text PRIMARY KEY DEFAULT gen_random_uuid()::text, tag text,
          owner_id text REFERENCES public.gw_people (id) ON DELETE CASCADE, name text);
        CREATE TABLE IF NOT EXISTS public.gw_private (
          id text PRIMARY KEY DEFAULT gen_random_uuid()::text, user_id text, note text);
        ALTER TABLE public.gw_private ENABLE ROW LEVEL SECURITY;
        DROP POLICY IF EXISTS own ON public.gw_private;
        CREATE POLICY own ON public.gw_private FOR ALL TO authenticated
          USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());
        GRANT ALL ON public.gw_people, public.gw_pets TO anon, authenticated;
        GRANT ALL ON public.gw_private TO anon, authenticated;
        CREATE TABLE IF NOT EXISTS public.gw_amounts (
          id text PRIMARY KEY, tag text, amount double precision, total numeric, count int);
        GRANT ALL ON public.gw_amounts TO anon, authenticated;
        CREATE OR REPLACE FUNCTION public.gw_add(a int, b int DEFAULT 1) RETURNS int
          LANGUAGE sql AS 'SELECT a + b';
        CREATE OR REPLACE FUNCTION public.gw_people_tagged(p_tag text) RETURNS SETOF public.gw_people
          LANGUAGE sql AS 'SELECT * FROM public.gw_people WHERE tag = p_tag ORDER BY name';
        CREATE OR REPLACE FUNCTION public.gw_object(p_names text[]) RETURNS jsonb
          LANGUAGE sql AS $$SELECT jsonb_build_object('count', cardinality(p_names), 'first', p_names[1])$$;
        CREATE OR REPLACE FUNCTION public.gw_whoami() RETURNS text
          LANGUAGE sql AS 'SELECT auth.role()';
        CREATE OR REPLACE FUNCTION public.gw_nothing() RETURNS void LANGUAGE sql AS 'SELECT';
        CREATE OR REPLACE FUNCTION public.gw_half(p_amount double precision) RETURNS double precision
          LANGUAGE sql AS 'SELECT p_amount / 2';
    )"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Fixture rows: names with the characters list quoting must survive.
    const QString insert = uR"(
        INSERT INTO public.gw_people (id, tag, name, age, tags, meta, active) VALUES
          ('%1-ann', '%1', 'Ann, "the" (first)', 30, '{a,b}', '{"k": 1}', true),
          ('%1-bob', '%1', 'Bob', NULL, '{b}', NULL, false),
          ('%1-cy', '%1', 'Cy 100%_done\', 41, '{}', '{"k": 2}', true);
        INSERT INTO public.gw_pets (id, tag, owner_id, name) VALUES
          ('%1-rex', '%1', '%1-ann', 'Rex'), ('%1-tom', '%1', '%1-ann', 'Tom'),
          ('%1-stray', '%1', NULL, 'Stray');
    )"_s.arg(m_tag);
    // Despite its name this holds the error text. The tag has replaced each %1, while the %_ in
    // Cy's name stays, because arg() only replaces a percent sign followed by a number.
    const QString rows = m_backend.sql(insert);
    QVERIFY2(rows.isEmpty(), qPrintable(rows));
}

// An id of TAG-ann becomes ann. A reply that is not an array, such as an error object, gives an
// empty list, so callers check the status first; otherwise an error would pass where no rows are
// expected.
QStringList TestRest::ids(const gwtest::Reply& reply) const
{
    QStringList out;
    for (const auto& row : reply.json().toArray())
        out.append(row.toObject().value(u"id"_s).toString().remove(m_tag + u'-'));
    return out;
}

// The rows to keep in mind: ann is 30, active, with tags a and b; bob has no age, is inactive,
// with tag b; cy is 41, active, with no tags. Results are sorted by id, so expected lists run ann,
// bob, cy.
void TestRest::reads_data()
{
    QTest::addColumn<QString>("query"); // appended to gw_people?select=id&tag=eq.TAG&order=id
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("eq text") << u"&name=eq.Bob"_s << QStringList{u"bob"_s};
    QTest::newRow("eq bool false") << u"&active=eq.false"_s << QStringList{u"bob"_s};
    QTest::newRow("neq") << u"&name=neq.Bob"_s << QStringList{u"ann"_s, u"cy"_s};
    // Bob is missing here and in the next row as well: a comparison with a NULL age is neither
    // true nor false, and SQL drops such a row.
    QTest::newRow("gt int") << u"&age=gt.30"_s << QStringList{u"cy"_s};
    QTest::newRow("lte int") << u"&age=lte.30"_s << QStringList{u"ann"_s};
    QTest::newRow("is null") << u"&age=is.null"_s << QStringList{u"bob"_s};
    QTest::newRow("not is null") << u"&age=not.is.null"_s << QStringList{u"ann"_s, u"cy"_s};
    // Decoded, the list is ("Ann, \"the\" (first)",Bob). The quotes keep the comma and the
    // parentheses inside the first item, and the backslashes keep its inner quotes; a plain split
    // at commas would find three items.
    QTest::newRow("in with quoted item")
        << u"&name=in.(%22Ann,%20%5C%22the%5C%22%20(first)%22,Bob)"_s
        << QStringList{u"ann"_s, u"bob"_s};
    // An empty list is a valid filter that matches nothing: the reply is 200 with no rows, not an
    // error.
    QTest::newRow("in empty") << u"&name=in.()"_s << QStringList{};
    QTest::newRow("not in") << u"&name=not.in.(Bob)"_s << QStringList{u"ann"_s, u"cy"_s};
    // Decodes to %O%. The o in Bob and the one in "done" both match, as ilike ignores case.
    QTest::newRow("ilike contains") << u"&name=ilike.%25O%25"_s << QStringList{u"bob"_s, u"cy"_s};
    // The star does the work of the percent sign, which would need encoding in a URL.
    QTest::newRow("ilike star wildcard") << u"&name=ilike.a*"_s << QStringList{u"ann"_s};
    // Decodes to cy 100\%\_done\\, where each backslash makes the next character literal. The
    // pattern has no wildcard left and must match Cy's whole name, including its final backslash.
    QTest::newRow("ilike escaped literal")
        << u"&name=ilike.cy%20100%5C%25%5C_done%5C%5C"_s << QStringList{u"cy"_s};
    QTest::newRow("like is case sensitive") << u"&name=like.b%25"_s << QStringList{};
    QTest::newRow("array contains") << u"&tags=cs.%7Bb%7D"_s << QStringList{u"ann"_s, u"bob"_s};
    // Contained by {b} means having no element besides b. Cy's empty array meets that too, so both
    // rows are expected.
    QTest::newRow("array contained by") << u"&tags=cd.%7Bb%7D"_s << QStringList{u"bob"_s, u"cy"_s};
    // One shared element is enough: nobody has z, but ann has a.
    QTest::newRow("array overlaps") << u"&tags=ov.%7Ba,z%7D"_s << QStringList{u"ann"_s};
    QTest::newRow("jsonb contains") << u"&meta=cs.%7B%22k%22:2%7D"_s << QStringList{u"cy"_s};
    QTest::newRow("or") << u"&or=(age.gt.40,name.eq.Bob)"_s << QStringList{u"bob"_s, u"cy"_s};
    // Ann passes the inner group (30 is at least 30, she is active, and 30 is below 35). Cy fails
    // it at 41, and bob comes in through the second branch.
    QTest::newRow("or with nested and")
        << u"&or=(and(age.gte.30,active.is.true,age.lt.35),name.eq.Bob)"_s
        << QStringList{u"ann"_s, u"bob"_s};
    QTest::newRow("or with quoted value")
        << u"&or=(name.eq.%22Ann,%20%5C%22the%5C%22%20(first)%22)"_s << QStringList{u"ann"_s};
    // Two filters on one column must both hold; if the later replaced the earlier, the result
    // would still be ann, but a lost second filter would let cy in.
    QTest::newRow("repeated column ANDs") << u"&age=gte.30&age=lt.41"_s << QStringList{u"ann"_s};
    // The text is compared as a name and matches none. Were it run as SQL, the table would be gone
    // and the rows after this one would fail.
    QTest::newRow("value is not sql")
        << u"&name=eq.'%3B%20DROP%20TABLE%20gw_people%3B--"_s << QStringList{};
    // The offset skips ann and the limit stops before cy.
    QTest::newRow("limit offset") << u"&limit=1&offset=1"_s << QStringList{u"bob"_s};
}

void TestRest::reads()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // The tag filter keeps rows of other runs out, and the fixed order makes the comparison of
    // whole lists valid.
    const auto reply = m_backend.send(
        "GET", (u"/rest/v1/gw_people?select=id&tag=eq."_s + QString(m_tag + u"&order=id"_s) + query)
                   .toUtf8());
    // Has to come before the comparison of ids, which would take an error reply for an empty
    // result.
    QCOMPARE(reply.status, 200);
    QCOMPARE(ids(reply), expected);
}

void TestRest::countAndHead()
{
    // By age downwards with NULL last the order is cy, ann, bob. The limit leaves bob out of the
    // page, but the exact count still covers all three: hence 0-1/3.
    const QByteArray path = (u"/rest/v1/gw_people?select=id,name,pets:gw_pets(name)&tag=eq."_s +
                             QString(m_tag + u"&order=age.desc.nullslast&limit=2"_s))
                                .toUtf8();
    const auto reply = m_backend.send("GET", path, {}, {{"Prefer", "count=exact"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("content-range"), "0-1/3");
    QCOMPARE(ids(reply), (QStringList{u"cy"_s, u"ann"_s}));
    // one-to-many embed as a list; ordering of the embedded rows is not asserted
    QCOMPARE(reply.json()[1][u"pets"_s].toArray().size(), 2);
    // Cy owns no pets and gets an empty list rather than null. In the other direction, from pet to
    // owner, a missing row is null.
    QCOMPARE(reply.json()[0][u"pets"_s].toArray().size(), 0);

    // The same request by HEAD must give the same status and range, without a body.
    const auto head = m_backend.send("HEAD", path, {}, {{"Prefer", "count=exact"}});
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    QCOMPARE(head.headers.value("content-range"), "0-1/3");

    // many-to-one embeds: by table name, aliased by the key column, null when no row
    const auto pets = m_backend.send(
        "GET", (u"/rest/v1/gw_pets?select=name,gw_people(id,name),owner:owner_id(age)&tag=eq."_s +
                QString(m_tag + u"&order=name"_s))
                   .toUtf8());
    QCOMPARE(pets.status, 200);
    const QJsonArray rows = pets.json().toArray();
    // Sorted by name the pets are Rex, Stray, Tom, so the entry at index 1 is the one without an
    // owner.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][u"name"_s].toString(), u"Rex"_s);
    QCOMPARE(rows[0][u"gw_people"_s][u"name"_s].toString(), u"Ann, \"the\" (first)"_s);
    // The second embed is reached through the key column and renamed to owner. It asks for other
    // fields of the same person than the first embed, so both must work side by side in one row.
    QCOMPARE(rows[0][u"owner"_s][u"age"_s].toInt(), 30);
    QVERIFY(rows[1][u"gw_people"_s].isNull());
}

void TestRest::singleObject()
{
    // With this Accept type the reply is a bare object instead of an array, and the query must
    // match exactly one row.
    const QList<QPair<QByteArray, QByteArray>> single{
        {"Accept", "application/vnd.pgrst.object+json"}};
    const auto one = m_backend.send(
        "GET", (u"/rest/v1/gw_people?select=*&id=eq."_s + QString(m_tag + u"-ann"_s)).toUtf8(), {},
        single);
    QCOMPARE(one.status, 200);
    const QJsonObject ann = one.json().toObject();
    QCOMPARE(ann[u"age"_s].toInt(), 30);          // integers stay numbers
    QCOMPARE(ann[u"active"_s], QJsonValue(true)); // booleans stay booleans
    QCOMPARE(ann[u"meta"_s][u"k"_s].toInt(), 1);  // jsonb comes back as JSON
    QCOMPARE(ann[u"tags"_s].toArray().size(), 2);
    QVERIFY(QDateTime::fromString(ann[u"created_at"_s].toString(), Qt::ISODateWithMs).isValid());

    // Both ways of missing that condition: the tag matches three rows, the unknown id none. Each
    // gives 406 with the same code.
    for (const QString& filter : {QString(u"&tag=eq."_s + m_tag), u"&id=eq.missing"_s}) {
        const auto bad = m_backend.send(
            "GET", (u"/rest/v1/gw_people?select=id"_s + filter).toUtf8(), {}, single);
        QCOMPARE(bad.status, 406);
        QCOMPARE(bad.json()[u"code"_s].toString(), u"PGRST116"_s);
    }
}

void TestRest::insertsAndUpserts()
{
    // A tag apart from the shared one, because rpc, reads and countAndHead expect exactly three
    // people under that.
    const QString tag = gwtest::uniqueName(u"w"_s);
    // minimal insert: 201 and no body
    auto reply = m_backend.send(
        "POST", "/rest/v1/gw_people",
        QJsonDocument(
            QJsonObject{{u"id"_s, QString(tag + u"-1"_s)}, {u"tag"_s, tag}, {u"name"_s, u"One"_s}})
            .toJson());
    // No Prefer header was sent, so the new row is not returned.
    QCOMPARE(reply.status, 201);
    QVERIFY(reply.body.isEmpty());

    // bulk insert with columns=: keys missing from a row become NULL, the rest come back
    const QByteArray bulk = QJsonDocument(QJsonArray{
                                              QJsonObject{{u"id"_s, QString(tag + u"-2"_s)},
                                                          {u"tag"_s, tag},
                                                          {u"name"_s, u"Two"_s},
                                                          {u"age"_s, 2}},
                                              QJsonObject{{u"id"_s, QString(tag + u"-3"_s)},
                                                          {u"tag"_s, tag},
                                                          {u"name"_s, u"Three"_s}},
                                          })
                                .toJson();
    // The column names arrive in encoded double quotes. The list gives every row the same four
    // columns, so the row without an age gets NULL there.
    reply = m_backend.send(
        "POST", "/rest/v1/gw_people?columns=%22id%22,%22tag%22,%22name%22,%22age%22&select=id,age",
        bulk, {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 201);
    QCOMPARE(reply.json().toArray().size(), 2);

    // missing=default: an omitted NOT NULL DEFAULT column takes its default
    const QByteArray mixed = QJsonDocument(QJsonArray{
                                               QJsonObject{{u"id"_s, QString(tag + u"-4"_s)},
                                                           {u"tag"_s, tag},
                                                           {u"name"_s, u"Four"_s},
                                                           {u"active"_s, false}},
                                               QJsonObject{{u"id"_s, QString(tag + u"-5"_s)},
                                                           {u"tag"_s, tag},
                                                           {u"name"_s, u"Five"_s}},
                                           })
                                 .toJson();
    // The second row leaves out active, which may not be NULL. Filling the gap with NULL, as in
    // the insert before, would fail; the preference asks for the column's default instead.
    reply = m_backend.send("POST", "/rest/v1/gw_people?select=id,active", mixed,
                           {{"Prefer", "missing=default, return=representation"}});
    QCOMPARE(reply.status, 201);
    // Asked from the database directly, where a true boolean reads as t in text form.
    QCOMPARE(m_backend.sqlValue(u"SELECT active FROM gw_people WHERE id = '%1-5'"_s.arg(tag)),
             u"t"_s);

    // duplicate key: 409 23505
    reply = m_backend.send(
        "POST", "/rest/v1/gw_people",
        QJsonDocument(QJsonObject{{u"id"_s, QString(tag + u"-1"_s)}, {u"name"_s, u"Dup"_s}})
            .toJson());
    // The first insert of this test already used the id ending in -1. 23505 is PostgreSQL's code
    // for a unique violation.
    QCOMPARE(reply.status, 409);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"23505"_s);

    // upsert on the primary key merges; ignore-duplicates leaves the row alone
    const QByteArray change =
        QJsonDocument(
            QJsonObject{{u"id"_s, QString(tag + u"-1"_s)}, {u"name"_s, u"Uno"_s}, {u"tag"_s, tag}})
            .toJson();
    // No on_conflict is given, so the conflict is looked for on the primary key. The row exists
    // and is changed, yet the status is 201, as for an insert.
    reply = m_backend.send("POST", "/rest/v1/gw_people?select=name", change,
                           {{"Prefer", "resolution=merge-duplicates, return=representation"},
                            {"Accept", "application/vnd.pgrst.object+json"}});
    QCOMPARE(reply.status, 201);
    QCOMPARE(reply.json()[u"name"_s].toString(), u"Uno"_s);
    reply = m_backend.send(
        "POST", "/rest/v1/gw_people?on_conflict=id",
        QJsonDocument(QJsonObject{{u"id"_s, QString(tag + u"-1"_s)}, {u"name"_s, u"Ignored"_s}})
            .toJson(),
        {{"Prefer", "resolution=ignore-duplicates"}});
    // Also 201 when the row was skipped. Only the name read back next, still Uno, shows that
    // nothing was written.
    QCOMPARE(reply.status, 201);
    QCOMPARE(m_backend.sqlValue(u"SELECT name FROM gw_people WHERE id = '%1-1'"_s.arg(tag)),
             u"Uno"_s);

    // on_conflict with a blank after the comma
    m_backend.sql(u"CREATE UNIQUE INDEX IF NOT EXISTS gw_pets_tag_name ON gw_pets (tag, name)"_s);
    // The first pass inserts and the second meets the row it left, so the count afterwards must be
    // one. PostgreSQL accepts the pair of columns as a conflict target only with a unique index on
    // both, made just before.
    for (int i = 0; i < 2; ++i) {
        reply = m_backend.send(
            "POST", "/rest/v1/gw_pets?on_conflict=tag,%20name",
            QJsonDocument(QJsonObject{{u"tag"_s, tag}, {u"name"_s, u"Once"_s}}).toJson(),
            {{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(reply.status, 201);
    }
    QCOMPARE(m_backend.sqlValue(u"SELECT count(*) FROM gw_pets WHERE tag = '%1'"_s.arg(tag)),
             u"1"_s);
}

void TestRest::updateAndDelete()
{
    // The two rows under this tag are deleted again at the end, and the last check counts what is
    // left.
    const QString tag = gwtest::uniqueName(u"u"_s);
    QVERIFY(
        m_backend
            .sql(
                u"INSERT INTO gw_people (id, tag, name, age) VALUES ('%1-a', '%1', 'A', 1), ('%1-b', '%1', 'B', 2)"_s
                    .arg(tag))
            .isEmpty());

    auto reply = m_backend.send(
        "PATCH",
        (u"/rest/v1/gw_people?tag=eq."_s + QString(tag + u"&id=eq."_s) + QString(tag + u"-a"_s))
            .toUtf8(),
        R"({"age": 10, "meta": {"x": [1, 2]}})");
    QCOMPARE(reply.status, 204);
    // JSON array positions start at 0 in PostgreSQL, so ->>1 takes the second element of [1, 2].
    // Reaching it shows that the object was stored as JSON and not as a string.
    QCOMPARE(
        m_backend.sqlValue(u"SELECT meta->'x'->>1 FROM gw_people WHERE id = '%1-a'"_s.arg(tag)),
        u"2"_s);

    // Filtered by tag alone, this sets both ages to 7. The delete further down picks its rows by
    // that value.
    reply = m_backend.send("PATCH", (u"/rest/v1/gw_people?select=id,age&tag=eq."_s + tag).toUtf8(),
                           R"({"age": 7})", {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().toArray().size(), 2);
    // QJsonObject sorts its keys, so age comes first although the request named id first. The
    // check is that no other column is returned.
    QCOMPARE(reply.json()[0].toObject().keys(), (QStringList{u"age"_s, u"id"_s}));

    // An update that matches nothing is no error: with the rows requested, the reply is 200 and an
    // empty array.
    reply = m_backend.send("PATCH", "/rest/v1/gw_people?id=eq.nobody", R"({"age": 7})",
                           {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, "[]");

    reply = m_backend.send(
        "DELETE", (u"/rest/v1/gw_people?tag=eq."_s + QString(tag + u"&age=eq.7"_s)).toUtf8(), {},
        {{"Prefer", "return=representation, count=exact"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().toArray().size(), 2);
    // The star stands where a range of rows would be; a delete reports only its total.
    QCOMPARE(reply.headers.value("content-range"), "*/2");
    QCOMPARE(m_backend.sqlValue(u"SELECT count(*) FROM gw_people WHERE tag = '%1'"_s.arg(tag)),
             u"0"_s);
}

// Each mode runs the full table of values, since the rule for numbers must not depend on the mode.
void TestRest::numbersInRows_data()
{
    QTest::addColumn<bool>("strict");
    QTest::newRow("trust mode") << false;
    QTest::newRow("strict mode") << true;
}

// A number column written through a table takes a number or a plain decimal string, never
// another of the database's spellings, on insert, upsert and update alike.
void TestRest::numbersInRows()
{
    QFETCH(bool, strict);
    // Declared outside the branch so that the second gateway lives until the end of the test; the
    // Backend copied from it below only describes how to reach it.
    std::unique_ptr<gwtest::OwnGateway> ownGateway;
    Backend gateway = m_backend;
    if (strict) {
        Backend database = m_backend;
        // libpq passes the options keyword to the server when it connects, so each session of the
        // second gateway starts with the setting off. The leading space separates it from the
        // connection string before it.
        database.pgConnInfo += " options='-c app.trust_client_ids=off'";
        ownGateway = std::make_unique<gwtest::OwnGateway>(database, QStringList{});
        QVERIFY(ownGateway->started());
        gateway = ownGateway->backend;
    }
    const QString tag = gwtest::uniqueName(u"n"_s);
    // value as JSON, and what the column then holds (empty: refused with 400)
    const QList<std::tuple<QByteArray, QString>> values{
        {"16", u"16"_s},   {R"("16.5")", u"16.5"_s}, {R"("-3")", u"-3"_s},
        {R"("0x10")", {}}, {R"("1e3")", {}},         {R"(" 5")", {}},
        {R"("5 ")", {}},   {R"("Infinity")", {}},    {R"("-Infinity")", {}},
        {R"("NaN")", {}},  {R"("+5")", {}},          {R"("")", {}},
    };
    int n = 0;
    for (const auto& [value, stored] : values) {
        // Each value has an id of its own, used for the three columns in turn. The row is deleted
        // after each column, so the next insert meets no conflict.
        const QString id = tag + u'-' + QString::number(n++);
        for (const QByteArray column : {"amount", "total", "count"}) {
            if (column == "count" && stored.contains(u'.'))
                continue; // not an integer either way
            // The value is pasted in as it stands, so 16 remains a JSON number and "16.5" a JSON
            // string. Building the row with QJsonObject would need a separate form for each.
            const QByteArray row = R"({"id":")" + id.toUtf8() + R"(","tag":")" + tag.toUtf8() +
                                   R"(",")" + column + R"(":)" + value + '}';
            // Reads through the fixture's own connection, so what is compared is the database's
            // text and not the gateway's rendering of it.
            const auto written = [&](const QString& sqlColumn) {
                return m_backend.sqlValue(
                    u"SELECT %1::text FROM gw_amounts WHERE id = '%2'"_s.arg(sqlColumn, id));
            };
            const QString context = QString::fromUtf8(column + " = " + value);
            const int insertStatus = gateway.send("POST", "/rest/v1/gw_amounts", row).status;
            QVERIFY2(insertStatus == (stored.isEmpty() ? 400 : 201), qPrintable(context));
            // After an accepted insert the row exists and this takes the update path; after a
            // refused one there is no row yet. The rule has to hold on both.
            const int upsertStatus =
                gateway
                    .send("POST", "/rest/v1/gw_amounts?on_conflict=id", row,
                          {{"Prefer", "resolution=merge-duplicates,missing=default"}})
                    .status;
            QVERIFY2(upsertStatus == (stored.isEmpty() ? 400 : 201), qPrintable(context));
            // Makes sure the row is there with all three numbers NULL. After a refusal the update
            // would otherwise have no row to act on, and after a success the value left by the
            // insert could pass for the update's.
            QCOMPARE(m_backend.sql(u"INSERT INTO gw_amounts (id, tag) VALUES ('%1', '%2') "
                                   u"ON CONFLICT (id) DO UPDATE SET amount = NULL, total = NULL, "
                                   u"count = NULL"_s.arg(id, tag)),
                     QString());
            const int updateStatus =
                gateway
                    .send("PATCH", (u"/rest/v1/gw_amounts?id=eq."_s + id).toUtf8(),
                          "{\"" + column + "\":" + value + '}')
                    .status;
            QVERIFY2(updateStatus == (stored.isEmpty() ? 400 : 204), qPrintable(context));
            // A refused value must leave the NULL from the reset, which reads as an empty string
            // here; an accepted one must read back as its plain decimal text.
            QVERIFY2(written(QString::fromLatin1(column)) ==
                         (stored.isEmpty() ? QString() : stored),
                     qPrintable(context));
            QCOMPARE(m_backend.sql(u"DELETE FROM gw_amounts WHERE id = '%1'"_s.arg(id)), QString());
        }
    }
}

void TestRest::rowLevelSecurity()
{
    // A new user for each run, so rows that earlier runs left in gw_private belong to somebody
    // else and the count of one holds.
    const QString me = gwtest::uniqueName(u"user-"_s);
    const QByteArray userToken =
        m_backend.token({{u"sub"_s, me},
                         {u"role"_s, u"authenticated"_s},
                         {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 600}});
    const QList<QPair<QByteArray, QByteArray>> asUser{{"Authorization", "Bearer " + userToken}};
    const QByteArray own =
        QJsonDocument(QJsonObject{{u"user_id"_s, me}, {u"note"_s, u"mine"_s}}).toJson();
    const QByteArray other = QJsonDocument(QJsonObject{{u"user_id"_s, u"someone-else"_s}}).toJson();

    QCOMPARE(m_backend.send("POST", "/rest/v1/gw_private", own, asUser).status, 201);
    // The caller is signed in but writes another user's id, which the policy's WITH CHECK refuses.
    auto reply = m_backend.send("POST", "/rest/v1/gw_private", other, asUser);
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"42501"_s);
    QVERIFY(reply.json()[u"message"_s].toString().contains(u"row-level security"_s));
    // The database error is the same, 42501, but the caller has no session, so the status is 401
    // and not 403.
    reply = m_backend.send("POST", "/rest/v1/gw_private", own); // anon: no policy at all
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.json()[u"code"_s].toString(), u"42501"_s);

    reply = m_backend.send("GET", "/rest/v1/gw_private?select=note", {}, asUser);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().toArray().size(), 1); // sees only its own row

    // the role and claims reach SQL
    reply = m_backend.send("POST", "/rest/v1/rpc/gw_whoami", "{}", asUser);
    // The function returns auth.role() as text, and a text result is sent as a JSON string, quotes
    // included.
    QCOMPARE(reply.body, "\"authenticated\"");
}

void TestRest::rpc_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expected"); // exact body; empty = not compared

    QTest::newRow("scalar") << QByteArray("POST") << QByteArray("gw_add")
                            << QByteArray(R"({"a":2,"b":3})") << 200 << QByteArray("5");
    // The missing b takes its SQL default of 1, so 2 + 1 gives 3.
    QTest::newRow("default argument") << QByteArray("POST") << QByteArray("gw_add")
                                      << QByteArray(R"({"a":2})") << 200 << QByteArray("3");
    // For GET the arguments come from the query string as text and must still reach the integer
    // parameters.
    QTest::newRow("get with query args") << QByteArray("GET") << QByteArray("gw_add?a=4&b=4")
                                         << QByteArray() << 200 << QByteArray("8");
    // The first name contains a comma and must stay one array element. The spaces in the expected
    // body are those PostgreSQL writes in jsonb text, as the comparison is by exact bytes.
    QTest::newRow("array argument, object result")
        << QByteArray("POST") << QByteArray("gw_object")
        << QByteArray(R"({"p_names":["x, y","z"]})") << 200
        << QByteArray(R"({"count": 2, "first": "x, y"})");
    QTest::newRow("void") << QByteArray("POST") << QByteArray("gw_nothing") << QByteArray("{}")
                          << 200 << QByteArray("null");
    // Functions are looked up by name together with argument names, so a wrong argument is
    // answered like a function that does not exist.
    QTest::newRow("unknown argument") << QByteArray("POST") << QByteArray("gw_add")
                                      << QByteArray(R"({"zz":1})") << 404 << QByteArray();
    QTest::newRow("unknown function") << QByteArray("POST") << QByteArray("gw_missing")
                                      << QByteArray("{}") << 404 << QByteArray();
    QTest::newRow("bad value") << QByteArray("POST") << QByteArray("gw_add")
                               << QByteArray(R"({"a":"x"})") << 400 << QByteArray();
    // An amount is a number or a plain decimal string, never another of the database's spellings.
    const QList<std::tuple<const char*, QByteArray, int, QByteArray>> amounts{
        {"amount as a number", R"({"p_amount":16})", 200, "8"},
        {"amount as a decimal string", R"({"p_amount":"16.5"})", 200, "8.25"},
        {"amount as a negative decimal string", R"({"p_amount":"-3"})", 200, "-1.5"},
        {"amount in hex", R"({"p_amount":"0x10"})", 400, {}},
        {"amount with an exponent", R"({"p_amount":"1e1"})", 400, {}},
        {"amount with spaces", R"({"p_amount":" 16"})", 400, {}},
        {"amount infinite", R"({"p_amount":"Infinity"})", 400, {}},
        {"amount not a number", R"({"p_amount":"NaN"})", 400, {}},
    };
    // gw_half returns half its argument, so the expected body shows that the amount was read in
    // full: 16.5 gives 8.25, where a cut at the point would give 8.
    for (const auto& [tag, body, status, expected] : amounts)
        QTest::newRow(tag) << QByteArray("POST") << QByteArray("gw_half") << body << status
                           << expected;
    // A query argument has no JSON type to go by, so the rule for decimal strings must hold here
    // as well.
    QTest::newRow("amount in hex by GET")
        << QByteArray("GET") << QByteArray("gw_half?p_amount=0x10") << QByteArray() << 400
        << QByteArray();
}

void TestRest::rpc()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, expected);
    const auto reply = m_backend.send(method, "/rest/v1/rpc/" + path, body);
    QCOMPARE(reply.status, status);
    if (!expected.isEmpty())
        QCOMPARE(reply.body, expected);

    // This check does not depend on the row's data, so it is tied to a single row and runs once.
    if (QTest::currentDataTag() == QByteArray("scalar")) {
        // a set of rows comes back as a list of objects
        const auto rows = m_backend.send("POST", "/rest/v1/rpc/gw_people_tagged",
                                         QJsonDocument(QJsonObject{{u"p_tag"_s, m_tag}}).toJson());
        QCOMPARE(rows.status, 200);
        QCOMPARE(rows.json().toArray().size(), 3);
        // The function sorts by name, which puts Ann first.
        QCOMPARE(rows.json()[0][u"name"_s].toString(), u"Ann, \"the\" (first)"_s);
    }
}

// Codes that begin with PGRST belong to the REST layer; the others, such as 42703 or 23502, are
// PostgreSQL's own SQLSTATE values. Clients tell errors apart by them, so a change of code is a
// change of behaviour even if the status stays.
void TestRest::badInput_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QByteArray none;
    // Takes the status and code before the body and authorization, so that most rows can leave the
    // last two out. The columns themselves are in another order, which the lambda takes care of.
    const auto row = [&](const char* name, const QByteArray& method, const QByteArray& path,
                         int status, const QString& code, const QByteArray& body = {},
                         const QByteArray& auth = {}) {
        QTest::newRow(name) << method << path << body << auth << status << code;
    };
    row("unknown table", "GET", "/rest/v1/gw_nope", 404, u"PGRST205"_s);
    row("injection in table", "GET", "/rest/v1/gw_people%3BDROP%20TABLE%20gw_people", 404,
        u"PGRST205"_s);
    row("unknown column in select", "GET", "/rest/v1/gw_people?select=id,nope", 400, u"42703"_s);
    row("injection in select", "GET", "/rest/v1/gw_people?select=id%3Bdrop%20table%20gw_people",
        400, u"42703"_s);
    row("quote in column name", "GET", "/rest/v1/gw_people?select=%22id%5C%22%22", 400, u"42703"_s);
    row("unknown filter column", "GET", "/rest/v1/gw_people?nope=eq.1", 400, u"42703"_s);
    row("unknown operator", "GET", "/rest/v1/gw_people?id=zz.1", 400, u"PGRST100"_s);
    row("filter without operator", "GET", "/rest/v1/gw_people?id=abc", 400, u"PGRST100"_s);
    row("bad is value", "GET", "/rest/v1/gw_people?age=is.maybe", 400, u"PGRST100"_s);
    // The closing parenthesis of the list is missing.
    row("unbalanced in list", "GET", "/rest/v1/gw_people?id=in.(a,b", 400, u"PGRST100"_s);
    row("unterminated quote", "GET", "/rest/v1/gw_people?or=(name.eq.%22abc)", 400, u"PGRST100"_s);
    // A logic tree has to be in parentheses; here the condition follows the equals sign directly.
    row("bad logic tree", "GET", "/rest/v1/gw_people?or=name.eq.x", 400, u"PGRST100"_s);
    row("injection in order", "GET", "/rest/v1/gw_people?order=id%3Bdrop", 400, u"42703"_s);
    row("bad order direction", "GET", "/rest/v1/gw_people?order=id.sideways", 400, u"PGRST100"_s);
    // The order of parts is fixed: column, then one direction, then the place of NULLs. This row
    // and the two after it break that in three ways.
    row("direction after nulls", "GET", "/rest/v1/gw_people?order=id.asc.nullsfirst.desc", 400,
        u"PGRST100"_s);
    row("two directions", "GET", "/rest/v1/gw_people?order=id.desc.asc", 400, u"PGRST100"_s);
    row("nulls before direction", "GET", "/rest/v1/gw_people?order=id.nullslast.desc", 400,
        u"PGRST100"_s);
    row("negative limit", "GET", "/rest/v1/gw_people?limit=-1", 400, u"PGRST100"_s);
    row("non-numeric offset", "GET", "/rest/v1/gw_people?offset=x", 400, u"PGRST100"_s);
    // The filter is well formed and the column exists, but abc is no integer, so the code is
    // PostgreSQL's for invalid text input.
    row("type mismatch in value", "GET", "/rest/v1/gw_people?age=eq.abc", 400, u"22P02"_s);
    // Both tables exist, but no foreign key joins them, so there is nothing to embed by.
    row("unknown embed", "GET", "/rest/v1/gw_people?select=id,gw_private(id)", 400, u"PGRST200"_s);
    row("embedded filter", "GET", "/rest/v1/gw_pets?gw_people.name=eq.x", 400, u"PGRST100"_s);
    row("invalid json body", "POST", "/rest/v1/gw_people", 400, u"PGRST102"_s, "{not json");
    row("unknown column in body", "POST", "/rest/v1/gw_people", 400, u"PGRST204"_s,
        R"({"nope":1})");
    row("not null violation", "POST", "/rest/v1/gw_people", 400, u"23502"_s, R"({"age":1})");
    // The value alone is 2 MiB, and it is valid JSON, so only the size can be the reason for the
    // refusal.
    row("body over the cap", "POST", "/rest/v1/gw_people", 413, u"PGRST413"_s,
        R"({"name":")" + QByteArray(2 * 1024 * 1024, 'x') + R"("})");
    row("malformed jwt", "GET", "/rest/v1/gw_people", 401, u"PGRST301"_s, {}, "Bearer not.a.jwt");
    // The words in the authorization column of this row and the next two are not header values:
    // badInput turns ROLE:, EXPIRED and PROFILE into headers of their own.
    row("foreign role", "GET", "/rest/v1/gw_people", 401, u"PGRST301"_s, {}, "ROLE:postgres");
    row("expired jwt", "GET", "/rest/v1/gw_people", 401, u"PGRST303"_s, {}, "EXPIRED");
    row("wrong schema", "GET", "/rest/v1/gw_people", 406, u"PGRST106"_s, {}, "PROFILE");
    row("nested path", "GET", "/rest/v1/gw_people/extra", 404, u"PGRST125"_s);
    // NUL would cut a value short in libpq (eq.%00 matched the empty text)
    row("NUL in filter value", "GET", "/rest/v1/gw_people?name=eq.%00", 400, u"22021"_s);
    row("NUL after a value", "GET", "/rest/v1/gw_people?name=eq.ann%00x", 400, u"22021"_s);
    row("NUL in a filter key", "GET", "/rest/v1/gw_people?na%00me=eq.x", 400, u"22021"_s);
    row("NUL in rpc query arg", "GET", "/rest/v1/rpc/gw_people_tagged?p_tag=a%00b", 400,
        u"22021"_s);
    // The raw string keeps the escape as six characters, so the body itself has no NUL byte. It
    // appears only when the JSON is parsed, past any check on the raw request.
    row("NUL in rpc body arg", "POST", "/rest/v1/rpc/gw_people_tagged", 400, u"22021"_s,
        R"({"p_tag":"a\u0000b"})");
    row("NUL in inserted text", "POST", "/rest/v1/gw_people", 400, u"22021"_s,
        R"({"name":"a\u0000b"})");
    // Calls one of the backend's own procedures with an id that is not there. Its P0002, no data
    // found, has to become a 404 and not a server error.
    row("missing row in a procedure", "POST", "/rest/v1/rpc/community_review_join_request", 404,
        u"P0002"_s, R"({"p_request_id":"no-such-request","p_action":"approved"})");
}

void TestRest::badInput()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    QFETCH(QString, code);

    QList<QPair<QByteArray, QByteArray>> headers;
    // The expiry is 1,000 seconds after the start of 1970, so it is past whatever leeway the check
    // allows for clocks.
    if (authorization == "EXPIRED") {
        headers.append(
            {QByteArray("Authorization"),
             QByteArray("Bearer " + m_backend.token({{u"role"_s, u"anon"_s}, {u"exp"_s, 1000}}))});
    } else if (authorization.startsWith("ROLE:")) {
        // sliced(5) drops the prefix ROLE: and leaves the role to claim. There is no exp claim in
        // this token, so the refusal cannot come from its age.
        headers.append(
            {QByteArray("Authorization"),
             QByteArray("Bearer " + m_backend.token({{u"role"_s, QString::fromUtf8(
                                                                     authorization.sliced(5))}}))});
    } else if (authorization == "PROFILE") {
        // No token here: the header asks for the auth schema in place of the public one.
        headers.append({QByteArray("Accept-Profile"), QByteArray("auth")});
    } else if (!authorization.isEmpty()) {
        headers.append({QByteArray("Authorization"), authorization});
    }
    const auto reply = m_backend.send(method, path, body, headers);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.json()[u"code"_s].toString(), code);
    // Every refusal must explain itself in a message, and no reply may contain the signing secret.
    QVERIFY(!reply.json()[u"message"_s].toString().isEmpty());
    QVERIFY(!reply.body.contains(m_backend.jwtSecret));

    // and the gateway keeps serving
    QCOMPARE(m_backend.send("GET", "/rest/v1/gw_people?select=id&limit=1").status, 200);
}

void TestRest::deepNesting_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    // With depth 2 this gives select=gw_pets(gw_pets(id)).
    const auto select = [](int depth) -> QByteArray {
        return "select=" + QByteArray("gw_pets(").repeated(depth) + "id" +
               QByteArray(")").repeated(depth);
    };
    // With depth 1 this gives or=(and(id.eq.1)): each level adds one opening parenthesis and the
    // condition brings its own, hence the depth + 1 closing ones.
    const auto logic = [](int depth) -> QByteArray {
        return "or=" + QByteArray("(and").repeated(depth) + "(id.eq.1" +
               QByteArray(")").repeated(depth + 1);
    };
    QTest::newRow("select, 20 levels") << select(20) << 400;
    QTest::newRow("or, 40 levels") << logic(40) << 400;
    // Tens of kilobytes of nesting: refused before any parsing (URL length or depth).
    QTest::newRow("select, 10000 levels") << select(10000) << 0;
    QTest::newRow("or, 10000 levels") << logic(10000) << 0;
}

void TestRest::deepNesting()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    const auto reply = m_backend.send("GET", "/rest/v1/gw_people?" + query);
    // 0 in the status column means that any 4xx will do, since an extremely long query may be
    // refused for its length or its depth.
    if (status != 0)
        QCOMPARE(reply.status, status);
    QVERIFY2(reply.status >= 400 && reply.status < 500,
             QByteArray::number(reply.status).constData());
    QCOMPARE(m_backend.send("GET", "/rest/v1/gw_people?select=id&limit=1").status, 200);
}

// Keep-alive as HTTP/1.1 and HTTP/1.0 define it; an Upgrade header outside the realtime
// path is answered as a plain request.
void TestRest::connections()
{
    // Stops after the last header line without the empty line, so each case can add headers of its
    // own before it ends the head.
    const QByteArray get = "GET /rest/v1/gw_people?select=id&limit=1 HTTP/1.1\r\nHost: x\r\n"
                           "apikey: " +
                           m_backend.anonKey + "\r\n";
    bool closed = false;
    // Both requests are handed over in one piece, so the second may already be waiting while the
    // first is answered.
    auto replies = m_backend.raw(get + "\r\n" + get + "\r\n", 2, &closed);
    QCOMPARE(replies.size(), 2); // pipelined, answered in order on one connection
    QCOMPARE(replies[0].status, 200);
    QCOMPARE(replies[1].status, 200);
    QVERIFY(!closed);

    QByteArray old = get;
    old.replace("HTTP/1.1", "HTTP/1.0");
    // HTTP/1.0 closes after the reply unless asked otherwise, so the reply must say so and the
    // connection must end.
    replies = m_backend.raw(old + "\r\n", 1, &closed, true);
    QCOMPARE(replies.value(0).status, 200);
    QCOMPARE(replies[0].headers.value("connection"), "close");
    QVERIFY(closed);
    // The first request asks to be kept, which leaves the connection open for the second. Two
    // replies and then a close show that the choice is made for each request.
    replies =
        m_backend.raw(old + "Connection: keep-alive\r\n\r\n" + old + "\r\n", 2, &closed, true);
    QCOMPARE(replies.size(), 2);
    QVERIFY(closed); // the second did not ask to be kept

    // These are the headers of a WebSocket handshake on an ordinary path. The reply has to be the
    // rows with 200, not 101.
    replies = m_backend.raw(get + "Connection: Upgrade\r\nUpgrade: websocket\r\n"
                                  "Sec-WebSocket-Version: 13\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    QCOMPARE(replies.value(0).status, 200);
}

void TestRest::oversizedRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray key = "apikey: " + m_backend.anonKey + "\r\n";
    // The body is announced, never sent: the answer must not wait for it.
    QTest::newRow("400 MB announced") << QByteArray("POST /rest/v1/gw_people HTTP/1.1\r\n" + key +
                                                    "Content-Length: 400000000\r\n\r\n{")
                                      << 413;
    // 200000 in hexadecimal is 2,097,152 bytes. The chunk's data is never sent, so the size line
    // alone must lead to the refusal.
    QTest::newRow("chunked past the cap")
        << QByteArray("POST /rest/v1/gw_people HTTP/1.1\r\n" + key +
                      "Transfer-Encoding: chunked\r\n\r\n200000\r\n")
        << 413;
    // 1 + 0x7fff... wraps a signed sum: the cap must still hold.
    QTest::newRow("chunk size overflowing the sum")
        << QByteArray("POST /rest/v1/gw_people HTTP/1.1\r\n" + key +
                      "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n7fffffffffffffff\r\n")
        << 413;
    // The size cannot be represented at all, so this is a malformed request (400). The row before
    // has a size that can be read but is too large (413).
    QTest::newRow("chunk size past 64 bits")
        << QByteArray("POST /rest/v1/gw_people HTTP/1.1\r\n" + key +
                      "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n1ffffffffffffffff\r\n")
        << 400;
    // Twenty nines are above the largest unsigned 64-bit number, which is about 1.8e19. A number
    // that wrapped round could pass for a small length.
    QTest::newRow("Content-Length past 64 bits")
        << QByteArray("POST /rest/v1/gw_people HTTP/1.1\r\n" + key +
                      "Content-Length: 99999999999999999999\r\n\r\n")
        << 400;
    // A CR without an LF is no line end in HTTP. A reader that took it for one would see a second
    // header, X-Injected, that other readers of the same bytes would not.
    QTest::newRow("CR inside a header value")
        << QByteArray("GET /rest/v1/gw_people HTTP/1.1\r\n" + key + "x-a: b\rX-Injected: 1\r\n\r\n")
        << 400;
    QTest::newRow("long URL") << QByteArray("GET /rest/v1/gw_people?name=eq." +
                                            QByteArray(40000, 'x') + " HTTP/1.1\r\n" + key + "\r\n")
                              << 414;
    // 500 short lines come to about 8 kB in all, so this row is about the number of headers; the
    // next one puts 200,000 bytes into a single header.
    QByteArray many;
    for (int i = 0; i < 500; ++i)
        many += "x-filler-" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("many headers") << QByteArray("GET /rest/v1/gw_people HTTP/1.1\r\n" + key + many +
                                                "\r\n")
                                  << 431;
    QTest::newRow("huge header") << QByteArray("GET /rest/v1/gw_people HTTP/1.1\r\n" + key +
                                               "x-filler: " + QByteArray(200000, 'x') + "\r\n\r\n")
                                 << 431;
    QTest::newRow("bad Content-Length")
        << QByteArray("POST /rest/v1/gw_people HTTP/1.1\r\n" + key + "Content-Length: -5\r\n\r\n")
        << 400;
    QTest::newRow("garbage") << QByteArray("\x01\x02 nonsense\r\n\r\n") << 400;
}

// Each request here is refused with the connection closed after the reply. Unread or badly framed
// bytes would otherwise be taken for the start of the next request.
void TestRest::oversizedRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    bool closed = false;
    const auto replies = m_backend.raw(request, 1, &closed, true);
    QCOMPARE(replies.value(0).status, status);
    QVERIFY(closed);
    QCOMPARE(m_backend.send("GET", "/rest/v1/gw_people?select=id&limit=1").status, 200);
}

// A request stuck in the database holds its own worker only.
void TestRest::slowRequestHoldsNoOther()
{
    // The slow request goes through Qt's own client because post() returns at once; the test can
    // then send another request while this one is under way.
    QNetworkAccessManager nam;
    QNetworkRequest slowRequest(QUrl(m_backend.url.toString() + u"/__test/sleep"_s));
    slowRequest.setRawHeader("Authorization", "Bearer " + m_backend.serviceKey);
    slowRequest.setRawHeader("Content-Type", "application/json");
    std::unique_ptr<QNetworkReply> slow(nam.post(slowRequest, R"({"ms":3000})"));
    // Waits until the database really runs the sleep, so that the next request overlaps with it.
    // The counting query begins with SELECT count, so its own text does not match the pattern.
    QTRY_VERIFY(m_backend
                    .sqlValue(u"SELECT count(*) FROM pg_stat_activity "
                              "WHERE query LIKE 'SELECT pg_sleep%' AND state = 'active'"_s)
                    .toInt() > 0);
    const auto fast = m_backend.send("GET", "/rest/v1/gw_people?select=id&limit=1");
    QCOMPARE(fast.status, 200);
    // Proves the overlap: the fast reply came while the three-second sleep was still going on. If
    // that reply had waited its turn, the slow one would be finished by now.
    QVERIFY(!slow->isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(slow->isFinished(), 10000);
    QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

namespace {

// Query strings from the REST grammar's pieces, some of them then damaged at random.
class GrammarFuzzer
{
public:
    // A fixed seed repeats the same run of queries, so a failure can be reproduced. Any draw added
    // or removed in the methods below shifts all the queries that follow it.
    explicit GrammarFuzzer(quint32 seed) : m_random(seed) {}

    // Builds a path from up to four parameters, and for about one in three damages the finished
    // query. Most queries stay close to the grammar, so they get past the first checks and into
    // the deeper ones.
    QByteArray next()
    {
        static const QList<QByteArray> tables{"gw_people", "gw_pets",    "gw_private",
                                              "gw_nope",   "rpc/gw_add", "rpc/gw_people_tagged"};
        QList<QByteArray> params;
        // Gives 0 to 4, so a path may end in a bare question mark.
        const int count = bounded(5);
        for (int i = 0; i < count; ++i) {
            switch (bounded(6)) {
            case 0:
                params.append("select=" + encode(select(0)));
                break;
            case 1:
                params.append(pick(columns()) + '=' + encode(filter()));
                break;
            case 2:
                params.append(pick({"or", "and", "not.or", "not.and"}) + '=' +
                              encode('(' + tree(0) + ')'));
                break;
            case 3:
                params.append("order=" + encode(order()));
                break;
            case 4:
                // Unlike the other parameters the value is added without encoding, so quotes,
                // backslashes and raw bytes also turn up as they are.
                params.append(pick({"limit", "offset"}) + '=' + pick(values()));
                break;
            default:
                // The names of the arguments that the two rpc paths take; on a table path they are
                // filters on unknown columns.
                params.append(pick({"a", "b", "p_tag"}) + '=' + encode(pick(values())));
            }
        }
        QByteArray query = params.join('&');
        // Damage comes after the encoding, so it can also break percent escapes. The path with the
        // table name is left out of it.
        if (bounded(3) == 0)
            query = damage(query);
        return "/rest/v1/" + pick(tables) + '?' + query;
    }

private:
    // From 0 to n - 1, so n must be at least 1; pick() in turn needs a list that is not empty.
    int bounded(int n) { return static_cast<int>(m_random.bounded(n)); }
    QByteArray pick(const QList<QByteArray>& from) { return from.at(bounded(from.size())); }
    // The real columns of gw_people, with three that are none: an unknown name, one with a quote
    // in it and the name of a table.
    static QList<QByteArray> columns()
    {
        return {"id",     "tag",        "name", "age",    "tags",   "meta",
                "active", "created_at", "nope", "na\"me", "gw_pets"};
    }
    // Values that are also pieces of the syntax, such as brackets, quotes and separators, next to
    // a number too large for 64 bits, a four-byte UTF-8 character and an empty one.
    static QList<QByteArray> values()
    {
        return {"1",
                "-1",
                "abc",
                "null",
                "true",
                "(a,b)",
                "{a,b}",
                "\"q,(\")\"",
                "'",
                "\\",
                "*",
                "(",
                ")",
                ",",
                ".",
                "99999999999999999999",
                "\xf0\x9f\x92\xa5",
                ""};
    }
    QByteArray filter()
    {
        static const QList<QByteArray> ops{"eq",
                                           "neq",
                                           "gt",
                                           "gte",
                                           "lt",
                                           "lte",
                                           "like",
                                           "ilike",
                                           "is",
                                           "in",
                                           "cs",
                                           "cd",
                                           "ov",
                                           "fts",
                                           "plfts",
                                           "wfts(english)",
                                           "match",
                                           "imatch",
                                           "isdistinct",
                                           "like(any)",
                                           "ilike(all)",
                                           "zz",
                                           ""};
        // One filter in four is negated, for example not.gte.-1. An empty operator gives two
        // points in a row or a leading one.
        return (bounded(4) == 0 ? "not." : "") + pick(ops) + '.' + pick(values());
    }
    // One to three conditions joined by commas, without the outer parentheses, which the caller
    // adds. About one in three is a nested group while the depth is below 4, so the recursion ends
    // after four further levels.
    QByteArray tree(int depth)
    {
        QList<QByteArray> items;
        const int count = 1 + bounded(3);
        for (int i = 0; i < count; ++i) {
            if (depth < 4 && bounded(3) == 0)
                items.append(pick({"and", "or", "not.and"}) + '(' + tree(depth + 1) + ')');
            else
                items.append(pick(columns()) + '.' + filter());
        }
        return items.join(',');
    }
    // Works like tree(), with embeds in place of groups and at most three levels of them.
    QByteArray select(int depth)
    {
        QList<QByteArray> items;
        const int count = 1 + bounded(3);
        for (int i = 0; i < count; ++i) {
            // The alias is put in front of whatever follows, so an empty column leaves a bare
            // "alias:" in the list.
            QByteArray item = bounded(3) == 0 ? "alias:" : "";
            if (depth < 3 && bounded(3) == 0)
                item += pick({"gw_pets", "gw_people", "owner_id", "gw_nope"}) +
                        (bounded(2) ? "!owner_id" : "") + '(' + select(depth + 1) + ')';
            else
                item += pick(columns() + QList<QByteArray>{"*", "id::text", ""});
            items.append(item);
        }
        return items.join(',');
    }
    // Up to three suffixes drawn freely, so repeated directions, wrong orders and unknown words
    // occur beside valid terms.
    QByteArray order()
    {
        QByteArray term = pick(columns());
        const int parts = bounded(4);
        for (int i = 0; i < parts; ++i)
            term += '.' + pick({"asc", "desc", "nullsfirst", "nullslast", "junk"});
        return term;
    }
    // Leaves the characters that structure a query readable and encodes the rest, including & and
    // =, so a value cannot split into further parameters unless damage() puts such a character in.
    static QByteArray encode(const QByteArray& value)
    {
        return QUrl::toPercentEncoding(QString::fromUtf8(value), "(),.:*!");
    }
    // Makes one to four edits on a copy. It stops early when a removal has emptied the query,
    // because the next position would then be drawn from an empty range.
    QByteArray damage(QByteArray query)
    {
        const int edits = 1 + bounded(4);
        for (int e = 0; e < edits && !query.isEmpty(); ++e) {
            const qsizetype at = bounded(static_cast<int>(query.size()));
            switch (bounded(4)) {
            case 0: { // a random byte, percent-encoded (NUL and invalid UTF-8 included)
                const char byte = static_cast<char>(bounded(256));
                // A drawn 0 becomes %00 and 255 becomes %FF, so the URL itself remains plain
                // ASCII.
                query.insert(at, "%" + QByteArray(1, byte).toHex().toUpper());
                break;
            }
            case 1:
                // May cut an escape in two or take away a closing parenthesis; near the end it
                // removes only what is left.
                query.remove(at, 1 + bounded(5));
                break;
            case 2:
                // The 8 is the number of characters in the literal and must change with it.
                query.insert(at, QByteArray(1, "(),.=&\"*"[bounded(8)]));
                break;
            default:
                // Repeats a piece of the query in place, which makes doubled keys, operators and
                // brackets.
                query.insert(at, query.mid(at, 1 + bounded(20)));
            }
        }
        return query;
    }

    QRandomGenerator m_random;
};

} // namespace

// Thousands of generated and damaged queries: each gets an answer that is not a server
// error, and the gateway keeps serving.
void TestRest::fuzzGrammar()
{
    // 3,000 requests in total with 16 under way at a time, so that the gateway also has to handle
    // such queries side by side.
    constexpr int kRequests = 3000;
    constexpr int kInFlight = 16;
    GrammarFuzzer fuzzer(20261214);
    QNetworkAccessManager nam;
    int started = 0;
    int finished = 0;
    QStringList failures;
    // A std::function because the lambda has to call itself by name from the finished handler. It
    // captures the counters by reference, so it is only valid while this test runs.
    std::function<void()> startNext = [&] {
        const QByteArray path = fuzzer.next();
        QNetworkRequest request(QUrl::fromEncoded(m_backend.url.toEncoded() + path));
        request.setRawHeader("apikey", m_backend.anonKey);
        // Every fifth request, starting with the first, is a HEAD.
        QNetworkReply* reply = nam.sendCustomRequest(request, started % 5 ? "GET" : "HEAD");
        ++started;
        // reply and path are copied because they are locals of a call that has returned by the
        // time the signal comes; the counters and startNext are shared by reference.
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, path] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A request without any HTTP answer has status 0 and counts as a failure, while a 4xx
            // is a proper answer to a bad query. Ten entries are kept, enough to find the query
            // without flooding the output.
            if ((status < 200 || status >= 500) && failures.size() < 10)
                failures.append(QString::number(status) + u' ' + QString::fromUtf8(path));
            reply->deleteLater();
            ++finished;
            // Each finished request starts the next one, which holds the number under way at 16
            // until the total has been started.
            if (started < kRequests)
                startNext();
        });
    };
    for (int i = 0; i < kInFlight; ++i)
        startNext();
    // The waiting macro runs the event loop, and that is what sends the requests and delivers
    // their replies.
    QTRY_VERIFY_WITH_TIMEOUT(finished == kRequests, 120000);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QCOMPARE(m_backend.send("GET", "/rest/v1/gw_people?select=id&limit=1").status, 200);
}

// A miss on a name is not remembered past a schema change: a table made right after a request
// for it (another client probing, a migration just applied) is served at once.
void TestRest::relationMadeAfterAMiss()
{
    // The name goes unquoted into the SQL below, where a hyphen would be read as a minus sign.
    const QString table = gwtest::uniqueName(u"gw_late_"_s).replace(u'-', u'_');
    const QByteArray path = "/rest/v1/" + table.toUtf8() + "?select=id";
    QCOMPARE(m_backend.send("GET", path).status, 404);
    QCOMPARE(m_backend.send("GET", path).status, 404); // a repeated wrong name answers the same
    // The grant is needed because the requests carry no session; without it the new table would be
    // refused for lack of rights.
    const QString error = m_backend.sql(u"CREATE TABLE public.%1 (id text PRIMARY KEY); "
                                        "GRANT ALL ON public.%1 TO anon;"_s.arg(table));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Sent straight after the table is made, with no wait or retry, so even a short-lived memory
    // of the two misses would show here.
    QCOMPARE(m_backend.send("GET", path).status, 200);
    QVERIFY(m_backend.sql(u"DROP TABLE public.%1"_s.arg(table)).isEmpty());
}

QTEST_GUILESS_MAIN(TestRest)
#include "tst_rest.moc"
