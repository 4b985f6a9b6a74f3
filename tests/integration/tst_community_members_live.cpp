/*
 * Exercises member management at two levels: by awaiting the coroutines of CommunityMembersState,
 * and by clicking through the QML section in a scene. Most tests follow one path: community()
 * seeds the rows, stateOf() loads one person's view and waits until it is complete, an action
 * runs, and member() reads the table directly, so what the client reports is checked against what
 * was stored. The tests share only the backend and the application, which initTestCase sets up in
 * that order. Each creates its own people and community, so none depends on what another left
 * behind.
 */
#include "application.h"
#include "features/management/community_members_state.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_seed.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "services_context.h"
#include "test_platform.h"

#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

// Returns QML in which the section is wired to one community and one person. The scene has to
// provide the name sceneServices, and the two bindings keep the Ui singleton's window size equal
// to the root item's. The arguments land inside QML string literals as they are, so they must
// contain no quotes or backslashes.
QByteArray sectionScene(const QString& communityId, const QString& profileId, const QString& role)
{
    return uR"(
Item {
    id: root
    Binding { target: Ui; property: "windowWidth"; value: root.width }
    Binding { target: Ui; property: "windowHeight"; value: root.height }
    CommunityMembersSection {
        objectName: "section"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        services: sceneServices
        communityId: "%1"
        profileId: "%2"
        myRole: "%3"
    }
}
)"_s.arg(communityId, profileId, role)
        .toUtf8();
}

} // namespace

