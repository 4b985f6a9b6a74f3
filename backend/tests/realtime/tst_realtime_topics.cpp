// Who may join the client's broadcast and presence topics, in trust and strict mode, on private
// server instances over the backend's database (strict mode is the connection's setting).
#include "realtime_server.h"
#include "realtime_test_support.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>
#include <QUuid>
#include <memory>

using namespace Qt::StringLiterals;
using namespace realtime_test;

namespace {

// Opens sockets against two realtime servers that share one database, one of them with
// app.trust_client_ids turned off, and checks who may join a topic, who hears row changes and when
// an open channel is closed. The data tables name people and topics by short words, which tokenFor
// and topic turn into access tokens and topic names at run time, because the ids are random UUIDs
// made here. initTestCase has to seed the shared rows first: cat owns both communities, ben is an
// active member of the private one, and ava is in neither but shares a chat with ben. Test data is
// written straight to the database, so the servers learn of it from there. The lost-access test
// makes its own community and chat, which leaves the seeded ones as they were for the rest.
QString fresh()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A missing key or a reply without a payload gives an empty string, which equals neither "ok" nor
// "error", so a comparison with either fails.
QString status(const QJsonObject& reply)
{
    return reply[u"payload"_s][u"status"_s].toString();
}

// Picks row changes out of the other frames a socket receives; passed to take() as its filter.
bool isChange(const QJsonObject& frame)
{
    return frame[u"event"_s] == u"postgres_changes"_s;
}

// A channel that loses access gets a system frame with the reason as well as the phx_close, so
// either one counts. A join with row bindings is also followed by a system frame, so this fits
// only channels joined without them.
bool isClose(const QJsonObject& frame)
{
    return frame[u"event"_s] == u"phx_close"_s || frame[u"event"_s] == u"system"_s;
}

} // namespace

// Each test opens its own sockets, while the servers, the database connection and the seeded ids
// are shared. A test that changed the seeded membership would alter the outcome of those after it,
// so such changes belong on rows the test makes itself.
class RealtimeTopicsTest : public QObject
{
    Q_OBJECT

private:
    // Both servers run for the whole test case, so a data row picks its mode just by picking the
    // server.
    LocalRealtime& server(bool strict) { return strict ? m_strict : m_trust; }
    // A socket on the anon key; `as` names the session user of the join's access token
    // ("anon": none, "service": the service key).
    std::unique_ptr<PhoenixSocket> connect(bool strict, const QString& as = u"anon"_s);
    QString tokenFor(const QString& who) const;
    QString topic(const QString& kind) const;

    // The loaded settings, used as they are for the trust server; the strict server gets a changed
    // copy. The keys and tokens for both come from here.
    Backend m_backend;
    // The tests' own connection, apart from the servers', used to seed, change and delete rows
    // directly.
    Database m_db;
    LocalRealtime m_trust;
    LocalRealtime m_strict;
    // Random for each run, so rows left by an interrupted run do not collide with the new ones.
    QString m_ava, m_ben, m_cat, m_private, m_public, m_chat;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void joinFollowsReadAccess_data();
    void joinFollowsReadAccess();
    void refusedSocketCannotBroadcastToMembers();
    void tokenChangeRechecksTheTopic();
    void rowEventsFollowReadAccess_data();
    void rowEventsFollowReadAccess();
    void lostAccessClosesTheChannel_data();
    void lostAccessClosesTheChannel();
};

