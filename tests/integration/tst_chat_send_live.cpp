#include "data/message_repository.h"
#include "fault_proxy.h"
#include "features/chat/composer/composer_drafts.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/composer/typing_indicator.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/screen/notification_visibility_tracker.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/profiles/settings_screen.h"
#include "live_backend.h"
#include "live_chat.h"
#include "live_seed.h"

#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using korvantis::test::OpenChat;

namespace {

int rowsWithText(const ChatTimeline& timeline, const QString& text, bool storedOnly = false)
{
    int count = 0;
    for (const TimelineEntry& entry : timeline.rows().entries()) {
        if (entry.row.value(u"message_text"_s).toString() == text &&
            (!storedOnly || !entry.id.startsWith(u"local_"_s)))
            ++count;
    }
    return count;
}

// The id of the timeline's copy of `text` marked not sent; "" for none.
QString failedCopyId(const ChatTimeline& timeline, const QString& text)
{
    for (const TimelineEntry& entry : timeline.rows().entries()) {
        if (entry.row.value(u"message_text"_s).toString() == text &&
            entry.row.value(u"__send_failed"_s).toBool())
            return entry.id;
    }
    return {};
}

} // namespace

class TstChatSendLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_owner = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
        m_muted = m_backend->createProfileOrWarn();
        m_watching = m_backend->createProfileOrWarn();
        m_stale = m_backend->createProfileOrWarn();
        m_suffix = test::uniqueSuffix();
        m_community = test::createCommunity(
            *m_backend, m_owner, {m_member, m_muted, m_watching, m_stale}, u"Chat send"_s);
        QVERIFY(!m_community.isEmpty());
        QVERIFY(!m_backend
                     ->sqlOrWarn(u"UPDATE public.community_members SET muted = true WHERE "
                                 "community_id = '%1' AND user_id = '%2'; SELECT 'ok'"_s.arg(
                                     m_community, m_muted))
                     .isEmpty());
        // Inserts of texts starting with "reject-<suffix>" fail in the database, those starting
        // with "flaky-<suffix>" while the flag table exists.
        QVERIFY(test::refuseRows(
            *m_backend, u"reject_"_s + m_suffix, u"community_messages"_s, u"INSERT"_s,
            u"NEW.message_text LIKE 'reject-%1%%' OR (NEW.message_text LIKE 'flaky-%1%%' AND "
            "to_regclass('public.flaky_%1') IS NOT NULL)"_s.arg(m_suffix)));
    }

    void cleanupTestCase()
    {
        if (m_backend && !m_suffix.isEmpty())
            test::dropRefusal(*m_backend, u"reject_"_s + m_suffix, u"community_messages"_s);
    }

    // A text sent by one person shows once in the other's open chat: the broadcast copy, if it
    // came, is replaced by the stored row, and a later sync adds nothing.
    void textAppearsOnceInTheOtherChat()
    {
        OpenChat sender = open(m_owner);
        OpenChat reader = open(m_member);
        QTRY_VERIFY(sender.screen->realtime()->isJoined());
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());

        // Typing shows in the other chat and clears when the field empties.
        QTRY_VERIFY(sender.screen->typing()->isJoined());
        QTRY_VERIFY(reader.screen->typing()->isJoined());
        sender.screen->composer()->edit(u"h"_s, 1);
        QTRY_COMPARE(reader.screen->typing()->typingUserIds(), QStringList{m_owner});
        sender.screen->composer()->edit({}, 0);
        QTRY_VERIFY(reader.screen->typing()->typingUserIds().isEmpty());

        const QString text = u"hello live "_s + test::uniqueSuffix();
        sender.screen->composer()->edit(u"  "_s + text + u" "_s, -1);
        sender.screen->sendMessage();
        // The pending copy shows at once and the composer is empty.
        QCOMPARE(rowsWithText(*sender.screen->timeline(), text), 1);
        QVERIFY(sender.screen->composer()->text().isEmpty());

        QTRY_COMPARE(rowsWithText(*sender.screen->timeline(), text, true), 1);
        QTRY_COMPARE(rowsWithText(*reader.screen->timeline(), text, true), 1);
        QCOMPARE(rowsWithText(*sender.screen->timeline(), text), 1);
        QCOMPARE(rowsWithText(*reader.screen->timeline(), text), 1);
        QCoro::waitFor(reader.screen->timeline()->syncLatest());
        QCOMPARE(rowsWithText(*reader.screen->timeline(), text), 1);
        QCOMPARE(
            m_backend->sqlOrWarn(
                u"SELECT count(*) FROM public.community_messages WHERE message_text = '%1'"_s.arg(
                    text)),
            u"1"_s);
    }

    // The shell makes a tab's chat again before the old one is gone, on the same client: once
    // the old one closes, typing still passes both ways.
    void typingSurvivesTheChatMadeAgain()
    {
        OpenChat sender = open(m_owner);
        OpenChat reader = open(m_member);
        QTRY_VERIFY(reader.screen->typing()->isJoined());
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        auto again = std::make_unique<CommunityMessagesScreenState>();
        again->setProperty("communityId", m_community);
        again->setProperty("profileId", m_member);
        again->setServices(ServicesContext(reader.client.get()));
        again->setTracker(reader.tracker.get());
        again->start();
        QTRY_VERIFY(again->typing()->isJoined());
        QTRY_VERIFY(again->realtime()->isJoined());
        reader.screen.reset();
        QVERIFY(again->typing()->isJoined());
        QVERIFY(again->realtime()->isJoined());

        QTRY_VERIFY(sender.screen->typing()->isJoined());
        sender.screen->composer()->edit(u"h"_s, 1);
        QTRY_COMPARE(again->typing()->typingUserIds(), QStringList{m_owner});
        again->composer()->edit(u"x"_s, 1);
        QTRY_COMPARE(sender.screen->typing()->typingUserIds(), QStringList{m_member});
    }

    // A failed send stays in the timeline marked not sent, with its text, whatever the composer
    // holds by then; it shows again when its account opens the chat (never for another account).
    // Retry stores it once; Delete forgets it.
    void failedSendStaysUntilRetriedOrDeleted()
    {
        OpenChat sender = open(m_owner);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QTRY_VERIFY(!sender.screen->timeline()->loading());
        QSignalSpy snacks(sender.screen.get(), &CommunityMessagesScreenState::snackRequested);
        QVERIFY(setFlakyRefused(true));

        const QString text = u"flaky-"_s + m_suffix + u" first try fails"_s;
        sender.screen->composer()->edit(text, -1);
        sender.screen->sendMessage();
        sender.screen->composer()->edit(u"typed meanwhile"_s, -1);
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Message could not be sent"_s);
        QCOMPARE(sender.screen->composer()->text(), u"typed meanwhile"_s);
        const QString localId = failedCopyId(*sender.screen->timeline(), text);
        QVERIFY(!localId.isEmpty());

        sender.screen.reset();
        {
            auto other = reopen(m_member, sender.services);
            QTRY_VERIFY(!other->timeline()->loading());
            QCOMPARE(rowsWithText(*other->timeline(), text), 0);
        }
        auto again = reopen(m_owner, sender.services);
        QTRY_VERIFY(!again->timeline()->loading());
        QCOMPARE(failedCopyId(*again->timeline(), text), localId);

        QVERIFY(setFlakyRefused(false));
        QTRY_VERIFY(again->permission()->canSendMessages());
        again->retryUnsent(localId);
        QCOMPARE(failedCopyId(*again->timeline(), text), QString());
        QTRY_COMPARE(MessageSender::of(sender.services)->inFlight(), 0);
        QTRY_COMPARE(rowsWithText(*again->timeline(), text, true), 1);
        QCOMPARE(rowsWithText(*again->timeline(), text), 1);
        QCOMPARE(storedRows(text), u"1"_s);
        again->retryUnsent(localId); // already stored: nothing goes out
        QCOMPARE(MessageSender::of(sender.services)->inFlight(), 0);

        const QString refused = u"reject-"_s + m_suffix + u" deleted unsent"_s;
        again->composer()->edit(refused, -1);
        again->sendMessage();
        QTRY_VERIFY(!failedCopyId(*again->timeline(), refused).isEmpty());
        again->deleteUnsent(failedCopyId(*again->timeline(), refused));
        QCOMPARE(rowsWithText(*again->timeline(), refused), 0);
        again.reset();
        auto last = reopen(m_owner, sender.services);
        QTRY_VERIFY(!last->timeline()->loading());
        QCOMPARE(rowsWithText(*last->timeline(), refused), 0);
        QCOMPARE(storedRows(refused), u"0"_s);
    }

    // What is typed outlives the chat: the same account opening it again finds the text and the
    // reply target, another account never does (neither in a chat of its own nor when it is
    // taken up in the open one), and a send or an emptied composer leaves nothing behind.
    void draftOutlivesTheChat()
    {
        OpenChat first = open(m_owner);
        const auto reopen = [&](const QString& profileId) {
            auto screen = std::make_unique<CommunityMessagesScreenState>();
            screen->setProperty("communityId", m_community);
            screen->setProperty("profileId", profileId);
            screen->setServices(first.services);
            screen->start();
            return screen;
        };
        const QString question = m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type) VALUES ('%1', '%2', 'the question', 'text') RETURNING id"_s.arg(
                m_community, m_member));
        QVERIFY(!question.isEmpty());
        const QVariantMap replyTarget{{u"id"_s, question}, {u"message_text"_s, u"the question"_s}};
        const QString text = u"half a thought "_s + test::uniqueSuffix();
        // Drafts are kept on disk: what the member left in this chat in an earlier test goes.
        ComposerDrafts::of(first.services)->forgetAccount(m_member);
        first.screen->composer()->setReplyingTo(replyTarget);
        first.screen->composer()->edit(text, 4);
        first.screen.reset();

        auto again = reopen(m_owner);
        QCOMPARE(again->composer()->text(), text);
        QCOMPARE(again->composer()->replyingTo(), replyTarget);
        {
            auto other = reopen(m_member);
            QVERIFY(other->composer()->text().isEmpty());
            QVERIFY(other->composer()->replyingTo().isEmpty());
            other->composer()->edit(u"the member's own"_s, -1);
        }
        again->setProperty("profileId", m_member);
        QCOMPARE(again->composer()->text(), u"the member's own"_s);
        QVERIFY(again->composer()->replyingTo().isEmpty());
        again->setProperty("profileId", m_owner);
        QCOMPARE(again->composer()->text(), text);
        QCOMPARE(again->composer()->replyingTo(), replyTarget);

        // A send takes the draft; the stored reply is the draft's.
        QTRY_VERIFY(again->permission()->canSendMessages());
        again->sendMessage();
        QTRY_COMPARE(MessageSender::of(first.services)->inFlight(), 0);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) FROM public.community_messages WHERE "
                     "message_text = '%1' AND reply_to_message_id = '%2'"_s.arg(text, question)),
                 u"1"_s);
        again.reset();
        again = reopen(m_owner);
        QVERIFY(again->composer()->text().isEmpty());
        QVERIFY(again->composer()->replyingTo().isEmpty());

        // A send that fails once the chat has passed to another account stays its author's:
        // marked not sent when the chat is theirs again, never in the other's timeline or
        // composer.
        const QString refused = u"reject-"_s + m_suffix + u" while switching"_s;
        again->composer()->edit(refused, -1);
        QTRY_VERIFY(again->permission()->canSendMessages());
        again->sendMessage();
        again->setProperty("profileId", m_member);
        QTRY_COMPARE(MessageSender::of(first.services)->inFlight(), 0);
        QCOMPARE(again->composer()->text(), u"the member's own"_s);
        QTRY_COMPARE(rowsWithText(*again->timeline(), refused), 0);
        // Emptied, the member's composer keeps nothing.
        again->composer()->edit({}, 0);
        again->setProperty("profileId", m_owner);
        QVERIFY(again->composer()->text().isEmpty());
        QVERIFY(!failedCopyId(*again->timeline(), refused).isEmpty());
        again.reset();
        QVERIFY(reopen(m_member)->composer()->text().isEmpty());
    }

    // Closing the chat right after sending still stores the row and tells the members who want
    // it: not the muted one, not the one reading this chat, but the one last seen 61 s ago.
    void sendFinishesAfterTheChatCloses()
    {
        OpenChat sender = open(m_owner);
        QTRY_VERIFY(sender.screen->permission()->canSendMessages());
        QVERIFY(
            !m_backend
                 ->sqlOrWarn(u"DELETE FROM public.user_presence WHERE user_id IN ('%1', "
                             "'%2', '%3'); INSERT INTO public.user_presence (user_id, online, "
                             "current_chat_id, last_seen) VALUES ('%2', true, '%4', now()), "
                             "('%3', true, '%4', now() - interval '61 seconds'); SELECT 'ok'"_s.arg(
                                 m_member, m_watching, m_stale, m_community))
                 .isEmpty());
        const QString text = u"sent while closing "_s + test::uniqueSuffix();
        sender.screen->composer()->edit(text, -1);
        sender.screen->sendMessage();
        QCOMPARE(MessageSender::of(sender.services)->inFlight(), 1);
        sender.screen.reset();
        QTRY_COMPARE(MessageSender::of(sender.services)->inFlight(), 0);
        QCOMPARE(
            m_backend->sqlOrWarn(
                u"SELECT count(*) FROM public.community_messages WHERE message_text = '%1'"_s.arg(
                    text)),
            u"1"_s);
    }

    // Signing out while a send is on a slow way waits for its answer: the row is stored (the
    // session still stood when it arrived), then the session ends.
    void signOutWaitsForTheSend()
    {
        test::FaultProxy proxy(m_backend->url());
        QVERIFY(proxy.listen());
        supabase::ClientOptions options = m_backend->options();
        options.url = proxy.url();
        supabase::Client client(options);
        const QString userId = m_backend->signInNewUser(client);
        QVERIFY(!userId.isEmpty());
        const QString profileId = m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (id) VALUES ('%1') RETURNING id"_s.arg(userId));
        QVERIFY(!profileId.isEmpty());
        QVERIFY(test::addMembers(*m_backend, m_community, {{profileId}}));
        const ServicesContext services(&client);
        auto chat = reopen(profileId, services);
        QTRY_VERIFY(chat->permission()->canSendMessages());

        proxy.addRule({"POST", u"/community_messages"_s, test::FaultProxy::Fault::HoldThenForward,
                       1, std::chrono::milliseconds(1500)});
        const QString text = u"sent before signing out "_s + test::uniqueSuffix();
        chat->composer()->edit(text, -1);
        chat->sendMessage();
        QCOMPARE(MessageSender::of(services)->inFlight(), 1);
        SettingsScreenState settings;
        settings.setServices(services);
        QSignalSpy waiting(&settings, &SettingsScreenState::sendsToFinishChanged);
        QCoro::waitFor(settings._signOut());
        QTRY_COMPARE(MessageSender::of(services)->inFlight(), 0);
        QCOMPARE(storedRows(text), u"1"_s);
        QCOMPARE(waiting.size(), 2); // 1 while waiting, 0 when done
        QCOMPARE(settings.sendsToFinish(), 0);
        QCOMPARE(proxy.requestsSeen("POST", u"/community_messages"_s), 1);
        QVERIFY(!client.auth().currentSession());
    }

    // A chat opened while the backend cannot be reached reads its messages, and says the
    // connection is back, once its channel joins.
    void chatOpenedOfflineCatchesUp()
    {
        test::FaultProxy proxy(m_backend->url());
        QVERIFY(proxy.listen());
        proxy.addRule({"GET", u"/realtime/"_s, test::FaultProxy::Fault::HoldThenFail, -1,
                       std::chrono::milliseconds(50)});
        proxy.addRule({"GET", u"/community_messages"_s, test::FaultProxy::Fault::HoldThenFail, -1,
                       std::chrono::milliseconds(50)});
        test::OpenChatOptions options;
        options.url = proxy.url();
        OpenChat reader = test::openCommunityChat(*m_backend, m_community, m_member, options);
        QSignalSpy snacks(reader.screen.get(), &CommunityMessagesScreenState::snackRequested);
        QTRY_VERIFY(reader.screen->timeline()->firstPageFailed());
        QVERIFY(!reader.screen->realtime()->isJoined());
        const QString text = u"while offline "_s + test::uniqueSuffix();
        QVERIFY(storeOwnersText(text));

        proxy.clearRules();
        QTRY_VERIFY_WITH_TIMEOUT(reader.screen->realtime()->isJoined(), 20000);
        QTRY_COMPARE(rowsWithText(*reader.screen->timeline(), text), 1);
        QVERIFY(!reader.screen->timeline()->firstPageFailed());
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Connection is back."_s);
    }

    // A dropped socket: the channel joins again, the row inserted meanwhile shows once, and the
    // chat says the connection is back.
    void droppedSocketCatchesUp()
    {
        OpenChat reader = open(m_member);
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        QTRY_VERIFY(!reader.screen->timeline()->loading());
        QSignalSpy statuses(reader.screen->realtime(), &ChatRealtime::statusChanged);
        // A send refused before the outage: once the channel is back the chat says so and
        // points at Retry.
        QSignalSpy snacks(reader.screen.get(), &CommunityMessagesScreenState::snackRequested);
        QTRY_VERIFY(reader.screen->permission()->canSendMessages());
        reader.screen->composer()->edit(u"reject-"_s + m_suffix + u" before the outage"_s, -1);
        reader.screen->sendMessage();
        QTRY_COMPARE(snacks.size(), 1);
        const QString topic = u"realtime:"_s + MessageRepository::chatChannelName(m_community);
        const auto dropped =
            m_backend->hook("POST", u"realtime/drop_sockets"_s, QJsonObject{{u"topic"_s, topic}});
        QVERIFY2(dropped.ok(), qPrintable(dropped.error().toString()));
        const QString text = u"while away "_s + test::uniqueSuffix();
        QVERIFY(storeOwnersText(text));
        QTRY_VERIFY(statuses.size() >= 1);
        QTRY_VERIFY(reader.screen->realtime()->isJoined());
        QTRY_COMPARE(rowsWithText(*reader.screen->timeline(), text), 1);
        QCoro::waitFor(reader.screen->timeline()->syncLatest());
        QCOMPARE(rowsWithText(*reader.screen->timeline(), text), 1);
        QTRY_COMPARE(snacks.size(), 2);
        QCOMPARE(snacks.at(1).at(0).toString(),
                 u"Connection is back. Tap Retry under a message that was not sent."_s);
    }

