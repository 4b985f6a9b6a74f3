/*
 * Tests the rules behind the member list as plain functions over variant maps, with no scene or
 * server. One group merges stored rows with the owner, profiles and partner marks into the rows to
 * show; others derive names, labels and icons from such a row. The rest decide, from a row and a
 * viewer, which actions are offered, whether the row is the viewer's own and which ids leave.
 * Small helpers build the input rows and pull single columns out of the result.
 */
#include "features/management/member_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::members;

namespace {

// A fixed UTC time, passed into the merge, makes the join time of the synthetic owner row an
// exact, repeatable string.
const QDateTime Now = QDateTime({2026, 5, 1}, {9, 30}, Qt::UTC);

// Builds a stored row. Without a username the `profile` key is left out altogether, not set to an
// empty map, so tests can tell a missing profile from a filled one.
QVariantMap row(const QString& userId, const QVariant& role, const QString& username = {})
{
    QVariantMap member{
        {u"id"_s, QString(u"m-"_s + userId)}, {u"user_id"_s, userId}, {u"role"_s, role}};
    if (!username.isEmpty())
        member.insert(u"profile"_s, QVariantMap{{u"id"_s, userId}, {u"username"_s, username}});
    return member;
}

QStringList column(const QVariantList& members, const QString& key)
{
    // A row without the key yields an empty string, so positions in the result still match
    // positions in the list.
    QStringList values;
    for (const QVariant& member : members)
        values.append(member.toMap().value(key).toString());
    return values;
}

} // namespace

class TestMemberRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The owner is shown first as "owner" whether or not a row names them; any other "owner"
    // row reads as an admin; other roles keep their case; profiles and partner marks join.
    void mergeMembers_data()
    {
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QString>("ownerId");
        QTest::addColumn<QStringList>("userIds");
        QTest::addColumn<QStringList>("roles");

        QTest::newRow("owner without a row goes first")
            << QVariantList{row(u"a"_s, u"member"_s), row(u"b"_s, u"admin"_s)} << u"own"_s
            << QStringList{u"own"_s, u"a"_s, u"b"_s}
            << QStringList{u"owner"_s, u"member"_s, u"admin"_s};
        QTest::newRow("owner's own row keeps its place and becomes owner")
            << QVariantList{row(u"a"_s, u"member"_s), row(u"own"_s, u"member"_s)} << u"own"_s
            << QStringList{u"a"_s, u"own"_s} << QStringList{u"member"_s, u"owner"_s};
        // The check for a stray owner ignores case, so "OWNER" becomes "admin", while "Admin" is
        // not touched.
        QTest::newRow("another owner row reads as admin, Admin keeps its case")
            << QVariantList{row(u"x"_s, u"OWNER"_s), row(u"y"_s, u"Admin"_s)} << u"own"_s
            << QStringList{u"own"_s, u"x"_s, u"y"_s}
            << QStringList{u"owner"_s, u"admin"_s, u"Admin"_s};
        // With an empty owner id there is nobody to put first, yet the row's own claim to be owner
        // is still lowered to admin.
        QTest::newRow("no owner known: no synthetic row")
            << QVariantList{row(u"a"_s, u"owner"_s)} << QString() << QStringList{u"a"_s}
            << QStringList{u"admin"_s};
        // The search for the owner's row is case-sensitive, so "OWN" does not count and a
        // synthetic "own" row is added. The role check ignores case, so both rows end up as owner.
        QTest::newRow("an owner id differing in case is matched for the role, not the row")
            << QVariantList{row(u"OWN"_s, u"member"_s)} << u"own"_s
            << QStringList{u"own"_s, u"OWN"_s} << QStringList{u"owner"_s, u"owner"_s};
    }

    void mergeMembers()
    {
        QFETCH(QVariantList, rows);
        QFETCH(QString, ownerId);
        QFETCH(QStringList, userIds);
        QFETCH(QStringList, roles);
        // The `members::` prefix is required: inside this class the bare name means the test
        // method, which hides the function.
        const QVariantList merged = members::mergeMembers(rows, ownerId, {}, {}, Now);
        QCOMPARE(column(merged, u"user_id"_s), userIds);
        QCOMPARE(column(merged, u"role"_s), roles);
    }

    void syntheticOwnerRowAndEnrichment()
    {
        const QVariantMap ownerProfile{{u"id"_s, u"own"_s}, {u"username"_s, u"olga"_s}};
        // " P1 " has spaces and a capital on purpose, to be matched against the partner id "p1".
        // The second row has neither a profile nor a partner mark.
        const QVariantList merged = members::mergeMembers(
            {row(u" P1 "_s, u"member"_s, u"pat"_s), row(u"p2"_s, u"member"_s)}, u"own"_s,
            ownerProfile, {u"p1"_s, u"own"_s}, Now);
        QCOMPARE(merged.size(), 3);
        const QVariantMap owner = merged.at(0).toMap();
        QCOMPARE(owner.value(u"status"_s).toString(), u"active"_s);
        QCOMPARE(owner.value(u"joined_at"_s).toString(), u"2026-05-01T09:30:00.000Z"_s);
        QVERIFY(!owner.contains(u"id"_s)); // never a stored row
        QCOMPARE(tileName(owner), u"olga"_s);
        QVERIFY(owner.value(u"is_verified_partner"_s).toBool());
        // The partner set is matched trimmed and lower-cased.
        QVERIFY(merged.at(1).toMap().value(u"is_verified_partner"_s).toBool());
        const QVariantMap bare = merged.at(2).toMap();
        QVERIFY(!bare.contains(u"profile"_s));
        QVERIFY(!bare.value(u"is_verified_partner"_s).toBool());
        // Without a username the tile falls back to "User", and the initial follows from that.
        QCOMPARE(tileName(bare), u"User"_s);
        QCOMPARE(initialOf(tileName(bare)), u"U"_s);
    }

    void namesAndChips()
    {
        QVariantMap member = row(u"a"_s, QVariant(), u"ann"_s);
        // `displayName` prefers the trimmed nickname, whereas `tileName` skips it and uses the
        // username. A blank nickname counts as none, and an invalid role reads as a plain member.
        member.insert(u"nickname"_s, u"  Annie  "_s);
        QCOMPARE(displayName(member), u"Annie"_s);
        QCOMPARE(tileName(member), u"ann"_s);
        QCOMPARE(roleLabel(member), u"MEMBER"_s);
        QCOMPARE(roleIcon(member), u"person"_s);
        member.insert(u"nickname"_s, u"   "_s);
        QCOMPARE(displayName(member), u"ann"_s);
        // The icon needs the exact lower-case role, so "Admin" gets the plain person, while the
        // label merely upper-cases whatever is there.
        QCOMPARE(roleIcon(row(u"b"_s, u"Admin"_s)), u"person"_s);
        QCOMPARE(roleLabel(row(u"b"_s, u"Admin"_s)), u"ADMIN"_s);
        QCOMPARE(roleIcon(row(u"b"_s, u"admin"_s)), u"shield"_s);
        QCOMPARE(roleIcon(row(u"b"_s, u"owner"_s)), u"star"_s);
    }

    // What the member sheet offers: by the viewer's role, the row's role, and whether the row
    // is the viewer's acting id (a linked id shows "You" in the list but is another member).
    void sheetActions_data()
    {
        QTest::addColumn<QString>("viewerRole");
        QTest::addColumn<QString>("rowUser");
        QTest::addColumn<QVariant>("rowRole");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QStringList>("actions");

        const QStringList editing{u"rename"_s, u"mute"_s, u"kick"_s};
        QTest::newRow("owner on a member") << u"owner"_s << u"x"_s << QVariant(u"member"_s) << false
                                           << (QStringList{u"makeAdmin"_s} + editing);
        QTest::newRow("owner on an admin") << u"owner"_s << u"x"_s << QVariant(u"admin"_s) << false
                                           << (QStringList{u"removeAdmin"_s} + editing);
        // Roles are compared exactly here too, so "Admin" is offered "makeAdmin". Being muted
        // swaps "mute" for "unmute" in the same place; the order of actions is part of the check.
        QTest::newRow("owner on a muted Admin (a member)")
            << u"owner"_s << u"x"_s << QVariant(u"Admin"_s) << true
            << QStringList{u"makeAdmin"_s, u"rename"_s, u"unmute"_s, u"kick"_s};
        QTest::newRow("owner on the owner row")
            << u"owner"_s << u"x"_s << QVariant(u"owner"_s) << false << QStringList{};
        // The owner gets no "exit" on their own row, unlike an admin or a member.
        QTest::newRow("owner on own row")
            << u"owner"_s << u"me"_s << QVariant(u"owner"_s) << false << QStringList{};
        QTest::newRow("admin on a member")
            << u"admin"_s << u"x"_s << QVariant(u"member"_s) << false << editing;
        QTest::newRow("admin on another admin")
            << u"admin"_s << u"x"_s << QVariant(u"admin"_s) << false << editing;
        QTest::newRow("admin on a row without a role")
            << u"admin"_s << u"x"_s << QVariant() << false << editing;
        QTest::newRow("admin on own row")
            << u"admin"_s << u"me"_s << QVariant(u"admin"_s) << false << QStringList{u"exit"_s};
        QTest::newRow("admin on a linked id's row")
            << u"admin"_s << u"linked"_s << QVariant(u"member"_s) << false << editing;
        QTest::newRow("member on another")
            << u"member"_s << u"x"_s << QVariant(u"member"_s) << false << QStringList{};
        // The row's user id is trimmed and lower-cased before it is compared with the viewer's.
        QTest::newRow("member on own row")
            << u"member"_s << u" ME "_s << QVariant(u"member"_s) << false << QStringList{u"exit"_s};
        QTest::newRow("moderator is no admin")
            << u"moderator"_s << u"x"_s << QVariant(u"member"_s) << false << QStringList{};
    }

    void sheetActions()
    {
        QFETCH(QString, viewerRole);
        QFETCH(QString, rowUser);
        QFETCH(QVariant, rowRole);
        QFETCH(bool, muted);
        QFETCH(QStringList, actions);
        // The acting id is "Me" and "linked" is a further id of the same viewer; only the acting
        // id makes a row count as the viewer's own for the sheet.
        const Viewer viewer{viewerRole, u"Me"_s, {u"me"_s, u"linked"_s}};
        QVariantMap member = row(rowUser, rowRole);
        member.insert(u"muted"_s, muted);
        QCOMPARE(members::sheetActions(member, viewer), actions);
    }

    void selfTests()
    {
        const Viewer viewer{u"member"_s, u" Me "_s, {u"me"_s, u"linked"_s}};
        // The wide test accepts any of the viewer's ids, the narrow one only the acting id; both
        // ignore case.
        QVERIFY(isSelfWide(row(u"LINKED"_s, u"member"_s), viewer));
        QVERIFY(!isSelfNarrow(row(u"LINKED"_s, u"member"_s), viewer));
        QVERIFY(isSelfNarrow(row(u"me"_s, u"member"_s), viewer));
        // Two empty ids must not count as a match, or a row without a user would appear to be the
        // viewer.
        QVERIFY(!isSelfWide(row(QString(), u"member"_s), Viewer{u"member"_s, QString(), {}}));
    }

    void leavingIds()
    {
        // The acting id comes first, trimmed but with its case kept. "p1" differs from "P1" in
        // case and so stays as a separate entry, while the blank id is dropped.
        QCOMPARE(members::leavingIds(Viewer{u"member"_s, u" P1 "_s, {u"p1"_s, u"auth"_s, u" "_s}}),
                 (QStringList{u"P1"_s, u"p1"_s, u"auth"_s}));
        // An exact repeat of the acting id is listed once.
        QCOMPARE(members::leavingIds(Viewer{u"member"_s, u"a"_s, {u"a"_s}}), QStringList{u"a"_s});
        QVERIFY(members::leavingIds(Viewer{}).isEmpty());
    }
};

// The rules need no window, so this runs on a core application without a display.
QTEST_GUILESS_MAIN(TestMemberRules)
#include "tst_member_rules.moc"
