/*
 * Table-driven checks of plain functions that turn message rows and member rows into what the
 * shared-content and search views show. Most tests feed small hand-made rows from the helpers
 * below to a function, then reduce the resulting maps to short string lists, so that one
 * comparison covers both content and order. Classification splits messages into media, GIFs and
 * links; the member filters are run with the same text through both the page's and the sheet's
 * rule to show where they differ. No state passes between tests except the constant Crew list.
 */
#include "features/management/community_search_rules.h"
#include "features/management/shared_content_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Builds a message row in which the two address keys are always present, holding an invalid value
// when not given. The attachment_type key is left out when empty, so a row can also stand for a
// message without one.
QVariantMap message(const QString& type, const QVariant& mediaUrl, const QVariant& fileUrl = {},
                    const QString& text = {}, const QString& attachmentType = {})
{
    QVariantMap row{{u"message_type"_s, type},
                    {u"media_url"_s, mediaUrl},
                    {u"file_url"_s, fileUrl},
                    {u"message_text"_s, text}};
    if (!attachmentType.isEmpty())
        row.insert(u"attachment_type"_s, attachmentType);
    return row;
}

// "url" of each item, with "|type" for GIFs items.
QStringList itemsOf(const QVariantList& items)
{
    QStringList shown;
    for (const QVariant& entry : items) {
        const QVariantMap item = entry.toMap();
        const QString type = item.value(u"type"_s).toString();
        // Media and link items are expected without a type, so they show as the bare address; a
        // type turning up there would break the comparison.
        shown.append(item.value(u"url"_s).toString() + (type.isEmpty() ? QString() : u'|' + type));
    }
    return shown;
}

// An empty nickname is stored as a null value, whereas an empty bio leaves its key out, so the
// filters meet both forms of absence.
QVariantMap member(const QString& userId, const QString& username, const QString& role,
                   const QString& nickname = {}, const QString& bio = {})
{
    QVariantMap profile{{u"username"_s, username}};
    if (!bio.isEmpty())
        profile.insert(u"bio"_s, bio);
    return {{u"id"_s, QString(u"m-"_s + userId)},
            {u"user_id"_s, userId},
            {u"role"_s, role},
            {u"nickname"_s, nickname.isEmpty() ? QVariant() : QVariant(nickname)},
            {u"profile"_s, profile}};
}

QStringList userIds(const QVariantList& members)
{
    QStringList ids;
    for (const QVariant& entry : members)
        ids.append(entry.toMap().value(u"user_id"_s).toString());
    return ids;
}

// The order matters: the blank search expects the ids as o, a, m, z, and resultTitles() picks
// members by position 1 to 3. Add new members at the end and extend the expected lists.
const QVariantList Crew{
    member(u"o"_s, u"Olivia"_s, u"owner"_s),
    member(u"a"_s, u"arlo"_s, u"admin"_s, u"Boss"_s),
    member(u"m"_s, u"mina"_s, u"member"_s, {}, u"Trail runner"_s),
    member(u"z"_s, u"zed"_s, u"member"_s, u"Captain Z"_s),
};

} // namespace

