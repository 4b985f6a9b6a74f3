// The text-drop editor's sheets and the drop files, mounted alone and used with the mouse and
// keyboard: what each hands out, and that every control has a name.

#include "control_names.h"
#include "fake_http_server.h"
#include "features/creation/add_text_sheet.h"
#include "features/creation/drop_files.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace korvantis;
using test::FakeHttpServer;

namespace {

// A 2 x 1 GIF.
const QByteArray TinyGif =
    QByteArray::fromBase64("R0lGODlhAgABAIAAAP///wAAACH5BAAAAAAALAAAAAACAAEAAAICBAoAOw==");

// Starts at the window's content item, because a popup's items are shown under the window's
// overlay and not inside the item that declares it.
QQuickItem* inWindow(test::QmlScene& scene, const QString& name)
{
    return test::findItem(scene.window().contentItem(), name);
}

// Collects matches depth first, an item before its children and children in childItems() order.
// The tests below pick chips and swatches by position, so they rely on this order. Hidden items
// are included; shown() takes them out.
QList<QQuickItem*> allInWindow(QQuickItem* item, const QString& name)
{
    QList<QQuickItem*> found;
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        found.append(allInWindow(child, name));
    return found;
}

// Works on its own copy of the list. isVisible() is also false when a parent is hidden, so items
// in a closed sheet drop out too.
QList<QQuickItem*> shown(QList<QQuickItem*> items)
{
    items.removeIf([](QQuickItem* item) { return !item->isVisible(); });
    return items;
}

// The pointer moves onto the item, then clicks: without the move, two clicks at different
// places in quick succession would count as a double click.
void click(test::QmlScene& scene, const QQuickItem* item)
{
    // A missing item is recorded as a failure before its centre is asked for. QVERIFY returns from
    // this helper only, not from the slot that called it.
    QVERIFY(item);
    QTest::mouseMove(&scene.window(), scene.centre(item));
    scene.click(item);
}

// Key presses for each character, as typing them does.
void typeText(QWindow* window, const QString& text)
{
    // Keys are sent as Latin-1, so text typed through here has to stay within that character set.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void typeInto(test::QmlScene& scene, QQuickItem* field, const QString& text)
{
    click(scene, field);
    // Keys go to the window and reach whichever item has the focus, so typing must wait until the
    // field has it.
    QTRY_VERIFY(field->hasActiveFocus());
    typeText(&scene.window(), text);
}

// Reads the list kept by the root item of a test scene. The QML handlers there append each
// handed-out answer to it, so its size also shows whether something was sent twice or not at all.
QVariantList answers(test::QmlScene& scene)
{
    return scene.root()->property("answers").toList();
}

} // namespace

// The slots share one application object, while each builds its own scene and so starts with an
// unopened sheet. A slot opens its sheet by name, waits for "opened", works the controls through
// real window events, and then reads the scene's answers or the state behind the sheet.
class TestCreationSheets : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so a run leaves the user's own files alone.
        // It has to come before the runtime and the application are set up, as they may ask for
        // those paths.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    // Ends the shared application right after the last slot instead of leaving it to the test
    // object's destructor.
    void cleanupTestCase() { m_app.reset(); }

    // ---- Add-text sheet ----------------------------------------------------------------------

