/*
 * Exercises the gateway's storage endpoints over HTTP and checks the status, body and headers a
 * client gets back. The setup slot loads one shared backend, takes one directory name for the run
 * and starts a second gateway with a changed database setting; the tests depend on all three. Most
 * object paths go through objectPath, which puts them under that directory, and as() supplies the
 * Authorization header that decides who owns an upload. Objects stay stored from one test to the
 * next, so the tests use different object names. Within a test the requests build on each other:
 * an upload must succeed before the reads, replacements, listings and removals that follow it.
 */
#include "gateway_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using gwtest::Backend;

class TestStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before the tests and skips them when a check here fails, so the tests
    // can use the three fields without checking them.
    void initTestCase()
    {
        m_backend = Backend::load();
        m_dir = gwtest::uniqueName(u"dir"_s);
        // A copy, so that the changed connection string doesn't reach the requests sent through
        // m_backend.
        Backend strict = m_backend;
        // libpq hands the options value to the server when a connection opens, so the setting
        // holds from the start of every session made with this string. The leading blank separates
        // it from the pairs before it, which means pgConnInfo has to be in keyword=value form; the
        // quotes keep the value together despite its own blank.
        strict.pgConnInfo += " options='-c app.trust_client_ids=off'";
        m_strict = std::make_unique<gwtest::OwnGateway>(strict, QStringList{});
        QVERIFY(m_strict->started());
    }
    void uploadDownloadAndUpsert();
    void downloadInParts();
    void multipartUpload();
    void headerInjection();
    void signedUrls();
    void listAndRemove();
    void ownership();
    void listShowsOnlyOwnObjects_data();
    void listShowsOnlyOwnObjects();
    void listWithHugeLimit();
    void badRequests_data();
    void badRequests();

private:
    // Encodes directory and name separately and joins them with one literal slash. A slash inside
    // name becomes %2F: "list/a.txt" gives "<dir>/list%2Fa.txt", and the gateway has to decode it
    // back, as listAndRemove shows by listing the folder. JSON bodies and SQL use the plain name
    // instead, without this encoding.
    QByteArray objectPath(const QString& name) const
    {
        return QUrl::toPercentEncoding(m_dir) + '/' + QUrl::toPercentEncoding(name);
    }
    // Authorization of a signed-in user (the given id) or of the service role.
    QPair<QByteArray, QByteArray> as(const QString& userId) const
    {
        // The sub claim is the id the gateway stores as an object's owner. Tokens come from
        // m_backend even for requests to the strict gateway, so both must accept the same signing
        // key. as({}) passes an empty id and so picks the service key.
        const QByteArray token =
            userId.isEmpty()
                ? m_backend.serviceKey
                : m_backend.token({{u"role"_s, u"authenticated"_s}, {u"sub"_s, userId}});
        return {"Authorization", "Bearer " + token};
    }
    // Names one list call answers, or a failure text when it fails.
    QStringList listNames(const Backend& to, const QByteArray& bucket, const QString& prefix,
                          const QPair<QByteArray, QByteArray>& authorization) const
    {
        // Only the prefix is sent; limit, offset and sorting are left to the gateway's defaults.
        const auto reply =
            to.send("POST", "/storage/v1/object/list/" + bucket,
                    QJsonDocument(QJsonObject{{u"prefix"_s, prefix}}).toJson(), {authorization});
        // QCOMPARE and QVERIFY return without a value on failure, so they can't be used in a
        // function that returns a list. The status goes into the result instead, where it differs
        // from the expected names and shows up in the caller's message.
        if (reply.status != 200)
            return {u"status %1"_s.arg(reply.status)};
        QStringList names;
        // The names keep the order of the reply, since callers compare whole lists and a different
        // order counts as a failure.
        for (const auto& entry : reply.json().toArray())
            names.append(entry[u"name"_s].toString());
        return names;
    }
    Backend m_backend;
    std::unique_ptr<gwtest::OwnGateway> m_strict; // over connections with trust off
    // Top-level folder of the objects made through objectPath. Set once in initTestCase and not
    // changed afterwards, so tests can put it into paths, prefixes and SQL alike.
    QString m_dir;
};

