#include "data/account_session.h"
#include "features/inbox/inbox_screen.h"
#include "features/profiles/follow_list_screen.h"
#include "features/profiles/help_centre_screen.h"
#include "features/profiles/other_users_profile_screen.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// Other users' profiles, follows and the help centre against the local backend, between
// accounts that each have a session and a profile whose id differs from their auth user id.
class TestProfilesLive : public QObject
{
    Q_OBJECT

private:
    struct Account
    {
        std::unique_ptr<supabase::Client> client;
        QString authId;
        QString profileId;
        QString username;
    };

    std::unique_ptr<LiveBackend> m_backend;

    QString sql(const QString& query) { return m_backend->sqlOrWarn(query); }

    Account signedIn(bool isPrivate = false)
    {
        Account account;
        account.client = m_backend->makeClient();
        account.authId = m_backend->signInNewUser(*account.client);
        account.username = uniqueUsername();
        account.profileId =
            sql(u"INSERT INTO public.profiles (username, auth_user_id, user_id, is_private) "
                "VALUES ('%1', '%2', '%2', %3) RETURNING id"_s.arg(
                    account.username, account.authId, isPrivate ? u"true"_s : u"false"_s));
        // Bound to the session as a sign-in binds it: only then is the profile the session's own.
        sql(u"INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id) VALUES "
            "('%1', '%2', 'install-%2') RETURNING id"_s.arg(account.profileId, account.authId));
        return account;
    }

    std::unique_ptr<OtherUsersProfileState> openProfile(supabase::Client* viewer,
                                                        const QString& userId)
    {
        auto state = std::make_unique<OtherUsersProfileState>();
        state->setServices(ServicesContext(viewer));
        state->setProperty("userId", userId);
        QCoro::waitFor(state->_load());
        return state;
    }

    std::unique_ptr<FollowListState> openList(supabase::Client* client, const QString& subject,
                                              bool following, bool own)
    {
        auto state = std::make_unique<FollowListState>();
        state->setServices(ServicesContext(client));
        state->setSubjectId(subject);
        state->setShowFollowing(following);
        state->setOwnList(own);
        QCoro::waitFor(state->load());
        return state;
    }

    QString status(const QString& follower, const QString& following)
    {
        return sql(u"SELECT coalesce((SELECT status FROM public.followers WHERE follower_id = '%1' "
                   "AND following_id = '%2'), 'none')"_s.arg(follower, following));
    }

    static QStringList ids(const QVariantList& rows)
    {
        QStringList out;
        for (const QVariant& row : rows)
            out.append(row.toMap().value(u"id"_s).toString());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
    }

    // A private account: the follow starts as a request under the viewer's profile id, the
    // owner accepts it from the inbox, the counts follow, and unfollowing removes the row.
    void requestAcceptUnfollow()
    {
        Account viewer = signedIn();
        Account owner = signedIn(true);

        auto page = openProfile(viewer.client.get(), owner.profileId);
        QCOMPARE(page->followLabel(), u"Follow"_s);
        QVERIFY(page->isPrivate());
        QCoro::waitFor(page->_toggleFollow());
        QCOMPARE(page->followLabel(), u"Requested"_s);
        QCOMPARE(status(viewer.profileId, owner.profileId), u"pending"_s);
        QCOMPARE(status(viewer.authId, owner.profileId), u"none"_s);

        InboxScreenState inbox;
        inbox.setServices(ServicesContext(owner.client.get()));
        inbox.setProfileId(owner.profileId);
        QCoro::waitFor(inbox._init());
        QCOMPARE(inbox.followRequests().size(), 1);
        const QString requestId = inbox.followRequests().first().toMap().value(u"id"_s).toString();
        QVERIFY(QCoro::waitFor(inbox._resolveFollowRequest(requestId, true)));
        QCOMPARE(status(viewer.profileId, owner.profileId), u"accepted"_s);

        page = openProfile(viewer.client.get(), owner.profileId);
        QCOMPARE(page->followLabel(), u"Following"_s);
        QCOMPARE(page->followersCount(), 1);

        // The owner's own followers list shows the viewer and removes them.
        auto followers = openList(owner.client.get(), owner.profileId, false, true);
        QCOMPARE(ids(followers->users()), QStringList{viewer.profileId});
        QCOMPARE(followers->userModel()->value(0, "name").toString(), viewer.username);

        QCoro::waitFor(page->_toggleFollow());
        QCOMPARE(page->followLabel(), u"Follow"_s);
        QCOMPARE(status(viewer.profileId, owner.profileId), u"none"_s);
        QCOMPARE(sql(u"SELECT followers_count FROM public.profiles WHERE id = '%1'"_s.arg(
                     owner.profileId)),
                 u"0"_s);
    }

