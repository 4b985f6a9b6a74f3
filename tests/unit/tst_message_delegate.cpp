#include "application.h"
#include "chat_demo_rows.h"
#include "fake_http_server.h"
#include "features/chat/timeline/chat_timeline_model.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using namespace chat_fixture;

namespace {

// The timeline is built against the fixture's fixed moment and not the time of the run, so that
// its time rules give the same result each time.
const ChatClock Clock{Now.toMSecsSinceEpoch(), 0};

// The timeline in the chat's list, with a stand-in for the chat's state.
const QByteArray ListScene = R"(
Rectangle {
    id: root
    property var model: null
    property var requests: []
    color: Theme.isDark ? "#0c0f14" : "#f7f7fb"
    QtObject {
        id: chat
        property string me: "d0000000-0000-4000-8000-000000000001"
        property var senders: null
        property bool selectionMode: false
        function retryUnsent(id) { root.requests = root.requests.concat(["retry " + id]); }
        function deleteUnsent(id) { root.requests = root.requests.concat(["delete " + id]); }
    }
    ListView {
        objectName: "list"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 4
        model: root.model
        cacheBuffer: 20000
        delegate: MessageDelegate { services: sceneServices;
            chat: chat
            onActionsRequested: (row) => requests = requests.concat(["actions " + row.id])
            onViewAllRequested: (row, text) => requests = requests.concat(["view " + text.length])
            onReplyRequested: (row) => requests = requests.concat(["reply " + row.id])
            onMediaRequested: (row, urls, index) => requests = requests.concat(
                                  ["media " + row.id + " " + urls[index]])
        }
    }
})";

// The chat's list with a sender directory that knows Ben as a verified partner named "Ben B".
const QByteArray DropScene = R"(
Rectangle {
    id: root
    property var model: null
    color: "#f7f7fb"
    QtObject {
        id: chat
        property string me: "d0000000-0000-4000-8000-000000000001"
        property string communityName: "Lounge"
        property var profileId: null
        property bool selectionMode: false
        property var senders: QtObject {
            property int revision: 0
            function senderDisplayName(row, fallback) {
                return row.sender_id === "d0000000-0000-4000-8000-000000000002" ? "Ben B" : fallback;
            }
            function senderAvatarUrl(row) { return ""; }
            function isVerifiedPartner(id) { return id === "d0000000-0000-4000-8000-000000000002"; }
        }
    }
    ListView {
        objectName: "list"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 4
        model: root.model
        cacheBuffer: 20000
        delegate: MessageDelegate { services: sceneServices; chat: chat }
    }
})";

// Turns pairs written in braces into a map, so that nested metadata can stand as one value among a
// row's extra fields.
QVariantMap metaOf(std::initializer_list<std::pair<const QString, QVariant>> values)
{
    return QVariantMap(values);
}

