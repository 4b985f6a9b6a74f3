// What a screen reader is given matches what a person sees: texts people read stand in the
// readers' tree, an overlay is a named dialog over nothing else, and a control's state (chosen,
// voted, unavailable) reaches the reader. Each scene is read as with a reader attached: Qt Quick's
// controls set their own Accessible properties then, over some of those the program gave them.

#include "application.h"
#include "control_names.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QAccessible>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

// A reader attaches: the items made so far are told that accessibility is on, as they are when
// they are made with a reader already there (the offscreen platform never has one).
void attachReader()
{
    QAccessible::setActive(true);
}

// Runs the scene's `script` (wrap() makes it the root's act()), if it has one, with a reader
// attached.
void run(QmlScene& scene, const QByteArray& script)
{
    if (!script.isEmpty())
        QMetaObject::invokeMethod(scene.root(), "act");
    attachReader();
}

// A scene of `body` under a root item whose act() runs `script` (QML statements over its ids).
QByteArray wrap(const QByteArray& body, const QByteArray& script)
{
    return "Item { id: root; anchors.fill: parent\n  function act() { "_ba + script + " }\n"_ba +
           body + "\n}"_ba;
}

} // namespace

class TestReaderTree : public QObject
{
    Q_OBJECT

    // The kit's pieces need the program's theme.
    std::unique_ptr<TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // Every shown text with words is read: by itself, or as part of the named control it sits in.
    void textsAreRead_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QByteArray>("script"); // run once the scene is built
        QTest::addColumn<QString>("shown");     // a text that must be showing then

