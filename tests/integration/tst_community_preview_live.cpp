#include "features/communities/community_preview_screen.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <memory>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

// The preview page's state against the local backend: who it finds the user to be, joining open
// and closed communities, withdrawing a request, and the rejoin delay after leaving. Each case
// works on communities and profiles of its own.
class TestCommunityPreviewLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;

    // A community owned by a new profile; its id.
    QString makeCommunity(bool isPublic, QString* owner = nullptr) const
    {
        const QString ownerId = m_backend->createProfileOrWarn();
        if (owner)
            *owner = ownerId;
        return test::CommunitySeed(u"Join test"_s)
            .owner(ownerId)
            .closed(!isPublic)
            .set(u"member_count"_s, 0)
            .create(*m_backend);
    }

    std::unique_ptr<CommunityPreviewScreenState> makeState(const QString& communityId,
                                                           const QString& profileId,
                                                           bool givenIsPublic = true,
                                                           supabase::Client* client = nullptr) const
    {
        auto state = std::make_unique<CommunityPreviewScreenState>();
        state->setServices(ServicesContext(client ? client : m_client.get()));
        state->setProperty("communityId", communityId);
        state->setProperty("profileId", profileId);
        state->setProperty("givenIsPublic", givenIsPublic);
        return state;
    }

    // A fresh page's state once its membership check is done.
    std::unique_ptr<CommunityPreviewScreenState> checked(const QString& communityId,
                                                         const QString& profileId,
                                                         supabase::Client* client = nullptr) const
    {
        auto state = makeState(communityId, profileId, true, client);
        QCoro::waitFor(state->_checkMembershipStatus());
        return state;
    }

    QString sqlValue(const QString& statement) const { return m_backend->sqlOrWarn(statement); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
    }

    // An open community: the join counts once and opens the chat; the next page sees a member.
    // The owner is a member without a membership row.
    void joinOpenCommunity()
    {
        QString owner;
        const QString community = makeCommunity(true, &owner);
        const QString me = m_backend->createProfileOrWarn();

        auto state = checked(community, me);
        QCOMPARE(state->pageState(), u"open"_s);
        QSignalSpy chat(state.get(), &CommunityPreviewScreenState::chatRequested);
        QSignalSpy notices(state.get(), &CommunityPreviewScreenState::notice);
        QCoro::waitFor(state->_handleJoin());
        QCOMPARE(chat.size(), 1);
        QCOMPARE(notices.value(0).value(0).toString(), u"Successfully joined community!"_s);
        QCOMPARE(state->pageState(), u"member"_s);
        QVERIFY(!state->isJoining());
        QCOMPARE(sqlValue(u"SELECT member_count FROM public.communities WHERE id = '%1'"_s.arg(
                     community)),
                 u"1"_s);

        QCOMPARE(checked(community, me)->pageState(), u"member"_s);
        QCOMPARE(checked(community, owner)->pageState(), u"member"_s);
    }

    // A closed community: the request waits, the next page sees it, "Cancel Request" withdraws
    // it under the same user, and the user may ask again. The same for a requester with a
    // session and for one without (approved through the mobile app), who names itself.
    void requestAndCancel_data()
    {
        QTest::addColumn<bool>("session");
        QTest::newRow("session") << true;
        QTest::newRow("no session") << false;
    }

    void requestAndCancel()
    {
        QFETCH(bool, session);
        const QString community = makeCommunity(false);
        const auto client = m_backend->makeClient();
        QString me;
        if (session) {
            me = m_backend->signInNewUser(*client);
            m_backend->sqlOrWarn(u"INSERT INTO public.profiles (id) VALUES ('%1')"_s.arg(me));
        } else {
            me = m_backend->createProfileOrWarn();
        }
        QVERIFY(!me.isEmpty());
        const auto checked = [&](const QString& communityId, const QString& profileId) {
            return this->checked(communityId, profileId, client.get());
        };

        auto state = checked(community, me);
        QCOMPARE(state->pageState(), u"open"_s);
        QVERIFY(!state->isPublic());
        QSignalSpy notices(state.get(), &CommunityPreviewScreenState::notice);
        QCoro::waitFor(state->_handleJoin());
        QCOMPARE(notices.value(0).value(0).toString(), u"Join request sent to community admins!"_s);
        QCOMPARE(state->pageState(), u"pending"_s);

        auto again = checked(community, me);
        QCOMPARE(again->pageState(), u"pending"_s);
        QSignalSpy closes(again.get(), &CommunityPreviewScreenState::closeRequested);
        QSignalSpy cancelled(again.get(), &CommunityPreviewScreenState::notice);
        QCoro::waitFor(again->_handleDecline());
        QCOMPARE(cancelled.value(0).value(0).toString(), u"Request cancelled"_s);
        QCOMPARE(again->pageState(), u"open"_s);
        QCOMPARE(closes.size(), 0);
        QCOMPARE(sqlValue(u"SELECT string_agg(status, ',') FROM public.community_join_requests "
                          "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, me)),
                 u"cancelled"_s);
        QCOMPARE(checked(community, me)->pageState(), u"open"_s);
    }

    // An open page leaves "pending" by itself once the request is approved: the member row the
    // approval makes is heard live.
    void approvalReachesTheOpenPage()
    {
        const QString community = makeCommunity(false);
        const QString me = m_backend->createProfileOrWarn();
        auto state = checked(community, me);
        QCoro::waitFor(state->_handleJoin());
        QCOMPARE(state->pageState(), u"pending"_s);
        // The page's channel is joined before the approval is written.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<supabase::RealtimeChannel*> channels = m_client->realtime().channels();
                return std::any_of(
                    channels.cbegin(), channels.cend(),
                    [](const supabase::RealtimeChannel* channel) { return channel->isJoined(); });
            }(),
            10000);
        sqlValue(u"UPDATE public.community_join_requests SET status = 'approved' WHERE "
                 "community_id = '%1' AND user_id = '%2'; INSERT INTO public.community_members "
                 "(community_id, user_id, role, status) VALUES ('%1', '%2', 'member', 'active'); "
                 "SELECT 1"_s.arg(community, me));
        QTRY_COMPARE_WITH_TIMEOUT(state->pageState(), u"member"_s, 5000);
    }

    // Approved (by the owner's hand here), left, then the delay: the page counts it down from
    // the row; a page that believes the delay over is still refused by the backend, whose
    // delay runs from the leaving time it stamped itself; once it is over the user joins again.
    void leaveAndRejoin()
    {
        const QString community = makeCommunity(false);
        const QString me = m_backend->createProfileOrWarn();
        auto state = checked(community, me);
        QCoro::waitFor(state->_handleJoin());
        QCOMPARE(state->pageState(), u"pending"_s);
        sqlValue(u"UPDATE public.community_join_requests SET status = 'approved' "
                 "WHERE community_id = '%1' AND user_id = '%2'; "
                 "INSERT INTO public.community_members (community_id, user_id) "
                 "VALUES ('%1', '%2')"_s.arg(community, me));
        QCOMPARE(checked(community, me)->pageState(), u"member"_s);

        sqlValue(u"UPDATE public.community_members SET status = 'left' "
                 "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, me));
        QCOMPARE(sqlValue(u"SELECT member_count FROM public.communities WHERE id = '%1'"_s.arg(
                     community)),
                 u"0"_s);
        auto left = checked(community, me);
        QCOMPARE(left->pageState(), u"cooldown"_s);
        QVERIFY2(QRegularExpression(u"^(9|10)m$"_s).match(left->cooldownText()).hasMatch(),
                 qPrintable(left->cooldownText()));
        QSignalSpy errors(left.get(), &CommunityPreviewScreenState::errorRaised);
        QCoro::waitFor(left->_handleJoin());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0][1].toString().startsWith(u"You can rejoin this community after "_s));

        // Only the display column says it is over.
        sqlValue(u"UPDATE public.community_members SET rejoin_after = now() - interval '1 hour' "
                 "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, me));
        auto fooled = checked(community, me);
        QCOMPARE(fooled->pageState(), u"open"_s);
        QSignalSpy refused(fooled.get(), &CommunityPreviewScreenState::errorRaised);
        QCoro::waitFor(fooled->_handleJoin());
        QCOMPARE(refused.size(), 1);
        QVERIFY2(QRegularExpression(
                     u"^You can rejoin this community after (9m [0-5]?[0-9]s|10m 0s)\\.$"_s)
                     .match(refused[0][1].toString())
                     .hasMatch(),
                 qPrintable(refused[0][1].toString()));
        QCOMPARE(fooled->pageState(), u"cooldown"_s);

        sqlValue(u"UPDATE public.community_members SET left_at = now() - interval '601 seconds', "
                 "rejoin_after = now() - interval '1 second' "
                 "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, me));
        auto after = checked(community, me);
        QCOMPARE(after->pageState(), u"open"_s);
        QCoro::waitFor(after->_handleJoin());
        // Closed community: the way back is a new request.
        QCOMPARE(after->pageState(), u"pending"_s);
    }

    // No profile id, no saved account, no session: the page offers joining and then says it
    // cannot tell who the user is. A missing community is a status error.
    void unknownUserAndCommunity()
    {
        const QString community = makeCommunity(true);
        auto nobody = checked(community, QString());
        QCOMPARE(nobody->pageState(), u"open"_s);
        QSignalSpy errors(nobody.get(), &CommunityPreviewScreenState::errorRaised);
        QCoro::waitFor(nobody->_handleJoin());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0][1].toString(), u"Could not determine your user ID. Please try again."_s);
        QVERIFY(!nobody->isJoining());

        auto missing =
            makeState(u"no-such-"_s + test::uniqueSuffix(), m_backend->createProfileOrWarn());
        QSignalSpy status(missing.get(), &CommunityPreviewScreenState::errorRaised);
        QCoro::waitFor(missing->_checkMembershipStatus());
        QCOMPARE(status.size(), 1);
        QCOMPARE(status[0][0].toString(), u"Status Error"_s);
        QCOMPARE(missing->pageState(), u"open"_s);
    }
};

QTEST_GUILESS_MAIN(TestCommunityPreviewLive)
#include "tst_community_preview_live.moc"