// A failed check here keeps the test functions from running, so they can rely on both servers and
// the seeded rows.
void RealtimeTopicsTest::initTestCase()
{
    QString error;
    const auto backend = Backend::load(&error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    QVERIFY2(m_db.open(m_backend.pgConnInfo, &error), qPrintable(error));
    QVERIFY2(m_trust.start(m_backend, 60000, &error), qPrintable(error));
    Backend strict = m_backend;
    // libpq applies the options keyword when a session starts, so each connection made from this
    // string begins with the setting off. The leading space parts it from the keywords before it,
    // and the quotes are needed because the value itself holds a space.
    strict.pgConnInfo += u" options='-c app.trust_client_ids=off'"_s;
    QVERIFY2(m_strict.start(strict, 60000, &error), qPrintable(error));

    m_ava = fresh();
    m_ben = fresh();
    m_cat = fresh();
    m_private = fresh();
    m_public = fresh();
    m_chat = fresh();
    // The smaller id goes into participant_low whichever way the random ids fall. They are
    // lower-case hex, so plain string order puts digits before letters: one starting with 3f comes
    // before one starting with a0.
    const QString low = qMin(m_ava, m_ben);
    const QString high = qMax(m_ava, m_ben);
    // The profiles go in first because the later rows carry their ids. A community's id doubles as
    // its slug, which keeps the slug as unique as the id. Cat gets no community_members row, so
    // cat's access rests on owner_id alone.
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
    // The servers stop before the rows go, so they do not have to handle these deletes.
    m_trust.stop();
    m_strict.stop();
    // Rows that carry another row's id are deleted before the row they point to: chat and
    // membership, then communities, then profiles.
    m_db.exec(u"DELETE FROM public.mini_chats WHERE id = $1"_s, {m_chat});
    m_db.exec(u"DELETE FROM public.community_members WHERE community_id = $1"_s, {m_private});
    m_db.exec(u"DELETE FROM public.communities WHERE id IN ($1, $2)"_s, {m_private, m_public});
    m_db.exec(u"DELETE FROM public.profiles WHERE id IN ($1, $2, $3)"_s, {m_ava, m_ben, m_cat});
}

// Returns null when the socket does not open, so callers check the pointer before joining. Inside
// this class the name hides QObject::connect.
std::unique_ptr<PhoenixSocket> RealtimeTopicsTest::connect(bool strict, const QString& as)
{
    auto socket = std::make_unique<PhoenixSocket>();
    // Only "service" changes the key. Ava, ben and cat connect with the anon key like "anon" does,
    // and say who they are through the token sent with the join.
    const QString key = as == u"service"_s ? m_backend.serviceKey : m_backend.anonKey;
    if (!socket->open(server(strict).socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(key))))
        return nullptr;
    return socket;
}

// Gives an empty string for "anon", "service" and any other unknown name, so their join carries no
// user and the access rests on the key alone.
QString RealtimeTopicsTest::tokenFor(const QString& who) const
{
    const QString id = who == u"ava"_s   ? m_ava
                       : who == u"ben"_s ? m_ben
                       : who == u"cat"_s ? m_cat
                                         : QString();
    return id.isEmpty() ? QString() : m_backend.token(u"authenticated"_s, 3600, id);
}

// Turns a table's word into a topic name. The typing topic has its own prefix but carries the same
// community id as the message topic, so both should follow the same membership.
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
    // Reached by "other": the prefix is none of those above, so although the id is a real chat's,
    // the name stands for neither a chat nor a community.
    return u"realtime:room_"_s + m_chat;
}

