#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

struct HttpRequest;

struct Config
{
    quint16 port = 0;
    QString portFile; // written once the server listens, holding the chosen port
    QByteArray pgConnInfo;
    QByteArray jwtSecret;
    QString dataDir; // storage objects live under DATA/storage
    bool testHooks = false;
    int accessTokenTtlSecs = 3600;
    QByteArray idTokenSecret; // HS256 secret of the accepted test ID-token issuer; empty = off
    qint64 maxBodyBytes = 50 * 1024 * 1024;
    qint64 maxBufferedBodyBytes = 128 * 1024 * 1024; // all connections' bodies at once
    int maxConnections = 1024;                       // open HTTP connections; 503 beyond
    int headerTimeoutMs = 10000;                     // a request head must arrive within this
    int httpIdleTimeoutMs = 60000;                   // silent HTTP connections are closed
    qint64 maxFunctionBodyBytes = 1024 * 1024;
    qint64 maxStoryBytes = 40 * 1024 * 1024; // one file sent to the story-upload worker
    // Story bytes one signed-in user, and all anonymous uploads together, may store per window.
    qint64 storyQuotaBytes = 400 * 1024 * 1024;
    qint64 anonymousStoryQuotaBytes = 200 * 1024 * 1024;
    int storyQuotaWindowSecs = 600;
    QString publicUrl; // where clients reach the gateway; set from the port once listening
    int functionCallsKept = 1000; // recorded function calls; the oldest go first
    int otpSendLimit = 5;         // codes per address within rateWindowSecs
    int otpVerifyLimit = 5;       // wrong tries that end an e-mail code
    int rateWindowSecs = 600;
    int otpTtlSecs = 3600;
    int realtimeIdleTimeoutMs = 60000;
    int realtimeSocketsPerAddress = 2000; // websockets one client address may open
    int realtimeSocketsPerUser = 64;      // websockets that may act as one signed-in user
};

// Who is calling, from the verified JWT in Authorization (or apikey).
struct Caller
{
    QString role; // anon, authenticated or service_role
    QJsonObject claims;
    QByteArray claimsJson() const;
};

// Verifies the caller's JWT. On failure returns nullopt and a reason that is safe to show.
std::optional<Caller> authenticate(const HttpRequest& request, const QByteArray& secret,
                                   QString* error);