        QTest::newRow("kit reading text")
            << "ReadingText { text: \"No pending <b>requests</b>\"; textFormat: Text.StyledText }"_ba
            << ""_ba << u"No pending"_s;
        QTest::newRow("chat empty state")
            << "EmptyState { anchors.fill: parent; communityName: \"Korvantis Lounge\"\n"
               "  communityId: \"c-1\" }"_ba
            << ""_ba << u"Korvantis Lounge"_s;
        QTest::newRow("drop drawer") << "DropDrawer { anchors.fill: parent }"_ba
                                     << ""_ba << u"DROP. LOCK. EARN."_s;
        QTest::newRow("help form") << "HelpCentreScreen { anchors.fill: parent }"_ba
                                   << ""_ba << u"Explain your problem"_s;
        QTest::newRow("refused rename")
            << "RenameMemberSheet { id: sheet }"_ba
            << "sheet.openFor({ memberId: \"u1\", username: \"ava\" });\n"
               "sheet.refused(\"That nickname is taken\")"_ba
            << u"That nickname is taken"_s;
        QTest::newRow("decorative text and a button's own text")
            << "Column { anchors.fill: parent\n"
               "  Text { text: \"decorative\"; Accessible.ignored: true }\n"
               "  Button { text: \"Follow\"; contentItem: Text { text: \"Follow\" } } }"_ba
            << ""_ba << u"Follow"_s;
    }
    void textsAreRead()
    {
        QFETCH(QByteArray, scene);
        QFETCH(QByteArray, script);
        QFETCH(QString, shown);
        // Tall enough for a whole form: texts out of the window are not looked at.
        QmlScene built(wrap(scene, script), {400, 1400});
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        run(built, script);
        QVERIFY(waitForRest(built.window().contentItem()));
        // The scene shows what the row is about (a check of an empty window proves nothing).
        bool showing = false;
        QList<QQuickItem*> items{built.window().contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            items.append(items[i]->childItems());
            showing = showing || (items[i]->inherits("QQuickText") && items[i]->isVisible() &&
                                  items[i]->property("text").toString().contains(shown));
        }
        QVERIFY2(showing, qPrintable(shown));
        const QStringList unread = unreadTexts(&built.window());
        QVERIFY2(unread.isEmpty(), qPrintable(unread.join(u'\n')));
    }

    // The helper itself: a plain text is reported, one in a named button is not.
    void plainTextIsReported()
    {
        QmlScene built(wrap("Text { text: \"No pending requests\" }\n"
                            "Button { y: 40; text: \"Send\" }"_ba,
                            ""_ba));
        attachReader();
        const QStringList unread = unreadTexts(&built.window());
        QCOMPARE(unread.size(), 1);
        QVERIFY2(unread.first().contains(u"No pending requests"_s), qPrintable(unread.first()));
    }

    // An overlay open is a dialog with a name, and what it covers has left the readers' tree;
    // closed, the covered page is back.
    void overlaysAreDialogs_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QString>("name");

        const QByteArray page = "Button { objectName: \"covered\"; text: \"Send\" }\n"_ba;
        QTest::newRow("drop drawer")
            << page +
                   "DropDrawer { objectName: \"overlay\"; anchors.fill: parent; visible: false }"_ba
            << u"DROP. LOCK. EARN."_s;
        QTest::newRow("account center")
            << page + "AccountCenter { objectName: \"overlay\"; anchors.fill: parent\n"
                      "  visible: false; accounts: [] }"_ba
            << u"Account Center"_s;
        QTest::newRow("kit sheet")
            << page + "BottomSheet { objectName: \"overlay\"; bodyHeight: 200\n"
                      "  Text { text: \"Report message\"; font.pixelSize: 20 } }"_ba
            << u"Report message"_s;
        QTest::newRow("kit dialog")
            << page + "DialogCard { objectName: \"overlay\"; accessibleName: \"Log out?\" }"_ba
            << u"Log out?"_s;
    }
    void overlaysAreDialogs()
    {
        QFETCH(QByteArray, scene);
        QmlScene built(wrap(scene, ""_ba));
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        attachReader();
        QQuickItem* covered = built.item(u"covered"_s);
        QVERIFY(covered);
        QVERIFY(readerTree(&built.window()).contains(covered));

        QObject* overlay = built.find(u"overlay"_s);
        QVERIFY(overlay);
        QQuickItem* dialog = qobject_cast<QQuickItem*>(overlay);
        if (dialog) {
            dialog->setVisible(true);
        } else { // a popup: readers see its own item
            QMetaObject::invokeMethod(overlay, "open");
            QTRY_VERIFY(overlay->property("opened").toBool());
            dialog = overlay->property("contentItem").value<QQuickItem*>()->parentItem();
        }
        const QHash<QQuickItem*, QAccessibleInterface*> tree = readerTree(&built.window());
        QVERIFY(tree.contains(dialog));
        QCOMPARE(tree.value(dialog)->role(), QAccessible::Dialog);
        QTEST(tree.value(dialog)->text(QAccessible::Name), "name");
        QVERIFY2(!tree.contains(covered), "the covered page is still read");
        // No backdrop is read as a control.
        const QStringList names = [&] {
            QStringList found;
            for (auto it = tree.cbegin(); it != tree.cend(); ++it)
                if (it.value()->role() == QAccessible::Button)
                    found.append(it.value()->text(QAccessible::Name));
            return found;
        }();
        QVERIFY2(!names.contains(u"Close"_s), qPrintable(names.join(u", "_s)));

        if (auto* popup = qobject_cast<QQuickItem*>(overlay)) {
            popup->setVisible(false);
        } else {
            QMetaObject::invokeMethod(overlay, "close");
            QTRY_VERIFY(!overlay->property("visible").toBool());
        }
        QVERIFY(readerTree(&built.window()).contains(covered));
    }

    // Overlays stacked: the one on top is all that is read. A sheet under a dialog leaves the
    // tree with the page, content loaded behind them later stays out, and each comes back as
    // what covered it closes. The stock dialog over the text-drop editor covers it as well.
    void stackedOverlaysHideWhatIsBeneath()
    {
        QmlScene built(
            wrap("Button { objectName: \"covered\"; text: \"Send\" }\n"
                 "Loader { id: later; y: 60; active: false\n"
                 "  sourceComponent: Button { objectName: \"loaded\"; text: \"More\" } }\n"
                 "BottomSheet { id: lower; objectName: \"lower\"; bodyHeight: 200\n"
                 "  Button { objectName: \"lowerButton\"; text: \"Next\" } }\n"
                 "DialogCard { id: upper; objectName: \"upper\"; accessibleName: "
                 "\"Early Access\"\n"
                 "  Button { objectName: \"upperButton\"; text: \"I Understand\" } }"_ba,
                 "later.active = true"_ba));
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        attachReader();
        QObject* lower = built.find(u"lower"_s);
        QObject* upper = built.find(u"upper"_s);
        const auto read = [&](const QString& name) {
            auto* item = built.find<QQuickItem>(name);
            return item && readerTree(&built.window()).contains(item);
        };
        QMetaObject::invokeMethod(lower, "open");
        QTRY_VERIFY(lower->property("opened").toBool());
        QVERIFY(read(u"lowerButton"_s));
        QVERIFY(!read(u"covered"_s));
        QMetaObject::invokeMethod(upper, "open");
        QTRY_VERIFY(upper->property("opened").toBool());
        QVERIFY(read(u"upperButton"_s));
        QVERIFY2(!read(u"lowerButton"_s), "the sheet under the dialog is still read");
        QQuickItem* lowerItem = lower->property("contentItem").value<QQuickItem*>()->parentItem();
        QVERIFY(!readerTree(&built.window()).contains(lowerItem));

        run(built, "later.active = true"_ba);
        QVERIFY(built.find<QQuickItem>(u"loaded"_s));
        QTRY_VERIFY2(!read(u"loaded"_s), "content loaded behind the overlays is read");

        QMetaObject::invokeMethod(upper, "close");
        QTRY_VERIFY(!upper->property("visible").toBool());
        QVERIFY(read(u"lowerButton"_s));
        QVERIFY(!read(u"loaded"_s));
        QVERIFY(!read(u"covered"_s));
        QMetaObject::invokeMethod(lower, "close");
        QTRY_VERIFY(!lower->property("visible").toBool());
        QVERIFY(read(u"loaded"_s));
        QVERIFY(read(u"covered"_s));

        QmlScene editor(wrap("Button { objectName: \"covered\"; text: \"Send\" }\n"
                             "TextDropEditorDialogs { id: dialogs }"_ba,
                             ""_ba));
        attachReader();
        QObject* intro = editor.find(u"textDropIntroDialog"_s);
        QVERIFY(intro);
        QMetaObject::invokeMethod(intro, "open");
        QTRY_VERIFY(intro->property("opened").toBool());
        QVERIFY2(!readerTree(&editor.window()).contains(editor.item(u"covered"_s)),
                 "the editor under its introduction is read");
    }

    // A sheet's name follows its content: one whose content loads after it opened is named by
    // that content's heading.
    void sheetNameFollowsContent()
    {
        QmlScene built(wrap("OverlayPage { objectName: \"overlay\"; id: page\n"
                            "  onOpened: later.start()\n"
                            "  Timer { id: later; interval: 10\n"
                            "    onTriggered: heading.text = \"Music\" }\n"
                            "  Text { id: heading; font.pixelSize: 24 } }"_ba,
                            ""_ba));
        attachReader();
        QObject* overlay = built.find(u"overlay"_s);
        QMetaObject::invokeMethod(overlay, "open");
        QTRY_VERIFY(overlay->property("opened").toBool());
        QQuickItem* item = overlay->property("contentItem").value<QQuickItem*>()->parentItem();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        QTRY_COMPARE(face->text(QAccessible::Name), u"Music"_s);
    }

    // A control's role and state reach the reader.
    void statesReachReaders_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("control"); // object name of the item the reader reads
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("state"); // the state that must be on, or "-" for none of these

        QTest::newRow("chosen navigation style")
            << "NavStyleCard { title: \"Arc\"; kind: \"arc\"; selected: true\n"
               "  objectName: \"card\" }"_ba
            << ""_ba << u"card"_s << int(QAccessible::RadioButton) << u"checked"_s;
        QTest::newRow("other navigation style")
            << "NavStyleCard { title: \"Arc\"; kind: \"arc\"; selected: false\n"
               "  objectName: \"card\" }"_ba
            << ""_ba << u"card"_s << int(QAccessible::RadioButton) << u"-"_s;
        const QByteArray shared = "SharedContentSection { width: 360; communityId: \"c1\" }"_ba;
        QTest::newRow("shown shared tab") << shared << ""_ba << u"contentTab_media"_s
                                          << int(QAccessible::PageTab) << u"selected"_s;
        QTest::newRow("other shared tab")
            << shared << ""_ba << u"contentTab_links"_s << int(QAccessible::PageTab) << u"-"_s;
        const QByteArray poll =
            "PollCard { width: 360; pollView: ({ poll: { question: \"Where?\", options: [\n"
            "  { id: \"o1\", text: \"Pier\", votes: 2, percentage: 66.67 },\n"
            "  { id: \"o2\", text: \"Lounge\", votes: 1, percentage: 33.33 }] },\n"
            "  total_votes: 3, user_voted_option_id: \"o1\" }) }"_ba;
        QTest::newRow("voted poll option")
            << poll << ""_ba << u"pollOption0"_s << int(QAccessible::Button) << u"checked"_s;
        QTest::newRow("other poll option")
            << poll << ""_ba << u"pollOption1"_s << int(QAccessible::Button) << u"-"_s;
        QTest::newRow("snack bar") << "SnackBar { id: snack }"_ba
                                   << "snack.show(\"Link copied\")"_ba << u"snackBarText"_s
                                   << int(QAccessible::AlertMessage) << u"-"_s;
    }
    void statesReachReaders()
    {
        QFETCH(QByteArray, scene);
        QFETCH(QByteArray, script);
        QFETCH(QString, control);
        QFETCH(QString, state);
        QmlScene built(wrap(scene, script));
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        run(built, script);
        // Popups' items sit in the window's overlay, outside the scene's root.
        const auto find = [&] { return findItem(built.window().contentItem(), control); };
        QTRY_VERIFY(find());
        // What the reader reads there: the item, a stand-in over the whole of it (a tap target
        // read in its place), or the nearest item of the tree holding it.
        QHash<QQuickItem*, QAccessibleInterface*> tree;
        QQuickItem* read = nullptr;
        const auto reached = [&] {
            tree = readerTree(&built.window());
            QQuickItem* item = find();
            read = item;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children) {
                if (!tree.contains(read) && tree.contains(child) &&
                    child->width() >= item->width() && child->height() >= item->height())
                    read = child;
            }
            while (read && !tree.contains(read))
                read = read->parentItem();
            return read != nullptr;
        };
        QTRY_VERIFY(reached());
        QAccessibleInterface* face = tree.value(read);
        QTEST(int(face->role()), "role");
        const QAccessible::State on = face->state();
        QCOMPARE(bool(on.checked), state == u"checked"_s);
        QCOMPARE(bool(on.selected), state == u"selected"_s);
    }

    // A password field is read by its name, as a password field, and never by what was typed
    // into it: Qt 6.4 gives readers the typed text and blanks the name. A plain field is still
    // read by its text.
    void passwordFieldsAreNamedNotRead_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");

        QTest::newRow("withdrawal lock")
            << "EarnField { objectName: \"f\"; label: \"Withdrawal password\"; secret: true }"_ba
            << u"fInput"_s << u"Withdrawal password"_s << true;
        QTest::newRow("joining password")
            << "TextField { objectName: \"f\"; width: 200; echoMode: TextInput.Password\n"
               "  placeholderText: \"Enter PIN\"; Accessible.name: placeholderText\n"
               "  PasswordReader.name: placeholderText }"_ba
            << u"f"_s << u"Enter PIN"_s << true;
        QTest::newRow("plain field")
            << "EarnField { objectName: \"f\"; label: \"Account holder\" }"_ba << u"fInput"_s
            << u"Account holder"_s << false;
    }
    void passwordFieldsAreNamedNotRead()
    {
        QFETCH(QByteArray, scene);
        QFETCH(QString, field);
        QFETCH(bool, secret);
        QmlScene built(wrap(scene, ""_ba));
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        attachReader();
        QQuickItem* input = built.item(field);
        QVERIFY(input);
        input->forceActiveFocus();
        const QByteArray typed = "hunter2";
        for (char key : typed)
            QTest::keyClick(&built.window(), key);
        QCOMPARE(input->property("text").toString(), QString::fromLatin1(typed));

        // The field as a reader walking the window reaches it.
        const QHash<QQuickItem*, QAccessibleInterface*> tree = readerTree(&built.window());
        QVERIFY(tree.contains(input));
        QAccessibleInterface* face = tree.value(input);
        QVERIFY(face->parent());
        QVERIFY(face->parent()->indexOfChild(face) >= 0);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QTEST(face->text(QAccessible::Name), "name");
        QCOMPARE(bool(face->state().passwordEdit), secret);
        QVERIFY(face->state().focused);
        QVERIFY(face->rect().isValid());

        QStringList said;
        for (QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
            said.append(face->text(kind));
        if (QAccessibleTextInterface* text = face->textInterface())
            said.append(text->text(0, text->characterCount()));
        QCOMPARE(said.join(u' ').contains(QString::fromLatin1(typed)), !secret);
        if (secret)
            QCOMPARE(
                face->text(QAccessible::Value),
                QString(typed.size(), input->property("passwordCharacter").toString().front()));
    }

    // What a reader says of a control Qt 6.4 reads wrongly or not at all: a disabled button
    // (read as enabled), and a drop's kind.
    void descriptionsTellApart_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("said"); // in the name or description

        QTest::newRow("disabled filled button")
            << "FilledButton { objectName: \"b\"; text: \"Save\"; enabled: false }"_ba << u"b"_s
            << u"unavailable"_s;
        QTest::newRow("disabled text button")
            << "TextButton { objectName: \"b\"; text: \"Save\"; enabled: false }"_ba << u"b"_s
            << u"unavailable"_s;
        QTest::newRow("disabled icon button")
            << "IconButton { objectName: \"b\"; text: \"Close\"; enabled: false }"_ba << u"b"_s
            << u"unavailable"_s;
        QTest::newRow("csv drop")
            << "MomentCard { objectName: \"card\"; look: \"dropPicture\"; mine: false\n"
               "  senderName: \"Ava\"; row: ({ message_type: \"moment\", attachment_type: "
               "\"image\",\n"
               "    attachment_metadata: { mime_type: \"text/csv\", filename: \"scores.csv\" } }) }"_ba
            << u"card"_s << u"File drop from Ava"_s;
        QTest::newRow("picture drop")
            << "MomentCard { objectName: \"card\"; look: \"dropPicture\"; mine: false\n"
               "  senderName: \"Ava\"; row: ({ message_type: \"moment\", attachment_type: "
               "\"image\",\n"
               "    attachment_metadata: { mime_type: \"image/png\" } }) }"_ba
            << u"card"_s << u"Picture drop from Ava"_s;
    }
    void descriptionsTellApart()
    {
        QFETCH(QByteArray, scene);
        QFETCH(QString, control);
        QFETCH(QString, said);
        QmlScene built(wrap(scene, ""_ba));
        QVERIFY2(built.warnings().isEmpty(), qPrintable(built.warnings().join(u'\n')));
        attachReader();
        QQuickItem* item = built.item(control);

        QVERIFY(item);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        QVERIFY(face);
        // The description, where the name may be dropped: what tells it apart must be there.
        const QString description = face->text(QAccessible::Description);
        const QString name = face->text(QAccessible::Name);
        if (said == u"unavailable"_s)
            QVERIFY2(description.contains(said), qPrintable(name + u" / "_s + description));
        else
            QCOMPARE(name, said);
    }
};

QTEST_MAIN(TestReaderTree)
#include "tst_reader_tree.moc"