private:
    OpenChat open(const QString& profileId) const
    {
        return test::openCommunityChat(*m_backend, m_community, profileId);
    }

    // The chat opened again as `profileId` in the context of an earlier one (its sends and
    // drafts).
    std::unique_ptr<CommunityMessagesScreenState> reopen(const QString& profileId,
                                                         const ServicesContext& services) const
    {
        auto screen = std::make_unique<CommunityMessagesScreenState>();
        screen->setProperty("communityId", m_community);
        screen->setProperty("profileId", profileId);
        screen->setServices(services);
        screen->start();
        return screen;
    }

    // Makes inserts of "flaky-" texts fail, or succeed again.
    bool setFlakyRefused(bool refused) const
    {
        return !m_backend
                    ->sqlOrWarn((refused ? u"CREATE TABLE public.flaky_%1 (on_ boolean)"_s
                                         : u"DROP TABLE public.flaky_%1"_s)
                                    .arg(m_suffix) +
                                u"; SELECT 'ok'"_s)
                    .isEmpty();
    }

    // A text row of the owner's written straight into the database, past any client.
    bool storeOwnersText(const QString& text) const
    {
        return !m_backend
                    ->sqlOrWarn(u"INSERT INTO public.community_messages (community_id, "
                                "sender_id, message_text, message_type) VALUES ('%1', '%2', "
                                "'%3', 'text') RETURNING id"_s.arg(m_community, m_owner, text))
                    .isEmpty();
    }

    QString storedRows(const QString& text) const
    {
        return m_backend->sqlOrWarn(
            u"SELECT count(*) FROM public.community_messages WHERE message_text = '%1'"_s.arg(
                text));
    }

    std::unique_ptr<test::LiveBackend> m_backend;
    QString m_owner;
    QString m_member;
    QString m_muted;
    QString m_watching;
    QString m_stale;
    QString m_community;
    QString m_suffix;
};

QTEST_GUILESS_MAIN(TstChatSendLive)
#include "tst_chat_send_live.moc"
