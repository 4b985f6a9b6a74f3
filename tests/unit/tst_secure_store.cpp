/*
 * Tests three layers of storage for secrets: a JSON file, a keyring that falls back to such a
 * file, and a session store on top of either. The stores answer through coroutines, and
 * QCoro::waitFor drives each task to its end inside the test slot. File tests work in a fresh
 * temporary directory and reopen the path with another FileSecureStore, so they judge what reached
 * the disk and not what an instance remembers. FakeKeyring stands in for the system keyring and
 * can break at a chosen step, while initTestCase first cuts off the real session bus.
 */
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
// Compared for equality, so one extra group or other bit fails a test just as a missing owner bit
// does.
constexpr auto OwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions permissionsOf(const QString& path)
{
    // Only the owner/group/other bits: Qt also reports the user's own bits separately.
    return QFile::permissions(path) &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// A keyring that keeps values in memory and counts its calls. It can refuse writes (a session
// without a default collection), lose what it was given, or fail reads.
class FakeKeyring final : public Keyring
{
public:
    // Each failing mode breaks another step of the probe: WriteFails at the store, ReadFails at
    // the read, and Forgets only when the value read back is compared, since its write reports no
    // error.
    enum class Mode { Works, WriteFails, Forgets, ReadFails };
    explicit FakeKeyring(Mode mode) : m_mode(mode) {}

    QCoro::Task<SecureStore::Reply> read(QString key, std::chrono::milliseconds) override
    {
        ++calls;
        if (m_mode == Mode::ReadFails)
            co_return SecureStore::failure(u"locked"_s);
        // A missing key is answered without a value but not through failure(), so callers can tell
        // absence from a keyring that cannot be read.
        if (!values.contains(key))
            co_return SecureStore::Reply{};
        co_return SecureStore::Reply{true, values.value(key), {}};
    }
    QCoro::Task<SecureStore::Reply> write(QString key, QString value,
                                          std::chrono::milliseconds) override
    {
        // Counted before the mode is looked at, so refused calls show up in the total too.
        ++calls;
        if (m_mode == Mode::WriteFails)
            co_return SecureStore::failure(u"No default collection"_s);
        if (m_mode != Mode::Forgets)
            values.insert(key, value);
        co_return SecureStore::Reply{};
    }
    QCoro::Task<SecureStore::Reply> erase(QString key, std::chrono::milliseconds) override
    {
        ++calls;
        values.remove(key);
        co_return SecureStore::Reply{};
    }

    // Public because keyringProbe inspects the keyring after handing its ownership to the store.
    QHash<QString, QString> values;
    int calls = 0;

private:
    Mode m_mode;
};

// Returns nullopt for an absent key. A failed get aborts the run through qFatal, so it cannot pass
// for absence; QVERIFY would not fit here, as it returns without a value.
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
    // Qt Test runs this slot once before the tests, so the address is already in place when
    // keychainFallsBackToOwnerOnlyFile builds a store without a FakeKeyring.
    void initTestCase()
    {
        // No keyring may answer here, whatever the machine runs.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvantis-test-bus");
    }

    void fileStoreRoundTripIsOwnerOnly()
    {
        QTemporaryDir dir;
        // The "nested" directory does not exist yet: the first set has to create it, and its mode
        // is checked below.
        const QString path = dir.filePath(u"nested/secure-store.json"_s);
        {
            // The scope destroys this store before the path is opened again, so later reads cannot
            // lean on its memory.
            FileSecureStore store(path);
            QCOMPARE(stored(store, u"app_installation_id"_s), std::nullopt);
            QVERIFY(QCoro::waitFor(store.set(u"app_installation_id"_s, u"id-1"_s)).ok);
            QVERIFY(QCoro::waitFor(store.set(u"other"_s, u""_s)).ok);
            QVERIFY(QCoro::waitFor(store.set(u"app_installation_id"_s, u"id-2"_s)).ok);
            QCOMPARE(stored(store, u"app_installation_id"_s), u"id-2"_s);
        }
        QCOMPARE(permissionsOf(path), OwnerReadWrite);
        // The directory carries the execute bit as well, without which the owner could not reach
        // files inside it.
        QCOMPARE(permissionsOf(QFileInfo(path).absolutePath()),
                 OwnerReadWrite | QFileDevice::ExeOwner);

        FileSecureStore reopened(path);
        QCOMPARE(stored(reopened, u"app_installation_id"_s), u"id-2"_s);
        QCOMPARE(stored(reopened, u"other"_s), u""_s); // an empty text is a value, not absence
        QVERIFY(QCoro::waitFor(reopened.remove(u"app_installation_id"_s)).ok);
        // Removing a key that was never set counts as success, so callers need not check for it
        // first.
        QVERIFY(QCoro::waitFor(reopened.remove(u"never-set"_s)).ok);

        // A third instance shows that the removal was written out, that the other key survived it,
        // and that rewriting the file did not widen its mode.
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
            // Installed after the store is built, so the one warning counted comes from the first
            // get and not from the constructor.
            test::MessageCollector warnings(QtWarningMsg);
            QCOMPARE(stored(store, u"k"_s), std::nullopt);
            QCOMPARE(warnings.messages().size(), 1);
        }
        QVERIFY(QCoro::waitFor(store.set(u"k"_s, u"v"_s)).ok);
        // Reads the raw file to pin the format: one top-level JSON object mapping each key to its
        // text, with the damaged content replaced.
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
        // The rejected value must not linger in memory either, or the store would report something
        // that is lost on restart.
        QCOMPARE(stored(store, u"k"_s), std::nullopt);
    }

    // Concurrent first calls share one probe; the fallback is announced exactly once.
    void keychainFallsBackToOwnerOnlyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"secure-store.json"_s);
        KeychainSecureStore store(u"Korvantis Communities Test"_s, path, std::chrono::seconds(5));
        test::MessageCollector warnings(QtWarningMsg, u"korvantis.securestore"_s);

        // Both tasks are started before either is waited for, so the second set can arrive while
        // the first is still probing.
        auto first = store.set(u"a"_s, u"1"_s);
        auto second = store.set(u"b"_s, u"2"_s);
        QVERIFY(QCoro::waitFor(first).ok);
        QVERIFY(QCoro::waitFor(second).ok);
        QCOMPARE(stored(store, u"a"_s), u"1"_s);
        QVERIFY(QCoro::waitFor(store.remove(u"a"_s)).ok);
        QCOMPARE(stored(store, u"a"_s), std::nullopt);

        QVERIFY(store.usesFileFallback());
        // Five calls went through the fallback by now (two sets, two gets, one remove), yet they
        // leave a single warning.
        QCOMPARE(warnings.messages().size(), 1);
        QCOMPARE(permissionsOf(path), OwnerReadWrite);
        FileSecureStore file(path);
        QCOMPARE(stored(file, u"b"_s), u"2"_s);
    }

    void keyringProbe_data()
    {
        QTest::addColumn<FakeKeyring::Mode>("mode");
        QTest::addColumn<bool>("usesKeyring");
        QTest::newRow("works") << FakeKeyring::Mode::Works << true;
        QTest::newRow("cannot store") << FakeKeyring::Mode::WriteFails << false;
        QTest::newRow("stores nothing") << FakeKeyring::Mode::Forgets << false;
        QTest::newRow("cannot read") << FakeKeyring::Mode::ReadFails << false;
    }

    // The probe stores, reads back and deletes a value; a keyring that fails any step is
    // left alone for the rest of the process, so no later call prompts again.
    void keyringProbe()
    {
        QFETCH(FakeKeyring::Mode, mode);
        QFETCH(bool, usesKeyring);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"secure-store.json"_s);
        // The reference is taken before the move. Moving a unique_ptr leaves the object where it
        // is, so the reference holds for as long as the store keeps the keyring.
        auto owned = std::make_unique<FakeKeyring>(mode);
        FakeKeyring& keyring = *owned;
        KeychainSecureStore store(std::move(owned), path);
        test::MessageCollector warnings(QtWarningMsg, u"korvantis.securestore"_s);

        // These three calls must give the same answers in each mode: callers do not notice which
        // backend serves them.
        QCOMPARE(stored(store, u"session"_s), std::nullopt);
        QVERIFY(QCoro::waitFor(store.set(u"session"_s, u"s-1"_s)).ok);
        QCOMPARE(stored(store, u"session"_s), u"s-1"_s);

        QCOMPARE(store.usesFileFallback(), !usesKeyring);
        QCOMPARE(warnings.messages().size(), usesKeyring ? 0 : 1);
        // ReadFails is the telling case: the probe's write did insert the key, so it is absent
        // here only if the probe erases it even after the read has failed.
        QVERIFY(!keyring.values.contains(QString::fromLatin1(KeychainSecureStore::ProbeKey)));
        if (usesKeyring) {
            QCOMPARE(keyring.values, (QHash<QString, QString>{{u"session"_s, u"s-1"_s}}));
            // With a working keyring the secret must not also end up in a file.
            QVERIFY(!QFileInfo::exists(path));
            return;
        }
        // Taken after the probe has settled on the file. The set and remove below must leave the
        // count unchanged.
        const int probeCalls = keyring.calls;
        QVERIFY(QCoro::waitFor(store.set(u"session"_s, u"s-2"_s)).ok);
        QVERIFY(QCoro::waitFor(store.remove(u"other"_s)).ok);
        QCOMPARE(keyring.calls, probeCalls);
        FileSecureStore file(path);
        QCOMPARE(stored(file, u"session"_s), u"s-2"_s);
        QCOMPARE(permissionsOf(path), OwnerReadWrite);
    }

    void sessionStoreKeepsSessionInSecureStore()
    {
        MemorySecureStore secure;
        SecureSessionStore sessions(secure);
        QCOMPARE(QCoro::waitFor(sessions.load()), std::nullopt);

        const QByteArray session = "{\"access_token\":\"t\",\"refresh_token\":\"r\"}";
        QVERIFY(QCoro::waitFor(sessions.save(session)));
        // The session is kept as its own text under one key, with no wrapping, and load returns
        // the same bytes.
        QCOMPARE(secure.values().value(QString::fromLatin1(SecureSessionStore::Key)),
                 QString::fromUtf8(session));
        QCOMPARE(QCoro::waitFor(sessions.load()), session);

        QVERIFY(QCoro::waitFor(sessions.clear()));
        QCOMPARE(QCoro::waitFor(sessions.load()), std::nullopt);
    }

    // A session replaced by another user's is parked under its user and can be taken up once;
    // a refreshed session of the same user replaces it without parking.
    void replacedSessionsAreParked()
    {
        MemorySecureStore secure;
        SecureSessionStore sessions(secure);
        // Builds a minimal session, for example {"access_token":"t1","user":{"id":"a"}}. The
        // arguments are inserted unescaped, so they must not contain quotes.
        const auto session = [](const char* user, const char* token) -> QByteArray {
            return QByteArray("{\"access_token\":\"") + token + "\",\"user\":{\"id\":\"" + user +
                   "\"}}";
        };
        QVERIFY(QCoro::waitFor(sessions.save(session("a", "t1"))));
        QVERIFY(QCoro::waitFor(sessions.save(session("a", "t2"))));
        QVERIFY(!secure.values().contains(QString::fromLatin1(SecureSessionStore::ParkedKey)));
        // User b displaces user a, whose latest session is the one with t2, since t2 had already
        // replaced t1. That is what gets parked.
        QVERIFY(QCoro::waitFor(sessions.save(session("b", "t3"))));
        QCOMPARE(QCoro::waitFor(sessions.load()), session("b", "t3"));

        // Asking with ids that do not match leaves the parked session in place. The next call
        // matches on its second id and removes it, so the third finds nothing.
        QCOMPARE(QCoro::waitFor(SecureSessionStore::takeParked(secure, {u"x"_s})), std::nullopt);
        const auto parked =
            QCoro::waitFor(SecureSessionStore::takeParked(secure, {u"x"_s, u"a"_s}));
        QVERIFY(parked && parked->contains("t2"));
        QCOMPARE(QCoro::waitFor(SecureSessionStore::takeParked(secure, {u"a"_s})), std::nullopt);

        QVERIFY(QCoro::waitFor(SecureSessionStore::park(secure, session("c", "t4"))));
        // Text that is no session is refused, while the session of user c parked just before is
        // then dropped by forgetParked.
        QVERIFY(!QCoro::waitFor(SecureSessionStore::park(secure, "not a session")));
        QVERIFY(QCoro::waitFor(SecureSessionStore::forgetParked(secure)));
        QCOMPARE(QCoro::waitFor(SecureSessionStore::takeParked(secure, {u"c"_s})), std::nullopt);
    }

    void sessionStoreFailuresAreAnsweredNotThrown()
    {
        MemorySecureStore secure;
        secure.setFailure(u"locked"_s);
        SecureSessionStore sessions(secure);
        test::MessageCollector warnings(QtWarningMsg);
        QCOMPARE(QCoro::waitFor(sessions.load()), std::nullopt);
        // The payload "{}" doubles as a marker that the loop below searches for in the log texts.
        QVERIFY(!QCoro::waitFor(sessions.save("{}")));
        QVERIFY(!QCoro::waitFor(sessions.clear()));
        // One warning for load, two for save and one for clear make four.
        QCOMPARE(warnings.messages().size(), 4); // save reads the held session first
        for (const auto& message : warnings.messages())
            QVERIFY(!message.text.contains(u"{}"_s)); // the session itself is never logged
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc include must follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
