#include "message_collector.h"
#include "platform/file_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/secure_session_store.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {
constexpr auto OwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions permissionsOf(const QString& path)
{
    // Only the owner/group/other bits: Qt also reports the user's own bits separately.
    return QFile::permissions(path) &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

std::optional<QString> stored(SecureStore& store, const QString& key)
{
    const SecureStore::Reply reply = QCoro::waitFor(store.get(key));
    if (!reply.ok)
        qFatal("get failed");
    return reply.value;
}
} // namespace

class TestSecureStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // No keyring may answer here, whatever the machine runs.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvantis-test-bus");
    }

    void fileStoreRoundTripIsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"nested/secure-store.json"_s);
        {
            FileSecureStore store(path);
            QCOMPARE(stored(store, u"app_installation_id"_s), std::nullopt);
            QVERIFY(QCoro::waitFor(store.set(u"app_installation_id"_s, u"id-1"_s)).ok);
            QVERIFY(QCoro::waitFor(store.set(u"other"_s, u""_s)).ok);
            QVERIFY(QCoro::waitFor(store.set(u"app_installation_id"_s, u"id-2"_s)).ok);
            QCOMPARE(stored(store, u"app_installation_id"_s), u"id-2"_s);
        }
        QCOMPARE(permissionsOf(path), OwnerReadWrite);
        QCOMPARE(permissionsOf(QFileInfo(path).absolutePath()),
                 OwnerReadWrite | QFileDevice::ExeOwner);

        FileSecureStore reopened(path);
        QCOMPARE(stored(reopened, u"app_installation_id"_s), u"id-2"_s);
        QCOMPARE(stored(reopened, u"other"_s), u""_s); // an empty text is a value, not absence
        QVERIFY(QCoro::waitFor(reopened.remove(u"app_installation_id"_s)).ok);
        QVERIFY(QCoro::waitFor(reopened.remove(u"never-set"_s)).ok);

        FileSecureStore third(path);
        QCOMPARE(stored(third, u"app_installation_id"_s), std::nullopt);
        QCOMPARE(stored(third, u"other"_s), u""_s);
        QCOMPARE(permissionsOf(path), OwnerReadWrite);
    }

    void fileStoreDamagedFileStartsEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"secure-store.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();

        FileSecureStore store(path);
        {
            test::MessageCollector warnings(QtWarningMsg);
            QCOMPARE(stored(store, u"k"_s), std::nullopt);
            QCOMPARE(warnings.messages().size(), 1);
        }
        QVERIFY(QCoro::waitFor(store.set(u"k"_s, u"v"_s)).ok);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(u"k"_s).toString(), u"v"_s);
    }

    void fileStoreWriteFailureKeepsOldState()
    {
        // A directory cannot be made under a character device, even by root.
        FileSecureStore store(u"/dev/null/secure-store.json"_s);
        const SecureStore::Reply reply = QCoro::waitFor(store.set(u"k"_s, u"v"_s));
        QVERIFY(!reply.ok);
        QVERIFY(!reply.error.isEmpty());
        QCOMPARE(stored(store, u"k"_s), std::nullopt);
    }

    // Concurrent first calls share one probe; the fallback is announced exactly once.
    void keychainFallsBackToOwnerOnlyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"secure-store.json"_s);
        KeychainSecureStore store(u"Korvantis Communities Test"_s, path, std::chrono::seconds(5));
        test::MessageCollector warnings(QtWarningMsg, u"korvantis.securestore"_s);

        auto first = store.set(u"a"_s, u"1"_s);
        auto second = store.set(u"b"_s, u"2"_s);
        QVERIFY(QCoro::waitFor(first).ok);
        QVERIFY(QCoro::waitFor(second).ok);
        QCOMPARE(stored(store, u"a"_s), u"1"_s);
        QVERIFY(QCoro::waitFor(store.remove(u"a"_s)).ok);
        QCOMPARE(stored(store, u"a"_s), std::nullopt);

        QVERIFY(store.usesFileFallback());
        QCOMPARE(warnings.messages().size(), 1);
        QCOMPARE(permissionsOf(path), OwnerReadWrite);
        FileSecureStore file(path);
        QCOMPARE(stored(file, u"b"_s), u"2"_s);
    }

    void sessionStoreKeepsSessionInSecureStore()
    {
        MemorySecureStore secure;
        SecureSessionStore sessions(secure);
        QCOMPARE(QCoro::waitFor(sessions.load()), std::nullopt);

        const QByteArray session = "{\"access_token\":\"t\",\"refresh_token\":\"r\"}";
        QVERIFY(QCoro::waitFor(sessions.save(session)));
        QCOMPARE(secure.values().value(QString::fromLatin1(SecureSessionStore::Key)),
                 QString::fromUtf8(session));
        QCOMPARE(QCoro::waitFor(sessions.load()), session);

        QVERIFY(QCoro::waitFor(sessions.clear()));
        QCOMPARE(QCoro::waitFor(sessions.load()), std::nullopt);
    }

    void sessionStoreFailuresAreAnsweredNotThrown()
    {
        MemorySecureStore secure;
        secure.setFailure(u"locked"_s);
        SecureSessionStore sessions(secure);
        test::MessageCollector warnings(QtWarningMsg);
        QCOMPARE(QCoro::waitFor(sessions.load()), std::nullopt);
        QVERIFY(!QCoro::waitFor(sessions.save("{}")));
        QVERIFY(!QCoro::waitFor(sessions.clear()));
        QCOMPARE(warnings.messages().size(), 3);
        for (const auto& message : warnings.messages())
            QVERIFY(!message.text.contains(u"{}"_s)); // the session itself is never logged
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
