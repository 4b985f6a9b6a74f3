// Measures the realtime server under floods: the gateway's resident memory through presence
// records on many channels and through sockets that never read (and after they close), the
// delay from an insert to its change event with 1,000 signed-in subscribers, and what one
// signed-in peer pushing access tokens as fast as it can does to other people's joins and kicks,
// also from hundreds of sockets (past the cap of sockets per user) that try a private topic too;
// the token floods are driven by processes of their own (this program, run as "flooder"). Ends
// with 1 when a goal is missed (every other join answered within 0.5 s of the 960 sockets' flood).
// Usage: bench_realtime_floods <client.env> <gateway pid> [tokens|sockets]   (only that flood)
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> g_env;
qint64 g_pid = 0;
// Highest memory seen in the current flood. A flood sets it to the memory at its start, the
// samplers only raise it, and report() prints it.
qint64 g_peakKb = 0;

// Splits at the first '=' and skips lines without a name. A file that cannot be opened gives an
// empty map.
QHash<QString, QString> readEnv(const QString& path)
{
    QHash<QString, QString> env;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return env;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            env.insert(line.left(eq), line.mid(eq + 1));
    }
    return env;
}

// Reads the file in one go, because files under /proc report a size of 0 and cannot be walked with
// atEnd(). "VmRSS:   12345 kB" gives 12345, and a process that is gone gives -1, which main()
// checks once at the start.
qint64 rssKb()
{
    QFile file(u"/proc/%1/status"_s.arg(g_pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Waits with the event loop running. The sockets, timers and processes here only make progress
// while it runs, so waits must go through this function. A plain sleep would freeze the very
// traffic being measured.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests done() about every 5 ms, so times measured through it are that coarse. The last test comes
// after the time-out, so something that finishes at the final moment still counts as done.
template <typename Done> bool pumpUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        pump(5);
    return done();
}

// Builds a JWT signed with the backend's own secret, so tokens for made-up users need no sign-in
// request. It is valid for an hour, longer than the waits of a flood. The session claim is added
// only when a session id is given.
QString token(const QString& role, const QString& sub, const QString& session = {})
{
    // JWTs use the URL-safe base64 alphabet without padding, for the signature as well as for the
    // two JSON parts.
    constexpr auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QJsonObject header{{u"alg"_s, u"HS256"_s}, {u"typ"_s, u"JWT"_s}};
    QJsonObject claims{
        {u"role"_s, role}, {u"sub"_s, sub}, {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 3600}};
    if (!session.isEmpty())
        claims.insert(u"session_id"_s, session);
    const QByteArray input = QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(base64) +
                             '.' +
                             QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(base64);
    const QByteArray signature = QMessageAuthenticationCode::hash(
        input, g_env.value(u"LOCALBACKEND_JWT_SECRET"_s).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(input + '.' + signature.toBase64(base64));
}

// Host and port stay those of SUPABASE_URL, only scheme, path and query are replaced. With vsn
// 1.0.0 the messages are JSON objects with named keys, which is the form frame() builds.
QUrl socketUrl()
{
    QUrl url(g_env.value(u"SUPABASE_URL"_s));
    url.setScheme(u"ws"_s);
    url.setPath(u"/realtime/v1/websocket"_s);
    url.setQuery(u"apikey=%1&vsn=1.0.0"_s.arg(g_env.value(u"SUPABASE_ANON_KEY"_s)));
    return url;
}

// `ref` also serves as join_ref. The compact form has no spaces after colons, and presenceFlood()
// relies on that when it replaces the ref in the finished text.
QString frame(const QString& topic, const QString& event, const QJsonObject& payload, int ref)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"topic"_s, topic},
                                                       {u"event"_s, event},
                                                       {u"payload"_s, payload},
                                                       {u"ref"_s, QString::number(ref)},
                                                       {u"join_ref"_s, QString::number(ref)}})
                                 .toJson(QJsonDocument::Compact));
}

// A socket that counts the frames it receives and remembers when the last change event came.
struct Client
{
    QWebSocket socket;
    int frames = 0;
    // Wall-clock time in milliseconds, 0 until the first event, so it can be compared with a start
    // time taken from the same clock.
    qint64 lastChangeAt = 0;

    bool open()
    {
        // Connected before the socket opens, so that no frame is missed. The handler holds `this`,
        // so a Client must stay at its address, and the vectors below therefore keep them behind
        // unique_ptr.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            ++frames;
            // Both strings must occur, so a frame that merely names postgres_changes does not
            // count as an event.
            if (text.contains(u"\"postgres_changes\""_s) && text.contains(u"\"ids\""_s))
                lastChangeAt = QDateTime::currentMSecsSinceEpoch();
        });
        socket.open(socketUrl());
        return pumpUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                         10000);
    }
};

// A websocket whose reads stop after the handshake and the join.
struct Stalled
{
    QTcpSocket socket;

