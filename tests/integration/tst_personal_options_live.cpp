/*
 * Checks a member's personal settings on a community, and the saved-messages page, against a live
 * local backend. Each options object acts for the user id set on it, and the tests compare what it
 * reports with the rows actually stored. The community and its profiles are created once and
 * shared, so rows written by one test remain for those after it, and the order of the tests
 * counts. The saved-messages test signs in a client of its own, because its page also lists rows
 * belonging to the session's user.
 */
#include "data/message_repository.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/management/community_personal_options.h"
#include "features/management/saved_resources_screen.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// A member's own options on a community and the saved-messages page, against the local backend.
class TestPersonalOptionsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    // Shared by the options objects and the message reads, and not signed in by these tests. Who
    // is acting comes from the currentUserId property instead.
    std::unique_ptr<supabase::Client> m_client;
    // Profile ids. The outsider has a profile but is not passed to createCommunity(), so it stands
    // for a caller without a membership.
    QString m_owner, m_member, m_outsider, m_community;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    // A fresh object per call, so it starts with no state from an earlier test. The properties are
    // set by name: QObject accepts an unknown name as a dynamic property, so a renamed one shows
    // up as failing checks and not as a build error.
    std::unique_ptr<CommunityPersonalOptions> options(const QString& userId)
    {
        auto state = std::make_unique<CommunityPersonalOptions>();
        state->setServices(ServicesContext(m_client.get()));
        state->setProperty("communityId", m_community);
        state->setProperty("currentUserId", userId);
        return state;
    }

    // Joins favourite, muted, notification level and meme autoplay into one string, such as
    // "true,false,none,-". The coalesce calls are needed because joining a NULL with || makes the
    // whole result NULL; a dash marks a column that is not set.
    QString memberFlags(const QString& userId)
    {
        return sql(u"SELECT is_favorite || ',' || muted || ',' || coalesce(notification_level, "
                   "'-') || ',' || coalesce(meme_autoplay_enabled::text, '-') FROM "
                   "public.community_members WHERE community_id = '%1' AND user_id = '%2'"_s.arg(
                       m_community, userId));
    }

    // The community's messages as the chat reads them, without those hidden for `userId`.
    QStringList shownTo(const QString& userId)
    {
        const auto rows =
            awaitResult(MessageRepository(m_client.get()).latestMessages(m_community, 50));
        // No expected list contains "error", so a failed read cannot pass for a chat that is empty
        // after clearing.
        if (!rows.ok())
            return {u"error"_s};
        QStringList texts;
        for (const QVariant& row : rows.value()) {
            // The filter runs on the rows after they are read, so two users get different lists
            // from the same answer. Prepending turns newest first into oldest first, the order in
            // which the tests write their expectations.
            if (!chat::isDeletedForMe(row.toMap(), userId))
                texts.prepend(row.toMap().value(u"message_text"_s).toString());
        }
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        // The application is started on the backend before any options object is built.
        // cleanupTestCase() ends it while m_backend is still held.
        m_app = startLiveApp(*m_backend);
        m_client = m_backend->makeClient();
        m_owner = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
        m_outsider = m_backend->createProfileOrWarn();
        m_community = createCommunity(*m_backend, m_owner, {m_member}, u"Options Club"_s);
        QVERIFY(!m_community.isEmpty());
    }

    void cleanupTestCase() { m_app.reset(); }

    // Favourite and mute change only once stored, and go back and forth; an outsider's taps
    // store nothing and change nothing.
    void favouriteAndMuteStored()
    {
        const auto state = options(m_member);
        QSignalSpy notices(state.get(), &CommunityPersonalOptions::notice);
        QCoro::waitFor(state->_toggleFavorite());
        QVERIFY(state->isFavorite());
        QCoro::waitFor(state->_toggleMute());
        QVERIFY(state->isMuted());
        // Muting is stored as notification level "none", while the muted column stays false. The
        // final dash relies on memeAutoplay() running later: Qt Test runs the slots in declaration
        // order, and that test fills the column.
        QCOMPARE(memberFlags(m_member), u"true,false,none,-"_s);
        QCoro::waitFor(state->_toggleMute());
        QVERIFY(!state->isMuted());
        QCOMPARE(memberFlags(m_member), u"true,false,all,-"_s);
        // Three toggles by the member give two notices, because marking a favourite announces
        // nothing.
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(0).at(0).toString(), u"Community muted"_s);
        QCOMPARE(notices.at(1).at(0).toString(), u"Community unmuted"_s);

        // With no membership row to update, both toggles must leave the object at its starting
        // values and must not announce a success.
        const auto outsider = options(m_outsider);
        QSignalSpy outsiderNotices(outsider.get(), &CommunityPersonalOptions::notice);
        QCoro::waitFor(outsider->_toggleFavorite());
        QCoro::waitFor(outsider->_toggleMute());
        QVERIFY(!outsider->isFavorite());
        QVERIFY(!outsider->isMuted());
        QCOMPARE(outsiderNotices.size(), 0);
    }

    // Meme autoplay is written on the caller's row; without a caller it stays.
    void memeAutoplay()
    {
        const auto state = options(m_member);
        QCoro::waitFor(state->_setMemeAutoplay(false));
        QVERIFY(!state->memeAutoplayEnabled());
        // The object's own flag is checked at once, while the stored row is polled, so the write
        // may land a little later.
        QTRY_VERIFY(memberFlags(m_member).endsWith(u",false"_s));
        const auto nobody = options(QString());
        QCoro::waitFor(nobody->_setMemeAutoplay(false));
        // The request was to switch autoplay off, so a value that is still true shows that the
        // call was dropped.
        QVERIFY(nobody->memeAutoplayEnabled());
    }

    // Clearing hides the history from the member alone; the owner still sees it, and a message
    // sent afterwards shows to both.
    void clearChatForMeLeavesOthersHistory()
    {
        // The times are set explicitly because now() is the same for both rows of one statement
        // and would leave their order open. "first" is the owner's message and "second" the
        // member's, so clearing has to cover messages of others as well as one's own.
        sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "created_at) VALUES ('%1', '%2', 'first', now() - interval '2 minutes'), ('%1', '%3', "
            "'second', now() - interval '1 minute'); SELECT 1"_s.arg(m_community, m_owner,
                                                                     m_member));
        QCOMPARE(shownTo(m_member), (QStringList{u"first"_s, u"second"_s}));
        const auto state = options(m_member);
        QSignalSpy notices(state.get(), &CommunityPersonalOptions::notice);
        QCoro::waitFor(state->_clearChatForMe());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), u"Chat cleared"_s);
        QCOMPARE(shownTo(m_member), QStringList());
        QCOMPARE(shownTo(m_owner), (QStringList{u"first"_s, u"second"_s}));
        // Takes the default creation time and so falls after the clearing. It must reach the
        // member, which shows that clearing hides existing messages and does not close the chat.
        sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text) "
            "VALUES ('%1', '%2', 'third') RETURNING id"_s.arg(m_community, m_owner));
        QCOMPARE(shownTo(m_member), QStringList{u"third"_s});
        QCOMPARE(shownTo(m_owner), (QStringList{u"first"_s, u"second"_s, u"third"_s}));
    }

    // A report stores the trimmed reason, an empty one too, under the caller.
    void report()
    {
        const auto state = options(m_member);
        QSignalSpy sent(state.get(), &CommunityPersonalOptions::reportSent);
        QVERIFY(awaitResult(state->_submitReport(u"  spam here \n"_s)));
        QVERIFY(awaitResult(state->_submitReport(QString())));
        QCOMPARE(sent.size(), 2);
        // The brackets make leftover blanks visible and give the empty reason a form of its own,
        // "[]". A NULL reason would make its whole entry NULL, and string_agg would skip it, so
        // the expected text also proves that an empty string was stored. The two reports are sent
        // one after the other, which gives the sort by time its order.
        QCOMPARE(sql(u"SELECT string_agg(coalesce(reporter_id, '-') || '=' || '[' || reason || "
                     "']', ' ' ORDER BY created_at) FROM public.community_reports WHERE "
                     "community_id = '%1'"_s.arg(m_community)),
                 u"%1=[spam here] %1=[]"_s.arg(m_member));
    }

    // The page lists the rows of the session's user and of the chat's profile, newest saved
    // first; a removal goes at once and Undo writes back the same row.
    void savedMessagesUnsaveAndUndo()
    {
        // A separate client keeps this sign-in away from m_client, which the other tests use
        // without a session.
        auto session = m_backend->makeClient();
        const QString authUser = m_backend->signInNewUser(*session);
        QVERIFY(!authUser.isEmpty());
        const QString profile = m_member;
        // The profile bound to the session as a sign-in binds it: both ids are the caller's own.
        sql(u"INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id) VALUES "
            "('%1', '%2', 'install-%2') RETURNING id"_s.arg(profile, authUser));
        // Three rows: one of the session's user, one hour old; one of the chat profile, two hours
        // old and mostly NULL; and one of the owner, saved just now. The owner's row is the
        // newest, so if it were listed by mistake it would come first and also raise the count to
        // 3.
        const QString rows = sql(
            u"INSERT INTO public.saved_community_resources (user_id, community_id, message_id, "
            "message_type, message_text, media_url, sender_name, community_name, saved_at) "
            "VALUES ('%1', '%3', 'm-a', 'image', 'a photo', 'http://127.0.0.1:9/x.png', 'Ann', "
            "'Club', now() - interval '1 hour'), ('%2', '%3', 'm-b', NULL, 'plain', NULL, NULL, "
            "NULL, now() - interval '2 hours'), ('%4', '%3', 'm-c', 'text', 'not mine', NULL, "
            "NULL, NULL, now()); SELECT 1"_s.arg(authUser, profile, m_community, m_owner));
        QVERIFY(!rows.isEmpty());

        SavedResourcesScreenState state;
        state.setServices(ServicesContext(session.get()));
        state.setProperty("profileId", profile);
        QCoro::waitFor(state._load());
        QVERIFY(!state.loading());
        // This pointer is kept across the removal and the undo, so the later checks see whether
        // the same model is updated in place.
        KeyedRowModel* all = state.tab(u"all"_s);
        QCOMPARE(all->count(), 2);
        QCOMPARE(all->value(0, "text").toString(), u"a photo"_s);
        QCOMPARE(all->value(1, "text").toString(), u"plain"_s);
        // The second row was stored without a sender or a type. It is shown as "Unknown" and
        // "TEXT" and is also counted in the text tab.
        QCOMPARE(all->value(1, "sender").toString(), u"Unknown"_s);
        QCOMPARE(all->value(1, "chip").toString(), u"TEXT"_s);
        QCOMPARE(state.tab(u"image"_s)->count(), 1);
        QCOMPARE(state.tab(u"text"_s)->count(), 1);

        const QString photo = all->value(0, "key").toString();
        // The model's key is the id of the stored row. The time is read as text from the database
        // before the removal, so it can be compared exactly after the undo.
        const QString savedAt =
            sql(u"SELECT saved_at::text FROM "
                "public.saved_community_resources WHERE id = '%1'"_s.arg(photo));
        QSignalSpy removed(&state, &SavedResourcesScreenState::removed);
        QCoro::waitFor(state._unsave(photo));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(all->count(), 1);
        QCOMPARE(state.tab(u"image"_s)->count(), 0);
        QCOMPARE(sql(u"SELECT count(*) FROM public.saved_community_resources WHERE id = '%1'"_s.arg(
                     photo)),
                 u"0"_s);

        // The row must return with its old id, owner and saved time, not as a new save. With its
        // one-hour age kept, it sorts above the two-hour-old row again.
        QCoro::waitFor(state._undo(photo));
        QCOMPARE(sql(u"SELECT saved_at::text || ',' || user_id FROM "
                     "public.saved_community_resources WHERE id = '%1'"_s.arg(photo)),
                 savedAt + u","_s + authUser);
        QCOMPARE(all->count(), 2);
        QCOMPARE(all->value(0, "key").toString(), photo);
    }
};

// Starts the tests with a GUI application where Qt's GUI modules are enabled, unlike the unlock
// tests, which run without one.
QTEST_MAIN(TestPersonalOptionsLive)
#include "tst_personal_options_live.moc"
