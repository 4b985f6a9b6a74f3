/*
 * Checks theme toggling, the single assignment of a startup task, and how the application sets up
 * its backend client from an .env file. The core-service tests prepare that file in a temporary
 * directory, pass its path to a TestApplication, assign the task from _initializeCoreServices() to
 * the app's startup object and look at backend() once that object reports it has finished. Slots
 * ending in _data supply the rows for the slot of the same name. Each test builds its own objects,
 * so none depends on another having run.
 */
#include "app_startup.h"
#include "message_collector.h"
#include "test_platform.h"
#include "ui/theme_notifier.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace korvantis;
using Mode = ThemeNotifier::ThemeMode;

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void themeStartsDark()
    {
        ThemeNotifier notifier;
        QCOMPARE(notifier.mode(), Mode::Dark);
    }

    void toggle_data()
    {
        QTest::addColumn<Mode>("from");
        QTest::addColumn<Mode>("to");
        QTest::newRow("dark becomes light") << Mode::Dark << Mode::Light;
        QTest::newRow("light becomes dark") << Mode::Light << Mode::Dark;
        // Toggling is not a plain swap: System goes to Dark, so a second toggle from there would
        // give Light.
        QTest::newRow("system becomes dark") << Mode::System << Mode::Dark;
    }
    void toggle()
    {
        QFETCH(Mode, from);
        QFETCH(Mode, to);
        ThemeNotifier notifier;
        notifier.setMode(from);
        // Attached after setMode(), so a signal from preparing the row cannot add to the count of
        // one expected from toggle().
        QSignalSpy changed(&notifier, &ThemeNotifier::modeChanged);
        QCOMPARE(notifier.toggle(), to);
        QCOMPARE(notifier.mode(), to);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<Mode>(), to);
    }

    void toggleTwiceReturnsToDark()
    {
        ThemeNotifier notifier;
        notifier.toggle();
        QCOMPARE(notifier.toggle(), Mode::Dark);
    }

    void startupIsAssignedOnce()
    {
        AppStartup startup;
        QVERIFY(!startup.isAssigned());
        QTimer gate;
        gate.setSingleShot(true);
        // The lambda needs a name that outlives the task, because a coroutine reaches captures
        // through the lambda object and does not copy them into its frame.
        auto operation = [&gate]() -> QCoro::Task<void> { co_await qCoro(gate).waitForTimeout(); };
        // Started before operation() is called: awaiting an inactive timer completes at once, and
        // the task would then already be finished when isFinished() is checked below.
        gate.start(20ms);
        QVERIFY(startup.assign(operation()));
        QVERIFY(startup.isAssigned());
        QVERIFY(!startup.isFinished());

        bool secondRan = false;
        auto second = [&secondRan]() -> QCoro::Task<void> {
            secondRan = true;
            co_return;
        };
        // Installed just before the refused assignment, which must report exactly one critical
        // message.
        test::MessageCollector errors(QtCriticalMsg);
        QVERIFY(!startup.assign(second()));
        QCOMPARE(errors.messages().size(), 1);
        QVERIFY(secondRan); // it was started by the caller, but is not what the screens wait for

        // No event loop has run since the gate started, so the task is still pending and the spy
        // cannot have missed the signal.
        QSignalSpy finished(&startup, &AppStartup::finishedChanged);
        QCoro::waitFor(startup.wait());
        QVERIFY(startup.isFinished());
        QCOMPARE(finished.count(), 1);
        QCoro::waitFor(startup.wait()); // completes at once afterwards
    }

    void coreServicesWithoutEnvFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::newRow("missing .env") << QByteArray();
        // Empty but not null, so a file of zero bytes is written, while the null row above leaves
        // the path without a file.
        QTest::newRow("empty .env") << QByteArray("");
    }
    void coreServicesWithoutEnvFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(u".env"_s);
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        test::TestApplication test(path);
        QVERIFY(test.app().appStartup()->assign(test.app()._initializeCoreServices()));
        QTRY_VERIFY(test.app().appStartup()->isFinished());
        // Startup still finishes in both rows, but without a backend.
        QCOMPARE(test.app().backend(), nullptr);
    }

    void coreServicesReadsBackendKeys_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("anonKey");
        // Each missing key falls back on its own: a file with only the URL keeps that URL and gets
        // the placeholder key.
        const QUrl placeholderUrl(u"https://unconfigured.supabase.invalid"_s);
        const QString placeholderKey = u"unconfigured-anon-key"_s;
        QTest::newRow("both keys")
            << QByteArray("SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=anon\n")
            << QUrl(u"http://127.0.0.1:9"_s) << u"anon"_s;
        QTest::newRow("no keys") << QByteArray("# nothing configured\nOTHER=1\n") << placeholderUrl
                                 << placeholderKey;
        QTest::newRow("no anon key") << QByteArray("SUPABASE_URL=http://127.0.0.1:9\n")
                                     << QUrl(u"http://127.0.0.1:9"_s) << placeholderKey;
        QTest::newRow("no URL") << QByteArray("SUPABASE_ANON_KEY=anon\n") << placeholderUrl
                                << u"anon"_s;
    }
    void coreServicesReadsBackendKeys()
    {
        QFETCH(QByteArray, content);
        QFETCH(QUrl, url);
        QFETCH(QString, anonKey);
        QTemporaryDir dir;
        const QString path = dir.filePath(u".env"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffered bytes before the application reads the file.
        file.close();

        test::TestApplication test(path);
        QVERIFY(test.app().appStartup()->assign(test.app()._initializeCoreServices()));
        QTRY_VERIFY(test.app().appStartup()->isFinished());
        // Stops the test here on null, before options() is called through the pointer.
        QVERIFY(test.app().backend());
        QCOMPARE(test.app().backend()->options().url, url);
        QCOMPARE(test.app().backend()->options().anonKey, anonKey);
    }

    // The process environment chooses the file; it never replaces the file's backend keys.
    void envFilePathFromEnvironment()
    {
        qputenv("KORVANTIS_ENV_FILE", "/somewhere/app.env");
        QCOMPARE(Application::defaultEnvFilePath(), u"/somewhere/app.env"_s);
        qunsetenv("KORVANTIS_ENV_FILE");
        // Only the ending is compared, as the directory in front depends on where the test runs.
        QVERIFY(Application::defaultEnvFilePath().endsWith(u"/.env"_s));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
