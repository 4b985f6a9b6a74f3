// Waiting for a signal with a time-out: the answer, the time-out, and an emission that lands
// after the wait has ended.
#include <QCoroTask>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <supabase/signal_wait.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

class Pinger : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ping(int value, const QString& text);
};

} // namespace

class TstSignalWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersTheSignalsArguments()
    {
        Pinger pinger;
        std::optional<std::tuple<int, QString>> got;
        bool done = false;
        auto wait = [&]() -> QCoro::Task<> {
            got = co_await supabase::signalWithin(&pinger, &Pinger::ping, 10s);
            done = true;
        };
        auto task = wait();
        Q_EMIT pinger.ping(7, u"seven"_s);
        QTRY_VERIFY(done);
        QVERIFY(got);
        QCOMPARE(std::get<0>(*got), 7);
        QCOMPARE(std::get<1>(*got), u"seven"_s);
    }

    void answersNothingAfterTheTimeOut()
    {
        Pinger pinger;
        std::optional<std::tuple<int, QString>> got{std::tuple{1, QString()}};
        int resumed = 0;
        auto wait = [&]() -> QCoro::Task<> {
            got = co_await supabase::signalWithin(&pinger, &Pinger::ping, 20ms);
            ++resumed;
        };
        auto task = wait();
        QTRY_COMPARE(resumed, 1);
        QVERIFY(!got);
        // Nobody waits any more: the queued emission is delivered (or dropped) by the next turn
        // of the loop and must neither resume the ended wait nor hand it a value.
        Q_EMIT pinger.ping(1, QString());
        QTest::qWait(20);
        QCOMPARE(resumed, 1);
        QVERIFY(!got);
    }

    // The emission is queued in the same turn of the event loop as the time-out fires: the
    // wait ends on the time-out and the queued emission must not resume the ended coroutine
    // (it did, through a dangling awaiter, with a time-out on qCoro's own signal wait).
    void emissionQueuedAtTheTimeOutIsDropped()
    {
        Pinger pinger;
        int resumed = 0;
        std::optional<std::tuple<int, QString>> got;
        // Registered before the wait's own timer with the same interval: fires just before it.
        QTimer::singleShot(5ms, &pinger, [&pinger] { Q_EMIT pinger.ping(3, u"late"_s); });
        auto wait = [&]() -> QCoro::Task<> {
            got = co_await supabase::signalWithin(&pinger, &Pinger::ping, 5ms);
            ++resumed;
        };
        auto task = wait();
        QThread::msleep(20); // both timers are due when the loop next runs
        QTRY_COMPARE(resumed, 1);
        QTest::qWait(50);
        QCOMPARE(resumed, 1);
        QVERIFY(!got);
    }
};

QTEST_GUILESS_MAIN(TstSignalWait)
#include "tst_signal_wait.moc"
