#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

Q_MOC_INCLUDE(<QLocalServer>)
Q_MOC_INCLUDE(<QLocalSocket>)

class QLocalServer;
class QLocalSocket;

namespace korvantis {

// Keeps one running program per user. The first instance listens on a local socket that only
// its user can reach; a later launch hands the link it was started with to that instance and
// exits, so links opened while the program runs reach it.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,     // no other instance runs: this one goes on and receives later links
        HandedOff, // the running instance took this launch's link: exit
        Failed,    // another instance holds the socket but did not answer: exit
    };

    // The default name is a socket in the user's runtime directory.
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultServerName();

    // Blocks for at most a few seconds while it asks for a running instance.
    Claim claim(const std::optional<QUrl>& link);

Q_SIGNALS:
    // A link a later launch handed over.
    void linkReceived(const QUrl& link);

private:
    Claim handOff(QLocalSocket& socket, const std::optional<QUrl>& link);
    void accept();
    void read(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

} // namespace korvantis
