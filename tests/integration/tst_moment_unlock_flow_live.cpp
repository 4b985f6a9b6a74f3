/*
 * Runs the rewarded unlock of a moment end to end on a live local backend, with ads faked in
 * process. One signed-in client stores the unlock limit as creator, a second one watches through a
 * Viewer, which ties the watch screen, the services, the ad pool and the unlock controller
 * together. A tap on monetize() returns before its outcome is known, so the tests spin the event
 * loop until a signal arrives and then check the controller, the screen and the database rows.
 * Each test makes its own drop id, so counts from one do not leak into another.
 */
#include "features/moments/moment_monetization_mvp_service.h"
#include "features/moments/moment_monetization_service.h"
#include "features/moments/moment_rewarded_ad_pool.h"
#include "features/moments/moment_score_sync_service.h"
#include "features/moments/moment_unlock_controller.h"
#include "features/moments/moment_watch_controller.h"
#include "live_backend.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::moment;
using namespace korvantis::test;

namespace {

// Neither callback looks anything up and both finish without suspending, so two identities built
// here differ only through the client passed in.
MomentViewerIdentity identityOf(supabase::Client* client)
{
    return MomentViewerIdentity(
        ServicesContext(client), []() -> QCoro::Task<QString> { co_return QString(); },
        []() -> QCoro::Task<supabase::Result<QString>> {
            co_return supabase::Result<QString>(QString());
        });
}

// Lets the watch screen run without an audio device. isPlaying() stays false even after play(), so
// nothing about playback can be concluded from these tests.
class SilentOutput final : public MusicOutput
{
public:
    void play(const QString&) override {}
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
};

// Ads of the fake source: watched to the end (reward, then dismissal) or failing to show.
class FakeAd final : public RewardedAd
{
public:
    explicit FakeAd(bool fails) : m_fails(fails) {}
    void show(Callbacks callbacks) override
    {
        // A failing ad reports only the failure, with neither a reward nor a dismissal after it.
        // The reason given here reappears at the end of the snack text that the "ad fails to show"
        // row expects.
        if (m_fails) {
            callbacks.failedToShow(u"boom"_s);
            return;
        }
        // The reward comes before the dismissal, and both arrive inside show(). They are called
        // without a check, so whoever shows this ad must supply both.
        callbacks.earned();
        callbacks.dismissed();
    }

private:
    bool m_fails;
};

class FakeAdLoader final : public RewardedAdLoader
{
public:
    explicit FakeAdLoader(bool fails) : m_fails(fails) {}
    void load(Done done) override
    {
        // The zero timer hands over the ad from the event loop, after load() has returned, so the
        // caller is not re-entered. The lambda copies what it needs instead of capturing this, and
        // still works if the loader is gone by then.
        QTimer::singleShot(0,
                           [done, fails = m_fails] { done(std::make_unique<FakeAd>(fails), {}); });
    }

private:
    bool m_fails;
};

// One viewer screen over one drop, with its own services and ad source.
struct Viewer
{
    Viewer(supabase::Client* client, const QString& momentId, const QString& creatorId,
           std::unique_ptr<RewardedAdLoader> loader)
        : monetization(identityOf(client)), rewards(identityOf(client)),
          ads(std::move(loader), std::chrono::milliseconds(400), std::chrono::milliseconds(100)),
          screen(ServicesContext(client), &output, {}),
          unlock(MomentUnlockController::Services{&monetization, &rewards, &ads, &scores})
    {
        // The list holds just this one drop, so current() refers to it throughout. An empty
        // creatorId is allowed: the "no creator id" row uses it to get a drop that nobody can be
        // credited for.
        screen.setProperty("entries", QVariantList{QVariantMap{{u"momentId"_s, momentId},
                                                               {u"senderId"_s, creatorId},
                                                               {u"mediaUrl"_s, QString()}}});
        // Attached before start(), so the controller already knows the screen when the screen
        // begins working on its entry.
        unlock.setViewer(&screen);
        screen.start();
    }
    // The body runs before any member is destroyed, so the screen closes while the controller, the
    // services and the output still exist.
    ~Viewer() { screen.close(); }

    QVariantMap current() const { return screen.current(); }
    // Details must be present and no request pending; either one alone could let a test read the
    // lock state too early. Tests poll this with QTRY_VERIFY before their first check.
    bool settled() const
    {
        return current().value(u"hasDetails"_s).toBool() && !current().value(u"pending"_s).toBool();
    }