// Takes one object through creation, a refused second creation, a public read and a replacement,
// then reads it through other forms of its address. The order matters: the conflict needs the
// object to exist, and the later reads expect the replaced body.
void TestStorage::uploadDownloadAndUpsert()
{
    const QString name = u"1_my file #%.txt"_s; // names keep blanks, '#' and '%'
    const QByteArray path = "/storage/v1/object/attachments/" + objectPath(name);
    // Kept in a variable because the replacement below must come from the same user as the first
    // upload.
    const auto user = as(gwtest::uniqueName(u"u"_s));
    auto reply = m_backend.send("POST", path, "first",
                                {{"Content-Type", "text/plain"},
                                 {"x-upsert", "false"},
                                 {"cache-control", "max-age=60"},
                                 user});
    QCOMPARE(reply.status, 200);
    // Key holds the bucket and the decoded name, so blanks, '#' and '%' come back as they were
    // given and not in their percent-encoded form.
    QCOMPARE(reply.json()[u"Key"_s].toString(), u"attachments/"_s + m_dir + u'/' + name);
    QVERIFY(!reply.json()[u"Id"_s].toString().isEmpty());

    // Without x-upsert an upload to an existing name is a conflict. The request carries no user
    // either, yet the answer is 409 and not the 403 that ownership expects once x-upsert is true.
    reply = m_backend.send("POST", path, "second", {{"Content-Type", "text/plain"}});
    QCOMPARE(reply.status, 409);
    // The body repeats the status as a JSON string; toString() on a JSON number would give an
    // empty string and fail here.
    QCOMPARE(reply.json()[u"statusCode"_s].toString(), u"409"_s);

    // public URL: no headers at all
    reply = m_backend.send("GET", "/storage/v1/object/public/attachments/" + objectPath(name), {},
                           {{"apikey", {}}, {"Authorization", {}}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, "first");
    QCOMPARE(reply.headers.value("content-type"), "text/plain");
    QCOMPARE(reply.headers.value("cache-control"), "max-age=60");

    // The same upload as the refused one, now with x-upsert true and the owner's token; both are
    // needed to replace the content.
    reply = m_backend.send("POST", path, "second",
                           {{"Content-Type", "text/plain"}, {"x-upsert", "true"}, user});
    QCOMPARE(reply.status, 200);
    reply = m_backend.send("GET", path);
    QCOMPARE(reply.body, "second");
    reply = m_backend.send("GET", path + "?download=report.txt");
    // Only the start is compared, so the way the file name is written after it stays open.
    QVERIFY(reply.headers.value("content-disposition").startsWith("attachment"));

    // slashes collapse: the same object
    reply = m_backend.send("GET", "/storage/v1/object/authenticated/attachments//" +
                                      QUrl::toPercentEncoding(m_dir) + "//" +
                                      QUrl::toPercentEncoding(name));
    QCOMPARE(reply.body, "second");

    // without a content type it follows the extension
    reply = m_backend.send("PUT", "/storage/v1/object/korvantis_public/" + objectPath(u"p.png"_s),
                           "png", {{"Content-Type", {}}});
    QCOMPARE(reply.status, 200);
    // HEAD is enough here, because only the status and the derived type are of interest and not
    // the body.
    reply = m_backend.send("HEAD", "/storage/v1/object/korvantis_public/" + objectPath(u"p.png"_s));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("content-type"), "image/png");
}

