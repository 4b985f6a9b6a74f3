// Storage and edge functions against the local backend.
#include "livebackend.h"

#include <QJsonArray>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace supabase;

namespace {

// Gets a URL with a network manager of its own, without the client's session or headers, so a
// success shows that the URL alone is enough. Blocks in a local event loop until the reply
// finishes. *status is 0 when no HTTP answer came.
QByteArray fetch(const QUrl& url, int* status)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    // The reply finishes from the event loop, so connecting before exec() cannot miss the signal.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

} // namespace

// Runs storage and edge functions through a live backend. The tests share only m_backend; each
// builds its own Client, so a session opened in one does not reach the next.
class TestStorageFunctionsLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { LIVE_BACKEND_INIT(m_backend); }
    void uploadReadRemove();
    void uploadFromFile();
    void functions();

private:
    std::optional<LiveBackend> m_backend;
};

// Follows one object through its life: upload, refused overwrite, replacement, three ways of
// reading it, removal. Each step needs the state the one before left.
void TestStorageFunctionsLive::uploadReadRemove()
{
    Client client(m_backend->options());
    // Replacing and removing an object takes its owner's session.
    QVERIFY(signInFresh(client, *m_backend));
    Storage& storage = client.storage();
    // The space, "#" and "%" must be encoded in every URL built from this path; a raw "#" would
    // cut the rest off as a fragment.
    const QString path = u"chat_attachments/"_s + uniqueSuffix() + u"_my file #1%.txt"_s;
    const QByteArray data("first version");

    const auto uploaded = await(storage.upload(
        u"attachments"_s, path, data,
        {.contentType = u"text/plain"_s, .cacheControl = u"3600"_s, .upsert = false}));
    QVERIFY2(uploaded.ok(), qPrintable(uploaded.error().toString()));
    QCOMPARE(uploaded.value().path, path);

    const auto again = await(storage.upload(u"attachments"_s, path, "second"));
    QVERIFY(!again.ok()); // no overwrite without upsert
    QCOMPARE(again.error().kind, ErrorKind::Conflict);

    QVERIFY(await(storage.upload(
                      u"attachments"_s, path, "second",
                      {.contentType = u"text/plain"_s, .cacheControl = u"3600"_s, .upsert = true}))
                .ok());

    // Starts at -1 so that a progress callback that never ran cannot be taken for one that
    // reported 0 bytes.
    qint64 lastReceived = -1;
    const auto downloaded = await(storage.download(
        u"attachments"_s, path, [&](qint64 received, qint64) { lastReceived = received; }));
    QVERIFY2(downloaded.ok(), qPrintable(downloaded.error().toString()));
    QCOMPARE(downloaded.value(), QByteArray("second"));
    // The last report covers the whole body: "second" is 6 bytes, while the "first version" it
    // replaced had 13.
    QCOMPARE(lastReceived, 6);

    int status = 0;
    QCOMPARE(fetch(storage.publicUrl(u"attachments"_s, path), &status), QByteArray("second"));
    QCOMPARE(status, 200);

    const auto signedUrl = await(storage.createSignedUrl(u"attachments"_s, path, 60));
    QVERIFY2(signedUrl.ok(), qPrintable(signedUrl.error().toString()));
    QCOMPARE(fetch(signedUrl.value(), &status), QByteArray("second"));
    QCOMPARE(status, 200);

    const auto removed = await(storage.remove(u"attachments"_s, {path}));
    QVERIFY2(removed.ok(), qPrintable(removed.error().toString()));
    // The answer lists the objects removed, one for the single path given.
    QCOMPARE(removed.value().size(), 1);
    const auto gone = await(storage.download(u"attachments"_s, path));
    QVERIFY(!gone.ok());
    QCOMPARE(gone.error().kind, ErrorKind::NotFound);
}

void TestStorageFunctionsLive::uploadFromFile()
{
    Client client(m_backend->options());
    QTemporaryFile file;
    QVERIFY(file.open());
    // 200 * 1024 = 204800 bytes, so the round trip covers more than a few short words.
    const QByteArray data(200 * 1024, 'x');
    file.write(data);
    // uploadFile() gets only the file's name, so bytes still in this object's buffer have to be
    // written out first.
    file.flush();
    const QString path = u"notes/"_s + uniqueSuffix() + u"/1.png"_s;
    const auto uploaded = await(client.storage().uploadFile(
        u"note-media"_s, path, file.fileName(),
        {.contentType = u"image/png"_s, .cacheControl = u"3600"_s, .upsert = true}));
    QVERIFY2(uploaded.ok(), qPrintable(uploaded.error().toString()));
    const auto back = await(client.storage().download(u"note-media"_s, path));
    QCOMPARE(back.value(), data);

    // A local file that cannot be opened is reported as a Validation error, distinct from the
    // Conflict and NotFound kinds seen above.
    const auto missing =
        await(client.storage().uploadFile(u"note-media"_s, path, u"/nonexistent/x"_s));
    QVERIFY(!missing.ok());
    QCOMPARE(missing.error().kind, ErrorKind::Validation);
}

void TestStorageFunctionsLive::functions()
{
    Client client(m_backend->options());
    // A fresh address, so the code read back by lastOtp() below can only come from this call.
    const QString email = uniqueEmail();
    const auto sent =
        await(client.functions().invoke(u"send-desktop-otp"_s, QJsonObject{{u"email"_s, email}}));
    QVERIFY2(sent.ok(), qPrintable(sent.error().toString()));
    QCOMPARE(sent.value().status, 200);

    // The function's code signs in through the auth service.
    const auto session =
        await(client.auth().verifyOtp(email, m_backend->lastOtp(email), OtpType::Magiclink));
    QVERIFY2(session.ok(), qPrintable(session.error().toString()));

    // A function that does not exist comes back as a failed result carrying the HTTP status.
    const auto unknown = await(client.functions().invoke(u"no-such-function"_s, QJsonObject{}));
    QVERIFY(!unknown.ok());
    QCOMPARE(unknown.error().status, 404);
}

QTEST_GUILESS_MAIN(TestStorageFunctionsLive)
#include "tst_storage_functions_live.moc"
