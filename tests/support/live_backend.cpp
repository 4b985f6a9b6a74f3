/*
 * Reads the local backend's address and keys from client.env and turns them into clients, an env
 * file for the application and ways to arrange data. Data is reached by two routes: SQL through
 * psql, and HTTP calls under /__test/. The helpers stack on these: createProfile() uses sql(),
 * while signInNewUser() needs the mailed code that lastOtp() fetches through hook(). Each call
 * blocks until it has its answer, and the OrWarn forms trade the error for a warning and a plain
 * string.
 */
#include "live_backend.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace korvantis::test {

std::unique_ptr<LiveBackend> LiveBackend::load(QString* problem)
{
    problem->clear();
    const QString dir = qEnvironmentVariable("KORVANTIS_LOCALBACKEND_DIR");
    if (dir.isEmpty())
        return nullptr;
    QFile file(dir + u"/client.env"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = u"cannot read %1"_s.arg(file.fileName());
        return nullptr;
    }
    auto backend = std::make_unique<LiveBackend>();
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Drops lines without '=' (index -1) and lines starting with it (index 0). The split is at
        // the first '=', so "A=b=c" gives key "A" and value "b=c"; quotes around a value are kept.
        if (eq <= 0)
            continue;
        backend->m_values.insert(QString::fromUtf8(line.left(eq).trimmed()),
                                 QString::fromUtf8(line.mid(eq + 1).trimmed()));
    }
    backend->m_url = QUrl(backend->m_values.value(u"SUPABASE_URL"_s));
    backend->m_anonKey = backend->m_values.value(u"SUPABASE_ANON_KEY"_s);
    backend->m_serviceRoleKey = backend->m_values.value(u"SUPABASE_SERVICE_ROLE_KEY"_s);
    if (!backend->m_url.isValid() || backend->m_anonKey.isEmpty() ||
        backend->m_serviceRoleKey.isEmpty()) {
        *problem = u"%1 lacks SUPABASE_URL or one of the keys"_s.arg(file.fileName());
        return nullptr;
    }
    return backend;
}

supabase::ClientOptions LiveBackend::options() const
{
    supabase::ClientOptions options;
    options.url = m_url;
    options.anonKey = m_anonKey;
    options.autoRefreshToken = false;
    return options;
}

std::unique_ptr<supabase::Client> LiveBackend::makeClient() const
{
    return std::make_unique<supabase::Client>(options());
}

std::unique_ptr<supabase::Client> LiveBackend::makeServiceClient() const
{
    supabase::ClientOptions serviceOptions = options();
    serviceOptions.anonKey = m_serviceRoleKey;
    return std::make_unique<supabase::Client>(serviceOptions);
}

QString LiveBackend::appEnvFile() const
{
    // The folder member is mutable so that this const method can fill it on the first call; later
    // calls return the same path without rewriting the file.
    if (!m_envDir) {
        m_envDir = std::make_unique<QTemporaryDir>();
        QFile file(m_envDir->filePath(u".env"_s));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("SUPABASE_URL=" + m_url.toString().toUtf8() + '\n');
            file.write("SUPABASE_ANON_KEY=" + m_anonKey.toUtf8() + '\n');
            // The gateway also serves the local story-upload worker.
            file.write("STORY_UPLOAD_WORKER_URL=" + m_url.toString().toUtf8() + '\n');
            // The identity stand-in's address, when the backend runs one.
            for (const char* key : {"KYC_API_BASE_URL", "KYC_SDK_URL"}) {
                const QString value = m_values.value(QString::fromLatin1(key));
                // A key that client.env lacks is left out instead of being written with an empty
                // value.
                if (!value.isEmpty())
                    file.write(QByteArray(key) + '=' + value.toUtf8() + '\n');
            }
        }
    }
    return m_envDir->filePath(u".env"_s);
}

supabase::Result<QString> LiveBackend::sql(const QString& statements) const
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A key missing from client.env is set to an empty value, which hides one inherited from the
    // shell that runs the tests.
    for (const char* key : {"PGHOST", "PGPORT", "PGDATABASE", "PGUSER"})
        env.insert(QString::fromLatin1(key), m_values.value(QString::fromLatin1(key)));
    psql.setProcessEnvironment(env);
    // -X keeps a personal psqlrc from changing the output, and -q drops command tags, so a plain
    // INSERT succeeds with an empty value. The statements of one -c string run as a single
    // transaction unless they contain their own BEGIN or COMMIT, so a failure part way leaves none
    // of them applied.
    psql.start(u"psql"_s, {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s,
                           u"-c"_s, statements});
    // waitForFinished() also returns false when psql could not be started; stderr is empty then
    // and errorString() carries the reason.
    if (!psql.waitForFinished(30000) || psql.exitStatus() != QProcess::NormalExit ||
        psql.exitCode() != 0) {
        return supabase::Error::make(supabase::ErrorKind::Server,
                                     u"psql failed: "_s +
                                         QString::fromUtf8(psql.readAllStandardError()).trimmed() +
                                         psql.errorString());
    }
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}

