// Ending someone's access over the gateway (a kick, a sign-out), in trust mode (the fixture's
// gateway) and strict mode (a gateway process of its own): once the write that ends it is
// answered, nothing sent on the topic afterwards reaches them, while the others still hear it.
#include "realtime_test_support.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace realtime_test;

namespace {

QString fresh()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString status(const QJsonObject& reply)
{
    return reply[u"payload"_s][u"status"_s].toString();
}

// One gateway process over the fixture's database in strict mode, stopped when this goes.
class StrictGateway
{
public:
    explicit StrictGateway(const Backend& fixture)
    {
        QFile secret(m_dir.filePath(u"jwt_secret"_s));
        if (!secret.open(QIODevice::WriteOnly) || secret.write(fixture.jwtSecret) < 0)
            return;
        secret.close();
        const QString portFile = m_dir.filePath(u"port"_s);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(KORVANTIS_LOCALBACKEND_BIN),
                        {u"--pg"_s,
                         fixture.pgConnInfo + u" options='-c app.trust_client_ids=off'"_s,
                         u"--jwt-secret-file"_s, secret.fileName(), u"--data-dir"_s, m_dir.path(),
                         u"--port"_s, u"0"_s, u"--port-file"_s, portFile});
        for (int i = 0; i < 300 && !QFile::exists(portFile); ++i)
            QTest::qWait(100);
        QFile port(portFile);
        if (!port.open(QIODevice::ReadOnly))
            return;
        backend = fixture;
        backend.url.setPort(port.readAll().trimmed().toInt());
    }
    ~StrictGateway()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool started() const
    {
        return backend.url.port() > 0 && m_process.state() == QProcess::Running;
    }

    Backend backend;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace

class RealtimeRevocationTest : public QObject
{
    Q_OBJECT

private:
    struct Person
    {
        QString id; // the auth user's and the profile's
        QString token;
    };
    // A user with a profile of the same id and a live session.
    Person person();
    const Backend& gateway(bool strict) const { return strict ? m_strict->backend : m_backend; }
    int call(bool strict, const QByteArray& method, const QString& path, const QString& token,
             const QJsonObject& body = {});
    // A socket joined to the community's message topic with the person's session, hearing the
    // community's message rows too.
    std::unique_ptr<PhoenixSocket> subscribe(bool strict, const QString& community,
                                             const Person& who);
    // After `endAccess` is answered, the owner's broadcast and a new message row reach the keeper
    // and not the one losing access, whose channel closes with `reason`.
    void checkNothingReachesAfterTheAnswer(bool strict, const std::function<int()>& endAccess,
                                           const QString& reason);

