/*
 * Feeds the settings page's rule functions with hand-made rows, times and links and compares what
 * they return. Membership rows come from one helper and request times are counted back from one
 * fixed moment, so the tables stay short and do not depend on the day of the run. The time zone is
 * set in initTestCase(), which Qt Test calls before the other slots; the dates expected for old
 * requests rely on it. Invite links are compared with what the link service itself builds, so no
 * site address is written into the table.
 */
#include "features/communities/community_link_service.h"
#include "features/management/community_settings_rules.h"
#include "services_context.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::management;

namespace {

using Row = std::optional<QVariantMap>;

// Role and status are inserted last, so they replace entries of the same name in extra. A row
// without a status has to be built by hand.
QVariantMap member(const QString& role, const QString& status = u"active"_s, QVariantMap extra = {})
{
    extra.insert(u"role"_s, role);
    extra.insert(u"status"_s, status);
    return extra;
}

// The moment handed to the age rule as the present. It is given in UTC, so it does not depend on
// the zone that initTestCase() sets later.
const QDateTime Now = QDateTime(QDate(2026, 3, 12), QTime(12, 0), Qt::UTC);

QString ago(qint64 seconds)
{
    return Now.addSecs(-seconds).toString(Qt::ISODateWithMs);
}

constexpr qint64 Hour = 60 * 60;
constexpr qint64 Day = 24 * Hour;

} // namespace

