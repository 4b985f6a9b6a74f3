// The gateway's own limits: time-outs, the connection cap, the shared body budget and the
// edge-function caps. Each case starts a gateway of its own, with small limits, against the
// fixture's database.
#include "gateway_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using gwtest::Backend;
using gwtest::OwnGateway;
using gwtest::Reply;

namespace {

// The result of the wait is not passed on: a connection that fails comes back as an unconnected
// socket and shows up later as a missing reply. The caller owns the socket and decides when, or
// whether, to write to it.
std::unique_ptr<QTcpSocket> connectTo(const Backend& backend)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(backend.url.host(), static_cast<quint16>(backend.url.port()));
    socket->waitForConnected(5000);
    return socket;
}

// The state is looked at first because Qt's waitForDisconnected() returns false on a socket that
// is already unconnected. The answer is then read from the state again, so a peer that closed
// before the call and one that closed during the wait both count.
bool waitClosed(QTcpSocket& socket, int timeoutMs = 20000)
{
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return socket.state() == QAbstractSocket::UnconnectedState;
}

// Uploads one story file as a client would, but with a Host header of the caller's choosing.
Reply uploadStory(const Backend& backend, const QByteArray& fileName, const QByteArray& bytes,
                  const QByteArray& authorization = {})
{
    // The boundary is fixed, so the bytes passed in must not hold it. Every upload carries the
    // same user_id field, u1; only the Authorization header tells one uploader from another, which
    // is what storyQuotas relies on.
    const QByteArray boundary = "story-boundary";
    const QByteArray body = "--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"user_id\"\r\n\r\nu1\r\n"
                            "--" +
                            boundary +
                            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                            fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                            bytes + "\r\n--" + boundary + "--\r\n";
    // The false Host is there for storyUploads: an address built from this header would fail its
    // check that file_url starts with the gateway's own URL.
    QByteArray head = "POST /stories/upload HTTP/1.1\r\nHost: evil.example\r\n"
                      "Content-Type: multipart/form-data; boundary=" +
                      boundary + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!authorization.isEmpty())
        head += "Authorization: " + authorization + "\r\n";
    // value(0) gives a default Reply when nothing came back, so the caller's status check fails
    // instead of an index running past the end.
    return backend.raw(head + "Connection: close\r\n\r\n" + body).value(0);
}

// The token lives for 600 seconds from now, long enough for the case that asked for it. Its sub
// claim is the user the upload is counted against.
QByteArray bearerFor(const Backend& backend, const QString& user)
{
    return "Bearer " + backend.token({{u"sub"_s, user},
                                      {u"role"_s, u"authenticated"_s},
                                      {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 600}});
}

// A request for a relation that the cases expect to be missing, so 404 is the sign that it was
// fully handled. It has no Connection header, and HTTP/1.1 therefore keeps the connection open,
// which connectionCap needs to hold its slots.
QByteArray get(const Backend& backend)
{
    return "GET /rest/v1/nowhere HTTP/1.1\r\nHost: x\r\napikey: " + backend.anonKey + "\r\n\r\n";
}

// Only the head: the length is a promise, and the caller sends the body later, at once or not at
// all. Anything in extra must be whole header lines with their own line ends, since it goes right
// before the empty line that closes the head.
QByteArray postHead(const Backend& backend, qint64 length, const QByteArray& extra = {})
{
    return "POST /rest/v1/nowhere HTTP/1.1\r\nHost: x\r\napikey: " + backend.anonKey +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(length) +
           "\r\n" + extra + "\r\n";
}

} // namespace

class TestLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture = Backend::load(); }
    void slowAndSilentConnectionsAreClosed_data();
    void slowAndSilentConnectionsAreClosed();
    void connectionCap();
    void bodyBudget();
    void functionBodiesAndRecords();
    void storyUploads_data();
    void storyUploads();
    void storyQuotas();
    void logFileRotates();

private:
    Backend m_fixture;
};

