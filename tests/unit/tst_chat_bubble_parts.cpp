/*
 * Tests chat pieces on two levels: plain functions are called with table rows, and QML components
 * are loaded into a small scene, clicked and read back through their properties. initTestCase()
 * fixes the environment and then builds the one application object, whose services, URL opener and
 * clipboard the link and card tests share through m_app. In the scenes, signal handlers collect
 * their arguments in properties of the root item, where the C++ side reads them. Results that may
 * arrive after a click are polled with the QTRY macros. Each scene test ends by requiring that QML
 * logged no warnings.
 */
#include "application.h"
#include "data/like_pattern.h"
#include "features/chat/bubbles/mention_lookup.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/rich/invite_link.h"
#include "features/chat/rich/place_rules.h"
#include "features/chat/rich/qr_code_item.h"
#include "features/communities/community_link_service.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

// The community id passed as the fallback: an expected link ending in it means that no id was
// taken from the input.
const QString Own = u"c-own"_s;
// Must agree with the COMMUNITIES_SITE_HOST value set in initTestCase(); changing only one of them
// breaks the link tests.
const QString Site = u"https://communities.example.test/c/"_s;

// JSON written with single quotes.
QVariantMap rowWith(const QVariantMap& meta, const QVariant& messageText = QVariant())
{
    QVariantMap row{{u"id"_s, u"m-1"_s}, {u"attachment_metadata"_s, meta}};
    // The key is left out when no text is given, so rows can tell a missing text from a blank one.
    if (messageText.isValid())
        row.insert(u"message_text"_s, messageText);
    return row;
}

QJsonValue json(const char* text)
{
    // Every single quote becomes a double quote, which spares the rows their escapes but means
    // that a text in them cannot hold an apostrophe.
    const QByteArray quoted = QByteArray(text).replace('\'', '"');
    // Wrapped in a list because QJsonDocument takes only a list or an object at the top level;
    // bare text would not parse on its own.
    const QJsonDocument document = QJsonDocument::fromJson("[" + quoted + "]");
    return document.array().at(0);
}

} // namespace

// The welcome card's invite link (reading the backend's answer, rebuilding links), its QR code,
// the card itself; the mention name's literal pattern; what event and location cards show.
class TstChatBubbleParts : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestApplication> m_app;

