/*
 * Loads the location pages as real QML scenes and drives them with clicks, checking what the user
 * sees and what comes back to the caller. initTestCase() prepares the environment and builds one
 * application that the tests share; each test then makes its own scene, finds items by object name
 * and checks that loading or use left no QML warnings. Popups open and close with transitions, so
 * the tests wait for their opened or visible property before going on.
 */
#include "qml_scene.h"
#include "test_platform.h"

#include <QJSValue>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using korvantis::test::QmlScene;

class TestLocationViews : public QObject
{
    Q_OBJECT

private:
    // Built in initTestCase() and not with the class, because the test paths, the tile host and
    // the UI runtime have to be set up first.
    std::unique_ptr<test::TestApplication> m_app;

    // The item must not be null. An item without a text property reads as an empty string, the
    // same as one whose text is empty.
    static QString text(QQuickItem* item) { return item->property("text").toString(); }
    // What a QML function answered, as an object.
    static QObject* object(const QVariant& answer)
    {
        // An untyped QML function may hand back its object wrapped in a QJSValue or directly. Null
        // comes out if the answer is no object, so callers check before use.
        return answer.canConvert<QJSValue>() ? answer.value<QJSValue>().toQObject()
                                             : answer.value<QObject*>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard data, cache and settings paths to test directories, so a run leaves
        // the user's own files alone.
        QStandardPaths::setTestModeEnabled(true);
        // A reserved name: the maps draw nothing and reach no outside server.
        qputenv("MAP_TILE_HOST", "tiles.invalid");
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    // An empty title shows as it is, a blank address not at all; the coordinates have six
    // decimals and the button opens the web search with the shortest forms.
    void viewerShowsThePlace()
    {
        // The parentheses around the braces make QML read an object; bare braces after the colon
        // would be a block of statements.
        QmlScene scene(
            "LocationMapViewer { services: sceneServices; location: ({ title: '', address: '   ',"
            " latitude: 40.7128, longitude: -74.006 }) }");
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        QCOMPARE(text(scene.item(u"titleLabel"_s)), QString());
        QVERIFY(!scene.item(u"addressLabel"_s)->isVisible());
        QCOMPARE(text(scene.item(u"coordinatesLabel"_s)), u"40.712800, -74.006000"_s);
        // The pin's box is centred on the place, which is the map's centre.
        QQuickItem* marker = scene.item(u"marker"_s);
        QCOMPARE(marker->size(), QSizeF(54, 54));
        // (27, 27) is the middle of the 54 by 54 box, and 200 is half the scene's width of 400.
        QCOMPARE(marker->mapToScene({27, 27}), QPointF(200, 400));

        // The opener belongs to the shared application, so addresses opened by an earlier test
        // could still be listed.
        m_app->urlOpener().opened.clear();
        scene.click(scene.item(u"openInMapsButton"_s));
        QCOMPARE(m_app->urlOpener().opened.size(), 1);
        QCOMPARE(m_app->urlOpener().opened.first().url.toString(QUrl::FullyEncoded),
                 u"https://www.google.com/maps/search/?api=1&query=40.7128,-74.006"_s);

        // The signal is declared in QML and has no C++ member to point to, hence the signature as
        // text.
        QSignalSpy closing(scene.root(), SIGNAL(closeRequested()));
        scene.click(scene.item(u"backButton"_s));
        QCOMPARE(closing.size(), 1);
    }

    void sheetValidatesAndSubmitsOnce()
    {
        // A sheet is a popup and not an item, so it needs an Item around it as the root of the
        // scene.
        QmlScene scene("Item { LocationSheet { objectName: 'sheet' } }");
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        auto* sheet = scene.find(u"sheet"_s);
        QVERIFY(sheet);
        QSignalSpy submitted(sheet, SIGNAL(submitted(QVariant)));
        QMetaObject::invokeMethod(sheet, "open");
        // opened turns true once the enter transition has finished; a click before that could miss
        // a button still moving.
        QTRY_VERIFY(sheet->property("opened").toBool());
        // A popup's content is shown in the window's overlay and not below the scene's root item,
        // so the search starts at the content item.
        const auto inSheet = [sheet](const QString& name) {
            auto* content = sheet->property("contentItem").value<QQuickItem*>();
            return test::findItem(content, name);
        };

        // Looked up at each call, since the snack bar need not exist before the first message;
        // until then the text reads as empty.
        const auto snackBar = [sheet] {
            auto* popup = sheet->findChild<QObject*>(u"locationSnackBar"_s);
            return popup ? popup->property("text").toString() : QString();
        };

        // Without a position service: services read as off and the label stays.
        QQuickItem* gps = inSheet(u"gpsButton"_s);
        scene.click(gps);
        QTRY_COMPARE(snackBar(), u"Location services are disabled."_s);
        QCOMPARE(text(gps), u"Use Current GPS Location"_s);

        inSheet(u"locationNameField"_s)->setProperty("text", u"   "_s);
        scene.click(inSheet(u"shareLocationButton"_s));
        QTRY_COMPARE(snackBar(), u"Please enter a location name/title"_s);
        QCOMPARE(submitted.size(), 0);
        // A refused title sends nothing and leaves the sheet open, so the user can correct it.
        QVERIFY(sheet->property("opened").toBool());

        inSheet(u"locationNameField"_s)->setProperty("text", u" Central Park "_s);
        inSheet(u"locationAddressField"_s)->setProperty("text", u"5th Ave"_s);
        QQuickItem* share = inSheet(u"shareLocationButton"_s);
        scene.click(share);
        // The second click comes while the sheet is closing and its button may still be there. It
        // must not send the place twice, so the count stays at 1.
        scene.click(share);
        QCOMPARE(submitted.size(), 1);
        const QVariantMap place = submitted.first().first().toMap();
        QCOMPARE(place.value(u"place_name"_s).toString(), u"Central Park"_s);
        QCOMPARE(place.value(u"address"_s).toString(), u"5th Ave"_s);
        QVERIFY(place.contains(u"latitude"_s) && place.value(u"latitude"_s).isNull());
        // visible turns false after the exit transition, later than the submission, so this is
        // waited for.
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }

    // The chat's entries: the viewer over the window with the location map built from the
    // arguments, and the sheet handing its place to the callback.
    void openingFromTheChat()
    {
        // The third argument becomes the address, trimmed to "Pier 39", and the fourth the name.
        // Null is passed as the second.
        QmlScene scene(
            "Item { id: root; function show() { return "
            "CommunityLocationUI.showLocationViewer(root, null, ' Pier 39 ', 'Pier', 37.8087, "
            "-122.4098) } }");
        QVariant page;
        QMetaObject::invokeMethod(scene.root(), "show", Q_RETURN_ARG(QVariant, page));
        auto* popup = object(page);
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(popup->property("opacity").toReal(), 1.0);
        const QVariantMap location = popup->property("location").toMap();
        QCOMPARE(location.value(u"name"_s).toString(), u"Pier"_s);
        QCOMPARE(location.value(u"latitude"_s).toDouble(), 37.8087);
        auto* viewer = popup->property("contentItem").value<QQuickItem*>();
        QCOMPARE(text(test::findItem(viewer, u"addressLabel"_s)), u"Pier 39"_s);
        QCOMPARE(viewer->width(), 400.0);

        // The line break ends the property declaration, so the function can follow it. The arrow
        // function stores the place in the root, where the test can read it.
        QmlScene chat("Item { id: root; property var place: null\n"
                      "  function share() { return CommunityLocationUI.showLocationCreationDrawer("
                      "root, p => place = p) } }");
        QVariant sheetValue;
        QMetaObject::invokeMethod(chat.root(), "share", Q_RETURN_ARG(QVariant, sheetValue));
        auto* sheet = object(sheetValue);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto* content = sheet->property("contentItem").value<QQuickItem*>();
        test::findItem(content, u"locationNameField"_s)->setProperty("text", u"Dock"_s);
        chat.click(test::findItem(content, u"shareLocationButton"_s));
        // Read right after the click without waiting: the callback runs while the click is
        // handled, not once the sheet has closed.
        QCOMPARE(chat.root()->property("place").toMap().value(u"title"_s).toString(), u"Dock"_s);
        // Checked last, so warnings raised while opening, typing and sharing count too, not just
        // those from loading.
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        QVERIFY2(chat.warnings().isEmpty(), qPrintable(chat.warnings().join(u'\n')));
    }
};

QTEST_MAIN(TestLocationViews)
#include "tst_location_views.moc"
