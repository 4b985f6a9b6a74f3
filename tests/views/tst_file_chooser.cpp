// The program's file chooser, in the program's window on both themes: every text and icon the
// drawn dialog shows (title, path bar, folder and file rows, the chosen row, the filter and the
// buttons) stands out from what is drawn behind it.

#include "application.h"
#include "control_names.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Opens the file chooser in a real window and judges what is drawn, by colour, by position and by
// the texts on show. For contrast, collectInk gathers texts and icons from the popup layer,
// unreadable grabs one picture of the window, and each item's colour is compared with the
// commonest colour inside its box. The layout tests instead find items by text or class name and
// compare their scene rectangles. All tests share one application object, made before the first
// and released after the last. Within a test the order matters: open the dialog, wait for its rows
// or title, wait for rest, then measure.
double luminance(QColor colour)
{
    // Undoes the sRGB curve so that the channels can be added as light: a mid grey of 0.5 becomes
    // ((0.5 + 0.055) / 1.055)^2.4, about 0.21. Very dark values take the straight part of the
    // curve.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The channel readings below need an RGB colour, so one held in another colour model is
    // converted first. Alpha plays no part in the result.
    colour = colour.toRgb();
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours, 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the lighter colour as the numerator makes the order of the arguments irrelevant. The
    // 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most common colour of the image inside `box`: what the item is drawn on.
QColor backdrop(const QImage& image, const QRect& box)
{
    // Works because the strokes of a text usually cover fewer pixels than the ground between them.
    // The box must lie inside the image and hold at least one pixel, since an empty table has no
    // first key to read below; unreadable ensures both before calling.
    QHash<QRgb, int> counts;
    // QRect's bottom and right are the last row and column inside the box, hence the <= in both
    // loops.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = counts.constBegin().key();
    // Only a strictly larger count replaces the candidate, so between equally common colours the
    // first one in hash order stays, and that order is not fixed.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(most))
            most = it.key();
    return QColor::fromRgb(most);
}

qreal shownOpacity(const QQuickItem* item)
{
    // Opacity multiplies down the item tree, so an item at 0.5 inside a parent at 0.8 is drawn at
    // 0.4, which unreadable then leaves out.
    qreal opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Texts and tinted icons at or below `item` that are shown, with what they say.
void collectInk(QQuickItem* item, QList<std::pair<QQuickItem*, QString>>& out)
{
    // Returning here drops the whole subtree, since nothing below a hidden or fully transparent
    // item is drawn. Partly transparent items are still collected and are sorted out later by
    // shownOpacity.
    if (!item->isVisible() || item->opacity() == 0)
        return;
    // The classes are matched by name through the meta-object, which also accepts types derived
    // from them and needs no private Qt headers. An icon counts only if its tint has some alpha,
    // because an untinted one has no single colour to compare.
    if (item->inherits("QQuickText") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString();
        if (!text.trimmed().isEmpty())
            out.append({item, text});
    } else if (item->inherits("QQuickIconImage") &&
               item->property("color").value<QColor>().alpha() > 0) {
        // Keeps the part of the source after the last slash, so "qrc:/icons/up.svg" is reported as
        // "icon up.svg".
        out.append({item, u"icon "_s + item->property("source").toString().section(u'/', -1)});
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectInk(child, out);
}

// One line per text or icon of the open popups that cannot be told from its backdrop.
QStringList unreadable(QQuickWindow& window, int* looked)
{
    QList<std::pair<QQuickItem*, QString>> ink;
    // Popups are drawn in the window's overlay, a direct child of the content item. Looking only
    // there keeps the page behind the dialog out of the result.
    const QList<QQuickItem*> layers = window.contentItem()->childItems();
    for (QQuickItem* layer : layers) {
        if (layer->inherits("QQuickOverlay"))
            collectInk(layer, ink);
    }
    // One grab serves all items, so the window must already be at rest: positions are read from
    // the live items but colours from this picture.
    const QImage image = window.grabWindow();
    QStringList faults;
    *looked = 0;
    for (const auto& [item, what] : std::as_const(ink)) {
        const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                              .toAlignedRect()
                              .intersected(image.rect());
        // Leaves out slivers, items clipped away by the window's edge and items fading in or out.
        // It also guarantees backdrop a box that is not empty.
        if (box.width() < 3 || box.height() < 3 || shownOpacity(item) < 0.5)
            continue;
        // Counts only items that really get measured, so that the caller can tell "all readable"
        // from "nothing looked at".
        ++*looked;
        const QColor ink = item->property("color").value<QColor>();
        const QColor behind = backdrop(image, box);
        const double ratio = contrast(ink, behind);
        // Luminances of 0.2 and 0.1 give 0.25 / 0.15 = 1.67 and are reported; a ratio of exactly 3
        // passes.
        if (ratio < 3.0) {
            faults.append(u"\"%1\": %2 on %3 (contrast %4)"_s.arg(what, ink.name(), behind.name())
                              .arg(ratio, 0, 'f', 2));
        }
    }
    return faults;
}

// Searches depth first and returns the first visible text item whose whole text equals `text`, or
// null. A part of a text does not match, nor does the content of an input field.
QQuickItem* shownText(QQuickItem* item, const QString& text)
{
    // isVisible already takes the ancestors into account, but says nothing about opacity or about
    // being scrolled out of view.
    if (!item->isVisible())
        return nullptr;
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownText(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

class TestFileChooser : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Changes the paths QStandardPaths hands out from here on, so it has to come before the
        // application is built and looks any of them up.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void everyTextReads_data()
    {
        QTest::addColumn<int>("mode");
        // The window colour expected once the theme is applied, written in lower case because
        // QColor::name() returns it that way and the comparison is by text.
        QTest::addColumn<QString>("background");
        QTest::newRow("dark") << int(ThemeNotifier::ThemeMode::Dark) << u"#0a0a0a"_s;
        QTest::newRow("light") << int(ThemeNotifier::ThemeMode::Light) << u"#f8f8f8"_s;
    }
    void everyTextReads()
    {
        QFETCH(int, mode);
        QFETCH(QString, background);
        ThemeNotifier* notifier = m_app->app().themeNotifier();
        // A failing QVERIFY returns from the function at once, so a guard is needed to put the
        // shared notifier back to dark for the tests that follow. Being declared before the
        // window, it runs after the window is gone.
        const auto restore =
            qScopeGuard([notifier] { notifier->setMode(ThemeNotifier::ThemeMode::Dark); });
        notifier->setMode(ThemeNotifier::ThemeMode(mode));

        QTemporaryDir folder;
        // One folder and one file, so that both kinds of row are on show when the colours are
        // measured.
        QVERIFY(QDir(folder.path()).mkdir(u"Holiday photos"_s));
        QFile file(folder.filePath(u"notes.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a few words\n");
        file.close();

        // Declared before the objects it creates: locals are destroyed in reverse, so the chooser
        // goes first, then the window, then the engine.
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent app(&engine, QUrl(u"qrc:/qt/qml/Korvantis/VeltoApp.qml"_s));
        std::unique_ptr<QObject> root(app.create());
        QVERIFY2(root, qPrintable(app.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        window->resize(1000, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(window->color().name(), background); // the theme has settled

        QQmlComponent chooserComponent(&engine);
        chooserComponent.setData("import Korvantis\nFileChooser { title: \"Choose a file\" }",
                                 QUrl(u"qrc:/file-chooser-probe.qml"_s));
        std::unique_ptr<QObject> chooser(chooserComponent.create());
        QVERIFY2(chooser, qPrintable(chooserComponent.errorString()));
        // The chooser is created on its own, outside the window's object tree, so it is told its
        // window before it is opened.
        chooser->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
        QMetaObject::invokeMethod(chooser.get(), "open");
        QTRY_VERIFY(chooser->property("visible").toBool());
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QQuickItem* rootItem = window->contentItem();
        // Both rows are waited for by their text, so the measuring cannot start on a list that is
        // still empty.
        QTRY_VERIFY(shownText(rootItem, u"notes.txt"_s));
        QTRY_VERIFY(shownText(rootItem, u"Holiday photos"_s));

        int looked = 0;
        QStringList faults;
        QVERIFY(test::waitForRest(rootItem));
        faults = unreadable(*window, &looked);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // An empty list of faults would also come from a dialog whose items were not found;
        // requiring six measured items rules that out.
        QVERIFY2(looked >= 6, qPrintable(QString::number(looked))); // title, path, rows, buttons

        // The path bar's up arrow has a name screen readers say, and still shows only its icon.
        const std::function<QQuickItem*(QQuickItem*)> pathBar = [&](QQuickItem* item) {
            if (item->inherits("QQuickFolderBreadcrumbBar"))
                return item;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                if (QQuickItem* found = pathBar(child))
                    return found;
            // The lambda's return type is deduced, and a bare nullptr would not agree with the
            // QQuickItem pointers returned above.
            return static_cast<QQuickItem*>(nullptr);
        };
        QQuickItem* bar = pathBar(rootItem);
        QVERIFY(bar);
        auto* up = bar->property("upButton").value<QQuickItem*>();
        QVERIFY(up);
        QCOMPARE(test::accessibleNameOf(up), u"Up one folder"_s);
        QVERIFY(!shownText(bar, u"Up one folder"_s));

        // Pictures are saved only if this variable is set; the data tag keeps the themes apart, as
        // in file-chooser-dark.png.
        const QString dir = qEnvironmentVariable("KORVANTIS_SCREENS_DIR");
        if (!dir.isEmpty())
            window->grabWindow().save(QDir(dir).filePath(
                u"file-chooser-%1.png"_s.arg(QLatin1String(QTest::currentDataTag()))));
        QMetaObject::invokeMethod(chooser.get(), "close");
    }

    // In a narrow window an image filter still lists pictures whatever the case of their
    // extension, and each row's size and date stand apart.
    void narrowImageList()
    {
        QTemporaryDir folder;
        // One file matches the filter apart from its case, one matches exactly and one must stay
        // hidden.
        for (const QString& name : {u"photo.PNG"_s, u"other.jpg"_s, u"notes.txt"_s}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }

        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent app(&engine, QUrl(u"qrc:/qt/qml/Korvantis/VeltoApp.qml"_s));
        std::unique_ptr<QObject> root(app.create());
        QVERIFY2(root, qPrintable(app.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        window->resize(420, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QQmlComponent chooserComponent(&engine);
        chooserComponent.setData("import Korvantis\nFileChooser { title: \"Choose a picture\"; "
                                 "nameFilters: [\"Images (*.png *.jpg)\"] }",
                                 QUrl(u"qrc:/file-chooser-probe.qml"_s));
        std::unique_ptr<QObject> chooser(chooserComponent.create());
        QVERIFY2(chooser, qPrintable(chooserComponent.errorString()));
        chooser->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
        QMetaObject::invokeMethod(chooser.get(), "open");
        QTRY_VERIFY(chooser->property("visible").toBool());
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QQuickItem* rootItem = window->contentItem();
        QTRY_VERIFY(shownText(rootItem, u"other.jpg"_s));
        QTRY_VERIFY2(shownText(rootItem, u"photo.PNG"_s), "an upper-case extension is hidden");
        // Means something only after the waits above: the pictures are listed by now, so the text
        // file's absence is the filter's doing and not a list still loading.
        QVERIFY(!shownText(rootItem, u"notes.txt"_s));

        // Each row's details: the size's label and the date's, side by side without touching.
        QQuickItem* name = shownText(rootItem, u"photo.PNG"_s);
        // Climbs two levels from the name to the item whose second child holds the details. This
        // follows the nesting of the row exactly, so a change to the row's layout needs a change
        // here.
        QQuickItem* column = name->parentItem()->parentItem();
        QVERIFY(column && column->childItems().size() >= 2);
        const QList<QQuickItem*> details = column->childItems().at(1)->childItems();
        QCOMPARE(details.size(), 2);
        // Returns an empty string when all is well, otherwise the positions for the failure
        // message. Only a real overlap counts: a size spanning 100-180 and a date spanning 180-260
        // pass, a date starting at 179 on the same line fails, and so does one that ends beyond
        // the window's 420.
        const auto clash = [&] {
            const QRectF size = details.at(0)->mapRectToScene(details.at(0)->boundingRect());
            const QRectF date = details.at(1)->mapRectToScene(details.at(1)->boundingRect());
            if (!size.intersects(date) && date.right() <= window->width())
                return QString();
            return u"size %1-%2, date %3-%4"_s.arg(size.left())
                .arg(size.right())
                .arg(date.left())
                .arg(date.right());
        };
        QVERIFY(test::waitForRest(rootItem));
        const QString clashing = clash();
        QVERIFY2(clashing.isEmpty(), qPrintable(clashing));
        QMetaObject::invokeMethod(chooser.get(), "close");
    }

    // The mini chat's photo chooser opens over the pane of the wide shell the chat was opened
    // from (the whole window when narrow), inside the window, and its filter shows its whole
    // text.
    void placedInItsPane_data()
    {
        QTest::addColumn<int>("windowWidth");
        // The width of the left pane. At 1400 and 690 the second pane starts at 690 + 10 = 700 and
        // is 700 wide; at 420 in a window of 420 it is hidden, as 420 < 420 is false.
        QTest::addColumn<int>("paneWidth");
        QTest::addColumn<bool>("left");
        QTest::newRow("narrow 420") << 420 << 420 << true;
        QTest::newRow("wide 1400, left pane") << 1400 << 690 << true;
        QTest::newRow("wide 1400, narrowest left pane") << 1400 << 320 << true;
        QTest::newRow("wide 1400, tab page") << 1400 << 690 << false;
    }
    void placedInItsPane()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, paneWidth);
        QFETCH(bool, left);
        // The shell's two panes, each with an item that opens the chat as a screen of it would.
        test::QmlScene scene(
            u"Item {\n"
            "  function openChat(inTab) {\n"
            "    return Routes.openMiniChat(inTab ? tabOpener : leftOpener, null,\n"
            "        { profileId: 'ava', otherUserId: 'ben', username: 'ben' });\n"
            "  }\n"
            "  Item { ShellPane.isPane: true; width: %1; height: parent.height\n"
            "         Item { id: leftOpener; anchors.fill: parent } }\n"
            "  Item { ShellPane.isPane: true; x: %1 + 10; height: parent.height\n"
            "         width: parent.width - x; visible: %1 < parent.width\n"
            "         Item { id: tabOpener; anchors.fill: parent } }\n"
            "}"_s.arg(paneWidth)
                .toUtf8(),
            {windowWidth, 800});
        // A QML function without declared types takes and returns QVariant, so both the flag and
        // the result travel as one. The flag is inverted because openChat asks whether to use the
        // tab page.
        QVariant drawer;
        QVERIFY(QMetaObject::invokeMethod(scene.root(), "openChat", Q_RETURN_ARG(QVariant, drawer),
                                          Q_ARG(QVariant, !left)));
        QVERIFY(drawer.value<QObject*>());
        QQuickItem* rootItem = scene.window().contentItem();
        // Looks the item up anew on each call, so it can be polled for items that appear only
        // after a click.
        const auto shown = [&](const QString& name) {
            QQuickItem* item = test::findItem(rootItem, name);
            return item && item->isVisible() ? item : nullptr;
        };
        QTRY_VERIFY(shown(u"miniChatMenu"_s));
        QVERIFY(test::waitForRest(rootItem));
        scene.click(shown(u"miniChatMenu"_s));
        QTRY_VERIFY(shown(u"addTile_photo"_s));
        QVERIFY(test::waitForRest(rootItem));
        scene.click(shown(u"addTile_photo"_s));
        QObject* dialog = nullptr;
        // A file dialog is a QObject but not an item, so it is searched for among the scene's
        // objects instead of its items. The match stays in `dialog`, which closes it at the end.
        const auto openChooser = [&] {
            const QList<QObject*> objects = scene.root()->findChildren<QObject*>();
            for (QObject* object : objects) {
                if (object->inherits("QQuickFileDialog") && object->property("visible").toBool())
                    dialog = object;
            }
            return dialog;
        };
        QTRY_VERIFY(openChooser());
        QTRY_VERIFY(shownText(rootItem, u"Choose a photo"_s));
        QVERIFY(test::waitForRest(rootItem));

        // The drawn dialog: the popup that shows the title.
        QQuickItem* box = shownText(rootItem, u"Choose a photo"_s);
        // Climbs from the title to the popup's own item, whose rectangle is the whole dialog.
        // Without such an ancestor the loop ends on null and the check below fails.
        while (box && !box->inherits("QQuickPopupItem"))
            box = box->parentItem();
        QVERIFY(box);
        const QRectF placed = box->mapRectToScene(box->boundingRect());
        // Worked out from the test's numbers, not read from the scene: with 690 of 1400 the tab
        // page spans 700 to 1400, so the dialog's centre must lie within one pixel of 1050.
        const QRectF pane = left ? QRectF(0, 0, paneWidth, 800)
                                 : QRectF(paneWidth + 10, 0, windowWidth - paneWidth - 10, 800);
        QVERIFY2(pane.contains(placed),
                 qPrintable(u"the dialog spans %1-%2 of the pane's %3-%4"_s.arg(placed.left())
                                .arg(placed.right())
                                .arg(pane.left())
                                .arg(pane.right())));
        // Centred in its pane, to the pixel.
        QVERIFY2(std::abs(placed.center().x() - pane.center().x()) <= 1,
                 qPrintable(QString::number(placed.center().x())));

        // The filter's text fits its box, and the buttons are whole and inside the dialog.
        const std::function<QQuickItem*(QQuickItem*)> combo = [&](QQuickItem* item) {
            if (item->inherits("QQuickComboBox") && item->isVisible())
                return item;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                if (QQuickItem* found = combo(child))
                    return found;
            return static_cast<QQuickItem*>(nullptr);
        };
        QQuickItem* filterBox = combo(box);
        QVERIFY(filterBox);
        auto* field = filterBox->property("contentItem").value<QQuickItem*>();
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), u"Images (*.png *.jpg *.jpeg *.gif *.webp)"_s);
        // The width left for the text between the paddings: 300 wide with 10 on either side leaves
        // 280. The half pixel allowed below absorbs fractional text widths, so 280.4 passes and
        // 281 fails.
        const qreal room = field->width() - field->property("leftPadding").toReal() -
                           field->property("rightPadding").toReal();
        QVERIFY2(
            field->property("contentWidth").toReal() <= room + 0.5,
            qPrintable(u"%1 px of text in %2 px"_s.arg(field->property("contentWidth").toReal())
                           .arg(room)));
        // The same check for the height: a text broken into several lines could pass the width
        // check while its lines run out of the box.
        const qreal rows = field->height() - field->property("topPadding").toReal() -
                           field->property("bottomPadding").toReal();
        QVERIFY2(
            field->property("contentHeight").toReal() <= rows + 0.5,
            qPrintable(u"%1 px of lines in %2 px"_s.arg(field->property("contentHeight").toReal())
                           .arg(rows)));
        QVERIFY(placed.contains(filterBox->mapRectToScene(filterBox->boundingRect())));
        // Measures the label's text rather than the button around it, so a label that runs past
        // the dialog's edge fails.
        for (const QString& label : {u"Open"_s, u"Cancel"_s}) {
            QQuickItem* text = shownText(box, label);
            QVERIFY2(text, qPrintable(label));
            QVERIFY2(placed.contains(text->mapRectToScene(text->boundingRect())),
                     qPrintable(label));
        }
        // The side is part of the name because the width 690 occurs in two rows, which would
        // otherwise share one name.
        scene.shoot(u"file-chooser-%1-%2"_s.arg(left ? u"left"_s : u"tab"_s).arg(paneWidth));
        QMetaObject::invokeMethod(dialog, "close");
    }
};

QTEST_MAIN(TestFileChooser)
#include "tst_file_chooser.moc"
