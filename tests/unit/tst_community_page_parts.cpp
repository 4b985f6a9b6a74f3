/*
 * Loads small QML components as inline QML text and checks what they show, which signals they send
 * and, for one of them, which pixels they paint. Qt Test runs initTestCase first, which builds the
 * shared application object and the fixture folders that the later slots rely on; a slot with a
 * matching _data function then runs once per row. The usual path is to build a QmlScene from text,
 * find items by objectName, send input through the window and read properties or signal spies
 * back. State outlives a single test in the application object, including its theme, so a test
 * that changes the theme has to put it back.
 */
#include "fake_http_server.h"
#include "qml_scene.h"
#include "test_platform.h"
#include "utils/safe_image.h"

#include <QBuffer>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// The window most parts are shown in: a phone's width.
const QSize PhoneWindow{390, 800};

// canonicalPath() returns an empty string for a folder that doesn't exist, so the folder is
// created first. With symlinks resolved here, the fixture folders made below it have no linked
// parent, and link.png is the one place where a symlink matters.
QString canonicalDir(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    QDir().mkpath(path);
    return QDir(path).canonicalPath();
}

// Key events go to the window, which hands them to whatever item has focus, so a caller that
// expects text to arrive must wait for focus first. The text has to be a non-null, zero-terminated
// string, sent one char at a time.
void typeText(QQuickWindow& window, const char* text)
{
    for (; *text; ++text)
        QTest::keyClick(&window, *text);
}

// True only if the file opened and took all three bytes. The content isn't a decodable picture, so
// these files serve to check references and paths, never painting.
bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("png") == 3;
}

// A row the card tests start from: unread, public flag false, no name.
QVariantMap unreadRow()
{
    // cardTapRouting depends on what is left out as much as on what is here: with no name, member
    // count or picture, the preview payload has to fall back to "Community", 0 and null. Since
    // is_saved is true, the first tap on the save button is an unsave.
    return {{u"id"_s, u"c9"_s},
            {u"unread_count"_s, 3},
            {u"is_public"_s, false},
            {u"is_saved"_s, true},
            {u"description"_s, u"About"_s}};
}

// A card created with its row, as the page's list creates it; with a StackView around it for the
// narrow preview.
QByteArray cardScene(const QVariantMap& row, bool opensPreview = false, bool inStack = false)
{
    // Compact JSON is also a valid JavaScript object literal, so the row can be pasted in as the
    // value of the community property, with quotes inside strings already escaped. A null in the
    // row arrives in QML as null, and a missing key as undefined.
    const QByteArray card =
        "CommunityCard { services: sceneServices; objectName: \"card\"; width: 390; height: 88; "
        "opensPreview: " +
        QByteArray(opensPreview ? "true" : "false") +
        "; community: " + QJsonDocument::fromVariant(row).toJson(QJsonDocument::Compact) + " }";
    if (!inStack)
        return "Item { " + card + " }";
    // The card's parent is the stack's initial item, so the stack starts at depth 1 and a pushed
    // preview page shows as depth 2.
    return "StackView { initialItem: Item { " + card + " } }";
}

} // namespace