private Q_SLOTS:
    // Qt Test runs this once before the other slots. The variables are set before the application
    // is built, so whatever it reads while starting already sees the test values.
    void initTestCase()
    {
        // Moves the writable standard locations to test folders, apart from the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        // Events are shown in local time: here two hours ahead of UTC, all year.
        qputenv("TZ", "Etc/GMT-2");
        // Etc zone names carry the reversed sign, so GMT-2 lies two hours ahead of UTC. tzset()
        // makes the C library take up the changed TZ.
        tzset();
        // Map tiles go nowhere: no network in tests.
        qputenv("MAP_TILE_HOST", "tiles.invalid");
        Application::prepareUiRuntime();
        // The event cards are compared with English month names such as "Mar", so the machine's
        // own locale must not decide.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("COMMUNITIES_SITE_HOST", "communities.example.test");
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void normalisesLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        QTest::newRow("site link")
            << u"https://communities.example.test/c/lounge"_s << Site + u"lounge"_s;
        // The id keeps its encoding: a%20b must neither be decoded nor encoded a second time to
        // a%2520b.
        QTest::newRow("site link, encoded id")
            << u"https://communities.example.test/c/a%20b"_s << Site + u"a%20b"_s;
        // Only the id is taken from a link to another host; the result still points to the
        // configured site.
        QTest::newRow("other host, /community/")
            << u"https://other.example/community/xyz"_s << Site + u"xyz"_s;
        // Blank segments are skipped and the prefix is matched without regard to case. The
        // segments left are C, xyz and more, and the one right after the prefix is the id.
        QTest::newRow("other host, /C/, blank segments")
            << u"https://other.example//C//xyz/more"_s << Site + u"xyz"_s;
        // Without a known prefix in front of it, a segment is not taken for an id, so the fallback
        // id is used.
        QTest::newRow("single segment") << u"https://other.example/xyz"_s << Site + Own;
        QTest::newRow("other first segment") << u"https://other.example/g/xyz"_s << Site + Own;
        QTest::newRow("does not parse") << u"http://[broken"_s << Site + Own;
        QTest::newRow("plain text") << u"hello"_s << Site + Own;
    }
    void normalisesLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        const CommunityLinkService links(m_app->app().services());
        QCOMPARE(InviteLink::_normalizeCommunityInviteLink(links, link, Own), expected);
    }

    void readsTheProcedureAnswer_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QJsonValue() << Site + Own;
        // Only an object is read: even a well-formed site link sent as bare text is ignored, and
        // so is an object inside a list.
        QTest::newRow("bare text") << json("'https://communities.example.test/c/x'") << Site + Own;
        QTest::newRow("list") << json("[{'invite_link': 'https://a.example/c/x'}]") << Site + Own;
        QTest::newRow("invite_link")
            << json("{'invite_link': 'https://a.example/c/x'}") << Site + u"x"_s;
        // A null value is passed over like a missing key, and link is tried before url, so the
        // result ends in y and not z.
        QTest::newRow("null invite_link, site link")
            << json("{'invite_link': null, 'link': 'https://communities.example.test/c/y', 'url': "
                    "'https://a.example/c/z'}")
            << Site + u"y"_s;
        QTest::newRow("url only") << json("{'url': 'https://a.example/community/z'}")
                                  << Site + u"z"_s;
        // An empty text, unlike null, ends the search: the link with y is not looked at and the
        // fallback id is used.
        QTest::newRow("empty invite_link decides")
            << json("{'invite_link': '', 'link': 'https://a.example/c/y'}") << Site + Own;
        QTest::newRow("no key") << json("{'share_link': 'https://a.example/c/y'}") << Site + Own;
    }
    void readsTheProcedureAnswer()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, expected);
        const CommunityLinkService links(m_app->app().services());
        QCOMPARE(InviteLink::linkFromAnswer(links, answer, Own), expected);
    }

    // Without a backend the link is the community's own.
    void fallsBackWithoutABackend()
    {
        // waitFor() runs an event loop until the coroutine has finished and then returns its
        // value, so the test can stay an ordinary function.
        QCOMPARE(QCoro::waitFor(InviteLink::_getOrCreateInviteLink(m_app->app().services(), Own)),
                 Site + Own);
    }

    // The code has the three finder squares (dark ring, light ring, dark core) in its corners.
    void encodesQrCodes()
    {
        QrCodeItem code;
        code.setText(Site + u"lounge"_s);
        const int n = code.moduleCount();
        // A QR code's side is 17 + 4 × version, with versions starting at 1, so 21 is the smallest
        // side and 25 the next.
        QVERIFY2(n >= 21 && (n - 17) % 4 == 0, qPrintable(QString::number(n)));
        // A finder square is 7 modules wide, so the far ones start at n - 7, which is 18 for a
        // side of 25. The bottom right corner has none.
        for (const QPoint corner : {QPoint(0, 0), QPoint(n - 7, 0), QPoint(0, n - 7)}) {
            // Offsets 0 and 6 hit the dark outer ring, 1 the light ring and 3 the middle of the
            // core.
            QVERIFY(code.isDark(corner.x(), corner.y()));
            QVERIFY(code.isDark(corner.x() + 6, corner.y() + 6));
            QVERIFY(!code.isDark(corner.x() + 1, corner.y() + 1));
            QVERIFY(code.isDark(corner.x() + 3, corner.y() + 3));
        }
        // Module (7, 7) belongs to the light border that separates the top left finder square from
        // the data.
        QVERIFY(!code.isDark(7, 7));
        code.setText(QString());
        // Clearing the text must drop the old code instead of leaving it on show.
        QCOMPARE(code.moduleCount(), 0);
    }

    void mentionNamesMatchLiterally_data()
    {
        QTest::addColumn<QString>("mention");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << u"@Ava"_s << u"Ava"_s;
        // In a LIKE pattern an underscore matches any single character, so without the escape
        // ava_b would also find avaxb. The spaces around the mention are trimmed.
        QTest::newRow("underscore") << u" @ava_b "_s << u"ava\\_b"_s;
        // The literals double their backslashes: the name a%b\c has to become a\%b\\c, with the
        // escape character itself escaped too.
        QTest::newRow("percent and backslash") << u"@a%b\\c"_s << u"a\\%b\\\\c"_s;
        // Only the first @ is the mention's mark; a second one belongs to the name.
        QTest::newRow("one @ only") << u"@@ava"_s << u"@ava"_s;
        QTest::newRow("dot stays") << u"@a.b"_s << u"a.b"_s;
    }
    void mentionNamesMatchLiterally()
    {
        QFETCH(QString, mention);
        QFETCH(QString, pattern);
        QCOMPARE(likeLiteral(MentionLookup::nameOf(mention)), pattern);
    }

    void eventCards_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QStringList>("expected"); // title, starts, ends, coordinates
        // With the zone set in initTestCase(), 18:30 UTC shows as 20:30 and 09:05 as 11:05. The
        // title has spaces around it to show that they are trimmed.
        const QVariantMap times{{u"start_at"_s, u"2026-03-01T18:30:00Z"_s},
                                {u"end_at"_s, u"2026-03-02T09:05:00.000Z"_s},
                                {u"title"_s, u" Party "_s}};
        // A text that is present but blank still counts as given, so the title becomes "Community
        // Event" and the metadata title is not used.
        QTest::newRow("blank text beats the metadata title")
            << rowWith({{u"title"_s, u"Party"_s}}, u"  "_s)
            << QStringList{u"Community Event"_s, u"TBD"_s, u""_s, u""_s};
        QTest::newRow("missing text: metadata title, local times")
            << rowWith(times)
            << QStringList{u"Party"_s, u"Mar 1, 2026 • 20:30"_s, u"Mar 2, 2026 • 11:05"_s, u""_s};
        // An unreadable start shows as TBD, while an unreadable end is simply left empty.
        QTest::newRow("nothing: Event; unreadable end")
            << rowWith({{u"start_at"_s, u"soon"_s}, {u"end_at"_s, u"later"_s}})
            << QStringList{u"Event"_s, u"TBD"_s, u""_s, u""_s};
        QTest::newRow("coordinates as text count as missing")
            << rowWith({{u"latitude"_s, u"12.5"_s}, {u"longitude"_s, 3.0}}, u"Walk"_s)
            << QStringList{u"Walk"_s, u"TBD"_s, u""_s, u""_s};
        // Whole numbers are accepted beside real ones, and both are written with six decimals.
        QTest::newRow("coordinates")
            << rowWith({{u"latitude"_s, 12.5}, {u"longitude"_s, qlonglong(-3)}}, u"Walk"_s)
            << QStringList{u"Walk"_s, u"TBD"_s, u""_s, u"12.500000, -3.000000"_s};
    }
    void eventCards()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QStringList, expected);
        const QVariantMap view = communityEventView(row);
        QCOMPARE((QStringList{view.value(u"title"_s).toString(), view.value(u"starts"_s).toString(),
                              view.value(u"ends"_s).toString(),
                              view.value(u"coordinates"_s).toString()}),
                 expected);
        // The flag has to agree with the text: it is set exactly where a coordinate line is
        // expected.
        QCOMPARE(view.value(u"hasCoordinates"_s).toBool(), !expected.at(3).isEmpty());
    }

    void mapsSearchLinks()
    {
        // The link writes a whole number with one decimal, 13 as 13.0, and keeps all nine decimals
        // of 51.123456789, unlike the six fixed ones on the cards.
        QCOMPARE(mapsSearchUrl(u"https://maps.example"_s, 12.5, 13).toString(),
                 u"https://maps.example/maps/search/?api=1&query=12.5,13.0"_s);
        QCOMPARE(mapsSearchUrl(u"https://maps.example"_s, -0.1, 51.123456789).toString(),
                 u"https://maps.example/maps/search/?api=1&query=-0.1,51.123456789"_s);
    }

    void locationCards_data()
    {
        QTest::addColumn<QVariantMap>("meta");
        QTest::addColumn<QStringList>("expected"); // title, name, coordinates
        // Keys that are present with a null value give the same "n/a" as missing keys do in the
        // last row.
        QTest::newRow("no position")
            << QVariantMap{{u"latitude"_s, QVariant()}, {u"longitude"_s, QVariant()}}
            << QStringList{u"Shared location"_s, u""_s, u"n/a, n/a"_s};
        QTest::newRow("place_name only")
            << QVariantMap{{u"place_name"_s, u"Pier"_s},
                           {u"latitude"_s, qlonglong(48)},
                           {u"longitude"_s, -2.25}}
            << QStringList{u"Pier"_s, u"Pier"_s, u"48.000000, -2.250000"_s};
        QTest::newRow("placeName wins")
            << QVariantMap{{u"placeName"_s, u"Harbour"_s}, {u"place_name"_s, u"Pier"_s}}
            << QStringList{u"Harbour"_s, u"Harbour"_s, u"n/a, n/a"_s};
    }
    void locationCards()
    {
        QFETCH(QVariantMap, meta);
        QFETCH(QStringList, expected);
        const QVariantMap view = locationView(rowWith(meta));
        QCOMPARE((QStringList{view.value(u"title"_s).toString(), view.value(u"name"_s).toString(),
                              view.value(u"coordinates"_s).toString()}),
                 expected);
        // Whether a position is expected is read off the coordinate text, so a new row needs no
        // extra column for it.
        QCOMPARE(view.value(u"hasPosition"_s).toBool(), !expected.at(2).contains(u"n/a"_s));
    }

    // A tap on an event with coordinates opens the maps search; one without takes no tap. A
    // location card is at most 400 wide on a wide window and 72 % of a narrow one.
    void placeCardsTaps()
    {
        // The second event gives its latitude as text, which counts as no position; this is what
        // makes it the card without a point.
        test::QmlScene scene(R"(
Column {
    property var located: null
    EventBubble { services: sceneServices;
        objectName: "withPoint"
        row: ({ message_text: "Walk", attachment_metadata: { latitude: 12.5, longitude: 13 } })
        mine: false
    }
    EventBubble { services: sceneServices;
        objectName: "withoutPoint"
        row: ({ message_text: "Talk", attachment_metadata: { latitude: "12.5", longitude: 13 } })
        mine: true
    }
    LocationBubble { services: sceneServices;
        objectName: "place"
        windowWidth: 600
        row: ({ attachment_metadata: { placeName: "Pier", latitude: 48, longitude: -2.25 } })
        onLocationRequested: (location) => parent.located = location
    }
})",
                             {420, 1200});
        const auto& opened = m_app->urlOpener().opened;
        // The opener belongs to the shared application, so the checks count from the present size
        // and not from zero.
        const qsizetype before = opened.size();
        scene.click(scene.item(u"withoutPoint"_s));
        QCOMPARE(opened.size(), before);
        QVERIFY(scene.item(u"withPoint"_s)->findChild<QQuickItem*>(u"staticMap"_s));
        scene.click(scene.item(u"withPoint"_s));
        // Polled, since the opening need not be finished when the click returns.
        QTRY_COMPARE(opened.size(), before + 1);
        QCOMPARE(opened.constLast().url.toString(),
                 u"https://www.google.com/maps/search/?api=1&query=12.5,13.0"_s);

        QQuickItem* place = scene.item(u"place"_s);
        // 72 % of 600 is 432, which is more than 400: on a narrow window the share applies as it
        // is, and 400 is not a general upper bound.
        QCOMPARE(place->width(), 432.0);
        place->setProperty("windowWidth", 1280);
        // At 1280 the share would be 921.6, so the fixed width for wide windows applies.
        QCOMPARE(place->width(), 400.0);
        scene.click(place);
        // The handler stored the signal's argument on the root item; toMap() turns it into a map
        // whose title comes from placeName.
        const QVariantMap located = scene.root()->property("located").toMap();
        QCOMPARE(located.value(u"title"_s).toString(), u"Pier"_s);
        QCOMPARE(located.value(u"latitude"_s).toDouble(), 48.0);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // A tap on the reply preview asks for the replied message; its close button only cancels.
    void replyPreviewTap()
    {
        // Declared before the scene so that it is destroyed after it: the QML side holds only a
        // pointer to this object.
        ComposerState composer(u"c1"_s, nullptr);
        composer.setReplyingTo({{u"id"_s, u"m7"_s}, {u"message_text"_s, u"Original"_s}});
        test::QmlScene scene(R"(
Composer {
    property var jumps: []
    composer: null
    onReplyJumpRequested: messageId => jumps = jumps.concat([messageId])
})");
        // The composer exists only on the C++ side, so the QML starts with null and gets the
        // pointer here.
        scene.root()->setProperty("composer", QVariant::fromValue<QObject*>(&composer));
        QQuickItem* preview = scene.item(u"replyPreview"_s);
        QQuickItem* label = scene.item(u"replyLabel"_s);
        // Wait for the layout to place the preview once it shows.
        QTRY_VERIFY(preview->isVisible() && label->width() > 0 && preview->width() > 0);
        scene.click(label);
        QCOMPARE(scene.root()->property("jumps").toStringList(), QStringList{u"m7"_s});
        scene.click(scene.item(u"replyClose"_s));
        QTRY_VERIFY(!preview->isVisible());
        // Still a single entry: the click on the close button must not also count as a tap on the
        // preview around it.
        QCOMPARE(scene.root()->property("jumps").toStringList(), QStringList{u"m7"_s});
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The card: the initial for a community without a picture, no room for a missing card
    // picture, the editors' shortcuts only for who may edit, and the invite flow to the
    // clipboard and the QR code (no backend here: the community's own link).
    void welcomeCard()
    {
        test::QmlScene scene(R"(
Item {
    property var snacks: []
    property var edits: []
    EmptyState { services: sceneServices;
        objectName: "card"
        width: parent.width
        communityName: ""
        communityId: "c-own"
        onSnackRequested: (text) => parent.snacks = parent.snacks.concat([text])
        onEditRequested: (part) => parent.edits = parent.edits.concat([part])
    }
})",
                             {420, 800});
        QQuickItem* card = scene.item(u"card"_s);
        // If the QML failed to load, the card is missing; the warnings are printed then, as they
        // hold the cause.
        QVERIFY2(card, qPrintable(scene.warnings().join(u'\n')));
        QCOMPARE(scene.item(u"communityInitial"_s)->property("text").toString(), u"C"_s);
        QVERIFY(scene.item(u"communityInitial"_s)->isVisible());
        QVERIFY(!scene.item(u"cardPicture"_s)->isVisible());
        // Measured before the picture is set, so that the later check sees only what the picture
        // adds, 120 in height.
        const qreal withoutPicture = card->implicitHeight();
        card->setProperty("cardAsset", u"assets/3.png"_s);
        QTRY_VERIFY(scene.item(u"cardPicture"_s)->isVisible());
        QTRY_COMPARE(card->implicitHeight(), withoutPicture + 120);
        card->setProperty("communityName", u"lounge"_s);
        // The initial follows a change of name and is shown in upper case: lounge gives L.
        QCOMPARE(scene.item(u"communityInitial"_s)->property("text").toString(), u"L"_s);

        // The sheets are looked up from the window's content item, so the search does not depend
        // on their sitting under the card.
        QQuickItem* top = scene.window().contentItem();
        // A member who may not edit the community is offered no editor.
        QVERIFY(!scene.item(u"softButton_Change Name"_s)->isVisible());
        QVERIFY(!scene.item(u"softButton_Change Photo"_s)->isVisible());
        card->setProperty("canEdit", true);
        QTRY_VERIFY(scene.item(u"softButton_Change Name"_s)->isVisible());
        // Lets the card come to rest after the shortcuts appear, so the following clicks meet the
        // buttons in their final place.
        QVERIFY(test::waitForRest(card));
        scene.click(scene.item(u"softButton_Change Name"_s));
        scene.click(scene.item(u"softButton_Change Photo"_s));
        QCOMPARE(scene.root()->property("edits").toStringList(),
                 (QStringList{u"name"_s, u"photo"_s}));
        // Neither editing shortcut may open the invite sheet.
        QVERIFY(!test::findItem(top, u"inviteSheet"_s));

        scene.click(scene.item(u"softButton_Invite Link"_s));
        QTRY_VERIFY(test::findItem(top, u"shareInviteLink"_s));
        scene.click(test::findItem(top, u"shareInviteLink"_s));
        // Sharing also closes the sheet, so its button has to disappear before the flow goes on.
        QTRY_VERIFY(!test::findItem(top, u"shareInviteLink"_s));
        QCOMPARE(m_app->app().clipboard().text(), Site + Own);
        QCOMPARE(scene.root()->property("snacks").toStringList(),
                 QStringList{u"Invite link copied to clipboard."_s});

        // Opens the sheet a second time, which also shows that it can come back after closing
        // itself.
        scene.click(scene.item(u"softButton_Invite Link"_s));
        QTRY_VERIFY(test::findItem(top, u"showInviteQr"_s));
        scene.click(test::findItem(top, u"showInviteQr"_s));
        QTRY_VERIFY(test::findItem(top, u"inviteQrCode"_s));
        // A shot for a person to look at, when asked for.
        const QString shots = qEnvironmentVariable("KORVANTIS_BUBBLE_SHOTS");
        // Without the variable this step is skipped. With it, the folder must already exist,
        // because saving an image creates none and a failed save fails the test.
        if (!shots.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(scene.window().grabWindow().save(shots + u"/invite-qr.png"_s));
        }
        // The code and the line of text below must carry the same link, or a scan would lead
        // elsewhere than the text says.
        QCOMPARE(test::findItem(top, u"inviteQrCode"_s)->property("text").toString(), Site + Own);
        QCOMPARE(test::findItem(top, u"inviteQrLink"_s)->property("text").toString(), Site + Own);
        scene.click(test::findItem(top, u"closeInviteQr"_s));
        QTRY_VERIFY(!test::findItem(top, u"inviteQrCode"_s));

        // An empty link gets the note instead of a code.
        QMetaObject::invokeMethod(card, "showInviteQr", Q_ARG(QVariant, u"  "_s));
        // A link of two spaces counts as empty. The note about the copied link is still first in
        // the list, so only the last entry is compared.
        QCOMPARE(scene.root()->property("snacks").toStringList().constLast(),
                 u"Invite link is not available yet."_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }
};

// Creates an application object before the tests run, which the scenes, the clicks and the awaited
// coroutine need for their event loop.
QTEST_MAIN(TstChatBubbleParts)
#include "tst_chat_bubble_parts.moc"
