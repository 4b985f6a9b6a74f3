/*
 * Exercises the rules behind another user's profile page by feeding them hand-made rows and
 * comparing the results with fixed values. Tests with many cases are split in two: a `_data`
 * function declares columns and fills rows, and Qt Test then runs the function of the same name
 * once per row, which reads the columns back with QFETCH. Profile rows are QVariantMaps built by
 * one local helper, so a missing key, a null value and an empty string can be told apart. The ring
 * is checked twice, first as numbers and then as painted pixels, and the pixel test relies on the
 * same radius, dash and gap lengths as the numeric one.
 */
#include "features/profiles/profile_dash_ring.h"
#include "features/profiles/profile_rules.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace korvantis::profiles;

// The optional is used as a column type below, and QTest stores column values through the
// meta-type system, so the type has to be known there.
Q_DECLARE_METATYPE(korvantis::profiles::FollowState)
Q_DECLARE_METATYPE(std::optional<korvantis::profiles::FollowState>)

namespace {

// Builds a profile row from key and value pairs. A repeated key keeps its last value, because
// QVariantMap::insert replaces an existing entry.
QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap map;
    for (const auto& [key, value] : values)
        map.insert(key, value);
    return map;
}

} // namespace

// Another user's profile, the follow lists and the help centre: the follow state machine, which
// picture wins, the links list, who the viewer is in a mini chat, the help request's checks and
// the dashed ring round the picture.
class TestProfileRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followTransitions_data()
    {
        // The `<<` values of a row must follow the order of these columns. The first two describe
        // the attempt to follow, the next three what reading the stored row back gave, and the
        // last three the expected step.
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<bool>("readOk");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<FollowState>>("state");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("error");

        // An empty optional means that the step leaves the shown state as it is, which differs
        // from FollowState::None.
        const std::optional<FollowState> unchanged;
        QTest::newRow("public follow") << false << true << false << false << QString()
                                       << std::optional(FollowState::Following) << true << false;
        QTest::newRow("private request") << true << true << false << false << QString()
                                         << std::optional(FollowState::Requested) << true << false;
        // When the insert fails but a row is found, its stored status outranks the privacy flag: a
        // private profile with an "accepted" row is Following, and in the next case a public one
        // with a "pending" row is Requested.
        QTest::newRow("existing accepted")
            << true << false << true << true << u"accepted"_s
            << std::optional(FollowState::Following) << true << false;
        QTest::newRow("existing pending") << false << false << true << true << u"pending"_s
                                          << std::optional(FollowState::Requested) << true << false;
        // A stored status that is neither "accepted" nor "pending" settles nothing, so the privacy
        // flag decides again, as it does for a fresh insert. The null string in the next case
        // takes the same path.
        QTest::newRow("existing odd status, private")
            << true << false << true << true << u"blocked"_s
            << std::optional(FollowState::Requested) << true << false;
        QTest::newRow("existing odd status, public")
            << false << false << true << true << QString() << std::optional(FollowState::Following)
            << true << false;
        // Here the read-back worked and proved that no follow exists, so the user is told. In the
        // next case the read-back itself failed, the outcome is unknown, and neither state nor
        // error changes.
        QTest::newRow("no row: error shown")
            << false << false << true << false << QString() << unchanged << false << true;
        QTest::newRow("read-back failed: silent")
            << false << false << false << false << QString() << unchanged << false << false;
    }

    void followTransitions()
    {
        QFETCH(bool, isPrivate);
        QFETCH(bool, inserted);
        QFETCH(bool, readOk);
        QFETCH(bool, found);
        QFETCH(QString, stored);
        QFETCH(std::optional<FollowState>, state);
        QFETCH(bool, notify);
        QFETCH(bool, error);

        // The braces fill the read-back argument by position. `readOk` and `found` are both bool,
        // so swapping them would still compile.
        const FollowStep step = afterFollow(isPrivate, inserted, {readOk, found, stored});
        QCOMPARE(step.state, state);
        QCOMPARE(step.notify, notify);
        QCOMPARE(step.showError, error);
    }

    void unfollowAndLabels()
    {
        // A successful unfollow yields an optional that holds None, while a failed one yields an
        // empty optional, so the button keeps its previous state.
        QCOMPARE(afterUnfollow(true).state, std::optional(FollowState::None));
        QCOMPARE(afterUnfollow(false).state, std::optional<FollowState>());
        QVERIFY(!afterUnfollow(true).notify);

        QCOMPARE(stateFromStatus(u"accepted"_s), FollowState::Following);
        QCOMPARE(stateFromStatus(u"pending"_s), FollowState::Requested);
        // The comparison is case-sensitive: "Accepted" is no known status and counts as None, just
        // like a missing one.
        QCOMPARE(stateFromStatus(u"Accepted"_s), FollowState::None);
        QCOMPARE(stateFromStatus(std::nullopt), FollowState::None);
        QCOMPARE(followLabel(FollowState::None), u"Follow"_s);
        QCOMPARE(followLabel(FollowState::Requested), u"Requested"_s);
        QCOMPARE(followLabel(FollowState::Following), u"Following"_s);
        // These statuses have to agree with stateFromStatus: "pending" reads back as Requested and
        // "accepted" as Following, the states a fresh follow gets in the table above.
        QCOMPARE(newFollowStatus(true), u"pending"_s);
        QCOMPARE(newFollowStatus(false), u"accepted"_s);
    }

    // The follow lists put profile_url first (an empty one is kept: the circle shows the
    // initial); the profile page puts avatar_url first and skips blanks down to the opener's.
    void avatarPrecedence_data()
    {
        // `given` is the picture handed over by the opener. It goes to pagePicture alone, so the
        // `list` result can be empty where `page` still has a picture.
        QTest::addColumn<QVariantMap>("profile");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("page");

        QTest::newRow("both") << row({{u"profile_url"_s, u"p"_s}, {u"avatar_url"_s, u"a"_s}})
                              << u"g"_s << u"p"_s << u"a"_s;
        // A null value counts as missing, so the list moves on to avatar_url. An empty string in
        // the next case stops the search instead.
        QTest::newRow("profile_url null")
            << row({{u"profile_url"_s, QVariant()}, {u"avatar_url"_s, u"a"_s}}) << u"g"_s << u"a"_s
            << u"a"_s;
        QTest::newRow("profile_url empty")
            << row({{u"profile_url"_s, u""_s}, {u"avatar_url"_s, u"a"_s}}) << u"g"_s << QString()
            << u"a"_s;
        // Two spaces are blank to the page, which therefore skips avatar_url and takes "p" from
        // profile_url before it would reach "g".
        QTest::newRow("avatar blank")
            << row({{u"profile_url"_s, u"p"_s}, {u"avatar_url"_s, u"  "_s}}) << u"g"_s << u"p"_s
            << u"p"_s;
        QTest::newRow("neither") << QVariantMap() << u"g"_s << QString() << u"g"_s;
        QTest::newRow("nothing") << QVariantMap() << QString() << QString() << QString();
    }

    void avatarPrecedence()
    {
        QFETCH(QVariantMap, profile);
        QFETCH(QString, given);
        QFETCH(QString, list);
        QFETCH(QString, page);
        QCOMPARE(listPicture(profile), list);
        QCOMPARE(pagePicture(profile, given), page);
    }

    void derivedValues()
    {
        const QVariantMap empty;
        // The three calls walk the fallback order backwards: the row's username wins, then the
        // name passed in, then the fixed last resort.
        QCOMPARE(shownUsername(empty, QString(), u"profile"_s), u"profile"_s);
        QCOMPARE(shownUsername(empty, u"ann"_s, u"profile"_s), u"ann"_s);
        QCOMPARE(shownUsername(row({{u"username"_s, u"bob"_s}}), u"ann"_s, u"profile"_s), u"bob"_s);
        QCOMPARE(displayName(row({{u"above_name"_s, u"Bob B"_s}}), u"bob"_s), u"Bob B"_s);
        QCOMPARE(displayName(empty, u"bob"_s), u"bob"_s);

        // Either source is enough for the verified mark, the row's flag or the second argument.
        // The partner badge below needs both of its flags, and a missing row gives no badge.
        QVERIFY(!isVerified(empty, false));
        QVERIFY(isVerified(row({{u"is_verified_max"_s, true}}), false));
        QVERIFY(isVerified(empty, true));
        QVERIFY(hasPartnerBadge(row({{u"verified_badge"_s, true}, {u"is_active"_s, true}})));
        QVERIFY(!hasPartnerBadge(row({{u"verified_badge"_s, true}, {u"is_active"_s, false}})));
        QVERIFY(!hasPartnerBadge(std::nullopt));

        // The stored platform is trimmed and lower-cased before it is compared, so "  BoTh "
        // counts as "both". A row without a platform still gets a note, and a platform of "other"
        // gets none.
        QCOMPARE(platformNote(platformOf(row({{u"profile_platform"_s, u"  BoTh "_s}}))),
                 u"This user is also available on Korvantis."_s);
        QCOMPARE(platformNote(platformOf(empty)),
                 u"This is a Korvantis user. View account on Korvantis."_s);
        QCOMPARE(platformNote(platformOf(row({{u"profile_platform"_s, u"other"_s}}))), QString());
        QCOMPARE(platformLine(u"both"_s), u"Korvantis + Communities"_s);
        QCOMPARE(platformLine(QVariant()), u"Korvantis"_s);
        QCOMPARE(platformLine(u"other"_s), u"Communities"_s);

        QCOMPARE(initialOf(u"mia"_s), u"M"_s);
        QCOMPARE(initialOf(QString()), u"?"_s);
        // The search ignores case and matches anywhere in the name: "xpo" is found inside
        // "MaxPower". An empty search matches even a row without a username.
        QVERIFY(matchesSearch(row({{u"username"_s, u"MaxPower"_s}}), u"xpo"_s));
        QVERIFY(!matchesSearch(QVariantMap(), u"x"_s));
        QVERIFY(matchesSearch(QVariantMap(), QString()));
    }

    void links()
    {
        // Titles and addresses are trimmed, and a row with an empty address is dropped. Duplicates
        // are found without regard to case, so the second row and the first address in the bio
        // both fold into the first row.
        QVariantList rows;
        rows.append(row({{u"title"_s, u" Site "_s}, {u"url"_s, u" https://Example.com/a "_s}}));
        rows.append(row({{u"title"_s, u"dup"_s}, {u"url"_s, u"https://example.com/A"_s}}));
        rows.append(row({{u"title"_s, u"none"_s}, {u"url"_s, u""_s}}));
        const QVariantList links =
            allLinks(rows, u"see https://example.com/a and www.x.org, blog.dev/post ok"_s);
        QStringList urls;
        for (const QVariant& link : links)
            urls.append(link.toMap().value(u"url"_s).toString());
        QCOMPARE(urls,
                 (QStringList{u"https://Example.com/a"_s, u"www.x.org,"_s, u"blog.dev/post"_s}));
        QCOMPARE(links.first().toMap().value(u"title"_s).toString(), u"Site"_s);

        // Twelve rows leave no room for the bio; eleven take its first address.
        QVariantList many;
        for (int i = 0; i < 12; ++i)
            many.append(row({{u"url"_s, u"https://s%1.io"_s.arg(i)}}));
        QCOMPARE(allLinks(many, u"https://bio.io"_s).size(), 12);
        // With eleven rows left, "bio.io" becomes the twelfth link and "x.com" would be the
        // thirteenth, so finding the former in last place shows that the cap also holds among the
        // bio's addresses.
        many.removeLast();
        QCOMPARE(allLinks(many, u"https://bio.io x.com"_s).last().toMap().value(u"url"_s),
                 QVariant(u"https://bio.io"_s));

        // A web scheme is recognised in capitals and then left untouched. Starting with "http" is
        // not enough, so "httpfoo.com" gets a prefix, and so does an address with some other
        // scheme.
        QCOMPARE(externalUrl(u"HTTPS://x.com"_s), u"HTTPS://x.com"_s);
        QCOMPARE(externalUrl(u"x.com"_s), u"https://x.com"_s);
        QCOMPARE(externalUrl(u"httpfoo.com"_s), u"https://httpfoo.com"_s);
        QCOMPARE(externalUrl(u"javascript:alert(1)"_s), u"https://javascript:alert(1)"_s);
    }

    void messageViewer()
    {
        // The matching account stands second on purpose of the checks: "mine" can then come from
        // the auth_user_id match alone, and not from the fallback to the first account.
        const QVariantList accounts{
            row({{u"profile_id"_s, u"first"_s}, {u"auth_user_id"_s, u"other"_s}}),
            row({{u"profile_id"_s, u"mine"_s}, {u"auth_user_id"_s, u"uid"_s}}),
        };
        // An explicit id wins even though no account lists it. After that come the account of the
        // signed-in user, the first account, and, with no accounts at all, the user id itself.
        QCOMPARE(messageViewerId(u"tab"_s, u"uid"_s, accounts), u"tab"_s);
        QCOMPARE(messageViewerId(QString(), u"uid"_s, accounts), u"mine"_s);
        QCOMPARE(messageViewerId(QString(), u"x"_s, accounts), u"first"_s);
        QCOMPARE(messageViewerId(QString(), u"uid"_s, std::nullopt), u"uid"_s);
        QCOMPARE(messageViewerId(QString(), u"uid"_s, QVariantList()), u"uid"_s);
        // Without a session saved accounts do not name the viewer.
        QCOMPARE(messageViewerId(QString(), QString(), accounts), QString());
    }

    void helpRequest()
    {
        const QString tooShort = u"Please explain the problem in a little more detail."_s;
        // The length is counted after trimming: eleven letters are refused although the padded
        // text has fifteen characters, and twelve pass. An empty result means that the request may
        // be sent.
        QCOMPARE(helpRefusal(u"  abcdefghijk  "_s, true), tooShort);
        QCOMPARE(helpRefusal(u"  abcdefghijkl  "_s, true), QString());
        // A short text is reported before the missing session.
        QCOMPARE(helpRefusal(u"short"_s, false), tooShort);
        QCOMPARE(helpRefusal(u"abcdefghijkl"_s, false),
                 u"Please sign in again before sending a request."_s);
        // A subject of spaces alone falls back to the second argument; otherwise the typed subject
        // is used, trimmed.
        QCOMPARE(helpSubject(u"  "_s, u"Payments"_s), u"Payments"_s);
        QCOMPARE(helpSubject(u" Lost data "_s, u"Payments"_s), u"Lost data"_s);
        QCOMPARE(helpPriority(true), u"high"_s);
        QCOMPARE(helpPriority(false), u"normal"_s);
    }

    void dashRingGeometry_data()
    {
        // The radius is half the shorter side less 2, and the count is the number of whole 9-pixel
        // steps that fit the circumference. For 108 by 108 that is 54 - 2 = 52, then 326.73 / 9 =
        // 36.3, so 36 dashes, and 326.73 - 35 * 9 - 5 leaves 6.73.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lastGap"); // logical pixels before the first dash
        QTest::newRow("profile box") << 108.0 << 108.0 << 52.0 << 36 << 6.73;
        QTest::newRow("narrow box uses the shorter side") << 60.0 << 108.0 << 28.0 << 19 << 8.93;
        // This size sits right at a step boundary: 2 * pi * 106 is 666.02, just above 74 * 9 =
        // 666, so the last gap is barely wider than a normal one.
        QTest::newRow("scaled up") << 216.0 << 216.0 << 106.0 << 74 << 4.02;
        QTest::newRow("tiny ring") << 10.0 << 10.0 << 3.0 << 2 << 4.85;
        // Without a positive radius there are no dashes. The radius is still reported as computed,
        // -1 in the next case, and not clamped to zero.
        QTest::newRow("radius zero") << 4.0 << 4.0 << 0.0 << 0 << 0.0;
        QTest::newRow("below zero") << 2.0 << 40.0 << -1.0 << 0 << 0.0;
    }
    void dashRingGeometry()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, radius);
        QFETCH(int, count);
        QFETCH(double, lastGap);
        const DashRing ring = dashRing(width, height);
        QCOMPARE(ring.radius, radius);
        QCOMPARE(ring.count, count);
        if (count == 0)
            return;
        // Dashes 5 and gaps 4 along the circle; the rest of the circumference is the last gap.
        QVERIFY(std::abs(ring.sweep * radius - 5) < 1e-9);
        // Sweep and step are angles in radians, so multiplying by the radius turns them back into
        // lengths along the circle.
        QVERIFY(std::abs(ring.step * radius - 9) < 1e-9);
        const double left = 2 * std::numbers::pi * radius - (count - 1) * 9 - 5;
        QVERIFY2(std::abs(left - lastGap) < 0.01, qPrintable(QString::number(left)));
        // Rounding the count down leaves between 0 and 9 pixels over, which add to the usual gap
        // of 4.
        QVERIFY(left >= 4 && left < 13);
    }

    // The first dash runs clockwise from the top, so just right of twelve o'clock is inked and
    // just left of it lies in the widened last gap; the centre stays empty.
    void dashRingPaintsClockwiseFromTheTop()
    {
        // The size has to be set before the count is read or the item painted, because the ring's
        // geometry follows from it.
        korvantis::ProfileDashRing item;
        item.setSize(QSizeF(108, 108));
        item.setColor(Qt::black);
        QCOMPARE(item.dashCount(), 36);
        QImage image(108, 108, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so without this fill the checks for empty spots
        // would read random values.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        painter.end();
        const auto inked = [&image](double angleFromTop) {
            // A point on the ring (radius 52 round the centre), clockwise from the top.
            const int x = qRound(54 + 52 * std::sin(angleFromTop));
            // Image y grows downwards, hence the minus. Angle 0 gives the point (54, 2), the top
            // of the ring.
            const int y = qRound(54 - 52 * std::cos(angleFromTop));
            return qAlpha(image.pixel(x, y)) > 128;
        };
        // Measured along the ring, the first dash covers 0 to 5, its gap 5 to 9 and the second
        // dash 9 to 14. The probes at 2.5, 7 and 11.5 hit the middles, clear of blurred edges, and
        // -3.4 is half of the 6.73 gap before the top.
        const double pixel = 1.0 / 52; // one logical pixel along the ring, in radians
        QVERIFY(inked(2.5 * pixel));   // inside the first dash
        QVERIFY(!inked(-3.4 * pixel)); // the middle of the last gap
        QVERIFY(!inked(7 * pixel));    // the gap after the first dash
        QVERIFY(inked(11.5 * pixel));  // the second dash
        QCOMPARE(qAlpha(image.pixel(54, 54)), 0);
    }
};

QTEST_MAIN(TestProfileRules)
#include "tst_profile_rules.moc"
