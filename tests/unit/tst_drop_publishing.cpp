// Publishing a drop without a backend: the rows it is made of, the story-upload worker's
// answer as the client reads it, and the share form's rules and Drop button.
#include "data/drop_rows.h"
#include "data/story_upload_client.h"
#include "features/creation/drop_files.h"
#include "features/creation/moment_share_rules.h"
#include "features/creation/moment_share_screen.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::droprows;

namespace {

// Builds an upload result whose URL and key both derive from the name, and whose kind derives from
// the MIME type. Leaving out size stands for an upload of unknown size, which the rows and the
// message have to handle.
UploadedFile uploaded(const QString& id, const QString& name, const QString& mime,
                      std::optional<qint64> size = std::nullopt)
{
    return {id,
            u"http://w/"_s + name,
            name,
            mime,
            mediaKindOf(mime),
            u"k/"_s + name,
            size,
            u"local"_s,
            QString()};
}

// Gives one overlay of each type, with ids a to d, so a test can tell by id which column a layer
// ended up in. The link data is present whatever the type, so only the drop type can decide
// whether it is used.
QVariantMap editorPayload(const QString& type, int colour)
{
    return {
        {u"drop_type"_s, type},
        {u"canvas_bg_color"_s, colour},
        {u"bg_type"_s, u"soft_white"_s},
        {u"canvas"_s, QVariantMap{{u"width"_s, 1080}, {u"height"_s, 1920}, {u"version"_s, 1}}},
        {u"overlays"_s, QVariantList{QVariantMap{{u"id"_s, u"a"_s}, {u"type"_s, u"text"_s}},
                                     QVariantMap{{u"id"_s, u"b"_s}, {u"type"_s, u"link"_s}},
                                     QVariantMap{{u"id"_s, u"c"_s}, {u"type"_s, u"sticker"_s}},
                                     QVariantMap{{u"id"_s, u"d"_s}, {u"type"_s, u"drawing"_s}}}},
        {u"editor_metadata"_s,
         QVariantMap{{u"music"_s, u"song"_s},
                     {u"link_data"_s, QVariantMap{{u"url"_s, u"https://x.test"_s}}}}}};
}

// A value that is not an array gives an empty list, so a missing column shows up as a failed
// comparison with the expected ids.
QStringList idsOf(const QJsonValue& layers)
{
    QStringList ids;
    for (const QJsonValue& layer : layers.toArray())
        ids.append(layer[u"id"_s].toString());
    return ids;
}

} // namespace

