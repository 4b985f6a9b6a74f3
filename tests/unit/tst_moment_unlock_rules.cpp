/*
 * Checks how a moment's lock state follows from two optional stored rows and a marker in its URL,
 * and how the ad pool waits, retries and hands out ads. The state tests pass maps and strings
 * straight to static functions, so they need no backend. Coroutines are run to their end by a
 * small await helper, which lets the tests read as plain sequences. Two of the pool tests put in a
 * fake loader, set its delay and then read its load count. The pool owns that loader, so the raw
 * pointer kept for this is valid only while the pool lives.
 */
#include "features/moments/moment_monetization_mvp_service.h"
#include "features/moments/moment_monetization_service.h"
#include "features/moments/moment_rewarded_ad_pool.h"
#include "features/moments/moment_score_sync_service.h"
#include "live_backend.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Wraps the map so that its type is exactly that of the table column; QTest checks the type of
// each value streamed into a row.
std::optional<QVariantMap> row(const QVariantMap& values)
{
    return values;
}

template <typename T> T await(QCoro::Task<T>&& task)
{
    return korvantis::test::awaitResult(std::move(task));
}

// Sets only the moment id. Tests that need a stable key or a sender fill them in themselves.
MomentEntryRef entryOf(const QString& momentId)
{
    MomentEntryRef entry;
    entry.momentId = momentId;
    return entry;
}

// An ad that records whether it was shown.
class FakeAd final : public RewardedAd
{
public:
    // The serial is the number of the load that produced the ad, so a test can tell which load it
    // was handed.
    explicit FakeAd(int serial) : serial(serial) {}
    // Reports the reward before it returns and leaves the other callbacks alone, so a test can
    // check the result on the next line.
    void show(Callbacks callbacks) override { callbacks.earned(); }
    int serial;
};

// Yields ads as the test says: at once, after a delay, or a failure.
class FakeAdLoader final : public RewardedAdLoader
{
public:
    int loads = 0;
    int delayMs = -1; // < 0: fail at once
    // A failure calls done before load returns, while an ad arrives later through the event loop.
    // The pool thus meets both an immediate and a delayed answer.
    void load(Done done) override
    {
        const int serial = ++loads;
        if (delayMs < 0) {
            done(nullptr, u"no fill"_s);
            return;
        }
        // The callback and the serial are captured by value, since both locals are gone when the
        // timer fires and later loads will have raised the counter.
        QTimer::singleShot(delayMs, [done, serial] { done(std::make_unique<FakeAd>(serial), {}); });
    }
};

} // namespace

class TestMomentUnlockRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first three columns are input, the rest the expected state. An empty optional means that
    // no row is stored, which is a different case from a row holding 0 or null.
    void state_data()
    {
        QTest::addColumn<std::optional<QVariantMap>>("settings");
        QTest::addColumn<std::optional<QVariantMap>>("viewer");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("required");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<bool>("locked");

        const std::optional<QVariantMap> none;
        const QString marked = u"https://cdn.test/a.jpg?x=1&mock_locked=true&limit=3"_s;
        // With no rows the URL decides: required 3, counted 0, so 3 remain.
        QTest::newRow("nothing stored, URL marker")
            << none << none << marked << 3 << 0 << 3 << 3 << true;
        // Without the marker the limit is ignored. Nothing is required then, and the maximum falls
        // back to 5.
        QTest::newRow("limit without marker is no limit")
            << none << none << u"https://cdn.test/a.jpg?limit=3"_s << 0 << 0 << 0 << 5 << false;
        // "ratelimit=2" ends in "limit=2", so a plain substring search would wrongly find a limit
        // of 2 here.
        QTest::newRow("limit must be a whole parameter")
            << none << none << u"https://cdn.test/a.jpg?mock_locked=true&ratelimit=2"_s << 0 << 0
            << 0 << 5 << false;
        // The viewer's 4 wins over the 2 in the settings, and 4 - 1 leaves 3.
        QTest::newRow("viewer row raises required")
            << row({{u"required_count"_s, 2}})
            << row({{u"unlock_required_count"_s, 4}, {u"monetize_count"_s, 1}}) << QString() << 4
            << 1 << 3 << 4 << true;
        // The unlock time alone opens the moment, although the count is 0 and 3 still remain.
        QTest::newRow("unlocked stays unlocked, remaining still shown")
            << row({{u"required_count"_s, 3}})
            << row({{u"monetize_count"_s, 0}, {u"unlocked_at"_s, u"2026-01-01T00:00:00Z"_s}})
            << QString() << 3 << 0 << 3 << 3 << false;
        // 8 - 1 would be 7, but the remaining count is capped at 5; the required count and the
        // maximum stay 8.
        QTest::newRow("remaining clamps to 5")
            << row({{u"required_count"_s, 8}}) << row({{u"monetize_count"_s, 1}}) << QString() << 8
            << 1 << 5 << 8 << true;
        QTest::newRow("settings 0 takes the URL")
            << row({{u"required_count"_s, 0}}) << none
            << u"https://cdn.test/a?mock_locked=true&limit=2"_s << 2 << 0 << 2 << 2 << true;
        QTest::newRow("settings 1 ignores the URL")
            << row({{u"required_count"_s, 1}}) << none << marked << 1 << 0 << 1 << 1 << true;
        QTest::newRow("null required and counts")
            << row({{u"required_count"_s, QVariant()}}) << row({{u"monetize_count"_s, QVariant()}})
            << QString() << 0 << 0 << 0 << 5 << false;
        // 2 - 2 leaves 0, which opens the moment even without a stored unlock time.
        QTest::newRow("count reached")
            << row({{u"required_count"_s, 2}}) << row({{u"monetize_count"_s, 2}}) << QString() << 2
            << 2 << 0 << 2 << false;
    }

    void state()
    {
        QFETCH(std::optional<QVariantMap>, settings);
        QFETCH(std::optional<QVariantMap>, viewer);
        QFETCH(QString, url);
        // Parsing the limit can fail, so the result is checked before its value is taken.
        const auto limit = MomentMonetizationService::urlLimit(url);
        QVERIFY(limit.ok());
        const MomentZapState state = MomentMonetizationService::stateFrom(
            u"m1"_s, u"v1"_s, u"c1"_s, settings, viewer, limit.value());
        QTEST(state.unlockRequiredCount, "required");
        QTEST(state.monetizeCount, "count");
        QTEST(state.unlockRemainingCount, "remaining");
        QTEST(state.maxMonetizeCount, "maxCount");
        QTEST(state.isLocked, "locked");
        // These last checks are the same for every row, so a moment can still be monetized when it
        // is unlocked or has no limit.
        QVERIFY(state.canMonetize);
        QCOMPARE(state.multiplierLabel, u"1x"_s);
        QCOMPARE(state.creatorId, u"c1"_s);
    }

    // The limit has twenty digits and does not fit into 64 bits. It must come back as an error,
    // not as a capped or zero limit.
    void urlLimitTooLongFails()
    {
        QVERIFY(!MomentMonetizationService::urlLimit(
                     u"https://x.test/a?mock_locked=true&limit=99999999999999999999"_s)
                     .ok());
    }

    // No moment id: the zero state, and no backend is needed for it.
    void entryWithoutMomentIsZeroState()
    {
        const MomentMonetizationService service;
        // An id of blanks only counts as no id.
        const auto state = await(service.fetchState(entryOf(u"  "_s)));
        QVERIFY(state.ok());
        QCOMPARE(state.value(), MomentMonetizationService::zeroState());
        // The zero state has a maximum of 0, unlike a real moment without a limit, which gets 5.
        QCOMPARE(state.value().maxMonetizeCount, 0);
        QVERIFY(!state.value().isLocked);
        QCOMPARE(MomentMonetizationMvpService::buildZapState(), state.value());
    }

    void rewardIdAndNoCreator()
    {
        // The clock is passed in, so the time at the end of the reward id is fixed and the whole
        // id can be compared.
        const MomentMonetizationMvpService service(MomentViewerIdentity(),
                                                   [] { return qint64(1765739000123456); });
        MomentEntryRef entry = entryOf(u"m1"_s);
        entry.stableKey = u"m1"_s;
        QCOMPARE(service.buildRewardedAdId(entry), u"admob:m1:1765739000123456"_s);
        // A sender of blanks only counts as missing. The outcome is a failure but not a duplicate,
        // so a caller can tell the two apart.
        entry.senderId = u"   "_s;
        const auto outcome = await(service.recordRewardedCompletion(entry, u"r"_s));
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.duplicate);
        QCOMPARE(outcome.message,
                 u"This moment has no creator ID, so its Zap cannot be recorded."_s);
    }

    void errorLines()
    {
        // Both details and hint are null in the reply, yet the line prints them differently:
        // "null" for details and "-" for hint.
        supabase::Error query = supabase::Error::fromHttp(
            409, R"({"code":"23505","message":"dup","details":null,"hint":null})");
        QCOMPARE(MomentMonetizationService::postgrestErrorLine(u"fetchState"_s, u"m1"_s, query),
                 u"[MomentMonetizationService][fetchState] moment=m1 code=23505 message=dup "
                 "details=null hint=-"_s);
        const auto network = supabase::Error::make(supabase::ErrorKind::Network, u"refused"_s);
        QVERIFY(MomentMonetizationMvpService::rewardErrorLine(u"r1"_s, network)
                    .startsWith(u"[MomentReward][Write failure] reward=r1 error="_s));
    }

    // notifyUpdated returns the revision from before the step: 0, 1 and 2, while the stored value
    // ends at 3. Each call sends one signal.
    void revisionCounts()
    {
        MomentScoreSyncService sync;
        QSignalSpy spy(&sync, &MomentScoreSyncService::revisionChanged);
        QCOMPARE(sync.notifyUpdated(), 0);
        QCOMPARE(sync.notifyUpdated(), 1);
        QCOMPARE(sync.notifyUpdated(), 2);
        QCOMPARE(sync.revision(), 3);
        QCOMPARE(spy.count(), 3);
    }

    // This host: every load fails at once and says ads are not supported; the caller gets none
    // at once instead of after the whole wait.
    void poolOnThisHostAnswersNoneAtOnce()
    {
        MomentRewardedAdPool pool({}, std::chrono::minutes(10), std::chrono::milliseconds(100));
        QElapsedTimer clock;
        clock.start();
        const auto ad = await(pool.takeWhenReady());
        QVERIFY(!ad);
        // The limit is five minutes, half of the ten-minute wait. It proves that the wait was cut
        // short without depending on the speed of the machine.
        QVERIFY(clock.elapsed() < 5 * 60 * 1000);
        QCOMPARE(pool.lastLoadError(), u"Ads not supported on this platform"_s);
        QVERIFY(!pool.isLoading());
    }

    void poolRetriesEveryStep()
    {
        auto loader = std::make_unique<FakeAdLoader>();
        // The pointer is taken before the loader moves into the pool, as the unique_ptr is empty
        // afterwards.
        FakeAdLoader* fake = loader.get();
        MomentRewardedAdPool pool(std::move(loader), std::chrono::milliseconds(300),
                                  std::chrono::milliseconds(100));
        QVERIFY(!await(pool.takeWhenReady()));
        // Real timers only fire late: over the 300 ms wait a load starts at 0, 100 and 200 ms,
        // and one due at 300 ms may still start before the wait's own timer.
        QVERIFY2(fake->loads >= 3 && fake->loads <= 4, qPrintable(QString::number(fake->loads)));
        QCOMPARE(pool.lastLoadError(), u"no fill"_s);
    }

    // An ad loading in the background is awaited, not polled; taking it starts the next load;
    // prime neither loads twice nor while an ad is held.
    void poolHandsOutLoadedAds()
    {
        auto loader = std::make_unique<FakeAdLoader>();
        FakeAdLoader* fake = loader.get();
        fake->delayMs = 50;
        MomentRewardedAdPool pool(std::move(loader), std::chrono::milliseconds(5000),
                                  std::chrono::milliseconds(2000));
        // The second call comes while the first load is still under way and must not start
        // another.
        pool.prime();
        pool.prime();
        QCOMPARE(fake->loads, 1);
        QElapsedTimer clock;
        clock.start();
        auto first = await(pool.takeWhenReady());
        QVERIFY(first);
        // The ad is ready after about 50 ms, and the retry step is 2000 ms. A pool that looked
        // again only at each step would exceed the 1500 ms allowed here.
        QVERIFY(clock.elapsed() < 1500);
        QCOMPARE(static_cast<FakeAd*>(first.get())->serial, 1);
        QCOMPARE(fake->loads, 2); // the next one is on its way
        // Waits until the second ad is held, so that the next prime meets a full pool and not a
        // running load.
        QTRY_VERIFY(pool.hasReadyAd());
        pool.prime();
        QCOMPARE(fake->loads, 2);
        auto second = await(pool.takeWhenReady());
        QVERIFY(second);
        // Serial 2 shows that this is the ad loaded in the background after the first was taken.
        QCOMPARE(static_cast<FakeAd*>(second.get())->serial, 2);
        bool earned = false;
        second->show({[&] { earned = true; }, {}, {}});
        QVERIFY(earned);
    }
};

// Needs no GUI: a core application is enough to supply the event loop for the timers and
// coroutines.
QTEST_GUILESS_MAIN(TestMomentUnlockRules)
#include "tst_moment_unlock_rules.moc"