// The same person and topic appear in both modes where the mode decides. For example, anon on the
// private community joins in trust mode and is refused in strict mode.
void RealtimeTopicsTest::joinFollowsReadAccess_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("as");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("joins");
    // Trust mode: without a session the gateway cannot tell who joins (as with REST reads).
    QTest::newRow("trust, anon, private") << false << u"anon"_s << u"private"_s << true;
    QTest::newRow("trust, anon, chat") << false << u"anon"_s << u"chat"_s << true;
    // Once the join names a user, trust mode holds it to what that user may read, so ava is
    // refused where a join without a session gets in.
    QTest::newRow("trust, non-member, private") << false << u"ava"_s << u"private"_s << false;
    QTest::newRow("trust, non-member, typing") << false << u"ava"_s << u"private typing"_s << false;
    QTest::newRow("trust, member, private") << false << u"ben"_s << u"private"_s << true;
    // The seeded chat is between ava and ben, which leaves cat outside it.
    QTest::newRow("trust, outsider, chat") << false << u"cat"_s << u"chat"_s << false;
    // Cat has no membership row, so this row covers access through ownership alone.
    QTest::newRow("trust, owner, private") << false << u"cat"_s << u"private"_s << true;
    QTest::newRow("strict, anon, private") << true << u"anon"_s << u"private"_s << false;
    QTest::newRow("strict, anon, typing") << true << u"anon"_s << u"private typing"_s << false;
    QTest::newRow("strict, anon, chat") << true << u"anon"_s << u"chat"_s << false;
    // The community has is_public set, so no session is needed even in strict mode.
    QTest::newRow("strict, anon, public") << true << u"anon"_s << u"public"_s << true;
    QTest::newRow("strict, anon, other topic") << true << u"anon"_s << u"other"_s << true;
    QTest::newRow("strict, member, typing") << true << u"ben"_s << u"private typing"_s << true;
    QTest::newRow("strict, person of the chat") << true << u"ava"_s << u"chat"_s << true;
    QTest::newRow("strict, outsider, chat") << true << u"cat"_s << u"chat"_s << false;
    // The join carries no user token; the service key on the socket is what opens the private
    // topic.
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
    // The fetched column hides the method of the same name, hence this->.
    const QJsonObject reply = socket->join(this->topic(topic), {}, tokenFor(as));
    QCOMPARE(status(reply), joins ? u"ok"_s : u"error"_s);
    // Only the start of the reason is compared, so the text after it may vary. It tells a refusal
    // of access from a join that failed for some other cause.
    if (!joins)
        QVERIFY(reply[u"payload"_s][u"response"_s][u"reason"_s].toString().startsWith(
            u"Unauthorized"_s));
}

// A refused socket's broadcasts (a forged message copy) never reach the members.
void RealtimeTopicsTest::refusedSocketCannotBroadcastToMembers()
{
    const QString name = topic(u"private"_s);
    // Both sockets use the anon key on the strict server, so the only difference between them is
    // the token in each join.
    auto member = connect(true);
    auto outsider = connect(true);
    QVERIFY(member && outsider);
    QCOMPARE(status(member->join(name, {}, tokenFor(u"ben"_s))), u"ok"_s);
    // The refusal concerns the channel and the socket stays usable, which lets the outsider push
    // to the topic anyway.
    QCOMPARE(status(outsider->join(name, {}, tokenFor(u"ava"_s))), u"error"_s);
    const QString ref =
        outsider->push(name, u"broadcast"_s,
                       QJsonObject{{u"type"_s, u"broadcast"_s},
                                   {u"event"_s, u"new_message"_s},
                                   {u"payload"_s, QJsonObject{{u"message_text"_s, u"forged"_s}}}});
    // Waiting for the answer fixes the order: the server has dealt with the forged broadcast
    // before the owner sends the real one.
    const auto answer = outsider->takeReply(ref);
    QVERIFY(answer);
    QCOMPARE(status(*answer), u"error"_s);
    // The owner's broadcast, sent after the refused one was answered, is the first to arrive.
    auto owner = connect(true);
    QVERIFY(owner);
    QCOMPARE(status(owner->join(name, {}, tokenFor(u"cat"_s))), u"ok"_s);
    owner->push(name, u"broadcast"_s,
                QJsonObject{{u"type"_s, u"broadcast"_s},
                            {u"event"_s, u"new_message"_s},
                            {u"payload"_s, QJsonObject{{u"message_text"_s, u"real"_s}}}});
    // The filter looks at the event and not at the text, so a forged copy that got through would
    // be taken here and fail the comparison below. That spares the test a wait to show that
    // nothing came.
    const auto heard =
        member->take([](const QJsonObject& frame) { return frame[u"event"_s] == u"broadcast"_s; });
    QVERIFY(heard);
    QCOMPARE((*heard)[u"payload"_s][u"payload"_s][u"message_text"_s].toString(), u"real"_s);
}