void TestLimits::slowAndSilentConnectionsAreClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("status"); // 0: closed without an answer
    QTest::newRow("idle") << QByteArray() << 0;
    // The empty line that would end the head is missing, so the gateway has to give up on its own.
    QTest::newRow("head never finished")
        << QByteArray("GET /rest/v1/nowhere HTTP/1.1\r\nHost: x\r\n") << 408;
    // The head is complete and announces 100 bytes, but only five follow. It carries no key, and
    // the answer expected is still the time-out.
    QTest::newRow("body never finished") << QByteArray("POST /rest/v1/nowhere HTTP/1.1\r\n"
                                                       "Content-Length: 100\r\n\r\n{\"a\":")
                                         << 408;
}

void TestLimits::slowAndSilentConnectionsAreClosed()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, status);
    // Both time-outs are cut to one second, so each row ends well inside the 20 seconds that
    // waitClosed allows.
    OwnGateway gateway(
        m_fixture, {u"--header-timeout-ms"_s, u"1000"_s, u"--http-idle-timeout-ms"_s, u"1000"_s});
    QVERIFY(gateway.started());
    auto socket = connectTo(gateway.backend);
    socket->write(sent);
    QByteArray buffer;
    const auto reply = gwtest::readReply(*socket, buffer);
    // No reply at all is turned into 0, the value the idle row expects.
    QCOMPARE(reply ? reply->status : 0, status);
    QVERIFY(waitClosed(*socket));
    // The gateway goes on serving.
    bool closed = false;
    QCOMPARE(gateway.backend.raw(get(gateway.backend), 1, &closed).value(0).status, 404);
}

// Three sockets fill the cap and stay open in a list; a fourth must be turned away, and closing
// one of the three must make room again.
void TestLimits::connectionCap()
{
    OwnGateway gateway(m_fixture, {u"--max-connections"_s, u"3"_s});
    QVERIFY(gateway.started());
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(connectTo(gateway.backend));
        held.back()->write(get(gateway.backend)); // answered, so counted by the gateway
        QByteArray buffer;
        QCOMPARE(gwtest::readReply(*held.back(), buffer).value_or(Reply()).status, 404);
    }
    // This socket never writes, so the 503 has to come from the connection alone, before any
    // request.
    auto extra = connectTo(gateway.backend);
    QByteArray buffer;
    const auto refused = gwtest::readReply(*extra, buffer);
    QCOMPARE(refused.value_or(Reply()).status, 503);
    QVERIFY(waitClosed(*extra));

    held.front()->disconnectFromHost();
    held.erase(held.begin());
    // Each try holds a slot until the gateway sees it close, so a success is kept rather than
    // asked again (QTRY re-evaluates its expression once it holds).
    bool served = false;
    // The left side stops further requests once one was served. Until then each failed try is
    // repeated, because the gateway may not yet have noticed that the first socket closed.
    QTRY_VERIFY_WITH_TIMEOUT(
        served || (served = gateway.backend.raw(get(gateway.backend)).value(0).status == 404),
        20000);
}

// Two bodies that together pass the shared budget: the second is refused at once, and the
// budget is free again once the first is answered.
void TestLimits::bodyBudget()
{
    // Each body may be 1,000,000 bytes, and all together 1,500,000. One full-size body leaves
    // 500,000 free, so a second passes the shared limit (2,000,000) though it is within its own.
    OwnGateway gateway(m_fixture, {u"--max-body-bytes"_s, u"1000000"_s,
                                   u"--max-buffered-body-bytes"_s, u"1500000"_s});
    QVERIFY(gateway.started());
    const Backend& backend = gateway.backend;
    auto first = connectTo(backend);
    // The interim 100 reply tells the test that the gateway has taken this request on. Without
    // waiting for it, the second request could arrive before the first one holds its share.
    first->write(postHead(backend, 1000000, "Expect: 100-continue\r\n"));
    QByteArray firstBuffer;
    QCOMPARE(gwtest::readReply(*first, firstBuffer).value_or(Reply()).status, 100);

    bool closed = false;
    // Just the head is sent, so a 503 here shows that the announced length was enough to refuse
    // it.
    const auto second = backend.raw(postHead(backend, 1000000), 1, &closed, true);
    QCOMPARE(second.value(0).status, 503);
    QVERIFY(closed);
    // Small bodies still fit.
    QCOMPARE(backend.raw(postHead(backend, 2) + "{}").value(0).status, 404);

    // The promised body arrives now and the request can finish. The same buffer is passed again,
    // since bytes read after the 100 would be kept there.
    first->write(QByteArray(1000000, ' '));
    QCOMPARE(gwtest::readReply(*first, firstBuffer).value_or(Reply()).status, 404);
    // Full size once more: with the first body's share still held the sum would be 2,000,000 and
    // the answer 503.
    QCOMPARE(backend.raw(postHead(backend, 1000000) + QByteArray(1000000, ' ')).value(0).status,
             404);
}

