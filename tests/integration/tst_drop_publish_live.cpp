// Publishing drops against the local backend and its story-upload worker: a file drop and a
// text drop end to end, and a publish whose every write step fails in turn leaves no row behind
// and publishes whole on the next try.
#include "data/story_upload_client.h"
#include "features/creation/drop_publisher.h"
#include "live_backend.h"
#include "platform/app_config.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// Runs DropPublisher against a real database and upload worker, then judges each publish by its
// returned outcome and by SQL on the rows it left. initTestCase makes what the tests share: a
// signed-in user, a community, a config naming the worker, and database triggers that refuse
// writes carrying this run's marker. Since rows pile up under that one user from test to test,
// counts are compared with a reading taken at the start of the test, not with fixed numbers. The
// publisher works in coroutines, and QCoro::waitFor runs the event loop until one finishes.
class TestDropPublishLive : public QObject
{
    Q_OBJECT

private:
    // Declared before the client and the config, so it is destroyed after them.
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;
    std::unique_ptr<AppConfig> m_config;
    QTemporaryDir m_dir;
    // The signed-in user's id, which initTestCase also uses as the id of the profile row. The row
    // counts filter on it.
    QString m_userId;
    QString m_communityId;
    // Stays empty until initTestCase has signed in, which tells cleanupTestCase whether there can
    // be triggers to drop. It is part of the trigger and function names, so runs sharing a
    // database do not replace each other's.
    QString m_marker;

    // The context is given m_config as a raw pointer, so a publisher built on it must not outlive
    // the test object. The client is a parameter because one test publishes through a client that
    // has not signed in.
    ServicesContext services(supabase::Client* client) const
    {
        return ServicesContext(client, nullptr, nullptr, nullptr, nullptr, m_config.get());
    }
    QString sql(const QString& statement) const { return m_backend->sqlOrWarn(statement); }
    // Writes a file into the temporary directory and returns its full path. An existing file of
    // that name is overwritten. A failed or short write only warns, so the test goes on and fails
    // at a later check. The data is flushed when the local QFile is destroyed on return, so the
    // caller gets the path of a complete file.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        QFile out(m_dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(name));
        return out.fileName();
    }
    // Moments, assets and unlock settings of the user: what a publish left behind.
    QString rowsOfUser() const
    {
        // Gives the three counts as one text, such as 5/4/2, which can be compared whole or split
        // at the slashes. Unlock settings are counted through the moment they belong to, not
        // through their own owner_id.
        return sql(u"SELECT (SELECT count(*) FROM moments WHERE user_id = '%1') || '/' || "
                   "(SELECT count(*) FROM moment_assets WHERE user_id = '%1') || '/' || "
                   "(SELECT count(*) FROM moment_unlock_settings s JOIN moments m "
                   "ON m.id = s.moment_id WHERE m.user_id = '%1')"_s.arg(m_userId));
    }
    // Returned by value, so a test can change its copy, as sessionlessDropKeepsItsLock does with
    // profileId.
    DropPublisher::Target target() const { return {m_communityId, u"Club"_s, std::nullopt}; }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        QVERIFY(m_dir.isValid());
        // Starts empty instead of copying the process environment, so a variable set on the
        // developer's machine cannot reach the config through it.
        QProcessEnvironment environment;
        environment.insert(u"STORY_UPLOAD_WORKER_URL"_s,
                           m_backend->values().value(u"STORY_UPLOAD_WORKER_URL"_s));
        m_config = std::make_unique<AppConfig>(environment, std::nullopt);
        m_client = m_backend->makeClient();
        m_userId = m_backend->signInNewUser(*m_client);
        QVERIFY(!m_userId.isEmpty());
        // One value serves as both the id and the slug of the community.
        m_communityId = u"c-"_s + uniqueSuffix();
        m_marker = uniqueSuffix();
        sql(u"INSERT INTO profiles (id, username) VALUES ('%1', 'u%2');"
            "INSERT INTO communities (id, owner_id, name, slug, is_public) "
            "VALUES ('%3', '%1', 'Club', '%3', true)"_s.arg(m_userId, uniqueSuffix(),
                                                            m_communityId));
        // Each write of a publish fails on its own marker, for this test's rows only.
        const QString statements = uR"(
