/*
 * Runs a MomentDownloadService against an in-process HTTP server and checks what comes out of it:
 * notifications, the saved and failed signals, in-app rows and files on disk. A network test sets
 * up a FakeHttpServer with a canned reply, a recorder for notifications and a service that writes
 * to a temporary folder, then waits in runDownload before it checks anything. The helpers for file
 * names, ids and percent steps are tested directly, without a server. Several tests write into the
 * shared m_folder, so their file names must stay different; a name already taken would be saved as
 * "name (1)".
 */
#include "fake_http_server.h"
#include "fake_url_opener.h"
#include "features/files/moment_download_service.h"
#include "live_backend.h"
#include "platform/desktop_notifications.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

// Records every notification shown.
class RecordingNotifications final : public DesktopNotifications
{
public:
    // Cleared by the test that expects progress in in-app rows instead of notifications.
    bool available = true;
    // Kept in the order of the show() calls, because the tests read the first, the last and the
    // slice between them.
    QList<FileNotification> shown;
    bool isAvailable() override { return available; }
    void show(const FileNotification& notification) override { shown.append(notification); }
    QStringList bodies() const
    {
        QStringList out;
        for (const auto& n : shown)
            out.append(n.body);
        return out;
    }
};

// Runs one download to its end, and lets its network objects go before the server does.
void runDownload(MomentDownloadService& service, const QString& url, const QString& name)
{
    // The closure lives until the end of this full expression, so its reference captures stay
    // valid while awaitResult waits for the coroutine. The co_return gives awaitResult a value to
    // hand back.
    awaitResult([&]() -> QCoro::Task<bool> {
        co_await service.downloadTask(url, name);
        co_return true;
    }());
    // Deferred deletes normally wait for the event loop, which a test function does not return to
    // before its locals are destroyed. Sending them here, for all receivers, deletes those objects
    // while the caller's server still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The folder belongs to the test object, so files written by one test function are still there for
// the next and go away when the object is destroyed.
class TestMomentDownloads : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        // Trimming leaves nothing, so the fallback name "file" is used.
        QTest::newRow("spaces") << u"   "_s << u"file"_s;
        QTest::newRow("reserved") << u"a:b/c?.pdf"_s << u"a_b_c_.pdf"_s;
        // Nine reserved characters become nine underscores: the replacement is one for one,
        // without merging neighbours.
        QTest::newRow("all reserved") << u"<>:\"/\\|?*x"_s << u"_________x"_s;
        QTest::newRow("control") << u"a\tb\u0001.txt"_s << u"a_b_.txt"_s;
        // The slashes turn into underscores and both ".." runs vanish, which leaves two
        // underscores before "etc". The result has no separator, so it cannot lead out of the
        // folder.
        QTest::newRow("climbing") << u"../../etc/passwd"_s << u"__etc_passwd"_s;
        QTest::newRow("hidden") << u".bashrc"_s << u"bashrc"_s;
        QTest::newRow("only dots") << u"..."_s << u"file"_s;
        // Only the outer spaces are trimmed; the inner one and the non-ASCII letters stay.
        QTest::newRow("unicode kept") << u"  Café menü.pdf "_s << u"Café menü.pdf"_s;
    }

    void safeNames()
    {
        QFETCH(QString, name);
        QTEST(moment_downloads::safeFileName(name), "saved");
    }

    void notificationIdIsStableAndInRange()
    {
        // Asking twice for one name must give one number, since the download tests match
        // notifications by it. The accepted range is 0 to 99999.
        const int id = moment_downloads::notificationId(u"report.pdf"_s);
        QCOMPARE(moment_downloads::notificationId(u"report.pdf"_s), id);
        QVERIFY(id >= 0 && id < 100000);
    }

    void progressSteps_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("chunks");
        QTest::addColumn<QList<int>>("reported");
        // The running percentages are 5, 10, 13, 15 and 100; 13 is not a multiple of 5 and is left
        // out.
        QTest::newRow("even steps")
            << qint64(100) << QList<qint64>{5, 5, 3, 2, 85} << QList<int>{5, 10, 15, 100};
        // The totals are 7, 14 and 64. Passing 5 or 10 does not count, a chunk has to land on a
        // multiple of 5.
        QTest::newRow("jumps skip steps") << qint64(100) << QList<qint64>{7, 7, 50} << QList<int>{};
        // With a total of 0 there is no percentage to compute, so nothing is reported.
        QTest::newRow("no length") << qint64(0) << QList<qint64>{50, 50} << QList<int>{};
        // The second chunk brings 15 of 10 bytes, reported as 150: the value is not capped.
        QTest::newRow("longer than announced")
            << qint64(10) << QList<qint64>{10, 5} << QList<int>{100, 150};
        // 50, 51 and 52 of 1000 all come to 5 in whole percent, and a repeated value is dropped.
        QTest::newRow("same percent once")
            << qint64(1000) << QList<qint64>{50, 1, 1} << QList<int>{5};
    }

    void progressSteps()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, chunks);
        DownloadProgressSteps steps(total);
        QList<int> reported;
        for (qint64 chunk : chunks) {
            // add() takes the size of the new chunk, not the running total, and its result is
            // empty when there is nothing to report.
            if (const auto percent = steps.add(chunk))
                reported.append(*percent);
        }
        QTEST(reported, "reported");
    }

    // A body in many chunks: steps of 5 going up, then the final 100 and the saved status with
    // its open target; the file holds the body.
    void downloadReportsProgressAndSaves()
    {
        const QByteArray body(256 * 1024, 'x');
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, body, 0, "application/pdf"};
        });
        RecordingNotifications notifications;
        MomentDownloadService service({}, &notifications, m_folder.path());
        QSignalSpy saved(&service, &MomentDownloadService::saved);
        // The colon is there on purpose: the path and the notification id below are both expected
        // to follow the cleaned name "big_one.pdf".
        runDownload(service, server.origin() + u"/f.pdf"_s, u"big:one.pdf"_s);

        const QStringList bodies = notifications.bodies();
        QCOMPARE(bodies.first(), u"Starting download"_s);
        const QString path = QDir(m_folder.path()).filePath(u"big_one.pdf"_s);
        QCOMPARE(bodies.last(), u"Saved to "_s + path);
        QCOMPARE(notifications.shown.last().openTarget, path);
        QVERIFY(!notifications.shown.last().inProgress);
        // How the body is split into chunks is not fixed, so the test checks properties of the
        // percentages and not an exact list.
        QList<int> percents;
        // Leaves out the first notification, the start, and the last, the saved status.
        for (const auto& n : notifications.shown.mid(1, notifications.shown.size() - 2)) {
            QVERIFY(n.inProgress);
            QCOMPARE(n.body, u"Downloading %1%"_s.arg(n.progress));
            QCOMPARE(n.id, moment_downloads::notificationId(u"big_one.pdf"_s));
            percents.append(n.progress);
        }
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        for (qsizetype i = 0; i + 1 < percents.size(); ++i) {
            QCOMPARE(percents[i] % 5, 0);
            QVERIFY(percents[i] <= percents[i + 1]); // the end reports 100 once more
        }
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().at(1).toString(), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }

    // Two saves of one name keep the first file; both share the notification id.
    void secondSaveTakesAFreeName()
    {
        // The counter lives in the mutable lambda, so the first request gets "1" and the second
        // "2". The contents then tell which download wrote which file.
        FakeHttpServer server([n = 0](const FakeHttpServer::Request&) mutable {
            return FakeHttpServer::Reply{200, QByteArray::number(++n), 0, "text/plain"};
        });
        RecordingNotifications notifications;
        MomentDownloadService service({}, &notifications, m_folder.path());
        for (int i = 0; i < 2; ++i)
            runDownload(service, server.origin() + u"/n.txt"_s, u"notes.txt"_s);
        const QDir dir(m_folder.path());
        QFile first(dir.filePath(u"notes.txt"_s));
        QFile second(dir.filePath(u"notes (1).txt"_s));
        QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), "1");
        QCOMPARE(second.readAll(), "2");
        // The second file is "notes (1).txt" on disk, yet its id equals the first one's: the
        // number added for a free name does not enter the id.
        QCOMPARE(notifications.shown.first().id, notifications.shown.last().id);
    }

    // Failures: the failed notification without a target and the error for the snack bar.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << u"/missing"_s << u"Error: Failed to download file"_s;
        QTest::newRow("empty URL") << QString() << u"Error: Invalid download URL"_s;
    }

    void failures()
    {
        QFETCH(QString, path);
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{404, "nope", 0, "text/plain"};
        });
        RecordingNotifications notifications;
        MomentDownloadService service({}, &notifications, m_folder.path());
        QSignalSpy failed(&service, &MomentDownloadService::failed);
        // The origin alone would still be a usable URL, so the empty row has to pass an empty
        // string to get the invalid URL error.
        const QString url = path.isEmpty() ? QString() : server.origin() + path;
        runDownload(service, url, u"x.pdf"_s);
        // Compares the whole list, so a progress notification for the body of the 404 reply would
        // fail the test.
        QCOMPARE(notifications.bodies(),
                 (QStringList{u"Starting download"_s, u"Download failed"_s}));
        QVERIFY(notifications.shown.last().openTarget.isEmpty());
        QCOMPARE(failed.count(), 1);
        QTEST(failed.first().first().toString(), "error");
    }

    // A body over the limit fails and leaves nothing in the folder, not even the partial file.
    void bodyOverTheLimitFails()
    {
        // A folder of its own, because the final check wants it empty and m_folder may hold files
        // from other tests.
        QTemporaryDir folder;
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, QByteArray(64 * 1024, 'x'), 0, "text/plain"};
        });
        RecordingNotifications notifications;
        MomentDownloadService service({}, &notifications, folder.path());
        service.setMaxBytes(1024);
        QSignalSpy failed(&service, &MomentDownloadService::failed);
        runDownload(service, server.origin() + u"/big.txt"_s, u"big.txt"_s);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), u"Error: The file is larger than 1024 bytes"_s);
        QCOMPARE(notifications.bodies().last(), u"Download failed"_s);
        // Hidden files are listed too, so a leftover partial file with a leading dot would be
        // noticed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // No notification server: the progress shows as in-app rows, one per file.
    void withoutServerProgressIsInApp()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, "hello", 0, "text/plain"};
        });
        RecordingNotifications notifications;
        notifications.available = false;
        MomentDownloadService service({}, &notifications, m_folder.path());
        // The file's row is put in once and then changes in place.
        QSignalSpy inserted(service.progressModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(service.progressModel(), &QAbstractItemModel::dataChanged);
        runDownload(service, server.origin() + u"/a"_s, u"rows.txt"_s);
        QVERIFY(notifications.shown.isEmpty());
        QCOMPARE(service.progressRows().size(), 1);
        QCOMPARE(inserted.size(), 1);
        // The number of updates depends on how the reply arrives, so only a lower bound is
        // checked, while the insert count is exact.
        QVERIFY(changed.size() >= 1);
        QVERIFY(!service.downloading());
        QCOMPARE(service.progressModel()->value(0, "progress").toInt(), 100);
        const QVariantMap row = service.progressRows().first().toMap();
        QVERIFY(row.value(u"body"_s).toString().startsWith(u"Saved to "_s));
        QCOMPARE(row.value(u"progress"_s).toInt(), 100);
        service.dismissRow(row.value(u"id"_s).toInt());
        QVERIFY(service.progressRows().isEmpty());
    }

    // Documents open with their default program; programs do not.
    void openingFollowsTheAllowList()
    {
        FakeUrlOpener opener;
        MomentDownloadService service(ServicesContext(nullptr, nullptr, nullptr, &opener), nullptr,
                                      m_folder.path());
        const QString pdf = QDir(m_folder.path()).filePath(u"doc.pdf"_s);
        const QString script = QDir(m_folder.path()).filePath(u"run.sh"_s);
        for (const auto& [path, bytes] : {std::pair{pdf, QByteArray("%PDF-1.4\n")},
                                          std::pair{script, QByteArray("#!/bin/sh\n")}}) {
            // The file closes at the end of each pass, which flushes the bytes before openFile
            // looks at it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QCOMPARE(service.openFile(pdf), u"opened"_s);
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.first().url, QUrl::fromLocalFile(pdf));
        QCOMPARE(service.openFile(script), u"notAllowed"_s);
        // Still one entry, so the refused script did not reach the opener.
        QCOMPARE(opener.opened.size(), 1);
    }
};

// Starts a QCoreApplication, so the tests run without a display. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMomentDownloads)
#include "tst_moment_downloads.moc"
