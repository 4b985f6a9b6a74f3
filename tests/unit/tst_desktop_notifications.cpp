/*
 * Runs the desktop notification client against a fake server on a private D-Bus daemon and checks
 * what reaches that server. initTestCase starts the daemon, puts its address in
 * DBUS_SESSION_BUS_ADDRESS and registers the server under the standard notification name, which
 * has to happen before a test builds a FreedesktopNotifications. The tests share one server
 * object, so they clear its recorded calls first, then call show and wait on the event loop for
 * the calls to arrive. The last test also sends a signal back over the bus to drive openRequested.
 */
#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

// A notification server on a private session bus: records each Notify and answers ids.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    // Holds the last id given out, because Notify increments before it returns: the first new
    // notification gets 41. It is not reset between tests, so they compare ids with nextId and not
    // with a fixed number.
    uint nextId = 40;

public Q_SLOTS:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        calls.append({replaces, summary, body, actions, hints});
        // An update keeps the id it names and leaves nextId alone, so nextId still names the
        // newest notification after its updates.
        return replaces != 0 ? replaces : ++nextId;
    }
};

class TestDesktopNotifications : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    FakeNotificationServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // With --nofork the daemon stays the direct child, so terminate() in cleanupTestCase
        // reaches it. --print-address makes it write its address to standard output, where the
        // readLine below picks it up.
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (!m_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not available");
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QByteArray address = m_bus.readLine().trimmed();
        // Qt opens its shared session bus once per process, so the variable must be set before
        // anything asks for that connection.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection fake = QDBusConnection::connectToBus(QString::fromUtf8(address), u"fake"_s);
        QVERIFY(fake.isConnected());
        // The object goes up before the service name, so a client that sees the name can already
        // reach Notify. The exported interface name comes from the Q_CLASSINFO entry.
        QVERIFY(fake.registerObject(u"/org/freedesktop/Notifications"_s, &m_server,
                                    QDBusConnection::ExportAllSlots));
        QVERIFY(fake.registerService(u"org.freedesktop.Notifications"_s));
    }

    void cleanupTestCase()
    {
        // Waiting for the exit keeps the QProcess member from being destroyed while the daemon
        // still runs.
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    // Updates sent before the server has answered the first Notify with its id replace that
    // notification (the newest one wins) instead of opening more.
    void updatesBeforeTheIdArrivesReplaceTheFirst()
    {
        m_server.calls.clear();
        FreedesktopNotifications notifications;
        QVERIFY(notifications.isAvailable());
        notifications.show({3, u"b.pdf"_s, u"Starting download"_s, true, 0, {}});
        notifications.show({3, u"b.pdf"_s, u"Downloading 5%"_s, true, 5, {}});
        notifications.show({3, u"b.pdf"_s, u"Downloading 10%"_s, true, 10, {}});
        // Three shows make two calls: 0% goes out as new, 5% is overtaken while the id is pending,
        // and 10% follows as a replacement.
        QTRY_COMPARE(m_server.calls.size(), 2);
        QCOMPARE(m_server.calls[0].replaces, 0u);
        QCOMPARE(m_server.calls[1].replaces, m_server.nextId);
        QCOMPARE(m_server.calls[1].body, u"Downloading 10%"_s);
        QTest::qWait(50); // nothing else is on its way
        QCOMPARE(m_server.calls.size(), 2);
    }

    // Progress travels as the "value" hint and replaces the same notification; the finished
    // one carries "Open", and invoking it reports the saved file.
    void progressReplacesAndOpenReportsTheFile()
    {
        m_server.calls.clear();
        FreedesktopNotifications notifications;
        QVERIFY(notifications.isAvailable());
        QSignalSpy opened(&notifications, &DesktopNotifications::openRequested);

        notifications.show({7, u"a.pdf"_s, u"Starting download"_s, true, 0, {}});
        // Waiting for each call before the next show keeps the updates from being merged as in the
        // test above.
        QTRY_COMPARE(m_server.calls.size(), 1);
        notifications.show({7, u"a.pdf"_s, u"Downloading 50%"_s, true, 50, {}});
        QTRY_COMPARE(m_server.calls.size(), 2);
        notifications.show({7, u"a.pdf"_s, u"Saved to /d/a.pdf"_s, false, 100, u"/d/a.pdf"_s});
        QTRY_COMPARE(m_server.calls.size(), 3);

        const auto& progress = m_server.calls[1];
        QCOMPARE(progress.replaces, m_server.nextId);
        QCOMPARE(progress.hints.value(u"value"_s).toInt(), 50);
        QVERIFY(progress.actions.isEmpty());
        const auto& done = m_server.calls[2];
        QCOMPARE(done.summary, u"a.pdf"_s);
        QVERIFY(!done.hints.contains(u"value"_s));
        QVERIFY(done.actions.contains(u"open_download"_s));

        QDBusMessage action =
            QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                       u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
        // ActionInvoked carries the notification id and then the action key. It is sent from the
        // connection that owns the service name, as a real server would do.
        action << m_server.nextId << u"open_download"_s;
        QDBusConnection(u"fake"_s).send(action);
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toString(), u"/d/a.pdf"_s);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktop_notifications.moc"
