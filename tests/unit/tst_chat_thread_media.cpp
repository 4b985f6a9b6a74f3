/*
 * Exercises the chat's thread, report, pin and attachment rules without building any screen. The
 * rules that depend only on their arguments are called directly, with message rows given as
 * QVariantMap. Stateful objects are created anew inside each test, so no draft, reason or snack
 * carries over from one to the next. Slots ending in `_data` fill the table for the slot of the
 * same name, which Qt Test then runs once per row; each QFETCH must match its column in name and
 * type. Downloads are coroutines, and QCoro::waitFor spins an event loop until they end, so their
 * results can be checked in straight-line code.
 */
#include "fake_http_server.h"
#include "fake_url_opener.h"
#include "features/chat/attachments/chat_media_actions.h"
#include "features/chat/screen/message_report.h"
#include "features/chat/threads/chat_thread.h"
#include "features/files/attachment_download.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

// The rules of threads, report labels and what a tapped media message opens, and the media save
// against a local HTTP server.
class TstChatThreadMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other slots, so standard path lookups already point at
    // test locations when the first object is made and the user's real data stays untouched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void adminOnlyRule_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<bool>("adminOnly");
        const QVariantMap metaTrue{{u"thread_admin_only"_s, true}};
        QTest::newRow("row true") << QVariantMap{{u"thread_admin_only"_s, true}} << true;
        QTest::newRow("missing") << QVariantMap{} << false;
        // An explicit false is an answer, not a gap: the metadata is consulted only when the row
        // has no value of its own.
        QTest::newRow("row false beats metadata")
            << QVariantMap{{u"thread_admin_only"_s, false}, {u"attachment_metadata"_s, metaTrue}}
            << false;
        // A null counts as missing, unlike false above, so the lookup goes on to the metadata and
        // finds true there.
        QTest::newRow("row null: metadata") << QVariantMap{{u"thread_admin_only"_s, QVariant()},
                                                           {u"attachment_metadata"_s, metaTrue}}
                                            << true;
        // The metadata may arrive as an already parsed map or as JSON text, and both must give the
        // same answer.
        QTest::newRow("metadata as JSON text")
            << QVariantMap{{u"attachment_metadata"_s, u"{\"thread_admin_only\": true}"_s}} << true;
        // QVariant's toBool() would turn the text "true" into true, so the rule has to check the
        // value's type before it reads it.
        QTest::newRow("text is not the boolean")
            << QVariantMap{{u"thread_admin_only"_s, u"true"_s}} << false;
    }
    void adminOnlyRule()
    {
        QFETCH(QVariantMap, row);
        QFETCH(bool, adminOnly);
        QCOMPARE(threadAdminOnly(row), adminOnly);
    }

    void whoComments_data()
    {
        QTest::addColumn<bool>("adminOnly");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("open, member") << false << u"member"_s << true;
        // In an open thread the role plays no part, so even a missing one may comment.
        QTest::newRow("open, no role") << false << QString() << true;
        QTest::newRow("admins, member") << true << u"member"_s << false;
        QTest::newRow("admins, no role") << true << QString() << false;
        QTest::newRow("admins, admin") << true << u"admin"_s << true;
        QTest::newRow("admins, owner") << true << u"owner"_s << true;
        // Roles are compared exactly, case included; a spelling that isn't known gets no more
        // rights than a member.
        QTest::newRow("admins, Admin is not a role") << true << u"Admin"_s << false;
    }
    void whoComments()
    {
        QFETCH(bool, adminOnly);
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        QCOMPARE(canCommentInThread(adminOnly, role), allowed);
    }

    void header_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("title");
        const QVariantMap meta{{u"thumbnail_url"_s, u"https://h.test/meta.jpg"_s},
                               {u"external_title"_s, u"Clip title"_s},
                               {u"filename"_s, u"clip.mp4"_s}};
        // The row's own thumbnail and text win over its media_url and over the metadata, and both
        // lose their surrounding spaces.
        QTest::newRow("row values")
            << QVariantMap{{u"thumbnail_url"_s, u" https://h.test/t.jpg "_s},
                           {u"media_url"_s, u"https://h.test/m.jpg"_s},
                           {u"message_text"_s, u" Hello "_s},
                           {u"attachment_metadata"_s, meta}}
            << u"https://h.test/t.jpg"_s << u"Hello"_s;
        // The order is not simply row before metadata: the metadata's thumbnail still comes ahead
        // of the row's media_url, which is the last resort for the picture. For the title,
        // external_title comes ahead of filename.
        QTest::newRow("metadata next") << QVariantMap{{u"media_url"_s, u"https://h.test/m.jpg"_s},
                                                      {u"attachment_metadata"_s, meta}}
                                       << u"https://h.test/meta.jpg"_s << u"Clip title"_s;
        QTest::newRow("file name, media url")
            << QVariantMap{{u"media_url"_s, u"https://h.test/m.jpg"_s},
                           {u"attachment_metadata"_s, QVariantMap{{u"filename"_s, u"a.pdf"_s}}}}
            << u"https://h.test/m.jpg"_s << u"a.pdf"_s;
        QTest::newRow("nothing") << QVariantMap{} << QString() << u"Moment Drop"_s;
        // A present empty text wins; the drawer shows it as "Drop Moment".
        QTest::newRow("empty text")
            << QVariantMap{{u"message_text"_s, u""_s}} << QString() << QString();
    }
    void header()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, picture);
        QFETCH(QString, title);
        QCOMPARE(threadHeaderPicture(row), picture);
        QCOMPARE(threadHeaderTitle(row), title);

        ChatThread thread;
        thread.setServices({});
        // Added only after the two direct checks, because open() refuses a row without an id.
        row.insert(u"id"_s, u"m1"_s);
        QVERIFY(thread.open(row));
        // Only an empty title is replaced here. The "nothing" row keeps "Moment Drop" from
        // threadHeaderTitle(), while the "empty text" row becomes "Drop Moment".
        QCOMPARE(thread.headerTitle(), title.isEmpty() ? u"Drop Moment"_s : title);
    }

    // The answered comment's author goes into reply_to_username ("" without a username) while
    // the banner falls back to "Member".
    void replyToUsername_data()
    {
        QTest::addColumn<QVariantMap>("comment");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("banner");
        QTest::newRow("named") << QVariantMap{{u"profiles"_s,
                                               QVariantMap{{u"username"_s, u"ben"_s}}}}
                               << u"ben"_s << u"Replying to @ben"_s;
        // The profile is there but its username is null, which must end the same way as having no
        // profile at all. QString compares null and empty as equal, so this check accepts either
        // as the stored value.
        QTest::newRow("no username")
            << QVariantMap{{u"profiles"_s, QVariantMap{{u"username"_s, QVariant()}}}} << QString()
            << u"Replying to @Member"_s;
        QTest::newRow("no profile")
            << QVariantMap{{u"profiles"_s, QVariant()}} << QString() << u"Replying to @Member"_s;
    }
    void replyToUsername()
    {
        QFETCH(QVariantMap, comment);
        QFETCH(QString, stored);
        QFETCH(QString, banner);
        QCOMPARE(threadAuthorUsername(comment), stored);
        ChatThread thread;
        thread.setServices({});
        QVERIFY(thread.open({{u"id"_s, u"m1"_s}}));
        QVERIFY(thread.replyBanner().isEmpty());
        thread.setReplyTarget(comment);
        QCOMPARE(thread.replyBanner(), banner);
        thread.clearReplyTarget();
        QVERIFY(thread.replyBanner().isEmpty());
    }

    // A row without an id opens nothing; spaces alone post nothing.
    void nothingToOpenOrPost()
    {
        ChatThread thread;
        thread.setServices({});
        QSignalSpy opened(&thread, &ChatThread::opened);
        // The refusal shows in two ways, the false result and the absent opened signal, so
        // listeners never see a thread that has no id.
        QVERIFY(!thread.open({{u"id"_s, u""_s}}));
        QCOMPARE(opened.size(), 0);
        // A numeric id is accepted and kept as text: 42 becomes "42".
        QVERIFY(thread.open({{u"id"_s, 42}}));
        QCOMPARE(thread.messageId(), u"42"_s);
        QVERIFY(!thread.postText(u"   "_s));
        QVERIFY(isPictureComment(u"https://h.test/x.gif"_s));
        QVERIFY(isPictureComment(u"http://h.test/x"_s));
        QVERIFY(!isPictureComment(u" https://h.test/x.gif"_s));
        QVERIFY(!isPictureComment(u"see https://h.test"_s));
    }

    void reportLabels()
    {
        // The order matters as well as the codes, since the first one is the reason a new report
        // starts with.
        QCOMPARE(MessageReport::reasons(),
                 QStringList({u"harassment"_s, u"spam"_s, u"hate_speech"_s, u"misinformation"_s,
                              u"other"_s}));
        QStringList labels;
        for (const QString& code : MessageReport::reasons())
            labels << reportReasonLabel(code);
        QCOMPARE(labels, QStringList({u"HARASSMENT"_s, u"SPAM"_s, u"HATE SPEECH"_s,
                                      u"MISINFORMATION"_s, u"OTHER"_s}));
        MessageReport report;
        QCOMPARE(report.reason(), u"harassment"_s);
        report.setReason(u"spam"_s);
        // An unknown code is ignored and the earlier choice stays, so the reason is always one of
        // the listed codes.
        report.setReason(u"not a reason"_s);
        QCOMPARE(report.reason(), u"spam"_s);
        // Opening for another message drops the earlier choice: "spam" goes back to the first
        // reason.
        report.open({{u"id"_s, u"m1"_s}, {u"sender_id"_s, u"s1"_s}});
        QCOMPARE(report.reason(), u"harassment"_s);
        QCOMPARE(report.senderId(), u"s1"_s);
    }

    void opensInViewer_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("viewer");
        // A sticker gets no viewer by its kind alone. This one opens because its address ends in
        // .gif, and the next row fails because the query hides that ending.
        QTest::newRow("sticker .gif") << u"sticker"_s << u"https://h.test/s.gif"_s << true;
        QTest::newRow("sticker .gif?x") << u"sticker"_s << u"https://h.test/s.gif?x=1"_s << false;
        // For this kind and the next, the type is enough and the address isn't consulted for an
        // extension.
        QTest::newRow("video without extension") << u"video"_s << u"https://h.test/v"_s << true;
        QTest::newRow("Moment kind") << u"Moment"_s << u"https://h.test/v"_s << true;
        // Extensions match in any case, whatever the message type is.
        QTest::newRow("any kind .PNG") << u"file"_s << u"https://h.test/a.PNG"_s << true;
        QTest::newRow("clip with query") << u"file"_s << u"https://h.test/c.mp4?t=1"_s << false;
        QTest::newRow("pdf") << u"file"_s << u"https://h.test/a.pdf"_s << false;
        QTest::newRow("backslash segment") << u""_s << u"C:\\x\\a.webp"_s << true;
    }
    void opensInViewer()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        QFETCH(bool, viewer);
        QCOMPARE(opensInMediaViewer({{u"message_type"_s, type}}, url), viewer);
    }

    void pinRule()
    {
        // Sender ids are compared without regard to case, so "ME" and "me" are the same user.
        QVERIFY(ChatMediaActions::pinAllowed({{u"sender_id"_s, u"ME"_s}}, u"me"_s, u"member"_s));
        QVERIFY(!ChatMediaActions::pinAllowed({{u"sender_id"_s, u"x"_s}}, u"me"_s, u"member"_s));
        // Two empty ids are equal as strings but must not count as the same person, or a
        // signed-out user could pin rows that have no sender.
        QVERIFY(!ChatMediaActions::pinAllowed({{u"sender_id"_s, u""_s}}, u""_s, QString()));
        QVERIFY(ChatMediaActions::pinAllowed({{u"sender_id"_s, u"x"_s}}, u"me"_s, u"admin"_s));
    }

    void saveNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"https://h.test/media/pic.jpg?sig=1"_s << u"pic.jpg"_s;
        // The empty segment after the last slash is skipped, so the name comes from the segment
        // before it.
        QTest::newRow("trailing slash") << u"https://h.test/media/clip/"_s << u"clip"_s;
        // With no segment to use, the name is built from the number passed as second argument,
        // which the test fixes to make the result predictable.
        QTest::newRow("no path") << u"https://h.test"_s << u"community-media-1700000000000"_s;
        QTest::newRow("root only") << u"https://h.test/"_s << u"community-media-1700000000000"_s;
        // The escape is not decoded into a slash: the last segment stays "..%2Fx", and replacing
        // the percent sign gives ".._2Fx", a single file name that can't lead out of the folder.
        QTest::newRow("escaped separator") << u"https://h.test/a/..%2Fx"_s << u".._2Fx"_s;
        QTest::newRow("escaped name") << u"https://h.test/my%20pic.png"_s << u"my_20pic.png"_s;
        // The escapes spell "..", which would name the parent folder, so a fixed name takes its
        // place.
        QTest::newRow("dot dot") << u"https://h.test/a/%2E%2E"_s << u"download"_s;
    }
    void saveNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(mediaSaveName(QUrl(url), 1700000000000), name);
        QVERIFY(!mediaSaveName(QUrl(url), 1).contains(u'/'));
    }

    // Saves go into the folder under the URL's name, never over an existing file; a failed
    // answer and a non-web address say "Could not save media" and leave no file.
    void saveMedia()
    {
        // Declared first so that it is destroyed last, once the actions and the server writing or
        // feeding its files are gone.
        QTemporaryDir dir;
        test::FakeHttpServer server([](const test::FakeHttpServer::Request& request) {
            if (request.url.path().startsWith(u"/missing"_s))
                return test::FakeHttpServer::Reply{404, "no", 0, "text/plain"};
            // The body repeats the request path, so a saved file's content tells which address it
            // came from.
            return test::FakeHttpServer::Reply{200, "PICTURE-" + request.url.path().toUtf8(), 0,
                                               "image/png"};
        });
        ChatMediaActions actions;
        actions.setServices({});
        actions.setSaveFolder(dir.path());
        QSignalSpy snacks(&actions, &ChatMediaActions::snackRequested);

        const QString first = QCoro::waitFor(actions.saveMedia(server.origin() + u"/a/pic.png"_s));
        QCOMPARE(first, QDir(dir.path()).filePath(u"pic.png"_s));
        QCOMPARE(snacks.at(0).at(0).toString(), u"Downloading..."_s);
        QCOMPARE(snacks.last().at(0).toString(), u"Saved: "_s + first);
        QVERIFY(!actions.saving());

        // Another path with the same last segment collides with the first file; the number goes
        // before the extension.
        const QString second = QCoro::waitFor(actions.saveMedia(server.origin() + u"/b/pic.png"_s));
        QCOMPARE(second, QDir(dir.path()).filePath(u"pic (1).png"_s));
        QFile firstFile(first);
        QVERIFY(firstFile.open(QIODevice::ReadOnly));
        QCOMPARE(firstFile.readAll(), QByteArray("PICTURE-/a/pic.png"));

        for (const QString& bad : QStringList{server.origin() + u"/missing/x.png"_s,
                                              u"/etc/passwd"_s, u"file:///etc/passwd"_s}) {
            // Cleared on each round so that last() can only be a message from this attempt.
            snacks.clear();
            QVERIFY(QCoro::waitFor(actions.saveMedia(bad)).isEmpty());
            QCOMPARE(snacks.last().at(0).toString(), u"Could not save media"_s);
            QCOMPARE(snacks.last().at(1).toBool(), true);
        }
        // Just pic.png and pic (1).png: the three failed saves left no partial file either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // A download past the size cap fails and leaves nothing, declared or not.
    void saveSizeCap()
    {
        QTemporaryDir dir;
        test::FakeHttpServer server([](const test::FakeHttpServer::Request&) {
            return test::FakeHttpServer::Reply{200, QByteArray(4096, 'x'), 0, "image/png"};
        });
        AttachmentDownloads downloads(dir.path(), dir.filePath(u"index.json"_s));
        downloads.setMaxBytes(1000);
        const auto result =
            QCoro::waitFor(downloads.download(QUrl(server.origin() + u"/big.png"_s), u"big.png"_s));
        QVERIFY(!result.ok());
        QVERIFY(result.path.isEmpty());
        // Filtered by name because the index file is placed in the same folder.
        QCOMPARE(QDir(dir.path()).entryList({u"big*"_s}, QDir::Files).size(), 0);
        // The same 4096-byte answer now fits, which shows that the cap caused the failure and that
        // the object still works after it.
        downloads.setMaxBytes(8192);
        QVERIFY(
            QCoro::waitFor(downloads.download(QUrl(server.origin() + u"/big.png"_s), u"big.png"_s))
                .ok());
    }

    // Documents open only as web addresses, in the browser.
    void openDocument()
    {
        test::FakeUrlOpener opener;
        ChatMediaActions actions;
        actions.setServices(ServicesContext(nullptr, nullptr, nullptr, &opener));
        QSignalSpy snacks(&actions, &ChatMediaActions::snackRequested);
        QVERIFY(actions.openDocument(u" https://h.test/a.pdf "_s));
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.at(0).url, QUrl(u"https://h.test/a.pdf"_s));
        QVERIFY(opener.opened.at(0).mode == UrlOpenMode::ExternalApplication);
        // Blank input is refused silently, whereas the addresses below are refused with a message.
        QVERIFY(!actions.openDocument(u"   "_s));
        QCOMPARE(snacks.size(), 0);
        for (const QString& refused : {u"/home/u/run.sh"_s, u"file:///home/u/a.pdf"_s}) {
            QVERIFY(!actions.openDocument(refused));
            QVERIFY(snacks.last().at(0).toString().startsWith(u"Could not open file: "_s));
        }
        opener.answer = false;
        QVERIFY(!actions.openDocument(u"https://h.test/a.pdf"_s));
        QCOMPARE(opener.opened.size(), 1);
        // Two refused local addresses and one failed launch give one message each.
        QCOMPARE(snacks.size(), 3);
    }

    // The user's own file still being sent opens from its local path; the same path on someone
    // else's row, or on a stored row, does not.
    void openOwnUnsentDocument()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notes.pdf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%%EOF\n");
        file.close();
        test::FakeUrlOpener opener;
        ChatMediaActions actions;
        actions.setServices(ServicesContext(nullptr, nullptr, nullptr, &opener));
        const QString me = u"u-me"_s;
        // All that sets this row apart is the pending mark together with the user's own sender id;
        // the cases below take away one of them at a time.
        const QVariantMap pending{
            {u"id"_s, u"local_1"_s}, {u"sender_id"_s, me}, {u"__pending"_s, true}};
        QVERIFY(actions.openMessageDocument(pending, QUrl::fromLocalFile(path).toString(), me));
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.at(0).url, QUrl::fromLocalFile(path));

        QVariantMap others = pending;
        others.insert(u"sender_id"_s, u"u-other"_s);
        QVERIFY(!actions.openMessageDocument(others, path, me));
        QVERIFY(!actions.openMessageDocument({{u"id"_s, u"m1"_s}, {u"sender_id"_s, me}}, path, me));
        // Still the single launch from the pending row, so neither refusal reached the opener.
        QCOMPARE(opener.opened.size(), 1);
    }
};

// Supplies main() with an application object, which the event loops behind waitFor need. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstChatThreadMedia)
#include "tst_chat_thread_media.moc"
