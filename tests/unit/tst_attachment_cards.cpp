#include "fake_http_server.h"
#include "fake_url_opener.h"
#include "features/chat/bubbles/audio_message.h"
#include "features/chat/bubbles/file_message.h"
#include "features/files/attachment_download.h"
#include "features/files/attachment_opener.h"
#include "features/moments/exo_player_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

struct Snack
{
    QString text;
    QString action;
    QString path;
};

Snack lastSnack(const QSignalSpy& spy)
{
    if (spy.isEmpty())
        return {};
    const QList<QVariant> args = spy.constLast();
    return {args.value(0).toString(), args.value(1).toString(), args.value(2).toString()};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestAttachmentCards : public QObject
{
    Q_OBJECT

private:
    // The download folder, its index and a server answering each path from m_files (404 else).
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::FakeHttpServer> m_server;
    QHash<QString, QByteArray> m_files;
    test::FakeUrlOpener m_opener;

    QString folder() const { return m_dir->filePath(u"Downloads"_s); }
    AttachmentDownloads downloads() const
    {
        return AttachmentDownloads(folder(), m_dir->filePath(u"index.json"_s));
    }
    QString url(const QString& path) const { return m_server->url().toString() + path; }
    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const auto& request : m_server->requests())
            count += request.url.path() == path ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_files.clear();
        m_opener = {};
        m_server = std::make_unique<test::FakeHttpServer>(
            [this](const test::FakeHttpServer::Request& request) {
                const QString path = request.url.path();
                if (!m_files.contains(path))
                    return test::FakeHttpServer::Reply{404, "not here"};
                return test::FakeHttpServer::Reply{200, m_files.value(path)};
            });
    }

    void audioUrlAndNameFallbacks_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("messageText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("audioUrl");
        QTest::addColumn<QString>("playUrl");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("downloadName");

        QTest::newRow("audioUrl first")
            << QVariantMap{{u"media_url"_s, u"https://a/row.mp3"_s}} << QString() << u"Audio"_s
            << u"https://a/given.mp3"_s << u"https://a/given.mp3"_s << u"Audio"_s << u"Audio.mp3"_s;
        QTest::newRow("file_url when media_url absent")
            << QVariantMap{{u"file_url"_s, u"https://a/f.m4a"_s}, {u"url"_s, u"https://a/u"_s}}
            << QString() << QString() << QString() << u"https://a/f.m4a"_s << u"Voice Drop"_s
            << u"Voice Drop.mp3"_s;
        QTest::newRow("null media_url is skipped")
            << QVariantMap{{u"media_url"_s, QVariant::fromValue(nullptr)},
                           {u"url"_s, u"https://a/u.ogg"_s}}
            << QString() << QString() << QString() << u"https://a/u.ogg"_s << u"Voice Drop"_s
            << u"Voice Drop.mp3"_s;
        QTest::newRow("empty media_url ends the row, message text used")
            << QVariantMap{{u"media_url"_s, u""_s}, {u"file_url"_s, u"https://a/f.mp3"_s}}
            << u"  https://a/text.mp3 "_s << QString() << QString() << u"https://a/text.mp3"_s
            << u"Voice Drop"_s << u"Voice Drop.mp3"_s;
        QTest::newRow("message text without a web scheme")
            << QVariantMap{} << u"ftp://a/x.mp3"_s << QString() << QString() << QString()
            << u"Voice Drop"_s << u"Voice Drop.mp3"_s;
        QTest::newRow("metadata filename keeps its extension")
            << QVariantMap{{u"attachment_metadata"_s, QVariantMap{{u"filename"_s, u"memo.m4a"_s}}}}
            << QString() << QString() << QString() << QString() << u"memo.m4a"_s << u"memo.m4a"_s;
        QTest::newRow("metadata name when no filename")
            << QVariantMap{{u"metadata"_s, QVariantMap{{u"name"_s, u"talk"_s}}}} << QString()
            << QString() << QString() << QString() << u"talk"_s << u"talk.mp3"_s;
        QTest::newRow("metadata as JSON text is not read")
            << QVariantMap{{u"attachment_metadata"_s, u"{\"filename\":\"x.mp3\"}"_s},
                           {u"metadata"_s, QVariantMap{{u"filename"_s, u"y.mp3"_s}}}}
            << QString() << QString() << QString() << QString() << u"Voice Drop"_s
            << u"Voice Drop.mp3"_s;
    }
    void audioUrlAndNameFallbacks()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, messageText);
        QFETCH(QString, title);
        QFETCH(QString, audioUrl);
        AudioMessageState card;
        card.setMessage(row);
        card.setMessageText(messageText);
        card.setTitle(title);
        card.setAudioUrl(audioUrl);
        QTEST(card.playUrl(), "playUrl");
        QTEST(card.fileName(), "shownName");
        QTEST(card.downloadName(), "downloadName");
    }

    void audioTotalsBeforePlaying()
    {
        AudioMessageState card;
        QCOMPARE(card.totalSeconds(), 1);
        QCOMPARE(card.totalText(), u"0:00"_s);
        card.setMessage({{u"media_duration"_s, 42.7}});
        QCOMPARE(card.totalSeconds(), 42);
        QCOMPARE(card.totalText(), u"0:42"_s);
        card.setMessage({{u"media_duration"_s, u"42"_s}}); // text is not a number of seconds
        QCOMPARE(card.totalSeconds(), 1);
        QVERIFY(!card.mine());
        card.setMessage({{u"is_me"_s, true}});
        QVERIFY(card.mine());
        card.setIsMine(false);
        QVERIFY(!card.mine());
    }

    // Ogg/Opus from the network has its real length, and a seek lands where asked.
    void oggVoiceLengthAndSeek()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/voice_notes"_s)
            .removeRecursively();
        QFile fixture(QStringLiteral(KORVANTIS_FIXTURES_DIR "/media/voice_note.ogg"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        m_files[u"/v/voice_note.ogg"_s] = fixture.readAll();
        AudioMessageState card;
        QSignalSpy snacks(&card, &AudioMessageState::snackRequested);
        card.setAudioUrl(url(u"/v/voice_note.ogg"_s));
        card.togglePlay();
        QTRY_VERIFY(card.playing() || !snacks.isEmpty());
        QVERIFY2(snacks.isEmpty(), qPrintable(lastSnack(snacks).text));
        card.togglePlay();
        QTRY_VERIFY(!card.playing());
        QTRY_COMPARE(card.totalText(), u"0:03"_s);
        card.seek(2);
        QTRY_COMPARE(card.positionSeconds(), 2);
    }

    void durationFormats_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("player");
        QTest::newRow("zero") << qint64(0) << u"0:00"_s << u"00:00"_s;
        QTest::newRow("65 s") << qint64(65'000) << u"1:05"_s << u"01:05"_s;
        QTest::newRow("59:59") << qint64(3'599'999) << u"59:59"_s << u"59:59"_s;
        QTest::newRow("one hour") << qint64(3'600'000) << u"1:00:00"_s << u"1:00:00"_s;
        QTest::newRow("1 h 2 min 5 s") << qint64(3'725'000) << u"1:02:05"_s << u"1:02:05"_s;
        QTest::newRow("25 hours") << qint64(90'061'000) << u"25:01:01"_s << u"25:01:01"_s;
        QTest::newRow("negative") << qint64(-5) << u"0:00"_s << u"00:00"_s;
    }
    void durationFormats();

    void fileNameSizeAndKind_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("metaLine");

        QTest::newRow("given name, capital extension")
            << QVariantMap{{u"media_size"_s, 1536}} << u"https://a/x"_s << u"Report.PDF"_s
            << u"Report.PDF"_s << u"pdf"_s << u"PDF"_s << u"1.5 KB • PDF Document"_s;
        QTest::newRow("url file part with a query")
            << QVariantMap{{u"media_url"_s, u"https://cdn.test/f/archive.tar.gz?sig=1"_s}}
            << QString() << QString() << u"archive.tar.gz"_s << u"gz"_s << u"GZ"_s << u"Document"_s;
        QTest::newRow("message text as name")
            << QVariantMap{{u"message_text"_s, u" notes.docx "_s}, {u"file_size"_s, 1023}}
            << u"https://a/1"_s << QString() << u"notes.docx"_s << u"docx"_s << u"DOCX"_s
            << u"1023 B • Word Document"_s;
        QTest::newRow("message text that is a link is not a name")
            << QVariantMap{{u"message_text"_s, u"http://x"_s},
                           {u"metadata"_s, QVariantMap{{u"size"_s, 1048576}}}}
            << u"https://a/b/plan%20v2.xlsx"_s << QString() << u"plan v2.xlsx"_s << u"xlsx"_s
            << u"XLSX"_s << u"1.0 MB • Spreadsheet"_s;
        QTest::newRow("nothing: Document, host dots give the extension")
            << QVariantMap{} << u"https://ab.cd/x"_s << QString() << u"Document"_s << u"cd/x"_s
            << u"CD/X"_s << u"Document"_s;
        QTest::newRow("7-character extension is FILE")
            << QVariantMap{} << u"https://a/1"_s << u"data.longext"_s << u"data.longext"_s
            << u"file"_s << u"FILE"_s << u"Document"_s;
        QTest::newRow("6-character extension keeps itself, FILE badge")
            << QVariantMap{} << u"https://a/1"_s << u"a.sqlite"_s << u"a.sqlite"_s << u"sqlite"_s
            << u"FILE"_s << u"Document"_s;
        QTest::newRow("apk, size from GB")
            << QVariantMap{{u"media_size"_s, 3.0 * 1024 * 1024 * 1024}} << u"https://a/1"_s
            << u"game.apk"_s << u"game.apk"_s << u"apk"_s << u"APK"_s
            << u"3.0 GB • Android Package"_s;
        QTest::newRow("zero media size falls to metadata size")
            << QVariantMap{{u"media_size"_s, 0},
                           {u"attachment_metadata"_s, QVariantMap{{u"size"_s, 2048}}}}
            << u"https://a/1"_s << u"x.7z"_s << u"x.7z"_s << u"7z"_s << u"7Z"_s
            << u"2.0 KB • Archive"_s;
    }
    void fileNameSizeAndKind()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, url);
        QFETCH(QString, filename);
        FileMessageState card;
        card.setMessage(row);
        card.setUrl(url);
        card.setFilename(filename);
        QTEST(card.fileName(), "shownName");
        QTEST(card.extension(), "extension");
        QTEST(card.typeLabel(), "label");
        QTEST(card.metaLine(), "metaLine");
    }

    void mimeAndSuggestedApps_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("installable");
        QTest::newRow("pdf") << u"PDF"_s << u"application/pdf"_s
                             << u"Adobe Acrobat Reader or Google PDF Viewer"_s << false;
        QTest::newRow("apk") << u"apk"_s << u"application/vnd.android.package-archive"_s
                             << u"Enable \"Install from Unknown Sources\" in Settings"_s << true;
        QTest::newRow("pptx")
            << u"pptx"_s
            << u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s
            << u"Microsoft PowerPoint or Google Slides"_s << false;
        QTest::newRow("rar") << u"rar"_s << u"application/x-rar-compressed"_s
                             << u"ZArchiver or RAR"_s << false;
        QTest::newRow("m4a") << u"m4a"_s << u"audio/mp4"_s
                             << u"VLC Media Player or any music player"_s << false;
        QTest::newRow("wav has no type")
            << u"wav"_s << u"*/*"_s << u"VLC Media Player or any music player"_s << false;
        QTest::newRow("txt") << u"txt"_s << u"text/plain"_s << u"Any text editor app"_s << false;
        QTest::newRow("unlisted") << u"gz"_s << u"*/*"_s
                                  << u"Try installing a file manager like Files by Google"_s
                                  << false;
    }
    void mimeAndSuggestedApps()
    {
        QFETCH(QString, extension);
        QTEST(FileMessageState::mimeType(extension), "mime");
        QTEST(FileMessageState::suggestedApp(extension), "app");
        QTEST(FileMessageState::typeInfo(extension.toLower()).installable, "installable");
    }

    void savedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        QTest::newRow("blanks, slashes, non-ASCII")
            << u"Mÿ voice/note\\1.mp3"_s << u"M__voice_note_1.mp3"_s;
        QTest::newRow("parent folder") << u".."_s << u"download"_s;
        QTest::newRow("traversal") << u"../../.bashrc"_s << u".._.._.bashrc"_s;
        QTest::newRow("empty") << QString() << u"download"_s;
        QTest::newRow("long keeps extension")
            << QString(300, u'a') + u".pdf"_s << QString(116, u'a') + u".pdf"_s;
    }
    void savedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        QCOMPARE(AttachmentDownloads::sanitizedName(name), saved);
        QVERIFY(!saved.contains(u'/'));
    }

    // A card shown under a title saves the file under a name that keeps its extension.
    void cardSaveNames_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("saved");
        QTest::newRow("title without extension")
            << u"Guide PDF"_s << u"http://h/stories/files/1/Guide.pdf"_s << u"Guide.pdf"_s;
        QTest::newRow("title with another dot")
            << u"Notes v1.2"_s << u"http://h/a/notes%20final.pdf?x=1"_s << u"notes final.pdf"_s;
        QTest::newRow("name with the extension")
            << u"Route plan.PDF"_s << u"http://h/a/8f3a.pdf"_s << u"Route plan.PDF"_s;
        QTest::newRow("address without extension")
            << u"Field guide"_s << u"http://h/a/file"_s << u"Field guide"_s;
    }
    void cardSaveNames()
    {
        QFETCH(QString, shown);
        QFETCH(QString, url);
        QTEST(FileMessageState::savedName(shown, url), "saved");
    }

    void freeNames()
    {
        QDir().mkpath(folder());
        QCOMPARE(AttachmentDownloads::freeName(folder(), u"memo.m4a"_s), u"memo.m4a"_s);
        writeFile(QDir(folder()).filePath(u"memo.m4a"_s), "x");
        writeFile(QDir(folder()).filePath(u"memo (1).m4a"_s), "x");
        QCOMPARE(AttachmentDownloads::freeName(folder(), u"memo.m4a"_s), u"memo (2).m4a"_s);
        QCOMPARE(AttachmentDownloads::freeName(folder(), u"memo.m4a"_s,
                                               {QDir(folder()).filePath(u"memo (2).m4a"_s)}),
                 u"memo (3).m4a"_s);
        writeFile(QDir(folder()).filePath(u"README"_s), "x");
        QCOMPARE(AttachmentDownloads::freeName(folder(), u"README"_s), u"README (1)"_s);
    }

    // Streamed with progress, reused for the same URL, a free name for another attachment with
    // the same name, downloaded again once the saved copy changed.
    void downloadReuseAndNaming()
    {
        m_files[u"/a/report.pdf"_s] = QByteArray(300'000, 'A');
        m_files[u"/b/report.pdf"_s] = QByteArray(2'000, 'B');
        AttachmentDownloads store = downloads();

        qint64 lastReceived = 0;
        qint64 lastTotal = 0;
        const auto first = QCoro::waitFor(store.download(
            QUrl(url(u"/a/report.pdf"_s)), u"report.pdf"_s, [&](qint64 received, qint64 total) {
                lastReceived = received;
                lastTotal = total;
            }));
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(first.path, QDir(folder()).filePath(u"report.pdf"_s));
        QCOMPARE(lastReceived, 300'000);
        QCOMPARE(lastTotal, 300'000);
        QFile saved(first.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), m_files[u"/a/report.pdf"_s]);
        saved.close();

        const auto again = QCoro::waitFor(store.download(QUrl(url(u"/a/report.pdf"_s)), u"x"_s));
        QVERIFY(again.reused);
        QCOMPARE(again.path, first.path);
        QCOMPARE(requestsFor(u"/a/report.pdf"_s), 1);

        const auto other =
            QCoro::waitFor(store.download(QUrl(url(u"/b/report.pdf"_s)), u"report.pdf"_s));
        QVERIFY(other.ok() && !other.reused);
        QCOMPARE(other.path, QDir(folder()).filePath(u"report (1).pdf"_s));

        // A saved copy that is no longer what was downloaded is not reused.
        writeFile(first.path, "cut");
        const auto redone =
            QCoro::waitFor(store.download(QUrl(url(u"/a/report.pdf"_s)), u"report.pdf"_s));
        QVERIFY(redone.ok() && !redone.reused);
        QCOMPARE(requestsFor(u"/a/report.pdf"_s), 2);
        QCOMPARE(redone.path, QDir(folder()).filePath(u"report (2).pdf"_s));
    }

    // Pruning deletes the oldest downloads until the rest fit, skips those in use and forgets
    // what it deleted; files the index does not name (one being written) stay.
    void pruneOldestFirst_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QStringList>("inUse");
        QTest::addColumn<QStringList>("kept");
        // a (3000 bytes) is the oldest, then b (2000), then c (1000).
        QTest::newRow("within the bound")
            << 6000LL << QStringList{} << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("oldest goes") << 3500LL << QStringList{} << QStringList{u"b"_s, u"c"_s};
        QTest::newRow("in use stays") << 3500LL << QStringList{u"a"_s} << QStringList{u"a"_s};
        QTest::newRow("all in use")
            << 0LL << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("none fits") << 0LL << QStringList{} << QStringList{};
    }

    void pruneOldestFirst()
    {
        QFETCH(qint64, maxBytes);
        QFETCH(QStringList, inUse);
        QFETCH(QStringList, kept);
        AttachmentDownloads store = downloads();
        const QHash<QString, qint64> sizes{{u"a"_s, 3000}, {u"b"_s, 2000}, {u"c"_s, 1000}};
        QHash<QString, QString> paths;
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        for (const QString& name : {u"a"_s, u"b"_s, u"c"_s}) {
            m_files[u"/"_s + name] = QByteArray(sizes[name], 'x');
            const auto saved = QCoro::waitFor(store.download(QUrl(url(u"/"_s + name)), name));
            QVERIFY2(saved.ok(), qPrintable(saved.error));
            paths[name] = saved.path;
            QFile file(saved.path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(start.addSecs(sizes.size() - sizes[name] / 1000),
                                     QFileDevice::FileModificationTime));
        }
        const QString partial = QDir(folder()).filePath(u"d.ogg.a1b2c3"_s);
        writeFile(partial, QByteArray(9000, 'p'));

        QSet<QString> held;
        for (const QString& name : inUse)
            held.insert(paths[name]);
        store.prune(maxBytes, held);

        for (const QString& name : {u"a"_s, u"b"_s, u"c"_s}) {
            const bool keeps = kept.contains(name);
            QCOMPARE(QFileInfo::exists(paths[name]), keeps);
            QCOMPARE(store.reusablePath(QUrl(url(u"/"_s + name))).isEmpty(), !keeps);
        }
        QVERIFY(QFileInfo::exists(partial));
    }

    // A failed answer writes nothing under the name, and the error texts name the status.
    void failedDownloads()
    {
        QDir().mkpath(folder());
        AudioMessageState audio;
        audio.setDownloads(downloads());
        audio.setAudioUrl(url(u"/missing.mp3"_s));
        audio.setTitle(u"Voice message"_s);
        QSignalSpy audioSnacks(&audio, &AudioMessageState::snackRequested);
        QCoro::waitFor(audio.downloadAudio());
        QCOMPARE(lastSnack(audioSnacks).text,
                 u"Audio download failed: Exception: Server returned 404"_s);
        QVERIFY(!audio.downloading());

        FileMessageState file;
        file.setDownloads(downloads());
        QSignalSpy fileSnacks(&file, &FileMessageState::snackRequested);
        QCoro::waitFor(file.handleDownload(url(u"/missing.pdf"_s), u"a.pdf"_s, u"pdf"_s));
        QCOMPARE(lastSnack(fileSnacks).text,
                 u"Download failed: Exception: Download failed (404)"_s);
        QVERIFY(!file.saving());
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());

        QSignalSpy noApp(&file, &FileMessageState::noAppDialogRequested);
        QCoro::waitFor(file.handleOpen(url(u"/missing.pdf"_s), u"a.pdf"_s, u"pdf"_s, false));
        QCOMPARE(noApp.size(), 1);
        QCOMPARE(noApp.constFirst().value(0).toString(), u"pdf"_s);
        QVERIFY(m_opener.opened.isEmpty());
    }

    void cardsSaveAndOpen()
    {
        m_files[u"/voice"_s] = "ID3 not really audio";
        m_files[u"/doc.pdf"_s] = "%PDF-1.4\n%%EOF\n";
        m_files[u"/app.apk"_s] = "PK\x03\x04 package";
        const ServicesContext services(nullptr, nullptr, nullptr, &m_opener);

        AudioMessageState audio;
        audio.setServices(services);
        audio.setDownloads(downloads());
        audio.setAudioUrl(url(u"/voice"_s));
        QSignalSpy audioSnacks(&audio, &AudioMessageState::snackRequested);
        QCoro::waitFor(audio.downloadAudio());
        QCOMPARE(audioSnacks.constFirst().value(0).toString(), u"Downloading Voice Drop.mp3..."_s);
        const Snack saved = lastSnack(audioSnacks);
        QCOMPARE(saved.text, u"Saved: Voice_Drop.mp3"_s);
        QCOMPARE(saved.action, u"PLAY"_s);
        audio.openSaved(saved.path);
        QCOMPARE(m_opener.opened.size(), 1);
        QCOMPARE(m_opener.opened.constFirst().url, QUrl::fromLocalFile(saved.path));

        FileMessageState file;
        file.setServices(services);
        file.setDownloads(downloads());
        file.setUrl(url(u"/doc.pdf"_s));
        QSignalSpy fileSnacks(&file, &FileMessageState::snackRequested);
        QCoro::waitFor(file.handleOpen(file.fileUrl(), file.fileName(), file.extension(), false));
        QCOMPARE(fileSnacks.constFirst().value(0).toString(), u"Opening doc.pdf..."_s);
        QCOMPARE(m_opener.opened.size(), 2);
        QCOMPARE(m_opener.opened.constLast().url.fileName(), u"doc.pdf"_s);
        // SAVE after OPEN reuses the file.
        QCoro::waitFor(file.handleDownload(file.fileUrl(), file.fileName(), file.extension()));
        QCOMPARE(lastSnack(fileSnacks).text, u"Saved: doc.pdf"_s);
        QCOMPARE(requestsFor(u"/doc.pdf"_s), 1);

        // No program for the file: the no-app dialog.
        m_opener.answer = false;
        QSignalSpy noApp(&file, &FileMessageState::noAppDialogRequested);
        QCoro::waitFor(file.handleOpen(file.fileUrl(), file.fileName(), file.extension(), false));
        QCOMPARE(noApp.size(), 1);
        m_opener.answer = true;

        // INSTALL of a package: warned, shown in its folder only when asked.
        FileMessageState package;
        package.setServices(services);
        package.setDownloads(downloads());
        package.setUrl(url(u"/app.apk"_s));
        QVERIFY(package.installable());
        QSignalSpy packageSnacks(&package, &FileMessageState::snackRequested);
        QSignalSpy warning(&package, &FileMessageState::unsafeFileWarningRequested);
        const qsizetype openedBefore = m_opener.opened.size();
        QCoro::waitFor(package.handleOpen(package.fileUrl(), package.fileName(),
                                          package.extension(), package.installable()));
        QCOMPARE(packageSnacks.constFirst().value(0).toString(), u"Preparing APK..."_s);
        QCOMPARE(warning.size(), 1);
        QCOMPARE(m_opener.opened.size(), openedBefore);
        package.showInFolder(warning.constFirst().value(0).toString());
        QCOMPARE(m_opener.opened.constLast().url, QUrl::fromLocalFile(folder()));
    }

    void openAllowList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opens");
        QTest::newRow("pdf") << u"a.pdf"_s << QByteArray("%PDF-1.4\n") << true;
        QTest::newRow("png") << u"a.png"_s << QByteArray("\x89PNG\r\n\x1a\n", 8) << true;
        QTest::newRow("mp3") << u"a.mp3"_s << QByteArray("ID3") << true;
        QTest::newRow("mp4") << u"a.mp4"_s << QByteArray(12, '\0') << true;
        QTest::newRow("docx") << u"a.docx"_s << QByteArray("PK\x03\x04") << true;
        QTest::newRow("txt") << u"a.txt"_s << QByteArray("hello") << true;
        QTest::newRow("shell script")
            << u"run.sh"_s << QByteArray("#!/bin/sh\nrm -rf ~\n") << false;
        QTest::newRow("desktop entry")
            << u"x.desktop"_s << QByteArray("[Desktop Entry]\nExec=sh\n") << false;
        QTest::newRow("apk") << u"x.apk"_s << QByteArray("PK\x03\x04") << false;
        QTest::newRow("deb") << u"x.deb"_s << QByteArray("!<arch>\n") << false;
        QTest::newRow("windows program") << u"setup.exe"_s << QByteArray("MZ") << false;
        QTest::newRow("python") << u"a.py"_s << QByteArray("import os\n") << false;
        QTest::newRow("html") << u"page.html"_s << QByteArray("<html></html>") << false;
        QTest::newRow("svg") << u"a.svg"_s << QByteArray("<svg/>") << false;
        QTest::newRow("zip") << u"a.zip"_s << QByteArray("PK\x03\x04") << false;
        QTest::newRow("no extension") << u"README"_s << QByteArray("text") << false;
        QTest::newRow("program named as a picture") << u"photo.jpg"_s
                                                    << QByteArray("\x7f"
                                                                  "ELF\x02\x01\x01",
                                                                  7)
                                                    << false;
        QTest::newRow("script named as text")
            << u"notes.txt"_s << QByteArray("#!/bin/bash\necho hi\n") << false;
    }
    void openAllowList()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        const QString path = m_dir->filePath(name);
        writeFile(path, content);
        QCOMPARE(AttachmentOpener::isSafeToOpen(path), opens);
        m_opener.opened.clear();
        const auto outcome = AttachmentOpener::open(&m_opener, path);
        QCOMPARE(outcome == AttachmentOpener::Outcome::Opened, opens);
        QCOMPARE(m_opener.opened.size(), opens ? 1 : 0);
    }
};

void TestAttachmentCards::durationFormats()
{
    QFETCH(qint64, ms);
    QTEST(AudioMessageState::formatDuration(ms), "card");
    QTEST(ExoPlayerService::formatDuration(ms), "player");
}

QTEST_MAIN(TestAttachmentCards)
#include "tst_attachment_cards.moc"
