/*
 * Covers the path of a file from download to display: the rules that map a name to a cache folder,
 * body kind and icon, the readers for DOCX and ZIP content, the state object that runs them, the
 * downloader that fills the cache, and the QML page on top. Fixtures are written on the fly into
 * one temporary directory, and downloads come from a local fake server. Asynchronous work is
 * awaited through runTask, so the checks after it see the finished result. The page tests need the
 * shared TestApplication, which initTestCase sets up.
 */
#include "fake_http_server.h"
#include "features/files/file_previewer.h"
#include "features/files/file_viewer_rules.h"
#include "features/files/file_viewer_state.h"
#include "live_backend.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <quazip.h>
#include <quazipfile.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// A ZIP archive at path with these entries, in order.
bool writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& [name, bytes] : entries) {
        // An archive takes one open entry at a time, so each one is closed before the loop opens
        // the next.
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) ||
            file.write(bytes) != bytes.size())
            return false;
        file.close();
    }
    zip.close();
    // Closing writes the central directory at the end of the archive, so the error code is read
    // only after that step.
    return zip.getZipError() == 0;
}

// Runs a task without a result to its end. It is wrapped in a coroutine that yields true, which
// gives awaitResult a value to return. The inner task is passed as a parameter and not captured,
// so it lives in the coroutine frame and does not depend on the lambda object.
void runTask(QCoro::Task<void>&& task)
{
    test::awaitResult([](QCoro::Task<void> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
}

// A document.xml with runs split across a table, tabs and entities.
const QByteArray DocumentXml =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="x"><w:body>)"
    R"(<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:tab/><w:t xml:space="preserve"> world </w:t></w:r></w:p>)"
    R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell &lt;1&gt; &amp; &quot;2&quot; &#39;3&#39;</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
    R"(<w:p><w:r><w:t>   </w:t></w:r><w:r><w:t>Café
line</w:t></w:r></w:p></w:body></w:document>)";

} // namespace

