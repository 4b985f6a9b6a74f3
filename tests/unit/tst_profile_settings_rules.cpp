/*
 * Pins down the text and naming rules used when a user edits their own profile, by comparing the
 * results with literal values. The larger groups are tables: a `_data` function fills the rows and
 * its partner runs once for each. Bio text is tested from splitting it into typed runs, through
 * the links and addresses drawn from it, to edits that return both a new text and a cursor.
 * Positions and lengths there count UTF-16 units, as QString does, so an emoji can take two. The
 * upload tests work on a real picture encoded in memory, since the image type is read from the
 * content.
 */
#include "features/profiles/bio_text_rules.h"
#include "features/profiles/settings_rules.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using bio::Run;
using bio::RunKind;

// Lists of runs are a column type in the token table, which needs them known to the meta-type
// system.
Q_DECLARE_METATYPE(QList<korvantis::bio::Run>)

namespace {

constexpr auto P = RunKind::Plain;
constexpr auto M = RunKind::Mention;
constexpr auto H = RunKind::Hashtag;
constexpr auto L = RunKind::Link;
constexpr auto E = RunKind::Emoji;

// Encodes a small picture as a real PNG, because imageUpload inspects the bytes and a made-up
// string would be refused. The buffer writes straight into `bytes`, which is complete once save
// returns.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The pure rules of the own profile's settings: bio tokens and links, mentions, link addresses,
// the photo shown and the upload names.
class TestProfileSettingsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("splitEmoji");
        QTest::addColumn<QList<Run>>("runs");

