// Who may join the client's broadcast and presence topics, in trust and strict mode, on private
// server instances over the backend's database (strict mode is the connection's setting).
#include "realtime_server.h"
#include "realtime_test_support.h"

#include <QJsonArray>
#include <QTest>
#include <QUuid>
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

} // namespace

class RealtimeTopicsTest : public QObject
{
    Q_OBJECT

private:
    LocalRealtime& server(bool strict) { return strict ? m_strict : m_trust; }
    // A socket on the anon key; `as` names the session user of the join's access token
    // ("anon": none, "service": the service key).
    std::unique_ptr<PhoenixSocket> connect(bool strict, const QString& as = u"anon"_s);
    QString tokenFor(const QString& who) const;
    QString topic(const QString& kind) const;

    Backend m_backend;
    Database m_db;
    LocalRealtime m_trust;
    LocalRealtime m_strict;
    QString m_ava, m_ben, m_cat, m_private, m_public, m_chat;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void joinFollowsReadAccess_data();
    void joinFollowsReadAccess();
    void refusedSocketCannotBroadcastToMembers();
    void tokenChangeRechecksTheTopic();
};

void RealtimeTopicsTest::initTestCase()
{
    QString error;
    const auto backend = Backend::load(&error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    QVERIFY2(m_db.open(m_backend.pgConnInfo, &error), qPrintable(error));
    QVERIFY2(m_trust.start(m_backend, 60000, &error), qPrintable(error));
    Backend strict = m_backend;
    strict.pgConnInfo += u" options='-c app.trust_client_ids=off'"_s;
    QVERIFY2(m_strict.start(strict, 60000, &error), qPrintable(error));

    m_ava = fresh();
    m_ben = fresh();
    m_cat = fresh();
    m_private = fresh();
    m_public = fresh();
    m_chat = fresh();
    const QString low = qMin(m_ava, m_ben);
    const QString high = qMax(m_ava, m_ben);
    for (const QString& sql :
         {u"INSERT INTO public.profiles (id) VALUES ('%1'), ('%2'), ('%3')"_s.arg(m_ava, m_ben,
                                                                                  m_cat),
          u"INSERT INTO public.communities (id, owner_id, name, slug, is_public) VALUES "
          "('%1', '%3', 'Private', '%1', false), ('%2', '%3', 'Open', '%2', true)"_s.arg(
              m_private, m_public, m_cat),
          u"INSERT INTO public.community_members (community_id, user_id, role, status) VALUES "
          "('%1', '%2', 'member', 'active')"_s.arg(m_private, m_ben),
          u"INSERT INTO public.mini_chats (id, participant_low, participant_high) VALUES "
          "('%1', '%2', '%3')"_s.arg(m_chat, low, high)})
        QCOMPARE(m_db.exec(sql), QString());
}

void RealtimeTopicsTest::cleanupTestCase()
{
    m_trust.stop();
    m_strict.stop();
    m_db.exec(u"DELETE FROM public.mini_chats WHERE id = $1"_s, {m_chat});
    m_db.exec(u"DELETE FROM public.community_members WHERE community_id = $1"_s, {m_private});
    m_db.exec(u"DELETE FROM public.communities WHERE id IN ($1, $2)"_s, {m_private, m_public});
    m_db.exec(u"DELETE FROM public.profiles WHERE id IN ($1, $2, $3)"_s, {m_ava, m_ben, m_cat});
}

std::unique_ptr<PhoenixSocket> RealtimeTopicsTest::connect(bool strict, const QString& as)
{
    auto socket = std::make_unique<PhoenixSocket>();
    const QString key = as == u"service"_s ? m_backend.serviceKey : m_backend.anonKey;
    if (!socket->open(server(strict).socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(key))))
        return nullptr;
    return socket;
}

QString RealtimeTopicsTest::tokenFor(const QString& who) const
{
    const QString id = who == u"ava"_s   ? m_ava
                       : who == u"ben"_s ? m_ben
                       : who == u"cat"_s ? m_cat
                                         : QString();
    return id.isEmpty() ? QString() : m_backend.token(u"authenticated"_s, 3600, id);
}

QString RealtimeTopicsTest::topic(const QString& kind) const
{
    if (kind == u"private"_s)
        return u"realtime:community_messages_"_s + m_private;
    if (kind == u"private typing"_s)
        return u"realtime:typing:community_"_s + m_private;
    if (kind == u"public"_s)
        return u"realtime:community_messages_"_s + m_public;
    if (kind == u"chat"_s)
        return u"realtime:mini_chat_"_s + m_chat;
    return u"realtime:room_"_s + m_chat;
}