void TestLimits::functionBodiesAndRecords()
{
    OwnGateway gateway(m_fixture, {u"--max-function-body-bytes"_s, u"300000"_s,
                                   u"--function-calls-kept"_s, u"3"_s});
    QVERIFY(gateway.started());
    const Backend& backend = gateway.backend;
    const QByteArray path = "/functions/v1/push-notification";

    // Over the cap: refused before it is read, whether announced or chunked.
    bool closed = false;
    const QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: x\r\napikey: " + backend.anonKey +
                            "\r\nAuthorization: Bearer " + backend.anonKey + "\r\n";
    // One byte over the cap of 300,000, with no body sent.
    QCOMPARE(backend.raw(head + "Content-Length: 300001\r\n\r\n", 1, &closed, true).value(0).status,
             413);
    // A chunk size is hexadecimal: 100000 means 1,048,576 bytes, past the cap before any of them
    // arrives.
    QCOMPARE(backend.raw(head + "Transfer-Encoding: chunked\r\n\r\n100000\r\n", 1, &closed, true)
                 .value(0)
                 .status,
             413);

    // A large payload is recorded shortened; the short fields stay as sent.
    const QString marker = gwtest::uniqueName(u"fn"_s);
    // 200,000 characters stay under the body cap, so the call itself succeeds and only its record
    // is cut. The unique marker in a short field lets the query find this very record.
    const QJsonObject large{
        {u"type"_s, u"follow"_s}, {u"toUserId"_s, marker}, {u"body"_s, QString(200000, u'x')}};
    QCOMPARE(backend.send("POST", path, QJsonDocument(large).toJson()).status, 200);
    const QString recorded = backend.sqlValue(
        u"SELECT payload::text FROM local_backend.function_calls WHERE payload->>'toUserId' = '%1'"_s
            .arg(marker));
    QVERIFY(!recorded.isEmpty());
    QVERIFY2(recorded.size() < 64 * 1024, qPrintable(QString::number(recorded.size())));
    QCOMPARE(QJsonDocument::fromJson(recorded.toUtf8())[u"type"_s].toString(), u"follow"_s);

    // Only the latest calls are kept.
    for (int i = 0; i < 5; ++i) {
        const QJsonObject call{{u"type"_s, u"follow"_s},
                               {u"toUserId"_s, QString(marker + QString::number(i))}};
        QCOMPARE(backend.send("POST", path, QJsonDocument(call).toJson()).status, 200);
    }
    // With the large one, six calls have been made and three may stay, so the markers ending in 2,
    // 3 and 4 are left, in id order.
    QCOMPARE(backend.sqlValue(u"SELECT count(*) FROM local_backend.function_calls"_s), u"3"_s);
    QCOMPARE(backend.sqlValue(u"SELECT string_agg(payload->>'toUserId', ',' ORDER BY id) "
                              "FROM local_backend.function_calls"_s),
             QStringList({marker + u'2', marker + u'3', marker + u'4'}).join(u','));
}

void TestLimits::storyUploads_data()
{
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("storedAs");   // the name's end of file_url
    QTest::addColumn<QByteArray>("servedType"); // Content-Type when fetched back
    QTest::addColumn<bool>("download");         // served with Content-Disposition: attachment

    QTest::newRow("picture") << QByteArray("p.png") << 200 << QByteArray("/p.png")
                             << QByteArray("image/png") << false;
    QTest::newRow("web page") << QByteArray("x.html") << 200 << QByteArray("/x.html")
                              << QByteArray("application/octet-stream") << true;
    QTest::newRow("vector picture") << QByteArray("v.svg") << 200 << QByteArray("/v.svg")
                                    << QByteArray("application/octet-stream") << true;
    // The semicolon belongs to the name and must come back percent-encoded in the URL; cut at that
    // point, the name would lose its .png ending.
    QTest::newRow("semicolon in name") << QByteArray("a;b.png") << 200 << QByteArray("/a%3Bb.png")
                                       << QByteArray("image/png") << false;
    // 300 letters and the ending make 304 bytes. The other columns are empty because storyUploads
    // returns before it reads them.
    QTest::newRow("name over 255 bytes")
        << QByteArray(300, 'n') + ".png" << 400 << QByteArray() << QByteArray() << false;
}

