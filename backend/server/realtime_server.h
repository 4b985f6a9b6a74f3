#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWebSocket;

// The realtime endpoint: Phoenix channels over websocket (serializers 1.0.0 and 2.0.0) with
// broadcast, presence and postgres_changes fed by the change outbox of 0900_realtime.sql.
// Changes reach a subscriber when its role may SELECT the table and, on tables with row-level
// security, the row, a deleted one as it was (checked per subscriber with its own claims,
// 1210_realtime_delete_checks.sql). A change that may end someone's access to a topic (a
// membership, a community's privacy or owner, a mini chat) has the topic's subscribers checked
// again (what the topic sends them and what they send wait meanwhile); those refused are closed,
// as are the channels of a session that is revoked. After the database connection is lost and comes
// back, changes committed meanwhile are read from the outbox, so none is missed.
class RealtimeServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QByteArray jwtSecret;
        QString pgConnInfo;
        int idleTimeoutMs = 60000;
        // Sockets one client address may open, and sockets that may act as one signed-in user.
        int maxSocketsPerAddress = 2000;
        int maxSocketsPerUser = 64;
        // Frames one client address's sockets may have read and not handled yet, together.
        qint64 maxInboundBytesPerAddress = 32 * 1024 * 1024;
        // Frames written to one client address's sockets and not taken by them yet, together.
        qint64 maxOutboundBytesPerAddress = 64 * 1024 * 1024;
    };

    explicit RealtimeServer(Options options, QObject* parent = nullptr);
    ~RealtimeServer() override;

    bool start(QString* error);            // opens its LISTEN connection
    void acceptSocket(QWebSocket* socket); // takes ownership; path already checked
    // Calls done once the server has acted on the change of that outbox id: it has been handed to
    // the subscribers (at once when it already has been), so that its access checks have begun
    // and hold the topics' frames; or, when that takes too long (the database connection is
    // lost), every subscriber of a topic whose access can end is checked again, held meanwhile.
    void afterChange(qint64 outboxId, std::function<void()> done);

    // test hooks
    // An empty topic means every socket; otherwise only sockets joined to that topic, so
    // tests sharing one backend do not disturb each other.
    void dropSockets(const QString& topic = {});
    void setHeartbeatPaused(bool paused, const QString& topic = {});
    void injectSystemError(const QString& topic, const QString& message);
    // Every database query of the server is sent this much later, as if the database were slow.
    void setDatabaseDelay(int ms);
    // Changes are read this much after their notification, as if the server were behind.
    void setChangeDelay(int ms);
    // Answers to sockets' access checks come back this much later, so that a change is read
    // while a check begun before it is still on its way.
    void setCheckAnswerDelay(int ms);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