// The settings page's rules on plain values: the caller's role, request ages, invite links and
// the request search.
class TestCommunitySettingsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Ages and dates are read in local time; make that UTC so the dates are fixed.
        qputenv("TZ", "UTC");
        // Makes the C library read the changed TZ; setting the variable alone need not reach a
        // zone it has already loaded.
        tzset();
    }

    // The owner column, the best active membership over the caller's ids, ties, statuses, and
    // the switches of the deciding row.
    void callerRole_data()
    {
        QTest::addColumn<QString>("ownerId");
        // ids and rowsById run side by side: one entry per id, in the same order, and an empty Row
        // where that id has no membership. allRows is the member list that the second pass
        // searches.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<Row>>("rowsById");
        QTest::addColumn<QVariantList>("allRows");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<bool>("memeAutoplay");

        const QStringList one{u"p1"_s};
        const QStringList two{u"p1"_s, u"a1"_s};
        // With no row to read, the switches keep their defaults: not muted, not a favorite, meme
        // autoplay on.
        QTest::newRow("owner column without a membership")
            << u"p1"_s << one << QList<Row>{Row()} << QVariantList() << u"owner"_s << false << false
            << true;
        // " A1 " matches the second id, a1, once trimmed and put in lower case.
        QTest::newRow("owner column names a linked id, in capitals")
            << u" A1 "_s << two << QList<Row>{Row(), Row()} << QVariantList() << u"owner"_s << false
            << false << true;
        // The role comes from the column but is_favorite from the member row, so the two results
        // can have different sources.
        QTest::newRow("owner column beats a member row, whose switches count")
            << u"p1"_s << one
            << QList<Row>{member(u"member"_s, u"active"_s, {{u"is_favorite"_s, true}})}
            << QVariantList() << u"owner"_s << false << true << true;
        // The admin row's mute must not leak in: switches are taken from the winning row, not
        // merged over the rows.
        QTest::newRow("admin and owner rows: owner, switches of the owner row")
            << u""_s << two
            << QList<Row>{member(u"admin"_s, u"active"_s, {{u"muted"_s, true}}),
                          member(u"owner"_s, u"active"_s, {{u"is_favorite"_s, true}})}
            << QVariantList() << u"owner"_s << false << true << true;
        // Muted without favorite shows that the switches came whole from p1's row.
        QTest::newRow("equal ranks: the first id wins")
            << u""_s << two
            << QList<Row>{member(u"admin"_s, u"active"_s, {{u"muted"_s, true}}),
                          member(u"admin"_s, u"active"_s, {{u"is_favorite"_s, true}})}
            << QVariantList() << u"admin"_s << true << false << true;
        QTest::newRow("role in capitals with a blank")
            << u""_s << one << QList<Row>{member(u"Admin "_s)} << QVariantList() << u"admin"_s
            << false << false << true;
        QTest::newRow("another role is itself, lower case")
            << u""_s << one << QList<Row>{member(u"Moderator"_s)} << QVariantList()
            << u"moderator"_s << false << false << true;
        // The row is given both by id and in the full list, so each pass has to check the status.
        // Its mute is ignored along with its role.
        QTest::newRow("an admin who left is a member")
            << u""_s << one << QList<Row>{member(u"admin"_s, u"left"_s, {{u"muted"_s, true}})}
            << QVariantList{member(u"admin"_s, u"left"_s, {{u"user_id"_s, u"p1"_s}})} << u"member"_s
            << false << false << true;
        QTest::newRow("a removed or banned admin is a member")
            << u""_s << two
            << QList<Row>{member(u"admin"_s, u"removed"_s), member(u"admin"_s, u"banned"_s)}
            << QVariantList() << u"member"_s << false << false << true;
        QTest::newRow("no status is not active")
            << u""_s << one << QList<Row>{QVariantMap{{u"role"_s, u"admin"_s}}} << QVariantList()
            << u"member"_s << false << false << true;
        // Level none mutes even though the muted switch itself is false.
        QTest::newRow("notification level none mutes; meme autoplay off")
            << u""_s << one
            << QList<Row>{member(u"member"_s, u"active"_s,
                                 {{u"muted"_s, false},
                                  {u"notification_level"_s, u"none"_s},
                                  {u"meme_autoplay_enabled"_s, false}})}
            << QVariantList() << u"member"_s << true << false << false;
        // Nothing is found by id, so the full list is searched with user_id trimmed and in lower
        // case: " P1" is p1. The owner row belongs to somebody else and must not raise the role.
        QTest::newRow("second pass: a row stored under another spelling")
            << u""_s << one << QList<Row>{Row()}
            << QVariantList{member(u"admin"_s, u"active"_s, {{u"user_id"_s, u" P1"_s}}),
                            member(u"owner"_s, u"active"_s, {{u"user_id"_s, u"other"_s}})}
            << u"admin"_s << false << false << true;
        // The blank role leaves the passed-in role standing, while the favorite comes from the row
        // in the full list.
        QTest::newRow("second pass: a blank role keeps the role, gives the switches")
            << u""_s << one << QList<Row>{member(u""_s)}
            << QVariantList{member(u""_s, u"active"_s,
                                   {{u"user_id"_s, u"p1"_s}, {u"is_favorite"_s, true}})}
            << u"member"_s << false << true << true;
        // Without ids even a filled owner column has nobody to match, so the passed-in role stays.
        QTest::newRow("no ids") << u"p1"_s << QStringList() << QList<Row>() << QVariantList()
                                << u"member"_s << false << false << true;
    }
    void callerRole()
    {
        QFETCH(QString, ownerId);
        QFETCH(QStringList, ids);
        QFETCH(QList<Row>, rowsById);
        QFETCH(QVariantList, allRows);
        const CallerRole resolved = resolveCallerRole(ownerId, ids, rowsById, allRows, u"member"_s);
        // QTEST compares with the current row's column of that name, so the expected values need
        // no QFETCH.
        QTEST(resolved.role, "role");
        QTEST(resolved.muted, "muted");
        QTEST(resolved.favorite, "favorite");
        QTEST(resolved.memeAutoplay, "memeAutoplay");
    }

    void requestAge_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("age");
        // 23 hours before noon on the 12th is 13:00 on the 11th. Ages count whole spans of 24
        // hours, not calendar days, so this is still today.
        QTest::newRow("23 hours, the day before") << ago(23 * Hour) << u"Today"_s;
        QTest::newRow("25 hours") << ago(25 * Hour) << u"Yesterday"_s;
        // Six whole days, the last stretch before a date is shown.
        QTest::newRow("6 days 23 hours") << ago(6 * Day + 23 * Hour) << u"6d ago"_s;
        // 12 March less seven days is 5 March, written day first and without leading zeros.
        QTest::newRow("7 days") << ago(7 * Day) << u"5/3/2026"_s;
        // 13:00 at +01:00 is 12:00 UTC on 1 March, eleven days back; the six decimals must not
        // spoil the parse.
        QTest::newRow("microseconds and an offset")
            << u"2026-03-01T13:00:00.123456+01:00"_s << u"1/3/2026"_s;
        QTest::newRow("not a time") << u"yesterday"_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void requestAge()
    {
        QFETCH(QString, createdAt);
        QTEST(formatRequestAge(createdAt, Now), "age");
    }

    // Links on any host whose path is c/<x> or community/<x>/... become the site's link for x;
    // anything else is the community's own link.
    void inviteLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("communityId");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("key");
        QTest::newRow("c on another host")
            << u"https://else.example/c/my-group"_s << u"id1"_s << u""_s << u"my-group"_s;
        QTest::newRow("community with more segments")
            << u"http://x.test/community/abc/extra?q=1#f"_s << u"id1"_s << u""_s << u"abc"_s;
        // There is no segment after c, so this is no community link, and with an empty handle the
        // id is used.
        QTest::newRow("c alone") << u"https://x.test/c"_s << u"id1"_s << u""_s << u"id1"_s;
        QTest::newRow("own link: the handle before the id")
            << u"https://x.test/invite/abc"_s << u"id1"_s << u" road "_s << u"road"_s;
        QTest::newRow("invite path")
            << u"https://x.test/invite/abc"_s << u"id1"_s << u""_s << u"id1"_s;
        QTest::newRow("encoded blank")
            << u"https://x.test/c/my%20group"_s << u"id1"_s << u""_s << u"my group"_s;
        // The encoded slash is part of one segment. Decoding before splitting the path would leave
        // only "a" as the key.
        QTest::newRow("encoded slash")
            << u"https://x.test/c/a%2Fb"_s << u"id1"_s << u""_s << u"a/b"_s;
        // An address that cannot be parsed gives the community's own link instead of an error.
        QTest::newRow("does not parse") << u"http://[bad"_s << u"id1"_s << u""_s << u"id1"_s;
        QTest::newRow("no id: the handle") << u"nothing"_s << u""_s << u" road "_s << u"road"_s;
    }
    void inviteLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, communityId);
        QFETCH(QString, slug);
        QFETCH(QString, key);
        const CommunityLinkService links{ServicesContext()};
        QCOMPARE(normalizeInviteLink(links, link, communityId, slug), links.buildCommunityUrl(key));
        // The comparison above uses the service on both sides, so this fixes what the service does
        // with a slash: it is encoded again.
        QVERIFY(links.buildCommunityUrl(u"a/b"_s).endsWith(u"/c/a%2Fb"_s));
    }

    void inviteAnswer()
    {
        const QJsonObject both{{u"invite_url"_s, u" https://a/c/x "_s},
                               {u"share_link"_s, u"https://a/c/y"_s}};
        QCOMPARE(inviteLinkFromAnswer(both), u"https://a/c/x"_s);
        // A null invite_url is passed over and share_link is used.
        const QJsonObject nullUrl{{u"invite_url"_s, QJsonValue()},
                                  {u"share_link"_s, u"https://a/c/y"_s}};
        QCOMPARE(inviteLinkFromAnswer(nullUrl), u"https://a/c/y"_s);
        // A blank link counts as none. Null and empty strings compare equal here.
        QCOMPARE(inviteLinkFromAnswer(QJsonObject{{u"invite_url"_s, u" "_s}}), QString());
        // An answer is read only when it is itself an object; one inside a list is not looked for.
        QCOMPARE(inviteLinkFromAnswer(QJsonArray{both}), QString());
        QCOMPARE(inviteLinkFromAnswer(QJsonValue()), QString());
    }

    void requestSearch()
    {
        const QVariantList requests{
            QVariantMap{{u"id"_s, u"1"_s},
                        {u"profile"_s, QVariantMap{{u"username"_s, u"Joanna"_s}}}},
            QVariantMap{{u"id"_s, u"2"_s}, {u"message"_s, u"Annual member"_s}},
            QVariantMap{{u"id"_s, u"3"_s}, {u"message"_s, u"hello"_s}},
        };
        const auto ids = [](const QVariantList& rows) {
            QStringList out;
            for (const QVariant& row : rows)
                out.append(row.toMap().value(u"id"_s).toString());
            return out;
        };
        // The search is trimmed and ignores case, and it matches inside a word: "ann" is in Joanna
        // as well as Annual.
        QCOMPARE(ids(filterJoinRequests(requests, u" ANN "_s)), (QStringList{u"1"_s, u"2"_s}));
        // A blank search filters nothing and keeps the order.
        QCOMPARE(ids(filterJoinRequests(requests, u"  "_s)), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    }
};

QTEST_GUILESS_MAIN(TestCommunitySettingsRules)
#include "tst_community_settings_rules.moc"