CREATE OR REPLACE FUNCTION test_drop_fail_%1() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_TABLE_NAME = 'moments' THEN
    IF (TG_OP = 'INSERT' AND NEW.external_title = 'fail-moment-%1')
       OR (TG_OP = 'UPDATE' AND NEW.external_title = 'fail-update-%1') THEN
      RAISE EXCEPTION 'refused for the test';
    END IF;
  ELSIF TG_TABLE_NAME = 'moment_assets' THEN
    IF EXISTS (SELECT 1 FROM public.moments m
               WHERE m.id = NEW.moment_id AND m.external_title = 'fail-asset-%1') THEN
      RAISE EXCEPTION 'refused for the test';
    END IF;
  ELSIF TG_TABLE_NAME = 'moment_unlock_settings' THEN
    IF NEW.owner_id = '%2' AND NEW.required_count = 4 THEN
      RAISE EXCEPTION 'refused for the test';
    END IF;
  ELSIF NEW.message_text = 'fail-message-%1' THEN
    RAISE EXCEPTION 'refused for the test';
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER fail_%1 BEFORE INSERT OR UPDATE ON public.moments
  FOR EACH ROW EXECUTE FUNCTION test_drop_fail_%1();
CREATE TRIGGER fail_%1 BEFORE INSERT ON public.moment_assets
  FOR EACH ROW EXECUTE FUNCTION test_drop_fail_%1();
CREATE TRIGGER fail_%1 BEFORE INSERT ON public.community_messages
  FOR EACH ROW EXECUTE FUNCTION test_drop_fail_%1();