// The shared-content classifier and the community search's member filters.
class TestSharedContentRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows are newest first; each list keeps the first time a key is seen.
    void classify_data()
    {
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QStringList>("gifs");
        QTest::addColumn<QStringList>("links");

        // The second address has no file ending and its type is in capitals, so only the message
        // type, compared without case, can make it media.
        QTest::newRow("image and video messages")
            << QVariantList{message(u"image"_s, u"https://x/a.jpg"_s),
                            message(u"VIDEO"_s, u"https://x/clip"_s)}
            << QStringList{u"https://x/a.jpg"_s, u"https://x/clip"_s} << QStringList{}
            << QStringList{};
        QTest::newRow("the same picture twice is listed once")
            << QVariantList{message(u"image"_s, u"https://x/a.jpg"_s),
                            message(u"image"_s, u"https://x/a.jpg"_s)}
            << QStringList{u"https://x/a.jpg"_s} << QStringList{} << QStringList{};
        // The way an item was recognised is part of what makes it unique, so the same address
        // found by type and by ending gives two entries.
        QTest::newRow("one address as image message and as file ending: both kept")
            << QVariantList{message(u"image"_s, u"https://x/a.jpg"_s),
                            message(u"file"_s, u"https://x/a.jpg"_s)}
            << QStringList{u"https://x/a.jpg"_s, u"https://x/a.jpg"_s} << QStringList{}
            << QStringList{};
        // The third row repeats the first in both address and kind and is dropped; the sticker has
        // the same address but another kind and stays.
        QTest::newRow("gif and sticker, each de-duplicated by address and kind")
            << QVariantList{message(u"gif"_s, u"https://g/1.gif"_s),
                            message(u"sticker"_s, u"https://g/1.gif"_s),
                            message(u"gif"_s, u"https://g/1.gif"_s)}
            << QStringList{} << QStringList{u"https://g/1.gif|gif"_s, u"https://g/1.gif|sticker"_s}
            << QStringList{};
        QTest::newRow("a file without media_url falls back to file_url; .PNG counts")
            << QVariantList{message(u"file"_s, QVariant(), u"https://f/SCAN.PNG"_s)}
            << QStringList{u"https://f/SCAN.PNG"_s} << QStringList{} << QStringList{};
        // The fallback to file_url is for a null media_url only. An empty text counts as given, so
        // the message ends up without an address and is not listed.
        QTest::newRow("an empty media_url does not fall back")
            << QVariantList{message(u"image"_s, u""_s, u"https://f/a.jpg"_s)} << QStringList{}
            << QStringList{} << QStringList{};
        QTest::newRow("audio and other endings are listed nowhere")
            << QVariantList{message(u"audio"_s, u"https://f/a.mp3"_s),
                            message(u"file"_s, u"https://f/doc.pdf"_s)}
            << QStringList{} << QStringList{} << QStringList{};
        // The ending decides here and not the message type: even a text message with an .m4v
        // address is media.
        QTest::newRow("video endings by file")
            << QVariantList{message(u"file"_s, u"https://f/a.MOV"_s),
                            message(u"text"_s, u"https://f/b.m4v"_s)}
            << QStringList{u"https://f/a.MOV"_s, u"https://f/b.m4v"_s} << QStringList{}
            << QStringList{};
        // The first row is recognised by its message type, the other two by attachment_type, one
        // of them written with a capital. Their addresses would otherwise count as two pictures
        // and a GIF; the text is still searched for links.
        QTest::newRow("drops give their links but no media")
            << QVariantList{message(u"moment"_s, u"https://d/p.jpg"_s, {}, u"see https://d.io/x"_s),
                            message(u"image"_s, u"https://d/q.jpg"_s, {}, {}, u"locked_moment"_s),
                            message(u"gif"_s, u"https://d/r.gif"_s, {}, {}, u"Moment"_s)}
            << QStringList{} << QStringList{} << QStringList{u"https://d.io/x"_s};
        QTest::newRow("links in order, once, capitals found, full stop kept")
            << QVariantList{message(u"text"_s, {}, {},
                                    u"HTTPS://A.example/x. and http://b.example/y then "
                                    "HTTPS://A.example/x."_s),
                            message(u"text"_s, {}, {}, u"old http://b.example/y\thttps://c.io"_s)}
            << QStringList{} << QStringList{}
            << QStringList{u"HTTPS://A.example/x."_s, u"http://b.example/y"_s, u"https://c.io"_s};
        QTest::newRow("no rows") << QVariantList{} << QStringList{} << QStringList{}
                                 << QStringList{};
    }
    void classify()
    {
        QFETCH(QVariantList, rows);
        QFETCH(QStringList, media);
        QFETCH(QStringList, gifs);
        QFETCH(QStringList, links);
        const shared_content::Lists lists = shared_content::classify(rows);
        QCOMPARE(itemsOf(lists.media), media);
        QCOMPARE(itemsOf(lists.gifs), gifs);
        QCOMPARE(itemsOf(lists.links), links);
        // Keys are unique per list, so a list model can follow its rows.
        for (const QVariantList* list : {&lists.media, &lists.gifs, &lists.links}) {
            // The set merges equal ids, so its size matches the list's only when no id occurs
            // twice. Two items without an id would both read as empty text and fail here too.
            QSet<QString> keys;
            for (const QVariant& item : *list)
                keys.insert(item.toMap().value(u"id"_s).toString());
            QCOMPARE(keys.size(), list->size());
        }
    }

    // Only pictures are decoded in the media grid: a video message (an .avi too) or a video's
    // file ending is not one.
    void mediaKnowsPicturesFromVideos()
    {
        const shared_content::Lists lists = shared_content::classify(
            {message(u"image"_s, u"https://x/a.jpg"_s), message(u"video"_s, u"https://x/b.avi"_s),
             message(u"file"_s, u"https://x/c.MOV"_s), message(u"file"_s, u"https://x/d.webp"_s)});
        // Collected in list order, so the comparison also shows that all four messages reached the
        // media list.
        QList<bool> pictures;
        for (const QVariant& item : lists.media)
            pictures.append(item.toMap().value(u"isPicture"_s).toBool());
        QCOMPARE(pictures, (QList<bool>{true, false, false, true}));
    }

    void linkRows_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("shown");
        // The prefix has 20 characters, which with 130 letters makes 150. Cut to 120 and given the
        // ellipsis, the shown text has 121; the limit applies to the part before the ellipsis.
        const QString longLink = u"https://example.com/"_s + QString(130, u'a');
        // Only the host loses its www; the shown link keeps it.
        QTest::newRow("www dropped")
            << u"https://www.example.com/a"_s << u"example.com"_s << u"https://www.example.com/a"_s;
        // With no host to show, linkHost() gives the link back instead of an empty text.
        QTest::newRow("no host: the whole link") << u"https://"_s << u"https://"_s << u"https://"_s;
        QTest::newRow("150 characters cut to 120 and an ellipsis")
            << longLink << u"example.com"_s << longLink.left(120) + u"…"_s;
        QTest::newRow("exactly 120 kept")
            << longLink.left(120) << u"example.com"_s << longLink.left(120);
    }
    void linkRows()
    {
        QFETCH(QString, link);
        QFETCH(QString, host);
        QFETCH(QString, shown);
        QCOMPARE(shared_content::linkHost(link), host);
        QCOMPARE(shared_content::shortLink(link), shown);
    }

    // The members page looks at usernames (and bios) only; the sheet at usernames, nicknames
    // and roles.
    void memberFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QStringList>("sheet");
        const QStringList all{u"o"_s, u"a"_s, u"m"_s, u"z"_s};
        QTest::newRow("blank lists everyone") << u"  "_s << all << all;
        QTest::newRow("username, any case, trimmed")
            << u" MINA "_s << QStringList{u"m"_s} << QStringList{u"m"_s};
        // The word stands only in arlo's role, which the page does not search.
        QTest::newRow("a role finds only in the sheet")
            << u"admin"_s << QStringList{} << QStringList{u"a"_s};
        QTest::newRow("owner") << u"owner"_s << QStringList{} << QStringList{u"o"_s};
        QTest::newRow("a nickname finds only in the sheet")
            << u"captain"_s << QStringList{} << QStringList{u"z"_s};
        QTest::newRow("a bio finds only on the page")
            << u"trail"_s << QStringList{u"m"_s} << QStringList{};
        QTest::newRow("nobody") << u"qqq"_s << QStringList{} << QStringList{};
    }
    void memberFilters()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, page);
        QFETCH(QStringList, sheet);
        // The same text goes through both rules, and each must keep the order of Crew.
        QCOMPARE(userIds(community_search::filtered(Crew, text)), page);
        QCOMPARE(userIds(community_search::sheetMembers(Crew, text)), sheet);
    }

    void resultTitles()
    {
        // The current id is written in capitals while the member row has a small letter, and the
        // list of ids holds it in small letters. The member z can be matched through that list
        // only.
        members::Viewer viewer;
        viewer.currentUserId = u"A"_s;
        viewer.ids = {u"a"_s, u"z"_s};
        // A nickname comes before the username: arlo is shown as Boss, with the mark for the
        // viewer behind it.
        QCOMPARE(community_search::resultTitle(Crew.at(1).toMap(), viewer), u"Boss (You)"_s);
        QCOMPARE(community_search::resultTitle(Crew.at(2).toMap(), viewer), u"mina"_s);
        // Another id of the viewer's counts too.
        QCOMPARE(community_search::resultTitle(Crew.at(3).toMap(), viewer), u"Captain Z (You)"_s);
        // A nickname of blanks counts as none, and without a profile there is no username either,
        // which leaves the general word.
        QVariantMap nameless{{u"user_id"_s, u"q"_s}, {u"nickname"_s, u"  "_s}};
        QCOMPARE(community_search::resultTitle(nameless, viewer), u"User"_s);
    }

    // A search of two letters or more that found nothing says so; shorter texts ask for more.
    void emptyMessagesText()
    {
        QCOMPARE(community_search::emptyMessagesText({}),
                 u"Type at least 2 letters to search chat"_s);
        QCOMPARE(community_search::emptyMessagesText(u"a"_s),
                 u"Type at least 2 letters to search chat"_s);
        QCOMPARE(community_search::emptyMessagesText(u"ab"_s), u"No results"_s);
    }
};

QTEST_GUILESS_MAIN(TestSharedContentRules)
#include "tst_shared_content_rules.moc"
