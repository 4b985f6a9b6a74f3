// The moment viewer's rules: locators and kind tests, detail merge, slide choice, canvas and
// overlay items, colours, music keys and the playback window.
#include "features/moments/moment_canvas_model.h"
#include "features/moments/moment_details.h"
#include "features/moments/moment_media.h"
#include "features/moments/moment_media_window.h"
#include "features/moments/moment_music.h"
#include "features/moments/moment_playback.h"
#include "features/moments/moment_slides.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::moment;

namespace {

// Fills only the id and the URL; the other fields keep their defaults, and a test that needs a
// caption or a sender sets it afterwards.
MomentPlaybackEntry entryOf(const QString& id, const QString& url)
{
    MomentPlaybackEntry entry;
    entry.momentId = id;
    entry.mediaUrl = url;
    return entry;
}

const QString Cdn = u"https://cdn.test"_s;

} // namespace

// Has no data members, so the test functions share nothing through the object and can run in any
// order. Tables of inputs sit in the _data slots, and the slot of the same name runs once for each
// row.
class TestMomentRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizeLocator_data()
    {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("storage host")
            << u"moments-media/a/b.mp4"_s << u"https://moments-media/a/b.mp4"_s;
        // The outer spaces have to go before the scheme is added, or they would end up inside the
        // address.
        QTest::newRow("bare host") << u" cdn.test/x.png "_s << u"https://cdn.test/x.png"_s;
        // A leading slash marks a local path, which stays as it is.
        QTest::newRow("absolute path") << u"/tmp/a.mp4"_s << u"/tmp/a.mp4"_s;
        // The "C:" must be read neither as a URL scheme nor as a host name.
        QTest::newRow("drive path") << u"C:\\clips\\a.mp4"_s << u"C:\\clips\\a.mp4"_s;
        // A file URI comes back as the plain path, the same form as the absolute path row.
        QTest::newRow("file uri") << u"file:///tmp/a.mp4"_s << u"/tmp/a.mp4"_s;
        QTest::newRow("url") << u"https://x.test/a.mp4?t=1"_s << u"https://x.test/a.mp4?t=1"_s;
        QTest::newRow("empty") << u"  "_s << QString();
    }
    void normalizeLocator()
    {
        QFETCH(QString, locator);
        QFETCH(QString, expected);
        // The full qualification is required: inside the class the plain name finds the test slot,
        // which hides the free function. The same holds for resolvedMediaUrl, canvasItems and
        // overlayItems below.
        QCOMPARE(korvantis::moment::normalizeLocator(locator), expected);
    }

    void kindTests_data()
    {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        // The extension is compared without regard to case, and the query after it does not get in
        // the way.
        QTest::newRow("upper case with query") << u"https://x.test/a.MP4?sig=1"_s << true << false;
        QTest::newRow("m3u8") << u"https://x.test/live/index.m3u8"_s << true << false;
        // No extension here: the "hls" folder in the path is enough to make it a video.
        QTest::newRow("hls folder") << u"https://x.test/hls/abc"_s << true << false;
        // Only the last extension counts, so a picture named "a.mp4.jpg" is not a video.
        QTest::newRow("mp4.jpg") << u"https://x.test/a.mp4.jpg"_s << false << false;
        // Published as videos with the rest.
        QTest::newRow("avi") << u"/home/u/clip.AVI"_s << true << false;
        QTest::newRow("mkv") << u"https://x.test/a.mkv"_s << true << false;
        QTest::newRow("flac") << u"https://x.test/song.flac"_s << false << true;
        // These tests ignore the query. chooseSlide is looser and treats an .mp3 inside the query
        // as audio, see slideChoice_data.
        QTest::newRow("mp3 in query only") << u"https://x.test/play?name=a.mp3"_s << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void kindTests()
    {
        QFETCH(QString, locator);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        // Both tests run on every row, so a locator that matched both kinds would be caught.
        QCOMPARE(looksLikeVideo(locator), video);
        QCOMPARE(looksLikeAudio(locator), audio);
    }

    void resolvedMediaUrl()
    {
        ResolvedMomentData details;
        details.mediaUrl = u"cdn.test/resolved.mp4"_s;
        // With an id: the resolved URL first, then the entry's network locator.
        QCOMPARE(korvantis::moment::resolvedMediaUrl(entryOf(u"m1"_s, u"https://x.test/e.png"_s),
                                                     &details),
                 u"https://cdn.test/resolved.mp4"_s);
        // Without resolved details the entry's own address is used, provided it is a network one.
        QCOMPARE(korvantis::moment::resolvedMediaUrl(entryOf(u"m1"_s, u"https://x.test/e.png"_s),
                                                     nullptr),
                 u"https://x.test/e.png"_s);
        // A local file of an entry with an id is never used.
        QCOMPARE(korvantis::moment::resolvedMediaUrl(entryOf(u"m1"_s, u"/tmp/a.mp4"_s), nullptr),
                 QString());
        // Without an id the local path is accepted and returned unchanged.
        QCOMPARE(korvantis::moment::resolvedMediaUrl(entryOf({}, u"/tmp/a.mp4"_s), nullptr),
                 u"/tmp/a.mp4"_s);
        QCOMPARE(korvantis::moment::resolvedMediaUrl(entryOf({}, {}), nullptr), QString());
    }

    void lockMarker_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("limit"); // -1: none
        QTest::newRow("marker and limit")
            << u"https://x.test/a.png?mock_locked=true&limit=3"_s << true << 3;
        // The marker need not be the first parameter of the query.
        QTest::newRow("after other params")
            << u"https://x.test/a.png?s=1&mock_locked=true&limit=7"_s << true << 7;
        // Keys are compared whole. A plain search for "limit=" would find the end of "ratelimit=2"
        // and report 2.
        QTest::newRow("ratelimit is not a limit")
            << u"https://x.test/a.png?mock_locked=true&ratelimit=2"_s << true << -1;
        // The same rule for the marker itself: "xmock_locked" contains it but is a different key.
        QTest::newRow("not a whole pair")
            << u"https://x.test/a.png?xmock_locked=true"_s << false << -1;
        // The text stands in the path, and only what follows a "?" can mark a lock.
        QTest::newRow("no query") << u"https://x.test/mock_locked=true"_s << false << -1;
    }
    void lockMarker()
    {
        QFETCH(QString, url);
        QFETCH(bool, marked);
        QFETCH(int, limit);
        QCOMPARE(hasLockMarker(url), marked);
        // value_or(-1) turns a missing limit into the -1 used in the table, so one comparison
        // covers both cases.
        QCOMPARE(lockMarkerLimit(url).value_or(-1), limit);
        // The form meant for logs must lose its whole query, whether or not the URL carries a
        // marker.
        QVERIFY(!loggableUrl(url).contains(u'?'));
    }

    void stableKey()
    {
        // The key is the first non-blank of id, URL and fallback, and it is trimmed. A blank id
        // such as "  " falls through to the URL instead of becoming a key that many entries would
        // share.
        QCOMPARE(stableKeyFor(entryOf(u" m1 "_s, u"u"_s), u"f"_s), u"m1"_s);
        QCOMPARE(stableKeyFor(entryOf(u"  "_s, u" https://x.test/a "_s), u"f"_s),
                 u"https://x.test/a"_s);
        QCOMPARE(stableKeyFor(entryOf({}, {}), u"entry-1"_s), u"entry-1"_s);
    }

    void mediaUrlChain_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("assetUrl");
        QTest::addColumn<QString>("entryUrl");
        QTest::addColumn<QString>("expected");
        // feed_url beats media_url, and the missing scheme is added on the way.
        QTest::newRow("feed first") << QVariantMap{{u"feed_url"_s, u"f.test/a.mp4"_s},
                                                   {u"media_url"_s, u"https://m.test/a.mp4"_s}}
                                    << QString() << QString() << u"https://f.test/a.mp4"_s;
        // hd_url also goes before media_url, the base address of the row.
        QTest::newRow("hd before base") << QVariantMap{{u"hd_url"_s, u"https://h.test/a.mp4"_s},
                                                       {u"media_url"_s, u"https://m.test/a"_s}}
                                        << QString() << QString() << u"https://h.test/a.mp4"_s;
        // The address inside attachment_metadata is used here because neither the row nor the
        // entry has one.
        QTest::newRow("meta media_url when no base")
            << QVariantMap{{u"attachment_metadata"_s,
                            QVariantMap{{u"media_url"_s, u"https://meta.test/a.png"_s}}}}
            << QString() << QString() << u"https://meta.test/a.png"_s;
        // With an empty row the entry's URL takes the place of the base, ahead of the asset's
        // address.
        QTest::newRow("entry url is the base")
            << QVariantMap{} << u"https://asset.test/a"_s << u"https://e.test/a.png"_s
            << u"https://e.test/a.png"_s;
        // An asset address that is already complete beats one built from the row's storage key.
        QTest::newRow("asset before r2 key")
            << QVariantMap{{u"metadata"_s, QVariantMap{{u"r2_key"_s, u"/k/a.png"_s}}}}
            << u"https://asset.test/a.png"_s << QString() << u"https://asset.test/a.png"_s;
        // The last choice: the key is joined to the CDN base. Its leading slash must not lead to a
        // double slash in the result.
        QTest::newRow("r2 key on the cdn")
            << QVariantMap{{u"metadata"_s, QVariantMap{{u"r2_key"_s, u"/k/a.png"_s}}}} << QString()
            << QString() << u"https://cdn.test/k/a.png"_s;
    }
    void mediaUrlChain()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, assetUrl);
        QFETCH(QString, entryUrl);
        QFETCH(QString, expected);
        // The braces fill the input in this order: row, entry, asset address, asset items, CDN
        // base.
        const auto outcome = buildDetails({row, entryOf(u"m1"_s, entryUrl), assetUrl, {}, Cdn});
        // QVERIFY leaves the function on failure, so the optional is not dereferenced when the
        // merge gave no details.
        QVERIFY(outcome.details);
        QCOMPARE(outcome.details->mediaUrl, expected);
    }

    void limitAndKind_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("entryUrl");
        QTest::addColumn<int>("required");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("kind");
        // The marker's limit of 3 wins over the row's 0. Nothing names a type here, so the kind is
        // "browse".
        QTest::newRow("marker limit")
            << QVariantMap{{u"monetize_to_watch_limit"_s, 0}}
            << u"https://x.test/a.png?mock_locked=true&limit=3"_s << 3 << true << u"browse"_s;
        // 8 is cut to 5, the largest limit taken from a row, and "Video" is lowered to "video".
        QTest::newRow("row limit clamped")
            << QVariantMap{{u"monetize_to_watch_limit"_s, 8}, {u"moment_type"_s, u"Video"_s}}
            << QString() << 5 << true << u"video"_s;
        // The limit may also arrive as text, and "2" counts as 2.
        QTest::newRow("limit as text")
            << QVariantMap{{u"monetize_to_watch_limit"_s, u"2"_s}, {u"media_type"_s, u"image"_s}}
            << QString() << 2 << true << u"image"_s;
        // drop_type is trimmed and lowered, then preferred to moment_type. Without a limit the
        // moment is open.
        QTest::newRow("drop type wins")
            << QVariantMap{{u"drop_type"_s, u" Link "_s}, {u"moment_type"_s, u"image"_s}}
            << QString() << 0 << false << u"link"_s;
        // One element is enough, even an empty map, and it overrides the moment_type "image".
        QTest::newRow("editor elements make a text drop")
            << QVariantMap{{u"editor_metadata"_s,
                            QVariantMap{{u"elements"_s, QVariantList{QVariantMap{}}}}},
                           {u"moment_type"_s, u"image"_s}}
            << QString() << 0 << false << u"text"_s;
        // The editor payload may come as JSON text instead of a map. Its layers alone would make a
        // text drop; is_link turns it into a link.
        QTest::newRow("editor as JSON text with is_link")
            << QVariantMap{{u"editor_metadata"_s, u"{\"layers\":[{}],\"is_link\":true}"_s}}
            << QString() << 0 << false << u"link"_s;
    }
    void limitAndKind()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, entryUrl);
        QFETCH(int, required);
        QFETCH(bool, locked);
        QFETCH(QString, kind);
        const auto outcome = buildDetails({row, entryOf(u"m1"_s, entryUrl), {}, {}, Cdn});
        QVERIFY(outcome.details);
        QCOMPARE(outcome.details->unlockRequiredCount, required);
        // Nothing has been unlocked in this input, so what remains equals what is required.
        QCOMPARE(outcome.details->unlockRemainingCount, required);
        QCOMPARE(outcome.details->isLocked, locked);
        QCOMPARE(outcome.details->kind, kind);
    }

    void textDropDetails()
    {
        // A text drop has no media URL; its canvas payload comes from its asset when the row's
        // has no elements; the canvas background is clamped.
        const QVariantMap row{
            {u"drop_type"_s, u"text"_s},
            {u"media_url"_s, u"https://m.test/a.png"_s},
            {u"editor_metadata"_s, QVariantMap{{u"canvas_bg_color"_s, 7}}},
        };
        // The row's own payload has a background but no elements, so the elements have to come
        // from this asset.
        const QVariantMap asset{
            {u"asset_type"_s, u"text"_s},
            {u"r2_key"_s, u"text-drop:1"_s},
            {u"metadata"_s,
             QVariantMap{{u"editor_metadata"_s, QVariantMap{{u"elements"_s, QVariantList{1}},
                                                            {u"font"_s, u"Poppins"_s}}}}}};
        const auto outcome =
            buildDetails({row, entryOf(u"m1"_s, {}), {}, {assetItem(asset, Cdn)}, Cdn});
        QVERIFY(outcome.details);
        // The row does have a media_url, but the kind "text" wins and the address is left out.
        QCOMPARE(outcome.details->mediaUrl, QString());
        // The 7 is brought down to 3 in this field, while the merged payload below keeps the raw
        // 7.
        QCOMPARE(outcome.details->canvasBgColor, 3);
        const QVariantMap editor = outcome.details->editorMetadata.toMap();
        QCOMPARE(editor.value(u"elements"_s).toList().size(), 1);
        QCOMPARE(editor.value(u"canvas_bg_color"_s).toInt(), 7);
        // The asset passed in is also listed under "items" in the metadata.
        QCOMPARE(outcome.details->metadata.toMap().value(u"items"_s).toList().size(), 1);

        // Unusable payloads fail the merge (the resolver then stores the fallback).
        QVERIFY(!buildDetails(
                     {{{u"attachment_metadata"_s, QVariantMap{{u"canvas_bg_color"_s, u"blue"_s}}}},
                      entryOf(u"m1"_s, {}),
                      {},
                      {},
                      Cdn})
                     .details);
        // "layers" holds text that is not a list, so the merge gives no details at all instead of
        // details with an empty canvas.
        QVERIFY(!buildDetails({{{u"editor_metadata"_s, QVariantMap{{u"layers"_s, u"x"_s}}}},
                               entryOf(u"m1"_s, {}),
                               {},
                               {},
                               Cdn})
                     .details);
        // 0 is raised to 1, and 7 came down to 3 above, so the background stays within 1 to 3. The
        // value is also found in plain metadata here, not just in the editor payload.
        QCOMPARE(buildDetails({{{u"metadata"_s, QVariantMap{{u"canvas_bg_color"_s, 0}}}},
                               entryOf(u"m1"_s, {}),
                               {},
                               {},
                               Cdn})
                     .details->canvasBgColor,
                 1);
    }

    void assetsAndOverlays()
    {
        // Only the last asset is real media. The first is passed over for its "text-drop:" key,
        // the second for its JSON mime type, which is matched in any case.
        const QVariantList narrow{
            QVariantMap{{u"r2_key"_s, u"text-drop:abc"_s}},
            QVariantMap{{u"r2_key"_s, u"k/payload.json"_s},
                        {u"mime_type"_s, u"Application/JSON"_s}},
            QVariantMap{{u"r2_key"_s, u"/k/photo.png"_s}, {u"bucket"_s, u"b"_s}},
        };
        QCOMPARE(assetMediaUrl(narrow, Cdn), u"https://cdn.test/k/photo.png"_s);
        // When no asset qualifies the answer is empty, not an address made from the text drop key.
        QCOMPARE(assetMediaUrl({QVariantMap{{u"r2_key"_s, u"text-drop:x"_s}}}, Cdn), QString());
        // A row stored with its address (the local upload worker's) keeps it.
        const QString local = u"http://127.0.0.1:5/stories/files/1/Guide.pdf"_s;
        QCOMPARE(assetMediaUrl({QVariantMap{{u"r2_key"_s, u"stories/1/Guide.pdf"_s},
                                            {u"metadata"_s, QVariantMap{{u"url"_s, local}}}}},
                               Cdn),
                 local);

        // A bare key shows the defaults: the name is "Drop Item" and the type "file", though the
        // key itself ends in "a.pdf".
        const QVariantMap item = assetItem({{u"r2_key"_s, u"k/a.pdf"_s}}, Cdn);
        QCOMPARE(item.value(u"url"_s).toString(), u"https://cdn.test/k/a.pdf"_s);
        QCOMPARE(item.value(u"filename"_s).toString(), u"Drop Item"_s);
        QCOMPARE(item.value(u"moment_type"_s).toString(), u"file"_s);
        QCOMPARE(item.value(u"show_link_bg"_s).toBool(), true);

        // The combined column wins; otherwise the separate columns, layers and the crop.
        const QVariantMap combined{{u"moment_overlays"_s, u"[{\"type\":\"text\"}]"_s},
                                   {u"moment_text_overlays"_s, QVariantList{1, 2}}};
        // One overlay comes from the combined column's JSON text; the two in the separate column
        // are ignored, not added.
        QCOMPARE(overlaysFromRow(combined, {}, {}).size(), 1);
        const QVariantMap separate{{u"moment_text_overlays"_s, QVariantList{1}},
                                   {u"moment_sticker_overlays"_s, u"[2]"_s},
                                   {u"moment_crop"_s, QVariantMap{{u"x"_s, 0}}}};
        // One text, one sticker from JSON text, one layer and the crop make four.
        const QVariantList overlays =
            overlaysFromRow(separate, QVariantMap{{u"layers"_s, QVariantList{3}}}, std::nullopt);
        QCOMPARE(overlays.size(), 4);
        // The crop is put at the end and is the only map in the list, the others being plain
        // numbers, so the type shows its position.
        QCOMPARE(overlays.last().typeId(), QMetaType::QVariantMap);
    }

    void fallback()
    {
        MomentPlaybackEntry entry = entryOf(u"m1"_s, u"https://x.test/a.png?mock_locked=true"_s);
        entry.senderId = u" s1 "_s;
        const ResolvedMomentData locked = fallbackDetails(entry, true);
        // A locked entry whose URL names no limit still needs one unlock.
        QCOMPARE(locked.unlockRequiredCount, 1);
        // The address of a locked moment is withheld, so a view fed with the fallback has nothing
        // to play.
        QCOMPARE(locked.mediaUrl, QString());
        QCOMPARE(locked.creatorId, u"s1"_s);
        entry.mediaUrl = u"https://x.test/a.png?mock_locked=true&limit=9"_s;
        // The limit from the URL is taken as it stands: 9 stays 9, while buildDetails cuts a row's
        // 8 to 5.
        QCOMPARE(fallbackDetails(entry, true).unlockRequiredCount, 9);
        // The same entry, now not locked: its address is passed on unchanged, marker query
        // included.
        const ResolvedMomentData open = fallbackDetails(entry, false);
        QCOMPARE(open.kind, u"image"_s);
        QCOMPARE(open.mediaUrl, entry.mediaUrl);
    }

    void slideChoice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("view");
        // The kind "text" is decided before the title is looked at, so a drop titled "song.mp3"
        // still opens as a canvas.
        QTest::newRow("text drop titled like audio")
            << u"text"_s << u"song.mp3"_s << QString() << u"canvas"_s;
        QTest::newRow("audio kind")
            << u"audio"_s << QString() << u"https://x.test/a"_s << u"audio"_s;
        // The .mp3 sits in the query, which looksLikeAudio does not accept but the slide choice
        // does.
        QTest::newRow("mp3 anywhere in url")
            << u"browse"_s << QString() << u"https://x.test/p?name=a.mp3"_s << u"audio"_s;
        // The kind is compared with its exact case, so "Audio" has no effect and the .png decides.
        QTest::newRow("capital Audio kind is not audio")
            << u"Audio"_s << QString() << u"https://x.test/a.png"_s << u"image"_s;
        // The title's extension can decide when the URL has none.
        QTest::newRow("txt title")
            << u"browse"_s << u"notes.txt"_s << u"https://x.test/k"_s << u"document"_s;
        // The title is empty, and a document extension in the URL alone leads to the file card.
        QTest::newRow("doc in url is not a document")
            << u"browse"_s << QString() << u"https://x.test/a.doc"_s << u"file"_s;
        QTest::newRow("video") << u"video"_s << QString() << u"https://x.test/a.webm"_s
                               << u"video"_s;
        QTest::newRow("picture") << u"image"_s << QString() << u"https://x.test/a.jpg"_s
                                 << u"image"_s;
        // An address without any extension is tried as an image, unlike ".psd" in the next row,
        // which is known not to be one.
        QTest::newRow("key without extension")
            << u"browse"_s << QString() << u"https://cdn.test/k/abc"_s << u"image"_s;
        QTest::newRow("other file")
            << u"browse"_s << QString() << u"https://x.test/a.psd"_s << u"file"_s;
        // File drops are stored with the kind "image" whatever they hold.
        QTest::newRow("table published as image")
            << u"image"_s << u"Budget"_s << u"https://x.test/stories/files/k/budget.csv"_s
            << u"file"_s;
        QTest::newRow("photo kind, picture")
            << u"photo"_s << QString() << u"https://x.test/a.webp"_s << u"image"_s;
        // Without an address there is nothing to load, so the file card is the result.
        QTest::newRow("no url") << u"browse"_s << u"x"_s << QString() << u"file"_s;
    }
    void slideChoice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, url);
        QFETCH(QString, view);
        // Compares names and not the returned values, so a failure prints a readable view such as
        // "canvas".
        QCOMPARE(slideViewName(chooseSlide(kind, title, url)), view);
    }

    void fileCard()
    {
        QCOMPARE(fileLabel(u"a.PDF"_s), u"File"_s);
        QCOMPARE(fileIcon(u"a.pdf"_s), u"pdf"_s);
        // The extension is what follows the last dot, so the one in "dir.v2" plays no part.
        QCOMPARE(fileLabel(u"dir.v2/app.apk"_s), u"Android App"_s);
        QCOMPARE(fileLabel(u"notes.md"_s), u"Text File"_s);
        // A name that only starts with a dot gets the general label.
        QCOMPARE(fileLabel(u".hidden"_s), u"File"_s);
        ResolvedMomentData details;
        details.caption = u"report.pdf"_s;
        details.mediaUrl = u"https://x.test/files/My%20Deck.pptx"_s;
        // This caption reads as a file name, so it becomes the card's title and is not repeated as
        // a caption.
        QCOMPARE(fileCardCaption(&details), QString());
        QCOMPARE(fileCardName(&details, u"f"_s), u"report.pdf"_s);
        details.caption = u"Read this"_s;
        QCOMPARE(fileCardCaption(&details), u"Read this"_s);
        // The caption is now ordinary text, so the name comes from the last part of the URL, with
        // %20 decoded to a space.
        QCOMPARE(fileCardName(&details, u"f"_s), u"My Deck.pptx"_s);
        QCOMPARE(fileCardName(nullptr, u"f"_s), u"f"_s);

        MomentPlaybackEntry entry = entryOf(u"m"_s, {});
        entry.caption = u"entry caption"_s;
        details.inDropTitle = u"   "_s;
        // Once details exist, a blank title stays blank: neither their caption nor the entry's
        // fills in. The entry's caption is used only when there are no details.
        QCOMPARE(pageTitle(&details, entry), QString());
        QCOMPARE(pageTitle(nullptr, entry), u"entry caption"_s);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red") << u"FF0000"_s << QColor(255, 0, 0);
        QTest::newRow("red with #") << u"#ff0000"_s << QColor(255, 0, 0);
        // Eight digits are read with the alpha first: 80 is 128, then FF0000 is red.
        QTest::newRow("alpha") << u"80FF0000"_s << QColor(255, 0, 0, 128);
        // Three digits are not expanded as in CSS. The text is read as the number 000FFF, which
        // gives red 0, green 15 and blue 255, not white.
        QTest::newRow("three digits") << u"FFF"_s << QColor(0, 15, 255);
        // Text that is not a hex number falls back to white, as empty text does.
        QTest::newRow("not hex") << u"teal"_s << QColor(Qt::white);
        QTest::newRow("empty") << QString() << QColor(Qt::white);
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(colorFromText(text), colour);
    }

    void canvasItems()
    {
        // x and scale lie outside their limits on purpose: 1.4 must come back as 1.0 and 8 as 5.0.
        // The upper case type must still be recognised.
        const QVariantMap text{
            {u"id"_s, u"a"_s},
            {u"type"_s, u"TEXT"_s},
            {u"x"_s, 1.4},
            {u"scale"_s, 8},
            {u"z"_s, 50},
            {u"data"_s, QVariantMap{{u"text"_s, u"Hi"_s}, {u"color"_s, u"00FF00"_s}}}};
        QVariantMap twin = text; // differs only in colour: a duplicate
        twin.insert(u"data"_s, QVariantMap{{u"text"_s, u"Hi"_s}, {u"color"_s, u"0000FF"_s}});
        const QVariantMap drawing{
            {u"type"_s, u"drawing"_s}, {u"z"_s, 10}, {u"strokes"_s, QVariantList{}}};
        // Has no z, which counts as 0 and puts it below the drawing with 10 and the text with 50.
        const QVariantMap link{
            {u"type"_s, u"link"_s},
            {u"scale"_s, 0.05},
            {u"customLinkName"_s, QString()},
            {u"linkMetadata"_s, QVariantMap{{u"title"_s, u"T"_s}, {u"url"_s, u"x.test/p"_s}}}};
        const QVariantMap unknown{{u"type"_s, u"poll"_s}};
        // The empty "elements" list does not hide "layers"; the content is taken from there.
        const QVariantMap editor{
            {u"elements"_s, QVariantList{}},
            {u"layers"_s, QVariantList{text, twin, 5, drawing, link, unknown}}};
        // Two of the six layers are gone at this step. canvasItems drops one more, which leaves
        // the link, the drawing and one text, sorted by z from back to front.
        QCOMPARE(editorElements(editor).size(), 4);
        const QVariantList items = korvantis::moment::canvasItems(editor);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).toMap().value(u"type"_s).toString(), u"link"_s); // z 0
        QCOMPARE(items.at(1).toMap().value(u"type"_s).toString(), u"drawing"_s);
        const QVariantMap shownText = items.at(2).toMap();
        QCOMPARE(shownText.value(u"x"_s).toDouble(), 1.0);
        QCOMPARE(shownText.value(u"scale"_s).toDouble(), 5.0);
        // Green is the colour of the first of the two twins, so the earlier one is kept.
        QCOMPARE(shownText.value(u"color"_s).value<QColor>(), QColor(0, 255, 0));
        QCOMPARE(shownText.value(u"bold"_s).toBool(), false);
        const QVariantMap shownLink = items.at(0).toMap();
        // 0.05 is raised to 0.2, which with the 5.0 above gives the limits of the scale.
        QCOMPARE(shownLink.value(u"scale"_s).toDouble(), 0.2);
        // The custom name is present but empty, and the result is the standard label, not the
        // title "T" from the link's metadata.
        QCOMPARE(shownLink.value(u"linkTitle"_s).toString(), u"Open link"_s);
        // A width of 0 cannot be scaled to, so the default size of 360 by 500 is used.
        QCOMPARE(editorCanvasSize(QVariantMap{{u"canvas"_s, QVariantMap{{u"width"_s, 0}}}}),
                 QSizeF(360, 500));
    }

    void overlayItems()
    {
        // Six of the nine overlays survive. The blank text, the sticker without a picture and the
        // one typed "Text" are dropped; unlike on the canvas, the type must match in case.
        const QVariantList overlays{
            QVariantMap{{u"type"_s, u"text"_s}, {u"text"_s, QString(280, u'a')}},
            QVariantMap{{u"type"_s, u"text"_s}, {u"text"_s, QString(281, u'b')}},
            QVariantMap{{u"type"_s, u"text"_s}, {u"text"_s, u"   "_s}},
            QVariantMap{{u"type"_s, u"sticker"_s}, {u"preview_url"_s, u"s.test/a.png"_s}},
            QVariantMap{{u"type"_s, u"sticker"_s}},
            QVariantMap{{u"type"_s, u"Text"_s}, {u"text"_s, u"capital"_s}},
            QVariantMap{{u"type"_s, u"link"_s}, {u"text"_s, u"x.test"_s}, {u"x"_s, 1.2}},
            QVariantMap{{u"type"_s, u"sticker"_s}, {u"storyMode"_s, true}, {u"text"_s, u"b"_s}},
            QVariantMap{{u"type"_s, u"drawing"_s}, {u"points"_s, QVariantList{}}},
        };
        const QVariantList items = korvantis::moment::overlayItems(overlays);
        QCOMPARE(items.size(), 6);
        // Exactly 280 characters is still short; cutting starts at 281.
        QCOMPARE(items.at(0).toMap().value(u"isLong"_s).toBool(), false);
        // Bold is the default for overlay text, while canvas text without the key is not bold.
        QCOMPARE(items.at(0).toMap().value(u"bold"_s).toBool(), true);
        QCOMPARE(items.at(0).toMap().value(u"y"_s).toDouble(), 0.34);
        const QVariantMap cut = items.at(1).toMap();
        // The first 280 characters are shown with three dots after them, and fullText keeps all
        // 281 for the expanded view.
        QCOMPARE(cut.value(u"shownText"_s).toString(), QString(280, u'b') + u"..."_s);
        QCOMPARE(cut.value(u"fullText"_s).toString().size(), 281);
        const QVariantMap sticker = items.at(2).toMap();
        QCOMPARE(sticker.value(u"imageUrl"_s).toString(), u"https://s.test/a.png"_s);
        // Without a y, a sticker starts at 0.42 and a text at 0.34.
        QCOMPARE(sticker.value(u"y"_s).toDouble(), 0.42);
        const QVariantMap link = items.at(3).toMap();
        QCOMPARE(link.value(u"title"_s).toString(), u"x.test"_s);
        // Overlay positions are not limited: 1.2 stays, where canvasItems would bring it down to
        // 1.0.
        QCOMPARE(link.value(u"x"_s).toDouble(), 1.2);
        const QVariantMap story = items.at(4).toMap();
        // storyMode turns the sticker into its own type, which is why it needs no picture, and its
        // text becomes the body.
        QCOMPARE(story.value(u"type"_s).toString(), u"story"_s);
        QCOMPARE(story.value(u"body"_s).toString(), u"b"_s);
        // Points given directly on the drawing are wrapped as a single stroke, even when the list
        // is empty.
        QCOMPARE(items.at(5).toMap().value(u"strokes"_s).toList().size(), 1);
    }

    void strokesAndLinks()
    {
        // The first stroke tests the limits. The other two test short input, a point with one
        // coordinate and a stroke with one point, and just one of those two is painted.
        const QVariantList strokes{
            QVariantMap{{u"points"_s, QVariantList{QVariantList{-1, 0.5}, QVariantList{1.5, 2}}},
                        {u"stroke_width"_s, 40}},
            QVariantMap{{u"points"_s, QVariantList{QVariantList{0, 0}, QVariantList{1}}},
                        {u"width"_s, 0.2}},
            QVariantMap{{u"points"_s, QVariantList{QVariantList{0, 0}}}},
        };
        const QVariantList painted = paintableStrokes(strokes, 1);
        QCOMPARE(painted.size(), 2);
        // 40 is cut to 24, the widest line painted.
        QCOMPARE(painted.at(0).toMap().value(u"width"_s).toDouble(), 24.0);
        // Points come out as one flat list of x and y in turn, each held within 0 to 1: -1 becomes
        // 0, 1.5 and 2 become 1.
        QCOMPARE(painted.at(0).toMap().value(u"points"_s).toList(),
                 (QVariantList{0.0, 0.5, 1.0, 1.0}));
        QCOMPARE(painted.at(1).toMap().value(u"width"_s).toDouble(), 1.0);
        // Text where a list belongs gives no strokes instead of an error.
        QVERIFY(paintableStrokes(u"nope"_s, 1).isEmpty());

        QCOMPARE(openableLink(u"example.test/path"_s, true), u"https://example.test/path"_s);
        QCOMPARE(openableLink(u"http://example.test"_s, true), u"http://example.test"_s);
        QCOMPARE(openableLink(u"example.test"_s, false), QString());
        // Only web addresses may be opened. A script or file scheme gives an empty result even
        // when a missing scheme would be tolerated.
        QCOMPARE(openableLink(u"javascript:alert(1)"_s, true), QString());
        QCOMPARE(openableLink(u"file:///etc/passwd"_s, true), QString());
    }

    void musicPreviewKeys()
    {
        // A key that is present but blank is passed over, so the search goes on to "url".
        QCOMPARE(MomentMusic::previewUrl(
                     QVariantMap{{u"preview"_s, u"  "_s}, {u"url"_s, u"https://m.test/a.mp3"_s}}),
                 u"https://m.test/a.mp3"_s);
        // audioUrl is preferred to url, and its missing scheme is added.
        QCOMPARE(MomentMusic::previewUrl(QVariantMap{{u"audioUrl"_s, u"m.test/b.mp3"_s},
                                                     {u"url"_s, u"https://m.test/c.mp3"_s}}),
                 u"https://m.test/b.mp3"_s);
        // An invalid variant, as for a moment without music, gives an empty address.
        QCOMPARE(MomentMusic::previewUrl(QVariant()), QString());
        QCOMPARE(MomentMusic::coverUrl(QVariantMap{{u"cover_url"_s, u"c.test/a.jpg"_s}}),
                 u"https://c.test/a.jpg"_s);
    }

    void playbackWindow()
    {
        QCOMPARE(MomentMediaWindow::indexes(0, 1), QList<int>{0});
        // The window reaches four entries to each side of the current one: 5 - 4 = 1 up to 5 + 4 =
        // 9.
        QCOMPARE(MomentMediaWindow::indexes(5, 20), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // 18 + 4 = 22 passes the last index, 19, so the window is cut there. It is not moved back
        // to keep nine entries and holds six.
        QCOMPARE(MomentMediaWindow::indexes(18, 20), (QList<int>{14, 15, 16, 17, 18, 19}));
    }
};

// QColor and QSizeF are plain value types, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestMomentRules)
#include "tst_moment_rules.moc"
