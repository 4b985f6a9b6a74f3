/*
 * Writes drafts through one store, lets it go, and opens new stores on the same folder, so what
 * they return must have come from disk. The first test follows two accounts through saving, a
 * restart and one account's sign-out. The second puts damaged and misnamed files beside a good
 * one. Each test has its own temporary folder, which is removed with the test.
 */
#include "features/chat/composer/composer_drafts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;

// Drafts on disk: each account's in its own owner-only file, back after a restart, never
// another account's, gone with the account's sign-out.
class TstComposerDrafts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void draftsOutliveTheProcessPerAccount()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(u"drafts"_s);
        const DraftKey chat{u"ava"_s, u"community-1"_s};
        // The third part sets a thread's draft apart from the chat's, though account and community
        // are the same.
        const DraftKey thread{u"ava"_s, u"community-1"_s, u"message-9"_s};
        const DraftKey mini{u"ava"_s, u"mini:ben"_s};
        const DraftKey bens{u"ben"_s, u"community-1"_s};
        const QVariantMap target{{u"id"_s, u"m1"_s}, {u"message_text"_s, u"hi"_s}};
        {
            // The block ends this store before the folder is read, as the end of the process
            // would.
            ComposerDrafts drafts(folder);
            drafts.keep(chat, {u"half a line"_s, target});
            drafts.keep(thread, {u"in the thread"_s, {}});
            drafts.keep(mini, {u"to ben"_s, {}});
            drafts.keep(bens, {u"ben's own"_s, {}});
            drafts.keep(mini, {}); // cleared: nothing kept
        }
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        // Ava's drafts share one file and Ben's has the other.
        QCOMPARE(files.size(), 2);
        for (const QFileInfo& file : files) {
            // Neither the group nor others may read or write a draft file.
            QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                           QFile::WriteOther),
                     QFile::Permissions());
            // The file names must not give away whose drafts they hold.
            QVERIFY(!file.fileName().contains(u"ava"_s) && !file.fileName().contains(u"ben"_s));
        }

        ComposerDrafts restarted(folder);
        QCOMPARE(restarted.draft(chat).text, u"half a line"_s);
        QCOMPARE(restarted.draft(chat).replyingTo, target);
        QCOMPARE(restarted.draft(thread).text, u"in the thread"_s);
        QVERIFY(restarted.draft(mini).isEmpty());
        QCOMPARE(restarted.draft(bens).text, u"ben's own"_s);
        // An account that never kept anything gets an empty draft, not another account's for the
        // same community.
        QVERIFY(restarted.draft({u"cleo"_s, u"community-1"_s}).isEmpty());

        restarted.forgetAccount(u"ava"_s);
        QVERIFY(restarted.draft(chat).isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        // A fresh store is opened for each check, so the result shows the files and not what
        // "restarted" still holds in memory.
        QCOMPARE(ComposerDrafts(folder).draft(bens).text, u"ben's own"_s);
        QVERIFY(ComposerDrafts(folder).draft(thread).isEmpty());
    }

    // A file that is torn, foreign or renamed gives nothing, and costs no other account's.
    void aBadFileLosesNothingElse()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const DraftKey bens{u"ben"_s, u"community-1"_s};
        ComposerDrafts(dir.path()).keep(bens, {u"kept"_s, {}});
        // Only one draft has been kept, so the first file is Ben's, whatever its name.
        const QString bensFile = QDir(dir.path()).entryInfoList(QDir::Files).first().filePath();
        QFile bensCopy(bensFile);
        QVERIFY(bensCopy.open(QIODevice::ReadOnly));
        const QByteArray bensBytes = bensCopy.readAll();
        const auto writeFile = [&](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // Half of the bytes, as if writing had stopped midway.
        writeFile(u"torn.json"_s, bensBytes.left(bensBytes.size() / 2));
        // Ben's file under another name claims to be his: not read as anyone's.
        QByteArray claimed = bensBytes;
        // The changed text is what the draft below would show if the misnamed file were taken for
        // Ben's.
        claimed.replace("kept", "planted");
        writeFile(u"planted.json"_s, claimed);

        ComposerDrafts drafts(dir.path());
        QCOMPARE(drafts.draft(bens).text, u"kept"_s);
    }
};

QTEST_GUILESS_MAIN(TstComposerDrafts)
#include "tst_composer_drafts.moc"