    bool openAndJoin(const QString& topic)
    {
        const QUrl url = socketUrl();
        socket.connectToHost(url.host(), quint16(url.port()));
        if (!socket.waitForConnected(5000))
            return false;
        // The handshake is written by hand over a plain TCP socket, because the flood needs
        // control over how much is read afterwards.
        socket.write("GET " + url.path().toUtf8() + '?' + url.query(QUrl::FullyEncoded).toUtf8() +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n");
        if (!socket.waitForReadyRead(5000))
            return false;
        socket.readAll();
        const QByteArray join =
            frame(topic, u"phx_join"_s, {{u"config"_s, QJsonObject{}}}, 1).toUtf8();
        // 0x81 marks a complete text frame. 0x80 | 126 sets the mask bit and announces a 16-bit
        // length, which fits payloads of 126 to 65535 bytes. slowReaderFlood()'s join has 138
        // bytes, so the length bytes are 0x00 and 0x8a. The four zero bytes are the mask, which
        // leaves the payload unchanged.
        QByteArray bytes(1, char(0x81));
        bytes.append(char(0x80 | 126))
            .append(char(join.size() >> 8))
            .append(char(join.size() & 0xff))
            .append(4, '\0')
            .append(join);
        socket.write(bytes);
        socket.waitForReadyRead(5000);
        socket.readAll();
        // From here on Qt takes at most 1 KB from the system. Once the kernel's buffers are full
        // too, the gateway can send no more, and whatever it still has for this socket waits on
        // its side.
        socket.setReadBufferSize(1024);
        return true;
    }
};

// Samples about every 20 ms and keeps the event loop running in between, so pending traffic goes
// on.
void sampleWhile(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        g_peakKb = std::max(g_peakKb, rssKb());
        pump(20);
    }
}

// Prints no line break, because the callers add their own figures to the same line.
void report(const char* name, qint64 before)
{
    std::printf("%s: before %lld MB, peak %lld MB", name, before / 1024, g_peakKb / 1024);
}

// 3 sockets, 100 channels each, each tracking a 1 MB presence record.
void presenceFlood()
{
    const qint64 before = rssKb();
    g_peakKb = before;
    std::vector<std::unique_ptr<Client>> clients;
    // Leaves 200 bytes for the JSON around the blob, which takes about 150, so the whole frame
    // stays just below 1 MiB.
    const QString meta(1024 * 1024 - 200, u'p');
    int accepted = 0;
    for (int c = 0; c < 3; ++c) {
        clients.push_back(std::make_unique<Client>());
        Client& client = *clients.back();
        if (!client.open())
            return;
        QObject::connect(
            &client.socket, &QWebSocket::textMessageReceived, [&accepted](const QString& text) {
                // Joins are answered with "ok" too. Only the track messages carry a ref starting
                // with "t", so this counts the records and not the joins.
                if (text.contains(u"\"status\":\"ok\""_s) && text.contains(u"\"ref\":\"t"_s))
                    ++accepted;
            });
        for (int i = 0; i < 100; ++i) {
            // The three sockets use the same 100 topics, so a channel can end up with three
            // records, and the gateway with about 300 MB in all.
            const QString topic = u"realtime:flood_presence_%1"_s.arg(i);
            client.socket.sendTextMessage(frame(
                topic, u"phx_join"_s,
                {{u"config"_s, QJsonObject{{u"presence"_s, QJsonObject{{u"enabled"_s, true}}}}}},
                i));
            // 45 ms apart makes at most about 22 joins a second, which stays below the allowance.
            pump(45); // the join allowance: 25 a second
            QJsonObject track{{u"type"_s, u"presence"_s},
                              {u"event"_s, u"track"_s},
                              {u"payload"_s, QJsonObject{{u"blob"_s, meta}}}};
            QString text = frame(topic, u"presence"_s, track, 0);
            // frame() only takes numbers, so the prefix is put in afterwards: "ref":"0" becomes
            // "ref":"t7" for channel 7. The search text starts with a quote, so it does not match
            // inside "join_ref".
            text.replace(u"\"ref\":\"0\""_s, u"\"ref\":\"t%1\""_s.arg(i));
            client.socket.sendTextMessage(text);
            g_peakKb = std::max(g_peakKb, rssKb());
        }
    }
    sampleWhile(3000);
    report("presence 1 MB x 100 channels x 3 sockets", before);
    std::printf(" (%d of 300 records accepted)", accepted);
    // Destroying the clients closes their sockets. The three seconds after it give the gateway
    // time to let go of the records before the last reading.
    clients.clear();
    sampleWhile(3000);
    std::printf(", after close %lld MB\n", rssKb() / 1024);
}