    // The backend keeps a follow of a private profile pending whatever the client writes.
    void privateFollowStaysPending()
    {
        Account viewer = signedIn();
        Account owner = signedIn(true);
        const auto written = awaitResult(viewer.client->from(u"followers"_s)
                                             .insert(QJsonObject{
                                                 {u"follower_id"_s, viewer.profileId},
                                                 {u"following_id"_s, owner.profileId},
                                                 {u"status"_s, u"accepted"_s},
                                             })
                                             .execute());
        QVERIFY2(written.ok(), qPrintable(written.error().message));
        QCOMPARE(status(viewer.profileId, owner.profileId), u"pending"_s);
    }

    // A public account is followed at once; a row made elsewhere since the page loaded decides
    // the label when the insert fails; without a session nothing happens.
    void publicFollowAndExistingRow()
    {
        Account viewer = signedIn();
        Account other = signedIn();

        auto page = openProfile(viewer.client.get(), other.profileId);
        QCOMPARE(page->followersCount(), 0);
        QCoro::waitFor(page->_toggleFollow());
        QCOMPARE(page->followLabel(), u"Following"_s);
        QCOMPARE(status(viewer.profileId, other.profileId), u"accepted"_s);
        // The open page shows the count the backend now keeps.
        QTRY_COMPARE(page->followersCount(), 1);
        QCoro::waitFor(page->_toggleFollow());
        QCOMPARE(page->followLabel(), u"Follow"_s);
        QTRY_COMPARE(page->followersCount(), 0);

        auto stale = openProfile(viewer.client.get(), other.profileId);
        sql(u"INSERT INTO public.followers (follower_id, following_id, status) "
            "VALUES ('%1', '%2', 'pending')"_s.arg(viewer.profileId, other.profileId));
        QSignalSpy notices(stale.get(), &OtherUsersProfileState::notice);
        QCoro::waitFor(stale->_toggleFollow());
        QCOMPARE(stale->followLabel(), u"Requested"_s);
        QCOMPARE(notices.count(), 0);

        auto anonClient = m_backend->makeClient();
        auto anonymous = openProfile(anonClient.get(), other.profileId);
        QCoro::waitFor(anonymous->_toggleFollow());
        QCOMPARE(anonymous->followLabel(), u"Follow"_s);
        QCOMPARE(sql(u"SELECT count(*) FROM public.followers WHERE following_id = '%1'"_s.arg(
                     other.profileId)),
                 u"1"_s);
    }

    // An account approved through the mobile app has no session: the page shows the follow of
    // the account it is seen as (the opener's profile, else the account the client acts for),
    // and a press says how to get a session instead of doing nothing.
    void followShownForTheAccountSeenAs_data()
    {
        QTest::addColumn<bool>("fromOpener");
        QTest::newRow("opener's profile") << true;
        QTest::newRow("account the client acts for") << false;
    }
    void followShownForTheAccountSeenAs()
    {
        QFETCH(bool, fromOpener);
        Account viewer = signedIn();
        Account other = signedIn();
        sql(u"INSERT INTO public.followers (follower_id, following_id, status) "
            "VALUES ('%1', '%2', 'accepted')"_s.arg(viewer.profileId, other.profileId));
        auto sessionless = m_backend->makeClient();
        auto page = std::make_unique<OtherUsersProfileState>();
        page->setServices(ServicesContext(sessionless.get()));
        page->setProperty("userId", other.profileId);
        if (fromOpener)
            page->setProperty("currentProfileId", viewer.profileId);
        else
            AccountSession::of(sessionless.get())->setHeldProfileId(viewer.profileId);
        QCoro::waitFor(page->_load());
        QCOMPARE(page->followLabel(), u"Following"_s);

        QSignalSpy notices(page.get(), &OtherUsersProfileState::notice);
        QCoro::waitFor(page->_toggleFollow());
        QCOMPARE(notices.value(0).value(0).toString(), OtherUsersProfileState::SessionNeededText);
        QCOMPARE(status(viewer.profileId, other.profileId), u"accepted"_s);
    }

