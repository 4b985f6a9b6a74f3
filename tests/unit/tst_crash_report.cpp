// A crash in a suite ends it at once, as a failure, naming the slot it hit: the suite is run
// again as a child whose slot crashes, and must die quickly with the slot in its report.

#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdlib>

using namespace Qt::StringLiterals;

class TestCrashReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crashFailsAtOnceNamingTheSlot_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("signal");
        QTest::newRow("segmentation fault") << u"segv"_s << u"SIGSEGV"_s;
        // glibc aborts when it finds its heap corrupted.
        QTest::newRow("abort") << u"abort"_s << u"SIGABRT"_s;
    }

    void crashFailsAtOnceNamingTheSlot()
    {
        QFETCH(QString, kind);
        QFETCH(QString, signal);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KORVANTIS_CRASH_PROBE"_s, kind);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"-nocrashhandler"_s, u"crashingSlot"_s});
        QVERIFY2(child.waitForFinished(60000), "the crashed suite did not end");
        const QString report = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY2(report.contains(u"CRASH: %1 in tst_crash_report::crashingSlot"_s.arg(signal)),
                 qPrintable(report));
    }

    // Crashes only when run as the probe's child.
    void crashingSlot()
    {
        const QByteArray kind = qgetenv("KORVANTIS_CRASH_PROBE");
        if (kind.isEmpty())
            QSKIP("run by crashFailsAtOnceNamingTheSlot");
        if (kind == "abort")
            std::abort();
        std::raise(SIGSEGV);
    }
};

QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_crash_report.moc"
