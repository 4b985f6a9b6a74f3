/*
 * Connects live tests to a running backend. load() reads the address and keys from client.env,
 * options() turns them into settings for the client under test, and hook() talks to the backend's
 * test endpoints on a separate network path. The helpers at the end build on these to create
 * unused accounts and sign them in. Test classes fill their LiveBackend through LIVE_BACKEND_INIT
 * before they use it.
 */
#pragma once

// Access to the throwaway local backend the ctest fixture starts (DIR/client.env).
#include "testsupport.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>
#include <optional>
#include <supabase/client.h>

struct LiveBackend
{
    QUrl url;
    QString anonKey;
    QString serviceKey;
    // Stays empty when client.env does not set it. load() accepts that, so a test that needs
    // idToken() has to check first.
    QByteArray idTokenSecret;

    // nullopt with an empty problem: no backend configured (the caller skips).
    static std::optional<LiveBackend> load(QString* problem)
    {
        const QString dir = qEnvironmentVariable("KORVANTIS_LOCALBACKEND_DIR");
        if (dir.isEmpty())
            return std::nullopt;
        QFile file(dir + QStringLiteral("/client.env"));
        if (!file.open(QIODevice::ReadOnly)) {
            *problem = QStringLiteral("cannot read %1").arg(file.fileName());
            return std::nullopt;
        }
        LiveBackend backend;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Splits at the first equals sign, so a value may contain more of them: "K=ab==" gives
            // "K" and "ab==".
            const qsizetype eq = line.indexOf('=');
            const QByteArray key = line.left(eq).trimmed();
            const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
            if (key == "SUPABASE_URL")
                backend.url = QUrl(value);
            else if (key == "SUPABASE_ANON_KEY")
                backend.anonKey = value;
            else if (key == "SUPABASE_SERVICE_ROLE_KEY")
                backend.serviceKey = value;
            else if (key == "LOCALBACKEND_ID_TOKEN_SECRET")
                backend.idTokenSecret = value.toUtf8();
        }
        // Just the address and the anonymous key are mandatory. A URL that was never assigned is
        // invalid, so a missing line is caught here too.
        if (!backend.url.isValid() || backend.anonKey.isEmpty()) {
            *problem = QStringLiteral("client.env lacks SUPABASE_URL or SUPABASE_ANON_KEY");
            return std::nullopt;
        }
        return backend;
    }

    supabase::ClientOptions options() const
    {
        supabase::ClientOptions o;
        o.url = url;
        o.anonKey = anonKey;
        // With the automatic refresh off, tokens change when a test asks for it, which keeps the
        // event counts in the tests predictable.
        o.autoRefreshToken = false;
        return o;
    }

    // Test hooks: service-role calls outside the client under test.
    QJsonObject hook(const QByteArray& method, const QString& path,
                     const QJsonObject& body = {}) const
    {
        // Blocks the caller on a nested event loop until the reply has finished. The outcome is
        // not checked: a failed call or a body that is no JSON object gives an empty object.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(url.toString() + QStringLiteral("/__test/") + path));
        request.setRawHeader("Authorization", "Bearer " + serviceKey.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        QNetworkReply* reply = network.sendCustomRequest(
            request, method, method == "GET" ? QByteArray() : QJsonDocument(body).toJson());
        QEventLoop loop;
        // Connected before exec(), because a quit() that reaches a loop not yet running has no
        // effect.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return answer;
    }

    // The address is percent-encoded so that a "+" in it is not taken for a space. Without an
    // "otp" string in the answer the result is empty.
    QString lastOtp(const QString& email) const
    {
        return hook("GET", QStringLiteral("last_otp?email=") +
                               QString::fromLatin1(QUrl::toPercentEncoding(email)))
            .value(QLatin1StringView("otp"))
            .toString();
    }

    // A Google-style ID token the local auth service accepts.
    QString idToken(const QString& email) const
    {
        // A JWT uses the URL variant of Base64 without padding, so plain toBase64() would not do.
        auto b64 = [](const QByteArray& data) {
            return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        };
        const QByteArray header = b64(R"({"alg":"HS256","typ":"JWT"})");
        // The subject is new on every call, so two tokens for one address carry different
        // subjects. The expiry lies 600 seconds, or ten minutes, ahead.
        const QJsonObject claims{
            {QStringLiteral("sub"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("email"), email},
            {QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + 600}};
        const QByteArray payload = b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
        // The signature covers the two encoded parts joined by the dot, not the raw JSON.
        const QByteArray signature = QMessageAuthenticationCode::hash(
            header + '.' + payload, idTokenSecret, QCryptographicHash::Sha256);
        return QString::fromLatin1(header + '.' + payload + '.' + b64(signature));
    }
};

inline QString uniqueSuffix()
{
    // The Id128 form is 32 hex digits without dashes, of which the first 12 are kept.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

inline QString uniqueEmail()
{
    return QStringLiteral("user_%1@example.test").arg(uniqueSuffix());
}

// Signs the client in with a fresh e-mail address through the one-time-code flow.
inline std::optional<supabase::Session> signInFresh(supabase::Client& client,
                                                    const LiveBackend& backend)
{
    // The order matters: the code has to be requested before lastOtp() can fetch it. The new
    // address keeps an earlier run's account or code from interfering.
    const QString email = uniqueEmail();
    if (!await(client.auth().signInWithOtp(email)).ok())
        return std::nullopt;
    const auto verified =
        await(client.auth().verifyOtp(email, backend.lastOtp(email), supabase::OtpType::Email));
    if (!verified.ok())
        return std::nullopt;
    return verified.value();
}

// QSKIP and QFAIL return from the function they are expanded in, which is why this is a macro and
// belongs directly in a test function returning void. An empty problem means skip, a filled one
// means fail.
#define LIVE_BACKEND_INIT(member)                                                                  \
    do {                                                                                           \
        QString problem;                                                                           \
        member = LiveBackend::load(&problem);                                                      \
        if (!member && problem.isEmpty())                                                          \
            QSKIP("KORVANTIS_LOCALBACKEND_DIR is not set: no local backend to test against");      \
        if (!member)                                                                               \
            QFAIL(qPrintable(problem));                                                            \
    } while (false)