// One row of every kind, as the demo chat holds them; pictures come from `storage`.
QList<QVariantMap> everyKind(const QString& storage)
{
    // The opening words are 13 characters and 300 more follow, 313 in all. The tests of the
    // whole-text viewer expect exactly this number, so a change here must be made there too.
    const QString longText = u"A long note: "_s + QString(300, u'x');
    // Five picture addresses, which one image message carries as its items to become a gallery.
    QVariantList bundle;
    for (const auto& name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
        bundle.append(QString(storage + u"/"_s + name + u".png"_s));
    // The first id handed out is demoId(201). A braced list is evaluated from left to right, so
    // the ids follow the order of the rows below. The long note replies to demoId(201), so the
    // welcome message must stay first.
    int n = 200;
    const auto id = [&n] { return demoId(++n); };
    // The rows run from oldest to newest, as the falling ages show. The first two are from the
    // same sender ten seconds apart, which makes the second go without a sender line. Only the
    // long note replies to another message, and only it is long enough to be cut; the counts in
    // everyKindHasItsBubble rest on both.
    return {
        message(id(), Ava, u"Welcome to the Lounge! Ask @ben about www.example.com"_s, u"text"_s,
                3600),
        message(id(), Ava, u"Same minute, no header"_s, u"text"_s, 3590),
        message(id(), Ben, longText, u"text"_s, 3500,
                {{u"reply_to_message_id"_s, demoId(201)}, {u"is_forwarded"_s, true}}),
        message(id(), Emma, u"emma left the community"_s, u"system"_s, 3400,
                {{u"is_system_event"_s, true}, {u"event_type"_s, u"member_left"_s}}),
        message(id(), Dan, u"🚫 Message deleted for everyone"_s, u"text"_s, 3300,
                {{u"is_deleted_for_everyone"_s, true}}),
        message(id(), Chloe, QString(), u"poll"_s, 3200,
                {{u"poll_question"_s, u"Where do we meet?"_s},
                 {u"poll_options"_s, QVariantList{u"Voice Room 1"_s, u"Lounge"_s}}}),
        message(id(), Ben, u"Meetup"_s, u"event"_s, 3100,
                {{u"attachment_metadata"_s, metaOf({{u"description"_s, u"Drinks after work"_s},
                                                    {u"location_text"_s, u"Pier 39"_s},
                                                    {u"start_at"_s, u"2026-03-20T18:00:00Z"_s}})}}),
        message(id(), Dan, u"Sunset"_s, u"image"_s, 3000,
                {{u"media_url"_s, QString(storage + u"/sunset.png"_s)}}),
        message(id(), Chloe, u"Three shots"_s, u"image"_s, 2900,
                {{u"media_url"_s, QString(storage + u"/a.png"_s)},
                 {u"attachment_metadata"_s, metaOf({{u"items"_s, QVariant(bundle)}})}}),
        message(id(), Ava, QString(), u"video"_s, 2800,
                {{u"file_url"_s, QString(storage + u"/clip.mp4"_s)}}),
        message(id(), Ava, u"Voice message"_s, u"voice_note"_s, 2700,
                {{u"media_url"_s, u"voice/hello.mp3"_s}, {u"media_duration"_s, 3}}),
        message(id(), Ben, u"report.pdf"_s, u"file"_s, 2600,
                {{u"file_url"_s, u"files/report.pdf"_s},
                 {u"attachment_metadata"_s,
                  metaOf({{u"filename"_s, u"report.pdf"_s}, {u"size"_s, 16172}})}}),
        message(
            id(), Chloe, u"Golden hour"_s, u"moment"_s, 2500,
            {{u"moment_id"_s, u"m1"_s},
             {u"thumbnail_url"_s, QString(storage + u"/thumb.png"_s)},
             {u"monetize_to_watch_limit"_s, u"3"_s},
             {u"attachment_metadata"_s,
              metaOf({{u"caption"_s, u"**Golden** hour\nat the pier"_s}, {u"size"_s, 2048000}})}}),
        message(id(), Dan, u"{\"text\":\"Here is a summary of today's chat.\"}"_s, u"ai_text"_s,
                2400),
        message(id(), Emma, QString(), u"location"_s, 2300,
                {{u"attachment_metadata"_s, metaOf({{u"placeName"_s, u"Central Park"_s},
                                                    {u"address"_s, u"New York"_s},
                                                    {u"latitude"_s, 40.7829},
                                                    {u"longitude"_s, -73.9654}})}}),
    };
}

} // namespace

