/*
 * Checks how picked files and voice notes become message rows, storage uploads and send plans, and
 * how the voice recorder behaves from start to send or discard. Pure helpers are called directly
 * with table rows, while the coroutine upload is driven to its end against a fake bucket store
 * that records each request. The recorder tests put a fake microphone and callbacks behind
 * VoiceNoteRecorder, then watch its state, its snack signals and the file on disk. One last test
 * records through the real Qt recorder and is skipped where the machine cannot do so.
 */
#include "data/storage_repository.h"
#include "fake_audio_recorder.h"
#include "features/chat/attachments/attachment_payloads.h"
#include "features/chat/attachments/chat_audio.h"
#include "features/chat/attachments/recent_files.h"
#include "features/chat/composer/attachment_sender.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

// Buckets that refuse uploads or signing as told; records what was asked.
class FakeStore : public StorageRepository
{
public:
    QStringList refusing;        // upload errors
    // Signing is refused separately from uploading, so a test can have a bucket accept the file
    // and still give no signed link.
    QStringList notSigning;      // signing fails
    // The overridden functions are const, so whatever they record has to be mutable.
    mutable QStringList uploads; // "bucket:path"
    QCoro::Task<supabase::Result<void>> uploadFile(QString bucket, QString path, QString,
                                                   supabase::FileOptions options) const override
    {
        // Recorded before the refusal check, so a refused attempt counts too: with one refusing
        // bucket ahead of a willing one, the list ends with two entries.
        uploads.append(bucket + u':' + path);
        contentType = options.contentType;
        if (refusing.contains(bucket))
            co_return supabase::Error::make(supabase::ErrorKind::NotFound, u"Bucket not found"_s);
        co_return supabase::Result<void>();
    }
    QCoro::Task<supabase::Result<QUrl>> signedUrl(QString bucket, QString path,
                                                  qint64 seconds) const override
    {
        // Stored even when signing is about to fail, so the requested lifetime can be checked in
        // that case as well. It stays 0 if no signing was asked for.
        signedSeconds = seconds;
        if (notSigning.contains(bucket))
            co_return supabase::Error::make(supabase::ErrorKind::Server, u"cannot sign"_s);
        co_return QUrl(u"https://s/sign/"_s + bucket + u'/' + path);
    }
    QString publicUrl(const QString& bucket, const QString& path) const override
    {
        // The path segment differs from the signed form, which lets a test tell from the URL alone
        // which of the two was used.
        return u"https://s/public/"_s + bucket + u'/' + path;
    }
    mutable QString contentType;
    mutable qint64 signedSeconds = 0;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TstAttachmentSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attachmentKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("upper-case picture") << u"/x/photo.JPG"_s << u"image"_s << u"JPG"_s;
        // Only the part after the last dot counts, so archive.tar.gz is labelled GZ and not
        // TAR.GZ. A name with no dot falls back to the label FILE.
        QTest::newRow("last extension only") << u"/x/archive.tar.gz"_s << u"file"_s << u"GZ"_s;
        QTest::newRow("no extension") << u"/x/README"_s << u"file"_s << u"FILE"_s;
        QTest::newRow("video") << u"/x/clip.webm"_s << u"video"_s << u"WEBM"_s;
        QTest::newRow("audio") << u"/x/notes.m4a"_s << u"audio"_s << u"M4A"_s;
        QTest::newRow("document") << u"/x/report.pdf"_s << u"file"_s << u"PDF"_s;
        // A picked file may come as a file URL instead of a plain path, and the same two helpers
        // must accept both forms.
        QTest::newRow("file url") << u"file:///x/a%20b.png"_s << u"image"_s << u"PNG"_s;
    }
    void attachmentKinds()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QCOMPARE(attachmentKindForFile(path), kind);
        QCOMPARE(attachmentExtensionLabel(path), label);
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0 B"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("1024") << qint64(1024) << u"1.0 KB"_s;
        // The unit is chosen from the byte count, before rounding. 1048575 / 1024 is 1023.999,
        // which one decimal rounds to 1024.0, yet the text stays in KB until 1048576 bytes are
        // reached.
        QTest::newRow("1048575") << qint64(1048575) << u"1024.0 KB"_s;
        QTest::newRow("1048576") << qint64(1048576) << u"1.0 MB"_s;
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatAttachmentSize(bytes), text);
        // An unknown size gives an empty text, which keeps it apart from a known size of zero,
        // shown as "0 B".
        QCOMPARE(formatAttachmentSize(std::nullopt), QString());
    }

    // The recent files: picker order at the front, a repeat moves, 12 kept, 6 shown.
    void recentFilesKeepTheNewestTwelve()
    {
        QStringList fifteen;
        for (int i = 0; i < 15; ++i)
            fifteen.append(u"/f/%1.png"_s.arg(i));
        // The list is cut from its end: of files 0 to 14, files 0 to 11 stay and the last three
        // picks are lost.
        QCOMPARE(rememberRecentFiles({}, fifteen), fifteen.mid(0, 12));
        const QStringList list{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s};
        QCOMPARE(rememberRecentFiles(list, {u"/c"_s}),
                 (QStringList{u"/c"_s, u"/a"_s, u"/b"_s, u"/d"_s}));
        // Several picks go to the front in the order they were picked. /b was already listed, so
        // its old place is removed and the list grows by one entry, not two.
        QCOMPARE(rememberRecentFiles(list, {u"/x"_s, u"/b"_s}),
                 (QStringList{u"/x"_s, u"/b"_s, u"/a"_s, u"/c"_s, u"/d"_s}));

        RecentFiles recent;
        QSignalSpy changed(&recent, &RecentFiles::changed);
        recent.remember(fifteen);
        QCOMPARE(recent.paths().size(), RecentFiles::Kept);
        QCOMPARE(recent.shown().size(), RecentFiles::Shown);
        // The shown entries are maps for display, and their name is the bare file name without the
        // folder.
        QCOMPARE(recent.shown().first().toMap().value(u"name"_s), u"0.png"_s);
        // Remembering nothing must not signal, so the count stays at the single change from the
        // first call.
        recent.remember({});
        QCOMPARE(changed.size(), 1);
    }

    void voiceNoteRules_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0.9 s") << qint64(900) << 0;
        // Part seconds are cut off, not rounded: 59990 ms is 59 seconds, not 60.
        QTest::newRow("59.99 s") << qint64(59990) << 59;
        QTest::newRow("negative") << qint64(-5) << 0;
        // 90000000 ms would be 90000 seconds; the result is capped at 86400, one day.
        QTest::newRow("over a day") << qint64(90000000) << 86400;
    }
    void voiceNoteRules()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, seconds);
        QCOMPARE(voiceNoteDuration(elapsedMs), seconds);
    }

    void voiceNoteRows()
    {
        QCOMPARE(voiceNoteObjectPath(u"c1"_s, u"u1"_s, 1718000000123456),
                 u"c1/u1/1718000000123456.m4a"_s);
        QCOMPARE(voiceRecordingPath(u"/tmp"_s, 1718000000123), u"/tmp/com_1718000000123.m4a"_s);
        // The two empty members leave the reply target and the row id unset. The checks below fill
        // them in one at a time to see what each adds.
        VoiceSend send{u"c1"_s, u"u1"_s, u"https://v"_s, 12, 3456, {}, {}, u"/tmp/com_1.m4a"_s};
        const QVariantMap copy = pendingVoiceCopy(send, 42, u"2024-01-01T00:00:00.000Z"_s);
        QCOMPARE(copy.value(u"id"_s), u"voice_42"_s);
        QCOMPARE(copy.value(u"message_type"_s), u"voice_note"_s);
        QCOMPARE(copy.value(u"file_url"_s), u"https://v"_s);
        // Without a reply the local copy still has a null value here, whereas the insert row
        // leaves the key out altogether.
        QVERIFY(copy.value(u"reply_to_message_id"_s).isNull());
        QCOMPARE(copy.value(u"__pending"_s), true);
        QVariantMap row = voiceInsertRow(send, u"t"_s);
        QVERIFY(!row.contains(u"reply_to_message_id"_s));
        QCOMPARE(row.value(u"media_duration"_s), 12);
        QCOMPARE(row.value(u"media_size"_s), qint64(3456));
        send.replyToId = u"m9"_s;
        row = voiceInsertRow(send, u"t"_s);
        QCOMPARE(row.value(u"reply_to_message_id"_s), u"m9"_s);
        // QVariantMap keeps its keys sorted, so the expected list is alphabetical. Comparing the
        // whole list also catches local-only keys such as __pending leaking into the row to be
        // inserted.
        QCOMPARE(row.keys(), (QStringList{u"community_id"_s, u"created_at"_s, u"file_url"_s,
                                          u"media_duration"_s, u"media_size"_s, u"media_url"_s,
                                          u"message_text"_s, u"message_type"_s,
                                          u"reply_to_message_id"_s, u"sender_id"_s}));
        // An id goes into the row only when the send carries one, so an unset id must not appear
        // as an empty value.
        QVERIFY(!row.contains(u"id"_s));
        send.rowId = u"5f0c3d1e-0000-4000-8000-000000000002"_s;
        QCOMPARE(voiceInsertRow(send, u"t"_s).value(u"id"_s), send.rowId);
        // The pending copy keeps the local id built from the number 42 even when a row id is set.
        QCOMPARE(pendingVoiceCopy(send, 42, {}).value(u"id"_s), u"voice_42"_s);
        // Before the upload (it failed) the copy plays the recording.
        send.url.clear();
        const QVariantMap local = pendingVoiceCopy(send, 43, {});
        QCOMPARE(local.value(u"media_url"_s), u"/tmp/com_1.m4a"_s);
        QVERIFY(local.value(u"file_url"_s).isNull());
    }

    // The bucket chain: the first that takes the note wins; a failed signing takes the public
    // URL and ends the chain; all refusing gives no URL.
    void voiceBucketFallback_data()
    {
        QTest::addColumn<QStringList>("refusing");
        QTest::addColumn<QStringList>("notSigning");
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("url");
        // Counts attempts, refused ones included. When signing fails it stays at 1, because the
        // note is already stored and no further bucket is tried.
        QTest::addColumn<int>("uploads");
        QTest::newRow("first takes it") << QStringList() << QStringList() << u"voice-messages"_s
                                        << u"https://s/sign/voice-messages/c/u/1.m4a"_s << 1;
        QTest::newRow("first refuses")
            << QStringList{u"voice-messages"_s} << QStringList() << u"attachments"_s
            << u"https://s/sign/attachments/c/u/1.m4a"_s << 2;
        QTest::newRow("signing fails")
            << QStringList() << QStringList{u"voice-messages"_s} << u"voice-messages"_s
            << u"https://s/public/voice-messages/c/u/1.m4a"_s << 1;
        QTest::newRow("only the last")
            << QStringList{u"voice-messages"_s, u"attachments"_s} << QStringList()
            << u"korvantis_public"_s << u"https://s/sign/korvantis_public/c/u/1.m4a"_s << 3;
        QTest::newRow("all refuse")
            << QStringList{u"voice-messages"_s, u"attachments"_s, u"korvantis_public"_s}
            << QStringList() << QString() << QString() << 3;
    }
    void voiceBucketFallback()
    {
        QFETCH(QStringList, refusing);
        QFETCH(QStringList, notSigning);
        QFETCH(QString, bucket);
        QFETCH(QString, url);
        QFETCH(int, uploads);
        // The store is kept here as well as passed in, so its records can be read once the upload
        // is done.
        auto store = std::make_shared<FakeStore>();
        store->refusing = refusing;
        store->notSigning = notSigning;
        // waitFor() blocks this test until the coroutine has finished, so the checks below see the
        // final result.
        const VoiceUpload upload = QCoro::waitFor(uploadVoiceNote(store, u"c/u/1.m4a"_s, u"/f"_s));
        QCOMPARE(upload.bucket, bucket);
        QCOMPARE(upload.url, url);
        QCOMPARE(store->uploads.size(), uploads);
        for (const QString& asked : std::as_const(store->uploads))
            QVERIFY(asked.endsWith(u":c/u/1.m4a"_s)); // the same path in every bucket
        QCOMPARE(store->contentType, u"audio/mp4"_s);
        // When every bucket refuses, signing is never reached and the recorded value is still 0,
        // so the check applies only where a URL came back.
        if (!url.isEmpty())
            QCOMPARE(store->signedSeconds, VoiceNoteUrlSeconds);
    }

    void fileRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasCaption");
        // A document without a caption shows its file name as the message text, while a photo
        // without one has no text at all.
        QTest::newRow("pdf, no caption")
            << u"report.pdf"_s << QString() << u"report.pdf"_s << false;
        QTest::newRow("photo, no caption") << u"a.png"_s << QString() << QString() << false;
        QTest::newRow("photo, caption") << u"a.png"_s << u"look"_s << u"look"_s << true;
    }
    void fileRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(bool, hasCaption);
        // The kind is worked out from the name, so each row of the table also decides whether the
        // send is a picture or a document.
        FileSend send{
            u"c"_s, u"u"_s, u"/x/"_s + name, name, attachmentKindForFile(name), 10, caption, {},
            {},     {}};
        const QVariantMap copy = pendingFileCopy(send, u"image_1_2"_s, u"t"_s);
        QCOMPARE(copy.value(u"message_text"_s), text);
        QCOMPARE(copy.value(u"media_url"_s), QString(u"/x/"_s + name));
        QVERIFY(copy.value(u"file_url"_s).isNull());
        const QVariantMap meta = copy.value(u"attachment_metadata"_s).toMap();
        // The caption key must be missing when there is no caption, not present with an empty
        // value.
        QCOMPARE(meta.contains(u"caption"_s), hasCaption);
        QCOMPARE(meta.value(u"filename"_s), name);

        // The answer holds both a URL and a key. The URL wins and fills both columns.
        send.uploaded = {{u"file_url"_s, u"https://f"_s}, {u"key"_s, u"k"_s}};
        QVariantMap row = fileInsertRow(send);
        QCOMPARE(row.value(u"media_url"_s), u"https://f"_s);
        QCOMPARE(row.value(u"file_url"_s), u"https://f"_s);
        QVERIFY(!row.contains(u"reply_to_message_id"_s));
        // Unlike the voice row, the file row carries no creation time.
        QVERIFY(!row.contains(u"created_at"_s));
        // No URL in the answer: the key stands in the media column and file_url is null.
        QVERIFY(!row.contains(u"id"_s));
        // The key arrives under a different name here than in the answer above, and with no URL
        // beside it.
        send.uploaded = {{u"r2Key"_s, u"k2"_s}};
        send.rowId = u"5f0c3d1e-0000-4000-8000-000000000003"_s;
        row = fileInsertRow(send);
        QCOMPARE(row.value(u"id"_s), send.rowId);
        QCOMPARE(row.value(u"media_url"_s), u"k2"_s);
        QVERIFY(row.value(u"file_url"_s).isNull());
    }

    void bundleRows()
    {
        // The item type comes from the file name, whatever its case. A document given as an item
        // is labelled as an image, as the next check shows.
        const QVariantList items{bundleItem(u"https://1"_s, u"clip.MP4"_s),
                                 bundleItem(u"https://2"_s, u"doc.pdf"_s)};
        QCOMPARE(items.at(1).toMap().value(u"moment_type"_s), u"image"_s);
        BundleSend send{u"c"_s, u"u"_s, {u"/x/clip.MP4"_s, u"/x/doc.pdf"_s}, {}, {}, items};
        QVariantMap row = bundleInsertRow(send);
        // Without a caption the text is made from the number of items; a caption, once set below,
        // replaces it.
        QCOMPARE(row.value(u"message_text"_s), u"2 photos and videos"_s);
        QCOMPARE(row.value(u"message_type"_s), u"video"_s);
        // The row has one media column, so it holds the URL of the first item; the full list
        // travels in the metadata.
        QCOMPARE(row.value(u"media_url"_s), u"https://1"_s);
        QVERIFY(!row.value(u"attachment_metadata"_s).toMap().contains(u"caption"_s));
        QVERIFY(!row.contains(u"id"_s));
        send.caption = u"trip"_s;
        send.rowId = u"5f0c3d1e-0000-4000-8000-000000000004"_s;
        row = bundleInsertRow(send);
        QCOMPARE(row.value(u"id"_s), send.rowId);
        QCOMPARE(row.value(u"message_text"_s), u"trip"_s);
        const QVariantMap meta = row.value(u"attachment_metadata"_s).toMap();
        // The same list is stored under two keys, and both must stay equal.
        QCOMPARE(meta.value(u"items"_s), QVariant(items));
        QCOMPARE(meta.value(u"media_bundle"_s), QVariant(items));
        QCOMPARE(meta.value(u"caption"_s), u"trip"_s);
    }

    // Nothing picked is dropped: pictures and videos in bundles of ten, the rest one by one.
    void sendPlans_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<int>>("bundleSizes");
        QTest::addColumn<QStringList>("singles");
        const auto pictures = [](int n) {
            QStringList out;
            for (int i = 0; i < n; ++i)
                out.append(u"/p%1.jpg"_s.arg(i));
            return out;
        };
        QTest::newRow("two pictures") << pictures(2) << QList<int>{2} << QStringList();
        QTest::newRow("twelve pictures") << pictures(12) << QList<int>{10, 2} << QStringList();
        // A remainder of one does not make a bundle: 11 pictures give one bundle of ten, and the
        // eleventh, /p10 as counting starts at 0, goes out as a single.
        QTest::newRow("eleven pictures")
            << pictures(11) << QList<int>{10} << QStringList{u"/p10.jpg"_s};
        QTest::newRow("two documents") << QStringList{u"/a.pdf"_s, u"/b.txt"_s} << QList<int>{}
                                       << QStringList{u"/a.pdf"_s, u"/b.txt"_s};
        // Kinds are separated whatever their order: the video and the picture share a bundle
        // although a document was picked before them.
        QTest::newRow("mixed") << QStringList{u"/a.pdf"_s, u"/v.mov"_s, u"/p.png"_s}
                               << QList<int>{2} << QStringList{u"/a.pdf"_s};
    }
    void sendPlans()
    {
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, bundleSizes);
        QFETCH(QStringList, singles);
        const SendPlan plan = planSends(paths);
        QList<int> sizes;
        // Sizes are narrowed to int because the table column is a QList<int>, and QCOMPARE needs
        // the same type on both sides.
        for (const QStringList& bundle : plan.bundles)
            sizes.append(int(bundle.size()));
        QCOMPARE(sizes, bundleSizes);
        QCOMPARE(plan.singles, singles);
    }

    // The microphone's road: discard deletes, send hands the file over once, closing while
    // recording releases the device and deletes the file.
    void voiceRecorderLifecycle()
    {
        // The folder, the counter and the sent values are captured by reference, so they are
        // declared before the recorder. Locals are destroyed in reverse order, so the recorder
        // goes first.
        QTemporaryDir dir;
        auto fake = std::make_shared<test::FakeAudioRecorder>();
        QStringList sent;
        int sends = 0;
        // Builds a recorder around the same fake device each time. The clock is fixed, so each
        // recording gets the same file name and later rounds reuse the path checked in the first.
        const auto make = [&] {
            return std::make_unique<VoiceNoteRecorder>(VoiceNoteRecorder::Dependencies{
                fake, [] { return u"m7"_s; }, [&] { return dir.path(); },
                [] { return qint64(1718000000123); },
                [&](QString path, QString reply, int, qint64 size) {
                    ++sends;
                    sent = {path, reply, QString::number(size)};
                }});
        };
        auto voice = make();
        voice->startRecording();
        QVERIFY(voice->isRecording());
        QCOMPARE(fake->path, dir.filePath(u"com_1718000000123.m4a"_s));
        voice->stopRecordingAndSend();
        voice->stopRecordingAndSend(); // a double press
        // Stopping is asynchronous, so the test lets the event loop run until the confirmation is
        // asked for. The second press must not disturb this.
        QTRY_VERIFY(voice->confirming());
        QVERIFY(!voice->isRecording());
        QCOMPARE(voice->durationSeconds(), 0);
        // Declining deletes the recording and calls no send callback.
        voice->answer(false);
        QVERIFY(!QFile::exists(fake->path));
        QCOMPARE(sends, 0);

        voice->startRecording();
        voice->stopRecordingAndSend();
        QTRY_VERIFY(voice->confirming());
        voice->answer(true);
        // A second yes must not send again: the file was already handed over, and the count stays
        // at 1.
        voice->answer(true);
        QCOMPARE(sends, 1);
        QCOMPARE(sent, (QStringList{fake->path, u"m7"_s, QString::number(test::tinyM4a().size())}));
        // After a send the recorder must leave the file alone, since the upload still has to read
        // it. Deletion is for recordings that were not sent.
        QVERIFY(QFile::exists(fake->path)); // the sender owns it now

        // Closing while recording.
        voice->startRecording();
        QVERIFY(QFile::exists(fake->path));
        // Destroys the recorder in the middle of a recording, without close(). The release count
        // covers the earlier rounds too, so 1 means that stopping normally did not release the
        // device.
        voice.reset();
        QCOMPARE(fake->releases, 1);
        QVERIFY(!QFile::exists(fake->path));

        // Closing while the sheet waits.
        voice = make();
        voice->startRecording();
        voice->stopRecordingAndSend();
        QTRY_VERIFY(voice->confirming());
        // An unanswered confirmation counts as a no: the file goes and the number of sends does
        // not change.
        voice->close();
        QVERIFY(!QFile::exists(fake->path));
        QCOMPARE(sends, 1);
    }

    void voiceRecorderRefusals()
    {
        QTemporaryDir dir;
        auto fake = std::make_shared<test::FakeAudioRecorder>();
        // The reply, clock and send callbacks are left empty, so none of the steps below may
        // depend on them.
        VoiceNoteRecorder voice({fake, {}, [&] { return dir.path(); }, {}, {}});
        QSignalSpy snacks(&voice, &VoiceNoteRecorder::snackRequested);
        fake->allowed = false;
        voice.startRecording();
        // Permission is given back so that the next attempt gets past that check and fails at the
        // device start instead. Each failure must give its own message.
        fake->allowed = true;
        fake->startError = u"No microphone found"_s;
        voice.startRecording();
        QVERIFY(!voice.isRecording());
        QCOMPARE(snacks.size(), 2);
        QCOMPARE(snacks.at(0).at(0), u"Microphone permission denied"_s);
        QCOMPARE(snacks.at(0).at(2).toInt(), 4000);
        // The recorder's own error text is passed on behind a fixed prefix.
        QCOMPARE(snacks.at(1).at(0), u"Record error: No microphone found"_s);
        QCOMPARE(snacks.at(1).at(2).toInt(), 3000);
        // A recorder that gives no file: nothing to confirm.
        fake->startError.clear();
        fake->writes = false;
        voice.startRecording();
        // Waits for the stop itself, so that the missing confirmation is a final result and not
        // just one that has yet to come.
        QCoro::waitFor(voice.stopRecording());
        QVERIFY(!voice.confirming());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // The real recorder, where the machine has an audio input and an AAC encoder: a short
    // recording becomes an MPEG-4 audio file.
    void qtRecorderWritesM4a()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QSKIP("this machine has no audio input to record from");
        // Asks which codecs can be encoded, not merely decoded, inside an MPEG-4 audio container;
        // being able to play such files is not enough for this test.
        const QList<QMediaFormat::AudioCodec> encoders =
            QMediaFormat(QMediaFormat::Mpeg4Audio).supportedAudioCodecs(QMediaFormat::Encode);
        if (!encoders.contains(QMediaFormat::AudioCodec::AAC))
            QSKIP("Qt Multimedia has no AAC encoder for .m4a files on this machine");
        QTemporaryDir dir;
        QtAudioRecorder recorder;
        const QString path = dir.filePath(u"com_1.m4a"_s);
        // start() returns an error text, so an empty string means the recording is running.
        QCOMPARE(recorder.start(path), QString());
        // qWait() keeps the event loop running while it waits, which a plain sleep would not do.
        QTest::qWait(600); // the recording's length
        const QString written = QCoro::waitFor(recorder.stop());
        QVERIFY(!written.isEmpty());
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An MPEG-4 file begins with a box: four bytes of length, then four bytes of type. Bytes 4
        // to 7 are therefore compared with ftyp, and the length is ignored.
        QCOMPARE(file.read(8).mid(4), QByteArray("ftyp"));
    }
};

// Runs the tests with a QCoreApplication: there is an event loop for the waits and coroutines, but
// no display is needed. The moc include below is required because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(TstAttachmentSend)
#include "tst_attachment_send.moc"
