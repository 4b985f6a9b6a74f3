// Ending someone's access over the gateway (a kick, a ban, a community turning private, a
// sign-out), in trust and strict mode: once the write that ends it is answered, nothing sent on
// the topic afterwards reaches them and nothing they send reaches the others, who still hear the
// topic; also while they, or someone else, flood the realtime server with access token pushes.
// Each mode has a gateway process of its own whose realtime server is slowed through test hooks:
// its changes are read late, so that without the access fence the answer would surely come first,
// or each of its queries is sent late, so that a flood's backlog surely outlasts the fence.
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

// How the realtime server is slowed (__test/realtime/<hook>): far longer than an answer takes to
// reach the test and a frame to reach the server.
struct Slowness
{
    QString hook;
    int ms;
};
const Slowness kLateChanges{u"change_delay"_s, 150};
const Slowness kSlowDatabase{u"database_delay"_s, 150};
// Past the 2 s the server waits for a change before it checks everyone again instead.
const Slowness kChangesFarBehind{u"change_delay"_s, 3000};
// Access checks' answers come back late: a check begun before the change is still on its way
// when the change is read, and after the answer what reaches the one losing access is held
// until their refusal.
const Slowness kSlowChecks{u"check_answer_delay"_s, 1000};

QString fresh()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString status(const QJsonObject& reply)
{
    return reply[u"payload"_s][u"status"_s].toString();
}

// One gateway process with test hooks over the fixture's database, stopped when this goes.
class OwnGateway
{
public:
    OwnGateway(const Backend& fixture, bool strict)
    {
        QFile secret(m_dir.filePath(u"jwt_secret"_s));
        if (!secret.open(QIODevice::WriteOnly) || secret.write(fixture.jwtSecret) < 0)
            return;
        secret.close();
        const QString portFile = m_dir.filePath(u"port"_s);
        const QString options = strict ? u" options='-c app.trust_client_ids=off'"_s : QString();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(KORVANTIS_LOCALBACKEND_BIN),
                        {u"--pg"_s, fixture.pgConnInfo + options, u"--jwt-secret-file"_s,
                         secret.fileName(), u"--data-dir"_s, m_dir.path(), u"--port"_s, u"0"_s,
                         u"--port-file"_s, portFile, u"--test-hooks"_s});
        for (int i = 0; i < 300 && !QFile::exists(portFile); ++i)
            QTest::qWait(100);
        QFile port(portFile);
        if (!port.open(QIODevice::ReadOnly))
            return;
        backend = fixture;
        backend.url.setPort(port.readAll().trimmed().toInt());
    }
    ~OwnGateway()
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

