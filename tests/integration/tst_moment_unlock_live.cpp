#include "features/moments/moment_monetization_mvp_service.h"
#include "features/moments/moment_monetization_service.h"
#include "features/moments/moment_rewarded_ad_pool.h"
#include "live_backend.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

// No saved accounts and a fixed installation: who the viewer is comes from the session.
MomentViewerIdentity identityOf(supabase::Client* client, const QString& installation = {})
{
    return MomentViewerIdentity(
        ServicesContext(client), []() -> QCoro::Task<QString> { co_return QString(); },
        [installation]() -> QCoro::Task<supabase::Result<QString>> {
            co_return supabase::Result<QString>(installation);
        });
}

MomentEntryRef entryOf(const QString& momentId, const QString& creatorId)
{
    MomentEntryRef entry;
    entry.momentId = momentId;
    entry.senderId = creatorId;
    entry.stableKey = momentId;
    return entry;
}

// An ad whose whole showing earns the reward.
class WatchedAd final : public RewardedAd
{
public:
    void show(Callbacks callbacks) override
    {
        callbacks.earned();
        if (callbacks.dismissed)
            callbacks.dismissed();
    }
};

class InstantAdLoader final : public RewardedAdLoader
{
public:
    void load(Done done) override
    {
        QTimer::singleShot(0, [done] { done(std::make_unique<WatchedAd>(), {}); });
    }
};

} // namespace