// Stored names stay whole or are refused, files come back with a type a browser will not run,
// and file_url names the gateway's own address, not the request's Host.
void TestLimits::storyUploads()
{
    QFETCH(QByteArray, fileName);
    QFETCH(int, status);
    QFETCH(QByteArray, storedAs);
    QFETCH(QByteArray, servedType);
    QFETCH(bool, download);

    const OwnGateway gateway(m_fixture, {});
    QVERIFY(gateway.started());
    // The content is the same script in every row, so the type served can follow only from the
    // name: p.png comes back as image/png, x.html as plain bytes.
    const Reply upload = uploadStory(gateway.backend, fileName, "<script>alert(1)</script>");
    QCOMPARE(upload.status, status);
    if (status != 200)
        return;
    const QByteArray url = upload.json()[u"file_url"_s].toString().toUtf8();
    const QByteArray base = gateway.backend.url.toEncoded();
    QVERIFY2(url.startsWith(QByteArray(base + "/stories/files/")), url.constData());
    QVERIFY2(url.endsWith(storedAs), url.constData());
    // Cutting the base off the returned address leaves the path that send() takes.
    const Reply served = gateway.backend.send("GET", url.sliced(base.size()));
    QCOMPARE(served.status, 200);
    QCOMPARE(served.headers.value("content-type"), servedType);
    QCOMPARE(served.headers.value("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(served.headers.value("content-disposition"),
             download ? QByteArray("attachment") : QByteArray());
}

// Each signed-in user has a quota of their own; uploads without a session share one.
void TestLimits::storyQuotas()
{
    // Pieces of 2,000 bytes: without a session the second makes 4,000 and passes 3,000; a
    // signed-in user fits two (4,000) and fails on the third (6,000).
    const OwnGateway gateway(m_fixture, {u"--story-quota-bytes"_s, u"5000"_s,
                                         u"--anonymous-story-quota-bytes"_s, u"3000"_s});
    QVERIFY(gateway.started());
    const Backend& b = gateway.backend;
    const QByteArray piece(2000, 'x');
    const QByteArray ann = bearerFor(b, gwtest::uniqueName(u"ann-"_s));
    const QByteArray bob = bearerFor(b, gwtest::uniqueName(u"bob-"_s));

    QCOMPARE(uploadStory(b, "a.png", piece).status, 200);
    QCOMPARE(uploadStory(b, "a.png", piece).status, 429);
    QCOMPARE(uploadStory(b, "a.png", piece, ann).status, 200);
    QCOMPARE(uploadStory(b, "a.png", piece, ann).status, 200);
    QCOMPARE(uploadStory(b, "a.png", piece, ann).status, 429);
    // Bob's upload comes after both Ann's quota and the shared one are used up, so it shows that
    // his is counted apart.
    QCOMPARE(uploadStory(b, "a.png", piece, bob).status, 200);
}

// The log keeps under its cap: past it the file moves to FILE.1 and a new one starts.
void TestLimits::logFileRotates()
{
    QTemporaryDir logs;
    const QString log = logs.filePath(u"gateway.log"_s);
    {
        const OwnGateway gateway(m_fixture,
                                 {u"--log-file"_s, log, u"--log-max-bytes"_s, u"4000"_s});
        QVERIFY(gateway.started());
        // More than 20 logged bytes per request on average are enough to pass the cap of 4,000.
        // The block around the gateway ends its life before the sizes are read.
        for (int i = 0; i < 200; ++i)
            gateway.backend.send("GET", "/rest/v1/nowhere");
    }
    QVERIFY(QFileInfo(log).size() <= 4000);
    QVERIFY(QFileInfo(log + u".1"_s).size() > 0);
    QVERIFY(QFileInfo(log + u".1"_s).size() <= 4000);
    // Two files exactly, the current log and FILE.1: further rotations must not leave more behind.
    QCOMPARE(QDir(logs.path()).entryList(QDir::Files).size(), 2);
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
