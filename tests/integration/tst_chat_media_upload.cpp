/*
 * Sends small files through ChatMediaService to the local backend and checks both the map it
 * returns and the object that was stored. The backend connection is opened once before the tests
 * and shared by them, while each uploading test makes its own client. Files are written below one
 * temporary directory, and contentType() reads the stored row with SQL, so the service's own
 * answer is not the only evidence.
 */
#include "data/chat_media_service.h"
#include "live_backend.h"
#include "message_collector.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

class TestServicesMedia : public QObject
{
    Q_OBJECT

    std::unique_ptr<LiveBackend> m_backend;
    QTemporaryDir m_dir;

    // Gives the full path of the new file, or an empty string when it cannot be opened. The QFile
    // closes as the function returns, so the content is on disk before the service reads it.
    QString makeFile(const QString& relative, const QByteArray& content)
    {
        const QString path = m_dir.filePath(relative);
        // QFile does not create directories, so a name like "nested/dir/my photo.png" needs its
        // parents made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        return path;
    }
    QString contentType(const QString& bucket, const QString& key)
    {
        // Type and cache control come back as one text, such as "image/png|max-age=3600", so one
        // comparison covers both.
        return m_backend
            ->sql(u"select content_type || '|' || cache_control from local_backend.storage_objects "
                  "where bucket_id = '%1' and name = '%2'"_s.arg(bucket, key))
            .value();
    }

private Q_SLOTS:
    void initTestCase() { KORVANTIS_LIVE_BACKEND(m_backend); }

    void uploadsToAttachmentsThenFallsBack()
    {
        auto backend = m_backend->makeClient();
        // Milliseconds times 1000 plus 0 to 999: 1700000000000 with a draw of 7 becomes
        // 1700000000000007. The service puts this number into its keys, so the extra digits keep a
        // new run off the keys of an earlier one.
        const qint64 stamp =
            QDateTime::currentMSecsSinceEpoch() * 1000 + QRandomGenerator::global()->bounded(1000);
        // Both uploads within "one millisecond": the second meets the first one's key.
        ChatMediaService service(ServicesContext(backend.get()).withClock([stamp] {
            return QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC);
        }));
        const QString path = makeFile(u"nested/dir/my photo.png"_s, "\x89PNG fake");

        const auto first = QCoro::waitFor(service.sendMedia(path));
        QVERIFY(first);
        // Only the file's own name enters the key: "nested/dir" is dropped and the space stays.
        const QString key = u"chat_attachments/%1_my photo.png"_s.arg(stamp);
        QCOMPARE(first->value(u"r2_key"_s), key);
        QCOMPARE(first->value(u"key"_s), key);
        QCOMPARE(first->value(u"file_url"_s), first->value(u"url"_s));
        QCOMPARE(first->value(u"url"_s),
                 backend->storage().publicUrl(u"attachments"_s, key).toString());
        QCOMPARE(contentType(u"attachments"_s, key), u"image/png|max-age=3600"_s);

        // Same file and same stamp, so the attachments key is taken and the object goes to the
        // other bucket under "community/".
        const auto second = QCoro::waitFor(service.sendMedia(path));
        QVERIFY(second);
        QCOMPARE(second->value(u"key"_s), u"community/%1_my photo.png"_s.arg(stamp));
        QCOMPARE(second->value(u"url"_s),
                 backend->storage()
                     .publicUrl(u"korvantis_public"_s, second->value(u"key"_s))
                     .toString());

        // Third time both keys exist: logged, nothing.
        MessageCollector log;
        QCOMPARE(QCoro::waitFor(service.sendMedia(path)), std::nullopt);
        // The collector was created after the first two sends, so this one line belongs to the
        // third alone.
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(log.messages().first().text.startsWith("[ChatMediaService] Upload failed: "_L1));
    }

    void fileWithoutExtensionIsOctetStream()
    {
        auto backend = m_backend->makeClient();
        ChatMediaService service{ServicesContext(backend.get())};
        const QString path = makeFile(u"README_"_s + uniqueSuffix(), "plain");
        // This service runs on the real clock, so the key cannot be worked out beforehand and is
        // taken from the result.
        const auto result = QCoro::waitFor(service.sendMedia(path));
        QVERIFY(result);
        QCOMPARE(contentType(u"attachments"_s, result->value(u"key"_s)),
                 u"application/octet-stream|max-age=3600"_s);
    }

    void missingFileGivesNothingAtOnce()
    {
        ChatMediaService service{
            ServicesContext()}; // would fail loudly if it got as far as uploading
        MessageCollector log;
        QCOMPARE(QCoro::waitFor(service.sendMedia(m_dir.filePath(u"gone.png"_s))), std::nullopt);
        // A directory exists but is no file to send, and it is turned down as quietly as a missing
        // path.
        QCOMPARE(QCoro::waitFor(service.sendMedia(m_dir.path())), std::nullopt);
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.joined()));
    }

    void contentTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // The upper-case extension shows that case does not matter. Only the name is looked at, as
        // none of these files exist.
        QTest::newRow("jpg") << u"a.JPG"_s << u"image/jpeg"_s;
        QTest::newRow("mp4") << u"clip.mp4"_s << u"video/mp4"_s;
        QTest::newRow("m4a") << u"voice.m4a"_s << u"audio/mp4"_s;
        QTest::newRow("pdf") << u"doc.pdf"_s << u"application/pdf"_s;
        QTest::newRow("no extension") << u"Makefile"_s << u"application/octet-stream"_s;
        QTest::newRow("unknown") << u"x.zzqq"_s << u"application/octet-stream"_s;
    }
    void contentTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(ChatMediaService::contentTypeFor(name), type);
    }
};

QTEST_GUILESS_MAIN(TestServicesMedia)
#include "tst_chat_media_upload.moc"