// Two sockets that never read, while a third floods their topic with 1 MB broadcasts.
void slowReaderFlood()
{
    const qint64 before = rssKb();
    g_peakKb = before;
    // A fresh topic for each run, so that no other subscriber can be on it.
    const QString topic = u"realtime:flood_slow_"_s + QUuid::createUuid().toString();
    Stalled first;
    Stalled second;
    if (!first.openAndJoin(topic) || !second.openAndJoin(topic))
        return;
    Client sender;
    if (!sender.open())
        return;
    sender.socket.sendTextMessage(frame(topic, u"phx_join"_s, {{u"config"_s, QJsonObject{}}}, 1));
    // Gives the sender's join time to be handled before the first broadcast on that channel.
    pump(200);
    const QString blob(1000 * 1000, u'b');
    const QString text = frame(topic, u"broadcast"_s,
                               {{u"type"_s, u"broadcast"_s},
                                {u"event"_s, u"flood"_s},
                                {u"payload"_s, QJsonObject{{u"blob"_s, blob}}}},
                               2);
    // 400 broadcasts of 1 MB for two sockets that take nothing would come to 800 MB if the gateway
    // queued them without a limit. The peak shows how much it does hold.
    for (int i = 0; i < 400; ++i) {
        sender.socket.sendTextMessage(text);
        // Hands the frame to the system at once, and the short pump lets the event loop send what
        // is left.
        sender.socket.flush();
        pump(2);
        g_peakKb = std::max(g_peakKb, rssKb());
    }
    sampleWhile(3000);
    report("two sockets that never read, 400 x 1 MB broadcasts", before);
    // abort() drops a connection without a closing handshake, so it does not wait for data the
    // stalled sockets would never read.
    first.socket.abort();
    second.socket.abort();
    sender.socket.abort();
    sampleWhile(3000);
    std::printf(", after close %lld MB\n", rssKb() / 1024);
}

// 1,000 signed-in subscribers of community_messages; latency of one watcher's events.
void manySubscribers(PGconn* db)
{
    const QString community = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString sender = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The community is new and its id goes into the filter below, so the subscribers hear only of
    // rows inserted here. It must exist before the messages that refer to it.
    const QByteArray setup =
        u"INSERT INTO public.communities (id, owner_id, name, slug, is_public) "
        "VALUES ('%1', '%2', 'Bench', '%1', true)"_s.arg(community, sender)
            .toUtf8();
    PQclear(PQexec(db, setup.constData()));
    const QJsonObject binding{{u"event"_s, u"INSERT"_s},
                              {u"schema"_s, u"public"_s},
                              {u"table"_s, u"community_messages"_s},
                              {u"filter"_s, QString(u"community_id=eq."_s + community)}};
    // The run with one subscriber is the baseline. What the second run adds to it is the cost of
    // the other 999.
    for (int subscribers : {1, 1000}) {
        std::vector<std::unique_ptr<Client>> clients;
        const qint64 before = rssKb();
        for (int i = 0; i < subscribers; ++i) {
            clients.push_back(std::make_unique<Client>());
            if (!clients.back()->open())
                return;
            // Each subscriber has its own topic, user id and token, so the gateway deals with that
            // many different users and not with one user many times over.
            const QString topic = u"realtime:bench_subscriber_%1"_s.arg(i);
            clients.back()->socket.sendTextMessage(frame(
                topic, u"phx_join"_s,
                {{u"config"_s, QJsonObject{{u"postgres_changes"_s, QJsonArray{binding}}}},
                 {u"access_token"_s,
                  token(u"authenticated"_s, QUuid::createUuid().toString(QUuid::WithoutBraces))}},
                1));
            if (i % 50 == 0)
                pump(10);
        }
        // Lets the joins finish, so that the first insert is not measured while subscriptions are
        // still being set up.
        pump(3000);
        std::vector<double> delays;
        for (int n = 0; n < 30; ++n) {
            Client& watcher = *clients.front();
            // Remembered before the insert. A changed value then means that a new event has
            // arrived, even if it came while PQexec() was blocking.
            const qint64 seen = watcher.lastChangeAt;
            const qint64 start = QDateTime::currentMSecsSinceEpoch();
            const QByteArray insert =
                u"INSERT INTO public.community_messages (community_id, sender_id, message_type, "
                "message_text) VALUES ('%1', '%2', 'text', 'bench %3')"_s.arg(community, sender)
                    .arg(n)
                    .toUtf8();
            PQclear(PQexec(db, insert.constData()));
            // An event that does not come within 10 s is left out of the delays, and the printed
            // count shows how many are missing.
            if (!pumpUntil([&] { return watcher.lastChangeAt != seen; }, 10000))
                continue;
            delays.push_back(double(watcher.lastChangeAt - start));
            // The pause also keeps two events out of the same millisecond, which the comparison
            // with `seen` could not tell apart.
            pump(50);
        }
        std::sort(delays.begin(), delays.end());
        // With all 30 delays the median is index 15 and the p95 is index 28, the second largest.
        // -1 stands for no events at all.
        const double median = delays.empty() ? -1 : delays[delays.size() / 2];
        const double p95 = delays.empty() ? -1 : delays[delays.size() * 95 / 100];
        std::printf("insert to event with %d signed-in subscribers: median %.0f ms, p95 %.0f ms "
                    "(%zu of 30 events), memory %lld -> %lld MB\n",
                    subscribers, median, p95, delays.size(), before / 1024, rssKb() / 1024);
        // The sockets close before the next round, so that its starting memory is not read while
        // they are still connected.
        clients.clear();
        pump(2000);
    }
    // The messages go first, because they refer to the community. PQexec() runs both statements as
    // one transaction.
    const QByteArray cleanup = u"DELETE FROM public.community_messages WHERE community_id = '%1'; "
                               "DELETE FROM public.communities WHERE id = '%1'"_s.arg(community)
                                   .toUtf8();
    PQclear(PQexec(db, cleanup.constData()));
}

