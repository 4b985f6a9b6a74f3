// REST and remote procedures against the local backend.
#include "livebackend.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace supabase;

// Runs the query builder and remote calls of Client against a live local backend, checking both
// the JSON that comes back and how failures are reported. initTestCase() fills m_backend and
// builds one m_client from it; the test slots share that client until cleanupTestCase() deletes
// it. A request is built as a chain, sent by execute() and waited for by await(), whose result
// must be ok() before its value means anything. The two create helpers insert the rows other rows
// hang on and answer their ids. The profiles and communities stay in the database, so tests find
// their own rows by a unique suffix or a fresh owner id.
class TestRestLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void embeds();
    void filtersReachTheServerIntact();
    void orderingAndPaging();
    void cardinality();
    void writes();
    void errors();
    void rpc();
    // Qt Test calls this last, while m_backend still exists, so the client goes before the backend
    // it was configured from. Deleting a null pointer does nothing, which covers a run that ended
    // before the client was made.
    void cleanupTestCase() { delete m_client; }

private:
    // Both helpers answer an empty string on failure instead of ending the test: QVERIFY returns
    // without a value and so cannot be used in a function that returns QString. Callers check
    // isEmpty() where they need the row.
    QString createProfile(const QString& username);
    QString createCommunity(const QString& ownerId, const QString& name);

    // Empty until initTestCase() has run; the options for the client are read from it.
    std::optional<LiveBackend> m_backend;
    Client* m_client = nullptr;
};

void TestRestLive::initTestCase()
{
    // Has to come before the next line, which dereferences the optional.
    LIVE_BACKEND_INIT(m_backend);
    m_client = new Client(m_backend->options());
}

// Makes the id on the client and sends it with the row, then answers the id as the server reports
// it back. Only id and username are set, so the other columns keep whatever the database gives
// them.
QString TestRestLive::createProfile(const QString& username)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // select() asks for the inserted row back, and single() turns the answer from an array into
    // one object, which the toObject() below relies on.
    const auto result = await(m_client->from(u"profiles"_s)
                                  .insert(QJsonObject{{u"id"_s, id}, {u"username"_s, username}})
                                  .select(u"id"_s)
                                  .single()
                                  .execute());
    // The caller only sees an empty string, so the server's reason is printed here or lost.
    if (!result.ok())
        qWarning() << "profile insert failed:" << result.error().toString();
    return result.ok() ? result.value().data.toObject().value("id"_L1).toString() : QString();
}

// Sends no id, unlike createProfile(): the database assigns it, and reading the inserted row back
// is how the test learns it.
QString TestRestLive::createCommunity(const QString& ownerId, const QString& name)
{
    const auto result = await(m_client->from(u"communities"_s)
                                  .insert(QJsonObject{{u"owner_id"_s, ownerId}, {u"name"_s, name}})
                                  .select(u"id"_s)
                                  .single()
                                  .execute());
    if (!result.ok())
        qWarning() << "community insert failed:" << result.error().toString();
    return result.ok() ? result.value().data.toObject().value("id"_L1).toString() : QString();
}

// Checks that related rows arrive nested in the row that refers to them, first with the relation
// found by table name, then with the relation named by its column.
void TestRestLive::embeds()
{
    const QString username = u"embed_"_s + uniqueSuffix();
    const QString profile = createProfile(username);
    QVERIFY(!profile.isEmpty());
    const QString community = createCommunity(profile, u"Embeds "_s + uniqueSuffix());
    QVERIFY(!community.isEmpty());
    QVERIFY(await(m_client->from(u"community_members"_s)
                      .insert(QJsonObject{{u"community_id"_s, community}, {u"user_id"_s, profile}})
                      .execute())
                .ok());

    // "profiles(id, username)" embeds the profile that the member row points to. Each member has
    // one profile, so it arrives as an object under "profiles" and not as an array.
    const auto members = await(m_client->from(u"community_members"_s)
                                   .select(u"user_id, profiles(id, username)"_s)
                                   .eq(u"community_id"_s, community)
                                   .execute());
    QVERIFY2(members.ok(), qPrintable(members.error().toString()));
    const QJsonArray rows = members.value().data.toArray();
    // The community is new, so the member inserted above is its only one.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["profiles"_L1]["username"_L1].toString(), username);

    // A comment belongs to a stored message of its community.
    const auto message = await(m_client->from(u"community_messages"_s)
                                   .insert(QJsonObject{{u"community_id"_s, community},
                                                       {u"sender_id"_s, profile},
                                                       {u"message_text"_s, u"parent"_s}})
                                   .select(u"id"_s)
                                   .single()
                                   .execute());
    QVERIFY2(message.ok(), qPrintable(message.error().toString()));
    const QString messageId = message.value().data.toObject().value("id"_L1).toString();
    QVERIFY(!messageId.isEmpty());
    QVERIFY(await(m_client->from(u"message_threads"_s)
                      .insert(QJsonObject{{u"message_id"_s, messageId},
                                          {u"community_id"_s, community},
                                          {u"sender_id"_s, profile},
                                          {u"comment_text"_s, u"hello"_s}})
                      .execute())
                .ok());
    // "profiles:sender_id(...)" follows the sender_id column and files the result under the key
    // "profiles"; the star brings the thread's own columns next to it.
    const auto threads = await(m_client->from(u"message_threads"_s)
                                   .select(u"*, profiles:sender_id(username, avatar_url)"_s)
                                   .eq(u"message_id"_s, messageId)
                                   .execute());
    QVERIFY2(threads.ok(), qPrintable(threads.error().toString()));
    // at(0) on an empty array gives an undefined value and toObject() an empty object, so a
    // missing row fails the comparisons below instead of crashing.
    const QJsonObject thread = threads.value().data.toArray().at(0).toObject();
    QCOMPARE(thread["comment_text"_L1].toString(), u"hello"_s);
    QCOMPARE(thread["profiles"_L1]["username"_L1].toString(), username);
    // Only the key is checked: createProfile() sets no avatar, so the value may well be null.
    QVERIFY(thread["profiles"_L1].toObject().contains("avatar_url"_L1));
}

