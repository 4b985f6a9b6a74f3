/*
 * Checks the rules behind the thoughts strip on plain strings, numbers and QVariantMap rows, so no
 * window, network or database takes part. A slot ending in _data fills a table, and QTest then
 * runs the slot of the same name once per table row, where QFETCH reads the columns. The media
 * tests follow one path: a type is inferred from a URL, a row is chosen for a note, and notes are
 * joined with their profile and media rows. No test leaves state for another.
 */
#include "features/thoughts/thoughts_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::thoughts;

namespace {

// The rules take the GIF host as an argument instead of knowing it, so the tests pass this one
// wherever a URL may have to be judged by its host.
const QString Giphy = u"media.giphy.com"_s;

// Without a type the row still has a media_type key, holding a null string, so the code under test
// has to infer the type from the URL.
QVariantMap mediaRow(const QString& noteId, const QString& url, const QString& type = {})
{
    return {{u"note_id"_s, noteId}, {u"media_url"_s, url}, {u"media_type"_s, type}};
}

} // namespace

// The thoughts strip's rules: media types and pictures, the row chosen among media rows, what a
// shared note carries, and the strip's labels and geometry.
class TestThoughtsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mediaTypeInference_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // The stated type is trimmed and lower-cased, and the .png ending of the URL is then not
        // consulted.
        QTest::newRow("stated type wins, trimmed") << u" GIF "_s << u"a.png"_s << u"gif"_s;
        QTest::newRow("other types pass through") << u"audio"_s << u"a.png"_s << u"audio"_s;
        // The text "null" counts as no type at all, so the URL decides, and its ending is matched
        // whatever its case.
        QTest::newRow("null type: webp in capitals") << u"null"_s << u"X.WEBP"_s << u"sticker"_s;
        QTest::newRow(".gif with a query") << QString() << u"https://x/a.gif?x=1"_s << u"gif"_s;
        // This URL has no file ending to go by; the host alone makes it a GIF.
        QTest::newRow("giphy host") << QString() << u"https://media.giphy.com/m/abc"_s << u"gif"_s;
        // A query after .png hides the image ending, while .gif above is still found in front of
        // one.
        QTest::newRow(".png with a query is unknown")
            << QString() << u"https://x/a.png?x=1"_s << QString();
        QTest::newRow("jpeg") << QString() << u"a.JPEG"_s << u"image"_s;
        QTest::newRow("heic") << QString() << u"a.heic"_s << u"image"_s;
        QTest::newRow("nothing") << QString() << QString() << QString();
    }
    void mediaTypeInference()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        // QString compares null and empty as equal, so an unknown type may come back as either.
        QCOMPARE(inferMediaType(type, url, Giphy), expected);
    }

    // The picker's search: the term as typed, every reserved character escaped, a space as
    // %20, then the fixed media and limit.
    void songSearchQuery_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("query");
        // QTest stores a plain literal as a QString, so it fits a QString column without the _s
        // suffix.
        QTest::newRow("words") << "lo fi"
                               << "term=lo%20fi&media=music&limit=30";
        QTest::newRow("blanks kept") << " a "
                                     << "term=%20a%20&media=music&limit=30";
        // Left as they are, & would end the term, = could be taken for a separator and + is often
        // decoded as a space.
        QTest::newRow("reserved") << "a&b=c+d"
                                  << "term=a%26b%3Dc%2Bd&media=music&limit=30";
        // The escapes are those of the UTF-8 bytes: é is C3 A9, hence %C3%A9.
        QTest::newRow("accent") << u"caf\u00e9"_s << "term=caf%C3%A9&media=music&limit=30";
    }

    void songSearchQuery()
    {
        QFETCH(QString, term);
        QFETCH(QString, query);
        const QUrl url = songSearchUrl(u"https://itunes.test"_s, term);
        QCOMPARE(url.path(), u"/search"_s);
        // FullyEncoded keeps the percent escapes in the text, so the comparison sees them; a
        // decoded form could show a plain space for %20.
        QCOMPARE(url.query(QUrl::FullyEncoded), query);
    }

    void firstNonEmptyValue()
    {
        // Blanks and the word null in capitals are both passed over, and the value found is
        // returned trimmed.
        QCOMPARE(firstNonEmpty({u"  "_s, u"NULL"_s, u"  a "_s}), u"a"_s);
        QCOMPARE(firstNonEmpty({QVariant(), QVariant::fromValue(nullptr)}), QString());
        // A value need not be a string: the number 5 is taken as its text.
        QCOMPARE(firstNonEmpty({QVariant(), 5}), u"5"_s);
    }

    // Each note gets its first visual row, else its first row with a URL.
    void mediaRowChoice()
    {
        // Note a has audio before a sticker, b has two visuals, c has audio alone, d names its
        // file under file_url, e has just a preview, and the last row belongs to no note.
        const auto chosen = chooseMediaRows(
            {mediaRow(u"a"_s, u"x.mp3"_s, u"audio"_s), mediaRow(u"a"_s, u"s.webp"_s),
             mediaRow(u"b"_s, u"1.gif"_s), mediaRow(u"b"_s, u"2.png"_s),
             mediaRow(u"c"_s, u"t.mp3"_s, u"audio"_s), mediaRow(u"c"_s, u"u.mp3"_s, u"audio"_s),
             QVariantMap{{u"note_id"_s, u"d"_s}, {u"file_url"_s, u"f.png"_s}},
             QVariantMap{{u"note_id"_s, u"e"_s}, {u"preview_url"_s, u"only-preview.png"_s}},
             mediaRow(QString(), u"orphan.gif"_s)},
            Giphy);
        // The row went in with a null type, so the inferred type must have been written into the
        // chosen row.
        QCOMPARE(chosen.value(u"a"_s).value(u"media_type"_s).toString(), u"sticker"_s);
        QCOMPARE(chosen.value(u"b"_s).value(u"media_url"_s).toString(), u"1.gif"_s);
        QCOMPARE(chosen.value(u"c"_s).value(u"media_url"_s).toString(), u"t.mp3"_s);
        QCOMPARE(chosen.value(u"d"_s).value(u"media_url"_s).toString(), u"f.png"_s);
        // With no preview of its own, a row gets its media URL as the preview.
        QCOMPARE(chosen.value(u"d"_s).value(u"preview_url"_s).toString(), u"f.png"_s);
        // A preview does not count as a URL, so note e gets no entry instead of an empty one.
        QVERIFY(!chosen.contains(u"e"_s));
        // The four are a, b, c and d; the row with an empty note_id must not create an entry under
        // an empty key.
        QCOMPARE(chosen.size(), 4);
    }

    void hydration()
    {
        // The first note has a profile, a media row and media of its own; the second has an
        // unknown user and nothing but its own URL, which exercises the fallbacks.
        const QVariantList notes{
            QVariantMap{{u"id"_s, u"n1"_s},
                        {u"user_id"_s, u"u1"_s},
                        {u"content"_s, u"hi"_s},
                        {u"media_url"_s, u"own.gif"_s},
                        {u"note_type"_s, u"gif"_s}},
            QVariantMap{
                {u"id"_s, u"n2"_s}, {u"user_id"_s, u"ghost"_s}, {u"media_url"_s, u"p.png"_s}},
        };
        // Profiles are keyed by user id. The profile_url here is the word null with blanks around
        // it, so avatar_url has to step in.
        const QHash<QString, QVariantMap> profiles{{u"u1"_s,
                                                    {{u"id"_s, u"u1"_s},
                                                     {u"username"_s, u"ava"_s},
                                                     {u"profile_url"_s, u" null "_s},
                                                     {u"avatar_url"_s, u"a.png"_s}}}};
        // Media rows are keyed by note id and normalized before the join: url becomes media_url
        // and still_url becomes the preview.
        const QHash<QString, QVariantMap> media{
            {u"n1"_s, normalizeMediaRow({{u"note_id"_s, u"n1"_s},
                                         {u"url"_s, u"row.gif"_s},
                                         {u"still_url"_s, u"still.png"_s},
                                         {u"provider"_s, u"giphy"_s}},
                                        Giphy)}};
        const QVariantList out = hydrate(notes, profiles, media, Giphy);
        const QVariantMap first = out.at(0).toMap();
        QCOMPARE(first.value(u"username"_s).toString(), u"ava"_s);
        QCOMPARE(first.value(u"profile_url"_s).toString(), u"a.png"_s);
        // The media row wins over the own.gif that the note itself carries.
        QCOMPARE(first.value(u"media_url"_s).toString(), u"row.gif"_s);
        QCOMPARE(first.value(u"media_preview_url"_s).toString(), u"still.png"_s);
        QCOMPARE(first.value(u"media_provider"_s).toString(), u"giphy"_s);
        // A GIF shows its animated file, not the still.
        QCOMPARE(noteVisualUrl(first, Giphy), u"row.gif"_s);
        const QVariantMap second = out.at(1).toMap();
        // A note without a profile gets no username key, which contains() can tell apart from an
        // empty value.
        QVERIFY(!second.contains(u"username"_s));
        QCOMPARE(second.value(u"profile_url"_s).toString(), QString());
        // Neither a media row nor a stated type exists here, so the type comes from the ending of
        // p.png.
        QCOMPARE(second.value(u"media_type"_s).toString(), u"image"_s);
        QCOMPARE(second.value(u"media_preview_url"_s).toString(), u"p.png"_s);
        QVERIFY(!second.contains(u"media_provider"_s));
    }

    void contentComposition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("song");
        QTest::addColumn<bool>("location");
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("type");
        const QVariantMap song{{u"name"_s, u"Song"_s}, {u"artist"_s, u"Band"_s}};
        // An empty artist must drop the separator too, giving "Song" and not "Song - ".
        const QVariantMap nameOnly{{u"name"_s, u"Song"_s}, {u"artist"_s, QString()}};
        QTest::newRow("text and song") << u" hey "_s << song << false << QString() << QString()
                                       << u"hey\nSong - Band"_s << u"audio"_s;
        QTest::newRow("song without artist")
            << QString() << nameOnly << false << QString() << QString() << u"Song"_s << u"audio"_s;
        // The fixed labels for a place, sticker or GIF stand in when there is neither text nor a
        // song to show.
        QTest::newRow("only a place") << QString() << QVariantMap() << true << QString()
                                      << QString() << u"Shared location"_s << u"location"_s;
        QTest::newRow("only a sticker") << QString() << QVariantMap() << false << u"s.webp"_s
                                        << u"sticker"_s << u"Sticker"_s << u"sticker"_s;
        QTest::newRow("only a gif") << QString() << QVariantMap() << false << u"g.gif"_s << u"gif"_s
                                    << u"GIF"_s << u"gif"_s;
        // The picture decides the type although a song is attached, while the content is still
        // built from the text and the song.
        QTest::newRow("photo, song and text") << u"hi"_s << song << false << u"p.png"_s
                                              << u"image"_s << u"hi\nSong - Band"_s << u"image"_s;
        QTest::newRow("nothing at all") << QString() << QVariantMap() << false << QString()
                                        << QString() << QString() << u"text"_s;
    }
    void contentComposition()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, song);
        QFETCH(bool, location);
        QFETCH(QString, mediaUrl);
        QFETCH(QString, kind);
        QFETCH(QString, content);
        QFETCH(QString, type);
        QCOMPARE(noteContent(text, song, location, mediaUrl, kind), content);
        QCOMPARE(noteType(kind, !song.isEmpty(), location), type);
    }

    void degreesAndLabels()
    {
        // The angle is in radians: 0.25 × 180 / π is 14.32, shown as 14, and 0.3 gives 17.19,
        // shown as 17.
        QCOMPARE(rotationDegrees(0.25), 14);
        QCOMPARE(rotationDegrees(-0.25), -14);
        QCOMPARE(rotationDegrees(0), 0);
        QCOMPARE(rotationDegrees(0.3), 17);
        // Four decimals, rounded: 48.858370 becomes 48.8584 and 2.294481 becomes 2.2945.
        QCOMPARE(locationLabel(48.858370, 2.294481), u"48.8584, 2.2945"_s);
        // A tiny negative value rounds to zero but keeps its minus sign, and whole degrees are
        // padded with zeros.
        QCOMPARE(locationLabel(-0.00004, 10), u"-0.0000, 10.0000"_s);
    }

    void ageLabels_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("label");
        // Partial units are cut off, not rounded: an hour and a half is 1h, and 3599 seconds below
        // is still 59m.
        QTest::newRow("90 minutes") << qint64(90 * 60) << u"1h"_s;
        QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << u"59m"_s;
        // A time ahead of now gives a negative label; it is not clamped to zero.
        QTest::newRow("two minutes ahead") << qint64(-120) << u"-2m"_s;
        QTest::newRow("a day") << qint64(86400) << u"1d"_s;
    }
    void ageLabels()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, label);
        // A fixed now keeps the labels independent of the machine's clock.
        const QDateTime now = QDateTime(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC);
        QCOMPARE(ageLabel(now.addSecs(-secondsAgo).toString(Qt::ISODateWithMs), now), label);
        // A missing time reads as no age at all.
        QCOMPARE(ageLabel(QVariant(), now), u"0m"_s);
    }

    void bubbleGeometry()
    {
        // The flags add up independently: the first widens the bubble by 12 and heightens it by
        // 18, the second adds another 18 to the height, so 56 grows to 74 and then 92.
        QCOMPARE(bubbleSize(true, true), QSizeF(88, 92));
        QCOMPARE(bubbleSize(true, false), QSizeF(88, 74));
        QCOMPARE(bubbleSize(false, true), QSizeF(76, 74));
        QCOMPARE(bubbleSize(false, false), QSizeF(76, 56));
    }

    void photoNames()
    {
        QCOMPARE(photoExtension(u"Me.JPG"_s), std::optional<QString>(u"jpg"_s));
        // What follows the last dot counts, so "tar" is ignored.
        QCOMPARE(photoExtension(u"a.tar.webp"_s), std::optional<QString>(u"webp"_s));
        QCOMPARE(photoExtension(u"noextension"_s), std::nullopt);
        // An ending that is no picture type gives nullopt, just like a name without a dot, so
        // callers cannot tell the two apart.
        QCOMPARE(photoExtension(u"page.html"_s), std::nullopt);
        // An empty user id would leave an empty folder name in the path; "unknown" fills it.
        QCOMPARE(photoPath(QString(), 17, u"png"_s), u"notes/unknown/17.png"_s);
        QCOMPARE(photoPath(u"u1"_s, 17, u"png"_s), u"notes/u1/17.png"_s);
    }
};

// Guiless means a QCoreApplication, so no display is needed. The .moc include has to stay because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestThoughtsRules)
#include "tst_thoughts_rules.moc"
