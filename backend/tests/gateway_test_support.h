#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

class QHostAddress;
class QTcpSocket;

// Talks to the fixture's local backend ($KORVANTIS_LOCALBACKEND_DIR/client.env) over plain
// HTTP and, for arranging rows, straight to its database as the owner.
namespace gwtest {

struct Reply
{
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QJsonValue json() const;
};

struct Backend
{
    QUrl url;
    QByteArray anonKey;
    QByteArray serviceKey;
    QByteArray jwtSecret;
    QByteArray idTokenSecret;
    QByteArray pgConnInfo;
    QUrl kycUrl; // the identity stand-in

    // The same backend with requests going to the identity stand-in.
    Backend identityStandin() const;

    // Fails the calling test (QSKIP is not an option: the fixture must be there).
    static Backend load();

    // method, path+query (already encoded, starting with /), body, extra headers. The anon
    // key goes in apikey and, unless headers say otherwise, in Authorization.
    Reply send(const QByteArray& method, const QByteArray& pathAndQuery,
               const QByteArray& body = {},
               const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;

    // The bytes of the request send() makes (keys included), on a connection that then closes.
    QByteArray request(const QByteArray& method, const QByteArray& pathAndQuery,
                       const QByteArray& body = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;
    // Sends each request on a connection of its own from the loopback address `client`
    // (127.0.0.2 and on stand for other machines), all written before any answer is read; the
    // answers in order (status 0 where none came).
    QList<Reply> sendFrom(const QHostAddress& client, const QList<QByteArray>& requests) const;

    // Runs SQL as the database owner; returns the error text (empty on success).
    QString sql(const QString& statement) const;
    // First column of the first row, or a null QString.
    QString sqlValue(const QString& statement) const;

    QByteArray token(const QJsonObject& claims) const; // signed with the backend's secret

    // Writes bytes as they stand on a fresh connection and reads `responses` whole responses
    // (by Content-Length). *closed tells whether the server then closed the connection
    // (waited for only when waitForClose).
    QList<Reply> raw(const QByteArray& bytes, int responses = 1, bool* closed = nullptr,
                     bool waitForClose = false) const;
};

// A gateway process of the test's own over the fixture's database, stopped when this goes. It
// connects with the fixture's pgConnInfo, so options given there (app.trust_client_ids) hold.
class OwnGateway
{
public:
    OwnGateway(const Backend& fixture, const QStringList& options);
    ~OwnGateway();
    OwnGateway(const OwnGateway&) = delete;
    OwnGateway& operator=(const OwnGateway&) = delete;

    bool running() const { return m_process.state() == QProcess::Running; }
    bool started() const { return backend.url.port() > 0 && running(); }

    Backend backend;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Reads one whole response (by Content-Length) from socket, keeping surplus bytes in buffer;
// nullopt when none arrives within timeoutMs or the connection ends first.
std::optional<Reply> readReply(QTcpSocket& socket, QByteArray& buffer, int timeoutMs = 20000);

QString uniqueName(const QString& prefix); // prefix + random hex, safe in SQL and e-mails

} // namespace gwtest
