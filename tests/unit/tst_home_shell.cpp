/*
 * Drives HomeShellState directly, with a scripted account repository, a fake Google sign-in and a
 * clock the tests move by hand. makeState() wires these into a fresh state; the tests put the
 * accounts a load should find into m_saved, await the state's coroutines with QCoro::waitFor and
 * read the outcome from signal spies, counters and stores. init() resets the counters and the
 * clock, but the application object and what its stores hold live on from test to test, so tests
 * that depend on a stored key remove it first. Two tests leave the state aside: one asks the
 * desktop sign-in, one clicks a QML navigation bar.
 */
#include "features/chat/composer/message_sender.h"
#include "features/home/home_rules.h"
#include "features/home/home_screen.h"
#include "platform/google_sign_in.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Google sign-in that answers given tokens and counts its calls.
class FakeGoogleSignIn final : public GoogleSignIn
{
public:
    // Empty means that the silent sign-in found no account. init() empties it and the tests never
    // fill it, so a switch that asks Google here gets no tokens and must still finish.
    std::optional<GoogleAccountTokens> answer;
    int calls = 0;

    QCoro::Task<std::optional<GoogleAccountTokens>> signInSilently(QStringList scopes,
                                                                   QString) override
    {
        ++calls;
        lastScopes = scopes;
        co_return answer;
    }
    // Not cleared by init(), so it may still hold the scopes of an earlier data row; look at it
    // only after `calls` shows a call in the current one.
    QStringList lastScopes;
};

// Builds one row as savedAccounts() delivers it. The defaults describe an account without a Google
// session: its own login type and a null auth user id.
QVariantMap account(const QString& profileId, const QString& loginType = u"korvantis"_s,
                    const QString& authUserId = {})
{
    return {{u"profile_id"_s, profileId},
            {u"username"_s, QString(u"user_"_s + profileId)},
            {u"login_type"_s, loginType},
            {u"auth_user_id"_s, authUserId}};
}

} // namespace

// Answers the saved accounts itself and counts the device registrations.
class ScriptedShellRepository : public AuthRepository
{
public:
    // Both callbacks have to be set before the state uses the repository, because calling an empty
    // std::function throws std::bad_function_call.
    std::function<QCoro::Task<supabase::Result<QVariantList>>()> saved;
    std::function<void()> registered;

    QCoro::Task<supabase::Result<QVariantList>> savedAccounts() override { return saved(); }
    QCoro::Task<void> registerDevice() override
    {
        registered();
        co_return;
    }
};