// The member list and what people do to members, against the local backend: the owner
// promotes, mutes and kicks, a member leaves (once), a member's forged kick is refused by the
// backend, and the section's tiles, sheet and questions as a person clicks them.
class TestCommunityMembersLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    // Started on m_backend, so it has to go first; both the declaration order and
    // cleanupTestCase() see to that.
    std::unique_ptr<TestApplication> m_app;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    // A community of `owner` (who has no membership row: the list shows one anyway) with the
    // people as members.
    QString community(const Person& owner, const QList<const Person*>& members)
    {
        const QString id = CommunitySeed(u"Crew"_s).owner(owner.id).create(*m_backend);
        // An entry with only an id becomes an active plain member; a role can follow the id, as
        // the admin in renameFollowsTheNamedCaller() shows.
        for (const Person* member : members)
            addMembers(*m_backend, id, {{member->id}});
        return id;
    }

    // Reads one person's row as text. The columns argument is pasted in as an SQL expression, so
    // "role || ',' || muted" gives "member,false", and a plain "1" asks only whether the row
    // exists. "gone" comes back for a missing row, but also when the expression itself is NULL,
    // for instance a nickname never set.
    QString member(const QString& communityId, const Person& who, const QString& columns)
    {
        return sql(
            u"SELECT coalesce((SELECT (%3)::text FROM public.community_members WHERE "
            "community_id = '%1' AND user_id = '%2'), 'gone')"_s.arg(communityId, who.id, columns));
    }

    // The state of `who` in the community, loaded.
    std::unique_ptr<CommunityMembersState> stateOf(const Person& who, const QString& communityId,
                                                   const QString& role, int count)
    {
        // The role is only what the client is told and need not match the row; memberCannotKick()
        // depends on that. The ids and the role are set before start(). The count includes the
        // owner, so it is one more than the number of membership rows.
        auto state = std::make_unique<CommunityMembersState>();
        state->setServices(who.services->context());
        state->setCommunityId(communityId);
        state->setProfileId(who.id);
        state->setMyRole(role);
        state->start();
        // The QTRY macros leave the enclosing function with a bare return on failure, which does
        // not compile in a function returning a value; the lambda gives them a void one. After a
        // timeout the test is marked failed, yet the caller still receives the state.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(state->memberCount(), count, 10000); }();
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
    }

    void cleanupTestCase() { m_app.reset(); }

    void ownerPromotesMutesAndKicks()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend),
                     cat = newPerson(*m_backend);
        const QString id = community(owner, {&bob, &cat});
        // Three: the owner, Bob and Cat.
        auto state = stateOf(owner, id, u"owner"_s, 3);
        // The owner, without a row of their own, is listed first.
        QCOMPARE(state->members()->value(0, "userId").toString(), owner.id);
        QCOMPARE(state->members()->value(0, "roleLabel").toString(), u"OWNER"_s);
        // Connected after loading, so it holds only the notices of the actions below.
        QSignalSpy notices(state.get(), &CommunityMembersState::notice);

        // The leading-underscore methods return awaitable tasks, so the test knows when the
        // backend has answered and whether the action succeeded.
        QVERIFY(QCoro::waitFor(state->_setMemberRole(bob.id, u"admin"_s)));
        QCOMPARE(member(id, bob, u"role"_s), u"admin"_s);
        QCOMPARE(notices.takeFirst().at(0).toString(), u"Member promoted to admin"_s);
        // The sheet is opened by the list's row key, not by user id, so the key is looked up
        // through the row whose userId is Bob's. Without a match it stays empty and the role check
        // below fails.
        QString bobKey;
        for (int i = 0; i < state->memberCount(); ++i)
            if (state->members()->value(i, "userId").toString() == bob.id)
                bobKey = state->members()->keys().at(i);
        QCOMPARE(state->sheetFor(bobKey).value(u"roleLabel"_s), u"ADMIN"_s);

        QVERIFY(QCoro::waitFor(state->_setMemberMuted(cat.id, true)));
        QCOMPARE(member(id, cat, u"muted"_s), u"true"_s);
        // The spaces around the nickname must be gone in the table.
        QVERIFY(QCoro::waitFor(state->_saveNickname(cat.id, u"  Kit "_s)));
        QCOMPARE(member(id, cat, u"nickname"_s), u"Kit"_s);
        // Every list of the page shows the new name.
        for (KeyedRowModel* list : {state->members(), state->preview(), state->filteredMembers()}) {
            // Stops at the end of the list when Cat is missing; the check after the loop catches
            // that before the row is read.
            int row = 0;
            while (row < list->count() && list->value(row, "userId").toString() != cat.id)
                ++row;
            QVERIFY(row < list->count());
            QCOMPARE(list->value(row, "name").toString(), u"Kit"_s);
        }

        // The second argument is the name the notice uses, hence "Kit has been removed".
        QVERIFY(QCoro::waitFor(state->_removeMember(cat.id, u"Kit"_s)));
        QCOMPARE(member(id, cat, u"1"_s), u"gone"_s);
        QCOMPARE(state->memberCount(), 2);
        // The newest notice is taken because the mute and the rename may have left theirs in the
        // spy.
        QCOMPARE(notices.takeLast().at(0).toString(), u"Kit has been removed"_s);

        // The owner cannot leave: told so, and nothing asked.
        QSignalSpy asked(state.get(), &CommunityMembersState::exitConfirmationNeeded);
        // This is the entry point that asks first; _leave(), used in memberLeaves(), goes ahead
        // without a question.
        state->exitCommunity();
        QCOMPARE(notices.takeLast().at(0).toString(),
                 u"Transfer ownership before leaving the community."_s);
        QCOMPARE(asked.count(), 0);
    }

    // A member whose client believes they are an admin still cannot kick, mute or promote.
    void memberCannotKick()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend),
                     cat = newPerson(*m_backend);
        const QString id = community(owner, {&bob, &cat});
        // Bob's row says member, but his client is told admin, so the refusals have to come from
        // the backend.
        auto state = stateOf(bob, id, u"admin"_s, 3);
        QVERIFY(!QCoro::waitFor(state->_removeMember(cat.id, u"cat"_s)));
        QVERIFY(!QCoro::waitFor(state->_setMemberMuted(cat.id, true)));
        // The claim goes up to owner for the promotion, the action a mere admin's client might not
        // even attempt.
        state->setMyRole(u"owner"_s);
        QVERIFY(!QCoro::waitFor(state->_setMemberRole(cat.id, u"admin"_s)));
        // One comparison for all three attempts: the row still exists, is not muted and has not
        // been promoted.
        QCOMPARE(member(id, cat, u"role || ',' || muted"_s), u"member,false"_s);
        // Nor behind the procedures' back.
        const auto direct = awaitResult(bob.client->from(u"community_members"_s)
                                            .remove()
                                            .eq(u"community_id"_s, id)
                                            .eq(u"user_id"_s, cat.id)
                                            .execute());
        // A delete whose target the row policies hide simply matches nothing and need not be an
        // error, so the answer proves nothing either way; the row that is still there does.
        Q_UNUSED(direct);
        QCOMPARE(member(id, cat, u"status"_s), u"active"_s);
    }

    // Leaving marks the row left with the rejoin time and the backend says so in the chat once;
    // leaving again finds no active row and says that.
    void memberLeaves()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend);
        const QString id = community(owner, {&bob});
        auto state = stateOf(bob, id, u"member"_s, 2);
        QSignalSpy left(state.get(), &CommunityMembersState::leftCommunity);
        QSignalSpy notices(state.get(), &CommunityMembersState::notice);
        QVERIFY(QCoro::waitFor(state->_leave()));
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.at(0).at(0).toString(),
                 u"You left the community. You can rejoin after 10 minutes."_s);
        // 600 seconds are the 10 minutes the message promises. Leaving keeps the row, unlike a
        // kick, which deletes it.
        QCOMPARE(member(id, bob, u"status || ',' || extract(epoch FROM rejoin_after - left_at)"_s),
                 u"left,600.000000"_s);
        // min() is there only to bring the text along with the count; with a count of 1 it is that
        // single message.
        QCOMPARE(sql(u"SELECT count(*) || ',' || min(message_text) FROM public.community_messages "
                     "WHERE community_id = '%1' AND event_type = 'member_left' AND sender_id = "
                     "'%2' AND is_system_event"_s.arg(id, bob.id)),
                 u"1,%1 left the community"_s.arg(bob.username));

        QVERIFY(!QCoro::waitFor(state->_leave()));
        QCOMPARE(notices.takeLast().at(0).toString(),
                 u"Could not exit community: Exception: Could not find your active member row "
                 "to leave."_s);
        // Still 1: the failed second attempt must not announce a departure again.
        QCOMPARE(left.count(), 1);
    }

    // A rename names the member by the id as stored, case included, and counts as done only
    // when a row took the nickname: a refused procedure whose fallback write changes nothing
    // is a failure.
    void renameKeepsIdCaseAndNeedsAChangedRow()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend),
                     cat = newPerson(*m_backend);
        // Bob himself is not added; he only lends the id that is stored in capitals next.
        const QString id = community(owner, {&cat});
        // Differs from Bob's own id only in case. Any step that lowers the case would therefore
        // address Bob, who has no row here, and miss the member.
        const QString mixed = bob.id.toUpper();
        // A member row under an id stored in capitals (its own profile row, as the key asks).
        sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%2'); SELECT 1"_s.arg(
            mixed, uniqueUsername()));
        addMembers(*m_backend, id, {{mixed}});
        // Three again: the owner, Cat and the member with the capital id.
        auto state = stateOf(owner, id, u"owner"_s, 3);
        QString key;
        for (int i = 0; i < state->memberCount(); ++i)
            if (state->members()->value(i, "userId").toString() == mixed)
                key = state->members()->keys().at(i);
        QVERIFY(!key.isEmpty());
        // The id the sheet hands on must be the stored spelling, since the rename uses it to find
        // the row.
        const QVariantMap sheet = state->sheetFor(key);
        QCOMPARE(sheet.value(u"memberId"_s).toString(), mixed);
        QSignalSpy saved(state.get(), &CommunityMembersState::nicknameSaved);
        QVERIFY(QCoro::waitFor(state->_saveNickname(mixed, u" Bee "_s)));
        QCOMPARE(sql(u"SELECT nickname FROM public.community_members WHERE community_id = '%1' "
                     "AND user_id = '%2'"_s.arg(id, mixed)),
                 u"Bee"_s);
        QCOMPARE(saved.count(), 1);

        // Cat, a plain member, may not rename: the procedure refuses and the direct write
        // matches no row the policies let them change.
        auto catState = stateOf(cat, id, u"member"_s, 3);
        // A spy of its own, because Cat's view is a separate state object; a refused rename must
        // not emit the signal.
        QSignalSpy catSaved(catState.get(), &CommunityMembersState::nicknameSaved);
        QVERIFY(!QCoro::waitFor(catState->_saveNickname(mixed, u"Nope"_s)));
        // Nor does an id matching no row pass for a rename.
        QVERIFY(!QCoro::waitFor(state->_saveNickname(u"no-such-member"_s, u"Ghost"_s)));
        QCOMPARE(catSaved.count(), 0);
        // Read after both refused attempts, so the nickname from the owner's rename has survived
        // them.
        QCOMPARE(sql(u"SELECT nickname FROM public.community_members WHERE community_id = '%1' "
                     "AND user_id = '%2'"_s.arg(id, mixed)),
                 u"Bee"_s);
    }

    // An admin approved through the mobile app (no session) renames as it mutes, naming itself;
    // another person's session naming that admin renames nobody.
    void renameFollowsTheNamedCaller_data()
    {
        // The stored column is the nickname expected in the table afterwards; the empty text
        // stands for none, as the query turns NULL into it.
        QTest::addColumn<bool>("outsider");
        QTest::addColumn<QString>("stored");
        QTest::newRow("admin without a session") << false << u"Kit"_s;
        QTest::newRow("outsider's session naming the admin") << true << u""_s;
    }
    void renameFollowsTheNamedCaller()
    {
        QFETCH(bool, outsider);
        const Person owner = newPerson(*m_backend), cat = newPerson(*m_backend),
                     stranger = newPerson(*m_backend);
        // A profile without a sign-in, so no client here can hold a session for this admin.
        const QString admin = m_backend->createProfileOrWarn();
        const QString id = community(owner, {&cat});
        addMembers(*m_backend, id, {{admin, u"admin"_s}});
        auto sessionless = m_backend->makeClient();
        // Declared before the state that uses its context, so it is destroyed later.
        ServicesContextHolder noSession{ServicesContext(sessionless.get())};
        auto state = std::make_unique<CommunityMembersState>();
        // Written out instead of using stateOf(), because the services and the profile id here
        // belong to different people: the state names the admin, while the requests go out with a
        // stranger's session or with none.
        state->setServices(outsider ? stranger.services->context() : noSession.context());
        state->setCommunityId(id);
        state->setProfileId(admin);
        state->setMyRole(u"admin"_s);
        state->start();
        // The owner, Cat and the admin. The list loads in both rows of the table, so the
        // difference between them lies in the rename alone.
        QTRY_COMPARE_WITH_TIMEOUT(state->memberCount(), 3, 10000);
        QCOMPARE(QCoro::waitFor(state->_saveNickname(cat.id, u"Kit"_s)), !outsider);
        // QTEST compares with the current data row's column of that name.
        QTEST(sql(u"SELECT coalesce(nickname, '') FROM public.community_members WHERE "
                  "community_id = '%1' AND user_id = '%2'"_s.arg(id, cat.id)),
              "stored");
    }

    // A rename the backend refuses (Bob was removed meanwhile: no row takes the nickname)
    // keeps the sheet open with the typed name and says why.
    void refusedRenameSaysWhy()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend);
        const QString id = community(owner, {&bob});
        // Passed to the scene by address, so it is declared first and outlives it.
        MessageCollector warnings(QtWarningMsg);
        QmlScene scene(sectionScene(id, owner.id, u"owner"_s), {390, 844}, &warnings,
                       owner.services.get());
        QQuickItem* tile = nullptr;
        // The members load asynchronously, so the search is repeated until a visible tile carries
        // Bob's name. The assignment is part of the condition and leaves the match in tile. The
        // cast gives both returns of the lambda the same type, which its deduced return type
        // requires.
        QTRY_VERIFY_WITH_TIMEOUT((tile =
                                      [&] {
                                          for (QQuickItem* item : scene.items(u"memberTile"_s))
                                              if (item->isVisible() &&
                                                  item->property("name").toString() == bob.username)
                                                  return item;
                                          return static_cast<QQuickItem*>(nullptr);
                                      }()),
                                 10000);
        scene.click(tile);
        QQuickItem* rename = nullptr;
        QTRY_VERIFY(
            (rename = visibleBelow(scene.window().contentItem(), u"memberAction_rename"_s)));
        scene.click(rename);
        QQuickItem* field = nullptr;
        // Keys go to the window and from there to the item with focus, so typing before the field
        // has it would lose letters.
        QTRY_VERIFY((field = visibleBelow(scene.window().contentItem(), u"nicknameField"_s)) &&
                    field->hasActiveFocus());
        // Bob's row goes only now, with the sheet already open: the client still lists him, and
        // the save reaches the backend with nothing to change.
        sql(u"DELETE FROM public.community_members WHERE community_id = '%1' AND user_id = "
            "'%2'"_s.arg(id, bob.id));
        for (const char key : QByteArray("Nope"))
            QTest::keyClick(&scene.window(), key);
        // Makes sure the whole name has arrived before saving; the same text is expected to remain
        // after the refusal.
        QTRY_COMPARE(field->property("text").toString(), u"Nope"_s);
        scene.click(visibleBelow(scene.window().contentItem(), u"saveNickname"_s));
        QQuickItem* refusal = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (refusal = visibleBelow(scene.window().contentItem(), u"nicknameRefusal"_s)), 10000);
        const QString said = refusal->property("text").toString();
        // "Nickname not saved: " is 20 characters long, so a length above 22 demands a reason of
        // at least three characters after it.
        QVERIFY2(said.startsWith(u"Nickname not saved: "_s) && said.size() > 22, qPrintable(said));
        QVERIFY(scene.find<QObject>(u"renameMemberSheet"_s)->property("visible").toBool());
        QCOMPARE(field->property("text").toString(), u"Nope"_s);
        scene.shoot(u"RenameRefused"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // With no membership rows the list begins at 1, the owner. The count must reach 2 by the time
    // the call is done, with no separate reload by the test.
    void addMember()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend);
        const QString id = community(owner, {});
        auto state = stateOf(owner, id, u"owner"_s, 1);
        QSignalSpy notices(state.get(), &CommunityMembersState::notice);
        QVERIFY(QCoro::waitFor(state->_addMember(bob.id, bob.username)));
        QCOMPARE(state->memberCount(), 2);
        QCOMPARE(notices.takeLast().at(0).toString(),
                 QString(bob.username + u" added to community"_s));
    }

    // As a person uses it: the owner taps a member, "Kick member", then "Kick"; the member taps
    // their own row, "Exit community", then "Exit". Every control has a name.
    void sectionClicks()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend);
        const QString id = community(owner, {&bob});
        {
            // The inner scope closes the owner's scene before the member's is built, so each has
            // its own window and warnings.
            MessageCollector warnings(QtWarningMsg);
            QmlScene scene(sectionScene(id, owner.id, u"owner"_s), {390, 844}, &warnings,
                           owner.services.get());
            QQuickItem* tile = nullptr;
            // Named because it serves twice: first to wait until the tile appears, later to wait
            // until it is gone.
            const auto bobTile = [&] {
                for (QQuickItem* item : scene.items(u"memberTile"_s))
                    if (item->isVisible() && item->property("name").toString() == bob.username)
                        return item;
                return static_cast<QQuickItem*>(nullptr);
            };
            QTRY_VERIFY_WITH_TIMEOUT((tile = bobTile()), 10000);
            scene.click(tile);
            QQuickItem* kick = nullptr;
            QTRY_VERIFY(
                (kick = visibleBelow(scene.window().contentItem(), u"memberAction_kick"_s)));
            // Promotion is offered as well, since this is the owner's view of a plain member.
            QVERIFY(visibleBelow(scene.window().contentItem(), u"memberAction_makeAdmin"_s));
            scene.shoot(u"MemberSheet-owner"_s);
            scene.click(kick);
            QQuickItem* yes = nullptr;
            QTRY_VERIFY((yes = visibleBelow(scene.window().contentItem(), u"confirmYes"_s)));
            // The kick and exit questions share the object name confirmYes, so the label tells
            // which one is open.
            QCOMPARE(yes->property("text").toString(), u"Kick"_s);
            scene.click(yes);
            // The click returns before the backend has acted, so the table is polled. Only then is
            // the tile expected to vanish.
            QTRY_COMPARE_WITH_TIMEOUT(member(id, bob, u"1"_s), u"gone"_s, 10000);
            QTRY_VERIFY(!bobTile());
            QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        }
        // The kick deleted the row, so Bob has to join again before he can leave.
        addMembers(*m_backend, id, {{bob.id}});
        MessageCollector warnings(QtWarningMsg);
        QmlScene scene(sectionScene(id, bob.id, u"member"_s), {390, 844}, &warnings,
                       bob.services.get());
        auto* section = scene.item(u"section"_s);
        // The section is a QML item without a C++ class to point at, so its signal is named by a
        // string.
        QSignalSpy left(section, SIGNAL(leftCommunity(QString)));
        QQuickItem* own = nullptr;
        // Found by the isYou flag instead of the name, which also checks that the section
        // recognises whose view it is.
        QTRY_VERIFY_WITH_TIMEOUT((own =
                                      [&] {
                                          for (QQuickItem* item : scene.items(u"memberTile"_s))
                                              if (item->isVisible() &&
                                                  item->property("isYou").toBool())
                                                  return item;
                                          return static_cast<QQuickItem*>(nullptr);
                                      }()),
                                 10000);
        scene.click(own);
        QQuickItem* exit = nullptr;
        QTRY_VERIFY((exit = visibleBelow(scene.window().contentItem(), u"memberAction_exit"_s)));
        // The member's own sheet offers the exit but no kick.
        QVERIFY(!visibleBelow(scene.window().contentItem(), u"memberAction_kick"_s));
        scene.click(exit);
        QQuickItem* yes = nullptr;
        QTRY_VERIFY((yes = visibleBelow(scene.window().contentItem(), u"confirmYes"_s)));
        QCOMPARE(yes->property("text").toString(), u"Exit"_s);
        scene.click(yes);
        // The signal is awaited first and the row then read without polling, so the section may
        // emit it only after the backend has recorded the departure.
        QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, 10000);
        QCOMPARE(member(id, bob, u"status"_s), u"left"_s);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }
};

QTEST_MAIN(TestCommunityMembersLive)
#include "tst_community_members_live.moc"