// The functions share m_dir, so a file written by one is still there for the later ones. New
// fixtures need names of their own.
class TestFileViewer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built in initTestCase and not together with this object, because the static preparations
    // there have to come first.
    std::unique_ptr<test::TestApplication> m_app;

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points the writable locations of QStandardPaths at separate test folders. It
        // is switched on before the application exists, so the previews cached further down do not
        // end up in the real cache of the user.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void kinds_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("icon");
        QTest::newRow("upper-case pdf") << u"Report.PDF"_s << u"docs"_s << u"pdf"_s << u"pdf"_s;
        QTest::newRow("picture") << u"a.heic"_s << u"images"_s << u"image"_s << u"file"_s;
        QTest::newRow("video") << u"clip.webm"_s << u"videos"_s << u"video"_s << u"file"_s;
        QTest::newRow("audio") << u"song.flac"_s << u"audio"_s << u"audio"_s << u"file"_s;
        QTest::newRow("source") << u"main.kt"_s << u"others"_s << u"text"_s << u"file"_s;
        QTest::newRow("docx") << u"cv.docx"_s << u"docs"_s << u"docx"_s << u"doc"_s;
        // Same folder and icon as docx, but the body is "other": the three answers are
        // independent, and only docx has its text read.
        QTest::newRow("doc") << u"old.doc"_s << u"docs"_s << u"other"_s << u"doc"_s;
        QTest::newRow("xlsx") << u"t.xlsx"_s << u"docs"_s << u"other"_s << u"table"_s;
        QTest::newRow("zip") << u"b.zip"_s << u"others"_s << u"zip"_s << u"archive"_s;
        QTest::newRow("rar") << u"b.rar"_s << u"others"_s << u"other"_s << u"archive"_s;
        QTest::newRow("apk") << u"app.apk"_s << u"others"_s << u"other"_s << u"android"_s;
        QTest::newRow("markdown") << u"README.markdown"_s << u"others"_s << u"markdown"_s
                                  << u"file"_s;
        QTest::newRow("no extension") << u"Makefile"_s << u"others"_s << u"other"_s << u"file"_s;
        // Unlike doc and xlsx, ppt is not among the document types here and falls back to the
        // general folder, body and icon.
        QTest::newRow("ppt") << u"deck.ppt"_s << u"others"_s << u"other"_s << u"file"_s;
    }

    void kinds()
    {
        // The folder rule takes the whole file name, the other two take the extension, which
        // extensionOf has to deliver in a form that matches "Report.PDF" as well. QTEST compares
        // each result with the column of the given name.
        QFETCH(QString, fileName);
        const QString extension = FileViewerRules::extensionOf(fileName);
        QTEST(FileViewerRules::cacheFolderFor(fileName), "folder");
        QTEST(FileViewerRules::bodyKind(extension), "body");
        QTEST(FileViewerRules::iconFor(extension), "icon");
    }

    void docxText()
    {
        // Each w:t becomes a trimmed line of its own, even inside one paragraph: "Hello" and "
        // world " share a w:p yet give two lines. The run of three spaces vanishes, entities are
        // decoded, and the line break inside the last run is kept.
        QCOMPARE(FileViewerRules::docxTextFromXml(QString::fromUtf8(DocumentXml)),
                 u"Hello\nworld\nCell <1> & \"2\" '3'\nCafé\nline"_s);

        QVERIFY(writeZip(path(u"doc.docx"_s), {{u"[Content_Types].xml"_s, "<Types/>"},
                                               {u"word/document.xml"_s, DocumentXml}}));
        const auto text = FileViewerRules::readDocxText(path(u"doc.docx"_s));
        // The result is a variant: index 0 holds text to show, index 1 means that reading failed.
        QCOMPARE(text.index(), 0u);
        QVERIFY(std::get<0>(text).startsWith(u"Hello\nworld"_s));

        QVERIFY(writeZip(path(u"empty.docx"_s), {{u"word/other.xml"_s, "<x/>"}}));
        const auto missing = FileViewerRules::readDocxText(path(u"empty.docx"_s));
        // A readable archive without word/document.xml still answers at index 0, with a sentence
        // to show in place of the text.
        QCOMPARE(std::get<0>(missing), u"This DOCX file could not be parsed."_s);

        // The bytes ff fe are not valid UTF-8, so this archive opens and has the right entry but
        // still ends as an error at index 1.
        QVERIFY(writeZip(path(u"bad.docx"_s), {{u"word/document.xml"_s, "<w:t>\xff\xfe</w:t>"}}));
        QCOMPARE(FileViewerRules::readDocxText(path(u"bad.docx"_s)).index(), 1u);

        QFile notZip(path(u"plain.docx"_s));
        QVERIFY(notZip.open(QIODevice::WriteOnly));
        notZip.write("not an archive");
        notZip.close();
        QCOMPARE(FileViewerRules::readDocxText(path(u"plain.docx"_s)).index(), 1u);
    }

    // The page's state reads each body kind off the UI thread.
    void stateReadsBodies()
    {
        QVERIFY(writeZip(path(u"bundle.zip"_s),
                         {{u"z/last.txt"_s, "1"}, {u"a/first.txt"_s, "2"}, {u"m.md"_s, "3"}}));
        FileViewerState state;
        state.setFilePath(path(u"bundle.zip"_s));
        state.setFileName(u"bundle.zip"_s);
        runTask(state.reloadTask());
        QVERIFY(!state.loading());
        // The list follows the order in the archive. Sorted names would put a/first.txt ahead of
        // z/last.txt and fail here.
        QCOMPARE(state.entries(), (QStringList{u"z/last.txt"_s, u"a/first.txt"_s, u"m.md"_s}));

        QFile text(path(u"notes.md"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("# Title\n\nSome *text*.");
        text.close();
        // The same state object goes on to the next file, so a reload has to replace what the
        // earlier one left behind.
        state.setFilePath(text.fileName());
        state.setFileName(u"notes.md"_s);
        QCOMPARE(state.bodyKind(), u"markdown"_s);
        runTask(state.reloadTask());
        QCOMPARE(state.text(), u"# Title\n\nSome *text*."_s);
        QVERIFY(state.error().isEmpty());

        state.setFilePath(path(u"gone.txt"_s));
        state.setFileName(u"gone.txt"_s);
        runTask(state.reloadTask());
        QVERIFY(!state.error().isEmpty());
    }

    // The viewers get the file as a URL that names it whole, "#" and "%" included.
    void fileUrlKeepsTheWholeName()
    {
        FileViewerState state;
        QCOMPARE(state.fileUrl(), QUrl());
        const QString file = path(u"report #3 100%.pdf"_s);
        state.setFilePath(file);
        QVERIFY(state.fileUrl().isLocalFile());
        QCOMPARE(state.fileUrl().toLocalFile(), file);
        // The round trip through a string shows that both characters are encoded. An unencoded "#"
        // would begin a fragment and cut the path after "report ".
        QCOMPARE(QUrl(state.fileUrl().toString()).toLocalFile(), file);
    }

    // The fetched copy lands in the kind folder of the preview cache under its safe name and
    // replaces an earlier one; a failed fetch writes nothing.
    void previewCachesTheFile()
    {
        // The counter gives each reply its own body, "body 1", "body 2" and so on, which tells the
        // checks below which request a cached file came from.
        test::FakeHttpServer server([n = 0](const test::FakeHttpServer::Request&) mutable {
            return test::FakeHttpServer::Reply{200, "body " + QByteArray::number(++n), 0,
                                               "application/pdf"};
        });
        FilePreviewer previewer;
        QSignalSpy ready(&previewer, &FilePreviewer::ready);
        QSignalSpy failed(&previewer, &FilePreviewer::failed);
        for (int i = 0; i < 2; ++i)
            runTask(previewer.previewTask(server.origin() + u"/r"_s, u"q:report.pdf"_s));
        QCOMPARE(ready.count(), 2);
        const QString cached = ready.last().at(0).toString();
        // The user's own cache folder, readable by the owner only.
        const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        // The extension selects the docs folder, and the colon in "q:report.pdf" is replaced by an
        // underscore.
        QCOMPARE(cached, cache.filePath(u"korvantis_cache/docs/q_report.pdf"_s));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Both folder levels and the file are checked one by one, and none may have a group or
        // other bit set.
        for (const QString& path : {cache.filePath(u"korvantis_cache"_s),
                                    cache.filePath(u"korvantis_cache/docs"_s), cached})
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
        QCOMPARE(ready.last().at(1).toString(), u"q_report.pdf"_s);
        QFile file(cached);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "body 2");

        // Without a name the file is called "document". This is a successful fetch too, so it adds
        // to ready and not to failed.
        runTask(previewer.previewTask(server.origin() + u"/r"_s, QString()));
        QCOMPARE(ready.last().at(1).toString(), u"document"_s);

        runTask(previewer.previewTask(QString(), u"x.pdf"_s));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), u"Preview error: Invalid download URL"_s);

        // A body over the limit fails and keeps the earlier copy.
        previewer.setMaxBytes(3);
        // A body such as "body 4" has 6 bytes, twice the limit of 3.
        runTask(previewer.previewTask(server.origin() + u"/r"_s, u"q:report.pdf"_s));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.last().first().toString(),
                 u"Preview error: The file is larger than 3 bytes"_s);
        QVERIFY(file.seek(0));
        QCOMPARE(file.readAll(), "body 2");
    }

    // A cache folder left readable by others (an older build made it so) is closed again.
    void cacheFolderIsTightened()
    {
        const QString folder = FileViewerRules::cacheDirectoryFor(u"a.png"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        QCOMPARE(FileViewerRules::ensureCacheDirectory(u"a.png"_s), folder);
        // The hex digits of these flags stand for owner, user, group and other, from high to low.
        // Masking out 0x7700 leaves the group and other bits, and they must all be clear.
        QCOMPARE(QFileInfo(folder).permissions() & ~QFileDevice::Permissions(0x7700),
                 QFileDevice::Permissions());
    }

    // Whatever a file holds, the previews read a bounded part of it and say so: a sparse 2 GB
    // text file (cut inside a character), a DOCX whose document.xml inflates far beyond what is
    // read, an archive with more entries than are listed.
    void largeFilesAreReadInPart()
    {
        QFile text(path(u"huge.txt"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The letter é takes two bytes, and the first of them is the last byte within the limit.
        // The reader has to drop that half character, which is why the text ends up one short of
        // MaxTextBytes and without an error.
        QVERIFY(text.write(QByteArray(FileViewerRules::MaxTextBytes - 1, 'a') + "\xc3\xa9") > 0);
        QVERIFY(text.resize(2LL * 1024 * 1024 * 1024));
        text.close();
        FileViewerState state;
        state.setFilePath(text.fileName());
        state.setFileName(u"huge.txt"_s);
        runTask(state.reloadTask());
        QVERIFY(state.error().isEmpty());
        QCOMPARE(state.text().size(), FileViewerRules::MaxTextBytes - 1);
        QCOMPARE(state.notice(), u"Showing the first 1 MB"_s);

        const QByteArray run = "<w:r><w:t>word</w:t></w:r>";
        // One run is 26 bytes long, and twice as many are written as fit into MaxDocxXmlBytes, so
        // the XML is about double of what gets read.
        const qsizetype runs = FileViewerRules::MaxDocxXmlBytes / run.size() * 2;
        QVERIFY(writeZip(path(u"bomb.docx"_s),
                         {{u"word/document.xml"_s, "<w:document><w:body>" + run.repeated(runs)}}));
        QString notice;
        const auto docx = FileViewerRules::readDocxText(path(u"bomb.docx"_s), &notice);
        QCOMPARE(docx.index(), 0u);
        const qsizetype lines = std::get<0>(docx).count(u'\n') + 1;
        // Each run gives one line. Since about half of the XML is read, the count lies just under
        // runs / 2, and the lower bound leaves room for where exactly the reader stops.
        QVERIFY(lines > runs / 3 && lines < runs / 2 + 1);
        QCOMPARE(notice, u"Showing the start of the document"_s);

        QList<std::pair<QString, QByteArray>> entries;
        // The "<=" is intended: it writes one entry more than the limit, the smallest archive that
        // has to be cut.
        for (int i = 0; i <= FileViewerRules::MaxZipEntries; ++i)
            entries.append({u"e%1"_s.arg(i), QByteArray()});
        QVERIFY(writeZip(path(u"many.zip"_s), entries));
        notice.clear();
        const auto listed = FileViewerRules::readZipContents(path(u"many.zip"_s), &notice);
        QCOMPARE(std::get<QStringList>(listed).size(), FileViewerRules::MaxZipEntries);
        QCOMPARE(notice, u"Showing the first 10000 entries"_s);

        // Small files are whole and say nothing.
        notice.clear();
        QVERIFY(writeZip(path(u"two.zip"_s), {{u"a"_s, "1"}, {u"b"_s, "2"}}));
        QCOMPARE(
            std::get<QStringList>(FileViewerRules::readZipContents(path(u"two.zip"_s), &notice)),
            (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(notice.isEmpty());
    }

    // The page renders a small PDF, a broken one as the failure panel, and an unknown type as
    // the external-open panel with the icon of its extension.
    void pageBodies()
    {
        {
            // The inner block matters: the painter is destroyed before the writer, and only then
            // is the PDF complete on disk for the page to open.
            QPdfWriter writer(path(u"one.pdf"_s));
            QPainter painter(&writer);
            painter.drawText(QPointF(100, 100), u"Hello PDF"_s);
        }
        QFile broken(path(u"broken.pdf"_s));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("%PDF-1.4 truncated");
        broken.close();

        // Builds a page for one file. The scene is returned as a pointer because it has to stay
        // alive while its items are polled. Passing both strings to one arg call fills the markers
        // in a single pass, so a "%2" inside the path is not replaced.
        const auto scene = [&](const QString& file, const QString& name) {
            return std::make_unique<test::QmlScene>(
                u"FileViewerScreen { services: sceneServices; anchors.fill: parent; filePath: \"%1\"; fileName: \"%2\" }"_s
                    .arg(file, name)
                    .toUtf8());
        };
        const auto pdf = scene(path(u"one.pdf"_s), u"one.pdf"_s);
        // The document loads asynchronously, so the item is looked up again on each try. The null
        // check comes first because the item may not exist yet.
        QTRY_VERIFY(test::findItem(pdf->root(), u"fileViewerPdf"_s) &&
                    test::findItem(pdf->root(), u"fileViewerPdf"_s)->isVisible());

        const auto failed = scene(path(u"broken.pdf"_s), u"broken.pdf"_s);
        QTRY_VERIFY(test::findItem(failed->root(), u"fileViewerPdfFailed"_s) &&
                    test::findItem(failed->root(), u"fileViewerPdfFailed"_s)->isVisible());

        // No app.apk is written to the directory: the panel and its icon appear without the file
        // being there.
        const auto other = scene(path(u"app.apk"_s), u"app.apk"_s);
        QQuickItem* icon = nullptr;
        // The assignment inside the condition keeps the item found by the last try. The extra
        // parentheses mark it as intended.
        QTRY_VERIFY((icon = test::findItem(other->root(), u"fileViewerExternalIcon"_s)));
        QCOMPARE(icon->property("name").toString(), u"android"_s);

        const auto notice = scene(path(u"v.mov"_s), u"v.mov"_s);
        QQuickItem* label = nullptr;
        QTRY_VERIFY((label = test::findItem(notice->root(), u"fileViewerNotice"_s)));
        QCOMPARE(label->property("text").toString(),
                 u"Video player integration can be enabled next."_s);
    }
};

// Painting text and showing QML scenes need a GUI application object, so the guiless variant would
// not do here.
QTEST_MAIN(TestFileViewer)
#include "tst_file_viewer.moc"