// A channel whose access token changes to someone who may not read the topic is closed.
void RealtimeTopicsTest::tokenChangeRechecksTheTopic()
{
    const QString name = topic(u"private"_s);
    // Trust mode is needed here, because a join without a token is accepted there for a private
    // topic. The channel is then open when ava's token arrives.
    auto socket = connect(false);
    QVERIFY(socket);
    QCOMPARE(status(socket->join(name, {})), u"ok"_s);
    socket->push(name, u"access_token"_s, QJsonObject{{u"access_token"_s, tokenFor(u"ava"_s)}});
    // Both frames are required: the system message gives the reason and phx_close ends the
    // channel. A close without a reason would fail here.
    const auto system = socket->takeEvent(name, u"system"_s);
    QVERIFY(system);
    QVERIFY((*system)[u"payload"_s][u"message"_s].toString().startsWith(u"Unauthorized"_s));
    QVERIFY(socket->takeEvent(name, u"phx_close"_s));
}

// The join succeeds in each of these rows; the last column is about the private community's row
// events alone. Anon hears them in trust mode and not in strict mode, like the joins above.
void RealtimeTopicsTest::rowEventsFollowReadAccess_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("as");
    QTest::addColumn<bool>("hears");
    QTest::newRow("trust, anon") << false << u"anon"_s << true;
    QTest::newRow("trust, signed-in outsider") << false << u"ava"_s << false;
    QTest::newRow("trust, member") << false << u"ben"_s << true;
    QTest::newRow("strict, anon") << true << u"anon"_s << false;
    QTest::newRow("strict, signed-in outsider") << true << u"ava"_s << false;
    QTest::newRow("strict, member") << true << u"ben"_s << true;
}

// A private community's message rows, inserted and deleted, reach those who may read them, on a
// topic of no community (so that only the row checks decide). Who must not hear a change is
// shown one of an open community's rows right after it: changes come in order, so the open one
// comes first.
void RealtimeTopicsTest::rowEventsFollowReadAccess()
{
    QFETCH(bool, strict);
    QFETCH(QString, as);
    QFETCH(bool, hears);
    // A new name for each data row, so channels of earlier rows share nothing with this one.
    const QString name = u"realtime:rows_"_s + fresh();
    QJsonArray bindings;
    // Each filter matches one community id, so hearing both communities takes two bindings on the
    // same channel.
    for (const QString& community : {m_private, m_public})
        bindings.append(QJsonObject{{u"event"_s, u"*"_s},
                                    {u"schema"_s, u"public"_s},
                                    {u"table"_s, u"community_messages"_s},
                                    {u"filter"_s, QString(u"community_id=eq."_s + community)}});
    auto socket = connect(strict, as);
    QVERIFY(socket);
    QCOMPARE(
        status(socket->join(name, QJsonObject{{u"postgres_changes"_s, bindings}}, tokenFor(as))),
        u"ok"_s);
    // The first insert waits for this frame, which follows a join with row bindings. A row written
    // earlier could come before the subscription is in place and be missed.
    QVERIFY(socket->takeEvent(name, u"system"_s));
    // The two ids tell the private row from the open one when a change arrives.
    const QString message = fresh();
    const QString open = fresh();
    // An insert is checked against the live row: each change is awaited before the next.
    const auto nextChangeIs = [&](const QString& type, const QString& id) {
        const auto change = socket->take(isChange);
        if (!change)
            return false;
        const QJsonObject data = (*change)[u"payload"_s][u"data"_s].toObject();
        // A delete has no new row, so its id is found in old_record; an insert's is in record.
        const QString row = type == u"DELETE"_s ? u"old_record"_s : u"record"_s;
        return data[u"type"_s].toString() == type && data[row][u"id"_s].toString() == id;
    };
    // The delete uses the ids of the insert before it, so the second pass also removes the rows
    // the first one wrote.
    for (const auto& [type, sql] :
         {std::pair{u"INSERT"_s, u"INSERT INTO public.community_messages (id, community_id, "
                                 "sender_id, message_text) VALUES ($1, $2, $3, 'words')"_s},
          std::pair{u"DELETE"_s, u"DELETE FROM public.community_messages WHERE id = $1"_s}}) {
        // The values must match the placeholders of each statement: the delete has $1 alone, the
        // insert has $1 to $3. Cat, who owns both communities, is the sender.
        const auto params = [&](const QString& id, const QString& community) {
            return type == u"DELETE"_s ? QStringList{id} : QStringList{id, community, m_cat};
        };
        QCOMPARE(m_db.exec(sql, params(message, m_private)), QString());
        // For strict mode and anon, the insert pass writes the private row, then the open one, and
        // expects INSERT with the open id. Had the private row been delivered, it would come first
        // and the ids would differ.
        if (!hears)
            QCOMPARE(m_db.exec(sql, params(open, m_public)), QString());
        QVERIFY2(nextChangeIs(type, hears ? message : open), qPrintable(type));
    }
}

