// The files of a drop: kinds and icons, the per-drop limits of a pick, and the picked list.

#include "features/creation/drop_file_rules.h"
#include "features/creation/drop_files.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace korvantis;
using dropfiles::Kind;

namespace {

// Numbering starts at 1: the pattern /p/%1.jpg with a count of 3 gives /p/1.jpg, /p/2.jpg and
// /p/3.jpg.
QStringList names(const QString& pattern, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(pattern.arg(i));
    return list;
}

// Reads one role from every row, in row order, so an index into the result is also a row number in
// the list.
QStringList column(DropFilesState& state, const char* role)
{
    QStringList values;
    for (int i = 0; i < state.files()->count(); ++i)
        values.append(state.files()->get(i).value(QString::fromLatin1(role)).toString());
    return values;
}

} // namespace

// The first two tests call the rule functions directly with table data. pickedList then goes
// through DropFilesState, where the same limits apply to what earlier picks left in the list.
class TestDropFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindsAndIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("icon");
        // Kind and icon are checked separately because they don't follow each other: pdf, zip and
        // docx files are all documents, yet have different icons. Capitals in the extension must
        // make no difference.
        QTest::newRow("pdf in capitals") << u"/d/REPORT.PDF"_s << u"document"_s << u"pdf"_s;
        QTest::newRow("mp3 is a document") << u"/d/song.mp3"_s << u"document"_s << u"file"_s;
        QTest::newRow("mp4") << u"/d/clip.mp4"_s << u"video"_s << u"file"_s;
        QTest::newRow("MOV") << u"/d/clip.MOV"_s << u"video"_s << u"file"_s;
        QTest::newRow("jpeg") << u"/d/a.jpeg"_s << u"image"_s << u"file"_s;
        QTest::newRow("png") << u"/d/a.PNG"_s << u"image"_s << u"file"_s;
        QTest::newRow("rar") << u"/d/a.rar"_s << u"document"_s << u"archive"_s;
        QTest::newRow("zip") << u"/d/a.zip"_s << u"document"_s << u"archive"_s;
        QTest::newRow("apk") << u"/d/a.apk"_s << u"document"_s << u"android"_s;
        QTest::newRow("docx") << u"/d/a.docx"_s << u"document"_s << u"text"_s;
        QTest::newRow("xls") << u"/d/a.xls"_s << u"document"_s << u"table"_s;
        QTest::newRow("no extension") << u"/d/README"_s << u"document"_s << u"file"_s;
    }
    void kindsAndIcons()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, icon);
        QCOMPARE(dropfiles::kindName(dropfiles::kindOf(name)), kind);
        // kindOf gets the whole path, while iconOf gets only the part after the last slash, so
        // /d/a.zip is passed as a.zip.
        QCOMPARE(dropfiles::iconOf(name.section(u'/', -1)), icon);
    }

    void pickLimits_data()
    {
        // The held column lists the kinds already in the drop, which use up room before the pick
        // is looked at. Kept paths must come out in pick order, and refusals has one message for
        // each refused file.
        QTest::addColumn<QList<Kind>>("held");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("refusals");
        const QString images = u"Maximum 10 images allowed per drop"_s;
        const QString videos = u"Maximum 3 videos allowed per drop"_s;
        QTest::newRow("12 pictures keep the first 10")
            << QList<Kind>() << names(u"/p/%1.jpg"_s, 12) << names(u"/p/%1.jpg"_s, 10)
            << QStringList{images, images};
        // One picture and one video still fit (9 + 1 = 10 and 2 + 1 = 3), so the second of each is
        // refused.
        QTest::newRow("9 pictures and 2 videos held")
            << (QList<Kind>(9, Kind::Image) << Kind::Video << Kind::Video)
            << QStringList{u"/a.png"_s, u"/b.png"_s, u"/a.mp4"_s, u"/b.mp4"_s}
            << QStringList{u"/a.png"_s, u"/a.mp4"_s} << QStringList{images, videos};
        QTest::newRow("20 documents") << QList<Kind>() << names(u"/d/%1.pdf"_s, 20)
                                      << names(u"/d/%1.pdf"_s, 20) << QStringList();
        // The zip sits between two refused files and is still kept, so a refusal must not end the
        // pick.
        QTest::newRow("documents are not counted against a full drop")
            << (QList<Kind>(10, Kind::Image) << Kind::Video << Kind::Video << Kind::Video)
            << QStringList{u"/x.jpg"_s, u"/y.zip"_s, u"/z.webm"_s} << QStringList{u"/y.zip"_s}
            << QStringList{images, videos};
        // A blank path is no file, so it produces neither a kept entry nor a message. The same
        // path given twice stays twice.
        QTest::newRow("blank paths skipped silently, duplicates kept")
            << QList<Kind>() << QStringList{u""_s, u"  "_s, u"/a.pdf"_s, u"/a.pdf"_s}
            << QStringList{u"/a.pdf"_s, u"/a.pdf"_s} << QStringList();
    }
    void pickLimits()
    {
        QFETCH(QList<Kind>, held);
        QFETCH(QStringList, picked);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, refusals);
        const dropfiles::PickOutcome outcome = dropfiles::applyPick(held, picked);
        QCOMPARE(outcome.kept, kept);
        QCOMPARE(outcome.refusals, refusals);
    }

    // The list counts what it holds across picks; a refusal is signalled per file; removal
    // renumbers the rest and is blocked while dropping; titles stay with their file.
    void pickedList()
    {
        DropFilesState state;
        QSignalSpy refused(&state, &DropFilesState::refused);
        QVariantList first;
        for (const QString& path : names(u"/p/%1.jpg"_s, 9))
            first.append(QUrl::fromLocalFile(path));
        // This pick is made of file URLs and the next one of plain path strings; addPicked has to
        // accept both forms.
        state.addPicked(first);
        // With 9 pictures held, x.jpg is the tenth and y.jpg is refused. The report isn't counted
        // as a picture, so the list ends at 9 + 1 + 1 = 11 rows.
        state.addPicked({u"/p/x.jpg"_s, u"/p/y.jpg"_s, u"/d/report.pdf"_s});
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.constFirst().constFirst(), u"Maximum 10 images allowed per drop"_s);
        QCOMPARE(state.files()->count(), 11);
        // Skips the first eight rows, leaving the last picture of the first pick and the two files
        // kept from the second.
        QCOMPARE(column(state, "filename").mid(8),
                 (QStringList{u"9.jpg"_s, u"x.jpg"_s, u"report.pdf"_s}));
        QCOMPARE(column(state, "kind").constLast(), u"document"_s);
        QCOMPARE(column(state, "iconName").constLast(), u"pdf"_s);

        // Row 10 is the report. After remove(0) it becomes row 9, and the comparison below checks
        // that its title moved with it.
        state.setTitle(10, u"The report"_s);
        // The flag is set through the property system, by name. While it is true, remove must
        // leave all 11 rows in place.
        state.setProperty("dropping", true);
        state.remove(0);
        QCOMPARE(state.files()->count(), 11);
        state.setProperty("dropping", false);
        state.remove(0);
        QCOMPARE(state.files()->count(), 10);
        const QVariantList files = state.pickedFiles();
        // Whole maps are compared, so an additional key in a picked file's entry would fail here
        // too.
        QCOMPARE(files.constLast().toMap(), (QVariantMap{{u"path"_s, u"/d/report.pdf"_s},
                                                         {u"filename"_s, u"report.pdf"_s},
                                                         {u"title"_s, u"The report"_s}}));
        // One picture left room for after the removal.
        state.addPicked({u"/p/z.jpg"_s});
        // The removal left 9 pictures, so z.jpg is the tenth and is accepted. The refusal count is
        // still the 1 from the second pick.
        QCOMPARE(refused.size(), 1);
        QCOMPARE(state.files()->count(), 11);
    }
};

QTEST_MAIN(TestDropFiles)
#include "tst_drop_files.moc"
