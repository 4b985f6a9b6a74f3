#include "data/profile_repository.h"
#include "data/profile_store.h"
#include "live_backend.h"
#include "services_context.h"

#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// The account's profile store on the local backend: one read per profile, a batch that reads
// only what it lacks, no kept failures or missing rows, and fresh rows after the account's own
// write or another sign-in.
class TestProfileStoreLive : public QObject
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
        QVERIFY(ProfileStore::of(first.get()));
        QCOMPARE(ProfileStore::of(first.get()), ProfileStore::of(first.get()));
        QVERIFY(ProfileStore::of(first.get()) != ProfileStore::of(second.get()));
        QCOMPARE(ProfileStore::of(nullptr), nullptr);
    }

    // A second ask is answered from memory (a change in the table is not seen) until the row is
    // forgotten.
    void keepsRowsUntilForgotten()
    {
        const auto client = m_backend->makeClient();
        ProfileStore* store = ProfileStore::of(client.get());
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
        ProfileStore* store = ProfileStore::of(client.get());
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
        ProfileStore* store = ProfileStore::of(client.get());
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
        ProfileStore* offlineStore = ProfileStore::of(&offline);
        QVERIFY(!awaitResult(offlineStore->profile(id)));
        QVERIFY(!offlineStore->cached(id));
        QVERIFY(!awaitResult(offlineStore->profiles({id})));
        QVERIFY(!offlineStore->cached(id));
    }

    // The account's own profile write and a sign-in both drop what was kept.
    void ownWriteAndSignInStartAfresh()
    {
        const auto client = m_backend->makeClient();
        ProfileStore* store = ProfileStore::of(client.get());
        const QString userId = m_backend->signInNewUser(*client);
        QVERIFY(!userId.isEmpty());
        ProfileRepository signup{ServicesContext(client.get())};
        QVERIFY(awaitResult(signup.saveProfile(
            userId, u"own_"_s + uniqueSuffix(), u"korvantis"_s,
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), std::nullopt)));
        QVERIFY(awaitResult(store->profile(userId)));
        const QString renamed = u"own_"_s + uniqueSuffix();
        QVERIFY(awaitResult(signup.saveProfile(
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
};

QTEST_GUILESS_MAIN(TestProfileStoreLive)
#include "tst_profile_store_live.moc"