// A socket that keeps the text frames it receives, to wait for an answer or an event.
struct Peer
{
    QWebSocket socket;
    // Frames are never removed, so heard() also finds ones that came before it was called.
    QStringList inbox;
    int nextRef = 1;

    bool open()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { inbox.append(text); });
        socket.open(socketUrl());
        return pumpUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                         10000);
    }
    bool heard(const QString& needle) const
    {
        return std::any_of(inbox.begin(), inbox.end(),
                           [&needle](const QString& text) { return text.contains(needle); });
    }
    // Joins with the token; the milliseconds until it was accepted, or -1.
    qint64 join(const QString& topic, const QString& accessToken)
    {
        // A fresh number for each join, so that its answer cannot be mistaken for that of an
        // earlier one on the same socket.
        const int ref = nextRef++;
        socket.sendTextMessage(
            frame(topic, u"phx_join"_s,
                  {{u"config"_s, QJsonObject{}}, {u"access_token"_s, accessToken}}, ref));
        // The closing quote belongs to the pattern: ref 1 must not match the answer to ref 12.
        const QString ofJoin = u"\"ref\":\"%1\""_s.arg(ref);
        QElapsedTimer timer;
        timer.start();
        // Searches again on each call, because the inbox grows while the event loop runs and an
        // iterator kept from before could be invalid.
        const auto answer = [&] {
            return std::find_if(inbox.begin(), inbox.end(), [&ofJoin](const QString& text) {
                return text.contains(u"phx_reply"_s) && text.contains(ofJoin);
            });
        };
        if (!pumpUntil([&] { return answer() != inbox.end(); }, 20000))
            return -1;
        // A refusal and a missing answer both give -1. The time does not include opening the
        // socket, only the join itself.
        return answer()->contains(u"\"status\":\"ok\""_s) ? timer.elapsed() : -1;
    }
};

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void exec(PGconn* db, const QString& sql)
{
    PQclear(PQexec(db, sql.toUtf8().constData()));
}

// A user with a profile of the same id and a live session; returns its token.
QString signedInUser(PGconn* db, const QString& id)
{
    exec(db, u"INSERT INTO auth.users (id, email) VALUES ('%1', 'bench-%1@example.com'); "
             "INSERT INTO public.profiles (id) VALUES ('%1')"_s.arg(id));
    // The same session id goes into the table and into the token, so the token names a session
    // that exists in the database.
    const QString session = uuid();
    exec(db, u"INSERT INTO auth.sessions (id, user_id) VALUES ('%1', '%2')"_s.arg(session, id));
    return token(u"authenticated"_s, id, session);
}

// Takes a copy, so that sorting leaves the caller's order alone. For an even count it picks the
// upper of the two middle values: 3, 5, 9, 20 gives 9.
QString median(std::vector<qint64> values)
{
    if (values.empty())
        return u"-"_s;
    std::sort(values.begin(), values.end());
    return u"median %1 ms, max %2 ms"_s.arg(values[values.size() / 2]).arg(values.back());
}

// How one flooding process is told what to do (argv after "flooder"; the token comes in the
// environment): sockets, channels' topics (comma-separated), pushes per socket per tick, the
// private topic each socket tries ten times a second (or "-"), and the number of its first socket
// among all flooders'.
constexpr int kFloodMs = 8000;
// 960 sockets are thus driven by 4 processes, while 50 sockets need only one.
constexpr int kSocketsPerFlooder = 240;
constexpr auto kFlooderToken = "BENCH_FLOODER_TOKEN";
// Flood sockets come from 127.0.1.x, this many from each address: the gateway's bounds per
// address then do not cut the flood short, and none shares the address of the joins measured.
constexpr int kSocketsPerAddress = 16;

// A websocket over a bare TCP socket bound to a loopback address of its own choosing, which
// counts the frames it receives and keeps none.
struct FloodPeer
{
    QTcpSocket socket;
    // Bytes received but not yet consumed: first the handshake's answer, later the start of a
    // frame whose rest has not arrived.
    QByteArray unparsed;
    int frames = 0;