void RealtimeTopicsTest::joinFollowsReadAccess_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("as");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("joins");
    // Trust mode: without a session the gateway cannot tell who joins (as with REST reads).
    QTest::newRow("trust, anon, private") << false << u"anon"_s << u"private"_s << true;
    QTest::newRow("trust, anon, chat") << false << u"anon"_s << u"chat"_s << true;
    QTest::newRow("trust, non-member, private") << false << u"ava"_s << u"private"_s << false;
    QTest::newRow("trust, non-member, typing") << false << u"ava"_s << u"private typing"_s << false;
    QTest::newRow("trust, member, private") << false << u"ben"_s << u"private"_s << true;
    QTest::newRow("trust, outsider, chat") << false << u"cat"_s << u"chat"_s << false;
    QTest::newRow("trust, owner, private") << false << u"cat"_s << u"private"_s << true;
    QTest::newRow("strict, anon, private") << true << u"anon"_s << u"private"_s << false;
    QTest::newRow("strict, anon, typing") << true << u"anon"_s << u"private typing"_s << false;
    QTest::newRow("strict, anon, chat") << true << u"anon"_s << u"chat"_s << false;
    QTest::newRow("strict, anon, public") << true << u"anon"_s << u"public"_s << true;
    QTest::newRow("strict, anon, other topic") << true << u"anon"_s << u"other"_s << true;
    QTest::newRow("strict, member, typing") << true << u"ben"_s << u"private typing"_s << true;
    QTest::newRow("strict, person of the chat") << true << u"ava"_s << u"chat"_s << true;
    QTest::newRow("strict, outsider, chat") << true << u"cat"_s << u"chat"_s << false;
    QTest::newRow("strict, service role") << true << u"service"_s << u"private"_s << true;
}

void RealtimeTopicsTest::joinFollowsReadAccess()
{
    QFETCH(bool, strict);
    QFETCH(QString, as);
    QFETCH(QString, topic);
    QFETCH(bool, joins);
    auto socket = connect(strict, as);
    QVERIFY(socket);
    const QJsonObject reply = socket->join(this->topic(topic), {}, tokenFor(as));
    QCOMPARE(status(reply), joins ? u"ok"_s : u"error"_s);
    if (!joins)
        QVERIFY(reply[u"payload"_s][u"response"_s][u"reason"_s].toString().startsWith(
            u"Unauthorized"_s));
}

// A refused socket's broadcasts (a forged message copy) never reach the members.
void RealtimeTopicsTest::refusedSocketCannotBroadcastToMembers()
{
    const QString name = topic(u"private"_s);
    auto member = connect(true);
    auto outsider = connect(true);
    QVERIFY(member && outsider);
    QCOMPARE(status(member->join(name, {}, tokenFor(u"ben"_s))), u"ok"_s);
    QCOMPARE(status(outsider->join(name, {}, tokenFor(u"ava"_s))), u"error"_s);
    const QString ref =
        outsider->push(name, u"broadcast"_s,
                       QJsonObject{{u"type"_s, u"broadcast"_s},
                                   {u"event"_s, u"new_message"_s},
                                   {u"payload"_s, QJsonObject{{u"message_text"_s, u"forged"_s}}}});
    const auto answer = outsider->takeReply(ref);
    QVERIFY(answer);
    QCOMPARE(status(*answer), u"error"_s);
    QVERIFY(member->staysQuiet(
        [&](const QJsonObject& frame) { return frame[u"event"_s] == u"broadcast"_s; }));
}

// A channel whose access token changes to someone who may not read the topic is closed.
void RealtimeTopicsTest::tokenChangeRechecksTheTopic()
{
    const QString name = topic(u"private"_s);
    auto socket = connect(false);
    QVERIFY(socket);
    QCOMPARE(status(socket->join(name, {})), u"ok"_s);
    socket->push(name, u"access_token"_s, QJsonObject{{u"access_token"_s, tokenFor(u"ava"_s)}});
    const auto system = socket->takeEvent(name, u"system"_s);
    QVERIFY(system);
    QVERIFY((*system)[u"payload"_s][u"message"_s].toString().startsWith(u"Unauthorized"_s));
    QVERIFY(socket->takeEvent(name, u"phx_close"_s));
}

QTEST_GUILESS_MAIN(RealtimeTopicsTest)
#include "tst_realtime_topics.moc"
