/*
 * Pins down the rules that turn a chat row, a loose map of fields, into what its bubble shows:
 * shortened texts, layouts, media addresses, file labels, card kinds, polls and times. Most tests
 * come in pairs: the _data method fills a table, and the method of the same name fetches the
 * inputs, calls the rule and compares the result with the expected column through QTEST. The
 * tables concentrate on limits, blanks, wrong types and fields that compete, so they also record
 * which field wins. No state passes between tests, and the rules run without a window.
 */
#include "features/chat/bubbles/bubble_rules.h"
#include "features/chat/timeline/chat_rows.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;

class TstBubbleRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The limit counts UTF-16 units, the size of a QString, and not visible characters.
    void textCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cut");
        const QString full280(280, u'a');
        QTest::newRow("280 units whole") << full280 << full280 << false;
        // One unit too many is replaced by three dots, so the shown text, at 283 units, is longer
        // than the 281 it stands for.
        QTest::newRow("281 units cut") << full280 + u"b"_s << full280 + u"..."_s << true;
        // U+1F600 is two units; its high half at unit 280 would be split.
        const QString pairAtEdge = QString(279, u'a') + u"\U0001F600"_s + u"zz"_s;
        // The pair fills units 280 and 281, so the cut moves back to 279 units instead of leaving
        // half a character.
        QTest::newRow("pair across the cut") << pairAtEdge << QString(279, u'a') + u"..."_s << true;
        const QString pairBefore = QString(278, u'a') + u"\U0001F600"_s + u"zz"_s;
        // Here the pair fills units 279 and 280 and ends exactly at the limit, so it stays whole
        // and only zz is dropped.
        QTest::newRow("pair before the cut")
            << pairBefore << pairBefore.left(280) + u"..."_s << true;
        QTest::newRow("empty") << QString() << QString() << false;
    }
    void textCut()
    {
        QFETCH(QString, text);
        const TextCut cut = cutMessageText(text);
        QTEST(cut.shown, "shown");
        QTEST(cut.cut, "cut");
    }

    // Two limits apply to a caption, five lines and 220 units, and passing either one makes it
    // foldable.
    void captionFold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("foldable");
        const QString six = u"1\n2\n3\n\n5\n6"_s;
        // The empty fourth line counts, so the fold comes after 5, and the dots follow it without
        // a line break.
        QTest::newRow("six lines, empty one counted")
            << six << false << u"1\n2\n3\n\n5..."_s << true;
        // An expanded caption is shown whole but stays foldable, so a view can still offer to fold
        // it again.
        QTest::newRow("six lines expanded") << six << true << six << true;
        QTest::newRow("five lines whole")
            << u"1\n2\n3\n4\n5"_s << false << u"1\n2\n3\n4\n5"_s << false;
        // A single line, so only the length limit acts: the first 220 units stay and the last one
        // gives way to the dots.
        QTest::newRow("221 units")
            << QString(221, u'x') << false << QString(220, u'x') + u"..."_s << true;
        QTest::newRow("220 units whole")
            << QString(220, u'x') << false << QString(220, u'x') << false;
    }
    void captionFold()
    {
        QFETCH(QString, text);
        QFETCH(bool, expanded);
        const CaptionFold fold = foldCaption(text, expanded);
        QTEST(fold.shown, "shown");
        QTEST(fold.foldable, "foldable");
    }

    // The reader's id is abc in each row. Ids and types are compared without regard to case, and
    // the reader's own sounds do not get the layout of own messages.
    void ownLayout_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("showAsMine");
        QTest::newRow("own text, case differs") << u"ABC"_s << u"text"_s << true;
        QTest::newRow("own voice note") << u"abc"_s << u"voice_note"_s << false;
        QTest::newRow("own audio") << u"abc"_s << u"AUDIO"_s << false;
        QTest::newRow("other's text") << u"xyz"_s << u"text"_s << false;
    }
    void ownLayout()
    {
        QFETCH(QString, sender);
        QFETCH(QString, type);
        QTEST(showAsMine(sender, u"abc"_s, type), "showAsMine");
    }

    // A sticker is a picture like a GIF; files and sounds get the card.
    void pictureKinds()
    {
        // The second spelling of sticker shows that case does not matter for the kind either.
        for (const QString& kind : {u"image"_s, u"video"_s, u"gif"_s, u"sticker"_s, u"Sticker"_s})
            QVERIFY2(isPictureKind(kind), qPrintable(kind));
        // An empty kind is no picture, so a row without a type does not end up in the picture
        // layout.
        for (const QString& kind : {u"file"_s, u"document"_s, u"music"_s, u"meme"_s, QString()})
            QVERIFY2(!isPictureKind(kind), qPrintable(kind));
    }

    // The type decides which address is tried first, the file's for videos and GIFs, the media's
    // for stickers. The other one serves as a fallback when the first is blank.
    void mediaLocator_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("locator");
        QTest::newRow("video prefers the file") << u"F"_s << u"M"_s << u"video"_s << u"F"_s;
        QTest::newRow("gif prefers the file") << u"F"_s << u"M"_s << u"GIF"_s << u"F"_s;
        QTest::newRow("sticker takes the media") << u"F"_s << u"M"_s << u"sticker"_s << u"M"_s;
        // Blank is judged after trimming: two spaces count as no file, and the media address that
        // replaces them loses its own spaces.
        QTest::newRow("blank file falls back") << u"  "_s << u" M "_s << u"video"_s << u"M"_s;
        QTest::newRow("blank media falls back") << u" F"_s << u"  "_s << u"sticker"_s << u"F"_s;
        QTest::newRow("none") << QString() << QString() << u"image"_s << QString();
    }
    void mediaLocator()
    {
        QFETCH(QString, file);
        QFETCH(QString, media);
        QFETCH(QString, type);
        QTEST(resolveCommunityMediaUrl(file, media, type), "locator");
    }

    void bundleUrls_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QStringList>("urls");
        // A bundle may mix maps and bare strings. The address is found under url, media_url or
        // file_url, and an entry whose address is blank is left out, so these four items give
        // three urls.
        const QVariantList items{QVariantMap{{u"url"_s, u"A"_s}},
                                 QVariantMap{{u"media_url"_s, u"B"_s}}, u"C"_s,
                                 QVariantMap{{u"file_url"_s, u"  "_s}}};
        // The row's own address A is also the first item, and it is listed once, not twice.
        QTest::newRow("primary already listed")
            << QVariantMap{{u"media_url"_s, u"A"_s},
                           {u"attachment_metadata"_s, QVariantMap{{u"items"_s, items}}}}
            << QStringList{u"A"_s, u"B"_s, u"C"_s};
        // Here the list stands under media_bundle and lacks the row's own address, which is
        // therefore put in front.
        QTest::newRow("primary in front")
            << QVariantMap{{u"media_url"_s, u"A"_s},
                           {u"attachment_metadata"_s,
                            QVariantMap{{u"media_bundle"_s, QVariantList{u"B"_s, u"C"_s}}}}}
            << QStringList{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("blank media falls back to the file")
            << QVariantMap{{u"media_url"_s, QString()}, {u"file_url"_s, u"F"_s}}
            << QStringList{u"F"_s};
        // A text where a list is expected is ignored. As the row has no address of its own either,
        // the caller's fallback is the only url left.
        QTest::newRow("items not a list")
            << QVariantMap{{u"attachment_metadata"_s, QVariantMap{{u"items"_s, u"x"_s}}}}
            << QStringList{u"fallback"_s};
    }
    void bundleUrls()
    {
        QFETCH(QVariantMap, row);
        QTEST(communityMediaUrls(row, u"fallback"_s), "urls");
    }

    void fileFacts_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        // The name is what follows the last slash, and the label is its extension in capitals.
        QTest::newRow("name from the url")
            << QVariantMap{} << u"https://h/s/200.webp"_s << u"200.webp"_s << u"WEBP"_s;
        // A backslash separates like a slash, so the name starts at b. The query is not removed
        // and thus becomes part of the extension too.
        QTest::newRow("query stays")
            << QVariantMap{} << u"https://h/a\\b.pdf?x=1"_s << u"b.pdf?x=1"_s << u"PDF?X=1"_s;
        // The label follows the chosen name and not the address: Notes has no extension, so it
        // reads FILE although the url ends in .pdf.
        QTest::newRow("metadata name wins")
            << QVariantMap{{u"attachment_metadata"_s, QVariantMap{{u"filename"_s, u"Notes"_s}}}}
            << u"https://h/x.pdf"_s << u"Notes"_s << u"FILE"_s;
    }
    void fileFacts()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, locator);
        const QString name = attachmentFileName(row, locator);
        QTEST(name, "name");
        // Takes the name found above instead of the locator, so both columns test the two rules as
        // a chain.
        QTEST(fileExtensionLabel(name), "extension");
    }

    // Units step by 1024. One decimal is shown below 100 of a unit and none from there on: 1536 /
    // 1024 gives 1.5 KB, 102400 / 1024 gives 100 KB.
    void sizes_data()
    {
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QString>("label");
        QTest::newRow("512") << QVariant(512) << u"512 B"_s;
        QTest::newRow("1023") << QVariant(1023) << u"1023 B"_s;
        QTest::newRow("1024") << QVariant(1024) << u"1.0 KB"_s;
        QTest::newRow("1536") << QVariant(1536) << u"1.5 KB"_s;
        QTest::newRow("102400") << QVariant(102400) << u"100 KB"_s;
        QTest::newRow("1 MB") << QVariant(1048576) << u"1.0 MB"_s;
        QTest::newRow("5 MB") << QVariant(5 * 1048576) << u"5.0 MB"_s;
        QTest::newRow("1 GB") << QVariant(1073741824LL) << u"1.0 GB"_s;
        // The size may arrive as text, but only a whole number is accepted there: "2048" is read,
        // while "12.5" further down gives no label.
        QTest::newRow("2048 as text") << QVariant(u"2048"_s) << u"2.0 KB"_s;
        QTest::newRow("real truncated") << QVariant(2048.9) << u"2.0 KB"_s;
        QTest::newRow("text 12.5") << QVariant(u"12.5"_s) << QString();
        // Zero, negative and absent sizes give an empty label, not 0 B.
        QTest::newRow("zero") << QVariant(0) << QString();
        QTest::newRow("negative") << QVariant(-5) << QString();
        QTest::newRow("missing") << QVariant() << QString();
    }
    void sizes()
    {
        QFETCH(QVariant, size);
        QTEST(attachmentSizeLabel({{u"media_size"_s, size}}), "label");
    }

    void looks_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("look");
        // Names the map type, so that empty braces become a variant holding an empty map and not
        // an invalid variant.
        const auto meta = [](QVariantMap m) { return QVariant(m); };
        QTest::newRow("file") << QVariantMap{{u"message_type"_s, u"file"_s},
                                             {u"file_url"_s, u"https://h/r.pdf"_s}}
                              << u"file"_s;
        // The .mp3 address outweighs the message type, which by itself would give the file card.
        QTest::newRow("audio beats document")
            << QVariantMap{{u"message_type"_s, u"file"_s}, {u"media_url"_s, u"https://h/a.mp3"_s}}
            << u"audio"_s;
        // A moment_id is enough to make the row a drop, without any message type.
        QTest::newRow("drop with thumbnail")
            << QVariantMap{{u"moment_id"_s, u"m1"_s}, {u"thumbnail_url"_s, u"https://h/t.jpg"_s}}
            << u"dropPicture"_s;
        // The type moment also makes a drop. That is decided before the address is looked at,
        // because the .mp3 does not turn this one into an audio card.
        QTest::newRow("drop without thumbnail")
            << QVariantMap{{u"message_type"_s, u"moment"_s}, {u"media_url"_s, u"https://h/a.mp3"_s}}
            << u"dropPlaceholder"_s;
        QTest::newRow("picture attachment") << QVariantMap{{u"attachment_type"_s, u"image"_s},
                                                           {u"media_url"_s, u"https://h/p.jpg"_s},
                                                           {u"attachment_metadata"_s, meta({})}}
                                            << u"portrait"_s;
        // A link row without any address gets no card at all.
        QTest::newRow("link") << QVariantMap{{u"message_type"_s, u"link"_s}} << u"plain"_s;
    }
    void looks()
    {
        QFETCH(QVariantMap, row);
        QTEST(momentCardLook(row), "look");
    }

    // A portrait card shows the attachment's preview or thumbnail before its media address; the
    // play disc follows the attachment kind.
    void portraitCards_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<bool>("video");
        // The address is trimmed before use, and a thumbnail alone is enough for a card.
        QTest::newRow("thumbnail only") << QVariantMap{{u"attachment_type"_s, u"image"_s},
                                                       {u"thumbnail_url"_s, u" https://h/t.jpg "_s}}
                                        << u"https://h/t.jpg"_s << false;
        // The metadata's preview picture goes before the clip's own address, while the play disc
        // comes from attachment_type.
        QTest::newRow("clip with a metadata preview")
            << QVariantMap{{u"attachment_type"_s, u"video"_s},
                           {u"media_url"_s, u"https://h/c.mp4"_s},
                           {u"attachment_metadata"_s,
                            QVariantMap{{u"preview_url"_s, u"https://h/c.jpg"_s}}}}
            << u"https://h/c.jpg"_s << true;
        QTest::newRow("picture without preview")
            << QVariantMap{{u"message_type"_s, u"image"_s}, {u"file_url"_s, u"https://h/p.png"_s}}
            << u"https://h/p.png"_s << false;
        // The kind in the metadata counts even though the message type says file, and its case is
        // ignored. With no preview given, the clip's own address is passed on.
        QTest::newRow("kind from metadata")
            << QVariantMap{{u"message_type"_s, u"file"_s},
                           {u"media_url"_s, u"https://h/c.mov"_s},
                           {u"attachment_metadata"_s,
                            QVariantMap{{u"attachment_type"_s, u"VIDEO"_s}}}}
            << u"https://h/c.mov"_s << true;
    }
    void portraitCards()
    {
        QFETCH(QVariantMap, row);
        const QVariantMap card = BubbleRules::portraitCard(row);
        QTEST(card.value(u"preview"_s).toString(), "preview");
        QTEST(card.value(u"video"_s).toBool(), "video");
        // Each of these rows must also be sent to the portrait look, or the card data checked
        // above would not be used for it.
        QCOMPARE(momentCardLook(row), u"portrait"_s);
    }

    // A jump leaves the message's top a fifth of the free height below the view's top edge,
    // within the list's scroll range.
    void jumpAlignment_data()
    {
        QTest::addColumn<double>("itemY");
        QTest::addColumn<double>("itemHeight");
        QTest::addColumn<double>("minY");
        QTest::addColumn<double>("maxY");
        QTest::addColumn<double>("contentY");
        // A 600 view and a 100 row: 500 free, the row's top 100 below the view's top.
        QTest::newRow("middle of the list") << 2000.0 << 100.0 << 0.0 << 5000.0 << 1900.0;
        // 100 - 100 = 0 lies above the range's start at -12, so it is not held back.
        QTest::newRow("near the start") << 100.0 << 100.0 << -12.0 << 5000.0 << 0.0;
        // 50 - 100 = -50 lies before the range and is raised to its start.
        QTest::newRow("at the start") << 50.0 << 100.0 << -12.0 << 5000.0 << -12.0;
        // 4900 - 100 = 4800 lies past the range and is lowered to its end.
        QTest::newRow("near the end") << 4900.0 << 100.0 << 0.0 << 4700.0 << 4700.0;
        // The free height is 600 - 800 = -200, a fifth of it -40, so the row's top ends up 40
        // above the view's edge: 2000 + 40.
        QTest::newRow("row taller than the view") << 2000.0 << 800.0 << 0.0 << 5000.0 << 2040.0;
        // The end of the range lies before its start here. The start wins, so a short list stays
        // at its top.
        QTest::newRow("list shorter than the view") << 50.0 << 100.0 << 0.0 << -200.0 << 0.0;
    }

    void jumpAlignment()
    {
        QFETCH(double, itemY);
        QFETCH(double, itemHeight);
        QFETCH(double, minY);
        QFETCH(double, maxY);
        QFETCH(double, contentY);
        QCOMPARE(jumpContentY(itemY, itemHeight, 600, minY, maxY), contentY);
        if (contentY > minY && contentY < maxY) // not held by the range: the row's top edge
            QCOMPARE(itemY - contentY, 0.2 * (600 - itemHeight));
    }

    void opensMoment()
    {
        // Either a moment id or a file address is enough to open the viewer, whatever kind of file
        // it is.
        QVERIFY(momentOpensViewer({{u"moment_id"_s, u"m1"_s}}));
        QVERIFY(momentOpensViewer({{u"file_url"_s, u"https://h/a.zip"_s}}));
        // An empty address and a null id count as absent, and an address that only appears in the
        // message text does not count.
        QVERIFY(!momentOpensViewer({{u"message_type"_s, u"link"_s},
                                    {u"message_text"_s, u"https://h/page"_s},
                                    {u"media_url"_s, u""_s},
                                    {u"moment_id"_s, QVariant()}}));
    }

    // Drops and attachments stand in the drop card with the poll they carry (options as texts
    // or maps), the quote and the links; other rows get no card.
    void dropDecorations()
    {
        // The poll, quote and links come from the metadata and not from the row itself. One option
        // is a bare text, the other a map with option_text, and both must come out as texts in
        // their order.
        const QVariantMap drop{
            {u"moment_id"_s, u"m1"_s},
            {u"message_text"_s, u"  Sunset  "_s},
            {u"attachment_metadata"_s,
             QVariantMap{{u"poll_question"_s, u"Again?"_s},
                         {u"poll_options"_s,
                          QVariantList{u"Yes"_s, QVariantMap{{u"option_text"_s, u"No"_s}}}},
                         {u"quote_text"_s, u"Stay golden"_s},
                         {u"links"_s, QVariantList{u"https://h/a"_s}}}}};
        const DropDecorations decor = dropDecorationsOf(drop);
        QVERIFY(decor.applies && decor.any());
        QCOMPARE(decor.caption, u"Sunset"_s);
        QCOMPARE(decor.pollQuestion, u"Again?"_s);
        QCOMPARE(decor.pollOptions, (QStringList{u"Yes"_s, u"No"_s}));
        QCOMPARE(decor.quote, u"Stay golden"_s);
        QCOMPARE(decor.links.size(), 1);

        // A poll message of its own is no drop: its poll bubble stands alone.
        const QVariantMap poll{{u"message_type"_s, u"poll"_s},
                               {u"poll_question"_s, u"Lunch?"_s},
                               {u"poll_options"_s, QVariantList{u"A"_s, u"B"_s}}};
        QVERIFY(!BubbleRules::dropDecorations(poll).value(u"shown"_s).toBool());
        // Options without a question, or not a list, are not shown.
        const DropDecorations bare = dropDecorationsOf({{u"moment_id"_s, u"m2"_s},
                                                        {u"poll_options"_s, QVariantList{u"A"_s}},
                                                        {u"links"_s, u"https://h/a"_s}});
        QVERIFY(bare.pollOptions.isEmpty());
        QVERIFY(bare.links.isEmpty());
        // any() tells whether there is something to draw, so a drop without caption, whole poll,
        // quote or links reports false.
        QVERIFY(!bare.any());
    }

    void mediaLooks_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("look");
        QTest::newRow("music") << QVariantMap{{u"message_type"_s, u"Music"_s}} << u"music"_s;
        QTest::newRow("voice") << QVariantMap{{u"message_type"_s, u"voice_note"_s}} << u"voice"_s;
        // Two items make a gallery even though the message type names a single image; the last
        // row, without items, keeps the captioned look.
        QTest::newRow("bundle") << QVariantMap{{u"message_type"_s, u"image"_s},
                                               {u"attachment_metadata"_s,
                                                QVariantMap{
                                                    {u"items"_s, QVariantList{u"A"_s, u"B"_s}}}}}
                                << u"gallery"_s;
        QTest::newRow("picture") << QVariantMap{{u"message_type"_s, u"image"_s}} << u"captioned"_s;
    }
    void mediaLooks()
    {
        QFETCH(QVariantMap, row);
        // The address is the same for each row, so the differences in look come from the row
        // alone.
        QTEST(mediaBubbleLook(row, u"https://h/p.jpg"_s), "look");
    }

    // Zero stands for no limit. The value is read from the row or, under another key, from the
    // metadata.
    void unlockLimit_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<int>("limit");
        QTest::newRow("row text") << QVariantMap{{u"monetize_to_watch_limit"_s, u"3"_s}} << 3;
        QTest::newRow("metadata number")
            << QVariantMap{{u"attachment_metadata"_s, QVariantMap{{u"unlock_limit"_s, 2}}}} << 2;
        // A real number is not taken even when it is whole: 3.0 gives 0, while the text "3" above
        // gives 3.
        QTest::newRow("real") << QVariantMap{{u"monetize_to_watch_limit"_s, 3.0}} << 0;
        QTest::newRow("text 2.5") << QVariantMap{{u"monetize_to_watch_limit"_s, u"2.5"_s}} << 0;
        QTest::newRow("missing") << QVariantMap{} << 0;
    }
    void unlockLimit()
    {
        QFETCH(QVariantMap, row);
        QTEST(momentUnlockLimit(row), "limit");
    }

    // Preview options carry placeholder ids; a row without a whole poll reads as text.
    void pollPreview()
    {
        const QVariantMap preview = pollPreviewOf(
            {{u"poll_question"_s, u"Where?"_s},
             {u"poll_options"_s, QVariantList{u"Here"_s, QVariantMap{{u"text"_s, u"There"_s}}}}});
        const QVariantMap poll = preview.value(u"poll"_s).toMap();
        QCOMPARE(poll.value(u"question"_s).toString(), u"Where?"_s);
        const QVariantList options = poll.value(u"options"_s).toList();
        QCOMPARE(options.size(), 2);
        // The placeholder id ends in the option's position counted from zero, so the second option
        // is preview_1.
        QCOMPARE(options.at(1).toMap().value(u"id"_s).toString(), u"preview_1"_s);
        QCOMPARE(options.at(1).toMap().value(u"text"_s).toString(), u"There"_s);
        QVERIFY(preview.value(u"is_preview"_s).toBool());
        QVERIFY(!preview.value(u"shows_as_text"_s).toBool());

        // A question with a single option is not a whole poll, so the row is shown as text.
        QVERIFY(pollPreviewOf(
                    {{u"poll_question"_s, u"Q"_s}, {u"poll_options"_s, QVariantList{u"one"_s}}})
                    .value(u"shows_as_text"_s)
                    .toBool());
        // A poll that failed to load keeps its id and falls back to the message text.
        const QVariantMap loaded =
            pollPreviewOf({{u"poll_id"_s, u"p1"_s}, {u"message_text"_s, u"Lunch?"_s}});
        QCOMPARE(loaded.value(u"poll"_s).toMap().value(u"question"_s).toString(), u"Lunch?"_s);
        QVERIFY(!loaded.value(u"shows_as_text"_s).toBool());
    }

    void assistantPayload_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("image");
        // The fallback for a payload without a usable reply text, shared by the rows below.
        const QString none = u"VeltoAI did not return a reply. Please try again."_s;
        // A blank text does not end the search for a reply; the next key with content, answer, is
        // used.
        QTest::newRow("blank text, answer")
            << uR"({"text":" ","answer":"Hi"})"_s << u"Hi"_s << QString();
        QTest::newRow("number skipped") << uR"({"text":5})"_s << none << QString();
        // A picture without words gets a fixed sentence as its reply, and the address is trimmed.
        QTest::newRow("picture") << uR"({"type":"ai_image","imageUrl":" https://h/i.png "})"_s
                                 << u"VeltoAI generated an image for this prompt."_s
                                 << u"https://h/i.png"_s;
        // Unlike the reply search, this one stops at the first key that is present, even if empty,
        // so media_url is not reached.
        QTest::newRow("empty image_url ends the search")
            << uR"({"reply":"ok","image_url":"","media_url":"https://h/m.png"})"_s << u"ok"_s
            << QString();
        // Text that is not JSON, and JSON that is not an object, both leave nothing to read a
        // reply or picture from, so they end in the fallback.
        QTest::newRow("plain text") << u"hello"_s << none << QString();
        QTest::newRow("array") << u"[1]"_s << none << QString();
    }
    void assistantPayload()
    {
        QFETCH(QString, text);
        const QVariantMap payload = decodeAssistantPayload(text);
        QTEST(assistantReplyText(payload), "reply");
        QTEST(assistantImageUrl(payload), "image");
    }

    void relativeTime_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("label");
        QTest::newRow("59 s") << u"2026-07-10T11:59:01Z"_s << u"Just now"_s;
        // A time ahead of the clock, such as from a sender whose clock runs fast, gives the same
        // label as a fresh one and no negative number.
        QTest::newRow("future") << u"2026-07-10T12:01:00Z"_s << u"Just now"_s;
        QTest::newRow("5 min") << u"2026-07-10T11:55:00Z"_s << u"5m ago"_s;
        // Hours are rounded down: 61 minutes make one.
        QTest::newRow("61 min") << u"2026-07-10T10:59:00Z"_s << u"1h ago"_s;
        // Older times become day/month. Taken as seconds, the clock's 7200 would carry 23:30 over
        // into 4 July; the label keeps the UTC day, 3.
        QTest::newRow("25 h, zoned stays UTC") << u"2026-07-03T23:30:00Z"_s << u"3/7"_s;
        // An unreadable or missing time gives an empty label, not a guess.
        QTest::newRow("unreadable") << u"soon"_s << QString();
        QTest::newRow("missing") << QString() << QString();
    }
    void relativeTime()
    {
        QFETCH(QString, createdAt);
        // A fixed now of 12:00 UTC on 10 July keeps the labels independent of when and where the
        // test runs.
        const ChatClock clock{QDateTime({2026, 7, 10}, {12, 0}, Qt::UTC).toMSecsSinceEpoch(), 7200};
        QTEST(relativeTimeLabel(createdAt, clock), "label");
    }

    // Web addresses load for everyone. Local files load only for the sender's own pending message,
    // and other schemes are refused.
    void allowLists_data()
    {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<bool>("ownPending");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("https") << u" https://h/p.jpg "_s << false << u"https://h/p.jpg"_s;
        QTest::newRow("http") << u"http://127.0.0.1:9/p.jpg"_s << false
                              << u"http://127.0.0.1:9/p.jpg"_s;
        // A bare storage key has no scheme and is not loaded as it stands.
        QTest::newRow("storage key") << u"attachments/p.jpg"_s << false << QString();
        QTest::newRow("local path, others'") << u"/home/u/p.jpg"_s << false << QString();
        // The same path as above, now allowed by ownPending, comes back as a file url.
        QTest::newRow("local path, own pending")
            << u"/home/u/p.jpg"_s << true << u"file:///home/u/p.jpg"_s;
        QTest::newRow("file url, own pending")
            << u"file:///tmp/a.png"_s << true << u"file:///tmp/a.png"_s;
        // A relative path is refused even for an own pending message; only an absolute one names a
        // definite file.
        QTest::newRow("relative, own pending") << u"p.jpg"_s << true << QString();
        QTest::newRow("qrc") << u"qrc:/x.png"_s << false << QString();
        QTest::newRow("data") << u"data:image/png;base64,AAAA"_s << true << QString();
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false << QString();
    }
    void allowLists()
    {
        QFETCH(QString, locator);
        QFETCH(bool, ownPending);
        // A refused locator comes back as an empty url, which the table writes as an empty string.
        QTEST(loadableLocator(locator, ownPending).toString(), "loaded");
    }

    void openableLinks()
    {
        // Only http, https and mailto are seen to pass, and the scheme's case does not matter.
        // Local files, scripts, network shares and texts without a scheme must not be opened.
        QVERIFY(isOpenableLink(u"https://h/x"_s));
        QVERIFY(isOpenableLink(u"HTTP://h/x"_s));
        QVERIFY(isOpenableLink(u"mailto:a@b.c"_s));
        QVERIFY(!isOpenableLink(u"file:///etc/passwd"_s));
        QVERIFY(!isOpenableLink(u"javascript:alert(1)"_s));
        QVERIFY(!isOpenableLink(u"smb://h/share"_s));
        QVERIFY(!isOpenableLink(u"relative/path"_s));
    }
};

// The rules need no window, so a core application without a GUI is enough to run them.
QTEST_GUILESS_MAIN(TstBubbleRules)
#include "tst_bubble_rules.moc"