    // Another user's list: accepted relations only, rows without a profile or name handled,
    // searched by name in any letter case.
    void otherUsersList()
    {
        Account viewer = signedIn();
        const QString subject = m_backend->createProfileOrWarn();
        QString annName;
        const QString ann = m_backend->createProfileOrWarn(&annName);
        const QString pending = m_backend->createProfileOrWarn();
        const QString nameless = sql(u"INSERT INTO public.profiles (username) VALUES (NULL) "
                                     "RETURNING id"_s);
        sql(u"INSERT INTO public.followers (follower_id, following_id, status) VALUES "
            "('%1', '%2', 'accepted'), ('%3', '%2', 'pending'), ('%4', '%2', 'accepted')"_s.arg(
                ann, subject, pending, nameless));

        auto list = openList(viewer.client.get(), subject, false, false);
        QCOMPARE(list->users().size(), 2);
        QVERIFY(!ids(list->users()).contains(pending));
        const int namelessRow = list->userModel()->indexOf(nameless);
        QCOMPARE(list->userModel()->value(namelessRow, "name").toString(), u"Member"_s);
        QCOMPARE(list->userModel()->value(namelessRow, "initial").toString(), u"M"_s);

        list->setSearchText(annName.mid(2, 6).toUpper());
        QCOMPARE(list->userModel()->keys(), QStringList{ann});

        auto following = openList(viewer.client.get(), subject, true, false);
        QCOMPARE(following->users().size(), 0);
    }

    // The page's reads: owned and joined communities, links with the bio's addresses, the
    // partner badge, the song.
    void profileLoads()
    {
        Account viewer = signedIn();
        const QString owner = m_backend->createProfileOrWarn();
        sql(u"UPDATE public.profiles SET bio = 'see https://Bio.example.com', "
            "profile_platform = ' Both ' WHERE id = '%1'"_s.arg(owner));
        const QString owned = CommunitySeed(u"Mine"_s).owner(owner).create(*m_backend);
        const QString joined = CommunitySeed(u"Theirs"_s).create(*m_backend);
        addMembers(*m_backend, joined, {{owner}});
        sql(u"INSERT INTO public.profile_links (user_id, title, url, sort_order) VALUES "
            "('%1', 'Low', 'https://low.example.com', 1), "
            "('%1', 'High', 'https://bio.example.com', 5)"_s.arg(owner));
        sql(u"INSERT INTO public.creator_partner_programs (creator_id, verified_badge, is_active) "
            "VALUES ('%1', true, true)"_s.arg(owner));
        sql(u"INSERT INTO public.profile_music (user_id, song_title, song_preview_url, is_active) "
            "VALUES ('%1', ' Tune ', 'https://tune.example.com/p.mp3', true)"_s.arg(owner));

        auto page = openProfile(viewer.client.get(), owner);
        QVERIFY(!page->loading());
        QCOMPARE(page->ownedModel()->keys(), QStringList{owned});
        QCOMPARE(page->joinedModel()->keys(), QStringList{joined});
        QCOMPARE(page->linkModel()->count(), 2);
        QCOMPARE(page->linkModel()->value(0, "label").toString(), u"High"_s);
        QVERIFY(page->verified());
        QCOMPARE(page->platformNote(), u"This user is also available on Korvantis."_s);
        QCOMPARE(page->songTitle(), u"Tune"_s);

        auto missing = openProfile(viewer.client.get(), QString());
        QVERIFY(!missing->loading());
        QCOMPARE(missing->shownUsername(), u"profile"_s);
    }