// The communities page's small parts, each shown on its own: the safe image, the community card
// and mini-chat tile, the search bar, the plus button, the notification handle and the skeleton.
class TestCommunityPageParts : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole run: created in initTestCase and released last in cleanupTestCase.
    std::unique_ptr<test::TestApplication> m_app;
    // Created in the system's temporary folder along with the test object, it plays the place
    // outside the program's own data and cache folders.
    QTemporaryDir m_outside;
    // Held by pointer because the path can't be known at construction: it depends on the test mode
    // that initTestCase switches on.
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_cache;

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first canonicalDir() call. Test mode redirects QStandardPaths to
        // separate locations, and without it the fixtures would land in the user's real data and
        // cache folders.
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
        // QTemporaryDir replaces the XXXXXX with random characters, so leftovers of an aborted run
        // or a second run at the same time don't collide. A failed creation is caught by isValid()
        // below.
        m_data = std::make_unique<QTemporaryDir>(canonicalDir(QStandardPaths::AppDataLocation) +
                                                 u"/parts-XXXXXX"_s);
        m_cache = std::make_unique<QTemporaryDir>(canonicalDir(QStandardPaths::CacheLocation) +
                                                  u"/parts-XXXXXX"_s);
        QVERIFY(m_data->isValid() && m_cache->isValid() && m_outside.isValid());
        QVERIFY(writeFile(m_data->filePath(u"pic.png"_s)));
        QVERIFY(writeFile(m_cache->filePath(u"pic.png"_s)));
        QVERIFY(writeFile(m_outside.filePath(u"pic.png"_s)));
        // The link's target exists and is readable, so when safeImageProvider refuses link.png the
        // reason can't be a missing file.
        QVERIFY(QFile::link(m_outside.filePath(u"pic.png"_s), m_data->filePath(u"link.png"_s)));
    }
    void cleanupTestCase()
    {
        // Resetting a QTemporaryDir deletes the folder with its contents, which clears the
        // fixtures out of the test-mode locations. m_outside goes later, with the test object
        // itself.
        m_data.reset();
        m_cache.reset();
        m_app.reset();
    }

    // ---- picture references -----------------------------------------------------------------

    void safeImageProvider_data()
    {
        // A QVariant column rather than a string, so that rows can also pass no value at all or a
        // number.
        QTest::addColumn<QVariant>("reference");
        QTest::addColumn<QString>("expected");
        // {data}, {cache} and {outside} stand for the fixture folders.
        const auto row = [](const char* name, const QVariant& reference, const QString& expected) {
            QTest::newRow(name) << reference << expected;
        };
        row("web address, trimmed", u"  https://cdn.example.test/a.png \n"_s,
            u"https://cdn.example.test/a.png"_s);
        row("plain http", u"http://cdn.example.test/a.png"_s, u"http://cdn.example.test/a.png"_s);
        row("file:// inside the data folder", u"file://{data}/pic.png"_s,
            u"file://{data}/pic.png"_s);
        row("file:// inside the cache folder", u" file://{cache}/pic.png"_s,
            u"file://{cache}/pic.png"_s);
        // The file exists, so this row is refused for its location alone.
        row("file:// outside the program's folders", u"file://{outside}/pic.png"_s, QString());
        // Steps above the root stay at the root, so with enough of them the path ends up at the
        // existing {outside}/pic.png. The text still begins with the data folder, so a plain
        // prefix comparison would let it through; the path has to be resolved before it is
        // compared.
        row("\"..\" climbing out of the data folder",
            u"file://{data}/../../../../../../../../../../../..{outside}/pic.png"_s, QString());
        // Here even a path without ".." looks as if it were inside the data folder. Only following
        // the link shows that the file lies outside.
        row("symlink from the data folder to outside", u"file://{data}/link.png"_s, QString());
        row("missing file inside the data folder", u"file://{data}/missing.png"_s, QString());
        row("the data folder itself", u"file://{data}"_s, QString());
        row("bare path without a local prefix", u"{data}/pic.png"_s, QString());
        row("/data/ path", u"/data/user/0/app/pic.png"_s, QString());
        row("file:// to a /data/ path", u"file:///data/user/0/app/pic.png"_s, QString());
        row("/storage/ path of a missing file", u"/storage/emulated/0/DCIM/pic.png"_s, QString());
        row("asset path", u"assets/3.png"_s, QString());
        row("qrc URL", u"qrc:/korvantis/assets/3.png"_s, QString());
        row("other scheme", u"ftp://cdn.example.test/a.png"_s, QString());
        row("content URI", u"content://media/external/images/1"_s, QString());
        row("empty", u""_s, QString());
        row("blank", u"   "_s, QString());
        row("nothing", QVariant(), QString());
        row("a number", QVariant(42), QString());
    }
    void safeImageProvider()
    {
        QFETCH(QVariant, reference);
        QFETCH(QString, expected);
        const auto fill = [this](QString text) {
            return text.replace(u"{data}"_s, m_data->path())
                .replace(u"{cache}"_s, m_cache->path())
                .replace(u"{outside}"_s, m_outside.path());
        };
        // Only strings are filled in. Passing the other rows through toString() would turn 42 into
        // the text "42" and the missing value into an empty string, and those rows would no longer
        // test what a non-string does.
        if (reference.typeId() == QMetaType::QString)
            reference = fill(reference.toString());
        QCOMPARE(korvantis::safeImageProvider(reference).toString(), fill(expected));
    }

    // The rows fix the order of choice: profile_url wins, and avatar_url is used when the first is
    // blank or null. Trimming comes before the blank check, so "  " counts as no picture. The null
    // row holds a real entry with a null value, which is a different case from an absent key.
    void getAccountAvatar_data()
    {
        QTest::addColumn<QVariantMap>("account");
        QTest::addColumn<QString>("expected");
        QTest::newRow("profile picture first")
            << QVariantMap{{u"profile_url"_s, u" https://a.test/p.png "_s},
                           {u"avatar_url"_s, u"https://a.test/a.png"_s}}
            << u"https://a.test/p.png"_s;
        QTest::newRow("blank profile picture falls back")
            << QVariantMap{{u"profile_url"_s, u"  "_s},
                           {u"avatar_url"_s, u"\thttps://a.test/a.png "_s}}
            << u"https://a.test/a.png"_s;
        QTest::newRow("null profile picture falls back")
            << QVariantMap{{u"profile_url"_s, QVariant::fromValue(nullptr)},
                           {u"avatar_url"_s, u"https://a.test/a.png"_s}}
            << u"https://a.test/a.png"_s;
        QTest::newRow("both blank")
            << QVariantMap{{u"profile_url"_s, u""_s}, {u"avatar_url"_s, u" "_s}} << QString();
        QTest::newRow("no account") << QVariantMap() << QString();
    }
    void getAccountAvatar()
    {
        QFETCH(QVariantMap, account);
        QFETCH(QString, expected);
        QCOMPARE(korvantis::getAccountAvatar(account), expected);
    }

    // The QML singleton takes JavaScript values: objects, null and undefined.
    void homeImagesFromQml()
    {
        // The expected "u" for the avatar shows that getAccountAvatar trims and chooses but
        // doesn't check that the text is a web address; that is left to safeImageProvider. For
        // assetImage, a known asset becomes a qrc URL and an unknown one an empty string.
        test::QmlScene scene(
            "Item {\n"
            "  readonly property string web: SafeImages.safeImageProvider(' "
            "https://a.test/x.png ')\n"
            "  readonly property string none: SafeImages.safeImageProvider(undefined)\n"
            "  readonly property string nullRef: SafeImages.safeImageProvider(null)\n"
            "  readonly property string avatar: SafeImages.getAccountAvatar({profile_url: "
            "'', avatar_url: ' u '})\n"
            "  readonly property string noAccount: SafeImages.getAccountAvatar(null)\n"
            "  readonly property string asset: SafeImages.assetImage('assets/3.png')\n"
            "  readonly property string noAsset: SafeImages.assetImage('assets/none.png')\n"
            "}\n",
            PhoneWindow);
        QVERIFY(scene.root());
        QCOMPARE(scene.root()->property("web").toString(), u"https://a.test/x.png"_s);
        QCOMPARE(scene.root()->property("none").toString(), QString());
        QCOMPARE(scene.root()->property("nullRef").toString(), QString());
        QCOMPARE(scene.root()->property("avatar").toString(), u"u"_s);
        QCOMPARE(scene.root()->property("noAccount").toString(), QString());
        QCOMPARE(scene.root()->property("asset").toString(), u"qrc:/korvantis/assets/3.png"_s);
        QCOMPARE(scene.root()->property("noAsset").toString(), QString());
        // Comparing values alone could miss a script error or a bad assignment, since a string
        // property that never got its value also reads as empty. The warnings are checked for that
        // reason.
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The rows amount to one dash for every 3 units of width: 60 gives 20 and 30 gives 10. Zero
    // width must give zero dashes.
    void dashedCircleDashes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dashes");
        QTest::newRow("avatar ring") << 60 << 20;
        QTest::newRow("half size") << 30 << 10;
        QTest::newRow("nothing to draw") << 0 << 0;
    }
    void dashedCircleDashes()
    {
        QFETCH(int, width);
        QFETCH(int, dashes);
        // Height is bound to width so the ring stays square for every row.
        test::QmlScene scene("Item { DashedCircle { objectName: \"ring\"; width: " +
                                 QByteArray::number(width) + "; height: width } }",
                             PhoneWindow);
        QVERIFY(scene.item(u"ring"_s));
        QCOMPARE(scene.item(u"ring"_s)->property("dashCount").toInt(), dashes);
    }

    void roundPicturePaintsServedPicture_data()
    {
        QTest::addColumn<QImage>("picture");
        QImage truecolour(40, 40, QImage::Format_RGB32);
        truecolour.fill(Qt::red);
        QTest::newRow("true colour") << truecolour;
        // Saved as a 1-bit palette PNG, larger than the disc so that it is scaled down.
        QImage palette(200, 200, QImage::Format_Mono);
        // Filling with index 0 makes the whole picture red, the same expectation as the
        // true-colour row. Blue sits at index 1 and is never used, so blue in the frame would
        // point to a palette read wrongly.
        palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
        palette.fill(0);
        QTest::newRow("1-bit palette") << palette;
    }

    // A picture served over HTTP (as every avatar is) is painted inside the disc, and nothing
    // outside it; an unreachable one leaves the disc invisible so the owner's fallback shows.
    void roundPicturePaintsServedPicture()
    {
        QFETCH(QImage, picture);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        // The handler captures png by reference, so png has to be complete and outlive the server;
        // being declared earlier, it is destroyed later. Any path other than /avatar.png gets a
        // 404, which is what the second picture asks for.
        test::FakeHttpServer server([&](const test::FakeHttpServer::Request& request) {
            if (request.url.path() != u"/avatar.png"_s)
                return test::FakeHttpServer::Reply{404, "{}"};
            return test::FakeHttpServer::Reply{200, png, 0, "image/png"};
        });
        const QByteArray base = server.origin().toUtf8();
        test::QmlScene scene(
            "Rectangle { color: 'black'; width: 200; height: 100\n"
            "  RoundPicture { objectName: 'served'; width: 60; height: 60; source: '" +
                base +
                "/avatar.png' }\n"
                "  RoundPicture { objectName: 'missing'; x: 100; width: 60; "
                "height: 60; source: '" +
                base + "/none.png' }\n}\n",
            {200, 100});
        QQuickItem* served = scene.item(u"served"_s);
        QVERIFY(served);
        // Loading over HTTP is asynchronous, so readiness is polled. Being ready doesn't mean a
        // frame has been drawn, which is why the next colour check grabs the window again and
        // again until the centre turns red.
        QTRY_VERIFY(served->property("ready").toBool());
        QVERIFY(served->isVisible());
        QTRY_COMPARE(scene.window().grabWindow().pixelColor(30, 30), QColor(Qt::red));
        const QImage frame = scene.window().grabWindow();
        // The disc is 60 wide with its centre at (30, 30). The farthest corner of this square,
        // (20, 20), is about 14 from the centre, well within the radius of 30, so smoothed edge
        // pixels can't disturb the exact comparison. The coordinates take one image pixel per QML
        // unit.
        for (int y = 20; y < 40; ++y) { // every pixel, not a pattern of them
            for (int x = 20; x < 40; ++x)
                QCOMPARE(frame.pixelColor(x, y), QColor(Qt::red));
        }
        QCOMPARE(frame.pixelColor(1, 1), QColor(Qt::black)); // the corner lies outside the disc
        // One request per picture. Waiting for the second shows that the missing picture really
        // was asked for, and isn't hidden merely because nothing was tried.
        QTRY_COMPARE(server.requests().size(), 2);
        QVERIFY(!scene.item(u"missing"_s)->isVisible());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // ---- community card ---------------------------------------------------------------------

    void cardTapRouting_data()
    {
        QTest::addColumn<bool>("opensPreview");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("route");
        // The width here is the window's; the card itself stays 390 wide. It matters only to a
        // card that opens a preview: 767 is the last narrow width and 768 the first wide one. A
        // member card opens the same way at both.
        QTest::newRow("member card, narrow") << false << 767 << u"open"_s;
        QTest::newRow("member card, wide") << false << 768 << u"open"_s;
        QTest::newRow("preview, 767: pushed page") << true << 767 << u"page"_s;
        QTest::newRow("preview, 768: shell tab") << true << 768 << u"tab"_s;
    }
    void cardTapRouting()
    {
        QFETCH(bool, opensPreview);
        QFETCH(int, width);
        QFETCH(QString, route);
        test::QmlScene scene(cardScene(unreadRow(), opensPreview, true), {width, 800});
        QQuickItem* item = scene.item(u"card"_s);
        QVERIFY(item);
        // The signals are declared in QML and have no C++ member pointer, hence the SIGNAL() text
        // form. A var parameter appears as QVariant; if the signature stops matching, the spy is
        // invalid and stays at 0, so the checks for 0 below mean something only together with the
        // rows that expect 1.
        QSignalSpy markRead(item, SIGNAL(markRead()));
        QSignalSpy open(item, SIGNAL(open(QVariant)));
        QSignalSpy openPreview(item, SIGNAL(openPreview(QVariant)));
        QQuickItem* dot = scene.item(u"cardUnreadDot"_s);
        QVERIFY(dot && dot->isVisible());

        scene.click(scene.item(u"cardTapArea"_s));

        auto* stack = scene.root();
        // Worked out from unreadRow(): id and description are copied, and the missing name, member
        // count and picture take their defaults. The tab route gets these values as a signal
        // payload, the page route as properties of the pushed page.
        const QVariantMap expectedPreview{
            {u"communityId"_s, u"c9"_s},    {u"communityName"_s, u"Community"_s},
            {u"description"_s, u"About"_s}, {u"memberCount"_s, 0},
            {u"isPublic"_s, false},         {u"avatarUrl"_s, QVariant::fromValue(nullptr)}};
        if (route == "open"_L1) {
            // The unread mark goes at once; marking read is only started.
            QVERIFY(!dot->isVisible());
            QCOMPARE(markRead.size(), 1);
            QCOMPARE(open.size(), 1);
            QCOMPARE(open.first().first().toMap().value(u"id"_s).toString(), u"c9"_s);
            QCOMPARE(stack->property("depth").toInt(), 1);
            return;
        }
        // Looking at a preview isn't reading the community: on both preview routes the dot stays
        // and neither markRead nor open is sent.
        QVERIFY(dot->isVisible());
        QCOMPARE(markRead.size(), 0);
        QCOMPARE(open.size(), 0);
        if (route == "tab"_L1) {
            QCOMPARE(openPreview.size(), 1);
            const QVariantMap payload = openPreview.first().first().toMap();
            // The key lists are compared first because the loop visits only expected keys and
            // would not notice an extra one.
            QCOMPARE(payload.keys(), expectedPreview.keys());
            for (auto it = expectedPreview.cbegin(); it != expectedPreview.cend(); ++it)
                QCOMPARE(payload.value(it.key()), it.value());
            QCOMPARE(stack->property("depth").toInt(), 1);
            return;
        }
        QCOMPARE(openPreview.size(), 0);
        // On a narrow window the card pushes the page itself instead of sending openPreview, so
        // the evidence is the stack's depth and its current item.
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        auto* page = stack->property("currentItem").value<QObject*>();
        QVERIFY(page);
        QCOMPARE(page->objectName(), u"communityPreviewScreen"_s);
        for (auto it = expectedPreview.cbegin(); it != expectedPreview.cend(); ++it) {
            // The picture is checked only for being null, without comparing which type of null the
            // property holds. The other keys double as property names of the page.
            if (it.key() == "avatarUrl"_L1)
                QVERIFY(page->property("avatarUrl").isNull());
            else
                QCOMPARE(page->property(qPrintable(it.key())), it.value());
        }
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The mark flips at once; the page's answer sets it, also to undo a failed toggle. Taps while
    // a toggle runs flip and ask again.
    void cardSaveIsOptimistic()
    {
        test::QmlScene scene(cardScene(unreadRow()), PhoneWindow);
        QQuickItem* item = scene.item(u"card"_s);
        QVERIFY(item);
        QQuickItem* save = scene.item(u"cardSaveButton"_s);
        QSignalSpy toggles(item, SIGNAL(toggleSave()));
        QSignalSpy open(item, SIGNAL(open(QVariant)));
        // Reads the icon anew at each call and keeps just the file name. The colour prefix follows
        // the theme and "_clicked" means saved, so the first check relies on the dark theme and on
        // the row's is_saved.
        const auto shown = [save] { return save->property("source").toUrl().fileName(); };
        QCOMPARE(shown(), u"white_save_clicked.png"_s);

        scene.click(save);
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(shown(), u"white_save.png"_s);
        QCOMPARE(open.size(), 0); // the save button's tap is its own

        // The toggle failed: the page answers the row's old state.
        QVERIFY(QMetaObject::invokeMethod(item, "applySaved", Q_ARG(bool, true)));
        QCOMPARE(shown(), u"white_save_clicked.png"_s);

        // Two taps in a row go from saved to unsaved and back, so the icon ends where it began
        // while the count rises from 1 to 3. No tap is dropped for want of an answer to the one
        // before.
        scene.click(save);
        scene.click(save);
        QCOMPARE(toggles.size(), 3);
        QCOMPARE(shown(), u"white_save_clicked.png"_s);

        // A new row does not move the saved mark; it does move the unread one.
        QVariantMap row = unreadRow();
        // The new row says unsaved, yet the icon must stay as it is: after creation, the mark
        // follows taps and applySaved. Otherwise a list refresh carrying an older row could undo a
        // toggle still under way.
        row[u"is_saved"_s] = false;
        row[u"unread_count"_s] = 0;
        item->setProperty("community", row);
        QCOMPARE(shown(), u"white_save_clicked.png"_s);
        QVERIFY(!scene.item(u"cardUnreadDot"_s)->isVisible());
        row[u"unread_count"_s] = 5;
        item->setProperty("community", row);
        QVERIFY(scene.item(u"cardUnreadDot"_s)->isVisible());

        // The notifier belongs to the application shared by the whole run. The guard is set up
        // before the switch because a failing QCOMPARE returns from the function at once, and
        // later tests would then run in the light theme.
        ThemeNotifier* theme = m_app->app().themeNotifier();
        const auto restore =
            qScopeGuard([theme] { theme->setMode(ThemeNotifier::ThemeMode::Dark); });
        theme->setMode(ThemeNotifier::ThemeMode::Light);
        QCOMPARE(shown(), u"black_save_clicked.png"_s);
    }

    void cardContent_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<bool>("boldPreview");
        QTest::addColumn<bool>("avatarIcon");
        // Compared letter for letter with the card's placeholder, so this text and the one in the
        // card have to change together.
        const QString noMessage = u"start connecting and recieving premium drops"_s;
        QTest::newRow("full row") << QVariantMap{{u"name"_s, u"Night Owls"_s},
                                                 {u"is_verified"_s, true},
                                                 {u"last_message"_s, u"see you"_s},
                                                 {u"unread_count"_s, 1}}
                                  << u"Night Owls"_s << true << u"see you"_s << true << true;
        // Only a boolean true verifies a community; the text "true" doesn't. An empty last message
        // counts as none, and a missing unread count leaves the preview in normal weight.
        QTest::newRow("missing name, empty message, verified as text")
            << QVariantMap{{u"is_verified"_s, u"true"_s},
                           {u"last_message"_s, u""_s},
                           {u"avatar_url"_s, u"relative/pic.png"_s}}
            << u"Community"_s << false << noMessage << false << false;
        // Numbers are shown as their text, 7 as "7" and 12 as "12". An unread count given as the
        // text "0" must count as zero, although a non-empty string is true in JavaScript.
        QTest::newRow("values other than text")
            << QVariantMap{{u"name"_s, 7}, {u"last_message"_s, 12}, {u"unread_count"_s, u"0"_s}}
            << u"7"_s << false << u"12"_s << false << true;
    }
    void cardContent()
    {
        QFETCH(QVariantMap, row);
        test::QmlScene scene(cardScene(row), PhoneWindow);
        QVERIFY(scene.item(u"card"_s));
        QTEST(scene.item(u"cardTitle"_s)->property("text").toString(), "title");
        QTEST(scene.item(u"cardVerifiedMark"_s)->isVisible(), "verified");
        QTEST(scene.item(u"cardPreview"_s)->property("text").toString(), "preview");
        QTEST(scene.item(u"cardPreview"_s)->property("font").value<QFont>().bold(), "boldPreview");
        // An empty picture reference shows the groups icon; an unusable one a plain circle.
        QTEST(scene.item(u"avatarGroupsIcon"_s)->isVisible(), "avatarIcon");
        // No row here has last_activity_at or card_asset, so both items must stay hidden.
        QVERIFY(!scene.item(u"cardActivity"_s)->isVisible());
        QVERIFY(!scene.item(u"cardArt"_s)->isVisible());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    void cardActivity_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("time"); // invalid: no activity line
        const auto utc = [](int h, int m) {
            return QDateTime(QDate(2025, 3, 5), QTime(h, m), Qt::UTC);
        };
        QTest::newRow("UTC") << QVariant(u"2025-03-05T16:07:00Z"_s) << utc(16, 7);
        // 18:07 at two hours ahead of UTC is 16:07 UTC, the same moment as the row before. The
        // fraction of a second must not stop the parsing; it doesn't show, as the text ends at
        // minutes.
        QTest::newRow("offset and microseconds")
            << QVariant(u"2025-03-05T18:07:00.123456+02:00"_s) << utc(16, 7);
        // A space instead of the "T" and an offset of hours alone have to be understood as well.
        QTest::newRow("database form") << QVariant(u"2025-03-05 16:07:00+00"_s) << utc(16, 7);
        QTest::newRow("no zone: local time")
            << QVariant(u"2025-03-05T16:07:00"_s)
            << QDateTime(QDate(2025, 3, 5), QTime(16, 7), Qt::LocalTime);
        // The date must be refused, not rolled over into March as lenient date parsing would do.
        QTest::newRow("impossible day") << QVariant(u"2025-02-30T10:00:00Z"_s) << QDateTime();
        QTest::newRow("not a time") << QVariant(u"yesterday"_s) << QDateTime();
        QTest::newRow("a number") << QVariant(1741190820) << QDateTime();
    }
    void cardActivity()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, time);
        test::QmlScene scene(cardScene({{u"name"_s, u"A"_s}, {u"last_activity_at"_s, value}}),
                             PhoneWindow);
        QVERIFY(scene.item(u"card"_s));
        QQuickItem* line = scene.item(u"cardActivity"_s);
        QCOMPARE(line->isVisible(), time.isValid());
        // The expected text is built in the machine's own time zone, so the test passes wherever
        // it runs as long as the card converts to local time too. On a machine set to UTC, 16:07
        // reads "Mar 5, 2025 4:07 PM". The locale is fixed, so the system language has no
        // influence.
        if (time.isValid())
            QCOMPARE(line->property("text").toString(),
                     QLocale(QLocale::English, QLocale::UnitedStates)
                         .toString(time.toLocalTime(), u"MMM d, yyyy h:mm AP"_s));
    }

    void cardArtAndLongPress()
    {
        test::QmlScene scene(cardScene({{u"name"_s, u"A"_s}, {u"card_asset"_s, u"assets/8.png"_s}}),
                             PhoneWindow);
        QQuickItem* item = scene.item(u"card"_s);
        QVERIFY(item);
        QQuickItem* art = scene.item(u"cardArt"_s);
        QVERIFY(art->isVisible());
        QCOMPARE(art->property("source").toUrl(), QUrl(u"qrc:/korvantis/assets/8.png"_s));

        QSignalSpy longPressed(item, SIGNAL(longPressed()));
        QSignalSpy open(item, SIGNAL(open(QVariant)));
        const QPoint at = scene.centre(scene.item(u"cardTapArea"_s));
        // The button is held down until the signal arrives, however long the card's hold time is.
        // The release that follows must not count as a tap as well, or a long press would also
        // open the community.
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(longPressed.size(), 1);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, at);
        QCOMPARE(open.size(), 0);
    }

    // ---- mini-chat tile ---------------------------------------------------------------------

    void miniChatTile_data()
    {
        QTest::addColumn<bool>("asCard");
        QTest::addColumn<bool>("hasUnread");
        QTest::addColumn<bool>("dot");
        // Unread shows twice in a list row, as bold text and a dot, but only as bold text in a
        // strip card. The card's animation, in turn, is visible just when asCard is set.
        QTest::newRow("row, unread") << false << true << true;
        QTest::newRow("row, read") << false << false << false;
        QTest::newRow("strip card, unread: bold only") << true << true << false;
    }
    void miniChatTile()
    {
        QFETCH(bool, asCard);
        QFETCH(bool, hasUnread);
        test::QmlScene scene(
            "Item { MiniChatTile { objectName: \"tile\"; width: 300; username: \"ava\"; "
            "asCard: " +
                QByteArray(asCard ? "true" : "false") +
                "; hasUnread: " + QByteArray(hasUnread ? "true" : "false") + " } }",
            PhoneWindow);
        QQuickItem* preview = scene.item(u"miniChatPreview"_s);
        QVERIFY(preview);
        // No preview text is given, so the tile falls back to its invitation; with no picture
        // either, the person icon stands in.
        QCOMPARE(preview->property("text").toString(), u"Start a mini chat"_s);
        QCOMPARE(preview->property("font").value<QFont>().bold(), hasUnread);
        QTEST(scene.item(u"miniChatUnreadDot"_s)->isVisible(), "dot");
        QCOMPARE(scene.item(u"miniChatAnimation"_s)->isVisible(), asCard);
        QVERIFY(scene.item(u"avatarPersonIcon"_s)->isVisible());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    void miniChatTileTaps()
    {
        test::QmlScene scene(
            "Item { MiniChatTile { objectName: \"tile\"; width: 300; preview: \"hi\"; "
            "tappable: false } }",
            PhoneWindow);
        QQuickItem* tile = scene.item(u"tile"_s);
        QVERIFY(tile);
        QCOMPARE(scene.item(u"miniChatPreview"_s)->property("text").toString(), u"hi"_s);
        QSignalSpy tapped(tile, SIGNAL(tapped()));
        scene.click(tile);
        QCOMPARE(tapped.size(), 0);
        // The same click on the same tile now counts, which proves that the 0 before came from
        // tappable and not from a click that missed.
        tile->setProperty("tappable", true);
        scene.click(tile);
        QCOMPARE(tapped.size(), 1);
    }

    // ---- header controls --------------------------------------------------------------------

    // The search screen's bar: focused at once, framed, and its clear button empties and blurs.
    void searchBarEditable()
    {
        test::QmlScene scene("Item { SearchBar { objectName: \"bar\"; width: 340; height: 50; "
                             "autofocus: true; glowWhenFocused: true } }",
                             PhoneWindow);
        QQuickItem* bar = scene.item(u"bar"_s);
        QVERIFY(bar);
        QQuickItem* field = scene.item(u"searchField"_s);
        // Typing below goes to the focused item, so focus has to be in place first. The clear
        // button is expected as soon as the bar has focus, even with no text in it.
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(scene.item(u"searchBarGlow"_s)->isVisible());
        QTRY_VERIFY(scene.item(u"searchClearButton"_s)->isVisible());
        typeText(scene.window(), "lofi");
        QCOMPARE(bar->property("text").toString(), u"lofi"_s);

        // The button fades in, so the click waits for full opacity. After the click, text and
        // focus must change at once, while the button's disappearance is polled because it may
        // take a while.
        QTRY_COMPARE(scene.item(u"searchClearButton"_s)->opacity(), 1.0);
        scene.click(scene.item(u"searchClearButton"_s));
        QCOMPARE(bar->property("text").toString(), QString());
        QVERIFY(!field->hasActiveFocus());
        QVERIFY(!scene.item(u"searchBarGlow"_s)->isVisible());
        QTRY_VERIFY(!scene.item(u"searchClearButton"_s)->isVisible());
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // The communities page's bar: a tap target that never takes typing.
    void searchBarReadOnly()
    {
        test::QmlScene scene("Item { SearchBar { objectName: \"bar\"; width: 340; height: 50; "
                             "readOnly: true } }",
                             PhoneWindow);
        QQuickItem* bar = scene.item(u"bar"_s);
        QVERIFY(bar);
        QSignalSpy tapped(bar, SIGNAL(tapped()));
        // The click lands on the text field itself, the spot most likely to take focus, and must
        // still reach the bar as a tap. The typing afterwards would show up in text if the field
        // had taken focus.
        scene.click(scene.item(u"searchField"_s));
        QCOMPARE(tapped.size(), 1);
        typeText(scene.window(), "abc");
        QCOMPARE(bar->property("text").toString(), QString());
        QVERIFY(!scene.item(u"searchClearButton"_s)->isVisible());
    }

    void plusIcon()
    {
        test::QmlScene scene("Item { PlusIcon { objectName: \"plus\"; x: 100; y: 100 } }",
                             PhoneWindow);
        QQuickItem* plus = scene.item(u"plus"_s);
        QVERIFY(plus);
        QSignalSpy tapped(plus, SIGNAL(tapped()));
        const QPoint at = scene.centre(plus);

        // Press and release are sent separately so the shrunken state can be seen: the scale is
        // animated and reaches 0.8 only while the button is held. The tap is counted right at the
        // release, before the icon has grown back.
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(plus->property("_scale").toReal(), 0.8);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, at);
        QCOMPARE(tapped.size(), 1);
        QTRY_COMPARE(plus->property("_scale").toReal(), 1.0);

        // A press that slides off grows back without a call.
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at);
        // 80 units to the right leaves the icon but stays within the 390-wide window, so the
        // release still reaches the scene. The count must remain 1 from the earlier tap.
        QTest::mouseMove(&scene.window(), at + QPoint(80, 0), 10);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, at + QPoint(80, 0), 10);
        QTRY_COMPARE(plus->property("_scale").toReal(), 1.0);
        QCOMPARE(tapped.size(), 1);
    }

    // A drag only stretches the handle (at most 60 px) and springs back past 0 to rest; only a
    // tap opens the inbox.
    void notificationHandle()
    {
        test::QmlScene scene(
            "Item { DraggableNotificationHandle { objectName: \"handle\"; y: 200 } }", PhoneWindow);
        QQuickItem* handle = scene.item(u"handle"_s);
        QVERIFY(handle);
        QSignalSpy opened(handle, SIGNAL(openInbox()));
        const QPoint from = scene.centre(handle);

        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, from);
        // Ten moves of 20 pull the pointer 200 down, far beyond the limit, and the offset must
        // stop at 60. Moving in steps gives the drag a chance to start and then follow the
        // pointer, as a single jump might not.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&scene.window(), from + QPoint(0, 20 * step), 5);
        QCOMPARE(handle->property("dragOffset").toReal(), 60.0);

        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, from + QPoint(0, 200), 5);
        QTRY_COMPARE_WITH_TIMEOUT(handle->property("dragOffset").toReal(), 0.0, 1500);
        // The swing past the resting place is read from the spring's curve: frames sampled on a
        // busy machine can step over it.
        const QObject* spring = handle->findChild<QObject*>(u"handleSpring"_s);
        QVERIFY(spring);
        // The offset on the way back is 60 * (1 - value): 60 at the start, 0 once the curve
        // reaches 1, and negative where it overshoots, so a value of 1.1 gives -6. Sampling 101
        // points of the curve finds such a stretch without depending on frame timing.
        const auto curve = spring->property("easing").value<QEasingCurve>();
        qreal lowest = 60;
        for (int step = 0; step <= 100; ++step)
            lowest = qMin(lowest, 60 * (1 - curve.valueForProgress(step / 100.0)));
        QVERIFY2(lowest < 0, "the spring swings past the resting place");
        QCOMPARE(opened.size(), 0);

        // A plain click after the drag shows that the handle still responds and that the 0 above
        // was due to the drag.
        scene.click(handle);
        QCOMPARE(opened.size(), 1);
    }

    void skeletonRows()
    {
        test::QmlScene scene(
            "Item { CommunityHomeSkeleton { objectName: \"skeleton\"; width: 390 } }", PhoneWindow);
        QVERIFY(scene.item(u"skeleton"_s));
        QCOMPARE(scene.items(u"skeletonRow"_s).size(), 4);
        int dividers = 0;
        // Dividers are counted by visibility, since a row may own one that it hides. Four rows
        // with three visible dividers means one fewer than the rows.
        for (QQuickItem* divider : scene.items(u"skeletonDivider"_s))
            dividers += divider->isVisible() ? 1 : 0;
        QCOMPARE(dividers, 3);
    }
};

// Supplies main(), which creates the Qt application object before the test object and then runs
// the slots. The .moc file has to be included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestCommunityPageParts)
#include "tst_community_page_parts.moc"