// A player reads a video in parts: one range of bytes is served as asked.
void TestStorage::downloadInParts()
{
    const QByteArray path = "/storage/v1/object/public/attachments/" + objectPath(u"clip.mp4"_s);
    // The ten digits make each byte equal to its own offset, so the bodies expected below can be
    // read straight off the ranges.
    auto reply = m_backend.send(
        "POST", "/storage/v1/object/attachments/" + objectPath(u"clip.mp4"_s), "0123456789",
        {{"Content-Type", "video/mp4"}, as(gwtest::uniqueName(u"u"_s))});
    QCOMPARE(reply.status, 200);

    reply = m_backend.send("GET", path);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("accept-ranges"), "bytes");
    // Sent back below as If-Range: while it matches the stored object, the range is honoured.
    const QByteArray etag = reply.headers.value("etag");

    // An open range runs to the last byte: offsets 3 to 9 of 10, which is seven bytes.
    reply = m_backend.send("GET", path, {}, {{"Range", "bytes=3-"}});
    QCOMPARE(reply.status, 206);
    QCOMPARE(reply.body, "3456789");
    QCOMPARE(reply.headers.value("content-range"), "bytes 3-9/10");
    QCOMPARE(reply.headers.value("content-type"), "video/mp4");
    // A suffix range counts from the end: 10 - 2 = 8, so offsets 8 and 9 are sent.
    reply = m_backend.send("GET", path, {}, {{"Range", "bytes=-2"}, {"If-Range", etag}});
    QCOMPARE(reply.status, 206);
    QCOMPARE(reply.body, "89");

    reply = m_backend.send("GET", path, {}, {{"Range", "bytes=10-"}});
    QCOMPARE(reply.status, 416);
    QCOMPARE(reply.headers.value("content-range"), "bytes */10");
    // Another version than the one the client holds parts of: the whole object.
    reply = m_backend.send("GET", path, {}, {{"Range", "bytes=3-"}, {"If-Range", "\"old\""}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, "0123456789");
}

// Uploads a form with a cacheControl field and a file part whose field name is empty. The object
// must take its type from the file part's own header and not from the multipart type of the
// request.
void TestStorage::multipartUpload()
{
    // The file content is the five bytes 01 02 0D 0A 03. The line break inside it belongs to the
    // data: only a line break followed by the boundary ends a part, so a parser that stops at the
    // first CRLF would cut the file to two bytes.
    const QByteArray body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"a.bin\"\r\n"
        "Content-Type: application/x-test\r\n\r\n\x01\x02\r\n\x03\r\n--XyZ--\r\n";
    const QByteArray path = "/storage/v1/object/note-media/" + objectPath(u"m.bin"_s);
    auto reply =
        m_backend.send("POST", path, body, {{"Content-Type", "multipart/form-data; boundary=XyZ"}});
    QCOMPARE(reply.status, 200);
    reply = m_backend.send("GET", path);
    QCOMPARE(reply.body, QByteArray("\x01\x02\r\n\x03"));
    QCOMPARE(reply.headers.value("content-type"), "application/x-test");
    // A bare number in the field is taken as seconds: 3600 is served as max-age=3600.
    QCOMPARE(reply.headers.value("cache-control"), "max-age=3600");
}

