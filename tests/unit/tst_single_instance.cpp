#include "platform/single_instance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// A later launch runs in its own process; here it claims from another thread, so that this
// thread's event loop can serve the running instance meanwhile.
SingleInstance::Claim claimFromAnotherThread(const QString& name, std::optional<QUrl> link)
{
    SingleInstance::Claim claim = SingleInstance::Claim::Failed;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance later(name);
        claim = later.claim(link);
    }));
    thread->start();
    if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 10000))
        qFatal("the later launch did not finish");
    return claim;
}

// What a program that crashed leaves behind: a socket file nobody listens on.
bool leaveStaleSocket(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (size_t(encoded.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, encoded.constData(), encoded.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFileInfo::exists(path);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterLaunchHandsItsLinkOver()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"app.sock"_s);
        SingleInstance first(name);
        QSignalSpy received(&first, &SingleInstance::linkReceived);
        QCOMPARE(first.claim(std::nullopt), SingleInstance::Claim::First);

        const QUrl link(u"https://communities.example.org/c/r%C3%A9sum%C3%A9?x=1"_s);
        QCOMPARE(claimFromAnotherThread(name, link), SingleInstance::Claim::HandedOff);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toUrl(), link);

        // A launch without a link is told to exit and delivers nothing.
        QCOMPARE(claimFromAnotherThread(name, std::nullopt), SingleInstance::Claim::HandedOff);
        QCOMPARE(received.count(), 1);

        // Another program under the same name (a distinct socket) is not reached.
        const QString other = dir.filePath(u"other.sock"_s);
        SingleInstance second(other);
        QCOMPARE(second.claim(std::nullopt), SingleInstance::Claim::First);
        QCOMPARE(claimFromAnotherThread(other, link), SingleInstance::Claim::HandedOff);
        QCOMPARE(received.count(), 1);
    }

    void staleSocketIsRecovered()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"app.sock"_s);
        QVERIFY(leaveStaleSocket(name));
        SingleInstance first(name);
        QSignalSpy received(&first, &SingleInstance::linkReceived);
        QCOMPARE(first.claim(std::nullopt), SingleInstance::Claim::First);
        const QUrl link(u"https://communities.example.org/c/abc"_s);
        QCOMPARE(claimFromAnotherThread(name, link), SingleInstance::Claim::HandedOff);
        QTRY_COMPARE(received.count(), 1);
    }

    void socketIsTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"app.sock"_s);
        SingleInstance first(name);
        QCOMPARE(first.claim(std::nullopt), SingleInstance::Claim::First);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(name).permissions() & others, QFile::Permissions());
        QVERIFY(SingleInstance::defaultServerName().startsWith(
            qEnvironmentVariable("XDG_RUNTIME_DIR")));
    }

    // Only a well-formed absolute link is passed on; a peer that never ends its line is cut off.
    void malformedMessagesAreDropped()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"app.sock"_s);
        SingleInstance first(name);
        QSignalSpy received(&first, &SingleInstance::linkReceived);
        QCOMPARE(first.claim(std::nullopt), SingleInstance::Claim::First);
        QTest::ignoreMessage(QtWarningMsg, "ignored a handed-over link that does not parse");
        {
            QLocalSocket socket;
            socket.connectToServer(name);
            QVERIFY(socket.waitForConnected(1000));
            socket.write("not a link\n");
            QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        }
        {
            QLocalSocket socket;
            socket.connectToServer(name);
            QVERIFY(socket.waitForConnected(1000));
            socket.write(QByteArray(64 * 1024, 'a'));
            QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        }
        QCOMPARE(received.count(), 0);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