    bool open(const QHostAddress& from)
    {
        const QUrl url = socketUrl();
        // Binding before connecting sets the source address that the gateway sees.
        if (!socket.bind(from))
            return false;
        socket.connectToHost(url.host(), quint16(url.port()));
        if (!pumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000))
            return false;
        socket.write("GET " + url.path().toUtf8() + '?' + url.query(QUrl::FullyEncoded).toUtf8() +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n");
        if (!pumpUntil(
                [&] {
                    unparsed += socket.readAll();
                    return unparsed.contains("\r\n\r\n");
                },
                10000) ||
            !unparsed.startsWith("HTTP/1.1 101"))
            return false;
        // Removes only the HTTP head. Bytes behind it may already belong to the first frame and
        // must be kept.
        unparsed.remove(0, unparsed.indexOf("\r\n\r\n") + 4);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        // Called once by hand, because bytes that arrived together with the head have already been
        // taken from the socket and will raise no further readyRead.
        read();
        return true;
    }

    // One masked text frame (a zero mask leaves the payload as it is).
    void send(const QString& text)
    {
        const QByteArray payload = text.toUtf8();
        QByteArray bytes(1, char(0x81));
        // Lengths below 126 fit into the second byte. Longer ones need the 16-bit form, where 300
        // becomes 0x01 0x2c. A payload has to stay below 65536 bytes, as there is no branch for
        // the 64-bit form.
        if (payload.size() < 126) {
            bytes.append(char(0x80 | payload.size()));
        } else {
            bytes.append(char(0x80 | 126))
                .append(char(payload.size() >> 8))
                .append(char(payload.size() & 0xff));
        }
        socket.write(bytes.append(4, '\0').append(payload));
    }

    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }

private:
    // Counts the complete frames in the buffer and leaves an incomplete one for the next call.
    // Frames from a server carry no mask, so the header has 2, 4 or 10 bytes. For example, 0x81
    // 0x7e 0x01 0x2c means a header of 4 and a length of 300, so nothing is counted before 304
    // bytes are there.
    void read()
    {
        unparsed += socket.readAll();
        for (;;) {
            if (unparsed.size() < 2)
                return;
            qint64 length = quint8(unparsed[1]) & 0x7f;
            qsizetype header = 2;
            if (length == 126) {
                header = 4;
                if (unparsed.size() < header)
                    return;
                length = (quint8(unparsed[2]) << 8) | quint8(unparsed[3]);
            } else if (length == 127) {
                header = 10;
                if (unparsed.size() < header)
                    return;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | quint8(unparsed[i]);
            }
            if (unparsed.size() < header + length)
                return;
            ++frames;
            unparsed.remove(0, header + length);
        }
    }
};

// A flooding process: opens its sockets, joins their channels, says "ready", and on "go" (a line
// on stdin) pushes its token for 8 s, then says how many pushes it made and ends. The flood runs
// apart from the process that measures, so that driving hundreds of sockets does not delay the
// measure's own reads.
int flooder(const QStringList& args)
{
    const int sockets = args.value(0).toInt();
    const QStringList floodTopics = args.value(1).split(u',');
    const int pushesPerTick = args.value(2).toInt();
    const QString privateTopic = args.value(3) == u"-"_s ? QString() : args.value(3);
    const int first = args.value(4).toInt();
    const QString flooderToken = qEnvironmentVariable(kFlooderToken);
    const auto channels = int(floodTopics.size());
    std::vector<std::unique_ptr<FloodPeer>> peers;
    for (int i = 0; i < sockets; ++i) {
        peers.push_back(std::make_unique<FloodPeer>());
        // `first` continues the numbering across processes, so that they do not reuse each other's
        // addresses. The process that starts at socket 240 begins with a last part of 1 + 240 / 16
        // = 16, and 960 sockets spread over 60 addresses.
        const quint32 from =
            (127u << 24) | (1u << 8) | quint32(1 + (first + i) / kSocketsPerAddress);
        if (!peers.back()->open(QHostAddress(from)))
            return 1;
        for (const QString& floodTopic : floodTopics)
            peers.back()->send(
                frame(floodTopic, u"phx_join"_s,
                      {{u"config"_s, QJsonObject{}}, {u"access_token"_s, flooderToken}}, 0));
    }
    // Takes one frame per join as the sign that the joins were answered. FloodPeer keeps no text,
    // so it does not matter here what the answers say.
    if (!pumpUntil(
            [&] {
                return std::all_of(peers.begin(), peers.end(),
                                   [&](auto& peer) { return peer->frames >= channels; });
            },
            60000))
        return 1;
    // The parent waits for this line. Stdout is a pipe here and therefore buffered, so without the
    // flush the line would stay in this process.
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier go(0, QSocketNotifier::Read);
    bool started = false;
    QObject::connect(&go, &QSocketNotifier::activated, [&] {
        // The line is never read, so the notifier would otherwise keep firing for the same input.
        go.setEnabled(false);
        started = true;
    });
    if (!pumpUntil([&] { return started; }, 120000))
        return 1;

    int pushes = 0;
    int ticks = 0;
    QElapsedTimer flooding;
    QTimer flood;
    flood.setInterval(10);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        // Checked at each tick, so the timer ends the flood itself, and the wait below sees that
        // it is no longer active.
        if (flooding.elapsed() >= kFloodMs) {
            flood.stop();
            return;
        }
        // A tick lasts 10 ms, so every tenth one gives ten joins a second, the first of them right
        // away.
        const bool joinNow = !privateTopic.isEmpty() && ticks++ % 10 == 0;
        for (auto& peer : peers) {
            if (joinNow)
                peer->send(frame(privateTopic, u"phx_join"_s,
                                 {{u"config"_s, QJsonObject{}}, {u"access_token"_s, flooderToken}},
                                 0));
            for (int i = 0; i < pushesPerTick; ++i) {
                // The counter runs on across the sockets, which spreads the pushes over the
                // topics: in the first tick, 50 sockets with 40 channels take topics 0 to 39 and
                // then 0 to 9.
                const QString& floodTopic = floodTopics.at(pushes++ % channels);
                peer->send(
                    frame(floodTopic, u"access_token"_s, {{u"access_token"_s, flooderToken}}, 1));
            }
        }
    });
    flooding.start();
    flood.start();
    // The extra 5 s allow for ticks that come late because sending to many sockets takes longer
    // than 10 ms.
    pumpUntil([&] { return !flood.isActive(); }, kFloodMs + 5000);
    const auto closed =
        std::count_if(peers.begin(), peers.end(), [](auto& peer) { return !peer->isOpen(); });
    // tokenFlood() picks the numbers out by the position of the words, so this format and its
    // parser must change together.
    std::printf("pushes %d closed %d\n", pushes, int(closed));
    std::fflush(stdout);
    return 0;
}