// A cache-control or content type carrying a line break never reaches a download's headers:
// refused on upload, and left out if one is stored anyway.
void TestStorage::headerInjection()
{
    const QByteArray path = "/storage/v1/object/note-media/" + objectPath(u"inject.txt"_s);
    // Puts both values into the form unchanged, so line breaks in them reach the gateway as raw
    // bytes. The spelled-out return type forces a finished QByteArray even where concatenation
    // yields a lazy expression that refers to the parameters.
    const auto multipart = [](const QByteArray& cacheControl,
                              const QByteArray& type) -> QByteArray {
        return "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n" +
               cacheControl +
               "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"a\"\r\n"
               "Content-Type: " +
               type + "\r\n\r\nhi\r\n--XyZ--\r\n";
    };
    const QList<QPair<QByteArray, QByteArray>> multipartType{
        {"Content-Type", "multipart/form-data; boundary=XyZ"}};
    // A CRLF and a lone CR in the cache-control, a value that breaks the grammar with a colon but
    // has no line break, and a lone CR in the part's content type. Each alone must be enough for a
    // 400.
    for (const QByteArray& body : {multipart("max-age=1\r\nX-Injected: yes", "text/plain"),
                                   multipart("max-age=1\rX-Injected: yes", "text/plain"),
                                   multipart("max-age=1, no:grammar", "text/plain"),
                                   multipart("3600", "text/plain\rX-Injected: yes")}) {
        const auto reply = m_backend.send("POST", path, body, multipartType);
        QCOMPARE(reply.status, 400);
    }
    // None of the refused uploads may leave an object behind, not even one with its cache-control
    // dropped.
    QCOMPARE(m_backend.send("GET", path).status, 404);

    // The same form with a valid list of directives is accepted at the same path, and unlike a
    // bare number the value is served back exactly as sent.
    auto reply =
        m_backend.send("POST", path, multipart("no-cache, max-age=0", "text/plain"), multipartType);
    QCOMPARE(reply.status, 200);
    QCOMPARE(m_backend.send("GET", path).headers.value("cache-control"), "no-cache, max-age=0");

    // Writes the value straight into the table, past the check made on upload. The doubled
    // backslashes leave \r\n in the SQL text, and PostgreSQL's E'' string turns that into a real
    // line break. The row must already exist from the upload above, under its decoded name.
    QCOMPARE(m_backend.sql(u"UPDATE local_backend.storage_objects SET cache_control = "
                           "E'max-age=1\\r\\nX-Injected: yes' WHERE bucket_id = 'note-media' "
                           "AND name = '%1/inject.txt'"_s.arg(m_dir)),
             QString());
    reply = m_backend.send("GET", path);
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.headers.contains("x-injected"));
    // The stored value is dropped as a whole, not cut at the line break, which would have left
    // max-age=1; the download falls back to max-age=3600.
    QCOMPARE(reply.headers.value("cache-control"), "max-age=3600");
}

// Covers signed download URLs, one by one and in bulk, and signed upload URLs. A URL in a reply is
// relative to /storage/v1, so that prefix is put in front before each use.
void TestStorage::signedUrls()
{
    const QByteArray path = objectPath(u"voice 1.m4a"_s);
    QCOMPARE(m_backend
                 .send("POST", "/storage/v1/object/voice-messages/" + path, "audio",
                       {{"Content-Type", "audio/mp4"}})
                 .status,
             200);
    auto reply = m_backend.send("POST", "/storage/v1/object/sign/voice-messages/" + path,
                                R"({"expiresIn":31536000})");
    QCOMPARE(reply.status, 200);
    const QByteArray signedUrl = reply.json()[u"signedURL"_s].toString().toUtf8();
    QVERIFY(signedUrl.startsWith("/object/sign/voice-messages/"));

    // The empty values leave out the key and the Authorization header, so the token in the URL has
    // to be enough by itself.
    reply = m_backend.send("GET", "/storage/v1" + signedUrl, {},
                           {{"apikey", {}}, {"Authorization", {}}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, "audio");
    // a token is bound to its object
    const QByteArray token = signedUrl.sliced(signedUrl.indexOf("token="));
    reply = m_backend.send("GET", "/storage/v1/object/sign/voice-messages/" +
                                      objectPath(u"other.m4a"_s) + "?" + token);
    QCOMPARE(reply.status, 400);
    // The token ends the URL, so the added letter becomes part of it and the check of the token
    // must fail.
    reply = m_backend.send("GET", "/storage/v1" + signedUrl + "x");
    QCOMPARE(reply.status, 400);

    // Bulk signing answers one entry per path, in the order asked. A missing object doesn't fail
    // the call: the status stays 200 and its entry has a null signedURL and an error text. The
    // paths are plain names here, with the blank in "voice 1.m4a" not encoded.
    reply = m_backend.send(
        "POST", "/storage/v1/object/sign/voice-messages",
        QJsonDocument(
            QJsonObject{{u"expiresIn"_s, 60},
                        {u"paths"_s, QJsonArray{QString(m_dir + u"/voice 1.m4a"_s), u"missing"_s}}})
            .toJson());
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.json()[0][u"signedURL"_s].isString());
    QVERIFY(reply.json()[1][u"signedURL"_s].isNull());
    QVERIFY(reply.json()[1][u"error"_s].isString());

    // signed upload URL: PUT with the token alone
    reply = m_backend.send("POST",
                           "/storage/v1/object/upload/sign/attachments/" + objectPath(u"up.txt"_s));
    QCOMPARE(reply.status, 200);
    const QByteArray uploadUrl = reply.json()[u"url"_s].toString().toUtf8();
    reply = m_backend.send("PUT", "/storage/v1" + uploadUrl, "via signed url",
                           {{"apikey", {}}, {"Authorization", {}}, {"Content-Type", "text/plain"}});
    QCOMPARE(reply.status, 200);
    // Reads the object at its ordinary address to show that the signed PUT wrote to the name that
    // was signed.
    QCOMPARE(
        m_backend.send("GET", "/storage/v1/object/attachments/" + objectPath(u"up.txt"_s)).body,
        "via signed url");
}

