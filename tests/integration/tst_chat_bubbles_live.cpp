#include "features/chat/bubbles/mention_lookup.h"
#include "features/chat/rich/chat_polls.h"
#include "features/chat/rich/community_poll_service.h"
#include "features/chat/rich/invite_link.h"
#include "features/communities/community_link_service.h"
#include "live_backend.h"
#include "live_seed.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace korvantis::test;

namespace {

QString optionId(const QVariantMap& view, const QString& text)
{
    for (const QVariant& entry : view.value(u"poll"_s).toMap().value(u"options"_s).toList()) {
        if (entry.toMap().value(u"text"_s).toString() == text)
            return entry.toMap().value(u"id"_s).toString();
    }
    return {};
}

} // namespace

// The chat's bubbles against the local backend: the community's invite link, polls loaded once
// and voted on, and mentions opening the profile they name.
namespace {
// Whether the item's centre lies inside the scene's window (a sheet still rising does not).
bool inWindow(test::QmlScene& scene, const QQuickItem* item)
{
    const QPoint centre = scene.centre(item);
    return centre.y() >= 0 && centre.y() < scene.window().height() && centre.x() >= 0 &&
           centre.x() < scene.window().width();
}
} // namespace

class TestChatBubblesLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app; // the views' theme
    std::unique_ptr<supabase::Client> m_signedIn;
    std::unique_ptr<supabase::Client> m_anon;
    QString m_userId;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = std::make_unique<TestApplication>();
        m_signedIn = m_backend->makeClient();
        m_anon = m_backend->makeClient();
        m_userId = m_backend->signInNewUser(*m_signedIn);
        QVERIFY(!m_userId.isEmpty());
        m_backend->sqlOrWarn(u"INSERT INTO public.profiles (id) VALUES ('%1')"_s.arg(m_userId));
    }

    // The procedure makes a member's link once and keeps it; a link stored on another host is
    // rebuilt for the id it names; without a session the chat's own link does.
    void inviteLinks()
    {
        const QString site = CommunityLinkService(ServicesContext()).buildCommunityUrl(QString());
        const QString slug = u"bubbles-"_s + uniqueSuffix();
        const QString community =
            CommunitySeed(u"Bubbles"_s).id(u"c-"_s + uniqueSuffix()).slug(slug).create(*m_backend);
        const auto join = [&](const QString& id) { addMembers(*m_backend, id, {{m_userId}}); };
        join(community);
        const ServicesContext signedIn(m_signedIn.get());
        QCOMPARE(QCoro::waitFor(InviteLink::_getOrCreateInviteLink(signedIn, community)),
                 site + slug);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT share_link FROM public.communities WHERE id = '%1'"_s.arg(community)),
                 u"https://communities.korvantis.com/c/"_s + slug);
        QCOMPARE(QCoro::waitFor(InviteLink::_getOrCreateInviteLink(signedIn, community)),
                 site + slug);

        const QString stored =
            CommunitySeed(u"Bubbles"_s)
                .id(u"c-"_s + uniqueSuffix())
                .slug({})
                .set(u"share_link"_s, u"https://elsewhere.example/community/named-elsewhere"_s)
                .create(*m_backend);
        join(stored);
        QCOMPARE(QCoro::waitFor(InviteLink::_getOrCreateInviteLink(signedIn, stored)),
                 site + u"named-elsewhere"_s);

        QCOMPARE(QCoro::waitFor(
                     InviteLink::_getOrCreateInviteLink(ServicesContext(m_anon.get()), community)),
                 site + community);
        QCOMPARE(QCoro::waitFor(InviteLink::_getOrCreateInviteLink(signedIn, u"c-missing"_s)),
                 site + u"c-missing"_s);
    }

    // Two asks share one load; a vote reloads the poll with the choice; a preview option id is
    // refused and the real vote stays; a missing poll fails and loads again on request.
    void pollsLoadedOnceAndVoted()
    {
        const QString voter = m_backend->createProfileOrWarn();
        CommunityPollService::Draft draft;
        draft.question = u"Tea or coffee?"_s;
        draft.options = {u"Tea"_s, u"Coffee"_s};
        const CommunityPollService service{ServicesContext(m_signedIn.get())};
        const auto created =
            awaitResult(service.createPoll(CommunitySeed(u"Bubbles"_s).create(*m_backend), draft));
        QVERIFY2(created, qPrintable(created ? QString() : created.error().toString()));
        const QString pollId = created.value();

        ChatPolls polls;
        polls.setServices(ServicesContext(m_anon.get()));
        polls.setProperty("voterId", voter);
        QSignalSpy changed(&polls, &ChatPolls::pollChanged);
        QSignalSpy snacks(&polls, &ChatPolls::snackRequested);
        QCOMPARE(polls.pollState(pollId).value(u"status"_s).toString(), u"loading"_s);
        QCOMPARE(polls.pollState(pollId).value(u"status"_s).toString(), u"loading"_s);
        QTRY_COMPARE(changed.count(), 1);
        QVariantMap state = polls.pollState(pollId);
        QCOMPARE(state.value(u"status"_s).toString(), u"loaded"_s);
        const QVariantMap view = state.value(u"view"_s).toMap();
        QCOMPARE(view.value(u"total_votes"_s).toInt(), 0);
        const QString coffee = optionId(view, u"Coffee"_s);
        QVERIFY(!coffee.isEmpty());

        polls.vote(pollId, coffee);
        QTRY_COMPARE(snacks.count(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Your vote has been recorded!"_s);
        QCOMPARE(snacks.at(0).at(2).toInt(), 2000);
        QCOMPARE(polls.pollState(pollId).value(u"status"_s).toString(), u"loading"_s);
        QTRY_COMPARE(polls.pollState(pollId).value(u"status"_s).toString(), u"loaded"_s);
        state = polls.pollState(pollId);
        QCOMPARE(state.value(u"view"_s).toMap().value(u"user_voted_option_id"_s).toString(),
                 coffee);

        polls.vote(pollId, u"preview_0"_s);
        QCOMPARE(snacks.count(), 2);
        QVERIFY(snacks.at(1).at(1).toBool());
        // An option the backend refuses reaches the reader as the error's text.
        polls.vote(pollId, u"o-not-in-this-poll"_s);
        QTRY_COMPARE(snacks.count(), 3);
        QVERIFY2(snacks.at(2).at(0).toString().startsWith(u"Error voting: "_s),
                 qPrintable(snacks.at(2).at(0).toString()));
        QVERIFY(snacks.at(2).at(1).toBool());
        QCOMPARE(
            m_backend->sqlOrWarn(u"SELECT option_id FROM public.community_poll_votes "
                                 "WHERE poll_id = '%1' AND user_id = '%2'"_s.arg(pollId, voter)),
            coffee);

        const QString missing = u"p-missing-"_s + uniqueSuffix();
        polls.pollState(missing);
        QTRY_COMPARE(polls.pollState(missing).value(u"status"_s).toString(), u"failed"_s);
        polls.reload(missing);
        QCOMPARE(polls.pollState(missing).value(u"status"_s).toString(), u"loading"_s);
        QTRY_COMPARE(polls.pollState(missing).value(u"status"_s).toString(), u"failed"_s);
    }

    // The bubble follows its poll: a spinner box, then the loaded card whose sheet casts a vote;
    // a poll that cannot be loaded shows the row's own card, whose sheet offers to load it again
    // and takes no vote.
    void pollBubbles()
    {
        const QString voter = m_backend->createProfileOrWarn();
        CommunityPollService::Draft draft;
        draft.question = u"Tea or coffee?"_s;
        draft.options = {u"Tea"_s, u"Coffee"_s};
        const CommunityPollService service{ServicesContext(m_signedIn.get())};
        const auto created =
            awaitResult(service.createPoll(CommunitySeed(u"Bubbles"_s).create(*m_backend), draft));
        QVERIFY(created);
        const QString pollId = created.value();

        ChatPolls polls;
        polls.setServices(ServicesContext(m_anon.get()));
        polls.setProperty("voterId", voter);
        test::QmlScene scene(QByteArray(R"(
Column {
    property var polls: null
    PollBubble { services: sceneServices;
        objectName: "loadedPoll"
        polls: parent.polls
        windowWidth: 420
        messageText: ""
        row: ({ id: "m1", message_type: "poll",
                attachment_metadata: { poll_id: "POLL", question: "Tea or coffee?",
                                       options: ["Tea", "Coffee"] } })
    }
    PollBubble { services: sceneServices;
        objectName: "missingPoll"
        polls: parent.polls
        windowWidth: 420
        messageText: ""
        row: ({ id: "m2", message_type: "poll",
                attachment_metadata: { poll_id: "p-missing", options: ["Yes", "No"] } })
    }
})")
                                 .replace("POLL", pollId.toUtf8()),
                             {420, 900});
        scene.root()->setProperty("polls", QVariant::fromValue(static_cast<QObject*>(&polls)));
        QQuickItem* loaded = scene.item(u"loadedPoll"_s);
        QVERIFY(test::findItem(loaded, u"pollLoading"_s)->isVisible());
        QTRY_VERIFY(test::findItem(loaded, u"pollCard"_s)->isVisible());
        QQuickItem* top = scene.window().contentItem();
        scene.click(test::findItem(loaded, u"pollOption1"_s));
        QTRY_VERIFY(test::findItem(top, u"pollSheetOption1"_s));
        QCOMPARE(test::findItem(top, u"pollSheetPercent"_s)->property("text").toString(),
                 u"0.0%"_s);
        QTRY_VERIFY(inWindow(scene, test::findItem(top, u"pollSheetOption1"_s)));
        scene.click(test::findItem(top, u"pollSheetOption1"_s));
        QTRY_COMPARE(m_backend->sqlOrWarn(
                         u"SELECT o.option_text FROM public.community_poll_votes v JOIN "
                         "public.community_poll_options o ON o.id = v.option_id "
                         "WHERE v.poll_id = '%1' AND v.user_id = '%2'"_s.arg(pollId, voter)),
                     u"Coffee"_s);
        QTRY_VERIFY(test::findItem(loaded, u"pollCard"_s)->isVisible());
        QTRY_COMPARE(test::findItem(loaded, u"pollFooter"_s)->property("text").toString().left(6),
                     u"1 vote"_s);

        QQuickItem* missing = scene.item(u"missingPoll"_s);
        QTRY_VERIFY(test::findItem(missing, u"pollCard"_s)->isVisible());
        QCOMPARE(test::findItem(missing, u"pollQuestion"_s)->property("text").toString(),
                 u"Poll"_s);
        scene.click(test::findItem(missing, u"pollOption0"_s));
        QTRY_VERIFY(test::findItem(top, u"pollLoadAgain"_s));
        QVERIFY(test::findItem(top, u"pollLoadFailed"_s)->isVisible());
        QVERIFY(!test::findItem(top, u"pollSheetOption0"_s));
        // The sheet rises from the bottom: click once it has come to rest inside the window.
        QTRY_VERIFY(inWindow(scene, test::findItem(top, u"pollLoadAgain"_s)));
        scene.click(test::findItem(top, u"pollLoadAgain"_s));
        QTRY_VERIFY(!test::findItem(top, u"pollLoadAgain"_s));
        QTRY_VERIFY(test::findItem(missing, u"pollCard"_s)->isVisible());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The name is matched without letter case but otherwise literally: an underscore matches
    // only an underscore.
    void mentionsOpenTheNamedProfile()
    {
        const QString base = u"m"_s + uniqueSuffix();
        const QString decoy = m_backend->createProfileOrWarn();
        m_backend->sqlOrWarn(
            u"UPDATE public.profiles SET username = '%1axb' WHERE id = '%2'"_s.arg(base, decoy));
        const ServicesContext services(m_anon.get());
        auto found = awaitResult(MentionLookup::lookUp(services, base + u"a_b"_s));
        QVERIFY(found);
        QVERIFY(!found.value());

        const QString named = m_backend->createProfileOrWarn();
        m_backend->sqlOrWarn(u"UPDATE public.profiles SET username = '%1a_b', avatar_url = "
                             u"'https://a.example/p.png' "
                             "WHERE id = '%2'"_s.arg(base, named));
        MentionLookup lookup;
        lookup.setServices(services);
        QSignalSpy profiles(&lookup, &MentionLookup::profileFound);
        lookup._openProfileFromMention(u" @"_s + base.toUpper() + u"A_B"_s);
        QTRY_COMPARE(profiles.count(), 1);
        const QVariantMap profile = profiles.at(0).at(0).toMap();
        QCOMPARE(profile.value(u"userId"_s).toString(), named);
        QCOMPARE(profile.value(u"username"_s).toString(), base + u"a_b"_s);
        QCOMPARE(profile.value(u"avatarUrl"_s).toString(), u"https://a.example/p.png"_s);

        // A read that fails is told of.
        MentionLookup offline;
        offline.setServices(ServicesContext());
        QSignalSpy failures(&offline, &MentionLookup::failed);
        offline._openProfileFromMention(u"@"_s + base + u"a_b"_s);
        QTRY_COMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(0).toString(),
                 u"Could not open profile for @"_s + base + u"a_b"_s);
    }
};

QTEST_MAIN(TestChatBubblesLive)
#include "tst_chat_bubbles_live.moc"
