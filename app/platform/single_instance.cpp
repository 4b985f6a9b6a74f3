#include "single_instance.h"

#include "utils/logging.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The exchange: the later launch sends its link's encoded form (or nothing) and a newline; the
// running instance answers "ok" and a newline once it has taken the link.
constexpr qsizetype MaxMessageBytes = 8 * 1024;
constexpr int TimeoutMs = 3000;
constexpr QByteArrayView Ack = "ok\n";

std::optional<QUrl> parseLink(QByteArrayView line)
{
    const QUrl url = QUrl::fromEncoded(line.trimmed().toByteArray(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    // The runtime directory belongs to the user alone (mode 0700), so no one else can take the
    // name or reach the socket.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(u"korvantis-communities.sock"_s);
}

SingleInstance::Claim SingleInstance::claim(const std::optional<QUrl>& link)
{
    // Two tries: a socket left by a program that crashed refuses connections and is removed
    // before listening; another launch may take the name between the two.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(TimeoutMs))
            return handOff(socket, link);

        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(m_serverName)) {
            connect(server, &QLocalServer::newConnection, this, &SingleInstance::accept);
            m_server = server;
            return Claim::First;
        }
        const auto error = server->serverError();
        delete server;
        if (error != QAbstractSocket::AddressInUseError)
            break;
        QLocalServer::removeServer(m_serverName);
    }
    // Without the socket the program still runs; later launches start their own.
    qCWarning(lcSingleInstance).noquote()
        << "cannot listen on" << m_serverName << "; links opened later start another instance";
    return Claim::First;
}

SingleInstance::Claim SingleInstance::handOff(QLocalSocket& socket, const std::optional<QUrl>& link)
{
    QByteArray message = link ? link->toEncoded() : QByteArray();
    message.append('\n');
    socket.write(message);
    QByteArray answer;
    while (answer.size() < Ack.size() && socket.waitForReadyRead(TimeoutMs))
        answer.append(socket.readAll());
    if (answer.startsWith(Ack))
        return Claim::HandedOff;
    qCWarning(lcSingleInstance).noquote()
        << "the running instance did not take the link:" << socket.errorString();
    return Claim::Failed;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxMessageBytes)
            socket->abort(); // not a launch's message
        return;
    }
    const QByteArray line = socket->readLine(MaxMessageBytes);
    socket->write(Ack.data(), Ack.size());
    socket->disconnectFromServer();
    if (line.trimmed().isEmpty())
        return; // a launch without a link
    if (const std::optional<QUrl> link = parseLink(line))
        Q_EMIT linkReceived(*link);
    else
        qCWarning(lcSingleInstance) << "ignored a handed-over link that does not parse";
}

} // namespace korvantis
