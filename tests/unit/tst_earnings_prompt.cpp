#include "features/earnings/earnings_page.h"
#include "features/moments/moment_score_sync_service.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace korvantis;

namespace {

const QString SeenKey = u"has_seen_monetization_piggy_v1"_s;

// A secure store that counts its reads and writes; a slow one answers a read only after the
// event loop has run, as a keyring does.
class CountingStore final : public SecureStore
{
public:
    QCoro::Task<Reply> get(QString key) override
    {
        ++reads;
        if (slow)
            co_await QCoro::sleepFor(1ms);
        if (!failure.isEmpty())
            co_return SecureStore::failure(failure);
        const auto it = values.constFind(key);
        co_return Reply{true, it == values.cend() ? std::nullopt : std::optional(*it), {}};
    }
    QCoro::Task<Reply> set(QString key, QString value) override
    {
        ++writes;
        if (!failure.isEmpty())
            co_return SecureStore::failure(failure);
        values.insert(key, value);
        co_return Reply{};
    }
    QCoro::Task<Reply> remove(QString key) override
    {
        values.remove(key);
        co_return Reply{};
    }

    QHash<QString, QString> values;
    QString failure;
    bool slow = false;
    int reads = 0;
    int writes = 0;
};

} // namespace

// The earnings page's state as its holder shows and hides it: the one-time monetisation prompt
// and the reloads a counted reward asks for.
class TestEarningsPrompt : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EarningsPageState> make(CountingStore& store)
    {
        auto state = std::make_unique<EarningsPageState>();
        state->setServices(ServicesContext(nullptr, nullptr, &store));
        return state;
    }

private Q_SLOTS:
    // Shown on a fresh installation: offered once, the key read once and written "true"; shown
    // again later, nothing is read or offered again.
    void offeredOnceWhileShown()
    {
        CountingStore store;
        auto state = make(store);
        QSignalSpy offered(state.get(), &EarningsPageState::monetizationPromptRequested);
        state->setShown(true);
        QCoro::waitFor(state->_checkPiggyPopup());
        QCOMPARE(offered.count(), 1);
        QVERIFY(state->piggyDialogShown());
        QCOMPARE(store.values.value(SeenKey), u"true"_s);
        QCOMPARE(store.reads, 1);
        QCOMPARE(store.writes, 1);

        state->setShown(false);
        state->setShown(true);
        QCoro::waitFor(state->_checkPiggyPopup());
        QCOMPARE(offered.count(), 1);
        QCOMPARE(store.reads, 1);

        // Another page (another account, the shell built again) on the same installation.
        auto next = make(store);
        QSignalSpy offeredNext(next.get(), &EarningsPageState::monetizationPromptRequested);
        next->setShown(true);
        QCoro::waitFor(next->_checkPiggyPopup());
        QCOMPARE(offeredNext.count(), 0);
        QVERIFY(!next->piggyDialogShown());
        QCOMPARE(store.writes, 1);
    }

    // Not offered while the page is not shown, nor when it stops being shown while the store
    // answers (then it is offered the next time it is shown); a store that fails offers nothing.
    void notOfferedUnseen()
    {
        CountingStore store;
        auto state = make(store);
        QSignalSpy offered(state.get(), &EarningsPageState::monetizationPromptRequested);
        QCoro::waitFor(state->_checkPiggyPopup());
        QCOMPARE(store.reads, 0);

        store.slow = true;
        state->setShown(true);
        auto check = state->_checkPiggyPopup();
        state->setShown(false);
        QCoro::waitFor(std::move(check));
        QCOMPARE(offered.count(), 0);
        QCOMPARE(store.writes, 0);
        QVERIFY(!state->piggyDialogShown());

        state->setShown(true);
        QCoro::waitFor(state->_checkPiggyPopup());
        QCOMPARE(offered.count(), 1);

        CountingStore broken;
        broken.failure = u"locked"_s;
        auto other = make(broken);
        QSignalSpy offeredOther(other.get(), &EarningsPageState::monetizationPromptRequested);
        other->setShown(true);
        QCoro::waitFor(other->_checkPiggyPopup());
        QCOMPARE(offeredOther.count(), 0);
    }

    // A reward counted while the page is not shown reloads it when it is shown again, once.
    void rewardWhileHiddenReloadsWhenShown()
    {
        CountingStore store;
        store.values.insert(SeenKey, u"true"_s);
        ServicesContext services(nullptr, nullptr, &store);
        auto state = std::make_unique<EarningsPageState>();
        state->setServices(services);
        QSignalSpy loads(state.get(), &EarningsPageState::loadFinished);
        state->componentComplete();
        QTRY_COMPARE(loads.count(), 1);

        MomentScoreSyncService::of(services)->notifyUpdated();
        MomentScoreSyncService::of(services)->notifyUpdated();
        QTest::qWait(0);
        QCOMPARE(loads.count(), 1);
        state->setShown(true);
        QTRY_COMPARE(loads.count(), 2);
        state->setShown(false);
        state->setShown(true);
        MomentScoreSyncService::of(services)->notifyUpdated();
        QTRY_COMPARE(loads.count(), 3);
        QTest::qWait(0);
        QCOMPARE(loads.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestEarningsPrompt)
#include "tst_earnings_prompt.moc"
