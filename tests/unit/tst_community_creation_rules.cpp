// The creation wizard's rules: the handle, validation, who owns the community, how a picture is
// named and typed, the search pattern, and the row the creation inserts.

#include "data/community_repository.h"
#include "features/management/community_creation_rules.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::creation;

namespace {

// Encodes a small solid red image with Qt's own image writer, so the type check gets real file
// bytes. If the writer doesn't support the format, the result stays empty.
QByteArray encoded(const char* format)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into bytes and keeps only a pointer to it, so bytes has to be
    // declared first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, then its
// namesake runs once per row. QFETCH finds columns by variable name and type, so both must match
// addColumn. The class has no fields, so no test depends on another.
class TestCommunityCreationRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handleRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");
        // The accented letter is dropped, not turned into a plain e: "  My Café Club! " loses its
        // blanks, é and the mark, and in lower case leaves "mycafclub".
        QTest::newRow("blanks, accent, mark") << u"  My Caf\u00e9 Club! "_s << u"mycafclub"_s;
        QTest::newRow("digits kept") << u"Club 42"_s << u"club42"_s;
        QTest::newRow("symbols only") << u"#$%&*"_s << u""_s;
        // A name with no usable character gives an empty handle, not a made-up one; validation has
        // to catch that case.
        QTest::newRow("letters outside a-z") << u"\u00e9\u00e8\u00ea"_s << u""_s;
        QTest::newRow("underscore and dash go") << u"a_b-c"_s << u"abc"_s;
    }
    void handleRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, handle);
        QCOMPARE(generateHandle(name), handle);
    }

    // A typed handle is kept as typed (trimmed); an empty one follows the name.
    void effectiveHandleFollowsTypedOrName()
    {
        // A typed handle skips the generation rule, so its capitals and inner blank survive.
        QCOMPARE(effectiveHandle(u" My Handle "_s, u"Other"_s), u"My Handle"_s);
        QCOMPARE(effectiveHandle(u"   "_s, u"Road Runners"_s), u"roadrunners"_s);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("error");
        const QString nameError = u"Community name must be at least 3 characters."_s;
        const QString handleError = u"Handle must be at least 3 characters."_s;
        // Six characters as typed but two once trimmed. The handle is good, so only the name can
        // cause the error.
        QTest::newRow("name of two after trimming") << u"  ab  "_s << u"goodhandle"_s << nameError;
        // Three characters satisfy the name rule, but the handle generated from them is empty, so
        // the handle error is reported.
        QTest::newRow("accented name, no handle")
            << u"\u00e9\u00e8\u00ea"_s << u""_s << handleError;
        // A short typed handle is an error even though the name would have given "roadrunners";
        // the name steps in only when the handle is blank.
        QTest::newRow("typed handle too short") << u"Road Runners"_s << u" ab "_s << handleError;
        // An empty error string means the input is valid.
        QTest::newRow("name gives the handle") << u"Road Runners"_s << u""_s << u""_s;
        QTest::newRow("typed handle with capitals") << u"Road"_s << u"Road Crew"_s << u""_s;
    }
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, handle);
        QFETCH(QString, error);
        QCOMPARE(validationError(name, handle), error);
    }

    // The opener's profile id, else the session's user; else the saved-account lookup decides.
    void ownerResolutionOrder_data()
    {
        QTest::addColumn<QString>("profileId");
        QTest::addColumn<QString>("sessionUser");
        QTest::addColumn<QString>("owner"); // "" = the lookup is needed
        QTest::newRow("profile id first") << u" p1 "_s << u"u1"_s << u"p1"_s;
        QTest::newRow("session when no profile id") << u""_s << u"u1"_s << u"u1"_s;
        // Blanks count as no profile id; otherwise they would win over the session's user.
        QTest::newRow("blank profile id") << u"   "_s << u"u1"_s << u"u1"_s;
        QTest::newRow("neither") << u""_s << u""_s << u""_s;
    }
    void ownerResolutionOrder()
    {
        QFETCH(QString, profileId);
        QFETCH(QString, sessionUser);
        QFETCH(QString, owner);
        // An empty optional is read as an empty string, which is how the table writes "no owner
        // yet".
        QCOMPARE(ownerWithoutLookup(profileId, sessionUser).value_or(QString()), owner);
    }

    void ownerFromSavedAccountAnswer_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("owner");
        const QJsonObject first{{u"profile_id"_s, u"p1"_s}};
        const QJsonObject second{{u"profile_id"_s, u"p2"_s}};
        // With several rows the first one decides, so the order of the answer matters.
        QTest::newRow("first row") << QJsonValue(QJsonArray{first, second}) << u"p1"_s;
        QTest::newRow("no rows") << QJsonValue(QJsonArray{}) << u""_s;
        QTest::newRow("null answer") << QJsonValue() << u""_s;
        // A bare object is refused even though it holds a usable profile_id; only a list is read.
        QTest::newRow("not a list") << QJsonValue(first) << u""_s;
        QTest::newRow("first row not an object") << QJsonValue(QJsonArray{u"p1"_s}) << u""_s;
        QTest::newRow("null id") << QJsonValue(QJsonArray{
                                        QJsonObject{{u"profile_id"_s, QJsonValue::Null}}})
                                 << u""_s;
    }
    void ownerFromSavedAccountAnswer()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, owner);
        QCOMPARE(ownerFromSavedAccounts(answer), owner);
    }

    // The extension comes from the name only; the type from the bytes only.
    void uploadNaming_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        QTest::newRow("PNG in capitals") << u"Shot.PNG"_s << u"png"_s;
        QTest::newRow("JPEG in capitals") << u"photo.JPEG"_s << u"jpg"_s;
        QTest::newRow("jpg") << u"photo.jpg"_s << u"jpg"_s;
        // Only the part after the last dot counts, so "a.b.webp" gives webp.
        QTest::newRow("webp") << u"a.b.webp"_s << u"webp"_s;
        QTest::newRow("gif") << u"fun.GIF"_s << u"gif"_s;
        QTest::newRow("no extension") << u"picture"_s << u"jpg"_s;
        // An extension outside the known ones falls back to jpg, just as a missing one does.
        QTest::newRow("other extension") << u"scan.bmp"_s << u"jpg"_s;
        // The "png" here sits in a folder name, so it isn't taken, and no slash reaches the
        // extension.
        QTest::newRow("path-like name") << u"../../x.png/evil"_s << u"jpg"_s;
    }
    void uploadNaming()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        QCOMPARE(avatarExtension(fileName), extension);
        // The path is built from the expected extension, not the computed one, so the two checks
        // stay independent. For png it is "profiles/community_1700000000123.png".
        QCOMPARE(avatarObjectPath(1700000000123, extension),
                 u"profiles/community_1700000000123."_s + extension);
    }

    void uploadTypes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type"); // "" = refused
        QTest::newRow("png") << encoded("PNG") << u"image/png"_s;
        QTest::newRow("jpeg") << encoded("JPEG") << u"image/jpeg"_s;
        // The length is given because the data contains zero bytes; without it QByteArray would
        // stop at the first one. The same holds for the webp row.
        QTest::newRow("gif") << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13)
                             << u"image/gif"_s;
        QTest::newRow("webp") << QByteArray("RIFF\x1a\x00\x00\x00WEBPVP8 ", 16) << u"image/webp"_s;
        QTest::newRow("text") << QByteArray("hello, not a picture") << u""_s;
        // SVG is refused like plain text, although it is a picture format.
        QTest::newRow("svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << u""_s;
    }
    void uploadTypes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(avatarContentType(bytes).value_or(QString()), type);
    }

    // The owner is never added twice; the chosen order stays.
    void membersAfterTheOwner()
    {
        // The result keeps the order b, a and isn't sorted. The extra parentheses stop the macro
        // from splitting the braced list at its comma.
        QCOMPARE(membersToAdd({u"b"_s, u"own"_s, u"a"_s}, u"own"_s), (QStringList{u"b"_s, u"a"_s}));
    }

    void insertRow()
    {
        NewCommunity plain;
        plain.ownerId = u"own"_s;
        plain.name = u"Road Runners"_s;
        plain.handle = u"Road"_s;
        // A fixed time is passed in, so the stamp in the row can be checked exactly.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000123);
        const QVariantMap row = CommunityRepository::newCommunityRow(plain, now);
        QCOMPARE(row.value(u"slug"_s).toString(), u"Road"_s);
        // Unset options must leave their keys out altogether. contains() is needed because value()
        // returns an invalid QVariant for a missing key, which would look like an empty entry.
        for (const QString& absent :
             {u"avatar_url"_s, u"card_asset"_s, u"group_id"_s, u"settings"_s, u"share_link"_s})
            QVERIFY2(!row.contains(absent), qPrintable(absent));
        // The owner counts as the first member, so a new community starts at 1, not 0.
        QCOMPARE(row.value(u"member_count"_s).toInt(), 1);
        QCOMPARE(row.value(u"tags"_s).toList(), QVariantList{u"General"_s});
        const QString stamp = row.value(u"last_activity_at"_s).toString();
        // The stamp is local time with milliseconds and no zone offset. The expected text goes
        // through the same conversion, so the test passes in any time zone.
        QCOMPARE(stamp, now.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s));

        // Copying keeps the owner, name and handle, so the owner "own" is expected again in
        // admin_ids below.
        NewCommunity full = plain;
        full.avatarUrl = u"https://h/p.png"_s;
        full.cardAsset = u"assets/4.png"_s;
        full.postingPermission = u"admins"_s;
        full.chatEnabled = false;
        const QVariantMap adminsOnly = CommunityRepository::newCommunityRow(full, now);
        QCOMPARE(adminsOnly.value(u"avatar_url"_s).toString(), full.avatarUrl);
        QCOMPARE(adminsOnly.value(u"card_asset"_s).toString(), full.cardAsset);
        QCOMPARE(adminsOnly.value(u"chat_enabled"_s).toBool(), false);
        QCOMPARE(adminsOnly.value(u"posting_permission"_s).toString(), u"admins"_s);
        // The settings map, absent from the plain row, is nested in this one and lists the owner
        // as the sole admin.
        const QVariantMap settings = adminsOnly.value(u"settings"_s).toMap();
        QCOMPARE(settings.value(u"only_admins_can_send"_s).toBool(), true);
        QCOMPARE(settings.value(u"admin_ids"_s).toList(), QVariantList{u"own"_s});
    }
};

// Runs on QCoreApplication, so no display is needed; QImage works without a GUI application. The
// moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCommunityCreationRules)
#include "tst_community_creation_rules.moc"