void TestStorage::listAndRemove()
{
    // One user does the uploads, the listing and the removal, since a signed-in user is shown and
    // may delete only their own objects.
    const auto user = as(gwtest::uniqueName(u"u"_s));
    // Uploaded in a different order from their names, so the sorted reply below can't come from
    // the order of insertion.
    for (const QString& name : {u"list/b.txt"_s, u"list/a.txt"_s, u"list/sub/c.txt"_s}) {
        QCOMPARE(m_backend
                     .send("POST", "/storage/v1/object/korvantis_public/" + objectPath(name), "x",
                           {{"Content-Type", "text/plain"}, user})
                     .status,
                 200);
    }
    auto reply = m_backend.send(
        "POST", "/storage/v1/object/list/korvantis_public",
        QJsonDocument(QJsonObject{{u"prefix"_s, QString(m_dir + u"/list"_s)},
                                  {u"limit"_s, 100},
                                  {u"offset"_s, 0},
                                  {u"sortBy"_s,
                                   QJsonObject{{u"column"_s, u"name"_s}, {u"order"_s, u"asc"_s}}}})
            .toJson(),
        {user});
    QCOMPARE(reply.status, 200);
    QStringList names;
    for (const auto& entry : reply.json().toArray())
        names.append(entry[u"name"_s].toString());
    // Names are relative to the prefix and go one level deep: list/sub/c.txt shows up as the
    // folder "sub" and not as a file.
    QCOMPARE(names, (QStringList{u"a.txt"_s, u"b.txt"_s, u"sub"_s}));
    QVERIFY(reply.json()[2][u"id"_s].isNull()); // a folder

    // One of the two names doesn't exist. The removal still answers 200 and lists only what it
    // deleted, hence one entry.
    reply = m_backend.send(
        "DELETE", "/storage/v1/object/korvantis_public",
        QJsonDocument(QJsonObject{{u"prefixes"_s, QJsonArray{QString(m_dir + u"/list/a.txt"_s),
                                                             QString(m_dir + u"/list/zz.txt"_s)}}})
            .toJson(),
        {user});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().toArray().size(), 1);
    QCOMPARE(
        m_backend.send("GET", "/storage/v1/object/korvantis_public/" + objectPath(u"list/a.txt"_s))
            .status,
        404);
}