class TestDropPublishing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void publishedValues_data()
    {
        QTest::addColumn<QVariantList>("entries");
        QTest::addColumn<QVariantList>("links");
        // The explicit QVariant makes each map a single element of the list it is put in.
        const auto link = [](const QString& title, const QString& url) {
            return QVariant(QVariantMap{{u"title"_s, title}, {u"url"_s, url}});
        };
        QTest::newRow("scheme added, title from url")
            << QVariantList{link(u" "_s, u" site.test/a "_s)}
            << QVariantList{link(u"site.test/a"_s, u"https://site.test/a"_s)};
        QTest::newRow("http kept as typed") << QVariantList{link(u"Mine"_s, u"http://a.test"_s)}
                                            << QVariantList{link(u"Mine"_s, u"http://a.test"_s)};
        QTest::newRow("letter case counts")
            << QVariantList{link(u""_s, u"HTTP://a.test"_s)}
            << QVariantList{link(u"HTTP://a.test"_s, u"https://HTTP://a.test"_s)};
        // An entry is dropped for a blank address even when it has a title; the entries after it
        // are still published.
        QTest::newRow("empty url skipped")
            << QVariantList{link(u"t"_s, u"  "_s), link(u""_s, u"b.test"_s)}
            << QVariantList{link(u"b.test"_s, u"https://b.test"_s)};
    }
    void publishedValues()
    {
        QFETCH(QVariantList, entries);
        QFETCH(QVariantList, links);
        QCOMPARE(sharerules::publishedLinks(entries), links);
    }

    void formRules()
    {
        // Locking switched off gives 0 whatever limit is stored. Switched on, the limit is held
        // between 1 and 5, so 0 becomes 1 and 9 becomes 5.
        QCOMPARE(sharerules::effectiveUnlockLimit(false, 3), 0);
        QCOMPARE(sharerules::effectiveUnlockLimit(true, 0), 1);
        QCOMPARE(sharerules::effectiveUnlockLimit(true, 9), 5);
        QCOMPARE(sharerules::publishedPollOptions({u" a "_s, u""_s, u"  "_s, u"b"_s}),
                 (QStringList{u"a"_s, u"b"_s}));
        // With nothing picked the count is left out but the space after the word stays. While
        // dropping, the progress text replaces the count.
        QCOMPARE(sharerules::dropLabel(0, false), u"Drop "_s);
        QCOMPARE(sharerules::dropLabel(3, false), u"Drop (3)"_s);
        QCOMPARE(sharerules::dropLabel(3, true), u"Dropping..."_s);
    }

    // The columns that tell the rows apart, and the optional ones under their conditions.
    void fileDropRows()
    {
        PublishedValues values;
        // The empty title makes the caption fall back to the first file's name, but external_title
        // is still written as an empty string.
        values.externalTitle = u""_s;
        values.pollEnabled = true; // an empty question: options written, question not
        // A limit above zero is what locks the drop: it gives is_locked true and is itself written
        // as monetize_to_watch_limit.
        values.unlockLimit = 2;
        values.links = {QVariantMap{{u"title"_s, u"t"_s}, {u"url"_s, u"https://t"_s}}};
        // The first file has a size and the second has none, so the checks below cover both cases.
        const QList<UploadedFile> files{uploaded(u"m1"_s, u"clip.mp4"_s, u"video/mp4"_s, 12),
                                        uploaded(u"m3"_s, u"doc.pdf"_s, u"application/pdf"_s)};

        const QJsonObject upload = uploadRow(u"u"_s, u"cap"_s, u"http://w/x"_s, u"image"_s);
        // Counting the keys catches a column added to the upload row by accident, which checking
        // single values would not.
        QCOMPARE(upload.keys().size(), 6);
        QCOMPARE(upload[u"is_processing"_s], false);

        const QString caption = fileDropCaption(values, files);
        QCOMPARE(caption, u"clip.mp4"_s);
        // The caption, address and kind are passed in, so the completed row describes the first
        // file and not the whole list.
        const QJsonObject done = fileDropCompletion(values, caption, files[0].url, u"video"_s);
        QCOMPARE(done[u"drop_type"_s], u"browse"_s);
        QCOMPARE(done[u"is_locked"_s], true);
        QCOMPARE(done[u"monetize_to_watch_limit"_s], 2);
        QCOMPARE(done[u"external_title"_s], u""_s);
        QVERIFY(!done.contains(u"poll_question"_s));
        // A missing key would read as undefined and not equal an empty array, so this also proves
        // that the column is written.
        QCOMPARE(done[u"poll_options"_s], QJsonArray());
        QVERIFY(!done.contains(u"quote_text"_s));
        QCOMPARE(done[u"processing_progress"_s], 100);

        // There is one row per file, with layer_index following the list order. The moment id
        // argument goes on every row, so the second file's row says m1 although its own id is m3.
        const QJsonArray assets = fileDropAssets(u"m1"_s, u"u"_s, files);
        QCOMPARE(assets.size(), 2);
        QCOMPARE(assets[1][u"layer_index"_s], 1);
        QCOMPARE(assets[1][u"asset_type"_s], u"image"_s);
        QCOMPARE(assets[1][u"moment_id"_s], u"m1"_s);
        // The asset row turns an unknown size into 0, while the message item further down leaves
        // it null.
        QCOMPARE(assets[1][u"size_bytes"_s], 0);
        QCOMPARE(assets[0][u"bucket"_s], u"moments-media"_s);

        // The top-level media fields come from the first file: video, local and 12 bytes. The full
        // list goes into attachment_metadata, and so do the links, which must not appear at the
        // top level.
        const QVariantMap message = fileDropMessage(u"c"_s, u"u"_s, values, files, u"now"_s);
        QCOMPARE(message[u"message_text"_s], u"clip.mp4"_s);
        QCOMPARE(message[u"attachment_type"_s], u"video"_s);
        QCOMPARE(message[u"storage_type"_s], u"local"_s);
        QCOMPARE(message[u"media_size"_s].toInt(), 12);
        QVERIFY(!message.contains(u"links"_s));
        const QVariantMap attachment = message[u"attachment_metadata"_s].toMap();
        QCOMPARE(attachment[u"item_count"_s].toInt(), 2);
        // Unlike the asset rows, each message item carries the id of its own file.
        QCOMPARE(attachment[u"items"_s].toList()[1].toMap()[u"moment_id"_s], u"m3"_s);
        QVERIFY(attachment[u"items"_s].toList()[1].toMap()[u"size"_s].isNull());
        QCOMPARE(attachment[u"unlock_limit"_s].toInt(), 2);
        QCOMPARE(attachment[u"links"_s].toList().size(), 1);
    }

    void editorDropRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("isLink");
        QTest::newRow("text, no title") << u"text"_s << u""_s << u"Text Drop"_s << false;
        // The type is trimmed and lowercased before use, so this row must behave like a plain link
        // drop.
        QTest::newRow("link, no title") << u" LINK "_s << u""_s << u"Link Drop"_s << true;
        QTest::newRow("link, titled") << u"link"_s << u"Mine"_s << u"Mine"_s << true;
    }
    void editorDropRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, caption);
        QFETCH(bool, isLink);
        PublishedValues values;
        values.externalTitle = title;
        values.quote = u"q"_s;
        // The payload is read once into an EditorDrop, and the moment, asset and message below are
        // all built from it, so they agree on type, colour and overlays.
        const EditorDrop drop = EditorDrop::fromPayload(editorPayload(type, 2));
        const QString t = isLink ? u"link"_s : u"text"_s;
        QCOMPARE(drop.dropType, t);

        const QJsonObject moment = textDropMoment(u"u"_s, values, drop);
        QCOMPARE(moment[u"caption"_s], caption);
        QCOMPARE(moment[u"inline_text"_s], caption);
        QCOMPARE(moment[u"media_url"_s], QString(u"inline://"_s + t + u"-drop"_s));
        QCOMPARE(moment[u"bg_style"_s], 2);
        QCOMPARE(moment[u"bg_type"_s], u"soft_white"_s);
        // No unlock limit was set in values, so the drop stays unlocked.
        QCOMPARE(moment[u"is_locked"_s], false);
        // The general column keeps all layers in order, while the three typed columns split them
        // up. Links go with the text layers, hence a and b together.
        QCOMPARE(idsOf(moment[u"moment_overlays"_s]),
                 (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
        QCOMPARE(idsOf(moment[u"moment_text_overlays"_s]), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(idsOf(moment[u"moment_sticker_overlays"_s]), QStringList{u"c"_s});
        QCOMPARE(idsOf(moment[u"moment_drawing_overlays"_s]), QStringList{u"d"_s});
        QCOMPARE(moment[u"canvas_payload"_s][u"canvas_bg_color"_s], 2);
        // The editor's own entries, such as music, must survive next to the media type and colour
        // that are added to them.
        const QJsonValue metadata = moment[u"editor_metadata"_s];
        QCOMPARE(metadata[u"media_type"_s], t);
        QCOMPARE(metadata[u"canvas_bg_color"_s], 2);
        QCOMPARE(metadata[u"music"_s], u"song"_s);

        const QJsonObject asset = textDropAsset(u"m"_s, u"u"_s, values, drop);
        // The key is built from the moment id, as there is no stored object to name.
        QCOMPARE(asset[u"r2_key"_s], u"text-drop:m"_s);
        QCOMPARE(asset[u"item_caption"_s], caption);
        QCOMPARE(asset[u"metadata"_s][u"text"_s], caption);
        QCOMPARE(asset[u"metadata"_s][u"quote_text"_s], u"q"_s);
        QCOMPARE(asset[u"is_link"_s], isLink);
        // A text drop must write an explicit null: a missing key reads as undefined, for which
        // isNull() is false. The payload has link data in both cases, so the type alone decides.
        QCOMPARE(asset[u"link_data"_s].isNull(), !isLink);
        QCOMPARE(asset[u"canvas_bg_color"_s], 2);

        const QVariantMap message = textDropMessage(u"c"_s, u"u"_s, u"m"_s, values, drop, u"t"_s);
        // The message address ends with the moment id, which the moment's own media_url above
        // doesn't have.
        QCOMPARE(message[u"media_url"_s], QString(u"inline://"_s + t + u"-drop/m"_s));
        QCOMPARE(message[u"storage_type"_s], u"inline"_s);
        QCOMPARE(message[u"media_size"_s].toInt(), 0);
        QVERIFY(!message.contains(u"bg_type"_s));
    }

    void pushBody()
    {
        // The namespace is needed because this test method has the same name and would hide the
        // function.
        const QJsonObject body = droprows::pushBody(
            u"p"_s, u"c"_s, u"Club"_s, {{u"id"_s, u"9"_s}, {u"message_text"_s, u" hi "_s}});
        QVERIFY(!body.contains(u"toUserId"_s));
        QCOMPARE(body[u"body"_s], u"hi"_s);
        QCOMPARE(body[u"extra"_s][u"messageId"_s], u"9"_s);
        // A message without an id still gets the messageId key, with null as its value; an absent
        // key would fail this check.
        QVERIFY(
            droprows::pushBody(u"p"_s, u"c"_s, u"n"_s, {})[u"extra"_s][u"messageId"_s].isNull());
    }

    void workerAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<qint64>("size"); // -1: none
        QTest::addColumn<bool>("meta");
        // An empty string counts as absent, so the address falls through to file_url. With no
        // provider in the answer, r2 is the default.
        QTest::newRow("empty cdn falls to file_url")
            << QByteArray(R"({"cdn_url":"","file_url":"f","r2_key":"k","file_size":12})") << u"f"_s
            << u"k"_s << u"r2"_s << qint64(12) << false;
        // The plain url and key fields serve when the more specific ones are missing, and a size
        // sent as text is read as a number.
        QTest::newRow("only url, key, text size")
            << QByteArray(R"({"url":"u","key":"k2","file_size":"12","storage_provider":"s3"})")
            << u"u"_s << u"k2"_s << u"s3"_s << qint64(12) << false;
        // A null key is passed over for object_key. A size of 12.5 is not a whole number of bytes,
        // so it is discarded and not rounded.
        QTest::newRow("null falls through, real size none")
            << QByteArray(R"({"r2_key":null,"object_key":"o","cdn_url":"c","file_size":12.5})")
            << u"c"_s << u"o"_s << u"r2"_s << qint64(-1) << false;
        QTest::newRow("playback meta object") << QByteArray(R"({"playback_meta":{"a":1}})") << u""_s
                                              << u""_s << u"r2"_s << qint64(-1) << true;
        // Only a JSON object is accepted as playback meta; any other type is treated as if the
        // field were absent.
        QTest::newRow("playback meta list dropped")
            << QByteArray(R"({"playback_meta":[1]})") << u""_s << u""_s << u"r2"_s << qint64(-1)
            << false;
        // A body that is empty or not an object parses to the defaults and doesn't raise a
        // failure. Failures are told by the status, in the next test.
        QTest::newRow("empty body")
            << QByteArray() << u""_s << u""_s << u"r2"_s << qint64(-1) << false;
        QTest::newRow("json list")
            << QByteArray("[1,2]") << u""_s << u""_s << u"r2"_s << qint64(-1) << false;
    }
    void workerAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, mediaUrl);
        QFETCH(QString, key);
        QFETCH(QString, provider);
        QFETCH(qint64, size);
        QFETCH(bool, meta);
        const StoryWorkerAnswer answer = StoryWorkerAnswer::parse(body);
        QCOMPARE(answer.mediaUrl(), mediaUrl);
        QCOMPARE(answer.r2Key, key);
        QCOMPARE(answer.storageProvider, provider);
        QCOMPARE(answer.fileSize.value_or(-1), size);
        QCOMPARE(answer.playbackMeta.has_value(), meta);
    }

    void workerFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // "-": success
        // The status alone decides success, so a 201 with a body that is not JSON still passes.
        // The rows for 199 and 300 pin both edges of the success range.
        QTest::newRow("201 succeeds") << 201 << QByteArray("x") << u"-"_s;
        QTest::newRow("199 fails") << 199 << QByteArray("early") << u"early"_s;
        // For a JSON body the message is its error field. Without a usable one, as in the last
        // row, the raw body is shown.
        QTest::newRow("300 fails") << 300 << QByteArray(R"({"error":"moved"})") << u"moved"_s;
        QTest::newRow("plain text") << 404 << QByteArray("not here") << u"not here"_s;
        QTest::newRow("null error gives body")
            << 500 << QByteArray(R"({"error":null})") << uR"({"error":null})"_s;
    }
    void workerFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // An empty optional means success, and the dash stands in for it so that both outcomes fit
        // in one text column.
        QCOMPARE(StoryWorkerAnswer::failure(status, body).value_or(u"-"_s), error);
    }

    // The Drop button is enabled by picked files or an editor payload, never while publishing.
    void dropButton()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"a.png"_s);
        // Creates an empty file on disk; the temporary QFile closes it at the end of the
        // statement.
        QFile(picture).open(QIODevice::WriteOnly);
        // Declared before share, so it is destroyed after it and the pointer that share holds
        // stays valid for the whole test.
        DropFilesState files;
        MomentShareScreenState share;
        share.setProperty("files", QVariant::fromValue(&files));
        QSignalSpy changed(&share, &MomentShareScreenState::dropStateChanged);
        QVERIFY(!share.canDrop());
        QCOMPARE(share.dropLabel(), u"Drop "_s);
        files.addPicked({picture});
        // The share state has to pass on changes made directly to the files object, or a bound
        // button would keep its old state.
        QVERIFY(changed.count() > 0);
        QVERIFY(share.canDrop());
        QCOMPARE(share.dropLabel(), u"Drop (1)"_s);
        files.remove(0);
        QVERIFY(!share.canDrop());

        // The file list is empty again at this point, so the payload alone has to enable the
        // button.
        share.setProperty("editorPayload", editorPayload(u"text"_s, 1));
        QVERIFY(share.isEditorDrop());
        QVERIFY(share.canDrop());
        // A payload of type browse is not an editor drop. With no files picked either, the button
        // goes back to disabled.
        share.setProperty("editorPayload", QVariantMap{{u"drop_type"_s, u"browse"_s}});
        QVERIFY(!share.canDrop());
    }

    void linksAndPoll()
    {
        MomentShareScreenState share;
        for (int i = 0; i < 13; ++i)
            share.addLink();
        // The limit is 12 links, so the surplus addLink calls change nothing. Removing one makes
        // room again.
        QCOMPARE(share.links()->count(), 12);
        QVERIFY(!share.canAddLink());
        share.removeLink(3);
        QVERIFY(share.canAddLink());
        for (int i = 0; i < 3; ++i)
            share.addPollOption();
        // Three additions end at four options, because a new form already has options in it.
        QCOMPARE(share.pollOptions().size(), 4);
        // On a new form the unlock limit is in force at its lowest value, 1. Turning monetizing
        // off makes it 0 whatever limit was chosen.
        QCOMPARE(share.effectiveUnlockLimit(), 1);
        share.setProperty("monetizeEnabled", false);
        QCOMPARE(share.effectiveUnlockLimit(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDropPublishing)
#include "tst_drop_publishing.moc"
