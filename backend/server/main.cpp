/*
 * Turns the command line into a Config, starts the gateway with it and runs the event loop.
 * Secrets and numbers are checked before anything is started, and a bad value ends the process
 * with status 2; a gateway that cannot start, or a port file that cannot be written, ends it with
 * 1. The log file is opened between those two stages, so complaints about options go to the
 * default message output and gateway messages go to the file. The port is published only once the
 * gateway is listening.
 */
#include "log_file.h"
#include "server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the file's content without surrounding whitespace, or nullopt with the reason in *error,
// which must not be null here.
std::optional<QByteArray> readSecret(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot read %1"_s.arg(path);
        return std::nullopt;
    }
    // Trimming keeps a final newline from becoming part of the key. The length is checked
    // afterwards, so 15 characters and a newline, 16 bytes on disk, are refused.
    const QByteArray secret = file.readAll().trimmed();
    if (secret.size() < 16) {
        *error = u"the secret in %1 is shorter than 16 bytes"_s.arg(path);
        return std::nullopt;
    }
    return secret;
}

} // namespace

int main(int argc, char* argv[])
{
#if defined(__GLIBC__)
    // Request and response bodies are large and short-lived: a fixed threshold keeps them in
    // their own mappings, returned to the system when freed, instead of growing the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Has to exist before the parser processes its arguments and before the event loop is run at
    // the end.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvantis-localbackend"_s);

    // Defaults are given as text because they pass through the same parsing and checks as values
    // typed by the user.
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Local stand-in for the hosted backend"_s);
    parser.addHelpOption();
    const QCommandLineOption port(u"port"_s, u"TCP port on 127.0.0.1 (0 picks a free one)"_s,
                                  u"n"_s, u"0"_s);
    const QCommandLineOption portFile(u"port-file"_s, u"Write the listening port here"_s,
                                      u"path"_s);
    const QCommandLineOption pg(u"pg"_s, u"libpq connection string"_s, u"conninfo"_s);
    const QCommandLineOption secretFile(u"jwt-secret-file"_s, u"HS256 signing secret"_s, u"path"_s);
    const QCommandLineOption dataDir(u"data-dir"_s, u"Directory for stored objects"_s, u"path"_s);
    const QCommandLineOption testHooks(u"test-hooks"_s, u"Serve the /__test hooks"_s);
    const QCommandLineOption ttl(u"access-token-ttl"_s, u"Access token lifetime in seconds"_s,
                                 u"s"_s, u"3600"_s);
    const QCommandLineOption idSecret(u"id-token-secret-file"_s,
                                      u"Accept Google ID tokens signed (HS256) with this secret"_s,
                                      u"path"_s);
    // The default is 52428800 bytes, the same 50 MiB that HttpLimits starts with.
    const QCommandLineOption maxBody(u"max-body-bytes"_s, u"Largest accepted request body"_s,
                                     u"n"_s, QString::number(50 * 1024 * 1024));
    // At 40 MiB the default stays below the 50 MiB default for a whole request body; raising it
    // past that needs max-body-bytes raised as well.
    const QCommandLineOption maxStory(u"max-story-bytes"_s,
                                      u"Largest file the story-upload worker keeps"_s, u"n"_s,
                                      QString::number(40 * 1024 * 1024));
    const QCommandLineOption sendLimit(u"otp-send-limit"_s, u"Codes per address per window"_s,
                                       u"n"_s, u"5"_s);
    const QCommandLineOption verifyLimit(u"otp-verify-limit"_s,
                                         u"Wrong tries that end an e-mail code"_s, u"n"_s, u"5"_s);
    const QCommandLineOption window(u"rate-window"_s, u"Rate limit window in seconds"_s, u"s"_s,
                                    u"600"_s);
    const QCommandLineOption idle(u"realtime-idle-timeout-ms"_s,
                                  u"Drop silent websockets after this long"_s, u"ms"_s, u"60000"_s);
    const QCommandLineOption socketsPerAddress(u"realtime-sockets-per-address"_s,
                                               u"Websockets one client address may open"_s, u"n"_s,
                                               u"2000"_s);
    const QCommandLineOption socketsPerUser(u"realtime-sockets-per-user"_s,
                                            u"Websockets that may act as one signed-in user"_s,
                                            u"n"_s, u"64"_s);
    // By default two bodies of the full 50 MiB fit into these 128 MiB together, but a third does
    // not.
    const QCommandLineOption maxBuffered(u"max-buffered-body-bytes"_s,
                                         u"Request body bytes held at once, all connections"_s,
                                         u"n"_s, QString::number(128 * 1024 * 1024));
    const QCommandLineOption maxConnections(u"max-connections"_s, u"Open HTTP connections"_s,
                                            u"n"_s, u"1024"_s);
    const QCommandLineOption headerTimeout(
        u"header-timeout-ms"_s, u"Time a request head may take to arrive"_s, u"ms"_s, u"10000"_s);
    const QCommandLineOption httpIdle(u"http-idle-timeout-ms"_s,
                                      u"Close HTTP connections silent for this long"_s, u"ms"_s,
                                      u"60000"_s);
    const QCommandLineOption maxFunctionBody(u"max-function-body-bytes"_s,
                                             u"Largest accepted edge-function body"_s, u"n"_s,
                                             QString::number(1024 * 1024));
    const QCommandLineOption callsKept(u"function-calls-kept"_s,
                                       u"Recorded function calls kept (oldest dropped)"_s, u"n"_s,
                                       u"1000"_s);
    // With the defaults this is room for ten files of the largest size, 10 x 40 MiB, in one
    // window.
    const QCommandLineOption storyQuota(u"story-quota-bytes"_s,
                                        u"Story bytes one signed-in user stores per window"_s,
                                        u"n"_s, QString::number(400 * 1024 * 1024));
    // One allowance shared by all uploads without a session, so the default is used up by five
    // files of 40 MiB, whoever sends them.
    const QCommandLineOption anonymousStoryQuota(
        u"anonymous-story-quota-bytes"_s,
        u"Story bytes all uploads without a session store together per window"_s, u"n"_s,
        QString::number(200 * 1024 * 1024));
    const QCommandLineOption storyWindow(
        u"story-quota-window"_s, u"The story quotas' window in seconds"_s, u"s"_s, u"600"_s);
    const QCommandLineOption publicUrl(
        u"public-url"_s, u"Base URL clients reach the gateway at (default: its own address)"_s,
        u"url"_s);
    const QCommandLineOption logFile(u"log-file"_s,
                                     u"Write the log here (else to standard error)"_s, u"path"_s);
    const QCommandLineOption logMax(u"log-max-bytes"_s,
                                    u"Size past which the log file moves to FILE.1"_s, u"n"_s,
                                    QString::number(10 * 1024 * 1024));
    // An option must be listed here to be recognised; one that is only declared above would be
    // rejected as unknown.
    parser.addOptions({port,
                       portFile,
                       pg,
                       secretFile,
                       dataDir,
                       testHooks,
                       ttl,
                       idSecret,
                       maxBody,
                       maxStory,
                       sendLimit,
                       verifyLimit,
                       window,
                       idle,
                       socketsPerAddress,
                       socketsPerUser,
                       maxBuffered,
                       maxConnections,
                       headerTimeout,
                       httpIdle,
                       maxFunctionBody,
                       callsKept,
                       storyQuota,
                       anonymousStoryQuota,
                       storyWindow,
                       publicUrl,
                       logFile,
                       logMax});
    // Handles --help and unknown options by printing a message and exiting the process itself, so
    // the code below sees only options that parsed.
    parser.process(app);

    // These three have no default, so their absence is caught here, before any file is read.
    if (!parser.isSet(pg) || !parser.isSet(secretFile) || !parser.isSet(dataDir)) {
        qCritical("--pg, --jwt-secret-file and --data-dir are required");
        return 2;
    }
    Config config;
    QString error;
    const auto secret = readSecret(parser.value(secretFile), &error);
    if (!secret) {
        qCritical("%s", qPrintable(error));
        return 2;
    }
    config.jwtSecret = *secret;
    // This secret is optional, but once the option is given an unreadable or short file stops the
    // start instead of being ignored.
    if (parser.isSet(idSecret)) {
        const auto id = readSecret(parser.value(idSecret), &error);
        if (!id) {
            qCritical("%s", qPrintable(error));
            return 2;
        }
        config.idTokenSecret = *id;
    }
    // Gathers the outcome of every numeric option, so that one check after the assignments covers
    // them all.
    bool ok = true;
    // Text that is not a number yields 0 and clears ok, and a negative number clears it too. Once
    // false, ok stays false, so a later good value cannot hide an earlier bad one. The values put
    // in config must not be used until ok has been checked.
    const auto number = [&parser, &ok](const QCommandLineOption& option) {
        bool valid = false;
        const qlonglong n = parser.value(option).toLongLong(&valid);
        ok = ok && valid && n >= 0;
        return n;
    };
    // The cast wraps before the range is known: 70000 would become 4464. The check below therefore
    // reads the option again uncast.
    config.port = static_cast<quint16>(number(port));
    config.accessTokenTtlSecs = static_cast<int>(number(ttl));
    config.maxBodyBytes = number(maxBody);
    config.otpSendLimit = static_cast<int>(number(sendLimit));
    config.otpVerifyLimit = static_cast<int>(number(verifyLimit));
    config.rateWindowSecs = static_cast<int>(number(window));
    config.realtimeIdleTimeoutMs = static_cast<int>(number(idle));
    config.realtimeSocketsPerAddress = static_cast<int>(number(socketsPerAddress));
    config.realtimeSocketsPerUser = static_cast<int>(number(socketsPerUser));
    config.maxBufferedBodyBytes = number(maxBuffered);
    config.maxConnections = static_cast<int>(number(maxConnections));
    config.headerTimeoutMs = static_cast<int>(number(headerTimeout));
    config.httpIdleTimeoutMs = static_cast<int>(number(httpIdle));
    config.maxFunctionBodyBytes = number(maxFunctionBody);
    config.maxStoryBytes = number(maxStory);
    config.functionCallsKept = static_cast<int>(number(callsKept));
    config.storyQuotaBytes = number(storyQuota);
    config.anonymousStoryQuotaBytes = number(anonymousStoryQuota);
    config.storyQuotaWindowSecs = static_cast<int>(number(storyWindow));
    config.publicUrl = parser.value(publicUrl);
    // Read even when no log file is asked for, so a bad value is reported either way.
    const qint64 logMaxBytes = number(logMax);
    // Must come after the last call of number, or a later failure would go unnoticed.
    if (!ok || number(port) > 65535) {
        qCritical("numeric options must be non-negative integers (and a valid port)");
        return 2;
    }
    // If this fails the previous message handler is still in place, so the error below is still
    // shown.
    if (parser.isSet(logFile) && !logfile::install(parser.value(logFile), logMaxBytes)) {
        qCritical("cannot write %s", qPrintable(parser.value(logFile)));
        return 2;
    }
    config.pgConnInfo = parser.value(pg).toUtf8();
    config.dataDir = parser.value(dataDir);
    config.portFile = parser.value(portFile);
    config.testHooks = parser.isSet(testHooks);

    Gateway gateway(config);
    // Returns the port in use, with 0 meaning failure. When port 0 was asked for, config.port does
    // not hold the real number, so the lines below use this result.
    const quint16 listening = gateway.start(&error);
    if (listening == 0) {
        qCritical("cannot start: %s", qPrintable(error));
        return 1;
    }
    if (!config.portFile.isEmpty()) {
        // QSaveFile writes to a temporary file and renames it on commit, so a process waiting for
        // the port never reads half a number. The file holds the digits and a newline, such as
        // "8080" and a line end.
        QSaveFile file(config.portFile);
        // The order matters: commit runs only after a successful open and write, so after a
        // failure an existing file keeps its old content.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray::number(listening) + '\n') < 0 || !file.commit()) {
            qCritical("cannot write %s", qPrintable(config.portFile));
            return 1;
        }
    }
    qInfo("listening on http://127.0.0.1:%u", listening);
    // Blocks until the application quits, and its result is the exit status. The gateway was
    // declared after app, so it is destroyed first, while the application object still exists.
    return app.exec();
}