// The statements hold placeholders in braces because their ids are made only when the test runs.
// The person in the third column must have access before the change and lose it through the
// change.
void RealtimeTopicsTest::lostAccessClosesTheChannel_data()
{
    // The change names the community (owned by cat; ben and ava active members), a chat of ava
    // and cat, and ben.
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("keeper"); // one who keeps access and the channel
    // The membership row stays and only its status changes, unlike the removal below, so access
    // has to follow the status and not just the row's existence.
    const QString left = u"UPDATE public.community_members SET status = 'left' "
                         "WHERE community_id = '{community}' AND user_id = '{ben}'"_s;
    const QString removed =
        u"DELETE FROM public.community_members WHERE community_id = '{community}' AND user_id = '{ben}'"_s;
    const QString banned =
        u"UPDATE public.community_members SET status = 'banned', "
        "is_banned = true WHERE community_id = '{community}' AND user_id = '{ben}'"_s;
    QTest::newRow("member leaves")
        << true << false << u"ben"_s << u"messages"_s << left << u"ava"_s;
    QTest::newRow("member leaves, typing")
        << true << false << u"ben"_s << u"typing"_s << left << u"ava"_s;
    QTest::newRow("member removed")
        << true << false << u"ben"_s << u"messages"_s << removed << u"ava"_s;
    // Trust mode lets in those without a session, but ben joins with his token, so losing the
    // membership ends his channel there too.
    QTest::newRow("member removed, trust mode")
        << false << false << u"ben"_s << u"messages"_s << removed << u"ava"_s;
    QTest::newRow("member banned")
        << true << false << u"ben"_s << u"messages"_s << banned << u"ava"_s;
    // Anon could read only because the community was open. Ben's membership still counts
    // afterwards, so he keeps the channel.
    QTest::newRow("community becomes private")
        << true << true << u"anon"_s << u"messages"_s
        << u"UPDATE public.communities SET is_public = false WHERE id = '{community}'"_s
        << u"ben"_s;
    // Cat has no membership row, so handing over owner_id takes away cat's one tie to the
    // community. Ava's membership is untouched.
    QTest::newRow("owner changes")
        << true << false << u"cat"_s << u"messages"_s
        << u"UPDATE public.communities SET owner_id = '{ben}' WHERE id = '{community}'"_s
        << u"ava"_s;
    // Nobody is left with access once the community is gone, so there is no keeper; the chat row
    // below is the same.
    QTest::newRow("community deleted")
        << true << false << u"ben"_s << u"messages"_s
        << u"DELETE FROM public.communities WHERE id = '{community}'"_s << QString();
    QTest::newRow("mini chat deleted")
        << true << false << u"ava"_s << u"chat"_s
        << u"DELETE FROM public.mini_chats WHERE id = '{chat}'"_s << QString();
}

