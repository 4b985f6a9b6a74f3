/*
 * Checks the rules that decide whether a person may write in a community chat, and which ids count
 * as that person. The helpers build a community row and a member row that together permit sending,
 * and each table case overrides just the columns it is about. The outcomes slot feeds a case to
 * decideSendPermission, then passes the result to blockedFace to see what the user would be shown.
 * A second test follows the diagnostics and remembered state over several runs on one input
 * object. The last one chains ownIdentityIds and expandIdentityIds, whose output has the form of
 * the identityIds used by the decision.
 */
#include "features/chat/composer/send_permission.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;

namespace {

// The person is known as the profile "p1" and the linked account "a1".
const QStringList Ids{u"p1"_s, u"a1"_s};

// The defaults describe an open chat owned by somebody else with empty settings, so nothing in the
// row itself grants or blocks anything.
QVariantMap community(QVariantMap columns = {})
{
    QVariantMap row{{u"id"_s, u"c1"_s},
                    {u"owner_id"_s, u"someone"_s},
                    {u"chat_enabled"_s, true},
                    {u"settings"_s, QVariantMap{}}};
    // insert replaces an existing key, so the overrides win over the defaults, and columns missing
    // from the defaults, such as admin_ids, are added.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The user id fills both user_id and the joined profile's id. A case that must tell these two
// apart overrides "profile".
QVariantMap member(const QString& userId, QVariantMap columns = {})
{
    // The explicit QString matters where + is set to yield a string builder expression, which a
    // QVariant cannot hold.
    QVariantMap row{{u"id"_s, QString(u"row-"_s + userId)},
                    {u"user_id"_s, userId},
                    {u"role"_s, u"member"_s},
                    {u"status"_s, u"active"_s},
                    {u"muted"_s, false},
                    {u"notification_level"_s, QVariant()},
                    {u"profile"_s, QVariantMap{{u"id"_s, userId}}}};
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Expected for several different causes: chat switched off, no member row, a status that is not
// active, or members not allowed to send.
const QString Disabled = u"Community chat is currently disabled for new messages."_s;

} // namespace

class TstSendPermission : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Values are streamed in the order in which the columns are added, so a new column needs a
    // value at the same place in each row.
    void outcomes_data()
    {
        QTest::addColumn<QString>("me");
        QTest::addColumn<QVariant>("communityRow"); // invalid: could not be read
        QTest::addColumn<QList<QVariantMap>>("members");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<bool>("canDrops");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("onlyAdmins");
        QTest::addColumn<QString>("role");
        // The blocked face: its explanation for the lock face, else its title; "" when allowed.
        QTest::addColumn<QString>("face");

        // Kept as int so that the table needs no metatype for the enum; a mismatch is then
        // reported as two numbers.
        const int notSignedIn = int(SendOutcome::NotSignedIn);
        const int privileged = int(SendOutcome::Privileged);
        const int ordinary = int(SendOutcome::Member);
        const int failure = int(SendOutcome::Failure);
        const QList<QVariantMap> active{member(u"p1"_s)};
        const QVariantMap adminOnly{{u"only_admins_can_send"_s, true}};

        // The missing identity outranks an open community and an active member row.
        QTest::newRow("not signed in")
            << QString() << QVariant(community()) << active << notSignedIn << false << false
            << false << false << false << u"member"_s << u"Sign in to send messages"_s;
        // The invalid variant leaves the community unset in outcomes(), which must give Failure
        // with a request to retry, not a plain refusal.
        QTest::newRow("community unreadable")
            << u"p1"_s << QVariant() << active << failure << false << false << false << false
            << false << u"member"_s << u"Could not check your permission. Try again."_s;
        QTest::newRow("active member")
            << u"p1"_s << QVariant(community()) << active << ordinary << true << true << false
            << false << false << u"member"_s << QString();
        // Settings may arrive as JSON text instead of a map and must have the same effect. The
        // member stays Member in outcome but may not send.
        QTest::newRow("settings as json text, admins only")
            << u"p1"_s
            << QVariant(community({{u"settings"_s, u"{\"only_admins_can_send\":true}"_s}}))
            << active << ordinary << false << false << false << false << true << u"member"_s
            << u"Only admins can send messages"_s;
        // Text that does not parse counts as no settings, so sending stays allowed. The drop
        // switch is then taken from the column of the row itself.
        QTest::newRow("undecodable settings; drops by the row's switch")
            << u"p1"_s
            << QVariant(community(
                   {{u"settings"_s, u"{only_admins"_s}, {u"members_can_send_drops"_s, false}}))
            << active << ordinary << true << false << false << false << false << u"member"_s
            << QString();
        // Valid JSON that is not an object is ignored as well: the flag inside the array must not
        // take effect.
        QTest::newRow("settings as a json array")
            << u"p1"_s
            << QVariant(community({{u"settings"_s, u"[{\"only_admins_can_send\":true}]"_s}}))
            << active << ordinary << true << true << false << false << false << u"member"_s
            << QString();
        // A null switch means enabled, so chat closes on a definite false and not on a missing
        // value.
        QTest::newRow("chat_enabled missing")
            << u"p1"_s << QVariant(community({{u"chat_enabled"_s, QVariant()}})) << active
            << ordinary << true << true << false << false << false << u"member"_s << QString();
        QTest::newRow("chat_enabled TRUE text")
            << u"p1"_s << QVariant(community({{u"chat_enabled"_s, u"TRUE"_s}})) << active
            << ordinary << true << true << false << false << false << u"member"_s << QString();
        // Switch text is trimmed and compared without case: " False " reads as false, just as
        // "TRUE" above reads as true.
        QTest::newRow("chat_enabled False text with spaces")
            << u"p1"_s << QVariant(community({{u"chat_enabled"_s, u" False "_s}})) << active
            << ordinary << false << false << false << false << false << u"member"_s << Disabled;
        // The list is decoded from text and "P1" matches p1 despite its case. Being listed lifts
        // the admins-only block, but the role stays "member".
        QTest::newRow("listed admin by json text, admins only")
            << u"p1"_s
            << QVariant(community({{u"settings"_s, adminOnly}, {u"admin_ids"_s, u"[\"P1\"]"_s}}))
            << active << privileged << true << true << false << false << true << u"member"_s
            << QString();
        // The list is also looked up inside settings. "x , A1 ,y" splits into x, A1 and y, and A1
        // matches the linked account a1, not the profile.
        QTest::newRow("listed admin by comma text in settings")
            << u"p1"_s
            << QVariant(community({{u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, true},
                                                               {u"admin_ids"_s, u"x , A1 ,y"_s}}}}))
            << active << privileged << true << true << false << false << true << u"member"_s
            << QString();
        QTest::newRow("listed admin by the bare id")
            << u"p1"_s
            << QVariant(community({{u"settings"_s, adminOnly}, {u"admin_ids"_s, u"p1"_s}}))
            << active << privileged << true << true << false << false << true << u"member"_s
            << QString();
        // An object is not a list, so having p1 as a key grants nothing and the admins-only rule
        // still blocks.
        QTest::newRow("admin ids as a json object never list")
            << u"p1"_s
            << QVariant(community({{u"settings"_s, adminOnly}, {u"admin_ids"_s, u"{\"p1\":1}"_s}}))
            << active << ordinary << false << false << false << false << true << u"member"_s
            << u"Only admins can send messages"_s;
        // " P1 " is trimmed and lowercased before the comparison. Ownership outweighs the member
        // row: its status "left" neither blocks sending nor sets the left flag.
        QTest::newRow("owner whose member row left")
            << u"p1"_s << QVariant(community({{u"owner_id"_s, u" P1 "_s}}))
            << QList{member(u"p1"_s, {{u"status"_s, u"left"_s}})} << privileged << true << true
            << false << false << false << u"owner"_s << QString();
        // A match on creator_id makes an owner even though owner_id names somebody else. A
        // disabled chat still blocks, so being privileged does not override that switch.
        QTest::newRow("owner by creator_id, chat disabled")
            << u"p1"_s
            << QVariant(community({{u"creator_id"_s, u"a1"_s}, {u"chat_enabled"_s, false}}))
            << active << privileged << false << false << false << false << false << u"owner"_s
            << Disabled;
        // p1 is a plain member and a1 an admin. The higher role is used although p1 comes first in
        // both lists, and " Admin " is normalised to "admin".
        QTest::newRow("the admin row of two linked ids wins")
            << u"p1"_s << QVariant(community({{u"settings"_s, adminOnly}}))
            << QList{member(u"p1"_s), member(u"a1"_s, {{u"role"_s, u" Admin "_s}})} << privileged
            << true << true << false << false << true << u"admin"_s << QString();
        // The rows come as a1, p1, but the ids are p1, a1. With equal roles the id order decides,
        // so the p1 row with status "left" counts and the active a1 row does not.
        QTest::newRow("equal roles: the id found first wins")
            << u"p1"_s << QVariant(community())
            << QList{member(u"a1"_s), member(u"p1"_s, {{u"status"_s, u"left"_s}})} << ordinary
            << false << false << false << true << false << u"member"_s
            << u"You left this community"_s;
        QTest::newRow("no member row")
            << u"p1"_s << QVariant(community()) << QList<QVariantMap>{} << ordinary << false
            << false << false << false << false << u"member"_s << Disabled;
        // The level "none" counts as muted by an admin even though the muted column is false.
        QTest::newRow("silenced notifications")
            << u"p1"_s << QVariant(community())
            << QList{member(u"p1"_s, {{u"notification_level"_s, u"none"_s}})} << ordinary << false
            << false << true << false << false << u"member"_s << u"Muted by admin"_s;
        // Both flags are reported, but the face can show one cause, and leaving comes before
        // muting.
        QTest::newRow("left and muted shows left")
            << u"p1"_s << QVariant(community())
            << QList{member(u"p1"_s, {{u"status"_s, u"left"_s}, {u"muted"_s, true}})} << ordinary
            << false << false << true << true << false << u"member"_s
            << u"You left this community"_s;
        // Blocks like "left", but without the left flag, so the general explanation appears
        // instead of the title about leaving.
        QTest::newRow("removed is not left")
            << u"p1"_s << QVariant(community())
            << QList{member(u"p1"_s, {{u"status"_s, u"removed"_s}})} << ordinary << false << false
            << false << false << false << u"member"_s << Disabled;
        // Status is compared without trimming, unlike the roles and switches above. Case is
        // ignored, as the next case shows.
        QTest::newRow("status with a space is not active")
            << u"p1"_s << QVariant(community())
            << QList{member(u"p1"_s, {{u"status"_s, u" active"_s}})} << ordinary << false << false
            << false << false << false << u"member"_s << Disabled;
        QTest::newRow("status in capitals is active")
            << u"p1"_s << QVariant(community())
            << QList{member(u"p1"_s, {{u"status"_s, u"ACTIVE"_s}})} << ordinary << true << true
            << false << false << false << u"member"_s << QString();
        QTest::newRow("no status is active")
            << u"p1"_s << QVariant(community())
            << QList{member(u"p1"_s, {{u"status"_s, QVariant()}})} << ordinary << true << true
            << false << false << false << u"member"_s << QString();
        // The text "true" does count for this switch. An admin may send drops although the switch
        // for members is off.
        QTest::newRow("admin in an admin-only community, drops switched off")
            << u"p1"_s
            << QVariant(
                   community({{u"settings"_s, QVariantMap{{u"only_admins_can_send"_s, u"true"_s},
                                                          {u"members_can_send_drops"_s, false}}}}))
            << QList{member(u"p1"_s, {{u"role"_s, u"admin"_s}})} << privileged << true << true
            << false << false << true << u"admin"_s << QString();
        // Unlike an owner, a listed admin loses the privilege on leaving: the outcome falls back
        // to Member and sending is blocked.
        QTest::newRow("listed admin who left")
            << u"p1"_s << QVariant(community({{u"admin_ids"_s, QVariantList{u"p1"_s}}}))
            << QList{member(u"p1"_s, {{u"status"_s, u"left"_s}})} << ordinary << false << false
            << false << true << false << u"member"_s << u"You left this community"_s;
        // For messages the text "false" is honoured, in contrast to the drop switch in the next
        // case.
        QTest::newRow("members may not send")
            << u"p1"_s
            << QVariant(community(
                   {{u"settings"_s, QVariantMap{{u"members_can_send_messages"_s, u"false"_s}}}}))
            << active << ordinary << false << false << false << false << false << u"member"_s
            << Disabled;
        // Drops are switched off by a real boolean false; the text leaves them allowed.
        QTest::newRow("drop switch as text does not count")
            << u"p1"_s
            << QVariant(community(
                   {{u"settings"_s, QVariantMap{{u"members_can_send_drops"_s, u"false"_s}}}}))
            << active << ordinary << true << true << false << false << false << u"member"_s
            << QString();
        // Neither user_id equals p1 or a1 exactly. " P1" is found through the joined profile and
        // "A1 " through user_id, both after trimming and lowercasing, and then the admin row wins.
        QTest::newRow("scan finds a row by its joined profile")
            << u"p1"_s << QVariant(community())
            << QList{member(u"x9"_s, {{u"profile"_s, QVariantMap{{u"id"_s, u" P1"_s}}}}),
                     member(u"A1 "_s, {{u"role"_s, u"admin"_s}})}
            << privileged << true << true << false << false << false << u"admin"_s << QString();
    }
    void outcomes()
    {
        QFETCH(QString, me);
        QFETCH(QVariant, communityRow);
        QFETCH(QList<QVariantMap>, members);
        PermissionInputs inputs;
        inputs.me = me;
        // Without a signed-in person there are no ids to match either, so the two inputs stay
        // consistent.
        inputs.identityIds = me.isEmpty() ? QStringList() : Ids;
        if (communityRow.isValid())
            inputs.community = communityRow.toMap();
        // Set in each case, even when the community was read, so the last check can prove that the
        // raw error text never reaches the face.
        inputs.communityError = u"JWT expired"_s;
        inputs.memberRows = members;
        const PermissionResult result = decideSendPermission(inputs);

        QTEST(int(result.outcome), "outcome");
        QTEST(result.canSendMessages, "canSend");
        QTEST(result.canSendDrops, "canDrops");
        QTEST(result.isMutedByAdmin, "muted");
        QTEST(result.hasLeftCommunity, "left");
        QTEST(result.onlyAdminsCanSend, "onlyAdmins");
        QTEST(result.myRole, "role");
        const BlockedFace face = blockedFace(result);
        // Lock faces are told apart by their explanation, the others by their title. An allowed
        // result expects an empty text whatever blockedFace returned.
        QTEST(result.canSendMessages ? QString()
                                     : (face.icon == u"lock"_s ? face.explanation : face.title),
              "face");
        // Moderation rights follow the role, not the privileged outcome: a person who is merely
        // listed in admin_ids may send but not pin or delete.
        const bool moderator = result.myRole == u"owner"_s || result.myRole == u"admin"_s;
        QCOMPARE(result.canPin, moderator);
        QCOMPARE(result.canDelete, moderator);
        QCOMPARE(result.canModerate, moderator);
        // Reasons reach the developer log only.
        QVERIFY(!face.explanation.contains(u"Debug"_s) && !face.explanation.contains(u"JWT"_s));
    }

    // The steps share one inputs object and build on each other, so reordering them changes what
    // the later checks see.
    void diagnosticsAndSwitches()
    {
        PermissionInputs inputs;
        inputs.me = u"p1"_s;
        inputs.identityIds = Ids;
        inputs.community = community({{u"in_community_monetization_enabled"_s, true}});
        inputs.memberRows = {
            member(u"p1"_s, {{u"status"_s, u"banned"_s}, {u"meme_autoplay_enabled"_s, false}})};
        PermissionResult result = decideSendPermission(inputs);
        // membership=true means that a member row was found, not that it is active: here the row
        // exists with the status banned.
        QCOMPARE(result.diagnostic,
                 u"Debug logic: chat=true, onlyAdmins=false, membersCanSend=true, "
                 u"membership=true, status=banned, isMuted=false, isOwner=false"_s);
        QCOMPARE(result.memeAutoplayEnabled, std::optional<bool>(false));
        QCOMPARE(result.inCommunityMonetizationEnabled, std::optional<bool>(true));
        // Only the start of the line is pinned, so more fields can be appended without breaking
        // this test.
        QVERIFY(
            permissionLogLine(u"c1"_s, inputs, result)
                .startsWith(u"[CommunityPermission] community=c1 me=p1 ids={p1, a1} owner=someone "
                            u"isOwner=false role=member membershipRole=member status=banned"_s));

        inputs.memberRows.clear();
        result = decideSendPermission(inputs);
        QVERIFY(result.diagnostic.contains(u", membership=false, status=null,"_s));
        // Without a member row autoplay defaults to true, whereas the row above had switched it
        // off.
        QCOMPARE(result.memeAutoplayEnabled, std::optional<bool>(true));

        // A failed run keeps what it cannot decide.
        inputs.community.reset();
        inputs.previousRole = u"admin"_s;
        inputs.previousMutedByAdmin = true;
        result = decideSendPermission(inputs);
        QCOMPARE(result.myRole, u"admin"_s);
        QVERIFY(result.isMutedByAdmin);
        // Unset is a third state besides on and off: a run that could not decide must not pass off
        // the default as an answer.
        QVERIFY(!result.memeAutoplayEnabled.has_value());
        // The text ends after the colon because communityError was never set in this test.
        QCOMPARE(result.diagnostic, u"Permission error: "_s);

        // An admin removed while the chat is open: the rows were read and none is theirs, so
        // the remembered role goes and nothing is sent as an admin; rows that could not be read
        // keep it.
        inputs.community = community();
        inputs.memberRows = {member(u"someone"_s, {{u"role"_s, u"owner"_s}})};
        inputs.membersRead = true;
        result = decideSendPermission(inputs);
        QCOMPARE(result.myRole, u"member"_s);
        QVERIFY(!result.privileged && !result.canSendMessages && !result.memberRow);
        // previousRole still holds "admin" from the failed run above. With membersRead false, the
        // empty list proves nothing about membership, so that role returns.
        inputs.membersRead = false;
        inputs.memberRows.clear();
        QCOMPARE(decideSendPermission(inputs).myRole, u"admin"_s);
    }

    // The identity set holds the person's own ids only. The installation also saved account
    // "b" (profile pb, auth user ab), which holds the backend session while "a" is active.
    void identitySet_data()
    {
        // "linked" goes to ownIdentityIds together with me and session, while "naming" holds the
        // expansion rows applied to its result.
        QTest::addColumn<QString>("me");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QList<QVariantMap>>("linked");
        QTest::addColumn<QList<QVariantMap>>("naming");
        QTest::addColumn<QStringList>("expected");

        const auto account = [](const QString& id, const QString& profile, const QString& auth,
                                const QString& user) {
            return QVariantMap{{u"id"_s, id},
                               {u"profile_id"_s, profile},
                               {u"auth_user_id"_s, auth},
                               {u"user_id"_s, user}};
        };
        // The capitals and trailing space of "PA " check normalising: the row must match pa
        // without adding a second spelling of it.
        const QVariantMap a = account(u"ua"_s, u"PA "_s, u"aa"_s, u"xa"_s);
        const QVariantMap b = account(u"ub"_s, u"pb"_s, u"ab"_s, u"xb"_s);
        // Starting from pa, row a matches by its profile and adds aa and xa; as an expansion row
        // it then adds its own id, ua. Row b shares no id with pa, so the session ab stays out
        // even though b is among the linked rows.
        QTest::newRow("another account's session is not mine")
            << u"pa"_s << u"ab"_s << QList<QVariantMap>{a, b} << QList<QVariantMap>{a}
            << QStringList{u"pa"_s, u"aa"_s, u"xa"_s, u"ua"_s};
        // The session aa is already named by row a, so it is not listed twice. The row's own id ua
        // is missing because no expansion row is given.
        QTest::newRow("my own session, linked by a row")
            << u"pa"_s << u"aa"_s << QList<QVariantMap>{a} << QList<QVariantMap>{}
            << QStringList{u"pa"_s, u"aa"_s, u"xa"_s};
        // "PE" equals pe once lowercased, so the set keeps one entry and needs no linking row.
        QTest::newRow("e-mail account: the session is the profile")
            << u"pe"_s << u"PE"_s << QList<QVariantMap>{} << QList<QVariantMap>{}
            << QStringList{u"pe"_s};
        // The session's user comes first and row a adds its profile pa. Neither xa nor ua is
        // expected, so less is taken over here than when the profile is known.
        QTest::newRow("no profile given: the session's user and its links")
            << QString() << u"aa"_s << QList<QVariantMap>{a} << QList<QVariantMap>{}
            << QStringList{u"aa"_s, u"pa"_s};
        // The ids gathered from row a are pa, aa and xa. Row b contains none of them, and taking
        // it in would hand this person another account's rights.
        QTest::newRow("an expansion row naming none of my ids adds nothing")
            << u"pa"_s << QString() << QList<QVariantMap>{a} << QList<QVariantMap>{b}
            << QStringList{u"pa"_s, u"aa"_s, u"xa"_s};
    }

    void identitySet()
    {
        QFETCH(QString, me);
        QFETCH(QString, session);
        QFETCH(QList<QVariantMap>, linked);
        QFETCH(QList<QVariantMap>, naming);
        QFETCH(QStringList, expected);
        // QCOMPARE on the lists checks the order as well. That order matters to the decision,
        // where the id found first wins between equal roles.
        QCOMPARE(expandIdentityIds(ownIdentityIds(me, session, linked), naming), expected);
    }
};

QTEST_GUILESS_MAIN(TstSendPermission)
#include "tst_send_permission.moc"
