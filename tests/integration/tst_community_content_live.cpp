#include "features/communities/community_content.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Passes TCP connections through to the backend, so that one client can lose it: cut() drops
// every connection and refuses new ones until restore(). Listens on 127.0.0.1 only.
class TcpRelay : public QObject
{
public:
    explicit TcpRelay(const QUrl& target) : m_target(target)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::accept);
    }

    QUrl url() const
    {
        QUrl url = m_target;
        url.setHost(u"127.0.0.1"_s);
        url.setPort(m_server.serverPort());
        return url;
    }

    void cut()
    {
        m_up = false;
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
        m_sockets.clear();
    }
    void restore() { m_up = true; }

private:
    void accept()
    {
        while (QTcpSocket* in = m_server.nextPendingConnection()) {
            connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
            if (!m_up) {
                in->abort();
                continue;
            }
            auto* out = new QTcpSocket(in);
            connect(out, &QTcpSocket::connected, in, [in, out] { out->write(in->readAll()); });
            connect(in, &QTcpSocket::readyRead, out, [in, out] {
                if (out->state() == QAbstractSocket::ConnectedState)
                    out->write(in->readAll());
            });
            connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
            connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
            connect(out, &QTcpSocket::errorOccurred, in, [in] { in->abort(); });
            out->connectToHost(m_target.host(), quint16(m_target.port()));
            m_sockets.append(in);
            m_sockets.append(out);
        }
    }

    QUrl m_target;
    QTcpServer m_server;
    bool m_up = true;
    QList<QPointer<QTcpSocket>> m_sockets;
};

bool allJoined(supabase::Client& client)
{
    const auto channels = client.realtime().channels();
    return !channels.isEmpty() &&
           std::all_of(channels.cbegin(), channels.cend(),
                       [](supabase::RealtimeChannel* c) { return c->isJoined(); });
}

} // namespace