void TestRestLive::filtersReachTheServerIntact()
{
    // Names chosen to break a naive list or or-group: each must match only itself.
    const QString tag = uniqueSuffix();
    // The names hold the characters that filter syntax uses itself: commas, parentheses, quotes,
    // backslashes and dots. The shared tag at the end lets one pattern find all five, and the last
    // name is the harmless control.
    const QStringList names{u"a,b (x) "_s + tag, u"quo\"te "_s + tag, u"back\\slash "_s + tag,
                            u"dot.ted,in.(1) "_s + tag, u"plain "_s + tag};
    for (const QString& name : names)
        QVERIFY(!createProfile(name).isEmpty());

    // The plain name is left out on purpose: a list that matched too much would bring it back as a
    // fifth row.
    const QVariantList tricky{names[0], names[1], names[2], names[3]};
    const auto listed = await(
        m_client->from(u"profiles"_s).select(u"username"_s).in(u"username"_s, tricky).execute());
    QVERIFY2(listed.ok(), qPrintable(listed.error().toString()));
    QStringList found;
    for (const QJsonValue& row : listed.value().data.toArray())
        found << row["username"_L1].toString();
    // The query asks for no order, so both lists are sorted before they are compared.
    found.sort();
    QStringList expected{names[0], names[1], names[2], names[3]};
    expected.sort();
    QCOMPARE(found, expected);

    // Commas separate the conditions of an or-group. Unquoted, names[3] would be cut after
    // "dot.ted" and the rest, "in.(1) ...", read as a condition of its own.
    const auto either = await(
        m_client->from(u"profiles"_s)
            .select(u"username"_s)
            .orFilter({{u"username"_s, u"eq"_s, names[0]}, {u"username"_s, u"eq"_s, names[3]}})
            .execute());
    QVERIFY2(either.ok(), qPrintable(either.error().toString()));
    QCOMPARE(either.value().data.toArray().size(), 2);

    // The pattern matches the five names ending in the tag and neq() takes the plain one away,
    // which leaves 4. The exact count is reported beside the rows and has to agree with them.
    const auto pattern = await(m_client->from(u"profiles"_s)
                                   .select(u"username"_s)
                                   .ilike(u"username"_s, u"%"_s + tag)
                                   .neq(u"username"_s, names[4])
                                   .count(CountMode::Exact)
                                   .execute());
    QVERIFY2(pattern.ok(), qPrintable(pattern.error().toString()));
    QCOMPARE(pattern.value().data.toArray().size(), 4);
    QCOMPARE(pattern.value().count, std::optional<qint64>(4));

    // Sent raw, the "&" would end the filter's value early and start another parameter called x.
    // Encoded, the whole text is compared, no profile has that name, and the answer is a success
    // with no rows.
    const auto none = await(m_client->from(u"profiles"_s)
                                .select()
                                .eq(u"username"_s, QString(names[1] + u"&x=1"_s))
                                .execute());
    QVERIFY(none.ok());
    QCOMPARE(none.value().data.toArray().size(), 0);
}

