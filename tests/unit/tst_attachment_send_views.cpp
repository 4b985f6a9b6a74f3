/*
 * Drives the attachment sending views as live QML scenes and checks what they hand back to their
 * user. Each test builds its own QmlScene from inline QML, finds items by objectName, clicks them
 * or invokes their methods, and compares what the views reported or now show. The tests share one
 * application object, made before the first of them and dropped after the last. Changes that may
 * take the views some time are awaited with the QTRY macros, other results are compared at once.
 */
#include "features/chat/attachments/recent_files.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

class TstAttachmentSendViews : public QObject
{
    Q_OBJECT

    // The theme the pieces draw with follows the application's theme setting.
    std::unique_ptr<korvantis::test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the writable standard locations to Qt's test directories, so that files stored
        // through them stay apart from the user's own. It comes first so that a path looked up
        // during the start below already points there.
        QStandardPaths::setTestModeEnabled(true);
        korvantis::Application::prepareUiRuntime();
        m_app = std::make_unique<korvantis::test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // The count shows from two files on; send and the check mark give the trimmed caption, the
    // back arrow gives nothing.
    void preSendScreenAnswers()
    {
        // The root item records the signals. push() changes the array in place without a change
        // signal, which is enough here because the test reads the property afresh after each
        // click.
        QmlScene scene(R"(
Item {
    property var sent: []
    property int closes: 0
    AttachmentPreSendScreen {
        objectName: "one"
        anchors.fill: parent
        files: ["/tmp/report.pdf"]
        title: "Lounge"
        onSendRequested: caption => parent.sent.push(caption)
        onCloseRequested: parent.closes++
    }
}
)");
        QQuickItem* screen = scene.item(u"one"_s);
        QVERIFY(screen);
        QVERIFY(!scene.item(u"preSendCount"_s)->isVisible());
        QQuickItem* caption = scene.item(u"preSendCaption"_s);
        caption->setProperty("text", u"  see this \n"_s);
        scene.click(scene.item(u"preSendSend"_s));
        QCOMPARE(scene.root()->property("sent").toStringList(), QStringList{u"see this"_s});
        // A caption of blanks does not hold the sending back: it arrives as an empty string, the
        // second entry in sent.
        caption->setProperty("text", u"   "_s);
        scene.click(scene.item(u"preSendCheck"_s));
        QCOMPARE(scene.root()->property("sent").toStringList(),
                 (QStringList{u"see this"_s, QString()}));
        scene.click(scene.item(u"preSendBack"_s));
        QCOMPARE(scene.root()->property("sent").toStringList().size(), 2);
        // Send, check mark and back arrow each asked for one close, while only the first two added
        // a caption.
        QCOMPARE(scene.root()->property("closes").toInt(), 3);

        screen->setProperty("files", QStringList{u"/tmp/a.png"_s, u"/tmp/b.mp4"_s});
        QTRY_VERIFY(scene.item(u"preSendCount"_s)->isVisible());
        QVERIFY(scene.warnings().isEmpty());
    }

    // The drawer lists the first six remembered files; a tap on one closes it with that file.
    void drawerOffersRecentFiles()
    {
        QmlScene scene(R"(
Item {
    id: host
    property var picked: []
    property alias recent: files
    RecentFiles { id: files }
    AttachmentSourceDrawer {
        id: drawer
        objectName: "drawer"
        parent: host
        recentFiles: files
        onPicked: paths => parent.picked = paths
    }
}
)");
        auto* recent = scene.root()->property("recent").value<chat::RecentFiles*>();
        QVERIFY(recent);
        QStringList paths;
        // Eight paths, two more than the drawer shows, so the row count below proves the limit.
        for (int i = 0; i < 8; ++i)
            paths.append(u"/tmp/f%1.pdf"_s.arg(i));
        recent->remember(paths);
        QObject* drawer = scene.find(u"drawer"_s);
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        // An open drawer sits in the window's overlay, not under the scene's root, so the search
        // starts at the window's content item.
        QQuickItem* overlay = scene.window().contentItem();
        QVERIFY(!findItem(overlay, u"recentEmpty"_s)->isVisible());
        QList<QQuickItem*> rows;
        // A std::function because the lambda calls itself. It walks depth first and keeps the
        // order of the children, so rows.at(1) is the second file, f1.pdf.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == u"recentFile"_s)
                rows.append(item);
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(overlay);
        QCOMPARE(rows.size(), chat::RecentFiles::Shown);
        scene.click(rows.at(1));
        QCOMPARE(scene.root()->property("picked").toStringList(), QStringList{u"/tmp/f1.pdf"_s});
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QVERIFY(scene.warnings().isEmpty());
    }

