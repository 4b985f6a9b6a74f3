#pragma once

#include "auth.h"
#include "config.h"
#include "db.h"
#include "functions.h"
#include "http.h"
#include "rest.h"
#include "storage.h"

#include <QAbstractHttpServer>
#include <memory>

class RealtimeServer;

// The gateway: one HTTP listener on 127.0.0.1 routing to the backend's services.
class Gateway : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit Gateway(Config config, QObject* parent = nullptr);
    ~Gateway() override;

    // Connects the realtime service and listens; returns the port or 0 with *error set.
    quint16 start(QString* error);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    HttpResponse dispatch(HttpRequest& request);
    HttpResponse testHook(const HttpRequest& request);
    void acceptWebSockets();

    Config m_config;
    db::Pool m_pool;
    RestService m_rest;
    AuthService m_auth;
    StorageService m_storage;
    FunctionsService m_functions;
    RealtimeServer* m_realtime = nullptr;
};
