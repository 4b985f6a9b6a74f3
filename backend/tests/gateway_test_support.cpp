/*
 * Gives tests their ways to reach a running backend. Backend::load() reads addresses and secrets
 * from the fixture's client.env. send() uses Qt's HTTP client, while raw() and sendFrom() write
 * given bytes to sockets and take the answers from readReply(); request() builds such bytes. sql()
 * and sqlValue() go round HTTP to the database. Each call opens its own connection. OwnGateway
 * starts another server process on the same database and points a copy of the Backend at its port.
 */
#include "gateway_test_support.h"

#include "jwt.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <libpq-fe.h>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace gwtest {

QJsonValue Reply::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return QJsonValue(QJsonValue::Undefined);
}

Backend Backend::load()
{
    Backend b;
    const QString dir = qEnvironmentVariable("KORVANTIS_LOCALBACKEND_DIR");
    QFile file(dir + u"/client.env"_s);
    if (dir.isEmpty() || !file.open(QIODevice::ReadOnly))
        qFatal("client.env not found; run under the ctest fixture (KORVANTIS_LOCALBACKEND_DIR)");
    QHash<QByteArray, QByteArray> env;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only the first '=' splits, so a value may hold more: KEY=ab= gives ab=. Blank lines and
        // lines with no name before the '=' are skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            env.insert(line.first(eq), line.sliced(eq + 1).trimmed());
    }
    b.url = QUrl(QString::fromUtf8(env.value("SUPABASE_URL")));
    b.anonKey = env.value("SUPABASE_ANON_KEY");
    b.serviceKey = env.value("SUPABASE_SERVICE_ROLE_KEY");
    b.jwtSecret = env.value("LOCALBACKEND_JWT_SECRET");
    b.idTokenSecret = env.value("LOCALBACKEND_ID_TOKEN_SECRET");
    b.pgConnInfo = "host=" + env.value("PGHOST") + " port=" + env.value("PGPORT") +
                   " dbname=" + env.value("PGDATABASE") + " user=" + env.value("PGUSER");
    b.kycUrl = QUrl(QString::fromUtf8(env.value("KYC_API_BASE_URL")));
    return b;
}

Backend Backend::identityStandin() const
{
    Backend b = *this;
    b.url = kycUrl;
    return b;
}

Reply Backend::send(const QByteArray& method, const QByteArray& pathAndQuery,
                    const QByteArray& body,
                    const QList<QPair<QByteArray, QByteArray>>& headers) const
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl::fromEncoded(url.toEncoded() + pathAndQuery));
    request.setRawHeader("apikey", anonKey);
    request.setRawHeader("Authorization", "Bearer " + anonKey);
    if (!body.isEmpty())
        request.setRawHeader("Content-Type", "application/json");
    // Set last: setRawHeader() replaces a header of the same name, which is how a test overrides
    // the anon key.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait after 20 seconds; if no response head has come by then, the status attribute
    // is unset and status becomes 0.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        out.headers.insert(name.toLower(), value);
    delete reply;
    return out;
}

QByteArray Backend::request(const QByteArray& method, const QByteArray& pathAndQuery,
                            const QByteArray& body,
                            const QList<QPair<QByteArray, QByteArray>>& headers) const
{
    QList<QPair<QByteArray, QByteArray>> all{{"apikey", anonKey},
                                             {"Authorization", "Bearer " + anonKey}};
    if (!body.isEmpty())
        all.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    for (const auto& header : headers) {
        // Unlike setRawHeader(), a list would keep both entries, so an earlier one of the same
        // name, in any letter case, is taken out first. Otherwise two Authorization headers would
        // be sent.
        const auto same = [&](const auto& h) {
            return h.first.compare(header.first, Qt::CaseInsensitive) == 0;
        };
        all.removeIf(same);
        all.append(header);
    }
    QByteArray bytes =
        method + ' ' + url.path().toUtf8() + pathAndQuery +
        " HTTP/1.1\r\nHost: " + url.authority().toUtf8() +
        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : all)
        bytes += name + ": " + value + "\r\n";
    return bytes + "\r\n" + body;
}

QList<Reply> Backend::sendFrom(const QHostAddress& client, const QList<QByteArray>& requests) const
{
    // The sockets stay open together until every request is written, so the requests can overlap
    // on the server. QTcpSocket cannot be moved, hence the pointers in a growing vector.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QByteArray& bytes : requests) {
        auto& socket = sockets.emplace_back(std::make_unique<QTcpSocket>());
        // A socket that cannot be bound stays unconnected and gives a default Reply below, so each
        // answer keeps the index of its request.
        if (!socket->bind(client))
            continue;
        socket->connectToHost(url.host(), static_cast<quint16>(url.port()));
        if (socket->waitForConnected(5000)) {
            socket->write(bytes);
            socket->flush(); // out now, not when this socket's answer is awaited
        }
    }
    QList<Reply> out;
    for (auto& socket : sockets) {
        QByteArray buffer;
        out.append(socket->state() == QAbstractSocket::ConnectedState
                       ? readReply(*socket, buffer).value_or(Reply())
                       : Reply());
    }
    return out;
}

