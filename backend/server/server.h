#pragma once

#include "auth.h"
#include "config.h"
#include "db.h"
#include "functions.h"
#include "http.h"
#include "rest.h"
#include "storage.h"
#include "stories.h"

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocketServer>

class HttpConnection;
class RealtimeServer;

// The gateway: one HTTP listener on 127.0.0.1 routing to the backend's services. Sockets
// live on the main thread; requests run on a small pool of workers (each borrowing a
// database connection), so one slow request holds up only its own connection.
class Gateway : public QObject
{
    Q_OBJECT
public:
    explicit Gateway(Config config, QObject* parent = nullptr);
    ~Gateway() override;

    // Connects the realtime service and listens; returns the port or 0 with *error set.
    quint16 start(QString* error);

private:
    void acceptConnections();
    void serve(HttpConnection* connection, const HttpRequest& request);
    void respond(const QPointer<HttpConnection>& connection, HttpResponse response);
    HttpResponse dispatch(HttpRequest request);
    HttpResponse testHook(const HttpRequest& request);
    HttpResponse realtimeHook(const HttpRequest& request);
    void refuseConnection(QTcpSocket* socket); // 503 when the connection cap is reached
    void acceptWebSockets();

    Config m_config;
    db::Pool m_pool;
    RestService m_rest;
    AuthService m_auth;
    StorageService m_storage;
    FunctionsService m_functions;
    StoryWorker m_stories;
    RealtimeServer* m_realtime = nullptr;
    QTcpServer m_listener;
    QWebSocketServer m_websockets;
    BodyBudget m_bodyBudget;
    int m_connections = 0; // open HTTP connections (not websockets)
    QTimer m_trimTimer;    // hands freed heap back a moment after connections close
    QThreadPool m_workers; // last: waits for running requests before the services go
};