// Qt Test calls initTestCase first and cleanupTestCase last, with the tests between them in order
// of declaration. In each test that uses a model, the model is declared before the scene, so the
// scene and its delegates are gone before the model they read from.
class TstMessageDelegate : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase and released by hand in cleanupTestCase, so neither outlives the run of
    // the tests.
    std::unique_ptr<test::TestApplication> m_app;
    std::unique_ptr<test::FakeHttpServer> m_storage;

    // Replaces an empty timeline with one row of every kind and applies the resulting edits to the
    // model. The picture addresses start with the server's origin, so the server must be running
    // already.
    MergeResult fill(ChatTimelineModel& model)
    {
        MergeResult result = replaceTimeline({}, everyKind(m_storage->origin()), Clock);
        model.applyEdits(result.edits);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard data and settings folders to test locations, so the user's own files
        // aren't touched. It comes before the application is made, which might otherwise look up
        // the usual ones.
        QStandardPaths::setTestModeEnabled(true);
        // Map tiles go nowhere: no network in tests.
        qputenv("MAP_TILE_HOST", "tiles.invalid");
        // The runtime is prepared before the application object, after the environment has been
        // set.
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
        // Stands in for the storage server: every picture is one of the program's own.
        QFile picture(u":/korvantis/assets/3.png"_s);
        // If the picture can't be opened, this ends initTestCase with a failure, and Qt Test then
        // skips the tests instead of running them without a server.
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const QByteArray png = picture.readAll();
        // Answers each request with the same picture, whatever the path, so "sunset.png" and
        // "a.png" need no files of their own. The bytes are captured by value because the local
        // copy ends with this function while the server goes on answering.
        m_storage = std::make_unique<test::FakeHttpServer>([png](const auto&) {
            return test::FakeHttpServer::Reply{200, png, 0, "image/png"};
        });
    }
    void cleanupTestCase()
    {
        // Released in the reverse order of their making: first the server, then the application.
        m_storage.reset();
        m_app.reset();
    }

    // Each kind gets its own bubble, built without a warning; the frame's rules show.
    void everyKindHasItsBubble()
    {
        ChatTimelineModel model;
        fill(model);
        // A ListView only makes delegates near its visible part. The tall window and the scene's
        // large cacheBuffer bring the rows in together, because a row without a delegate would be
        // missing from the lookups and counts below.
        test::QmlScene scene(ListScene, {420, 5200});
        // The scene starts with a null model and gets the real one here as a pointer; the list
        // follows through its binding.
        scene.root()->setProperty("model", QVariant::fromValue(&model));
        QQuickItem* list = scene.item(u"list"_s);
        // Delegates outside the visible part are made over several turns of the event loop, so the
        // first checks wait instead of reading once.
        QTRY_COMPARE(list->property("count").toInt(), model.count());

        QTRY_VERIFY(scene.item(u"pollCard"_s));
        // At a phone's width the poll card keeps to its row, its shares at the right included.
        const qreal rowRight =
            list->mapToScene(QPointF(list->width() - 36, 0)).x(); // a row is the list less 36
        // Both right edges are taken in scene coordinates, since card and list have different
        // parents. Hidden cards are passed over, and one pixel is allowed for rounding.
        for (QQuickItem* card : scene.items(u"pollCard"_s)) {
            const qreal right = card->mapToScene(QPointF(card->width(), 0)).x();
            QVERIFY2(!card->isVisible() || right <= rowRight + 1,
                     qPrintable(u"the card ends at "_s + QString::number(right) +
                                u", its row at "_s + QString::number(rowRight)));
        }
        QVERIFY(scene.item(u"systemEventLine"_s));
        QVERIFY(scene.item(u"deletedPill"_s));
        QVERIFY(scene.item(u"chatAiBubble"_s));
        QVERIFY(scene.item(u"mediaGallery"_s));
        QVERIFY(scene.item(u"lockPill"_s) && scene.item(u"lockPill"_s)->isVisible());
        QVERIFY(scene.item(u"captionToggle"_s));
        // Rows may hold a chip that they keep hidden, so finding one says nothing; only the
        // visible ones are counted. The single one belongs to the note of 313 characters.
        int chipsShown = 0;
        for (QQuickItem* chip : scene.items(u"viewAllChip"_s))
            chipsShown += chip->isVisible() ? 1 : 0;
        QCOMPARE(chipsShown, 1);
        int sendersShown = 0;
        const QList<QQuickItem*> senderLines = scene.items(u"senderLine"_s);
        for (QQuickItem* line : senderLines)
            sendersShown += line->isVisible() ? 1 : 0;
        QCOMPARE(sendersShown, senderLines.size() - 1); // the second row of the minute
        // Only the long note names a message that it replies to.
        int repliesShown = 0;
        for (QQuickItem* chip : scene.items(u"replyChip"_s))
            repliesShown += chip->isVisible() ? 1 : 0;
        QCOMPARE(repliesShown, 1);
        // A broken binding or a missing property shows up as a QML warning while the test goes on,
        // so the list of warnings has to be checked on its own. It's printed when it isn't empty.
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));

        // Shots for a person to look at, when asked for, in pieces of a screen's height.
        const QString shots = qEnvironmentVariable("KORVANTIS_BUBBLE_SHOTS");
        // Runs only when the variable names a folder, so a normal run writes no files.
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            for (const int width : {420, 900}) {
                // The window and the root item are each given the new width, so the rows are laid
                // out again for it.
                scene.window().resize(width, 5200);
                scene.root()->setWidth(width);
                for (const bool light : {true, false}) {
                    if (Application* app = Application::instance())
                        app->themeNotifier()->setMode(light ? ThemeNotifier::ThemeMode::Light
                                                            : ThemeNotifier::ThemeMode::Dark);
                    // Gives the new width and colours time to reach the picture before it's
                    // grabbed.
                    QTest::qWait(300);
                    const QImage shot = scene.window().grabWindow();
                    // Read again for each shot, because a wider list wraps its texts into fewer
                    // lines and gets shorter.
                    const int bottom = static_cast<int>(list->property("contentHeight").toReal());
                    // A content height of 2000 gives pieces that start at 0, 900 and 1800,
                    // numbered 0 to 2. The last one reaches past the end of the content.
                    for (int top = 0, piece = 0; top < bottom; top += 900, ++piece) {
                        // The name holds width, theme and piece, as in "bubbles-420-light-0.png",
                        // so the passes don't overwrite each other.
                        const QString name = u"%1/bubbles-%2-%3-%4.png"_s.arg(
                            shots, QString::number(width), light ? u"light"_s : u"dark"_s,
                            QString::number(piece));
                        QVERIFY(shot.copy(0, top, width, 900).save(name));
                    }
                }
            }
        }
    }

    // "VIEW ALL" opens the whole text over the chat (no edit on another's message); a picture
    // asks the screen for the media viewer; a right click asks for the message's actions.
    void requestsFromTheBubbles()
    {
        ChatTimelineModel model;
        fill(model);
        test::QmlScene scene(ListScene, {420, 5200});
        scene.root()->setProperty("model", QVariant::fromValue(&model));
        QTRY_VERIFY(scene.item(u"viewAllChip"_s));
        // Looks for the chip that is really shown; a click on a hidden one would reach whatever
        // lies at that place.
        QQuickItem* chip = nullptr;
        for (QQuickItem* candidate : scene.items(u"viewAllChip"_s)) {
            if (candidate->isVisible())
                chip = candidate;
        }
        QVERIFY(chip);
        scene.click(chip);
        // The viewer opens over the chat, so it's searched from the window's content item and not
        // from the scene's root.
        QQuickItem* top = scene.window().contentItem();
        QTRY_VERIFY2(test::findItem(top, u"viewerCount"_s),
                     qPrintable(scene.warnings().join(u'\n')));
        // The count is 13 + 300 characters, so the viewer has the whole note and not the shortened
        // text of the bubble.
        QCOMPARE(test::findItem(top, u"viewerCount"_s)->property("text").toString(),
                 u"313 / 50,000 characters"_s);
        QCOMPARE(test::findItem(top, u"viewerText"_s)->property("text").toString().size(), 313);
        // The note is from Ben while the chat's own user is someone else, so the edit button must
        // be hidden.
        QVERIFY(!test::findItem(top, u"viewerEdit"_s)->isVisible());
        // The test waits until the viewer has gone, since an open one would take the clicks meant
        // for the rows below.
        scene.click(test::findItem(top, u"viewerClose"_s));
        QTRY_VERIFY(!test::findItem(top, u"viewerCount"_s));

        // The first message text in the scene is that of the welcome message, demoId(201), which
        // the expected requests name.
        QQuickItem* text = scene.items(u"messageText"_s).constFirst();
        QTest::mouseClick(&scene.window(), Qt::RightButton, {}, scene.centre(text));
        // The request list keeps growing through the test, so the "view" entry from the chip still
        // stands before the new one.
        QTRY_COMPARE(scene.root()->property("requests").toStringList(),
                     (QStringList{u"view 313"_s, u"actions "_s + demoId(201)}));

        // A drag to the right with the mouse makes the message the reply target.
        QPoint at = scene.centre(text);
        // Press, moves and release are sent one by one, because a drag is only recognised from
        // movement while the button is held.
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at);
        // Ten moves of 10 pixels carry the pointer 100 pixels to the right at the same height, so
        // the gesture is plainly sideways.
        for (int step = 0; step < 10; ++step) {
            at.rx() += 10;
            QTest::mouseMove(&scene.window(), at);
        }
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, at);
        // Only the last entry matters here; the two earlier requests are still in the list.
        QTRY_COMPARE(scene.root()->property("requests").toStringList().constLast(),
                     u"reply "_s + demoId(201));

        // The visibility asked about is that of the placeholder's parent, which is also the item
        // clicked. The loop ends with the last visible one, so the check below looks only at the
        // "media" prefix and not at a certain row.
        QQuickItem* picture = nullptr;
        for (QQuickItem* candidate : scene.items(u"attachmentPlaceholder"_s)) {
            if (candidate->parentItem()->isVisible())
                picture = candidate->parentItem();
        }
        QVERIFY(picture);
        scene.click(picture);
        QTRY_VERIFY(
            scene.root()->property("requests").toStringList().constLast().startsWith(u"media "_s));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // One's own copy that failed to send offers Retry and Delete whatever its kind, and each
    // asks the chat about that copy; a stored row offers neither.
    void failedCopyOfEveryKindOffersRetry()
    {
        // Makes an unsent copy of the given type. The extra fields are taken by value, so the two
        // flags are added to the lambda's own map, and each copy keeps the fields of its kind.
        const auto failed = [](const QString& id, const QString& type, QVariantMap extra) {
            extra.insert(u"__send_failed"_s, true);
            extra.insert(u"__pending"_s, true);
            return message(id, Ava, u"copy "_s + type, type, 60, extra);
        };
        // The first row is a stored message for contrast, and seven failed copies follow, one per
        // kind. Their ids are local ones such as "text_1", which lets the requests below be
        // matched to their rows.
        const QList<QVariantMap> rows{
            message(demoId(1), Ava, u"stored"_s, u"text"_s, 120),
            failed(u"text_1"_s, u"text"_s, {}),
            failed(u"image_1_2"_s, u"image"_s, {{u"media_url"_s, u"/tmp/none.png"_s}}),
            failed(u"file_1_3"_s, u"file"_s, {{u"media_url"_s, u"/tmp/none.pdf"_s}}),
            failed(u"poll_1"_s, u"poll"_s,
                   {{u"attachment_type"_s, u"poll"_s},
                    {u"attachment_metadata"_s,
                     QVariantMap{{u"poll_id"_s, u"p1"_s},
                                 {u"question"_s, u"When?"_s},
                                 {u"options"_s, QVariantList{u"now"_s, u"later"_s}}}}}),
            failed(u"event_1"_s, u"event"_s,
                   {{u"attachment_type"_s, u"event"_s},
                    {u"attachment_metadata"_s, QVariantMap{{u"title"_s, u"Meetup"_s}}}}),
            failed(u"location_1"_s, u"location"_s,
                   {{u"attachment_type"_s, u"location"_s},
                    {u"attachment_metadata"_s, QVariantMap{{u"placeName"_s, u"Hall"_s},
                                                           {u"latitude"_s, 1.5},
                                                           {u"longitude"_s, 2.5}}}}),
            failed(u"voice_1"_s, u"voice_note"_s, {{u"media_url"_s, u"/tmp/none.m4a"_s}}),
        };
        ChatTimelineModel model;
        model.applyEdits(replaceTimeline({}, rows, Clock).edits);
        test::QmlScene scene(ListScene, {420, 3000});
        scene.root()->setProperty("model", QVariant::fromValue(&model));
        QTRY_COMPARE(scene.item(u"list"_s)->property("count").toInt(), rows.size());
        // Rows may hold the strip's items hidden, so the lookup is narrowed to those on view.
        const auto shown = [&](const QString& name) {
            QList<QQuickItem*> items = scene.items(name);
            items.removeIf([](const QQuickItem* item) { return !item->isVisible(); });
            return items;
        };
        // Eight rows minus the stored one leave seven strips.
        QTRY_COMPARE(shown(u"sendFailedStrip"_s).size(), rows.size() - 1);
        // The list of buttons is taken once, before the first click. The scene's chat only notes a
        // request and leaves the rows alone, so the strips stay in place while the loop goes
        // through them.
        for (QQuickItem* retry : shown(u"sendFailedRetry"_s))
            scene.click(retry);
        scene.click(shown(u"sendFailedDelete"_s).constFirst());
        QStringList requests = scene.root()->property("requests").toStringList();
        // Seven retries and one delete make eight, which happens to equal the number of rows.
        QCOMPARE(requests.size(), rows.size());
        QVERIFY(requests.constLast().startsWith(u"delete "_s));
        // With the delete removed only the retries are left. They're sorted on both sides because
        // the order in which the scene finds its items need not be that of the rows.
        requests.removeLast();
        requests.sort();
        QStringList expected;
        // Skips the stored row, which must not have asked for anything.
        for (const QVariantMap& row : rows.mid(1))
            expected.append(u"retry "_s + row.value(u"id"_s).toString());
        expected.sort();
        QCOMPARE(requests, expected);
    }

    // A card taken for another row (the list reuses its delegates) changes look without a
    // warning, and the drop's card names its sender.
    void attachmentCardChangesLookQuietly()
    {
        // The card stands alone here, without a list, so its look can be changed directly as a
        // reused delegate would see it.
        test::QmlScene scene("AttachmentCard { services: sceneServices; look: 'dropPlaceholder'; "
                             "mine: false; senderName: 'Ben B'; "
                             "row: ({id: 'x', message_type: 'moment', moment_id: 'm1'}) }");
        // "file" comes twice, so it's entered once from "audio" and once from the drop's card,
        // which have different parts to take down.
        for (const QString& look : {u"audio"_s, u"file"_s, u"dropPlaceholder"_s, u"file"_s}) {
            scene.root()->setProperty("look", look);
            // Lets pending work of one look run before the next is set, so that warnings from the
            // change itself come out.
            QCoreApplication::processEvents();
        }
        // The loop ends on "file", so the drop's look has to be set again before its card can be
        // found.
        scene.root()->setProperty("look", u"dropPlaceholder"_s);
        QTRY_VERIFY(scene.item(u"momentCard"_s));
        QCOMPARE(scene.item(u"momentCard"_s)->property("senderName").toString(), u"Ben B"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // Drops and attachments as their cards show them: a portrait card shows the attachment's
    // thumbnail (a play disc on a clip, the picture crossed out when it cannot load) with its sharp
    // corner on the sender's side; a poll
    // carried by a drop keeps the drop's caption and poll block; the verified partner's header has
    // its badge; a drop opens the viewer under its sender's name, a link tile opens nothing.
    void dropCardsAndHeaders()
    {
        const QString storage = m_storage->origin();
        // Starts at another number than everyKind, giving ids from demoId(301) on.
        int n = 300;
        const auto id = [&n] { return demoId(++n); };
        ChatTimelineModel model;
        // The five rows are a clip with a poster, a picture whose address points to a loopback
        // port that refuses the connection, a drop with a poll, a plain drop and a link. The
        // refusal makes the picture fail without leaving the machine.
        model.applyEdits(
            replaceTimeline(
                {},
                {message(id(), Ben, QString(), u"video"_s, 900,
                         {{u"attachment_type"_s, u"video"_s},
                          {u"thumbnail_url"_s, QString(storage + u"/poster.png"_s)}}),
                 message(id(), Dan, QString(), u"image"_s, 800,
                         {{u"attachment_type"_s, u"image"_s},
                          {u"media_url"_s, u"http://127.0.0.1:1/gone.png"_s}}),
                 message(id(), Ben, u"Which night?"_s, u"moment"_s, 700,
                         {{u"moment_id"_s, u"m9"_s},
                          {u"poll_question"_s, u"Which night?"_s},
                          {u"poll_options"_s, QVariantList{u"Friday"_s, u"Saturday"_s}},
                          {u"attachment_metadata"_s, metaOf({{u"caption"_s, u"Pier party"_s}})}}),
                 message(id(), Ben, u"Sunset"_s, u"moment"_s, 650, {{u"moment_id"_s, u"m8"_s}}),
                 message(id(), Chloe, u"https://h.invalid/page"_s, u"link"_s, 600)},
                Clock)
                .edits);
        test::QmlScene scene(DropScene, {420, 2000});
        scene.root()->setProperty("model", QVariant::fromValue(&model));
        QQuickItem* list = scene.item(u"list"_s);
        QTRY_COMPARE(list->property("count").toInt(), 5);

        // Picks the cards by their look, in the order in which the scene finds them; the list is
        // empty while none has been made.
        const auto cardsLooking = [&](const QString& look) {
            QList<QQuickItem*> cards;
            for (QQuickItem* card : scene.items(u"momentCard"_s)) {
                if (card->property("look").toString() == look)
                    cards.append(card);
            }
            return cards;
        };
        QList<QQuickItem*> portraits;
        // The assignment is inside the macro on purpose: it's repeated on each try, so portraits
        // holds the cards of the try that succeeded. The clip is the first and the picture that
        // can't load the second.
        QTRY_COMPARE((portraits = cardsLooking(u"portrait"_s)).size(), 2);
        QQuickItem* poster = test::findItem(portraits.at(0), u"momentPicture"_s);
        QCOMPARE(poster->property("source").toUrl(), QUrl(storage + u"/poster.png"_s));
        // The poster is loaded over HTTP, so its state is waited for; only then does the check for
        // the failure mark on this card mean anything.
        QTRY_COMPARE(poster->property("status").toInt(), 1); // Image.Ready
        QVERIFY(test::findItem(portraits.at(0), u"playDisc"_s)->isVisible());
        QVERIFY(!test::findItem(portraits.at(1), u"playDisc"_s)->isVisible());
        QVERIFY(!test::findItem(portraits.at(0), u"pictureFailed"_s)->isVisible());
        // The failed connection is reported some time later, so this check waits while the one
        // above reads at once.
        QTRY_VERIFY(test::findItem(portraits.at(1), u"pictureFailed"_s)->isVisible());
        // Round but for the top corner on the sender's side.
        for (QQuickItem* card : std::as_const(portraits)) {
            const QQuickItem* outline = test::findItem(card, u"portraitOutline"_s);
            // The expected corner is taken from the card's own side, 4 on the sender's side and 18
            // on the other, so the check holds for both.
            const bool mine = card->property("mine").toBool();
            QCOMPARE(outline->property("topRight").toReal(), mine ? 4.0 : 18.0);
            QCOMPARE(outline->property("topLeft").toReal(), mine ? 18.0 : 4.0);
        }

        // The drop that carries a poll: its poll card, then the drop's caption and poll block.
        QQuickItem* pollCard = scene.item(u"pollCard"_s);
        QVERIFY(pollCard);
        QQuickItem* dropCard = pollCard->parentItem();
        // Climbs from the poll card to the nearest item that has the _decorated property. An
        // unknown property gives an invalid variant, and the climb ends with null at the top,
        // which the next check catches.
        while (dropCard && !dropCard->property("_decorated").isValid())
            dropCard = dropCard->parentItem();
        QVERIFY(dropCard && dropCard->property("_decorated").toBool());
        QVERIFY(test::findItem(dropCard, u"dropPollBlock"_s)->isVisible());
        QVERIFY(test::findItem(dropCard, u"captionText"_s)->isVisible());

        // The scene's directory calls only Ben's id a verified partner, so the headers of Dan and
        // Chloe must show no badge.
        int badges = 0;
        for (QQuickItem* badge : scene.items(u"senderVerifiedBadge"_s))
            badges += badge->isVisible() ? 1 : 0;
        QCOMPARE(badges, 3); // Ben's three rows, none in the minute of the row above

        QQuickItem* top = scene.window().contentItem();
        // Asking for value(0) gives null on an empty list where an index would fail, so the check
        // below can report a missing card.
        QQuickItem* plain = cardsLooking(u"plain"_s).value(0);
        QVERIFY(plain);
        scene.click(plain);
        // That something doesn't open can't be waited for, so a wrongly opened viewer is given a
        // short time to appear before the check.
        QTest::qWait(50);
        QVERIFY(!test::findItem(top, u"momentWatchScreen"_s));

        QQuickItem* drop = cardsLooking(u"dropPlaceholder"_s).value(0);
        QVERIFY(drop);
        scene.click(drop);
        QQuickItem* viewer = nullptr;
        QTRY_VERIFY((viewer = test::findItem(top, u"momentWatchScreen"_s)));
        // The name comes from the scene's directory, which answers "Ben B" for this sender. Its
        // avatar address is an empty string, and the viewer must hold null for it.
        QCOMPARE(viewer->property("senderName").toString(), u"Ben B"_s);
        QVERIFY(viewer->property("senderAvatarUrl").isNull());
        // Escape must close the viewer, and its leaving is waited for.
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!test::findItem(top, u"momentWatchScreen"_s));
        // The picture that fails to load is reported by the image itself; nothing else is.
        for (const QString& warning : scene.warnings())
            QVERIFY2(warning.contains(u"Connection refused"_s), qPrintable(warning));
    }
};

// Starts a full GUI application, which the scenes need for their windows and input events.
QTEST_MAIN(TstMessageDelegate)
#include "tst_message_delegate.moc"