    // The style chosen in the sheet goes out with the text; nothing changes the editor's own.
    void addTextHandsOutTheStyledText()
    {
        // Declared before the scene, which gets its address, so it is also destroyed after the
        // scene.
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item {\n"
                             "  property var answers: []\n"
                             "  AddTextSheet { selectedFont: 'Inter'; selectedColor: '#123456'\n"
                             "    onAdded: answer => answers = answers.concat([answer]) }\n"
                             "}",
                             {420, 820}, &warnings);
        auto* sheet = scene.find(u"addTextSheet"_s);
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        // "opened" turns true once the opening transition is over; before that the controls may
        // still be moving under the mouse.
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(test::unnamedControls(&scene.window()), QStringList());
        scene.shoot(u"add-text-sheet"_s);

        typeInto(scene, inWindow(scene, u"mainTextField"_s), u"Hello there"_s);
        click(scene, inWindow(scene, u"boldButton"_s));
        const QList<QQuickItem*> chips = allInWindow(scene.window().contentItem(), u"fontChip"_s);
        // The number of chips is fixed here because the next click picks one by position.
        QCOMPARE(chips.size(), 8);
        click(scene, chips.at(1)); // Poppins
        const QList<QQuickItem*> swatches =
            allInWindow(scene.window().contentItem(), u"colorSwatch"_s);
        QCOMPARE(swatches.size(), 10);
        click(scene, swatches.at(2)); // red
        // "Hello there" is 11 characters with its space.
        QCOMPARE(inWindow(scene, u"characterCounter"_s)->property("text"), u"11/50000"_s);
        click(scene, inWindow(scene, u"addButton"_s));
        QTRY_VERIFY(!sheet->property("visible").toBool());

        QCOMPARE(answers(scene).size(), 1);
        // toMap() makes a copy, so the answer outlives the temporary list it is read from.
        const QVariantMap answer = answers(scene).constFirst().toMap();
        QCOMPARE(answer.value(u"text"_s), u"Hello there"_s);
        QCOMPARE(answer.value(u"bold"_s), true);
        QCOMPARE(answer.value(u"font"_s), u"Poppins"_s);
        // Compared as a color, so it does not matter whether the sheet hands out a color or its
        // text form.
        QCOMPARE(answer.value(u"color"_s).value<QColor>(), QColor(u"#f44336"_s));
        // The switches from here on were not touched, so these are the values a plain text goes
        // out with.
        QCOMPARE(answer.value(u"detectLinks"_s), true);
        QCOMPARE(answer.value(u"showLinkBg"_s), true);
        QCOMPARE(answer.value(u"customLinkName"_s), u""_s);
        QCOMPARE(answer.value(u"storyMode"_s), false);
        // selectedFont is what the editor passed in. The chip changes the sheet's own textFont,
        // which is why the next opening can return to Inter.
        QCOMPARE(sheet->property("selectedFont"), u"Inter"_s);

        // The next opening starts afresh from the editor's choice.
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(inWindow(scene, u"mainTextField"_s)->property("text"), u""_s);
        QCOMPARE(sheet->property("textFont"), u"Inter"_s);
        QCOMPARE(sheet->property("bold"), false);
        click(scene, inWindow(scene, u"cancelButton"_s));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Cancelling hands out nothing: the one answer is still the first.
        QCOMPARE(answers(scene).size(), 1);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // Story mode needs a title: the error shows at once and "Add" waits for one, sent trimmed.
    void storyModeNeedsATitle()
    {
        test::QmlScene scene(
            "Item {\n"
            "  property var answers: []\n"
            "  AddTextSheet { onAdded: answer => answers = answers.concat([answer]) }\n"
            "}",
            {420, 820});
        auto* sheet = scene.find(u"addTextSheet"_s);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        click(scene, inWindow(scene, u"storyHelpButton"_s));
        auto* help = scene.find(u"storyHelpDialog"_s);
        QVERIFY(help);
        // The help is opened and closed again before anything is typed, so it cannot cover the
        // sheet's controls in the steps below.
        QTRY_VERIFY(help->property("visible").toBool());
        click(scene, inWindow(scene, u"storyHelpClose"_s));
        QTRY_VERIFY(!help->property("visible").toBool());

        typeInto(scene, inWindow(scene, u"mainTextField"_s), u"A long story"_s);
        click(scene, inWindow(scene, u"storySwitch"_s));
        QTRY_VERIFY(inWindow(scene, u"storyTitleError"_s)->isVisible());
        QQuickItem* add = inWindow(scene, u"addButton"_s);
        // The text is already there, so the missing title alone keeps the button off.
        QVERIFY(!add->isEnabled());
        typeInto(scene, inWindow(scene, u"storyTitleField"_s), u"  Tale "_s);
        QTRY_VERIFY(add->isEnabled());
        // Can be checked without waiting, since the button has just become enabled by the same
        // title.
        QVERIFY(!inWindow(scene, u"storyTitleError"_s)->isVisible());

        click(scene, add);
        QTRY_COMPARE(answers(scene).size(), 1);
        const QVariantMap answer = answers(scene).constFirst().toMap();
        QCOMPARE(answer.value(u"storyMode"_s), true);
        // Typed with blanks on both sides; they are cut off on the way out, not refused.
        QCOMPARE(answer.value(u"storyTitle"_s), u"Tale"_s);
        QCOMPARE(answer.value(u"text"_s), u"A long story"_s);
    }

    // A pause after typing a link shows the page's card with the link's own controls; turning
    // detection off hides them.
    void linkPreviewCard()
    {
        // Serves the same small page for every request, so the card's title and description are
        // known.
        FakeHttpServer page([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{
                200, "<title>Fixture page</title><meta name=\"description\" content=\"About\">", 0,
                "text/html; charset=utf-8"};
        });
        test::QmlScene scene("Item { AddTextSheet {} }", {420, 820});
        auto* sheet = scene.find(u"addTextSheet"_s);
        // The state object behind the sheet, needed here because the fetch limits are set on it
        // from C++.
        auto* links = sheet->property("linkState").value<AddTextSheetState*>();
        QVERIFY(links);
        LinkFetchLimits limits;
        // The page is served from this machine, so loopback addresses must be let through, and
        // before the link is typed.
        limits.allowLoopback = true;
        links->setFetchLimits(limits);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());

        typeInto(scene, inWindow(scene, u"mainTextField"_s),
                 u"see "_s + page.origin() + u"/post"_s);
        QQuickItem* card = inWindow(scene, u"linkPreviewCard"_s);
        // Allows for the pause after typing and then the fetch, so it waits longer than the usual
        // five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 10000);
        QCOMPARE(inWindow(scene, u"linkPreviewTitle"_s)->property("text"), u"Fixture page"_s);
        QCOMPARE(inWindow(scene, u"linkPreviewDescription"_s)->property("text"), u"About"_s);
        QVERIFY(inWindow(scene, u"customLinkNameField"_s)->isVisible());
        QVERIFY(inWindow(scene, u"linkBackgroundSwitch"_s)->isVisible());
        QCOMPARE(test::unnamedControls(&scene.window()), QStringList());
        scene.shoot(u"add-text-link-card"_s);
        // The link was typed one key at a time, yet the page was asked for once: the unfinished
        // addresses on the way caused no requests.
        QCOMPARE(page.requests().size(), 1);

        click(scene, inWindow(scene, u"detectLinkSwitch"_s));
        QTRY_VERIFY(!card->isVisible());
        // The name field belongs to the link and goes with the card, though the link itself is
        // still in the text.
        QVERIFY(!inWindow(scene, u"customLinkNameField"_s)->isVisible());
    }