// The flooding processes for `sockets` sockets; each has said "ready" when this returns true.
bool startFlooders(std::vector<std::unique_ptr<QProcess>>& flooders, int sockets,
                   const QStringList& floodTopics, int pushesPerTick, const QString& privateTopic,
                   const QString& flooderToken, const QString& envPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFlooderToken), flooderToken);
    // For 960 sockets `first` takes the values 0, 240, 480 and 720. The last process gets only
    // what remains.
    for (int first = 0; first < sockets; first += kSocketsPerFlooder) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        // Errors of the children appear on this program's stderr, while their stdout stays a pipe
        // for the "ready" and "pushes" lines.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The order of the arguments is fixed by main(), which drops everything up to "flooder",
        // and by flooder(), which reads the rest by position.
        process->start(QCoreApplication::applicationFilePath(),
                       {envPath, QString::number(g_pid), u"flooder"_s,
                        QString::number(std::min(kSocketsPerFlooder, sockets - first)),
                        floodTopics.join(u','), QString::number(pushesPerTick),
                        privateTopic.isEmpty() ? u"-"_s : privateTopic, QString::number(first)});
        // The caller's vector owns the process even when this function returns false. Destroying a
        // QProcess kills a process that is still running, so a failed setup leaves none behind.
        flooders.push_back(std::move(process));
    }
    return pumpUntil(
        [&] {
            // The "ready" line is only detected here and stays in the buffer until tokenFlood()
            // reads it.
            return std::all_of(flooders.begin(), flooders.end(), [](auto& process) {
                return process->state() == QProcess::Running && process->canReadLine();
            });
        },
        120000);
}