        QTest::newRow("plain") << u"just words"_s << false << QList<Run>{{u"just words"_s, P}};
        QTest::newRow("empty") << QString() << false << QList<Run>{};
        // Underscores and digits belong to a mention. A link with a scheme runs up to the next
        // space, so the comma stays part of it.
        QTest::newRow("mention, hashtag, link")
            << u"hi @Ann_1 #dev see https://x.io/a, ok"_s << false
            << QList<Run>{{u"hi "_s, P},   {u"@Ann_1"_s, M},          {u" "_s, P},  {u"#dev"_s, H},
                          {u" see "_s, P}, {u"https://x.io/a,"_s, L}, {u" ok"_s, P}};
        QTest::newRow("hyphen and full stop end a mention")
            << u"@a-b #c.d"_s << false
            << QList<Run>{{u"@a"_s, M}, {u"-b "_s, P}, {u"#c"_s, H}, {u".d"_s, P}};
        QTest::newRow("bare @ and # stay plain")
            << u"@ # @!"_s << false << QList<Run>{{u"@ # @!"_s, P}};
        // An "@" starts a mention even in the middle of a word, so the address is cut after
        // "@mail" and the remaining ".com" is plain text.
        QTest::newRow("e-mail address")
            << u"me@mail.com"_s << false
            << QList<Run>{{u"me"_s, P}, {u"@mail"_s, M}, {u".com"_s, P}};
        QTest::newRow("scheme and www in capitals")
            << u"HTTPS://X.COM WWW.Y.ORG"_s << false
            << QList<Run>{{u"HTTPS://X.COM"_s, L}, {u" "_s, P}, {u"WWW.Y.ORG"_s, L}};
        QTest::newRow("bare domain with path")
            << u"go shop.app/items now"_s << false
            << QList<Run>{{u"go "_s, P}, {u"shop.app/items"_s, L}, {u" now"_s, P}};
        // The known ending "in" is accepted although more letters follow, so the link stops there
        // and "fo" becomes plain text. Likewise "shop.co.uk" in the next case ends at ".co", as
        // only a path carries a bare domain further.
        QTest::newRow("ending matched without a word boundary")
            << u"site.info"_s << false << QList<Run>{{u"site.in"_s, L}, {u"fo"_s, P}};
        QTest::newRow("country code after an ending")
            << u"shop.co.uk"_s << false << QList<Run>{{u"shop.co"_s, L}, {u".uk"_s, P}};
        // Each emoji gets a run of its own, even two in a row, while the one inside the link stays
        // there so that the address is not broken up.
        QTest::newRow("emoji enlarged in plain runs only")
            << u"a🎉🎶 https://x.io/🎉"_s << true
            << QList<Run>{
                   {u"a"_s, P}, {u"🎉"_s, E}, {u"🎶"_s, E}, {u" "_s, P}, {u"https://x.io/🎉"_s, L}};
        QTest::newRow("emoji kept whole without splitting")
            << u"a🎉"_s << false << QList<Run>{{u"a🎉"_s, P}};
    }

    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(bool, splitEmoji);
        QFETCH(QList<Run>, runs);
        const QList<Run> got = bio::tokenize(text, splitEmoji);
        QCOMPARE(got, runs);
        // Whatever the split, the runs joined in order must give back the input exactly, so that
        // no character is lost, added or moved.
        QString joined;
        for (const Run& run : got)
            joined += run.text;
        QCOMPARE(joined, text);
    }

    void linksInText()
    {
        // Duplicates are dropped by exact spelling, with the first position kept: the second
        // "x.com" disappears but "X.com" remains. This is stricter than allLinks on the other
        // profile page, which ignores case.
        QCOMPARE(bio::linksIn(u"a x.com b x.com c X.com https://y.io/p www.z.net"_s),
                 (QStringList{u"x.com"_s, u"X.com"_s, u"https://y.io/p"_s, u"www.z.net"_s}));
        QCOMPARE(bio::linksIn(u"no links @here #there"_s), QStringList());
    }

    void linkAddresses_data()
    {
        // Both results start from the typed text: `stored` is what withScheme makes of it, and
        // `opened` what openableAddress makes of it. An empty `opened` means that there is nothing
        // to open.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::newRow("bare domain") << u"x.com"_s << u"https://x.com"_s << u"https://x.com"_s;
        QTest::newRow("www") << u"www.x.com/a"_s << u"https://www.x.com/a"_s
                             << u"https://www.x.com/a"_s;
        QTest::newRow("http kept") << u"http://x.com"_s << u"http://x.com"_s << u"http://x.com"_s;
        // The stored form keeps the capitals as typed, while the opened form has its scheme in
        // lower case. The scheme is recognised either way, so no second one is put in front.
        QTest::newRow("scheme in capitals stays one address")
            << u"HTTPS://x.com"_s << u"HTTPS://x.com"_s << u"https://x.com"_s;
        QTest::newRow("another scheme never opens as itself")
            << u"javascript:alert(1)"_s << u"https://javascript:alert(1)"_s << QString();
        // After the prefix "file" is read as a host name with an empty port, and the opened form
        // drops the bare colon.
        QTest::newRow("file scheme opens only as a web address")
            << u"file:///etc/passwd"_s << u"https://file:///etc/passwd"_s
            << u"https://file///etc/passwd"_s;
    }

    void linkAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QCOMPARE(bio::withScheme(typed), stored);
        QCOMPARE(bio::openableAddress(typed), opened);
    }

    void viewMore_data()
    {
        QTest::addColumn<QString>("bio");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("profile");
        // Two line feeds added to 148 letters make exactly 150 characters on three lines, which
        // stays within the limits of both views.
        QTest::newRow("150 on 3 lines")
            << QString(148, u'a').insert(50, u'\n').insert(100, u'\n') << false << false;
        // One character more is too long for the settings, but not yet for the profile, whose
        // limit lies higher.
        QTest::newRow("151 characters") << QString(151, u'a') << true << false;
        QTest::newRow("181 characters") << QString(181, u'a') << true << true;
        // The settings count the empty line after the final line feed as a fourth line; the
        // profile does not.
        QTest::newRow("three lines and a line feed") << u"a\nb\nc\n"_s << true << false;
        QTest::newRow("four lines") << u"a\nb\nc\nd"_s << true << true;
    }

    void viewMore()
    {
        QFETCH(QString, bio);
        QFETCH(bool, settings);
        QFETCH(bool, profile);
        // The local `bio` does not get in the way of the namespace: a name in front of `::` is
        // looked up among namespaces and types, not variables.
        QCOMPARE(bio::settingsViewMore(bio), settings);
        QCOMPARE(bio::profileViewMore(bio), profile);
    }

    void mentionWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QVariant>("word"); // invalid: no "@" word at the cursor
        QTest::newRow("word at the end") << u"hi @an"_s << 6 << QVariant(u"an"_s);
        // An empty word is still a word: the variant is valid and holds "", so suggestions can
        // start right after the "@". The default QVariant in the next case stands for no word at
        // all.
        QTest::newRow("just the @") << u"hi @"_s << 4 << QVariant(u""_s);
        QTest::newRow("space after the word") << u"hi @an "_s << 7 << QVariant();
        // The word is read backwards from the cursor, so the text behind it plays no part.
        QTest::newRow("cursor inside the text") << u"@an and more"_s << 3 << QVariant(u"an"_s);
        QTest::newRow("cursor past the end is clamped") << u"@bo"_s << 99 << QVariant(u"bo"_s);
        QTest::newRow("no @") << u"plain"_s << 5 << QVariant();
    }

    void mentionWord()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QVariant, word);
        const auto got = bio::mentionWordAt(text, cursor);
        QCOMPARE(got.has_value(), word.isValid());
        if (got)
            QCOMPARE(*got, word.toString());
    }

    void insertMentionKeepsTheRest()
    {
        // The "@an" before the cursor is replaced by the full name and a space, and ", see you"
        // follows unchanged. The cursor lands behind that space: 4 for "hey ", 7 for "@anna_b" and
        // 1 more make 12.
        const auto edit = bio::insertMention(u"hey @an, see you"_s, 7, u"anna_b"_s);
        QCOMPARE(edit.text, u"hey @anna_b , see you"_s);
        QCOMPARE(edit.cursor, 12);
        const auto atStart = bio::insertMention(u"@"_s, 1, u"bo"_s);
        QCOMPARE(atStart.text, u"@bo "_s);
        QCOMPARE(atStart.cursor, 4);
    }

    // The bio field's limit: a paste keeps the part that fits, typing at the limit does nothing,
    // and shortening a longer stored bio is never held back.
    void limitedEdit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedCursor");
        QTest::newRow("within the limit") << u"abc"_s << u"abcd"_s << 4 << u"abcd"_s << 4;
        QTest::newRow("paste at the end cut") << u"ab"_s << u"ab12345"_s << 7 << u"ab123"_s << 5;
        // The unchanged head "ab" and tail "cd" take 4 of the 5 places, so just "1" of the pasted
        // "123" fits, and the cursor moves back from 5 to 3, right behind it.
        QTest::newRow("paste in the middle keeps the tail")
            << u"abcd"_s << u"ab123cd"_s << 5 << u"ab1cd"_s << 3;
        // The replaced "XY" no longer counts, which again leaves room for one pasted character.
        // The old text was over the limit, but the new one is longer still, so it is cut.
        QTest::newRow("paste over a selection")
            << u"abXYcd"_s << u"ab1234567cd"_s << 9 << u"ab1cd"_s << 3;
        QTest::newRow("typing at the limit") << u"abcde"_s << u"abcdef"_s << 6 << u"abcde"_s << 5;
        // Seven characters are still over the limit of 5, yet the edit stands because it is
        // shorter than the eight before it.
        QTest::newRow("longer stored text shortened")
            << u"abcdefgh"_s << u"abcdefg"_s << 7 << u"abcdefg"_s << 7;
        // The emoji takes two units and one place is free. Keeping one unit would leave half a
        // surrogate pair, so the whole emoji is dropped.
        QTest::newRow("no half of an emoji")
            << u"abcd"_s << u"abcd\U0001F600"_s << 6 << u"abcd"_s << 4;
    }

    void limitedEdit()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(QString, text);
        QFETCH(int, expectedCursor);
        // The limit of 5 applies to each row of the table, so the expected texts depend on it.
        const auto edit = bio::limitedEdit(before, after, cursor, 5);
        QCOMPARE(edit.text, text);
        QCOMPARE(edit.cursor, expectedCursor);
    }

    void usernamePatternEscapesWildcards()
    {
        QCOMPARE(bio::usernamePrefixPattern(u"an"_s), u"an%"_s);
        // Characters with a meaning in a LIKE pattern, and the backslash itself, get a backslash
        // in front, so a typed "_" matches just an underscore. The final "%" is left bare and does
        // the prefix matching.
        QCOMPARE(bio::usernamePrefixPattern(u"a_b%c\\"_s), u"a\\_b\\%c\\\\%"_s);
    }

    void shownPhoto_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("photo");
        QTest::newRow("profile_url first")
            << QVariantMap{{u"profile_url"_s, u"p"_s}, {u"avatar_url"_s, u"a"_s}} << u"p"_s;
        // A variant holding nullptr is valid but null, so a test for validity alone would not fall
        // back to avatar_url here.
        QTest::newRow("null profile_url falls back")
            << QVariantMap{{u"profile_url"_s, QVariant::fromValue(nullptr)},
                           {u"avatar_url"_s, u"a"_s}}
            << u"a"_s;
        QTest::newRow("missing profile_url falls back")
            << QVariantMap{{u"avatar_url"_s, u"a"_s}} << u"a"_s;
        // An empty string is a value, not a gap, so it hides avatar_url and no photo is shown.
        QTest::newRow("empty profile_url shows none")
            << QVariantMap{{u"profile_url"_s, u""_s}, {u"avatar_url"_s, u"a"_s}} << QString();
        QTest::newRow("nothing") << QVariantMap() << QString();
    }

    void shownPhoto()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, photo);
        QCOMPARE(settings_rules::shownPhoto(row), photo);
    }

    void imageUploads()
    {
        const QByteArray png = pngBytes();
        // The type comes from the bytes, whatever the name says.
        const auto named = settings_rules::imageUpload(u"me.JPG"_s, png);
        QVERIFY(named.ok);
        // The extension keeps the spelling of the file name, and photoPath passes it on unchanged,
        // while bannerPath turns it into lower case.
        QCOMPARE(named.extension, u"JPG"_s);
        QCOMPARE(named.contentType, u"image/png"_s);
        QCOMPARE(settings_rules::photoPath(u"p1"_s, named.extension), u"avatars/p1/profile.JPG"_s);
        QCOMPARE(settings_rules::bannerPath(u"p1"_s, 1700000000000, named.extension),
                 u"banners/p1_1700000000000.jpg"_s);
        // A name without a usable extension takes the type's own.
        QCOMPARE(settings_rules::imageUpload(u"photo"_s, png).extension, u"png"_s);
        // What follows the last dot is "/ng", and a slash would add a level to the storage path,
        // so the extension of the detected type is used instead.
        QCOMPARE(settings_rules::imageUpload(u"x.p/../ng"_s, png).extension, u"png"_s);
        QVERIFY(!settings_rules::imageUpload(u"notes.png"_s, "plain text, not a picture").ok);
    }

    void sortOrderOfANewLink()
    {
        // Builds a link that has nothing but its order, taken as a QVariant so that a null can be
        // tested too.
        const auto link = [](QVariant order) { return QVariantMap{{u"sort_order"_s, order}}; };
        QCOMPARE(settings_rules::nextLinkSortOrder({}), 0);
        // Above every listed link, also after a gap left by a removal.
        QCOMPARE(settings_rules::nextLinkSortOrder({link(4), link(0), link(2)}), 5);
        // A null order does not count as 0, which would give 1; the link is treated as having no
        // order.
        QCOMPARE(settings_rules::nextLinkSortOrder({link(QVariant::fromValue(nullptr))}), 0);
    }

    void inviteText()
    {
        // The host is passed without a scheme, and the code keeps its capitals in the address.
        QCOMPARE(settings_rules::inviteText(u"invite.example"_s, u"AbC-1"_s),
                 u"Join me on Velto! https://invite.example/invite/AbC-1"_s);
    }
};

// A core application without a GUI is enough here, since QImage can be filled and encoded without
// one.
QTEST_GUILESS_MAIN(TestProfileSettingsRules)
#include "tst_profile_settings_rules.moc"