// The page's state against the local backend: the mini-chat load with profiles and read marks,
// the card writes, the Important write (with the owner-only membership insert) and the road
// from a database insert through the realtime channels into the page's lists.
class TestCommunityContentLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;

    void join(const QString& communityId, const QString& profileId)
    {
        test::addMembers(*m_backend, communityId,
                         {{profileId, u"member"_s, u"active"_s, u"now() - interval '1 day'"_s}});
    }

    void post(const QString& communityId, const QString& senderId, const QString& text)
    {
        m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type) VALUES ('%1', '%2', '%3', 'text')"_s.arg(communityId, senderId, text));
    }

    // A mini chat between two ids (stored in text order) with its last message at `at`.
    QString createChat(const QString& a, const QString& b, const QString& at,
                       const QString& lastSender)
    {
        const QString low = std::min(a, b);
        const QString high = std::max(a, b);
        return m_backend->sqlOrWarn(
            u"INSERT INTO public.mini_chats (participant_low, participant_high, "
            "created_by, last_message, last_message_at, last_sender_id) VALUES "
            "('%1', '%2', '%3', 'hello', '%4', '%5') RETURNING id"_s.arg(low, high, lastSender, at,
                                                                         lastSender));
    }

    std::unique_ptr<CommunityContentState> makeState(const QString& profileId,
                                                     supabase::Client* client = nullptr)
    {
        auto state = std::make_unique<CommunityContentState>();
        state->setServices(ServicesContext(client ? client : m_client.get()));
        state->setMiniChatRefreshInterval(std::chrono::hours(1));
        state->setAccount(QVariantMap{{u"profile_id"_s, profileId}});
        return state;
    }

    static QVariantMap rowOf(const QVariantList& rows, const QString& id)
    {
        for (const QVariant& row : rows) {
            if (row.toMap().value(u"id"_s).toString() == id)
                return row.toMap();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
    }
    void cleanupTestCase() { m_client.reset(); }

    void miniChatLoad()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString chloe = m_backend->createProfileOrWarn();
        const QString ghost = u"00000000-0000-4000-8000-"_s + test::uniqueSuffix();
        m_backend->sqlOrWarn(
            u"UPDATE public.profiles SET avatar_url = NULL, profile_url = 'https://p/c.png' "
            "WHERE id = '%1'"_s.arg(chloe));
        const QString read = createChat(me, ben, u"2025-03-01T10:00:00.123456+00"_s, ben);
        const QString unread = createChat(me, chloe, u"2025-03-02T10:00:00+00"_s, chloe);
        const QString mine = createChat(me, ghost, u"2025-02-01T10:00:00+00"_s, me);
        createChat(ben, chloe, u"2025-03-03T10:00:00+00"_s, ben);
        // Read exactly at the last message: not unread.
        m_backend->sqlOrWarn(
            u"INSERT INTO public.mini_chat_read_states (chat_id, user_id, last_read_at) VALUES "
            "('%1', '%2', '2025-03-01T10:00:00.123456+00')"_s.arg(read, me));

        auto state = makeState(me);
        const std::optional<QVariantList> rows = QCoro::waitFor(state->_loadMiniChats(me));
        QVERIFY(rows);
        QCOMPARE(rows->size(), 3);
        const QVariantMap first = rows->at(0).toMap();
        const QVariantMap second = rows->at(1).toMap();
        const QVariantMap third = rows->at(2).toMap();
        QCOMPARE(first.value(u"id"_s).toString(), unread);
        QCOMPARE(second.value(u"id"_s).toString(), read);
        QCOMPARE(third.value(u"id"_s).toString(), mine);
        QCOMPARE(first.value(u"other_user_id"_s).toString(), chloe);
        QCOMPARE(first.value(u"has_unread"_s).toBool(), true);
        QCOMPARE(second.value(u"other_user_id"_s).toString(), ben);
        QCOMPARE(second.value(u"has_unread"_s).toBool(), false);
        QCOMPARE(third.value(u"other_user_id"_s).toString(), ghost);
        QCOMPARE(third.value(u"other_profile"_s).toMap(), QVariantMap());
        QCOMPARE(third.value(u"has_unread"_s).toBool(), false);
        QCOMPARE(first.value(u"other_profile"_s).toMap().value(u"id"_s).toString(), chloe);

        // The tiles: chloe's picture falls back to profile_url, the ghost reads "user".
        state->start();
        QTRY_COMPARE(state->miniChats()->count(), 3);
        KeyedRowModel* model = state->miniChats();
        const auto field = [&](int index, const char* name) {
            return model->data(model->index(index), model->roleNames().key(name));
        };
        QCOMPARE(field(0, "avatarUrl").toString(), u"https://p/c.png"_s);
        QCOMPARE(field(2, "username").toString(), u"user"_s);
        QCOMPARE(field(2, "tappable").toBool(), true);

        // No profile: nothing is read.
        QCOMPARE(QCoro::waitFor(state->_loadMiniChats(QString())), QVariantList());
    }

    void cardWrites()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString other = m_backend->createProfileOrWarn();
        const QString older = test::CommunitySeed(u"Older"_s).owner(other).create(*m_backend);
        const QString newer = test::CommunitySeed(u"Newer"_s).owner(other).create(*m_backend);
        join(older, me);
        join(newer, me);
        post(older, other, u"one"_s);
        post(older, other, u"two"_s);
        post(newer, other, u"latest"_s);

        auto state = makeState(me);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);
        // A load without the channels: other tests' messages reach the unfiltered
        // community channel and would reload the lists (in the backend's order) mid-check.
        state->reload();
        QTRY_COMPARE(finished.size(), 1);
        QAbstractItemModelTester tester(state->communities(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(state->communities()->keys(), (QStringList{newer, older}));
        QCOMPARE(rowOf(state->myCommunities(), older).value(u"unread_count"_s).toInt(), 2);
        QVERIFY(state->newDots().value(u"unread"_s).toBool());

        QCoro::waitFor(state->_markRead(rowOf(state->myCommunities(), older)));
        QTRY_COMPARE(rowOf(state->myCommunities(), older).value(u"unread_count"_s).toInt(), 0);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) FROM public.community_read_states WHERE community_id = "
                     "'%1' AND profile_id = '%2'"_s.arg(older, me)),
                 u"1"_s);

        // Saving the second community moves it (and its card) to the front.
        QPersistentModelIndex olderCard(state->communities()->index(1));
        QSignalSpy answered(state.get(), &CommunityContentState::saveAnswered);
        state->toggleSave(rowOf(state->myCommunities(), older));
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.first(), (QVariantList{older, true}));
        QTRY_COMPARE(state->communities()->keys(), (QStringList{older, newer}));
        QCOMPARE(olderCard.row(), 0);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) FROM public.saved_communities WHERE community_id = '%1' "
                     "AND profile_id = '%2'"_s.arg(older, me)),
                 u"1"_s);
        QCOMPARE(QCoro::waitFor(state->_toggleSave(rowOf(state->myCommunities(), older))), false);
        QTRY_COMPARE(rowOf(state->myCommunities(), older).value(u"is_saved"_s), false);

        // A failing call answers the row's own state.
        QCOMPARE(QCoro::waitFor(state->_toggleSave(
                     QVariantMap{{u"id"_s, u"no-such-community"_s}, {u"is_saved"_s, true}})),
                 true);
    }

    void importantWrites()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString other = m_backend->createProfileOrWarn();
        const QString member = test::CommunitySeed(u"Member"_s).owner(other).create(*m_backend);
        const QString owned = test::CommunitySeed(u"Owned"_s).owner(me).create(*m_backend);
        const QString foreign = test::CommunitySeed(u"Foreign"_s).owner(other).create(*m_backend);
        join(member, me);

        auto state = makeState(me);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);
        // A load without the channels: other tests' messages reach the unfiltered
        // community channel and would reload the lists (in the backend's order) mid-check.
        state->reload();
        QTRY_COMPARE(finished.size(), 1);
        const auto membership = [&](const QString& community) {
            return m_backend->sqlOrWarn(
                u"SELECT role || ',' || status || ',' || is_important FROM "
                "public.community_members WHERE community_id = '%1' AND user_id = '%2'"_s.arg(
                    community, me));
        };

        // With a membership row: the flag flips both ways.
        QCOMPARE(QCoro::waitFor(state->_writeImportant(rowOf(state->myCommunities(), member))),
                 CommunityContentState::ImportantResult::Written);
        QCOMPARE(membership(member), u"member,active,true"_s);
        QTRY_COMPARE(rowOf(state->myCommunities(), member).value(u"is_important"_s), true);
        QCOMPARE(state->newDots().value(u"important"_s).toBool(), false);
        QCOMPARE(QCoro::waitFor(state->_writeImportant(rowOf(state->myCommunities(), member))),
                 CommunityContentState::ImportantResult::Written);
        QCOMPARE(membership(member), u"member,active,false"_s);

        // The owner without a membership row gets one, as owner.
        QVERIFY(membership(owned).isEmpty());
        QCOMPARE(QCoro::waitFor(state->_writeImportant(rowOf(state->myCommunities(), owned))),
                 CommunityContentState::ImportantResult::Written);
        QCOMPARE(membership(owned), u"owner,active,true"_s);

        // Anyone else is refused, whatever the row claims, and nothing is written.
        const QVariantMap claimed{{u"id"_s, foreign}, {u"owner_id"_s, me}};
        QSignalSpy snack(state.get(), &CommunityContentState::snackRequested);
        state->confirmImportant(claimed);
        QTRY_COMPARE(snack.size(), 1);
        QCOMPARE(snack.first().first().toString(),
                 u"Only members can mark a community as Important."_s);
        QCOMPARE(QCoro::waitFor(state->_writeImportant(claimed)),
                 CommunityContentState::ImportantResult::Refused);
        QVERIFY(membership(foreign).isEmpty());
    }

    // Inserts in the database reach the page's lists through its two channels.
    void realtimeRoad()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString lounge = test::CommunitySeed(u"Lounge"_s).owner(ben).create(*m_backend);
        const QString quiet = test::CommunitySeed(u"Quiet"_s).owner(ben).create(*m_backend);
        join(lounge, me);
        join(quiet, me);
        post(lounge, ben, u"first"_s);
        const QString chat = createChat(me, ben, u"2025-03-01T10:00:00+00"_s, me);

        auto state = makeState(me);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);
        state->start();
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(std::all_of(m_client->realtime().channels().cbegin(),
                                m_client->realtime().channels().cend(),
                                [](supabase::RealtimeChannel* c) { return c->isJoined(); }));
        QStringList channels;
        for (const supabase::RealtimeChannel* channel : m_client->realtime().channels())
            channels.append(channel->name());
        channels.sort();
        QCOMPARE(channels,
                 (QStringList{u"home_community_messages_"_s + me, u"home_mini_chats_"_s + me}));
        QCOMPARE(state->communities()->keys(), (QStringList{lounge, quiet}));
        // The refresh that the subscribed status starts would swallow the one of the message
        // below (one refresh at a time, requests during it dropped) and answer older rows.
        QTRY_VERIFY(!state->refreshingMiniChats());
        // Likewise a full load still on its way would answer the rows without the live marks.
        QTRY_VERIFY(!state->loadRunning());

        post(quiet, ben, u"news"_s);
        QTRY_COMPARE(state->communities()->keys(), (QStringList{quiet, lounge}));
        const QVariantMap front = state->myCommunities().first().toMap();
        QCOMPARE(front.value(u"last_message"_s).toString(), u"news"_s);
        QCOMPARE(front.value(u"is_new"_s), true);
        QCOMPARE(front.value(u"unread_count"_s).toInt(), 1);

        m_backend->sqlOrWarn(
            u"INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, "
            "message_text, message_type) VALUES ('%1', '%2', '%3', 'ping', 'text')"_s.arg(chat, ben,
                                                                                          me));
        QTRY_COMPARE(state->allMiniChats().value(0).toMap().value(u"last_message"_s).toString(),
                     u"ping"_s);
        QTRY_VERIFY(!state->refreshingMiniChats());
        QCOMPARE(state->allMiniChats().first().toMap().value(u"has_unread"_s), true);

        // A community this profile is added to appears at once, without a message in it.
        const QString added = test::CommunitySeed(u"Added"_s).owner(ben).create(*m_backend);
        QTRY_VERIFY(!state->loadRunning());
        join(added, me);
        QTRY_VERIFY_WITH_TIMEOUT(state->communities()->keys().contains(added), 5000);

        // Leaving the page leaves both channels.
        state.reset();
        QCOMPARE(m_client->realtime().channels().size(), 0);
    }

    // A message deleted for everyone leaves the preview; the chat in front counts nothing as
    // unread, now or after a reload, while the others still do; a chat in front that is not
    // listed yet is read into the list.
    void previewAndUnreadFollowTheChat()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString lounge = test::CommunitySeed(u"Lounge"_s).owner(ben).create(*m_backend);
        const QString quiet = test::CommunitySeed(u"Quiet"_s).owner(ben).create(*m_backend);
        join(lounge, me);
        join(quiet, me);
        post(quiet, ben, u"hello"_s);
        post(lounge, ben, u"first"_s);
        post(lounge, ben, u"secret"_s);

        auto state = makeState(me);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);
        state->start();
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(allJoined(*m_client));
        QTRY_VERIFY(!state->loadRunning());
        const auto lastMessage = [&] {
            return rowOf(state->myCommunities(), lounge).value(u"last_message"_s).toString();
        };
        const auto unread = [&](const QString& id) {
            return rowOf(state->myCommunities(), id).value(u"unread_count"_s).toInt();
        };
        QCOMPARE(lastMessage(), u"secret"_s);

        m_backend->sqlOrWarn(
            u"UPDATE public.community_messages SET is_deleted_for_everyone = true, is_deleted = "
            "true, message_text = 'This message was deleted' WHERE community_id = '%1' AND "
            "message_text = 'secret'"_s.arg(lounge));
        QTRY_COMPARE(lastMessage(), u"first"_s);

        state->setReadingCommunityId(lounge);
        QTRY_COMPARE(unread(lounge), 0);
        post(lounge, ben, u"live"_s);
        post(quiet, ben, u"elsewhere"_s);
        QTRY_COMPARE(unread(quiet), 2);
        QTRY_COMPARE(lastMessage(), u"live"_s);
        QCOMPARE(unread(lounge), 0);
        QCOMPARE(rowOf(state->myCommunities(), lounge).value(u"is_new"_s), false);

        QTRY_VERIFY(!state->loadRunning());
        const qsizetype loads = finished.size();
        state->reload();
        QTRY_VERIFY(finished.size() > loads && !state->loadRunning());
        QCOMPARE(unread(lounge), 0);
        QCOMPARE(unread(quiet), 2);

        // A chat in front that the list does not hold yet (joined in its tab) is listed.
        const QString trails = test::CommunitySeed(u"Trails"_s).owner(ben).create(*m_backend);
        join(trails, me);
        state->setReadingCommunityId(trails);
        QTRY_VERIFY(!rowOf(state->myCommunities(), trails).isEmpty());
    }

    // The backend goes away and comes back: a pull-to-refresh meanwhile keeps the list and
    // says so; once realtime is back the page reads what changed during the outage.
    void outageKeepsListsAndRejoinReloads()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString lounge = test::CommunitySeed(u"Lounge"_s).owner(ben).create(*m_backend);
        join(lounge, me);

        TcpRelay relay(m_backend->url());
        supabase::ClientOptions options = m_backend->options();
        options.url = relay.url();
        supabase::Client client(options);
        auto state = makeState(me, &client);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);
        QSignalSpy snacks(state.get(), &CommunityContentState::snackRequested);
        state->start();
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(allJoined(client));
        QCOMPARE(state->communities()->keys(), QStringList{lounge});

        relay.cut();
        state->reload();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
        QVERIFY(!state->loading());
        QCOMPARE(state->communities()->keys(), QStringList{lounge});
        QCOMPARE(snacks.size(), 1);

        const QString quiet = test::CommunitySeed(u"Quiet"_s).owner(ben).create(*m_backend);
        join(quiet, me);
        relay.restore();
        QTRY_VERIFY_WITH_TIMEOUT(state->communities()->keys().contains(quiet), 30000);
        QVERIFY(state->communities()->keys().contains(lounge));
        QCOMPARE(snacks.size(), 1);
    }

    // The service delivers no filtered deletes: a deleted chat of the profile leaves the strip
    // all the same.
    void miniChatDeleteLeavesTheStrip()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString ben = m_backend->createProfileOrWarn();
        const QString chat = createChat(me, ben, u"2025-03-01T10:00:00+00"_s, ben);

        auto state = makeState(me);
        QSignalSpy finished(state.get(), &CommunityContentState::loadFinished);
        state->start();
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(allJoined(*m_client));
        QTRY_VERIFY(!state->refreshingMiniChats());
        QCOMPARE(state->miniChats()->keys(), QStringList{chat});

        m_backend->sqlOrWarn(u"DELETE FROM public.mini_chats WHERE id = '%1'"_s.arg(chat));
        QTRY_COMPARE(state->miniChats()->keys(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestCommunityContentLive)
#include "tst_community_content_live.moc"