    // The message action names the viewer by the opener's profile id, refuses oneself, and
    // without any way to tell the viewer asks to sign in.
    void messageTargets()
    {
        Account viewer = signedIn();
        const QString other = m_backend->createProfileOrWarn();

        auto page = openProfile(viewer.client.get(), other);
        page->setProperty("currentProfileId", viewer.profileId);
        QSignalSpy ready(page.get(), &OtherUsersProfileState::messageReady);
        QCoro::waitFor(page->_openMessage());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first().first().toMap().value(u"profileId"_s).toString(), viewer.profileId);
        QCOMPARE(ready.first().first().toMap().value(u"otherUserId"_s).toString(), other);

        auto self = openProfile(viewer.client.get(), viewer.profileId);
        self->setProperty("currentProfileId", viewer.profileId);
        QSignalSpy refused(self.get(), &OtherUsersProfileState::notice);
        QCoro::waitFor(self->_openMessage());
        QCOMPARE(refused.first().first().toString(), u"You cannot mini-chat yourself."_s);

        auto anonClient = m_backend->makeClient();
        auto anonymous = openProfile(anonClient.get(), other);
        QSignalSpy signIn(anonymous.get(), &OtherUsersProfileState::notice);
        QCoro::waitFor(anonymous->_openMessage());
        QCOMPARE(signIn.first().first().toString(), u"Sign in to send a mini-chat."_s);
    }

    // A request with a session is written for the session's user; without one, for the account
    // the client holds (one approved through the mobile app), and with neither nothing is.
    void helpRequest()
    {
        Account user = signedIn();
        HelpCentreState help;
        help.setServices(ServicesContext(user.client.get()));
        QSignalSpy notices(&help, &HelpCentreState::notice);
        QVERIFY(QCoro::waitFor(
            help._submit(u"Payments"_s, u"  "_s, u"  my payout is missing  "_s, true)));
        QCOMPARE(notices.last().first().toString(),
                 u"Request sent. We will try our best to help you out."_s);
        QVERIFY(!help.submitting());
        QCOMPARE(sql(u"SELECT concat_ws('|', category, subject, problem_text, requested_backup, "
                     "status, priority, source, metadata->>'created_from', "
                     "metadata->>'email' IS NOT NULL) FROM public.velto_help_centre_requests "
                     "WHERE user_id = '%1'"_s.arg(user.authId)),
                 u"Payments|Payments|my payout is missing|t|open|high|app_settings|"
                 "Velto Help Centre|t"_s);

        auto heldClient = m_backend->makeClient();
        const QString held = m_backend->createProfileOrWarn();
        AccountSession::of(heldClient.get())->setHeldProfileId(held);
        HelpCentreState approved;
        approved.setServices(ServicesContext(heldClient.get()));
        QSignalSpy approvedNotices(&approved, &HelpCentreState::notice);
        QVERIFY(QCoro::waitFor(
            approved._submit(u"Account"_s, QString(), u"my phone approved me"_s, false)));
        QCOMPARE(approvedNotices.last().first().toString(),
                 u"Request sent. We will try our best to help you out."_s);
        QCOMPARE(sql(u"SELECT problem_text FROM public.velto_help_centre_requests "
                     "WHERE user_id = '%1'"_s.arg(held)),
                 u"my phone approved me"_s);

        auto anonClient = m_backend->makeClient();
        HelpCentreState anonymous;
        anonymous.setServices(ServicesContext(anonClient.get()));
        QSignalSpy refused(&anonymous, &HelpCentreState::notice);
        QVERIFY(!QCoro::waitFor(
            anonymous._submit(u"Problem"_s, QString(), u"long enough text here"_s, false)));
        QCOMPARE(refused.first().first().toString(),
                 u"Please sign in again before sending a request."_s);
    }
};

QTEST_MAIN(TestProfilesLive)
#include "tst_profiles_live.moc"