// Signed-in peers, driven by processes of their own, push their tokens for 8 s, `pushesPerTick`
// frames each every 10 ms spread over their `channels` channels (the first on an open
// community's topic); with `privateJoins`, each also joins a private community's topic ten times
// a second (and is refused). Meanwhile others join a private community's topic, and an owner
// removes a member of another private community three times: how long the answer takes, whether
// the member still hears a copy the owner sends right after it, and when the member's channel
// closes. With `joinGoalMs`, every join must be answered within it.
bool tokenFlood(PGconn* db, const QString& envPath, const char* name, int sockets, int channels,
                int pushesPerTick, bool privateJoins = false, qint64 joinGoalMs = 0)
{
    const QString owner = uuid(), member = uuid(), joiner = uuid(), flooder = uuid();
    const QString ownerToken = signedInUser(db, owner);
    const QString memberToken = signedInUser(db, member);
    const QString joinerToken = signedInUser(db, joiner);
    const QString flooderToken = signedInUser(db, flooder);
    // The flooder is a member of none of these, which is why its joins of the private topic are
    // refused. The joiner is an active member of the community it joins, and kickRound() adds the
    // member to the other private one.
    const QString open = uuid(), kick = uuid(), join = uuid();
    exec(db, u"INSERT INTO public.communities (id, owner_id, name, slug, is_public) VALUES "
             "('%1', '%4', 'Open', '%1', true), ('%2', '%4', 'Kick', '%2', false), "
             "('%3', '%4', 'Join', '%3', false); "
             "INSERT INTO public.community_members (community_id, user_id, role, status) "
             "VALUES ('%3', '%5', 'member', 'active')"_s.arg(open, kick, join, owner, joiner));
    const auto topic = [](const QString& community) -> QString {
        return u"realtime:community_messages_"_s + community;
    };
    // Called on the failed setup as well as at the end, so that the made-up communities and users
    // do not stay in the database.
    const auto cleanUp = [&] {
        exec(db, u"DELETE FROM public.communities WHERE id IN ('%1', '%2', '%3')"_s.arg(open, kick,
                                                                                        join));
        for (const QString& id : {owner, member, joiner, flooder})
            exec(db, u"DELETE FROM public.profiles WHERE id = '%1'; "
                     "DELETE FROM auth.users WHERE id = '%1'"_s.arg(id));
    };
    QStringList floodTopics{topic(open)};
    for (int i = 1; i < channels; ++i)
        floodTopics.append(u"realtime:bench_flood_%1"_s.arg(i));
    QNetworkAccessManager http;
    Peer ownerPeer;
    std::vector<std::unique_ptr<QProcess>> flooders;
    // The owner joins before the flood, so that its broadcasts need no join of their own later.
    // The flooders are connected by now but stay quiet until "go", so the figures at rest already
    // include their open sockets.
    if (!ownerPeer.open() || ownerPeer.join(topic(kick), ownerToken) < 0 ||
        !startFlooders(flooders, sockets, floodTopics, pushesPerTick,
                       privateJoins ? topic(join) : QString(), flooderToken, envPath)) {
        std::printf("%s: could not set up\n", name);
        cleanUp();
        return false;
    }

    std::vector<qint64> joins, answers, closes;
    // Kept apart from `joins`, because report() empties that list and the goal is judged only at
    // the end.
    qint64 slowestJoin = 0;
    int joinsRefused = 0, heard = 0, rounds = 0;
    const auto measureJoins = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // A new connection for each join. One that cannot be opened counts as unanswered.
            Peer peer;
            const qint64 ms = peer.open() ? peer.join(topic(join), joinerToken) : -1;
            if (ms < 0) {
                ++joinsRefused;
            } else {
                joins.push_back(ms);
                slowestJoin = std::max(slowestJoin, ms);
            }
            pump(100);
        }
    };
    const auto kickRound = [&] {
        // The round before removed the member, so the membership is made anew each time.
        exec(db, u"DELETE FROM public.community_members WHERE community_id = '%1'; "
                 "INSERT INTO public.community_members (community_id, user_id, role, status) "
                 "VALUES ('%1', '%2', 'member', 'active')"_s.arg(kick, member));
        Peer memberPeer;
        // Without a joined member there is nothing to observe, so the round is not counted.
        if (!memberPeer.open() || memberPeer.join(topic(kick), memberToken) < 0)
            return;
        QNetworkRequest request(
            QUrl(g_env.value(u"SUPABASE_URL"_s) + u"/rest/v1/rpc/community_remove_member"_s));
        request.setRawHeader("apikey", g_env.value(u"SUPABASE_ANON_KEY"_s).toUtf8());
        request.setRawHeader("Authorization", "Bearer " + ownerToken.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QNetworkReply> reply(http.post(
            request,
            QJsonDocument(QJsonObject{{u"p_community_id"_s, kick}, {u"p_user_id"_s, member}})
                .toJson(QJsonDocument::Compact)));
        pumpUntil([&] { return reply->isFinished(); }, 30000);
        answers.push_back(timer.elapsed());
        // Restarted, so that the closing of the channel is timed from the answer and not from the
        // request.
        timer.restart();
        // A unique id inside the broadcast, by which exactly this copy can be found in the
        // member's inbox.
        const QString marker = uuid();
        ownerPeer.socket.sendTextMessage(frame(topic(kick), u"broadcast"_s,
                                               {{u"type"_s, u"broadcast"_s},
                                                {u"event"_s, u"new_message"_s},
                                                {u"payload"_s, QJsonObject{{u"id"_s, marker}}}},
                                               0));
        if (pumpUntil([&] { return memberPeer.heard(u"phx_close"_s); }, 20000))
            closes.push_back(timer.elapsed());
        // Allows for a copy that arrives after the channel's closing before it is judged as not
        // heard.
        pump(300);
        heard += memberPeer.heard(marker) ? 1 : 0;
        ++rounds;
    };
    // Prints the figures gathered since its last call and resets them, so that the phases do not
    // mix. Inside this function the name hides the report() above, which prints memory.
    const auto report = [&](const char* phase) {
        std::printf("%s, %s: joins %s (%d refused or unanswered); kick answered %s, channel "
                    "closed %s after it, copy after the answer heard in %d of %d\n",
                    name, phase, qPrintable(median(joins)), joinsRefused,
                    qPrintable(median(answers)), qPrintable(median(closes)), heard, rounds);
        joins.clear();
        answers.clear();
        closes.clear();
        joinsRefused = heard = rounds = 0;
    };

    measureJoins(5);
    kickRound();
    report("at rest");

    const qint64 before = rssKb();
    g_peakKb = before;
    // Fires whenever pump() runs the event loop, so the memory is also sampled while joins and
    // kicks wait for their answers.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [] { g_peakKb = std::max(g_peakKb, rssKb()); });
    sampler.start(20);
    for (auto& process : flooders) {
        // Takes the "ready" line out of the buffer before the flood is started.
        process->readLine();
        process->write("go\n");
    }
    const auto flooding = [&] {
        return std::any_of(flooders.begin(), flooders.end(),
                           [](auto& process) { return process->state() != QProcess::NotRunning; });
    };
    // The joins at rest must not count towards the goal.
    slowestJoin = 0;
    for (int round = 0; round < 3 && flooding(); ++round) {
        measureJoins(5);
        kickRound();
    }
    // Goes on joining until the last flooder has ended, so that the tail of the flood is measured
    // as well.
    while (flooding())
        measureJoins(1);
    sampler.stop();
    // Saved now, because the next report() sets the counter back to 0.
    const int floodJoinsRefused = joinsRefused;
    int pushes = 0, closed = 0;
    for (auto& process : flooders) {
        // "pushes 36000 closed 0" splits into four words, with the numbers one and three places
        // after "pushes". A process that ended without this line adds nothing.
        const QList<QByteArray> out = process->readAll().simplified().split(' ');
        const qsizetype at = out.indexOf("pushes");
        if (at >= 0 && at + 3 < out.size()) {
            pushes += out.at(at + 1).toInt();
            closed += out.at(at + 3).toInt();
        }
    }
    std::printf("%s: %d pushes in 8 s from %zu processes (%d of %d sockets closed by the "
                "gateway), gateway memory %lld -> peak %lld MB\n",
                name, pushes, flooders.size(), closed, sockets, before / 1024, g_peakKb / 1024);
    report("while flooding (and after, for what waited on it)");
    measureJoins(5);
    report("right after");
    flooders.clear();
    sampleWhile(3000);
    std::printf("%s: gateway memory 3 s after %lld MB\n", name, rssKb() / 1024);
    cleanUp();
    // Without a goal the result is always true, so such a run can make the program fail only when
    // it cannot be set up.
    if (joinGoalMs <= 0)
        return true;
    // Refused joins are checked separately, because they leave no time in `slowestJoin`.
    const bool met = floodJoinsRefused == 0 && slowestJoin < joinGoalMs;
    std::printf("%s: goal, every join during the flood answered under %lld ms: %s (slowest %lld "
                "ms, %d refused or unanswered)\n",
                name, joinGoalMs, met ? "met" : "MISSED", slowestJoin, floodJoinsRefused);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_realtime_floods <client.env> <gateway pid> [tokens|sockets]\n");
        return 2;
    }
    const QString envPath = QString::fromLocal8Bit(argv[1]);
    g_env = readEnv(envPath);
    g_pid = QByteArray(argv[2]).toLongLong();
    const QByteArray only = argc < 4 ? QByteArray() : QByteArray(argv[3]);
    // Skips the program name, the env file, the pid and the word itself. This comes before the
    // database is opened, so the flooding processes never connect to it.
    if (only == "flooder")
        return flooder(app.arguments().mid(4));
    const QByteArray connInfo = u"host='%1' port='%2' dbname='%3' user='%4'"_s
                                    .arg(g_env.value(u"PGHOST"_s), g_env.value(u"PGPORT"_s),
                                         g_env.value(u"PGDATABASE"_s), g_env.value(u"PGUSER"_s))
                                    .toUtf8();
    PGconn* db = PQconnectdb(connInfo.constData());
    // A memory reading below 0 means that the given pid has no readable status, so the floods
    // would have nothing to measure.
    if (PQstatus(db) != CONNECTION_OK || rssKb() < 0) {
        std::fprintf(stderr, "cannot reach the database or the gateway process\n");
        return 1;
    }
    std::printf("gateway at start: %lld MB\n", rssKb() / 1024);
    bool met = true;
    if (only.isEmpty()) {
        presenceFlood();
        slowReaderFlood();
        manySubscribers(db);
    }
    if (only.isEmpty() || only == "tokens") {
        // 45 pushes per 10 ms tick aim at 4,500 a second, or 36,000 over the 8 s. The call stands
        // before `&& met`, so that the flood still runs after an earlier one has failed.
        met = tokenFlood(db, envPath, "token flood, 1 socket", 1, 1, 45) && met;
        // Each socket's pushes past its rate are refused: many sockets with many channels each
        // keep the most checks waiting.
        met = tokenFlood(db, envPath, "token flood, 50 sockets x 40 channels", 50, 40, 1) && met;
    }
    // One user's sockets, far past the cap of sockets per user: everyone else's joins are
    // answered within half a second all the same.
    if (only.isEmpty() || only == "sockets")
        met = tokenFlood(db, envPath, "token flood, one user's 960 sockets x 2 channels", 960, 2, 1,
                         true, 500) &&
              met;
    // Closed last, because the floods use the connection for their setup and their clean-up.
    PQfinish(db);
    return met ? 0 : 1;
}