void TestRestLive::orderingAndPaging()
{
    const QString owner = createProfile(u"pager_"_s + uniqueSuffix());
    const QString tag = uniqueSuffix();
    QStringList ids;
    // Created in rising order, "page 0" to "page 4", so the descending query below cannot pass
    // merely by returning rows as they were inserted.
    for (int i = 0; i < 5; ++i)
        ids << createCommunity(owner, u"page %1 "_s.arg(i) + tag);
    // A const starting point for both queries: order(), limit() and range() answer a new builder,
    // so the limit of the first query does not leak into the second.
    const QueryBuilder base =
        m_client->from(u"communities"_s).select(u"id, name"_s).eq(u"owner_id"_s, owner);

    // Descending order gives pages 4, 3, 2, 1, 0, and the limit keeps the first two.
    const auto desc = await(base.order(u"name"_s, Order::Descending).limit(2).execute());
    QVERIFY2(desc.ok(), qPrintable(desc.error().toString()));
    const QJsonArray top = desc.value().data.toArray();
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]["name"_L1].toString(), u"page 4 "_s + tag);
    QCOMPARE(top[1]["name"_L1].toString(), u"page 3 "_s + tag);

    // range() counts from zero and includes both ends: offsets 1 to 3 of the ascending list are
    // pages 1, 2 and 3, three rows.
    const auto page = await(base.order(u"name"_s).range(1, 3).execute());
    QVERIFY(page.ok());
    const QJsonArray middle = page.value().data.toArray();
    QCOMPARE(middle.size(), 3);
    QCOMPARE(middle[0]["name"_L1].toString(), u"page 1 "_s + tag);
}

// Takes the same query through an owner with no, one and two communities, to pin down where
// single() and maybeSingle() differ: only on no rows.
void TestRestLive::cardinality()
{
    const QString owner = createProfile(u"card_"_s + uniqueSuffix());
    // Holds the query, not its rows: each execute() asks the server again and sees the communities
    // added in between.
    const QueryBuilder mine =
        m_client->from(u"communities"_s).select(u"id"_s).eq(u"owner_id"_s, owner);

    // No row is a valid answer for maybeSingle(): success with null data. single() below treats
    // the same state as an error.
    const auto nothing = await(mine.maybeSingle().execute());
    QVERIFY(nothing.ok());
    QVERIFY(nothing.value().data.isNull());
    const auto missing = await(mine.single().execute());
    QVERIFY(!missing.ok());
    QCOMPARE(missing.error().status, 406);
    QCOMPARE(missing.error().code, u"PGRST116"_s);

    const QString first = createCommunity(owner, u"one"_s);
    const auto one = await(mine.maybeSingle().execute());
    QVERIFY(one.ok());
    QCOMPARE(one.value().data.toObject().value("id"_L1).toString(), first);
    const auto exactlyOne = await(mine.single().execute());
    QVERIFY(exactlyOne.ok());
    QCOMPARE(exactlyOne.value().data.toObject().value("id"_L1).toString(), first);

    createCommunity(owner, u"two"_s);
    // maybeSingle() allows none or one, not two. The code is the same one single() gives for no
    // rows, so the code alone does not tell none from many.
    const auto many = await(mine.maybeSingle().execute());
    QVERIFY(!many.ok());
    QCOMPARE(many.error().code, u"PGRST116"_s);
}