// The shell's state without a backend: saved accounts, switching, the 768 routing of its
// callbacks, the banner gate and the first-frame notices.
class TestHomeShell : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;
    QVariantList m_saved;
    int m_loads = 0;
    int m_registrations = 0;
    // The clock lambda reads this member at the moment of the call, so assigning it moves the time
    // for states that already exist.
    QDateTime m_now;
    FakeGoogleSignIn m_google;

    std::unique_ptr<HomeShellState> makeState()
    {
        auto state = std::make_unique<HomeShellState>();
        auto repository = std::make_unique<ScriptedShellRepository>();
        // A coroutine lambda finds its captures in the closure object, not in the coroutine frame.
        // Storing the closure in the repository keeps `this` reachable for as long as the
        // repository lives; a temporary closure would leave it dangling after a suspension.
        repository->saved = [this]() -> QCoro::Task<supabase::Result<QVariantList>> {
            ++m_loads;
            co_return QVariantList(m_saved); // a copy: GCC moves from a co_returned member
        };
        repository->registered = [this] { ++m_registrations; };
        // The application's stores (it has no backend) and the test's clock.
        state->setServices(ServicesContext(m_app->app()).withClock([this] { return m_now; }),
                           std::move(repository));
        // A plain pointer to a member of the test object, so the state must not outlive that
        // object. Keeping each state in a local unique_ptr ensures this.
        state->setGoogleSignIn(&m_google);
        state->setListensToHost(false);
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the application is built, so that locations its stores take from
        // QStandardPaths are the test ones and not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    // Qt Test runs this before each test function and again before each data row. The store's
    // failure is reset here as well, because a failed QCOMPARE leaves its function at once and
    // would otherwise hand a locked store to the next test.
    void init()
    {
        m_saved.clear();
        m_loads = 0;
        m_registrations = 0;
        m_now = QDateTime(QDate(2025, 5, 1), QTime(12, 0));
        m_google.answer.reset();
        m_google.calls = 0;
        m_app->secureStore().setFailure({});
    }
    void cleanupTestCase() { m_app.reset(); }

    void loadPicksRequestedAccount()
    {
        // The requested account stands second, so a load that simply took the first row would fail
        // here.
        m_saved = {account(u"a"_s), account(u"b"_s)};
        auto state = makeState();
        state->setProfileId(u"b"_s);
        // Attached after setProfileId(), so the single signal counted below comes from the load.
        QSignalSpy activeChanged(state.get(), &HomeShellState::activeAccountChanged);
        QCoro::waitFor(state->_loadAccounts());
        QCOMPARE(state->accounts().size(), 2);
        QCOMPARE(state->activeProfileId(), u"b"_s);
        QCOMPARE(activeChanged.size(), 1);
        QCOMPARE(m_registrations, 1); // every load that finds an account registers the device
    }

    void emptyLoadWithoutSessionChangesNothing()
    {
        auto state = makeState();
        // m_saved is empty after init(), so this load succeeds with no rows rather than failing;
        // without an account there is no device registration either.
        QCoro::waitFor(state->_loadAccounts());
        QVERIFY(state->accounts().isEmpty());
        QVERIFY(!state->hasActiveAccount());
        QCOMPARE(state->activeProfileId(), QString());
        QCOMPARE(m_registrations, 0);
    }

    void switchRestoresGoogleSessionOnlyWhenItCan_data()
    {
        QTest::addColumn<QVariantMap>("target");
        QTest::addColumn<int>("googleCalls");

        // Google is asked only when the login type is "google" and an auth user id is there; the
        // rows leave out one condition at a time.
        QTest::newRow("korvantis account") << account(u"b"_s) << 0;
        QTest::newRow("google without auth user id") << account(u"b"_s, u"google"_s) << 0;
        QTest::newRow("google with auth user id") << account(u"b"_s, u"google"_s, u"auth-b"_s) << 1;
        QVariantMap missingType = account(u"b"_s);
        missingType.remove(u"login_type"_s);
        QTest::newRow("missing login type counts as korvantis") << missingType << 0;
    }
    void switchRestoresGoogleSessionOnlyWhenItCan()
    {
        QFETCH(QVariantMap, target);
        QFETCH(int, googleCalls);
        m_saved = {account(u"a"_s), target};
        auto state = makeState();
        QCoro::waitFor(state->_loadAccounts());
        // No profile was requested, so the first saved account becomes the active one and the
        // switch to "b" is a real change.
        QCOMPARE(state->activeProfileId(), u"a"_s);

        QSignalSpy sheetClosed(state.get(), &HomeShellState::accountCenterCloseRequested);
        // No account signed in on this device: no session work, the reload still runs.
        QCoro::waitFor(state->_onAccountSwitch(target));
        QCOMPARE(sheetClosed.size(), 1);
        QCOMPARE(m_google.calls, googleCalls);
        // The scopes are compared only after a call, since lastScopes survives from earlier rows.
        if (googleCalls > 0)
            QCOMPARE(m_google.lastScopes, (QStringList{u"email"_s, u"profile"_s}));
        // One load from the test and one from the switch itself.
        QCOMPARE(m_loads, 2);
        QCOMPARE(state->activeProfileId(), u"b"_s);
    }

    // A switch while a send is out waits for it: the send carries the first account's session.
    void switchWaitsForTheSendOut()
    {
        m_saved = {account(u"a"_s), account(u"b"_s)};
        auto state = makeState();
        QCoro::waitFor(state->_loadAccounts());
        chat::MessageSender* sender = chat::MessageSender::of(ServicesContext(m_app->app()));
        QVERIFY(sender);
        sender->beginSend();
        // -1 tells "the signal never came" apart from 0, "nothing was in flight when it came".
        int outWhenSwitched = -1;
        // Connected after the first load, so activating "a" does not write the value. A switch
        // that did not wait would record 1 here.
        connect(state.get(), &HomeShellState::activeAccountChanged, this,
                [&] { outWhenSwitched = sender->inFlight(); });
        // Fires from the event loop that waitFor() spins below; the switch can go on once the
        // count is back at 0.
        QTimer::singleShot(300, sender, [sender] { sender->endSend(); });
        QCoro::waitFor(state->_onAccountSwitch(account(u"b"_s)));
        QCOMPARE(state->activeProfileId(), u"b"_s);
        QCOMPARE(outWhenSwitched, 0);
    }

    void desktopGoogleSignInHasNoAccount()
    {
        // Desktop answers with an empty optional instead of an error, the same answer the fake
        // gives during the switch tests.
        QVERIFY(!QCoro::waitFor(GoogleSignIn::desktop().signInSilently({}, {})).has_value());
    }

    void callbacksFollowTheWindowWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("tabs");
        // 768 itself already belongs to the tab layout, so the two rows sit on either side of the
        // limit.
        QTest::newRow("767: pages") << qreal(767) << false;
        QTest::newRow("768: tabs") << qreal(768) << true;
    }
    void callbacksFollowTheWindowWidth()
    {
        QFETCH(qreal, width);
        QFETCH(bool, tabs);
        m_saved = {account(u"a"_s)};
        auto state = makeState();
        QCoro::waitFor(state->_loadAccounts());
        state->setWindowWidth(width);
        QSignalSpy communityPage(state.get(), &HomeShellState::communityPageRequested);
        QSignalSpy settingsPage(state.get(), &HomeShellState::settingsPageRequested);
        QSignalSpy dashboardPage(state.get(), &HomeShellState::partnerDashboardPageRequested);

        state->openCommunity({{u"id"_s, u"c1"_s}, {u"name"_s, u"Owls"_s}});
        state->openSettings();
        state->openPartnerDashboard();
        if (tabs) {
            // Each of the three calls opens its own tab and the last one opened is active.
            QCOMPARE(state->tabs()->count(), 3);
            QCOMPARE(state->tabs()->activeTabId(), u"creator_dashboard"_s);
            QCOMPARE(communityPage.size() + settingsPage.size() + dashboardPage.size(), 0);
        } else {
            QCOMPARE(state->tabs()->count(), 0);
            QCOMPARE(communityPage.size(), 1);
            const QVariantMap values = communityPage.first().first().toMap();
            QCOMPARE(values.value(u"communityName"_s).toString(), u"Owls"_s);
            // The community passed in has no member count, so this is the default the state fills
            // in.
            QCOMPARE(values.value(u"memberCount"_s).toInt(), 1);
            // Taken from the active account, which is why the accounts are loaded first.
            QCOMPARE(values.value(u"profileId"_s).toString(), u"a"_s);
            QCOMPARE(settingsPage.size(), 1);
            QCOMPARE(dashboardPage.size(), 1);
        }
    }

    // A click anywhere on the flat bars' panel stays with the bar: beside or below an icon it
    // reaches nothing under the bar (a game card there started a game).
    void flatBarTakesEveryPressInItsPanel_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("feather") << u"NavBarStyle.Feather"_s;
        QTest::newRow("straight") << u"NavBarStyle.Straight"_s;
    }
    void flatBarTakesEveryPressInItsPanel()
    {
        QFETCH(QString, style);
        // The grey rectangle fills the page under the bar and counts in `under` each tap that gets
        // through. `parent.parent` leads from the handler over the rectangle to the root item,
        // where the counter lives.
        test::QmlScene scene("Item {\n"
                             "  property int under: 0\n"
                             "  Rectangle { anchors.fill: parent; color: 'grey'\n"
                             "    TapHandler { onTapped: parent.parent.under += 1 } }\n"
                             "  ArcNavBar { objectName: 'bar'; anchors.left: parent.left\n"
                             "    anchors.right: parent.right; anchors.bottom: parent.bottom\n"
                             "    style: " +
                                 style.toUtf8() + " }\n}",
                             {390, 800});
        QQuickItem* bar = scene.item(u"bar"_s);
        QQuickItem* house = scene.item(u"flatTab0"_s);
        QVERIFY(bar && house);
        // The signal is declared in QML and has no C++ member pointer, so the string form of the
        // spy is needed.
        QSignalSpy taps(bar, SIGNAL(tap(int)));
        const QPointF centre = house->mapToScene(house->boundingRect().center());
        // Two pixels above the tab's lower edge; `beside` is four pixels in from its left edge.
        // Both points are inside the tab but away from its centre.
        const QPointF bottom = house->mapToScene({house->width() / 2, house->height() - 2});
        const QPointF beside = house->mapToScene({4, house->height() / 2});
        for (const QPointF& at : {bottom, beside, centre})
            QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at.toPoint());
        QCOMPARE(taps.size(), 3);
        QCOMPARE(scene.root()->property("under").toInt(), 0);
        // Above the panel the page beneath still answers.
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(195, 300));
        // Shows that the background does count clicks, without which the 0 above would prove
        // nothing.
        QCOMPARE(scene.root()->property("under").toInt(), 1);
    }

    void bannerNeedsAnActiveAccount()
    {
        auto state = makeState();
        QSignalSpy banner(state.get(), &HomeShellState::bannerRequested);
        const QVariantMap payload{{u"body"_s, u"hi"_s}};
        QCoro::waitFor(state->_showInAppNotification(payload));
        QCOMPARE(banner.size(), 0); // dropped, not kept for later
        m_saved = {account(u"a"_s)};
        QCoro::waitFor(state->_loadAccounts());
        // Loading an account afterwards does not bring the earlier banner back.
        QCOMPARE(banner.size(), 0);
        QCoro::waitFor(state->_showInAppNotification(payload));
        QCOMPARE(banner.size(), 1);
    }

    void linkWaitsForAnAccount()
    {
        auto state = makeState();
        QCoro::waitFor(state->_handleCommunityLink(u"   "_s));
        // A blank id counts as no link and leaves nothing pending.
        QCOMPARE(state->pendingCommunityLinkId(), std::nullopt);
        QCoro::waitFor(state->_handleCommunityLink(u" first "_s));
        QCoro::waitFor(state->_handleCommunityLink(u"second"_s));
        // One link is kept at most: a later one replaces the one still waiting.
        QCOMPARE(state->pendingCommunityLinkId(), std::optional<QString>(u"second"_s));
    }

    void upcomingSheetEvery24Hours()
    {
        const QString key = QString::fromLatin1(home::UpcomingFeaturesKey);
        m_app->secureStore().setFailure({});
        // The store is shared between tests, and an old stamp would keep the sheet from opening.
        QCoro::waitFor(m_app->secureStore().remove(key));

        auto state = makeState();
        QSignalSpy shown(state.get(), &HomeShellState::upcomingSheetRequested);
        QSignalSpy closed(state.get(), &HomeShellState::upcomingSheetCloseRequested);
        QCoro::waitFor(state->_showUpcomingSheetOnce());
        QCOMPARE(shown.size(), 1);

        const QDateTime openedAt = m_now;
        m_now = m_now.addSecs(600); // closed ten minutes later: the opening time is stored
        state->closeUpcomingSheet();
        // Closing writes to the store asynchronously, so the signal is awaited; the stamp is
        // compared after it.
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(m_app->secureStore().values().value(key), home::upcomingSheetStamp(openedAt));

        // A second state has no memory of the first, so what it decides must come from the stored
        // stamp.
        auto next = makeState();
        QSignalSpy nextShown(next.get(), &HomeShellState::upcomingSheetRequested);
        // After 86340 seconds the sheet stays away; at exactly 86400 it returns. Had the closing
        // time been stored, 600 seconds later, only 85800 would have passed at the second check
        // and the sheet would not open.
        m_now = openedAt.addSecs(24 * 3600 - 60);
        QCoro::waitFor(next->_showUpcomingSheetOnce());
        QCOMPARE(nextShown.size(), 0);
        m_now = openedAt.addSecs(24 * 3600);
        QCoro::waitFor(next->_showUpcomingSheetOnce());
        QCOMPARE(nextShown.size(), 1);
    }

    // The sheet has no other way out, so "Close" closes it even when the time cannot be stored.
    void upcomingSheetClosesWhenTheWriteFails()
    {
        const QString key = QString::fromLatin1(home::UpcomingFeaturesKey);
        QCoro::waitFor(m_app->secureStore().remove(key));
        auto state = makeState();
        QSignalSpy closed(state.get(), &HomeShellState::upcomingSheetCloseRequested);
        QCoro::waitFor(state->_showUpcomingSheetOnce());
        // Set after the sheet has opened, so the failure hits the write made on closing.
        m_app->secureStore().setFailure(u"locked"_s);
        state->closeUpcomingSheet();
        QTRY_COMPARE(closed.size(), 1);
        m_app->secureStore().setFailure({});
        QVERIFY(!m_app->secureStore().values().contains(key));
    }

    void earlyAccessOncePerInstallationAndOnlyWide()
    {
        const QString key = QString::fromLatin1(home::EarlyAccessShownKey);
        // The mark outlives a single state, so one left from before would suppress the dialog in
        // the wide case.
        m_app->app().preferences().remove(key);

        auto narrow = makeState();
        narrow->setWindowWidth(767);
        QSignalSpy narrowDialog(narrow.get(), &HomeShellState::earlyAccessDialogRequested);
        narrow->firstFrameShown();
        // Absence cannot be awaited, so the event loop gets a short time in which a wrong dialog
        // could appear.
        QTest::qWait(20);
        QCOMPARE(narrowDialog.size(), 0);
        // A narrow window must not use up the one showing; otherwise the wide state below would
        // stay silent.
        QVERIFY(!m_app->app().preferences().contains(key));

        auto wide = makeState();
        wide->setWindowWidth(768);
        QSignalSpy wideDialog(wide.get(), &HomeShellState::earlyAccessDialogRequested);
        wide->firstFrameShown();
        QTRY_COMPARE(wideDialog.size(), 1);
        QVERIFY(m_app->app().preferences().boolValue(key));

        // Wide enough, but the preference written by the previous state now holds the dialog back.
        auto again = makeState();
        again->setWindowWidth(1200);
        QSignalSpy againDialog(again.get(), &HomeShellState::earlyAccessDialogRequested);
        again->firstFrameShown();
        QTest::qWait(20);
        QCOMPARE(againDialog.size(), 0);
    }
};

// This macro creates the GUI application that the QML window needs. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHomeShell)
#include "tst_home_shell.moc"