CREATE TRIGGER fail_%1 BEFORE INSERT OR UPDATE ON public.moment_unlock_settings
  FOR EACH ROW EXECUTE FUNCTION test_drop_fail_%1();)"_s.arg(m_marker, m_userId);
        // One function serves four tables. It tests the table name before it reads NEW, because
        // naming a column the row lacks is itself an error in PL/pgSQL. With marker abc, the title
        // fail-asset-abc lets the moment in and refuses its asset. Run through sql() so that a
        // failure stops the tests here: without the triggers, the failing-step tests would have
        // nothing to refuse them.
        const auto made = m_backend->sql(statements);
        // The error is read only when there is one, since QVERIFY2 may evaluate its message even
        // if the check passes.
        QVERIFY2(made.ok(), qPrintable(made.ok() ? QString() : made.error().toString()));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even when initTestCase failed or was skipped, so both the backend and
        // the marker may be missing. The triggers go before the function, which PostgreSQL will
        // not drop while they depend on it.
        if (m_backend && !m_marker.isEmpty())
            sql(u"DROP TRIGGER IF EXISTS fail_%1 ON public.moments;"
                "DROP TRIGGER IF EXISTS fail_%1 ON public.moment_assets;"
                "DROP TRIGGER IF EXISTS fail_%1 ON public.community_messages;"
                "DROP TRIGGER IF EXISTS fail_%1 ON public.moment_unlock_settings;"
                "DROP FUNCTION IF EXISTS test_drop_fail_%1();"_s.arg(m_marker));
    }

    // Three files, the second of which cannot be read: the first becomes the drop, the third
    // stays a bare upload row named by the message, and both are served back by the worker.
    void fileDropEndToEnd()
    {
        const QString before = rowsOfUser();
        const QList<DropPublisher::PickedFile> files{
            {file(u"first.png"_s, QByteArray(256 * 1024, 'a')), {}},
            {m_dir.filePath(u"missing.mp4"_s), {}},
            {file(u"third.pdf"_s, "%PDF-1"), u"Notes"_s}};
        droprows::PublishedValues values;
        values.unlockLimit = 2;
        QList<int> failed;
        qint64 lastSent = 0;
        qint64 lastTotal = 0;
        DropPublisher publisher(services(m_client.get()));
        const auto outcome = QCoro::waitFor(publisher.publishFiles(
            target(), values, files, {},
            [&](int index, qint64 sent, qint64 total) {
                // Only the first file's progress is kept, and each report overwrites the last, so
                // the final pair must show the upload complete.
                if (index == 0) {
                    lastSent = sent;
                    lastTotal = total;
                }
            },
            [&](int index) { failed.append(index); }));
        // A failed check returns from the test, so the message can be dereferenced below.
        QVERIFY2(outcome.message, qPrintable(outcome.userMessage));
        QCOMPARE(failed, QList<int>{1});
        // The total is the file's own size, 262144 bytes, with no request overhead counted in.
        QCOMPARE(lastTotal, qint64(256 * 1024));
        QCOMPARE(lastSent, lastTotal);

        const QVariantMap row = *outcome.message;
        QCOMPARE(row[u"message_text"_s], u"first.png"_s);
        const QString mainId = row[u"moment_id"_s].toString();
        // In SQL, joining text with a NULL gives NULL, so one unset column is enough to fail the
        // comparison.
        QCOMPARE(sql(u"SELECT drop_type || '|' || is_locked || '|' || processing_status || '|' || "
                     "media_type FROM moments WHERE id = '%1'"_s.arg(mainId)),
                 u"browse|true|ready|image"_s);
        // Layers are numbered over the files that were uploaded: the third pick gets layer 1, and
        // the unreadable one leaves no gap. Both assets belong to the first file's moment, and the
        // PDF too is expected as an image asset.
        QCOMPARE(sql(u"SELECT string_agg(layer_index || ':' || asset_type || ':' || item_caption, "
                     "',' ORDER BY layer_index) FROM moment_assets WHERE moment_id = '%1'"_s.arg(
                         mainId)),
                 u"0:image:,1:image:Notes"_s);
        QCOMPARE(
            sql(u"SELECT required_count FROM moment_unlock_settings WHERE moment_id = '%1'"_s.arg(
                mainId)),
            u"2"_s);
        // Two files arrived under one lock, so 5/4/2 before must read 7/6/3 now.
        const QStringList counts = before.split(u'/');
        QCOMPARE(rowsOfUser(), u"%1/%2/%3"_s.arg(counts[0].toInt() + 2)
                                   .arg(counts[1].toInt() + 2)
                                   .arg(counts[2].toInt() + 1));

        // The worker serves what it stored under the URL it answered.
        const QVariantList items = row[u"attachment_metadata"_s].toMap()[u"items"_s].toList();
        QCOMPARE(items.size(), 2);
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(items[1].toMap()[u"url"_s].toString()))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
        QCOMPARE(reply->readAll(), QByteArray("%PDF-1"));
    }

    // A file over the worker's cap is refused with its own words, and nothing is written.
    void oversizedFileRefused()
    {
        QFile big(m_dir.filePath(u"huge.mp4"_s));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Resizing gives the file its 41 MiB without building that much data in memory.
        QVERIFY(big.resize(41LL * 1024 * 1024));
        big.close();
        const QString before = rowsOfUser();
        DropPublisher publisher(services(m_client.get()));
        const auto outcome = QCoro::waitFor(
            publisher.publishFiles(target(), {}, {{big.fileName(), {}}}, {}, {}, {}));
        QVERIFY(!outcome.message);
        QVERIFY2(outcome.userMessage.contains(u"too large"_s), qPrintable(outcome.userMessage));
        QCOMPARE(rowsOfUser(), before);
    }

    // Every write step failing in turn: nothing of the attempt stays, and the same form
    // publishes whole afterwards.
    void failingStepLeavesNothing_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::addColumn<QString>("step");
        QTest::newRow("file: completion") << false << u"update"_s;
        QTest::newRow("file: assets") << false << u"asset"_s;
        QTest::newRow("file: message") << false << u"message"_s;
        QTest::newRow("file: lock") << false << u"lock"_s;
        // A text drop is refused at the insert of its moment, a file drop at the later update of
        // one, hence the different first steps.
        QTest::newRow("text: moment") << true << u"moment"_s;
        QTest::newRow("text: asset") << true << u"asset"_s;
        QTest::newRow("text: message") << true << u"message"_s;
        QTest::newRow("text: lock") << true << u"lock"_s;
    }
    void failingStepLeavesNothing()
    {
        QFETCH(bool, editor);
        QFETCH(QString, step);
        const QString before = rowsOfUser();
        // The same picture is sent twice, so a refused file publish has two uploads to take back,
        // not one.
        const QString picture = file(u"p.png"_s, QByteArray(100, 'p'));
        const QVariantMap payload{{u"drop_type"_s, u"text"_s},
                                  {u"canvas_bg_color"_s, 2},
                                  {u"overlays"_s, QVariantList{}},
                                  {u"editor_metadata"_s, QVariantMap{}}};
        droprows::PublishedValues values;
        // A limit of 4 is refused for this test's user.
        values.unlockLimit = step == u"lock"_s ? 4 : 1;
        // The message step works only because this title becomes the message text the trigger
        // compares. For the lock step the title matches no trigger, and the limit of 4 does the
        // refusing.
        values.externalTitle = u"fail-%1-%2"_s.arg(step, m_marker);

        const DropPublisher::Target who = target();
        DropPublisher publisher(services(m_client.get()));
        // Captures by reference, so the second call publishes with the values changed in between.
        const auto publish = [&] {
            return editor ? QCoro::waitFor(publisher.publishEditorDrop(who, values, payload, {}))
                          : QCoro::waitFor(publisher.publishFiles(
                                who, values, {{picture, {}}, {picture, {}}}, {}, {}, {}));
        };
        const auto refused = publish();
        QVERIFY(!refused.message);
        // A lock that could not be stored has its own message; the other steps share the general
        // one.
        QCOMPARE(refused.userMessage, step == u"lock"_s ? DropPublisher::LockNotStoredMessage
                                                        : DropPublisher::PublishFailedMessage);
        QCOMPARE(rowsOfUser(), before);

        values.unlockLimit = 1;
        values.externalTitle = u"retried"_s;
        const auto published = publish();
        QVERIFY(published.message);
        const QStringList counts = before.split(u'/');
        // The retry adds one moment and one asset for text, two of each for files, and one lock
        // either way. From 5/4/2 that makes 6/5/3 or 7/6/3.
        QCOMPARE(rowsOfUser(), u"%1/%2/%3"_s.arg(counts[0].toInt() + (editor ? 1 : 2))
                                   .arg(counts[1].toInt() + (editor ? 1 : 2))
                                   .arg(counts[2].toInt() + 1));
    }

    // An account approved through the mobile app has no session: its monetised drop is
    // published whole, its unlock limit stored for the poster it names (trust mode).
    void sessionlessDropKeepsItsLock_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::newRow("file") << false;
        QTest::newRow("text") << true;
    }
    void sessionlessDropKeepsItsLock()
    {
        QFETCH(bool, editor);
        // Not signed in, so the poster is known only from the profileId set on the target.
        const auto anonymous = m_backend->makeClient();
        DropPublisher::Target who = target();
        who.profileId = m_userId;
        droprows::PublishedValues values;
        values.unlockLimit = 2;
        DropPublisher publisher(services(anonymous.get()));
        const auto outcome =
            editor ? QCoro::waitFor(publisher.publishEditorDrop(
                         who, values,
                         {{u"drop_type"_s, u"text"_s}, {u"overlays"_s, QVariantList{}}}, {}))
                   : QCoro::waitFor(publisher.publishFiles(
                         who, values, {{file(u"s.png"_s, QByteArray(64, 's')), {}}}, {}, {}, {}));
        QVERIFY2(outcome.message, qPrintable(outcome.userMessage));
        const QString momentId = (*outcome.message)[u"moment_id"_s].toString();
        // The stored owner must be the named profile, although no session vouches for it.
        QCOMPARE(sql(u"SELECT owner_id || '|' || required_count FROM moment_unlock_settings "
                     "WHERE moment_id = '%1'"_s.arg(momentId)),
                 m_userId + u"|2"_s);
    }

    // A text drop reaches the chat as one message pointing at its inline drop.
    void textDropEndToEnd()
    {
        droprows::PublishedValues values;
        DropPublisher publisher(services(m_client.get()));
        const auto outcome = QCoro::waitFor(publisher.publishEditorDrop(
            target(), values,
            {{u"drop_type"_s, u"link"_s},
             {u"canvas_bg_color"_s, 3},
             {u"bg_type"_s, u"gradient"_s},
             {u"overlays"_s, QVariantList{QVariantMap{{u"type"_s, u"link"_s}}}},
             {u"editor_metadata"_s,
              QVariantMap{{u"link_data"_s, QVariantMap{{u"url"_s, u"https://a.test"_s}}}}}},
            {}));
        QVERIFY(outcome.message);
        const QString momentId = (*outcome.message)[u"moment_id"_s].toString();
        // The address holds the moment's own id, so it can be checked only against the id the
        // publish returned.
        QCOMPARE((*outcome.message)[u"media_url"_s].toString(),
                 QString(u"inline://link-drop/"_s + momentId));
        // No title was given, so the caption is expected to be the default for a link drop.
        QCOMPARE(sql(u"SELECT m.caption || '|' || a.is_link || '|' || (a.link_data->>'url') "
                     "FROM moments m JOIN moment_assets a ON a.moment_id = m.id "
                     "WHERE m.id = '%1'"_s.arg(momentId)),
                 u"Link Drop|true|https://a.test"_s);
    }
};

// Needs an event loop for the network and the coroutines but no windows, so it runs without a
// display.
QTEST_GUILESS_MAIN(TestDropPublishLive)
#include "tst_drop_publish_live.moc"