QString Backend::sql(const QString& statement) const
{
    PGconn* conn = PQconnectdb(pgConnInfo.constData());
    // If the connection failed, PQexec() returns null, which PQresultStatus() reports as a fatal
    // error, so that case is answered with an error text too. The text belongs to conn and must be
    // copied before PQfinish().
    PGresult* result = PQexec(conn, statement.toUtf8().constData());
    const auto status = PQresultStatus(result);
    const QString error = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
                              ? QString()
                              : QString::fromUtf8(PQerrorMessage(conn));
    PQclear(result);
    PQfinish(conn);
    return error;
}

QString Backend::sqlValue(const QString& statement) const
{
    PGconn* conn = PQconnectdb(pgConnInfo.constData());
    PGresult* result = PQexec(conn, statement.toUtf8().constData());
    QString value;
    // PQgetvalue() gives an empty string for an SQL null, so PQgetisnull() is needed to keep the
    // two apart. A failed statement and an empty result also leave value null.
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 &&
        !PQgetisnull(result, 0, 0))
        value = QString::fromUtf8(PQgetvalue(result, 0, 0));
    PQclear(result);
    PQfinish(conn);
    return value;
}

QByteArray Backend::token(const QJsonObject& claims) const
{
    return jwt::signHs256(claims, jwtSecret);
}

QList<Reply> Backend::raw(const QByteArray& bytes, int responses, bool* closed,
                          bool waitForClose) const
{
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    QList<Reply> out;
    QByteArray buffer;
    while (out.size() < responses) {
        auto reply = readReply(socket, buffer);
        if (!reply)
            break;
        out.append(*reply);
    }
    if (closed) {
        if (waitForClose && socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(5000);
        *closed = socket.state() == QAbstractSocket::UnconnectedState;
    }
    return out;
}

OwnGateway::OwnGateway(const Backend& fixture, const QStringList& options)
{
    QFile secret(m_dir.filePath(u"jwt_secret"_s));
    if (!secret.open(QIODevice::WriteOnly) || secret.write(fixture.jwtSecret) < 0)
        return;
    secret.close();
    const QString portFile = m_dir.filePath(u"port"_s);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral(KORVANTIS_LOCALBACKEND_BIN),
                    QStringList{u"--pg"_s, QString::fromUtf8(fixture.pgConnInfo),
                                u"--jwt-secret-file"_s, secret.fileName(), u"--data-dir"_s,
                                m_dir.path(), u"--port"_s, u"0"_s, u"--port-file"_s, portFile} +
                        options);
    // Waits up to 300 times 100 ms, or 30 seconds. If the file never appears, the open below
    // fails, backend keeps its default URL with port -1, and started() is false.
    for (int i = 0; i < 300 && !QFile::exists(portFile); ++i)
        QTest::qWait(100);
    QFile port(portFile);
    if (!port.open(QIODevice::ReadOnly))
        return;
    backend = fixture;
    backend.url.setPort(port.readAll().trimmed().toInt());
}

OwnGateway::~OwnGateway()
{
    // Asks first and kills after 10 seconds. m_process is declared after m_dir and so destroyed
    // before it, which keeps the data directory in place until then.
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

std::optional<Reply> readReply(QTcpSocket& socket, QByteArray& buffer, int timeoutMs)
{
    while (true) {
        // The buffer is tried before the socket, since a whole response may be left over from the
        // last call; waiting for more bytes could then time out.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            Reply reply;
            const QList<QByteArray> lines = buffer.first(headEnd).split('\n');
            reply.status = lines.first().split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                reply.headers.insert(lines[i].first(colon).trimmed().toLower(),
                                     lines[i].sliced(colon + 1).trimmed());
            }
            const qsizetype length = reply.headers.value("content-length").toLongLong();
            // 4 is the length of the \r\n\r\n that ends the head. With headEnd 40 and length 5 the
            // response takes 49 bytes; what follows moves to the front for the next call. A
            // missing Content-Length counts as 0.
            if (buffer.size() >= headEnd + 4 + length) {
                reply.body = buffer.sliced(headEnd + 4, length);
                buffer.remove(0, headEnd + 4 + length);
                return reply;
            }
        }
        const bool more = socket.waitForReadyRead(timeoutMs);
        // Read even if the wait failed, since bytes may have come before the connection closed.
        // timeoutMs bounds each wait, not the whole response.
        const QByteArray received = socket.readAll();
        if (!more && received.isEmpty())
            return std::nullopt;
        buffer += received;
    }
}

QString uniqueName(const QString& prefix)
{
    // 64 random bits, at most 16 hex digits, make a clash in the shared database very unlikely.
    return prefix + QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace gwtest