void TestRestLive::writes()
{
    const QString username = u"writer_"_s + uniqueSuffix();
    const QString profile = createProfile(username);
    QVERIFY(!profile.isEmpty());

    // Same primary key again: a unique violation, reported as a conflict.
    const auto duplicate =
        await(m_client->from(u"profiles"_s).insert(QJsonObject{{u"id"_s, profile}}).execute());
    QVERIFY(!duplicate.ok());
    QCOMPARE(duplicate.error().code, u"23505"_s);
    QCOMPARE(duplicate.error().kind, ErrorKind::Conflict);

    // No conflict columns are named, so the existing row is found by its primary key. Only the
    // columns sent are written, which is why the username must survive.
    const auto merged = await(m_client->from(u"profiles"_s)
                                  .upsert(QJsonObject{{u"id"_s, profile}, {u"bio"_s, u"merged"_s}})
                                  .select(u"id, username, bio"_s)
                                  .execute());
    QVERIFY2(merged.ok(), qPrintable(merged.error().toString()));
    QCOMPARE(merged.value().data[0]["bio"_L1].toString(), u"merged"_s);
    QCOMPARE(merged.value().data[0]["username"_L1].toString(), username); // untouched column kept

    const QString community = createCommunity(profile, u"writes"_s);
    const QJsonObject member{
        {u"community_id"_s, community}, {u"user_id"_s, profile}, {u"nickname"_s, u"first"_s}};
    QVERIFY(await(m_client->from(u"community_members"_s).insert(member).execute()).ok());
    // Same community and user, different nickname: it collides with the stored member on that pair
    // of columns.
    QJsonObject again = member;
    again[u"nickname"_s] = u"second"_s;
    // With Duplicates::Ignore a collision is a success that writes nothing, so the nickname read
    // back below is still "first".
    const auto ignored = await(m_client->from(u"community_members"_s)
                                   .upsert(again, u"community_id, user_id"_s, Duplicates::Ignore)
                                   .execute());
    QVERIFY2(ignored.ok(), qPrintable(ignored.error().toString()));
    const auto kept = await(m_client->from(u"community_members"_s)
                                .select(u"nickname"_s)
                                .eq(u"community_id"_s, community)
                                .single()
                                .execute());
    QCOMPARE(kept.value().data["nickname"_L1].toString(), u"first"_s);

    // The filters choose the rows to change, and select() makes the server answer them as they are
    // after the update.
    const auto updated = await(m_client->from(u"community_members"_s)
                                   .update({{u"nickname"_s, u"third"_s}})
                                   .eq(u"community_id"_s, community)
                                   .eq(u"user_id"_s, profile)
                                   .select(u"nickname"_s)
                                   .execute());
    QVERIFY(updated.ok());
    QCOMPARE(updated.value().data[0]["nickname"_L1].toString(), u"third"_s);

    // An update that matches nothing is still a success. The empty array from select() is the only
    // sign that no row changed.
    const auto noMatch = await(m_client->from(u"community_members"_s)
                                   .update({{u"nickname"_s, u"x"_s}})
                                   .eq(u"community_id"_s, uniqueSuffix())
                                   .select()
                                   .execute());
    QVERIFY(noMatch.ok());
    QCOMPARE(noMatch.value().data.toArray().size(), 0);

    // select() on a removal answers the rows as they were before they went, so the deleted user id
    // can still be read.
    const auto removed = await(m_client->from(u"community_members"_s)
                                   .remove()
                                   .eq(u"community_id"_s, community)
                                   .select(u"user_id"_s)
                                   .execute());
    QVERIFY(removed.ok());
    QCOMPARE(removed.value().data[0]["user_id"_L1].toString(), profile);
    const auto gone = await(m_client->from(u"community_members"_s)
                                .select()
                                .eq(u"community_id"_s, community)
                                .maybeSingle()
                                .execute());
    QVERIFY(gone.value().data.isNull());
}

void TestRestLive::errors()
{
    const auto noTable = await(m_client->from(u"no_such_table"_s).select().execute());
    QVERIFY(!noTable.ok());
    // Any status from 400 to 499 will do: the point is that the server's refusal arrives as an
    // error with a message, not which exact status it picked.
    QVERIFY(noTable.error().status >= 400 && noTable.error().status < 500);
    QVERIFY(!noTable.error().message.isEmpty());

    const auto noColumn =
        await(m_client->from(u"profiles"_s).select().eq(u"no_such_column"_s, 1).execute());
    QVERIFY(!noColumn.ok());
    QVERIFY(noColumn.error().status >= 400 && noColumn.error().status < 500);
}

void TestRestLive::rpc()
{
    // The installation id is freshly made, so no account can belong to it and the list has to be
    // empty.
    const auto accounts = await(
        m_client->rpc(u"check_launcher_accounts"_s, {{u"p_installation_id"_s, uniqueSuffix()}})
            .execute());
    QVERIFY2(accounts.ok(), qPrintable(accounts.error().toString()));
    // Needed before the size check: toArray() on a value that is no array gives an empty one, and
    // a null answer would then pass as an empty list.
    QVERIFY(accounts.value().data.isArray());
    QCOMPARE(accounts.value().data.toArray().size(), 0);

    // Scalar and void answers come back as plain values, not as errors.
    const auto request = await(
        m_client
            ->rpc(u"create_launcher_auth_request"_s, {{u"p_installation_id"_s, uniqueSuffix()},
                                                      {u"p_nonce"_s, u"abcd1234"_s},
                                                      {u"p_device_name"_s, u"Unknown Device"_s}})
            .execute());
    QVERIFY2(request.ok(), qPrintable(request.error().toString()));
    // A function that returns nothing gives null data on a successful result, so callers must test
    // ok() and not the data.
    QVERIFY(request.value().data.isNull());

    const auto unknown = await(m_client->rpc(u"no_such_function"_s).execute());
    QVERIFY(!unknown.ok());
    QVERIFY(unknown.error().status >= 400 && unknown.error().status < 500);
}

QTEST_GUILESS_MAIN(TestRestLive)
#include "tst_rest_live.moc"
