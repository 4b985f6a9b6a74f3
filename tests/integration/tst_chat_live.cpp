#include "data/account_session.h"
#include "data/message_repository.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/screen/notification_visibility_tracker.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/chat/timeline/sender_directory.h"
#include "features/chat/timeline/timeline_cache.h"
#include "gate.h"
#include "live_backend.h"
#include "live_seed.h"
#include "platform/preferences_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

constexpr int HistorySize = 130;

// The live repository with its newest-page read held at a gate; `answered` counts the answers
// that came back from the backend.
class HeldRepository : public MessageRepository
{
public:
    using MessageRepository::MessageRepository;
    test::Gate gate;
    int answered = 0;

    QCoro::Task<supabase::Result<QVariantList>> latestMessages(QString communityId,
                                                               int limit) override
    {
        co_await gate.pass();
        auto rows = co_await MessageRepository::latestMessages(communityId, limit);
        ++answered;
        co_return rows;
    }
};

} // namespace

class TstChatLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
        m_owner = m_backend->createProfileOrWarn();
        m_community = test::CommunitySeed(u"Chat history"_s).owner(m_owner).create(*m_backend);
        QVERIFY(!m_community.isEmpty());
        QVERIFY(test::addMembers(*m_backend, m_community, {{m_owner, u"owner"_s}}));
        // A history of 130 messages a minute apart, with Postgres' six-digit fractions.
        QVERIFY(!m_backend
                     ->sqlOrWarn(u"INSERT INTO public.community_messages (community_id, sender_id, "
                                 "message_text, message_type, created_at) "
                                 "SELECT '%1', '%2', 'history ' || n, 'text', "
                                 "now() - n * interval '1 minute' - interval '0.123456 second' "
                                 "FROM generate_series(1, %3) AS n; SELECT 'ok'"_s.arg(
                                     m_community, m_owner, QString::number(HistorySize)))
                     .isEmpty());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<PreferencesStore>(m_dir->filePath(u"prefs.ini"_s));
    }

    // The screen opens on the newest page and pages back through the whole history, oldest
    // first, every row once.
    void opensAndPagesBackThroughTheHistory()
    {
        NotificationVisibilityTracker tracker({ServicesContext(m_client.get()), {}, {}});
        CommunityMessagesScreenState screen;
        screen.setProperty("communityId", m_community);
        screen.setProperty("profileId", m_owner);
        screen.setServices(ServicesContext(m_client.get(), m_store.get()));
        screen.setTracker(&tracker);
        screen.start();
        QCOMPARE(tracker.activeCommunityId(), std::optional<QString>(m_community));
        ChatTimeline* timeline = screen.timeline();
        QTRY_VERIFY(!timeline->loading());
        QCOMPARE(timeline->model()->count(), MessageRepository::FirstPageSize);
        QVERIFY(timeline->hasMoreOlder());

        while (timeline->hasMoreOlder()) {
            const int before = timeline->model()->count();
            QCoro::waitFor(timeline->loadOlder());
            QVERIFY(timeline->model()->count() > before || !timeline->hasMoreOlder());
        }
        QCOMPARE(timeline->model()->count(), HistorySize);
        const TimelineRows& rows = timeline->rows();
        QCOMPARE(rows.at(0).row.value(u"message_text"_s), QVariant(u"history 130"_s));
        QCOMPARE(rows.at(HistorySize - 1).row.value(u"message_text"_s), QVariant(u"history 1"_s));
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1).key < rows.at(i).key);
        // Every column the chat reads came with the rows.
        QVERIFY(rows.at(0).row.contains(u"has_thread"_s));
        QVERIFY(rows.at(0).row.contains(u"is_forwarded"_s));

        // The owner may send; closing hands presence back.
        QTRY_VERIFY(screen.permission()->checked());
        QVERIFY(screen.permission()->canSendMessages());
        QCOMPARE(screen.permission()->myRole(), u"owner"_s);
        screen.close();
        QCOMPARE(tracker.activeCommunityId(), std::nullopt);
    }

    void membershipChangesReachTheOpenChat_data()
    {
        QTest::addColumn<bool>("open");
        // The member's row at the end: deleted (empty), or kept with this status.
        QTest::addColumn<QString>("status");
        QTest::newRow("removed from an open community") << true << QString();
        // Where the community is private the backend also closes the channel of one who is no
        // longer an active member, refusing it from then on.
        QTest::newRow("removed from a private community") << false << QString();
        QTest::newRow("banned in a private community") << false << u"banned"_s;
        QTest::newRow("left an open community") << true << u"left"_s;
        QTest::newRow("left a private community") << false << u"left"_s;
    }

    // A member's open chat hears the writes of others as they land: a new member raises the
    // header's count, a mute takes the right to send, and the end of the membership ends the
    // chat once, or shows the left-community view, its refused channel left rather than joined
    // again and again.
    void membershipChangesReachTheOpenChat()
    {
        QFETCH(bool, open);
        QFETCH(QString, status);
        const QString community =
            test::CommunitySeed(u"Live chat"_s).owner(m_owner).closed(!open).create(*m_backend);
        QVERIFY(!community.isEmpty());
        auto client = m_backend->makeClient();
        // Retries come quickly, so that a wait of a few of them is short.
        supabase::Realtime::Timing timing = client->realtime().timing();
        timing.reconnectDelays = {std::chrono::milliseconds(200)};
        client->realtime().setTiming(timing);
        const QString member = m_backend->signInNewUser(*client);
        QVERIFY(!member.isEmpty());
        const QString other = m_backend->createProfileOrWarn();
        // {c} the community, {m} the member, {o} the other profile, {s} the final status.
        const auto sql = [&](QString statement) {
            statement.replace(u"{c}"_s, community)
                .replace(u"{m}"_s, member)
                .replace(u"{o}"_s, other)
                .replace(u"{s}"_s, status);
            m_backend->sqlOrWarn(statement + u"; SELECT 1"_s);
        };
        sql(u"INSERT INTO public.profiles (id) VALUES ('{m}')"_s);
        test::addMembers(*m_backend, community, {{m_owner, u"owner"_s}, {member}});
        CommunityMessagesScreenState screen;
        screen.setProperty("communityId", community);
        screen.setProperty("communitySlug", u"chat"_s);
        screen.setProperty("profileId", member);
        screen.setServices(ServicesContext(client.get(), m_store.get()));
        QSignalSpy closed(&screen, &CommunityMessagesScreenState::communityClosed);
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.permission()->canSendMessages(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(screen.realtime()->isJoined(), 10000);
        QTRY_COMPARE(screen.subtitle(), u"chat • 2 members"_s);
        QSignalSpy statuses(screen.realtime(), &ChatRealtime::statusChanged);

        sql(u"INSERT INTO public.community_members (community_id, user_id, role, status) VALUES "
            "('{c}', '{o}', 'member', 'active')"_s);
        QTRY_COMPARE_WITH_TIMEOUT(screen.subtitle(), u"chat • 3 members"_s, 5000);
        sql(u"UPDATE public.community_members SET muted = true WHERE community_id = '{c}' AND "
            "user_id = '{m}'"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.permission()->canSendMessages(), 5000);
        QCOMPARE(screen.permission()->blockedFaceMap().value(u"title"_s),
                 QVariant(u"Muted by admin"_s));
        QCOMPARE(closed.size(), 0);

        if (status.isEmpty())
            sql(u"DELETE FROM public.community_members WHERE community_id = '{c}' AND user_id IN "
                "('{m}', '{o}')"_s);
        else
            sql(u"UPDATE public.community_members SET status = '{s}' WHERE community_id = '{c}' "
                "AND user_id = '{m}'"_s);
        const auto lastStatus = [&statuses] {
            return statuses.isEmpty() ? QString() : statuses.last().at(0).toString();
        };
        if (status == u"left"_s) {
            QTRY_VERIFY_WITH_TIMEOUT(screen.permission()->hasLeftCommunity(), 5000);
            // An open community stays readable: its channel stays. A private one refuses it, and
            // it is left.
            if (open)
                QVERIFY(screen.realtime()->isJoined());
            else
                QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), u"CLOSED"_s, 5000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
            QCOMPARE(closed.at(0).at(0).toString(), u"You were removed from this community."_s);
            QCOMPARE(lastStatus(), u"CLOSED"_s);
        }
        // Past several retries' delays: no join was tried again, and the chat ended once.
        const qsizetype heard = statuses.size();
        QTest::qWait(int(5 * timing.reconnectDelays.constFirst().count()));
        QCOMPARE(statuses.size(), heard);
        QCOMPARE(closed.size(), status == u"left"_s ? 0 : 1);
        QCOMPARE(screen.realtime()->isJoined(), open && status == u"left"_s);
    }

    // An admin removed while the chat is open loses the chat too: the role it had does not
    // outlive its row.
    void removedAdminLeavesTheChat()
    {
        const QString community =
            test::CommunitySeed(u"Live chat"_s).owner(m_owner).closed().create(*m_backend);
        QVERIFY(!community.isEmpty());
        auto client = m_backend->makeClient();
        const QString admin = m_backend->signInNewUser(*client);
        QVERIFY(!admin.isEmpty());
        m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (id) VALUES ('%1'); SELECT 1"_s.arg(admin));
        test::addMembers(*m_backend, community, {{m_owner, u"owner"_s}, {admin, u"admin"_s}});
        CommunityMessagesScreenState screen;
        screen.setProperty("communityId", community);
        screen.setProperty("communitySlug", u"chat"_s);
        screen.setProperty("profileId", admin);
        screen.setServices(ServicesContext(client.get(), m_store.get()));
        QSignalSpy closed(&screen, &CommunityMessagesScreenState::communityClosed);
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.permission()->result().privileged, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(screen.realtime()->isJoined(), 10000);

        m_backend->sqlOrWarn(u"DELETE FROM public.community_members WHERE community_id = '%1' AND "
                             "user_id = '%2'; SELECT 1"_s.arg(community, admin));
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
        QCOMPARE(closed.at(0).at(0).toString(), u"You were removed from this community."_s);
        QVERIFY(!screen.permission()->canSendMessages());
    }

    // A row another client inserts reaches the timeline through the periodic sync.
    void insertByAnotherClientArrivesThroughTheSync()
    {
        ChatTimeline timeline(m_community,
                              {std::make_shared<MessageRepository>(ServicesContext(m_client.get())),
                               m_store.get(),
                               [this] { return m_owner; },
                               {}});
        QCoro::waitFor(timeline.loadFirstPage());
        timeline.startSync([] { return true; }, std::chrono::milliseconds(100));
        const QString id = m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type) VALUES ('%1', '%2', 'from elsewhere', 'text') RETURNING id"_s.arg(
                m_community, m_owner));
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY(timeline.model()->indexOfId(id) >= 0);
        QCOMPARE(timeline.model()->indexOfId(id), timeline.model()->count() - 1);
        m_backend->sqlOrWarn(u"DELETE FROM public.community_messages WHERE id = '%1'"_s.arg(id));
    }

    // The second open paints the cached rows before its first page has come back.
    void secondOpenPaintsTheCacheFirst()
    {
        {
            ChatTimeline first(
                m_community, {std::make_shared<MessageRepository>(ServicesContext(m_client.get())),
                              m_store.get(),
                              [this] { return m_owner; },
                              {}});
            QCoro::waitFor(first.loadFirstPage());
            QCOMPARE(first.model()->count(), MessageRepository::FirstPageSize);
        }
        auto held = std::make_shared<HeldRepository>(ServicesContext(m_client.get()));
        held->gate.isOpen = false;
        NotificationVisibilityTracker tracker({ServicesContext(m_client.get()), {}, {}});
        CommunityMessagesScreenState screen;
        screen.setProperty("communityId", m_community);
        screen.setProperty("profileId", m_owner);
        screen.setServices(ServicesContext(m_client.get(), m_store.get()), held);
        screen.setTracker(&tracker);
        screen.start();
        QVERIFY(!screen.timeline()->loading());
        QCOMPARE(screen.timeline()->model()->count(), MessageRepository::FirstPageSize);
        QCOMPARE(held->answered, 0);
        QSignalSpy finished(screen.timeline(), &ChatTimeline::firstPageFinished);
        held->gate.open();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(screen.timeline()->model()->count(), MessageRepository::FirstPageSize);
    }

    // Closed before its first page came back: the answer changes neither list nor cache.
    void lateAnswerAfterClosingIsDropped()
    {
        auto held = std::make_shared<HeldRepository>(ServicesContext(m_client.get()));
        held->gate.isOpen = false;
        ChatTimeline timeline(m_community, {held, m_store.get(), [this] { return m_owner; }, {}});
        timeline.loadFirstPage();
        timeline.close();
        held->gate.open();
        QTRY_COMPARE(held->answered, 1);
        QCOMPARE(timeline.model()->count(), 0);
        QVERIFY(!m_store->contains(TimelineCache::cacheKey(m_community)));
    }

    // A member's rename and new photo, and the rename of a former member without a photo, reach
    // the chat opened again on the same client, although another screen had read the profiles
    // before (the account's session keeps them).
    void renamesReachTheReopenedChat()
    {
        QString author;
        const QString authorId = m_backend->createProfileOrWarn(&author);
        QString former;
        const QString formerId = m_backend->createProfileOrWarn(&former);
        const QString reader = m_backend->createProfileOrWarn();
        m_backend->sqlOrWarn(u"UPDATE public.profiles SET avatar_url = 'https://img.example/1.png' "
                             "WHERE id = '%1'"_s.arg(authorId));
        const QString community =
            test::CommunitySeed(u"Renames"_s).owner(authorId).create(*m_backend);
        QVERIFY(test::addMembers(
            *m_backend, community,
            {{authorId, u"owner"_s}, {reader}, {formerId, u"member"_s, u"left"_s}}));
        for (const QString& sender : {authorId, formerId})
            m_backend->sqlOrWarn(u"INSERT INTO public.community_messages (community_id, sender_id, "
                                 "message_text, message_type) VALUES ('%1', '%2', 'hi', 'text') "
                                 "RETURNING id"_s.arg(community, sender));
        AccountSession* session = AccountSession::of(m_client.get());
        QVERIFY(test::awaitResult(session->profiles({authorId, formerId}))); // a profile page, say

        NotificationVisibilityTracker tracker({ServicesContext(m_client.get()), {}, {}});
        const auto open = [&] {
            auto screen = std::make_unique<CommunityMessagesScreenState>();
            screen->setProperty("communityId", community);
            screen->setProperty("profileId", reader);
            screen->setServices(ServicesContext(m_client.get(), m_store.get()));
            screen->setTracker(&tracker);
            screen->start();
            return screen;
        };
        const auto nameOf = [](CommunityMessagesScreenState& screen, const QString& sender) {
            return screen.senders()->senderDisplayName({{u"sender_id"_s, sender}}, u"Member"_s);
        };
        auto first = open();
        QTRY_COMPARE(first->timeline()->model()->count(), 2);
        QTRY_COMPARE(nameOf(*first, authorId), author);
        QCOMPARE(nameOf(*first, formerId), former);

        m_backend->sqlOrWarn(u"UPDATE public.profiles SET username = username || '_2', avatar_url "
                             "= CASE WHEN id = '%1' THEN 'https://img.example/2.png' END WHERE id "
                             "IN ('%1', '%2')"_s.arg(authorId, formerId));
        first.reset();
        auto second = open();
        QTRY_COMPARE(second->timeline()->model()->count(), 2);
        QTRY_COMPARE(nameOf(*second, authorId), author + u"_2"_s);
        QCOMPARE(second->senders()->avatarFor(authorId), u"https://img.example/2.png"_s);
        QTRY_COMPARE(nameOf(*second, formerId), former + u"_2"_s);
    }

    // Two accounts saved on one installation: "a" (signed in with an e-mail code, holding the
    // backend session) owns a community; "b" (approved by the mobile app, no session) opens its
    // chat and must not be taken for its owner, while "a" is.
    void savedAccountsAreNotOneIdentity()
    {
        auto client = m_backend->makeClient();
        const QString a = m_backend->signInNewUser(*client);
        QVERIFY(!a.isEmpty());
        const QString b = m_backend->createProfileOrWarn();
        const QString installation = u"inst-"_s + test::uniqueSuffix();
        m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (id, username) VALUES ('%1', 'email_%3');"
            "INSERT INTO public.user_accounts (installation_id, profile_id, auth_user_id, "
            "login_type) VALUES ('%4', '%1', '%1', 'google'), ('%4', '%2', NULL, 'korvantis'); "
            "SELECT 1"_s.arg(a, b, test::uniqueSuffix(), installation));
        const QString community = test::CommunitySeed(u"Owned by a"_s).owner(a).create(*m_backend);
        QVERIFY(!community.isEmpty());
        const auto roleOf = [&](const QString& profileId) {
            SendPermissionLoader loader(
                community, {std::make_shared<ChatLookupRepository>(ServicesContext(client.get())),
                            [profileId] { return profileId; }});
            QCoro::waitFor(loader.check());
            return std::pair{loader.result().isOwner, loader.myRole()};
        };
        QCOMPARE(roleOf(b), std::pair(false, u"member"_s));
        QCOMPARE(roleOf(a), std::pair(true, u"owner"_s));
    }

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;
    QString m_owner;
    QString m_community;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
};

QTEST_GUILESS_MAIN(TstChatLive)
#include "tst_chat_live.moc"
