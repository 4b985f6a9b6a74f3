/*
 * Checks two helpers for a chat message's media: one decides whether a type string means video,
 * the other picks the preview URL. QTest calls a slot once for each row its _data partner adds,
 * and QFETCH takes columns by name, so names and types must match on both sides. Each row goes
 * through the free function and its MessageMediaUtils counterpart, which must agree. Together the
 * preview rows pin a precedence: message row, metadata, media URL, file URL, fallback, then the
 * row's own media_url or file_url.
 */
#include "utils/community_message_media_utils.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

class TestMessageMediaUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void videoTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("video");
        QTest::newRow("capitals, blanks around") << u"  VIDEO "_s << true;
        QTest::newRow("contains video") << u"video_note"_s << true;
        QTest::newRow("mp4 alone") << u"mp4"_s << true;
        QTest::newRow("mime type") << u"Video/MP4"_s << true;
        QTest::newRow("image") << u"image"_s << false;
        QTest::newRow("gif") << u"gif"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void videoTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, video);
        QCOMPARE(isVideoMessageType(type), video);
        QCOMPARE(MessageMediaUtils::isVideoType(type), video);
    }

    void previewUrl_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QVariantMap>("metadata");
        QTest::addColumn<QVariant>("fileUrl"); // null: none given
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<QString>("fallbackUrl");
        QTest::addColumn<QString>("expected");
        // An invalid QVariant, which previewUrl() below turns into an empty optional.
        const QVariant none;
        // The blanks are inside the JSON string, so trimming before parsing would not remove them.
        const QString json = u"{\"url\": \" https://cdn.test/p.jpg \"}"_s;

        // QVariantMap iterates in key order, poster_url first, so thumb.jpg wins through a fixed
        // order of keys, not the map's own.
        QTest::newRow("row order: thumbnail_url before the rest")
            << QVariantMap{{u"poster_url"_s, u"https://cdn.test/poster.jpg"_s},
                           {u"thumbnail_url"_s, u" https://cdn.test/thumb.jpg "_s}}
            << QVariantMap{{u"thumbnail_url"_s, u"https://cdn.test/meta.jpg"_s}} << none
            << u"https://cdn.test/v.mp4"_s << QString() << u"https://cdn.test/thumb.jpg"_s;
        QTest::newRow("blank row value skipped: the metadata wins")
            << QVariantMap{{u"thumbnail_url"_s, u"   "_s}}
            << QVariantMap{{u"thumb_url"_s, u"https://cdn.test/meta-thumb.jpg"_s}} << none
            << u"https://cdn.test/v.mp4"_s << QString() << u"https://cdn.test/meta-thumb.jpg"_s;
        // This variant is valid but isNull(), so a check with isValid() alone would not skip it.
        QTest::newRow("null row value skipped")
            << QVariantMap{{u"preview_url"_s, QVariant::fromValue(nullptr)}}
            << QVariantMap{{u"media_preview_url"_s, u"https://cdn.test/m.jpg"_s}} << none
            << QString() << QString() << u"https://cdn.test/m.jpg"_s;
        QTest::newRow("JSON object: its url, trimmed")
            << QVariantMap{{u"preview_url"_s, json}} << QVariantMap() << none << QString()
            << QString() << u"https://cdn.test/p.jpg"_s;
        // The object without a usable url still counts as a found value: later.jpg is not tried.
        QTest::newRow("JSON object with an empty url: the text itself")
            << QVariantMap{{u"preview_url"_s, u"{\"url\": \"\"}"_s}} << QVariantMap() << none
            << u"https://cdn.test/later.jpg"_s << QString() << u"{\"url\": \"\"}"_s;
        QTest::newRow("JSON object with a null url: the text itself")
            << QVariantMap{{u"poster_url"_s, u"{\"url\": null}"_s}} << QVariantMap() << none
            << QString() << QString() << u"{\"url\": null}"_s;
        QTest::newRow("JSON array: the text itself")
            << QVariantMap{{u"preview_url"_s, u"[{\"url\": \"https://cdn.test/a.jpg\"}]"_s}}
            << QVariantMap() << none << QString() << QString()
            << u"[{\"url\": \"https://cdn.test/a.jpg\"}]"_s;
        // The result loses its trailing blank, so the raw text is trimmed as well.
        QTest::newRow("broken JSON: the text itself")
            << QVariantMap{{u"thumb_url"_s, u"{url: "_s}} << QVariantMap() << none << QString()
            << QString() << u"{url:"_s;
        // The value sits in the metadata, so JSON is unpacked there too, and the number becomes
        // text.
        QTest::newRow("numeric url member as text")
            << QVariantMap() << QVariantMap{{u"thumb_url"_s, u"{\"url\": 42}"_s}} << none
            << QString() << QString() << u"42"_s;
        // Row, media URL and fallback all name v.mp4, so getting file.bin would mean the file URL
        // outranked the media URL.
        QTest::newRow("no preview key: the media URL even for a video")
            << QVariantMap{{u"media_url"_s, u"https://cdn.test/v.mp4"_s}} << QVariantMap()
            << QVariant(u"https://cdn.test/file.bin"_s) << u" https://cdn.test/v.mp4 "_s
            << u"https://cdn.test/v.mp4"_s << u"https://cdn.test/v.mp4"_s;
        QTest::newRow("blank media URL: the file URL")
            << QVariantMap() << QVariantMap() << QVariant(u" https://cdn.test/f.png"_s) << u" "_s
            << u"https://cdn.test/fallback.png"_s << u"https://cdn.test/f.png"_s;
        QTest::newRow("then the fallback")
            << QVariantMap() << QVariantMap() << none << QString()
            << u"https://cdn.test/fallback.png "_s << u"https://cdn.test/fallback.png"_s;
        QTest::newRow("all blank, media_url absent: file_url trimmed")
            << QVariantMap{{u"file_url"_s, u"  https://cdn.test/doc.pdf  "_s}} << QVariantMap()
            << none << QString() << QString() << u"https://cdn.test/doc.pdf"_s;
        // A blank string in media_url still stops the search before file_url; in the next row a
        // null one does not. The preview keys differ: there a blank value is passed over.
        QTest::newRow("all blank, media_url present but blank: empty")
            << QVariantMap{{u"media_url"_s, u"  "_s}, {u"file_url"_s, u"https://cdn.test/f"_s}}
            << QVariantMap() << none << QString() << QString() << QString();
        QTest::newRow("all blank, media_url null: file_url")
            << QVariantMap{{u"media_url"_s, QVariant::fromValue(nullptr)},
                           {u"file_url"_s, u"https://cdn.test/f"_s}}
            << QVariantMap() << none << QString() << QString() << u"https://cdn.test/f"_s;
        // QCOMPARE treats a null and an empty QString as equal, so either result passes.
        QTest::newRow("nothing at all")
            << QVariantMap() << QVariantMap() << none << QString() << QString() << QString();
    }
    void previewUrl()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QVariantMap, metadata);
        QFETCH(QVariant, fileUrl);
        QFETCH(QString, mediaUrl);
        QFETCH(QString, fallbackUrl);
        QFETCH(QString, expected);
        // An absent file URL becomes nullopt, while a present one stays a value even when its text
        // is blank.
        const std::optional<QString> file =
            fileUrl.isValid() ? std::optional<QString>(fileUrl.toString()) : std::nullopt;
        QCOMPARE(resolveMediaPreviewUrl(row, metadata, file, mediaUrl, fallbackUrl), expected);
        // The QML entry takes an absent file URL as undefined.
        QCOMPARE(MessageMediaUtils::previewUrl(row, metadata, fileUrl, mediaUrl, fallbackUrl),
                 expected);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included at the end, or the class's meta-object
// code is missing at link time.
QTEST_MAIN(TestMessageMediaUtils)
#include "tst_message_media_utils.moc"