// Without a session a client creates objects but replaces or deletes none; a signed-in user
// changes only their own; the service role anything.
void TestStorage::ownership()
{
    const QString alice = gwtest::uniqueName(u"a"_s);
    const QString bob = gwtest::uniqueName(u"b"_s);
    const QByteArray anonPath = "/storage/v1/object/attachments/" + objectPath(u"anon.txt"_s);
    const QByteArray alicePath = "/storage/v1/object/attachments/" + objectPath(u"alice.txt"_s);
    // x-upsert is true for the attempts to replace, so that a refusal comes from the ownership
    // rule and not from the 409 for an existing name.
    const QList<QPair<QByteArray, QByteArray>> upsert{{"Content-Type", "text/plain"},
                                                      {"x-upsert", "true"}};
    // Works on a copy, because upsert itself is also used unchanged for the requests without a
    // user.
    const auto with = [&upsert](QPair<QByteArray, QByteArray> header) {
        auto headers = upsert;
        headers.append(header);
        return headers;
    };
    // Creates one object without a user and one owned by alice; the attempts below all aim at
    // these two.
    QCOMPARE(m_backend.send("POST", anonPath, "anon", upsert).status, 200);
    QCOMPARE(m_backend.send("POST", alicePath, "alice", with(as(alice))).status, 200);
    QCOMPARE(
        m_backend.send("GET", "/storage/v1/object/info/attachments/" + objectPath(u"alice.txt"_s))
            .json()[u"owner"_s]
            .toString(),
        alice);

    // One request that must be refused; what is the text QVERIFY2 prints, so that a failure in the
    // loop names its row.
    struct Attempt
    {
        const char* what;
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    // An object created without a session has no owner to match, so neither another request
    // without a session nor a signed-in user may change it. Being the one who uploaded it gives no
    // right later on.
    const QList<Attempt> refused{
        {"anon replaces anon's", "POST", anonPath, upsert},
        {"anon PUTs over anon's", "PUT", anonPath, upsert},
        {"anon replaces alice's as html",
         "PUT",
         alicePath,
         {{"Content-Type", "text/html"}, {"x-upsert", "true"}}},
        {"anon deletes", "DELETE", anonPath, {}},
        {"bob replaces alice's", "POST", alicePath, with(as(bob))},
        {"bob deletes alice's", "DELETE", alicePath, {as(bob)}},
        {"alice replaces anon's", "PUT", anonPath, with(as(alice))},
    };
    for (const Attempt& attempt : refused) {
        const auto reply = m_backend.send(attempt.method, attempt.path, "evil", attempt.headers);
        QVERIFY2(reply.status == 403, attempt.what);
    }
    // bulk removal leaves others' objects alone
    const QByteArray both =
        QJsonDocument(QJsonObject{{u"prefixes"_s, QJsonArray{QString(m_dir + u"/anon.txt"_s),
                                                             QString(m_dir + u"/alice.txt"_s)}}})
            .toJson();
    // Deleting a single object of someone else gives 403, but the bulk call skips such names and
    // answers with an empty list of removed objects.
    QCOMPARE(m_backend.send("DELETE", "/storage/v1/object/attachments", both, {as(bob)}).json(),
             QJsonValue(QJsonArray{}));
    // Checks the content after all refusals, since a 403 alone wouldn't show that nothing was
    // written. The type is still text/plain despite the attempt to store text/html.
    QCOMPARE(m_backend.send("GET", anonPath).body, "anon");
    QCOMPARE(m_backend.send("GET", alicePath).body, "alice");
    QCOMPARE(m_backend.send("GET", alicePath).headers.value("content-type"), "text/plain");

    // a signed upload URL writes with its signer's rights
    auto reply = m_backend.send(
        "POST", "/storage/v1/object/upload/sign/attachments/" + objectPath(u"alice.txt"_s), {},
        {{"x-upsert", "true"}});
    // The URL was signed without a user, so the PUT has no right to alice's object. x-upsert was
    // given when signing and isn't repeated here.
    reply = m_backend.send("PUT", "/storage/v1" + reply.json()[u"url"_s].toString().toUtf8(),
                           "evil", {{"apikey", {}}, {"Authorization", {}}});
    QCOMPARE(reply.status, 403);

    // The counterpart of the refusals: the owner and the service role succeed on the same paths.
    // Replacements come before deletions, because the objects must still exist for them.
    QCOMPARE(m_backend.send("POST", alicePath, "alice 2", with(as(alice))).status, 200);
    QCOMPARE(m_backend.send("PUT", anonPath, "service", with(as({}))).status, 200);
    QCOMPARE(m_backend.send("DELETE", alicePath, {}, {as(alice)}).status, 200);
    QCOMPARE(m_backend.send("DELETE", anonPath, {}, {as({})}).status, 200);
}

void TestStorage::listShowsOnlyOwnObjects_data()
{
    // The test runs once per row: false sends the requests to the shared gateway, true to the one
    // started in initTestCase.
    QTest::addColumn<bool>("strict");
    QTest::newRow("trust mode") << false;
    QTest::newRow("strict mode") << true;
}

// Voice notes of a private community, as its chat stores them (<community>/<sender>/<time>):
// a victim's with a session, one of an account without a session, and an attacker's own. A
// list shows a signed-in user only what it uploaded, and the anon key nothing; an object is
// still read by its exact public address, which the community's rows hold.
void TestStorage::listShowsOnlyOwnObjects()
{
    QFETCH(bool, strict);
    const Backend& to = strict ? m_strict->backend : m_backend;
    // New names for each row, because the uploads of the previous row stay stored and would
    // otherwise show up in the lists.
    const QString club = gwtest::uniqueName(u"club"_s);
    const QString victimId = gwtest::uniqueName(u"victim"_s);
    const QString attackerId = gwtest::uniqueName(u"attacker"_s);
    const QString approvedId = gwtest::uniqueName(u"approved"_s); // no session
    const auto victim = as(victimId);
    const auto attacker = as(attackerId);
    const QPair<QByteArray, QByteArray> anon{"Authorization", "Bearer " + to.anonKey};
    // The third upload is made with the anon key, so it has no owner even though its path contains
    // the account's id. Ownership follows the token and not the path.
    const QList<QPair<QString, QPair<QByteArray, QByteArray>>> uploads{
        {victimId + u"/1.m4a"_s, victim},
        {victimId + u"/2.m4a"_s, victim},
        {approvedId + u"/3.m4a"_s, anon},
        {attackerId + u"/4.m4a"_s, attacker}};
    for (const auto& [name, who] : uploads) {
        // The slash in name stays literal here, while objectPath would encode it; the ids must
        // therefore need no encoding of their own.
        const QByteArray path = QUrl::toPercentEncoding(club) + '/' + name.toUtf8();
        QCOMPARE(to.send("POST", "/storage/v1/object/voice-messages/" + path, "audio",
                         {{"Content-Type", "audio/mp4"}, who})
                     .status,
                 200);
    }

    struct Case
    {
        const char* what;
        QPair<QByteArray, QByteArray> who;
        QString prefix;
        QStringList names;
    };
    // Each list holds the direct children of the prefix, so the victim's two files appear as one
    // folder at community level. Names are expected in alphabetical order. The service role has no
    // whole-bucket row, since it would also see objects left by other tests.
    const QList<Case> cases{
        {"attacker, whole bucket", attacker, {}, {club}},
        {"attacker, community", attacker, club, {attackerId}},
        {"attacker, victim's folder", attacker, club + u'/' + victimId, {}},
        {"anon key, whole bucket", anon, {}, {}},
        {"anon key, community", anon, club, {}},
        {"anon key, victim's folder", anon, club + u'/' + victimId, {}},
        {"victim, community", victim, club, {victimId}},
        {"victim, own folder", victim, club + u'/' + victimId, {u"1.m4a"_s, u"2.m4a"_s}},
        {"service role, community", as({}), club, {approvedId, attackerId, victimId}},
    };
    for (const Case& c : cases) {
        const QStringList names = listNames(to, "voice-messages", c.prefix, c.who);
        QVERIFY2(names == c.names,
                 qPrintable(QString::fromUtf8(c.what) + u": "_s + names.join(u", "_s)));
    }

    const QByteArray victimNote = "/storage/v1/object/public/voice-messages/" +
                                  QUrl::toPercentEncoding(club) + '/' + victimId.toUtf8() +
                                  "/1.m4a";
    QCOMPARE(to.send("GET", victimNote, {}, {{"apikey", {}}, {"Authorization", {}}}).body, "audio");
}

// Checks limits and offsets at and beyond the edge of 64-bit integers. 9223372036854775807 is the
// largest signed value, so adding even an offset of 1 to it would overflow, and 1e300 fits no
// 64-bit integer at all. The list must still answer normally.
void TestStorage::listWithHugeLimit()
{
    const auto user = as(gwtest::uniqueName(u"u"_s));
    QCOMPARE(m_backend
                 .send("POST", "/storage/v1/object/korvantis_public/" + objectPath(u"h/1.txt"_s),
                       "x", {{"Content-Type", "text/plain"}, user})
                 .status,
             200);
    for (const QByteArray& body :
         {QByteArray(R"({"prefix":"PREFIX","limit":9223372036854775807,"offset":0})"),
          QByteArray(R"({"prefix":"PREFIX","limit":9223372036854775807,"offset":1})"),
          QByteArray(R"({"prefix":"PREFIX","limit":1e300,"offset":9e18})")}) {
        // The replacement is made in a copy, as body is const. The prefix goes into the JSON text
        // as it is, so m_dir must not contain characters that need escaping.
        const auto reply = m_backend.send(
            "POST", "/storage/v1/object/list/korvantis_public",
            QByteArray(body).replace("PREFIX", QString(m_dir + u"/h"_s).toUtf8()), {user});
        QCOMPARE(reply.status, 200);
        // Only one object lies under the prefix: offset 0 shows it, while 1 and 9e18 skip past it
        // and give an empty list with status 200.
        QCOMPARE(reply.json().toArray().size(), body.contains("\"offset\":0") ? 1 : 0);
    }
}

void TestStorage::badRequests_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    // Only the value "NONE" has a meaning, namely to send no key at all; an empty value keeps the
    // default headers.
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");
    // The slashes are written as %2F, so the ".." segments appear only after decoding; the check
    // has to look at the decoded name.
    QTest::newRow("dot-dot in encoded name")
        << QByteArray("GET")
        << QByteArray("/storage/v1/object/attachments/a%2F..%2F..%2Fetc%2Fpasswd") << QByteArray()
        << 400;
    QTest::newRow("unknown bucket")
        << QByteArray("POST") << QByteArray("/storage/v1/object/nobucket/a.txt") << QByteArray()
        << 404;
    QTest::newRow("missing object")
        << QByteArray("GET") << QByteArray("/storage/v1/object/attachments/none/at/all")
        << QByteArray() << 404;
    QTest::newRow("no key for upload")
        << QByteArray("POST") << QByteArray("/storage/v1/object/attachments/a.txt")
        << QByteArray("NONE") << 400;
    QTest::newRow("bad signed token")
        << QByteArray("GET") << QByteArray("/storage/v1/object/sign/attachments/a.txt?token=abc")
        << QByteArray() << 400;
    // Depends on badRequests sending "{}" with a POST: the body is valid JSON but has no
    // expiresIn.
    QTest::newRow("sign without expiry")
        << QByteArray("POST") << QByteArray("/storage/v1/object/sign/attachments/a.txt")
        << QByteArray() << 400;
}

void TestStorage::badRequests()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    QList<QPair<QByteArray, QByteArray>> headers;
    if (authorization == "NONE")
        headers = {{"apikey", {}}, {"Authorization", {}}};
    const auto reply =
        m_backend.send(method, path, method == "POST" ? QByteArray("{}") : QByteArray(), headers);
    QCOMPARE(reply.status, status);
    // Errors carry the status twice, as the HTTP status and as a string in the JSON body, and both
    // must agree.
    QCOMPARE(reply.json()[u"statusCode"_s].toString(), QString::number(status));
}

// Creates a QCoreApplication, so the test needs no display. The .moc include after it is required
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