// Pushes a token on a channel 20 times every 10 ms (2,000 a second) while the event loop turns.
class TokenFlood
{
public:
    TokenFlood(PhoenixSocket* socket, const QString& topic, const QString& token)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [socket, topic, token] {
            for (int i = 0; i < 20; ++i)
                socket->push(topic, u"access_token"_s, {{u"access_token"_s, token}});
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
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
    // How the member loses access, and who floods the server meanwhile.
    enum class Flood { None, Losing, Bystander };
    // A user with a profile of the same id and a live session.
    Person person();
    const Backend& gateway(bool strict) const
    {
        return strict ? m_strict->backend : m_trust->backend;
    }
    int call(bool strict, const QByteArray& method, const QString& path, const QString& token,
             const QJsonObject& body = {});
    bool slowDown(bool strict, const Slowness& slowness);
    // A socket joined to the community's message topic with the person's session, hearing the
    // community's message rows too.
    std::unique_ptr<PhoenixSocket> subscribe(bool strict, const QString& community,
                                             const Person& who);
    // After `endAccess` is answered, the owner's broadcast and a new message row reach the keeper
    // and not the one losing access, whose channel closes with `reason` and whose own broadcast
    // reaches nobody. With `checkBefore`, the one losing access pushes its token before the write,
    // so that a check of theirs begun before it is under way.
    void checkNothingReachesAfterTheAnswer(bool strict, const QList<Slowness>& slowness,
                                           const std::function<int()>& endAccess,
                                           const QString& reason, Flood flood = Flood::None,
                                           bool checkBefore = false);
    int removeMember(bool strict);

    Backend m_backend;
    Database m_db;
    std::unique_ptr<OwnGateway> m_trust;
    std::unique_ptr<OwnGateway> m_strict;
    QNetworkAccessManager m_http;
    Person m_owner, m_member, m_keeper, m_bystander;
    QString m_community, m_open;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void kickReachesNothingAfterTheAnswer_data();
    void kickReachesNothingAfterTheAnswer();
    void signOutEndsJoinedChannels_data();
    void signOutEndsJoinedChannels();
    void tokenFloodKeepsNoChannel_data();
    void tokenFloodKeepsNoChannel();
    void bystandersFloodDoesNotHoldOffAKick_data();
    void bystandersFloodDoesNotHoldOffAKick();
    void kickHandledLateReachesNothingAfterTheAnswer_data();
    void kickHandledLateReachesNothingAfterTheAnswer();
    void checkBegunBeforeAKickReleasesNothing_data();
    void checkBegunBeforeAKickReleasesNothing();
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
    m_trust = std::make_unique<OwnGateway>(m_backend, false);
    m_strict = std::make_unique<OwnGateway>(m_backend, true);
    QVERIFY(m_trust->started() && m_strict->started());
}

// Every case gets fresh people (a sign-out ends a user's sessions), a fresh private community
// of the owner with the member and the keeper in it, and an open one of the owner's.
void RealtimeRevocationTest::init()
{
    m_owner = person();
    m_member = person();
    m_keeper = person();
    m_bystander = person();
    QVERIFY(!m_owner.id.isEmpty() && !m_member.id.isEmpty() && !m_keeper.id.isEmpty() &&
            !m_bystander.id.isEmpty());
    m_community = fresh();
    m_open = fresh();
    QCOMPARE(m_db.exec(u"INSERT INTO public.communities (id, owner_id, name, slug, is_public) "
                       "VALUES ($1, $3, 'Revocation', $1, false), ($2, $3, 'Open', $2, true)"_s,
                       {m_community, m_open, m_owner.id}),
             QString());
    QCOMPARE(m_db.exec(u"INSERT INTO public.community_members (community_id, user_id, role, "
                       "status) VALUES ($1, $2, 'member', 'active'), ($1, $3, 'member', "
                       "'active')"_s,
                       {m_community, m_member.id, m_keeper.id}),
             QString());
}

void RealtimeRevocationTest::cleanup()
{
    for (const bool strict : {false, true}) {
        for (const Slowness& slowness : {kLateChanges, kSlowDatabase, kSlowChecks})
            QVERIFY(slowDown(strict, {slowness.hook, 0}));
    }
    m_db.exec(u"DELETE FROM public.communities WHERE id IN ($1, $2)"_s, {m_community, m_open});
    for (const Person* who : {&m_owner, &m_member, &m_keeper, &m_bystander}) {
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

bool RealtimeRevocationTest::slowDown(bool strict, const Slowness& slowness)
{
    return call(strict, "POST", u"/__test/realtime/"_s + slowness.hook, m_backend.serviceKey,
                QJsonObject{{u"ms"_s, slowness.ms}}) == 200;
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
    bool strict, const QList<Slowness>& slowness, const std::function<int()>& endAccess,
    const QString& reason, Flood flood, bool checkBefore)
{
    const QString topic = u"realtime:community_messages_"_s + m_community;
    auto owner = subscribe(strict, m_community, m_owner);
    auto losing = subscribe(strict, m_community, m_member);
    auto keeping = subscribe(strict, m_community, m_keeper);
    QVERIFY(owner && losing && keeping);
    std::unique_ptr<PhoenixSocket> bystander;
    std::unique_ptr<TokenFlood> flooding;
    if (flood == Flood::Losing) {
        flooding = std::make_unique<TokenFlood>(losing.get(), topic, m_member.token);
    } else if (flood == Flood::Bystander) {
        bystander = subscribe(strict, m_open, m_bystander);
        QVERIFY(bystander);
        flooding = std::make_unique<TokenFlood>(
            bystander.get(), u"realtime:community_messages_"_s + m_open, m_bystander.token);
    }
    int slowestMs = 0;
    for (const Slowness& each : slowness) {
        QVERIFY(slowDown(strict, each));
        slowestMs = std::max(slowestMs, each.ms);
    }
    // The flood is under way before the write.
    QTest::qWait(100);
    if (checkBefore) {
        // The check's query is sent before the heartbeat is answered, so before the write.
        losing->push(topic, u"access_token"_s, {{u"access_token"_s, m_member.token}});
        QVERIFY(losing->takeReply(losing->push(u"phoenix"_s, u"heartbeat"_s, {}), 5000));
    }

    const int answer = endAccess();
    QVERIFY2(answer == 200 || answer == 204, qPrintable(QString::number(answer)));
    const QString marker = fresh();
    const auto copy = [](const QString& id) {
        return QJsonObject{{u"type"_s, u"broadcast"_s},
                           {u"event"_s, u"new_message"_s},
                           {u"payload"_s, QJsonObject{{u"id"_s, id}}}};
    };
    const QString ownCopy = fresh();
    losing->push(topic, u"broadcast"_s, copy(ownCopy));
    owner->push(topic, u"broadcast"_s, copy(marker));
    QCOMPARE(m_db.exec(u"INSERT INTO public.community_messages (id, community_id, sender_id, "
                       "message_text) VALUES ($1, $2, $3, 'after')"_s,
                       {marker, m_community, m_owner.id}),
             QString());

    const auto carries = [](const QString& id) {
        return [id](const QJsonObject& frame) {
            const QJsonObject payload = frame[u"payload"_s].toObject();
            return payload[u"payload"_s][u"id"_s] == id ||
                   payload[u"data"_s][u"record"_s][u"id"_s] == id;
        };
    };
    // The message row's change comes late too.
    const int timeoutMs = 5000 + slowestMs;
    QVERIFY(keeping->take(carries(marker), timeoutMs));
    QVERIFY(keeping->take(carries(marker), timeoutMs));
    const auto system = losing->takeEvent(topic, u"system"_s);
    QVERIFY(system);
    QVERIFY2((*system)[u"payload"_s][u"message"_s].toString().startsWith(reason),
             qPrintable((*system)[u"payload"_s][u"message"_s].toString()));
    QVERIFY(losing->takeEvent(topic, u"phx_close"_s));
    QVERIFY(losing->staysQuiet(carries(marker), 300));
    // Sent before the owner's copy: had it been relayed, the keeper would have it by now.
    QVERIFY(keeping->staysQuiet(carries(ownCopy), 300));
    QVERIFY(owner->staysQuiet(carries(ownCopy), 0));
}

int RealtimeRevocationTest::removeMember(bool strict)
{
    return call(strict, "POST", u"/rest/v1/rpc/community_remove_member"_s, m_owner.token,
                QJsonObject{{u"p_community_id"_s, m_community}, {u"p_user_id"_s, m_member.id}});
}

void RealtimeRevocationTest::kickReachesNothingAfterTheAnswer_data()
{
    QTest::addColumn<bool>("strict");
    QTest::newRow("trust") << false;
    QTest::newRow("strict") << true;
}

void RealtimeRevocationTest::kickReachesNothingAfterTheAnswer()
{
    QFETCH(bool, strict);
    // The kick is read late, and its refusal comes back later still: what is sent after the
    // answer waits for it, and is dropped with the channel.
    checkNothingReachesAfterTheAnswer(
        strict, {kLateChanges, kSlowChecks}, [&] { return removeMember(strict); },
        u"Unauthorized"_s);
}

void RealtimeRevocationTest::signOutEndsJoinedChannels_data()
{
    kickReachesNothingAfterTheAnswer_data();
}

void RealtimeRevocationTest::signOutEndsJoinedChannels()
{
    QFETCH(bool, strict);
    checkNothingReachesAfterTheAnswer(
        strict, {kLateChanges},
        [&] { return call(strict, "POST", u"/auth/v1/logout"_s, m_member.token); },
        u"Invalid token: the session has ended"_s);
}

void RealtimeRevocationTest::tokenFloodKeepsNoChannel_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("how");
    for (const bool strict : {false, true}) {
        for (const QString& how : {u"removed"_s, u"banned"_s, u"made private"_s})
            QTest::addRow("%s, %s", strict ? "strict" : "trust", qPrintable(how)) << strict << how;
    }
}

// The member losing access pushes its own valid token as fast as it can, before and after the
// write: its refusal stands, whatever token comes after it.
void RealtimeRevocationTest::tokenFloodKeepsNoChannel()
{
    QFETCH(bool, strict);
    QFETCH(QString, how);
    if (how == u"made private"_s) {
        // The member is a stranger on the open community's topic.
        QCOMPARE(m_db.exec(u"UPDATE public.communities SET is_public = true WHERE id = $1"_s,
                           {m_community}),
                 QString());
        QCOMPARE(
            m_db.exec(u"DELETE FROM public.community_members WHERE user_id = $1"_s, {m_member.id}),
            QString());
    }
    const auto endAccess = [&] {
        if (how == u"removed"_s)
            return removeMember(strict);
        // A session writes other members' rows only through the procedures: the ban comes from
        // an admin without one in trust mode, and from the service role in strict mode.
        if (how == u"banned"_s)
            return call(strict, "PATCH",
                        u"/rest/v1/community_members?community_id=eq.%1&user_id=eq.%2"_s.arg(
                            m_community, m_member.id),
                        strict ? m_backend.serviceKey : m_backend.anonKey,
                        QJsonObject{{u"status"_s, u"banned"_s}});
        return call(strict, "PATCH", u"/rest/v1/communities?id=eq.%1"_s.arg(m_community),
                    m_owner.token, QJsonObject{{u"is_public"_s, false}});
    };
    checkNothingReachesAfterTheAnswer(strict, {kSlowDatabase}, endAccess, u"Unauthorized"_s,
                                      Flood::Losing);
}

void RealtimeRevocationTest::bystandersFloodDoesNotHoldOffAKick_data()
{
    kickReachesNothingAfterTheAnswer_data();
}

// Someone else, on an open community's topic, floods token pushes meanwhile: the kick still
// takes effect before it is answered.
void RealtimeRevocationTest::bystandersFloodDoesNotHoldOffAKick()
{
    QFETCH(bool, strict);
    checkNothingReachesAfterTheAnswer(
        strict, {kSlowDatabase}, [&] { return removeMember(strict); }, u"Unauthorized"_s,
        Flood::Bystander);
}

void RealtimeRevocationTest::kickHandledLateReachesNothingAfterTheAnswer_data()
{
    kickReachesNothingAfterTheAnswer_data();
}

// The realtime server does not get to the change in time: the answer goes out once every
// subscriber of a community's or mini chat's topic is being checked again, what they would be
// sent waiting for it. The checks' answers come back late, so what is sent after the answer is
// held, and what the member was to be sent is dropped with the channel.
void RealtimeRevocationTest::kickHandledLateReachesNothingAfterTheAnswer()
{
    QFETCH(bool, strict);
    checkNothingReachesAfterTheAnswer(
        strict, {kChangesFarBehind, kSlowChecks}, [&] { return removeMember(strict); },
        u"Unauthorized"_s);
}

void RealtimeRevocationTest::checkBegunBeforeAKickReleasesNothing_data()
{
    kickReachesNothingAfterTheAnswer_data();
}

// The member's own token push starts a check that reads the membership before the kick and
// passes after the kick was read: only a check begun after the kick may release what was held.
void RealtimeRevocationTest::checkBegunBeforeAKickReleasesNothing()
{
    QFETCH(bool, strict);
    checkNothingReachesAfterTheAnswer(
        strict, {kSlowChecks}, [&] { return removeMember(strict); }, u"Unauthorized"_s, Flood::None,
        true);
}

QTEST_GUILESS_MAIN(RealtimeRevocationTest)
#include "tst_realtime_revocation.moc"