    // The order of these fields matters: screen and unlock receive pointers to fields declared
    // above them. Construction follows this order and destruction reverses it, so the users go
    // before what they point to.
    SilentOutput output;
    MomentMonetizationService monetization;
    MomentMonetizationMvpService rewards;
    MomentRewardedAdPool ads;
    MomentScoreSyncService scores;
    MomentWatchController screen;
    MomentUnlockController unlock;
};

} // namespace

// The moment viewer's rewarded unlock against the local backend, with a fake ad source.
class TestMomentUnlockFlowLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_creator;
    std::unique_ptr<supabase::Client> m_viewer;
    QString m_creatorId;

    // Waits until the limit is stored, so a Viewer built afterwards can read it. A failure is only
    // a warning, because QVERIFY cannot be used in a function that returns a value; the test then
    // fails at its own checks.
    QString lockedDrop(int limit) const
    {
        const QString momentId = u"mo-"_s + uniqueSuffix();
        const MomentMonetizationService creator(identityOf(m_creator.get()));
        if (!QCoro::waitFor(creator.setMomentUnlockLimit(momentId, limit, {})))
            qWarning("setMomentUnlockLimit stored nothing");
        return momentId;
    }

    // Counts, as text, the score rows whose reward id starts with "admob:", the drop id and a
    // colon. arg() leaves the doubled percent sign as it is, and LIKE reads two wildcards in a row
    // like one.
    QString zapEvents(const QString& momentId) const
    {
        return m_backend->sqlOrWarn(u"SELECT count(*) FROM public.zap_score_events "
                                    "WHERE reward_id LIKE 'admob:%1:%%'"_s.arg(momentId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the backend and clients exist, so paths taken from QStandardPaths point to
        // test locations and not to the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_creator = m_backend->makeClient();
        m_viewer = m_backend->makeClient();
        m_creatorId = m_backend->signInNewUser(*m_creator);
        QVERIFY(!m_creatorId.isEmpty());
        QVERIFY(!m_backend->signInNewUser(*m_viewer).isEmpty());
    }

    // A drop of limit 2: two watched ads unlock it, each credits the creator once, the earnings
    // revision rises per counted reward, and a viewer opened later finds it unlocked.
    void twoRewardsUnlockAndItStays()
    {
        const QString momentId = lockedDrop(2);
        Viewer viewer(m_viewer.get(), momentId, m_creatorId, std::make_unique<FakeAdLoader>(false));
        QTRY_VERIFY(viewer.settled());
        QVERIFY(viewer.current().value(u"locked"_s).toBool());
        QCOMPARE(viewer.unlock.overlay().value(u"prompt"_s).toString(),
                 u"Monetize 2 times to unlock this"_s);

        // The spies start after the screen has settled, so the counts below cover only signals
        // caused by the taps.
        QSignalSpy snacks(&viewer.unlock, &MomentUnlockController::snackRequested);
        QSignalSpy confirmed(&viewer.unlock, &MomentUnlockController::unlockedDialogRequested);
        viewer.unlock.monetize();
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Unlock progress 1/2"_s);
        QVERIFY(viewer.current().value(u"locked"_s).toBool());
        // One of two rewards is counted, so 2 - 1 = 1 remains and the prompt switches to the
        // singular "time".
        QCOMPARE(viewer.unlock.overlay().value(u"prompt"_s).toString(),
                 u"Monetize 1 time to unlock this"_s);

        viewer.unlock.monetize();
        QTRY_COMPARE(snacks.size(), 2);
        QCOMPARE(snacks.at(1).at(0).toString(), u"Moment unlocked"_s);
        // Checked without further waiting: the dialog request, the unlocked entry and the cleared
        // monetizing flag must all be in place once the second snack has been seen.
        QCOMPARE(confirmed.size(), 1);
        QVERIFY(!viewer.current().value(u"locked"_s).toBool());
        QVERIFY(!viewer.unlock.monetizing());
        QCOMPARE(viewer.scores.revision(), 2);
        QCOMPARE(zapEvents(momentId), u"2"_s);
        const QVariantMap result = viewer.unlock.states().value(viewer.screen.currentKey()).toMap();
        QCOMPARE(result.value(u"monetizeCount"_s).toInt(), 2);

        // The cap reached: a further tap only says so.
        viewer.unlock.monetize();
        QTRY_COMPARE(snacks.size(), 3);
        QCOMPARE(snacks.at(2).at(0).toString(), u"This moment is already monetized 2/2."_s);
        QCOMPARE(zapEvents(momentId), u"2"_s);

        // This viewer has services of its own, so the unlock it shows cannot come from the first
        // viewer's memory.
        Viewer later(m_viewer.get(), momentId, m_creatorId, std::make_unique<FakeAdLoader>(false));
        QTRY_VERIFY(later.settled());
        QVERIFY(!later.current().value(u"locked"_s).toBool());
    }

    // Taps that end without a counted reward: the button returns to "Monetize", the user is
    // told why, and nothing is recorded.
    void tapWithoutReward_data()
    {
        QTest::addColumn<int>("source"); // 0: no ads (this host), 1: the ad fails, 2: a reward
        QTest::addColumn<bool>("withCreator");
        // Each row fills exactly one of the two text columns. The filled one decides both the
        // expected words and the signal that must carry them.
        QTest::addColumn<QString>("plainText");
        QTest::addColumn<QString>("text");

        QTest::newRow("no ads on this host")
            << 0 << true << u"Ads not supported on this platform"_s << QString();
        QTest::newRow("ad fails to show")
            << 1 << true << QString() << u"Rewarded ad failed to show: boom"_s;
        QTest::newRow("no creator id")
            << 2 << false << QString()
            << u"This moment has no creator ID, so its Zap cannot be recorded."_s;
    }

    // Limit 3 is out of reach with one tap, so the drop cannot unlock in any row. Source 2 also
    // takes the FakeAdLoader branch, with fails set to false: its ad does earn the reward, and the
    // tap ends uncounted because the creator id is empty.
    void tapWithoutReward()
    {
        QFETCH(int, source);
        QFETCH(bool, withCreator);
        QFETCH(QString, plainText);
        QFETCH(QString, text);
        const QString momentId = lockedDrop(3);
        std::unique_ptr<RewardedAdLoader> loader;
        if (source == 0)
            loader = std::make_unique<UnsupportedRewardedAdLoader>();
        else
            loader = std::make_unique<FakeAdLoader>(source == 1);
        Viewer viewer(m_viewer.get(), momentId, withCreator ? m_creatorId : QString(),
                      std::move(loader));
        QTRY_VERIFY(viewer.settled());
        QSignalSpy snacks(&viewer.unlock, &MomentUnlockController::snackRequested);
        QSignalSpy plain(&viewer.unlock, &MomentUnlockController::plainSnackRequested);
        QSignalSpy dialog(&viewer.unlock, &MomentUnlockController::loadingDialogRequested);

        viewer.unlock.monetize();
        if (source == 0) {
            // Preparing: the dialog is up and a second tap starts nothing.
            QVERIFY(viewer.unlock.monetizing());
            // No event loop has run since the first tap, so this one arrives while the first is
            // still in progress. The dialog count staying at 1 shows that it was ignored.
            viewer.unlock.monetize();
            QCOMPARE(dialog.size(), 1);
            QVERIFY(dialog.at(0).at(0).toBool());
        }
        const QString expected = plainText.isEmpty() ? text : plainText;
        QSignalSpy& spy = plainText.isEmpty() ? snacks : plain;
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), expected);
        QVERIFY(!viewer.unlock.monetizing());
        if (source == 0) {
            // Two emissions in total: true when the preparation began, false when it ended.
            QCOMPARE(dialog.size(), 2);
            QVERIFY(!dialog.at(1).at(0).toBool());
        }
        QCOMPARE(viewer.scores.revision(), 0);
        QCOMPARE(zapEvents(momentId), u"0"_s);
        // Only rows with a positive count matter here; a viewer row that merely exists with a
        // count of zero would pass.
        QCOMPARE(
            m_backend->sqlOrWarn(u"SELECT count(*) FROM public.moment_viewer_unlocks "
                                 "WHERE moment_id = '%1' AND monetize_count > 0"_s.arg(momentId)),
            u"0"_s);
    }
};

// Needs no GUI, but the application object is required: the fake loader's timer and the QTRY waits
// depend on its event loop.
QTEST_GUILESS_MAIN(TestMomentUnlockFlowLive)
#include "tst_moment_unlock_flow_live.moc"