supabase::Result<QJsonValue> LiveBackend::hook(const QByteArray& method, const QString& path,
                                               const QJsonObject& body) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_url.toString() + u"/__test/"_s + path));
    request.setRawHeader("Authorization", "Bearer " + m_serviceRoleKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(30000);
    // A GET goes out without a body; other methods send the object, which is {} when the caller
    // gave none.
    QNetworkReply* reply = network.sendCustomRequest(
        request, method, method == "GET" ? QByteArray() : QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without any HTTP answer, as on a refused connection or a timeout, the attribute is unset and
    // the status becomes 0, which the range check below turns into an error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    delete reply;
    if (status < 200 || status >= 300)
        return supabase::Error::fromHttp(status, answer);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    // A successful answer that is not JSON becomes an empty object, so a caller looking up a key
    // in it gets an empty string and no error.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QString LiveBackend::lastOtp(const QString& email) const
{
    // The address is percent-encoded because characters such as '&' or '+' would change the
    // meaning of the query; '@' travels as %40.
    const auto answer =
        hook("GET", u"last_otp?email="_s + QString::fromLatin1(QUrl::toPercentEncoding(email)));
    return answer.value().toObject().value(u"otp"_s).toString();
}

supabase::Result<QString> LiveBackend::approve(const std::optional<QString>& nonce,
                                               const QString& username) const
{
    // Without a nonce the key is still sent, with JSON null as its value.
    const auto answer =
        hook("POST", u"approve"_s,
             {{u"nonce"_s, nonce ? QJsonValue(*nonce) : QJsonValue()}, {u"username"_s, username}});
    if (!answer.ok())
        return answer.error();
    return answer.value().toObject().value(u"profile_id"_s).toString();
}

supabase::Result<QString> LiveBackend::createProfile(QString* username) const
{
    const QString name = uniqueUsername();
    // A single statement makes both rows, so neither can exist without the other. The new auth
    // user's id fills auth_user_id and user_id, while the returned id is that of the profile row.
    const auto id =
        sql(u"WITH u AS (INSERT INTO auth.users (email, email_confirmed_at) VALUES ('%1', now()) "
            "RETURNING id) "
            "INSERT INTO public.profiles (username, auth_user_id, user_id) "
            "SELECT '%2', u.id, u.id FROM u RETURNING id"_s.arg(uniqueEmail(), name));
    // On failure *username keeps what the caller had in it.
    if (id.ok() && username)
        *username = name;
    return id;
}

namespace {
QString valueOrWarn(const supabase::Result<QString>& result)
{
    // The message is passed as an argument to "%s" so that a percent sign in psql's text is not
    // read as a format.
    if (!result.ok())
        qWarning("%s", qPrintable(result.error().message));
    return result.value();
}
} // namespace

QString LiveBackend::sqlOrWarn(const QString& statements) const
{
    return valueOrWarn(sql(statements));
}

QString LiveBackend::createProfileOrWarn(QString* username) const
{
    return valueOrWarn(createProfile(username));
}

QString LiveBackend::signInNewUser(supabase::Client& client) const
{
    const QString email = uniqueEmail();
    // The code must be requested before lastOtp() can read it. The address is new on each call, so
    // the latest code mailed to it belongs to this sign-in.
    if (!awaitResult(client.auth().signInWithOtp(email)).ok())
        return {};
    const auto session =
        awaitResult(client.auth().verifyOtp(email, lastOtp(email), supabase::OtpType::Email));
    return session.ok() ? session.value().user.id : QString();
}

QString uniqueSuffix()
{
    // Id128 gives 32 hex digits without braces or dashes. The first 12 come before the UUID's
    // version digit, so they are all random: 48 bits.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString uniqueEmail()
{
    return u"user_%1@example.test"_s.arg(uniqueSuffix());
}

QString uniqueUsername()
{
    return u"t_%1"_s.arg(uniqueSuffix());
}

} // namespace korvantis::test