// Locked drops on the local backend: the creator stores the limit, a viewer counts rewards
// until the drop unlocks and stays unlocked, each reward credits the creator once.
class TestMomentUnlockLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_creator;
    std::unique_ptr<supabase::Client> m_viewer;
    QString m_creatorId;
    QString m_viewerId;

    // A drop of the creator's with this unlock limit stored; its id.
    QString lockedDrop(int limit) const
    {
        const QString momentId = u"mo-"_s + uniqueSuffix();
        const MomentMonetizationService creator(identityOf(m_creator.get()));
        if (!QCoro::waitFor(creator.setMomentUnlockLimit(u" "_s + momentId + u" "_s, limit, {})))
            qWarning("setMomentUnlockLimit stored nothing");
        return momentId;
    }

    QString sql(const QString& statement) const { return m_backend->sqlOrWarn(statement); }

    // The viewer's reward for the drop, stored as the ad road stores it: what a count stands for.
    bool rewarded(const MomentEntryRef& entry)
    {
        const MomentMonetizationMvpService rewards(identityOf(m_viewer.get()),
                                                   [this] { return ++m_rewardClock; });
        const auto saved = QCoro::waitFor(
            rewards.recordRewardedCompletion(entry, rewards.buildRewardedAdId(entry)));
        if (!saved.ok)
            qWarning() << "reward not stored:" << saved.message;
        return saved.ok;
    }

    qint64 m_rewardClock = 1765800000000000;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_creator = m_backend->makeClient();
        m_viewer = m_backend->makeClient();
        m_creatorId = m_backend->signInNewUser(*m_creator);
        m_viewerId = m_backend->signInNewUser(*m_viewer);
        QVERIFY(!m_creatorId.isEmpty());
        QVERIFY(!m_viewerId.isEmpty());
    }

    // The limit is stored trimmed with its cap; what cannot be stored answers false.
    void unlockLimitStored()
    {
        const QString momentId = lockedDrop(7);
        QCOMPARE(sql(u"SELECT owner_id || '|' || required_count || '|' || max_required_count "
                     "|| '|' || unlock_mode FROM public.moment_unlock_settings "
                     "WHERE moment_id = '%1'"_s.arg(momentId)),
                 m_creatorId + u"|7|5|monetize"_s);

        const MomentMonetizationService creator(identityOf(m_creator.get()));
        QVERIFY(!QCoro::waitFor(creator.setMomentUnlockLimit(u"mo-"_s + uniqueSuffix(), 0, {})));
        QVERIFY(!QCoro::waitFor(creator.setMomentUnlockLimit(u"  "_s, 2, {})));
        const auto anonymous = m_backend->makeClient();
        const MomentMonetizationService noSession(identityOf(anonymous.get()));
        const QString unsaved = u"mo-"_s + uniqueSuffix();
        QVERIFY(!QCoro::waitFor(noSession.setMomentUnlockLimit(unsaved, 2, {})));
        QCOMPARE(
            sql(u"SELECT count(*) FROM public.moment_unlock_settings WHERE moment_id = '%1'"_s.arg(
                unsaved)),
            u"0"_s);
    }

    // Both roads of the increment: the procedure and the read-then-write of a backend without it.
    // A drop of limit 2 unlocks at the second reward, and a later, lower count keeps the unlock.
    void monetizeUnlocksAndStaysUnlocked_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::newRow("procedure") << MomentRepository::MonetizeProcedure;
        QTest::newRow("read then write") << u"no_such_procedure_here"_s;
    }

    void monetizeUnlocksAndStaysUnlocked()
    {
        QFETCH(QString, procedure);
        const QString momentId = lockedDrop(2);
        const MomentMonetizationService viewer(identityOf(m_viewer.get()), procedure);
        const MomentEntryRef entry = entryOf(momentId, m_creatorId);

        const auto opened = awaitResult(viewer.recordOpen(entry));
        QVERIFY2(opened.ok(), qPrintable(opened.error().toString()));
        QVERIFY(opened.value().isLocked);
        QCOMPARE(opened.value().viewerId, m_viewerId);
        QCOMPARE(opened.value().unlockRemainingCount, 2);

        QVERIFY(rewarded(entry));
        const auto first = awaitResult(viewer.recordMonetize(entry));
        QVERIFY2(first.ok(), qPrintable(first.error().toString()));
        QCOMPARE(first.value().monetizeCount, 1);
        QVERIFY(first.value().isLocked);
        QCOMPARE(sql(u"SELECT unlocked_at IS NULL FROM public.moment_viewer_unlocks "
                     "WHERE moment_id = '%1'"_s.arg(momentId)),
                 u"t"_s);

        QVERIFY(rewarded(entry));
        const auto second = awaitResult(viewer.recordMonetize(entry));
        QVERIFY(second.ok());
        QCOMPARE(second.value().monetizeCount, 2);
        QVERIFY(!second.value().isLocked);
        const QString stamp = sql(u"SELECT unlocked_at FROM public.moment_viewer_unlocks "
                                  "WHERE moment_id = '%1'"_s.arg(momentId));
        QVERIFY(!stamp.isEmpty());

        // The creator raises the limit: the viewer who unlocked keeps the unlock through another
        // counted reward that does not reach the new limit.
        const MomentMonetizationService creator(identityOf(m_creator.get()));
        QVERIFY(QCoro::waitFor(creator.setMomentUnlockLimit(momentId, 5, {})));
        QVERIFY(rewarded(entry));
        const auto third = awaitResult(viewer.recordMonetize(entry));
        QVERIFY(third.ok());
        QCOMPARE(third.value().monetizeCount, 3);
        QCOMPARE(third.value().unlockRequiredCount, 5);
        QVERIFY(!third.value().isLocked);
        QCOMPARE(sql(u"SELECT unlocked_at FROM public.moment_viewer_unlocks "
                     "WHERE moment_id = '%1'"_s.arg(momentId)),
                 stamp);
    }

    // Two rewards counted at the same moment both count.
    void concurrentRewardsBothCount()
    {
        const QString momentId = lockedDrop(3);
        const MomentMonetizationService viewer(identityOf(m_viewer.get()));
        const MomentEntryRef entry = entryOf(momentId, m_creatorId);
        QVERIFY(rewarded(entry));
        QVERIFY(rewarded(entry));
        auto a = viewer.recordMonetize(entry);
        auto b = viewer.recordMonetize(entry);
        QVERIFY(awaitResult(std::move(a)).ok());
        QVERIFY(awaitResult(std::move(b)).ok());
        QCOMPARE(sql(u"SELECT monetize_count FROM public.moment_viewer_unlocks "
                     "WHERE moment_id = '%1'"_s.arg(momentId)),
                 u"2"_s);
    }

    // A count stands for a stored reward: without one nothing counts, however often it is asked.
    void countNeedsAStoredReward()
    {
        const QString momentId = lockedDrop(2);
        const MomentMonetizationService viewer(identityOf(m_viewer.get()));
        const MomentEntryRef entry = entryOf(momentId, m_creatorId);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!awaitResult(viewer.recordMonetize(entry)).ok());
        QCOMPARE(sql(u"SELECT count(*) FROM public.moment_viewer_unlocks "
                     "WHERE moment_id = '%1'"_s.arg(momentId)),
                 u"0"_s);
    }

    // The chat's lock marker locks a drop without settings; the viewer's row keeps that limit.
    void urlLimitIsStoredWithTheViewer()
    {
        const QString momentId = u"mo-"_s + uniqueSuffix();
        MomentEntryRef entry = entryOf(momentId, m_creatorId);
        entry.mediaUrl = u"https://cdn.test/d.jpg?mock_locked=true&limit=3"_s;
        const MomentMonetizationService viewer(identityOf(m_viewer.get()));
        QVERIFY(rewarded(entry));
        const auto state = awaitResult(viewer.recordMonetize(entry));
        QVERIFY(state.ok());
        QCOMPARE(state.value().unlockRemainingCount, 2);
        entry.mediaUrl.clear();
        const auto plain = awaitResult(viewer.fetchState(entry));
        QCOMPARE(plain.value().unlockRequiredCount, 3);
        QVERIFY(plain.value().isLocked);
    }

    // The whole reward road: ads from the pool, each reward credited once to the creator even
    // when retried, and the drop of limit 2 unlocked after two.
    void rewardRoadCreditsOnce()
    {
        const QString momentId = lockedDrop(2);
        const MomentEntryRef entry = entryOf(momentId, m_creatorId);
        MomentRewardedAdPool pool(std::make_unique<InstantAdLoader>());
        const MomentMonetizationMvpService rewards(
            identityOf(m_viewer.get()), [n = qint64(1765700000000000)]() mutable { return ++n; });
        const MomentMonetizationService unlocks(identityOf(m_viewer.get()));
        MomentZapState state;
        for (int i = 0; i < 2; ++i) {
            const auto ad = QCoro::waitFor(pool.takeWhenReady());
            QVERIFY(ad);
            bool earned = false;
            ad->show({[&] { earned = true; }, {}, {}});
            QVERIFY(earned);
            const QString rewardId = rewards.buildRewardedAdId(entry);
            const auto saved = QCoro::waitFor(rewards.recordRewardedCompletion(entry, rewardId));
            QVERIFY2(saved.ok, qPrintable(saved.message));
            QVERIFY(!saved.duplicate);
            const auto retried = QCoro::waitFor(rewards.recordRewardedCompletion(entry, rewardId));
            QVERIFY(retried.ok);
            QVERIFY(retried.duplicate);
            QCOMPARE(retried.message, u"This rewarded ad was already counted."_s);
            state = awaitResult(unlocks.recordMonetize(entry)).value();
        }
        QVERIFY(!state.isLocked);
        QCOMPARE(sql(u"SELECT count(*) || '|' || sum(zap_delta) || '|' || min(actor_id) || '|' "
                     "|| min(ad_network) FROM public.zap_score_events "
                     "WHERE reward_id LIKE 'admob:%1:%%' AND creator_id = '%2'"_s.arg(momentId,
                                                                                      m_creatorId)),
                 u"2|2|"_s + m_viewerId + u"|admob"_s);
    }

    // Without a session the viewer is the first saved account, else the installation.
    void viewerWithoutSessionIsTheInstallation()
    {
        const auto anonymous = m_backend->makeClient();
        const QString installation = u"inst-"_s + uniqueSuffix();
        const MomentMonetizationService viewer(identityOf(anonymous.get(), installation));
        const auto state = awaitResult(viewer.fetchState(entryOf(u"mo-x"_s, m_creatorId)));
        QVERIFY(state.ok());
        QCOMPARE(state.value().viewerId, installation);
        MomentEntryRef given = entryOf(u"mo-x"_s, m_creatorId);
        given.viewerId = u"profile-given"_s;
        QCOMPARE(awaitResult(viewer.fetchState(given)).value().viewerId, u"profile-given"_s);
    }

    // The drop-unlock migrations apply again over themselves, in order, in one transaction.
    void migrationRunsTwice()
    {
        QString script = u"BEGIN;\n"_s;
        for (const auto name : {"/0960_moment_unlocks.sql", "/0981_reward_counts.sql"}) {
            QFile file(u"" KORVANTIS_SQL_DIR ""_s + QLatin1StringView(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            script += QString::fromUtf8(file.readAll()) + u'\n';
        }
        const auto applied = m_backend->sql(script + u"COMMIT;"_s);
        QVERIFY2(applied.ok(), qPrintable(applied.error().toString()));
    }
};

QTEST_GUILESS_MAIN(TestMomentUnlockLive)
#include "tst_moment_unlock_live.moc"