    // The 50,001st character is refused.
    void mainTextIsCapped()
    {
        test::QmlScene scene("Item { AddTextSheet {} }", {420, 820});
        auto* sheet = scene.find(u"addTextSheet"_s);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem* field = inWindow(scene, u"mainTextField"_s);
        // Set directly, as typing this many keys would take far too long. It leaves room for
        // exactly two more characters.
        field->setProperty("text", QString(49998, u'x'));
        // The field is now far taller than the window: click its visible top.
        const QPoint top = field->mapToScene({20, 20}).toPoint();
        QTest::mouseMove(&scene.window(), top);
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, top);
        QTRY_VERIFY(field->hasActiveFocus());
        // The click put the cursor near the top. Ctrl+End moves it behind the last x, so that the
        // typed letters land at the end.
        QTest::keyClick(&scene.window(), Qt::Key_End, Qt::ControlModifier);
        typeText(&scene.window(), u"abcd"_s);
        // 49,998 + 2 = 50,000: a and b fit, c and d are dropped.
        QCOMPARE(field->property("length").toInt(), 50000);
        // The end shows that the new letters were refused, not that old text was pushed out to
        // make room.
        QVERIFY(field->property("text").toString().endsWith(u"xab"_s));
    }

    // ---- GIF and sticker sheet ---------------------------------------------------------------

    // Trending GIFs on opening; the tabs and a submitted search ask again (the current tab
    // does not); a tap hands out the picture once and closes.
    void stickerSheetSearchesAndHandsOut()
    {
        // The server's handler holds a reference to this flag, so changing it later changes the
        // answers. It is declared first so that it outlives the server.
        bool empty = false;
        FakeHttpServer giphy([&empty](const FakeHttpServer::Request& request) {
            // Pictures come from the same server as the searches and are told apart by their path.
            if (request.url.path().startsWith(u"/img/"_s))
                return FakeHttpServer::Reply{200, TinyGif, 0, "image/gif"};
            if (empty)
                return FakeHttpServer::Reply{200, R"({"data":[]})"};
            QJsonArray data;
            for (int i = 0; i < 2; ++i) {
                // The picture's address repeats the path of the search that listed it, so the
                // answer shows which search a tile came from: the first result of /v1/gifs/search
                // is /img/v1/gifs/search0.gif.
                const QString url = u"http://"_s +
                                    QString::fromLatin1(request.headers.value("host")) + u"/img"_s +
                                    request.url.path() + QString::number(i) + u".gif"_s;
                // No width or height is given, so the size handed out later has to come from the
                // loaded picture.
                data.append(QJsonObject{
                    {u"images"_s, QJsonObject{{u"fixed_width"_s, QJsonObject{{u"url"_s, url}}}}}});
            }
            return FakeHttpServer::Reply{200,
                                         QJsonDocument(QJsonObject{{u"data"_s, data}}).toJson()};
        });
        test::QmlScene scene(("Item {\n"
                              "  property var answers: []\n"
                              "  GiphyFeed { id: feed; apiKey: 'KEY'; apiHost: '" +
                              giphy.origin().toUtf8() +
                              "' }\n"
                              "  StickerSheet { giphy: feed\n"
                              "    onSelected: s => answers = answers.concat([s]) }\n"
                              "}"),
                             {420, 820});
        // Lists the searches in the order they arrived, as path, blank and search word, and leaves
        // out the picture requests. A trending request has no word, so its entry ends in the
        // blank.
        const auto searches = [&giphy] {
            QStringList list;
            for (const FakeHttpServer::Request& request : giphy.requests()) {
                if (request.url.path().startsWith(u"/v1/"_s))
                    list.append(request.url.path() + u' ' +
                                QUrlQuery(request.url).queryItemValue(u"q"_s));
            }
            return list;
        };
        auto* sheet = scene.find(u"stickerSheet"_s);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Counts visible tiles only, so hidden ones do not disturb the numbers.
        const auto tiles = [&scene] {
            return shown(allInWindow(scene.window().contentItem(), u"stickerTile"_s));
        };
        QTRY_COMPARE(tiles().size(), 2);
        QCOMPARE(test::unnamedControls(&scene.window()), QStringList());
        scene.shoot(u"sticker-sheet"_s);

        QQuickItem* stickersTab = inWindow(scene, u"stickersTab"_s);
        click(scene, stickersTab);
        QTRY_COMPARE(tiles().size(), 2);
        // The tab is already current, so this click must not add a request; the list compared
        // further down would show it.
        click(scene, stickersTab);
        QQuickItem* field = inWindow(scene, u"stickerSearchField"_s);
        QCOMPARE(field->property("placeholderText"), u"Search stickers"_s);
        typeInto(scene, field, u"cats"_s);
        // Return submits the search; typing alone does not.
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        QTRY_COMPARE(tiles().size(), 2);
        typeText(&scene.window(), u" and dogs"_s); // not submitted
        // Changing tabs repeats the last submitted word for the other kind, so the request is for
        // "cats", without the words added since.
        click(scene, inWindow(scene, u"gifsTab"_s));
        QTRY_COMPARE(tiles().size(), 2);
        // The full list in order is the real check on the steps above: one request for the
        // opening, one per change of tab and one for the submitted search.
        QTRY_COMPARE(searches(),
                     (QStringList{u"/v1/gifs/trending "_s, u"/v1/stickers/trending "_s,
                                  u"/v1/stickers/search cats"_s, u"/v1/gifs/search cats"_s}));

        // Once the picture has loaded its size goes out with it.
        QQuickItem* tile = tiles().constFirst();
        QQuickItem* picture = test::findItem(tile, u"stickerPicture"_s);
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1, 10000); // Ready
        // Two clicks in a row, the second while the sheet is closing: the size of the answer list
        // shows that only one counts.
        click(scene, tile);
        click(scene, tile);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(answers(scene).size(), 1);
        const QVariantMap sticker = answers(scene).constFirst().toMap();
        QVERIFY(sticker.value(u"url"_s).toString().endsWith(u"/img/v1/gifs/search0.gif"_s));
        // The pixel size of the tiny GIF, 2 x 1.
        QCOMPARE(sticker.value(u"width"_s), 2);
        QCOMPARE(sticker.value(u"height"_s), 1);

        // A search with no results says so for the mode shown.
        empty = true;
        // The server now sends an empty list. The GIFs tab was the last one used, which is why the
        // text speaks of GIFs and not of stickers.
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(inWindow(scene, u"stickerEmptyText"_s)->isVisible());
        QCOMPARE(inWindow(scene, u"stickerEmptyText"_s)->property("text"), u"No GIFs found"_s);
        click(scene, inWindow(scene, u"stickerCloseButton"_s));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Closing with the button hands out nothing.
        QCOMPARE(answers(scene).size(), 1);
    }

    // ---- Drop files ------------------------------------------------------------------------

    // Cards in picking order, numbered from 1; remove renumbers them and is off while the drop
    // is published; a card opens its preview, whose title stays with the file.
    void dropFilesCarousel()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"photo.png"_s);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // A real picture, so the first card has something to load; the other two entries are just
        // paths.
        image.save(picture);
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item {\n"
                             "  property var refusals: []\n"
                             "  DropFilesCarousel { width: parent.width; services: sceneServices\n"
                             "    onRefused: m => refusals = refusals.concat([m]) }\n"
                             "}",
                             {420, 820}, &warnings);
        QQuickItem* carousel = scene.item(u"dropFilesCarousel"_s);
        QVERIFY(carousel);
        // The height with no files, when the box for adding media is shown; with cards it changes
        // to 132.
        QCOMPARE(carousel->height(), 160.0);
        QVERIFY(scene.item(u"addMediaBox"_s)->isVisible());
        QCOMPARE(test::unnamedControls(&scene.window()), QStringList());

        auto* files = carousel->property("files").value<DropFilesState*>();
        // A file may be given as a URL or as a plain path; both must end up captioned with the
        // bare file name, its capitals kept.
        files->addPicked({QUrl::fromLocalFile(picture), u"/d/clip.mp4"_s, u"/d/report.PDF"_s});
        // Reads the captions from the visible cards, so the order and numbers compared are those
        // the user sees.
        const auto captions = [&scene] {
            QStringList list;
            for (QQuickItem* item : shown(scene.items(u"dropFileCaption"_s)))
                list.append(item->property("text").toString());
            return list;
        };
        QTRY_COMPARE(captions(),
                     (QStringList{u"1. photo.png"_s, u"2. clip.mp4"_s, u"3. report.PDF"_s}));
        QCOMPARE(carousel->height(), 132.0);
        QCOMPARE(test::unnamedControls(&scene.window()), QStringList());
        scene.shoot(u"drop-files"_s);

        click(scene, scene.items(u"removeDropFile"_s).constFirst());
        // The clip moves from 2 to 1: numbers follow the position and are not kept with the file.
        QTRY_COMPARE(captions(), (QStringList{u"1. clip.mp4"_s, u"2. report.PDF"_s}));
        // Set from outside, as while a drop is being published.
        carousel->setProperty("dropping", true);
        click(scene, scene.items(u"removeDropFile"_s).constFirst());
        // The same button removed a card a moment ago; now the click changes nothing.
        QCOMPARE(captions().size(), 2);
        // Nor may the click fall through the disabled button and open the card beneath it.
        QVERIFY(!scene.find(u"dropFilePreview"_s)->property("visible").toBool());

        // A card of the list as it is now (a removed card's item may linger until deleted).
        const auto card = [&scene](int index) -> QQuickItem* {
            // Goes by the card's index property, counted from 0, because a position in the list of
            // items could be that of a card already removed.
            for (QQuickItem* item : scene.items(u"dropFileCard"_s)) {
                if (item->isVisible() && item->property("index").toInt() == index)
                    return item;
            }
            return nullptr;
        };
        // Still open while dropping.
        click(scene, card(1));
        auto* preview = scene.find(u"dropFilePreview"_s);
        QTRY_VERIFY(preview->property("opened").toBool());
        QQuickItem* title = inWindow(scene, u"dropFileTitleField"_s);
        // Index 1 is item 2, as the captions count from 1.
        QCOMPARE(title->property("placeholderText"), u"Title for item 2 (optional)"_s);
        typeInto(scene, title, u"Q3 numbers"_s);
        // Escape only closes the preview. The title needs no confirming and must be kept.
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!preview->property("visible").toBool());
        // The title is stored with the picked file, not in the field, so it goes along when the
        // files are read for publishing.
        QCOMPARE(files->pickedFiles().constLast().toMap().value(u"title"_s), u"Q3 numbers"_s);
        click(scene, card(1));
        QTRY_VERIFY(preview->property("opened").toBool());
        // Opening the same card again fills the field from the stored title.
        QCOMPARE(title->property("text"), u"Q3 numbers"_s);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }
};

// Needs a GUI application, unlike the guiless suites, since windows, mouse and keyboard are used.
QTEST_MAIN(TestCreationSheets)
#include "tst_creation_sheets.moc"
