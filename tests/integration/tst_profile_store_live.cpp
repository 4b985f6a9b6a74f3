#include "data/account_session.h"
#include "live_backend.h"
#include "services_context.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// The account session's profiles on the local backend: one read per profile, a batch that reads
// only what it lacks, no kept failures or missing rows, and fresh rows after the account's own
// write or another sign-in.
class TestAccountSessionLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;

    void rename(const QString& id, const QString& username) const
    {
        m_backend->sqlOrWarn(
            u"UPDATE public.profiles SET username = '%1' WHERE id = '%2'"_s.arg(username, id));
    }

    static QString usernameOf(const supabase::Result<std::optional<QVariantMap>>& answer)
    {
        return answer && answer.value() ? answer.value()->value(u"username"_s).toString()
                                        : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
    }

    void oneStorePerClient()
    {
        const auto first = m_backend->makeClient();
        const auto second = m_backend->makeClient();
        QVERIFY(AccountSession::of(first.get()));
        QCOMPARE(AccountSession::of(first.get()), AccountSession::of(first.get()));
        QVERIFY(AccountSession::of(first.get()) != AccountSession::of(second.get()));
        QCOMPARE(AccountSession::of(nullptr), nullptr);
    }

    // A second ask is answered from memory (a change in the table is not seen) until the row is
    // forgotten.
    void keepsRowsUntilForgotten()
    {
        const auto client = m_backend->makeClient();
        AccountSession* store = AccountSession::of(client.get());
        QString username;
        const QString id = m_backend->createProfileOrWarn(&username);
        QCOMPARE(usernameOf(awaitResult(store->profile(id))), username);
        rename(id, username + u"_x"_s);
        QCOMPARE(usernameOf(awaitResult(store->profile(id))), username);
        store->forget(id);
        QCOMPARE(usernameOf(awaitResult(store->profile(id))), username + u"_x"_s);
    }

    // The batch answers in the order asked, skips ids without a row, and mixes kept and read rows.
    void batchReadsOnlyWhatItLacks()
    {
        const auto client = m_backend->makeClient();
        AccountSession* store = AccountSession::of(client.get());
        QString kept;
        QString fresh;
        const QString keptId = m_backend->createProfileOrWarn(&kept);
        const QString freshId = m_backend->createProfileOrWarn(&fresh);
        QVERIFY(awaitResult(store->profile(keptId)));
        rename(keptId, kept + u"_x"_s);

        const auto rows =
            awaitResult(store->profiles({freshId, u"nobody-"_s + uniqueSuffix(), keptId, freshId}));
        QVERIFY2(rows, qPrintable(rows ? QString() : rows.error().toString()));
        QCOMPARE(rows.value().size(), 2);
        QCOMPARE(rows.value().at(0).toMap().value(u"username"_s).toString(), fresh);
        QCOMPARE(rows.value().at(1).toMap().value(u"username"_s).toString(), kept); // from memory
        QVERIFY(store->cached(freshId));
    }

    // Neither a missing row nor a failed read is kept: the next ask reads again.
    void keepsNoMissesNorFailures()
    {
        const auto client = m_backend->makeClient();
        AccountSession* store = AccountSession::of(client.get());
        const QString id = u"later-"_s + uniqueSuffix();
        const auto missing = awaitResult(store->profile(id));
        QVERIFY(missing);
        QVERIFY(!missing.value());
        m_backend->sqlOrWarn(
            u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%1')"_s.arg(id));
        QCOMPARE(usernameOf(awaitResult(store->profile(id))), id);

        supabase::ClientOptions unreachable = m_backend->options();
        unreachable.url = QUrl(u"http://127.0.0.1:9"_s);
        supabase::Client offline(unreachable);
        AccountSession* offlineStore = AccountSession::of(&offline);
        QVERIFY(!awaitResult(offlineStore->profile(id)));
        QVERIFY(!offlineStore->cached(id));
        QVERIFY(!awaitResult(offlineStore->profiles({id})));
        QVERIFY(!offlineStore->cached(id));
    }

    // The account's own profile write and a sign-in both drop what was kept.
    void ownWriteAndSignInStartAfresh()
    {
        const auto client = m_backend->makeClient();
        AccountSession* store = AccountSession::of(client.get());
        const QString userId = m_backend->signInNewUser(*client);
        QVERIFY(!userId.isEmpty());
        QVERIFY(awaitResult(store->saveProfile(
            userId, u"own_"_s + uniqueSuffix(), u"korvantis"_s,
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), std::nullopt)));
        QVERIFY(awaitResult(store->profile(userId)));
        const QString renamed = u"own_"_s + uniqueSuffix();
        QVERIFY(awaitResult(store->saveProfile(
            userId, renamed, u"korvantis"_s,
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), std::nullopt)));
        QVERIFY(!store->cached(userId));
        QCOMPARE(usernameOf(awaitResult(store->profile(userId))), renamed);

        QString other;
        const QString otherId = m_backend->createProfileOrWarn(&other);
        QVERIFY(awaitResult(store->profile(otherId)));
        QVERIFY(!m_backend->signInNewUser(*client).isEmpty());
        QVERIFY(!store->cached(otherId));
    }

    // A rename through the session tells the screens showing the profile, and their read
    // returns the new name, not the one kept before.
    void renameIsReadBack()
    {
        const auto client = m_backend->makeClient();
        AccountSession* session = AccountSession::of(client.get());
        const QString userId = m_backend->signInNewUser(*client);
        QVERIFY(!userId.isEmpty());
        QVERIFY(awaitResult(session->saveProfile(
            userId, u"before_"_s + uniqueSuffix(), u"korvantis"_s,
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), std::nullopt)));
        QVERIFY(awaitResult(session->profile(userId)));
        QVERIFY(session->cached(userId));

        QSignalSpy changed(session, &AccountSession::profileChanged);
        const QString renamed = u"after_"_s + uniqueSuffix();
        QVERIFY(awaitResult(session->setUsername(userId, renamed)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), userId);
        QCOMPARE(usernameOf(awaitResult(session->profile(userId))), renamed);

        // A refused write (another's profile) tells no one.
        QString other;
        const QString otherId = m_backend->createProfileOrWarn(&other);
        QVERIFY(!awaitResult(session->setUsername(otherId, u"taken_"_s + uniqueSuffix())));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(usernameOf(awaitResult(session->profile(otherId))), other);
    }
};

QTEST_GUILESS_MAIN(TestAccountSessionLive)
#include "tst_profile_store_live.moc"