    // The preview's player is made as the voice note sheet shows and handed over, not deleted,
    // when the sheet hides or goes: it leaves owned by the application and is deleted later.
    void voicePreviewPlayerIsHandedOver()
    {
        // Looks at direct children by class name, which needs no multimedia header. Null means
        // that the sheet has no player, as before its first opening.
        const auto playerOf = [](QObject* sheet) -> QObject* {
            for (QObject* child : sheet->children())
                if (child->inherits("QMediaPlayer"))
                    return child;
            return nullptr;
        };
        // A QPointer turns null when its object is destroyed, so these two tell a player that was
        // handed over from one already deleted.
        QPointer<QObject> hidden;
        QPointer<QObject> gone;
        {
            QmlScene scene("Item { VoiceNoteSheet {} }");
            auto* sheet = scene.find(u"voiceNoteSheet"_s);
            QVERIFY(sheet);
            QVERIFY(!playerOf(sheet));
            QMetaObject::invokeMethod(sheet, "open");
            // The assignment inside the condition is intended: it is repeated until the sheet has
            // a player, and keeps that player for the checks after closing.
            QTRY_VERIFY((hidden = playerOf(sheet)));
            QMetaObject::invokeMethod(sheet, "close");
            QTRY_VERIFY(!sheet->property("visible").toBool());
            QVERIFY(hidden);
            QVERIFY(hidden->parent() && hidden->parent()->parent() == QCoreApplication::instance());

            // The sheet is left open this time, so the end of the block destroys it together with
            // its scene and tests the second way of handing over.
            QMetaObject::invokeMethod(sheet, "open");
            QTRY_VERIFY((gone = playerOf(sheet)));
            QVERIFY(gone != hidden);
            QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        }
        QVERIFY(gone);
        QVERIFY(gone->parent() && gone->parent()->parent() == QCoreApplication::instance());
        QTRY_VERIFY_WITH_TIMEOUT(!hidden && !gone, 10000);
    }

    // The media filter offers pictures and clips whatever the case of their extension, as the
    // file dialogs match its patterns (case-sensitive wildcards), and nothing else.
    void mediaFilterIgnoresCase()
    {
        QmlScene scene(R"(
Item {
    readonly property var filters: drawer._mediaFilter
    AttachmentSourceDrawer { id: drawer }
}
)");
        const QString filter = scene.root()->property("filters").toStringList().value(0);
        const QRegularExpression group(u"\\(([^)]*)\\)$"_s);
        const QStringList patterns = group.match(filter).captured(1).split(u' ');
        // With no filter or no closing parentheses, the split gives one empty pattern, and the
        // test stops here with the filter's text.
        QVERIFY2(patterns.size() > 5, qPrintable(filter));
        const auto offered = [&](const QString& name) {
            return std::any_of(patterns.cbegin(), patterns.cend(), [&](const QString& pattern) {
                // fromWildcard anchors the pattern at both ends, so *.jpg cannot match a.jpg.exe.
                return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive)
                    .match(name)
                    .hasMatch();
            });
        };
        for (const QString& name : {u"a.jpg"_s, u"PHOTO.JPG"_s, u"b.Jpeg"_s, u"c.webP"_s,
                                    u"clip.Mov"_s, u"d.MP4"_s, u"e.WebM"_s})
            QVERIFY2(offered(name), qPrintable(name));
        for (const QString& name : {u"notes.txt"_s, u"a.jpg.exe"_s, u"movie.mp3"_s})
            QVERIFY2(!offered(name), qPrintable(name));
    }
};

QTEST_MAIN(TstAttachmentSendViews)
#include "tst_attachment_send_views.moc"
