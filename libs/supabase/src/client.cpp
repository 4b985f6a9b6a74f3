/*
 * Turns library calls into HTTP exchanges and hands the outcome back through coroutines. from()
 * and rpc() create builders that later come back to execute(), which calls send() and converts the
 * raw reply into a Response or an Error. send() is also used directly by Functions; it adds the
 * credentials, runs the timeout and reports a missing HTTP answer as status 0. The options and the
 * network manager held by the client are shared by both paths.
 */
#include "supabase/client.h"

#include "logging.h"
#include "reply_error.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace supabase {

namespace {

std::optional<qint64> parseContentRangeTotal(const QByteArray& contentRange)
{
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

} // namespace

// The service objects are created with this client as argument, so their constructors see it
// before the body below has filled in clientInfo.
Client::Client(ClientOptions options, SessionStore* store, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this)),
      m_auth(new Auth(this, store)), m_realtime(new Realtime(this)), m_storage(new Storage(this)),
      m_functions(new Functions(this))
{
    if (m_options.clientInfo.isEmpty()) {
        const QString version = QCoreApplication::applicationVersion();
        m_options.clientInfo =
            u"korvantis-communities/"_s + (version.isEmpty() ? u"0.0.0"_s : version);
    }
}

// Deleting a child also takes it off the parent's child list, so QObject's destructor does not
// delete it a second time.
Client::~Client()
{
    // Channels go before the network manager so no socket callback sees a half-destroyed client.
    delete m_realtime;
    m_realtime = nullptr;
}

QCoro::Task<void> Client::initialize()
{
    co_await m_auth->restore(m_options.autoRefreshToken);
}

// The builder holds a QPointer, which turns null when the client is destroyed. The cast is needed
// because this method is const while the builder later calls the non-const execute().
QueryBuilder Client::from(const QString& table) const
{
    return QueryBuilder(serviceUrl(u"rest"_s), table, QPointer<Client>(const_cast<Client*>(this)));
}

RpcBuilder Client::rpc(const QString& fn, QJsonObject params) const
{
    return RpcBuilder(serviceUrl(u"rest"_s), fn, std::move(params),
                      QPointer<Client>(const_cast<Client*>(this)));
}

// Trailing slashes are cut first so that a base path of "/" or "/base/" gives "/rest/v1" or
// "/base/rest/v1" without a double slash. Clearing the query matters because the query builder
// appends its own "?" to the result.
QUrl Client::serviceUrl(const QString& service) const
{
    QUrl url = m_options.url;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u'/' + service + u"/v1"_s);
    url.setQuery(QString());
    return url;
}

// Without a session token the anonymous key serves as the bearer token, so a request carries an
// Authorization header when signed out too.
QString Client::bearerToken() const
{
    const QString token = m_auth->accessToken();
    return token.isEmpty() ? m_options.anonKey : token;
}

// Completes with a reply for transport failures as well; callers must look at status before using
// the body. Headers set after the loop replace any of the same name in the request.
QCoro::Task<HttpReply> Client::send(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setRawHeader("apikey", m_options.anonKey.toUtf8());
    // An Authorization value supplied by the caller wins over the session token.
    if (findHeader(request.headers, "Authorization").isEmpty())
        networkRequest.setRawHeader("Authorization", "Bearer " + bearerToken().toUtf8());
    networkRequest.setRawHeader("X-Client-Info", m_options.clientInfo.toUtf8());

    QNetworkReply* reply =
        request.bodyDevice
            ? m_network->sendCustomRequest(networkRequest, request.method, request.bodyDevice)
            : m_network->sendCustomRequest(networkRequest, request.method, request.body);
    // The device must stay alive while the upload reads from it. Making it a child of the reply
    // ties the two lifetimes together, so the caller gives up ownership here.
    if (request.bodyDevice)
        request.bodyDevice->setParent(reply);
    if (request.onDownloadProgress)
        connect(reply, &QNetworkReply::downloadProgress, reply, request.onDownloadProgress);

    bool timedOut = false;
    // Zero or a negative timeout means "not set" and falls back to the client-wide value.
    const auto timeout = request.timeout.count() > 0 ? request.timeout : m_options.timeout;
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // abort() makes the reply finish, which resumes the co_await below. The flag is what separates
    // this case from other transport failures.
    connect(timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    timer->start(timeout);

    co_await reply;
    // Resumed: the reply (and with it this client) is alive.
    timer->stop();

    HttpReply result;
    result.timedOut = timedOut;
    // Without an HTTP status line the attribute is invalid and toInt() yields 0, the value callers
    // test for.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // abort() closes the reply, and a closed device has nothing to read.
    if (reply->isOpen())
        result.body = reply->readAll();
    for (const auto& header : reply->rawHeaderPairs())
        result.headers.append(header);
    if (result.status == 0)
        result.transportError = reply->errorString();
    // Deletion is deferred because this coroutine may be running inside a signal emitted by the
    // reply. The timer and any body device are its children and go with it.
    reply->deleteLater();

    qCDebug(lcHttp).noquote() << QString::fromLatin1(request.method) << request.url.path() << "->"
                              << result.status << (timedOut ? "(timed out)" : "");
    co_return result;
}

// Checks go from the outside in: no HTTP answer, then an HTTP error, then unreadable JSON, then
// the row count for maybeSingle.
QCoro::Task<Result<Response>> Client::execute(Request request)
{
    HttpRequest http;
    http.method = request.method;
    http.url = request.url;
    http.headers = request.headers;
    http.body = request.body;
    http.timeout = request.timeout;
    const bool maybeSingle = request.maybeSingle;

    const HttpReply reply = co_await send(std::move(http));
    if (reply.status == 0)
        co_return transportError(reply);
    if (!reply.isSuccess()) {
        Error error = Error::fromHttp(reply.status, reply.body);
        qCDebug(lcRest).noquote() << "request failed:" << error.toString();
        co_return error;
    }

    Response response;
    response.status = reply.status;
    response.headers = reply.headers;
    const QByteArray contentRange = reply.header("Content-Range");
    // A total of "*" means the server did not count, so count is left unset.
    if (!contentRange.isEmpty() && !contentRange.endsWith('*'))
        response.count = parseContentRangeTotal(contentRange);
    if (!reply.body.trimmed().isEmpty()) {
        // Procedures may answer a bare scalar (true, 3, "x", null), which QJsonDocument only
        // reads inside a container.
        QJsonParseError parseError;
        // A body of 3 is parsed as [3] and unwrapped again. The size check rejects text such as
        // 1,2 that becomes valid JSON only through the added brackets.
        const QJsonDocument document = QJsonDocument::fromJson('[' + reply.body + ']', &parseError);
        if (parseError.error != QJsonParseError::NoError || document.array().size() != 1)
            co_return Error::make(ErrorKind::Server,
                                  u"Unreadable answer: "_s + parseError.errorString(),
                                  reply.status);
        response.data = document.array().at(0);
    } else {
        response.data = QJsonValue::Null;
    }

    // No rows become null, one row becomes that row, and two or more become an error shaped like
    // PostgREST's own, so callers handle both alike. Data that is not an array passes through
    // unchanged.
    if (maybeSingle && response.data.isArray()) {
        const QJsonArray rows = response.data.toArray();
        if (rows.size() > 1) {
            Error error = Error::make(ErrorKind::Validation,
                                      u"JSON object requested, multiple (or no) rows returned"_s,
                                      406, u"PGRST116"_s);
            error.details =
                u"Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row"_s.arg(
                    rows.size());
            co_return error;
        }
        response.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.first();
    }
    co_return response;
}

} // namespace supabase