// A subscriber whose access to a topic ends is told so and its channel closes; the others stay.
void RealtimeTopicsTest::lostAccessClosesTheChannel()
{
    QFETCH(bool, strict);
    QFETCH(bool, open);
    QFETCH(QString, who);
    QFETCH(QString, topic);
    QFETCH(QString, change);
    QFETCH(QString, keeper);
    // New rows each time, since the change may delete the community or the chat and must not touch
    // the seeded ones.
    const QString community = fresh();
    const QString chat = fresh();
    // Runs on each way out, including a failed check in the middle. The sockets are declared later
    // and so are destroyed before it deletes the rows.
    const auto cleanup = qScopeGuard([&] {
        m_db.exec(u"DELETE FROM public.mini_chats WHERE id = $1"_s, {chat});
        m_db.exec(u"DELETE FROM public.communities WHERE id = $1"_s, {community});
    });
    for (const QString& sql :
         {u"INSERT INTO public.communities (id, owner_id, name, slug, is_public) VALUES "
          "('%1', '%2', 'Losing', '%1', %3)"_s.arg(community, m_cat, open ? u"true"_s : u"false"_s),
          u"INSERT INTO public.community_members (community_id, user_id, role, status) VALUES "
          "('%1', '%2', 'member', 'active'), ('%1', '%3', 'member', 'active')"_s.arg(community,
                                                                                     m_ben, m_ava),
          u"INSERT INTO public.mini_chats (id, participant_low, participant_high) VALUES "
          "('%1', '%2', '%3')"_s.arg(chat, qMin(m_ava, m_cat), qMax(m_ava, m_cat))})
        QCOMPARE(m_db.exec(sql), QString());
    const QString name = topic == u"chat"_s     ? u"realtime:mini_chat_"_s + chat
                         : topic == u"typing"_s ? u"realtime:typing:community_"_s + community
                                                : u"realtime:community_messages_"_s + community;
    auto losing = connect(strict, who);
    QVERIFY(losing);
    QCOMPARE(status(losing->join(name, {}, tokenFor(who))), u"ok"_s);
    std::unique_ptr<PhoenixSocket> keeping;
    if (!keeper.isEmpty()) {
        keeping = connect(strict, keeper);
        QVERIFY(keeping);
        // With self set, the server sends a channel's broadcasts back to their sender too. The
        // keeper relies on that to see its own marker below.
        QCOMPARE(status(keeping->join(name,
                                      QJsonObject{{u"broadcast"_s, QJsonObject{{u"self"_s, true}}}},
                                      tokenFor(keeper))),
                 u"ok"_s);
    }

    // replace() edits the string in place, so it works on a copy. Placeholders a statement does
    // not use are simply not found.
    QCOMPARE(m_db.exec(QString(change)
                           .replace(u"{community}"_s, community)
                           .replace(u"{chat}"_s, chat)
                           .replace(u"{ben}"_s, m_ben)),
             QString());
    const auto system = losing->takeEvent(name, u"system"_s);
    QVERIFY(system);
    QVERIFY((*system)[u"payload"_s][u"message"_s].toString().startsWith(u"Unauthorized"_s));
    QVERIFY(losing->takeEvent(name, u"phx_close"_s));
    if (keeping) {
        // The keeper's own broadcast comes back only once the check the change started has
        // passed (its channel holds frames meanwhile); a close would come before it.
        const QString ref = keeping->push(name, u"broadcast"_s,
                                          QJsonObject{{u"type"_s, u"broadcast"_s},
                                                      {u"event"_s, u"marker"_s},
                                                      {u"payload"_s, QJsonObject()}});
        QVERIFY(!ref.isEmpty());
        // Matches the marker's own name, so some other broadcast on the topic cannot stand in for
        // it.
        QVERIFY(keeping->take([](const QJsonObject& frame) {
            return frame[u"event"_s] == u"broadcast"_s &&
                   frame[u"payload"_s][u"event"_s] == u"marker"_s;
        }));
        // A system frame is as wrong as a close here: the keeper joined without row bindings and
        // should have been told nothing.
        QVERIFY(keeping->staysQuiet(isClose, 0));
    }
}

QTEST_GUILESS_MAIN(RealtimeTopicsTest)
#include "tst_realtime_topics.moc"
