#include "features/files/file_chooser_folder.h"
#include "platform/preferences_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

// Where the file choosers open, in a home of the test's own: never the working directory.
class TestFileChooserFolder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    QString inHome(const QString& name) const { return QDir(m_home.path()).filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        // No user-dirs file: the standard folders are ~/Pictures, ~/Documents and ~/Music.
        qputenv("XDG_CONFIG_HOME", inHome(u".config"_s).toUtf8());
        QVERIFY(QDir(m_home.path()).mkpath(u"Pictures"_s));
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    void startFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pictures") << u"pictures"_s << u"Pictures"_s;
        // The standard folder does not exist: the home folder does.
        QTest::newRow("documents, missing") << u"documents"_s << QString();
        QTest::newRow("music, missing") << u"music"_s << QString();
    }

    void startFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        PreferencesStore preferences(inHome(u"prefs.ini"_s));
        preferences.remove(QString::fromLatin1(FileChooserFolder::LastFolderKey));
        FileChooserFolder folder;
        folder.setServices(ServicesContext(nullptr, &preferences));
        folder.setKind(kind);
        QCOMPARE(folder.folder(),
                 QUrl::fromLocalFile(expected.isEmpty() ? m_home.path() : inHome(expected)));
    }

    // The last choice wins over the kind, for every chooser, until its folder is gone.
    void lastChoiceIsRemembered()
    {
        PreferencesStore preferences(inHome(u"prefs.ini"_s));
        QVERIFY(QDir(m_home.path()).mkpath(u"Work/Scans"_s));
        FileChooserFolder first;
        first.setServices(ServicesContext(nullptr, &preferences));
        first.remember(QUrl::fromLocalFile(inHome(u"Work/Scans/page 1.png"_s)));
        first.remember(QUrl(u"https://example.com/remote.png"_s)); // not a local file: ignored

        FileChooserFolder other;
        other.setServices(ServicesContext(nullptr, &preferences));
        other.setKind(u"pictures"_s);
        QCOMPARE(other.folder(), QUrl::fromLocalFile(inHome(u"Work/Scans"_s)));

        QVERIFY(QDir(inHome(u"Work"_s)).removeRecursively());
        QCOMPARE(other.folder(), QUrl::fromLocalFile(inHome(u"Pictures"_s)));
    }
};

QTEST_GUILESS_MAIN(TestFileChooserFolder)
#include "tst_file_chooser_folder.moc"