    Backend m_backend;
    Database m_db;
    std::unique_ptr<StrictGateway> m_strict;
    QNetworkAccessManager m_http;
    Person m_owner, m_member, m_keeper;
    QString m_community;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void kickReachesNothingAfterTheAnswer_data();
    void kickReachesNothingAfterTheAnswer();
    void signOutEndsJoinedChannels_data();
    void signOutEndsJoinedChannels();
};

RealtimeRevocationTest::Person RealtimeRevocationTest::person()
{
    const auto id = m_db.value(u"INSERT INTO auth.users (email) VALUES ($1) RETURNING id"_s,
                               {u"revocation-%1@example.com"_s.arg(fresh())});
    if (!id || !m_db.exec(u"INSERT INTO public.profiles (id) VALUES ($1)"_s, {*id}).isEmpty())
        return {};
    const auto session =
        m_db.value(u"INSERT INTO auth.sessions (user_id) VALUES ($1) RETURNING id"_s, {*id});
    if (!session)
        return {};
    return {*id, m_backend.token(u"authenticated"_s, 3600, *id,
                                 QJsonObject{{u"session_id"_s, *session}})};
}

void RealtimeRevocationTest::initTestCase()
{
    QString error;
    const auto backend = Backend::load(&error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    QVERIFY2(m_db.open(m_backend.pgConnInfo, &error), qPrintable(error));
    m_strict = std::make_unique<StrictGateway>(m_backend);
    QVERIFY(m_strict->started());
}

// Every case gets fresh people (a sign-out ends a user's sessions) and a fresh private community
// of the owner with the member and the keeper in it.
void RealtimeRevocationTest::init()
{
    m_owner = person();
    m_member = person();
    m_keeper = person();
    QVERIFY(!m_owner.id.isEmpty() && !m_member.id.isEmpty() && !m_keeper.id.isEmpty());
    m_community = fresh();
    QCOMPARE(m_db.exec(u"INSERT INTO public.communities (id, owner_id, name, slug, is_public) "
                       "VALUES ($1, $2, 'Revocation', $1, false)"_s,
                       {m_community, m_owner.id}),
             QString());
    QCOMPARE(m_db.exec(u"INSERT INTO public.community_members (community_id, user_id, role, "
                       "status) VALUES ($1, $2, 'member', 'active'), ($1, $3, 'member', "
                       "'active')"_s,
                       {m_community, m_member.id, m_keeper.id}),
             QString());
}

void RealtimeRevocationTest::cleanup()
{
    m_db.exec(u"DELETE FROM public.communities WHERE id = $1"_s, {m_community});
    for (const Person* who : {&m_owner, &m_member, &m_keeper}) {
        m_db.exec(u"DELETE FROM public.profiles WHERE id = $1"_s, {who->id});
        m_db.exec(u"DELETE FROM auth.users WHERE id = $1"_s, {who->id});
    }
}

int RealtimeRevocationTest::call(bool strict, const QByteArray& method, const QString& path,
                                 const QString& token, const QJsonObject& body)
{
    const Backend& target = gateway(strict);
    QNetworkRequest request(QUrl(target.url.toString() + path));
    request.setRawHeader("apikey", target.anonKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply* reply = m_http.sendCustomRequest(
        request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return code;
}

std::unique_ptr<PhoenixSocket>
RealtimeRevocationTest::subscribe(bool strict, const QString& community, const Person& who)
{
    auto socket = std::make_unique<PhoenixSocket>();
    if (!socket->open(gateway(strict).socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey))))
        return nullptr;
    const QString topic = u"realtime:community_messages_"_s + community;
    const QJsonObject config{
        {u"broadcast"_s, QJsonObject{{u"self"_s, false}}},
        {u"postgres_changes"_s,
         QJsonArray{QJsonObject{{u"event"_s, u"INSERT"_s},
                                {u"schema"_s, u"public"_s},
                                {u"table"_s, u"community_messages"_s},
                                {u"filter"_s, QString(u"community_id=eq."_s + community)}}}}};
    if (status(socket->join(topic, config, who.token)) != u"ok"_s)
        return nullptr;
    const auto subscribed = socket->takeEvent(topic, u"system"_s);
    if (!subscribed || (*subscribed)[u"payload"_s][u"status"_s] != u"ok"_s)
        return nullptr;
    return socket;
}

void RealtimeRevocationTest::checkNothingReachesAfterTheAnswer(
    bool strict, const std::function<int()>& endAccess, const QString& reason)
{
    const QString topic = u"realtime:community_messages_"_s + m_community;
    auto owner = subscribe(strict, m_community, m_owner);
    auto losing = subscribe(strict, m_community, m_member);
    auto keeping = subscribe(strict, m_community, m_keeper);
    QVERIFY(owner && losing && keeping);

    const int answer = endAccess();
    QVERIFY2(answer == 200 || answer == 204, qPrintable(QString::number(answer)));
    const QString marker = fresh();
    owner->push(topic, u"broadcast"_s,
                QJsonObject{{u"type"_s, u"broadcast"_s},
                            {u"event"_s, u"new_message"_s},
                            {u"payload"_s, QJsonObject{{u"id"_s, marker}}}});
    QCOMPARE(m_db.exec(u"INSERT INTO public.community_messages (id, community_id, sender_id, "
                       "message_text) VALUES ($1, $2, $3, 'after')"_s,
                       {marker, m_community, m_owner.id}),
             QString());

    const auto carriesMarker = [&](const QJsonObject& frame) {
        const QJsonObject payload = frame[u"payload"_s].toObject();
        return payload[u"payload"_s][u"id"_s] == marker ||
               payload[u"data"_s][u"record"_s][u"id"_s] == marker;
    };
    QVERIFY(keeping->take(carriesMarker));
    QVERIFY(keeping->take(carriesMarker));
    const auto system = losing->takeEvent(topic, u"system"_s);
    QVERIFY(system);
    QVERIFY2((*system)[u"payload"_s][u"message"_s].toString().startsWith(reason),
             qPrintable((*system)[u"payload"_s][u"message"_s].toString()));
    QVERIFY(losing->takeEvent(topic, u"phx_close"_s));
    QVERIFY(losing->staysQuiet(carriesMarker, 300));
}

void RealtimeRevocationTest::kickReachesNothingAfterTheAnswer_data()
{
    QTest::addColumn<bool>("strict");
    QTest::newRow("trust") << false;
    QTest::newRow("strict") << true;
}

// The copy comes within a few milliseconds of the answer: a few rounds, as one may be lucky.
void RealtimeRevocationTest::kickReachesNothingAfterTheAnswer()
{
    QFETCH(bool, strict);
    for (int round = 0; round < 5; ++round) {
        if (round > 0) {
            cleanup();
            init();
        }
        checkNothingReachesAfterTheAnswer(
            strict,
            [&] {
                return call(
                    strict, "POST", u"/rest/v1/rpc/community_remove_member"_s, m_owner.token,
                    QJsonObject{{u"p_community_id"_s, m_community}, {u"p_user_id"_s, m_member.id}});
            },
            u"Unauthorized"_s);
        if (QTest::currentTestFailed())
            return;
    }
}

void RealtimeRevocationTest::signOutEndsJoinedChannels_data()
{
    kickReachesNothingAfterTheAnswer_data();
}

void RealtimeRevocationTest::signOutEndsJoinedChannels()
{
    QFETCH(bool, strict);
    checkNothingReachesAfterTheAnswer(
        strict, [&] { return call(strict, "POST", u"/auth/v1/logout"_s, m_member.token); },
        u"Invalid token: the session has ended"_s);
}

QTEST_GUILESS_MAIN(RealtimeRevocationTest)
#include "tst_realtime_revocation.moc"
