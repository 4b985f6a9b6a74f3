#include "application.h"
#include "features/communities/community_link_service.h"
#include "features/management/community_settings_screen.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_seed.h"
#include "message_collector.h"
#include "qml_scene.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QQuickItem* shownNamed(QQuickItem* from, const QString& name)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = shownNamed(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// The community settings page against the local backend: who the caller is, what each role
// sees, reviewing join requests and saving the profile.
class TestCommunitySettingsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    std::unique_ptr<supabase::Client> m_client;
    // The owner's and the admin's sessions: join requests are read and reviewed only with one.
    std::unique_ptr<supabase::Client> m_ownerClient, m_adminClient;
    // Someone else's session: it may name the admin, but it is held to its own ids.
    std::unique_ptr<supabase::Client> m_outsiderClient;
    QString m_owner, m_admin, m_member, m_leftAdmin, m_requester, m_requesterName;
    // An admin approved through the mobile app: no session of its own.
    QString m_plainAdmin;
    QString m_community, m_request;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    // A profile whose id is the client's signed-in user, so that the session is the profile's.
    QString signedInProfile(supabase::Client& client)
    {
        const QString id = m_backend->signInNewUser(client);
        sql(u"INSERT INTO public.profiles (id, username, auth_user_id, user_id) VALUES ('%1', "
            "'%2', '%1', '%1') RETURNING id"_s.arg(id, uniqueUsername()));
        return id;
    }

    // The page as the profile sees it, through the profile's own session where it has one.
    std::unique_ptr<CommunitySettingsScreenState> open(const QString& profileId,
                                                       supabase::Client* client = nullptr)
    {
        if (!client)
            client = profileId == m_owner   ? m_ownerClient.get()
                     : profileId == m_admin ? m_adminClient.get()
                                            : m_client.get();
        auto state = std::make_unique<CommunitySettingsScreenState>();
        state->setServices(ServicesContext(client));
        state->setProperty("communityId", m_community);
        state->setProperty("communityName", u"Settings Club"_s);
        state->setProperty("profileId", profileId);
        state->start();
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_client = m_backend->makeClient();
        m_ownerClient = m_backend->makeClient();
        m_adminClient = m_backend->makeClient();
        m_outsiderClient = m_backend->makeClient();
        m_owner = signedInProfile(*m_ownerClient);
        m_admin = signedInProfile(*m_adminClient);
        signedInProfile(*m_outsiderClient);
        m_plainAdmin = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
        m_leftAdmin = m_backend->createProfileOrWarn();
        m_requester = m_backend->createProfileOrWarn(&m_requesterName);
        const QString slug = u"set-"_s + uniqueSuffix();
        m_community =
            CommunitySeed(u"Settings Club"_s)
                .owner(m_owner)
                .slug(slug)
                .closed()
                .set(u"description"_s, u"We meet"_s)
                .set(u"share_link"_s, u"https://elsewhere.test/community/%1/x"_s.arg(slug))
                .create(*m_backend);
        // A role as some old rows store it, with a capital and a trailing space.
        addMembers(*m_backend, m_community,
                   {{m_admin, u"Admin "_s},
                    {m_member},
                    {m_leftAdmin, u"admin"_s, u"left"_s},
                    {m_plainAdmin, u"admin"_s}});
        m_request = sql(u"INSERT INTO public.community_join_requests (community_id, user_id, "
                        "message, created_at) VALUES ('%1', '%2', 'Let me in', now() - interval "
                        "'25 hours') RETURNING id"_s.arg(m_community, m_requester));
        QVERIFY(!m_community.isEmpty() && !m_request.isEmpty());
    }

    void cleanupTestCase() { m_app.reset(); }

    // Owner by the owner column, admin by an active row; a member and an admin who left are
    // members. Requests reach the owner and admins only.
    void roles_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("requests");
        QTest::newRow("owner") << u"owner"_s << u"owner"_s << 1;
        QTest::newRow("admin") << u"admin"_s << u"admin"_s << 1;
        QTest::newRow("member") << u"member"_s << u"member"_s << 0;
        QTest::newRow("admin who left") << u"left"_s << u"member"_s << 0;
    }
    void roles()
    {
        QFETCH(QString, who);
        const QHash<QString, QString> ids{{u"owner"_s, m_owner},
                                          {u"admin"_s, m_admin},
                                          {u"member"_s, m_member},
                                          {u"left"_s, m_leftAdmin}};
        const auto state = open(ids.value(who));
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10000);
        QTEST(state->myRole(), "role");
        QCOMPARE(state->description(), u"We meet"_s);
        QTRY_VERIFY(!state->isLoading());
        QTEST(int(state->joinRequests().size()), "requests");
        if (state->isAdmin()) {
            const KeyedRowModel* model = state->joinRequestModel();
            QCOMPARE(model->value(0, "username").toString(), m_requesterName);
            QCOMPARE(model->value(0, "age").toString(), u"Yesterday"_s);
        }
    }

    // An admin without a session (trust mode) reads the requests it may approve, as the admin it
    // names; another person's session naming that admin reads none.
    void requestsFollowTheNamedCaller_data()
    {
        QTest::addColumn<bool>("outsider");
        QTest::addColumn<int>("requests");
        QTest::newRow("admin without a session") << false << 1;
        QTest::newRow("outsider's session naming the admin") << true << 0;
    }
    void requestsFollowTheNamedCaller()
    {
        QFETCH(bool, outsider);
        const auto state = open(m_plainAdmin, outsider ? m_outsiderClient.get() : m_client.get());
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10000);
        QTRY_VERIFY(!state->isLoading());
        QTEST(int(state->joinRequests().size()), "requests");
    }

    // A page closed while its first reads are out: their answers come back to nothing.
    void closedWhileLoading()
    {
        auto closed = open(m_member);
        closed.reset();
        // Asked after it on the same client, this page's reads answer after the closed one's.
        const auto later = open(m_member);
        QTRY_VERIFY_WITH_TIMEOUT(!later->isLoading(), 10000);
        QCOMPARE(later->myRole(), u"member"_s);
    }

    // The stored share link is rebuilt on the site's host; nothing is asked of the backend.
    void inviteLink()
    {
        const auto state = open(m_member);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10000);
        const QString link = QCoro::waitFor(state->_getOrCreateInviteLink());
        const QString slug =
            sql(u"SELECT slug FROM public.communities WHERE id = '%1'"_s.arg(m_community));
        QCOMPARE(link,
                 CommunityLinkService(ServicesContext(m_client.get())).buildCommunityUrl(slug));
    }

    // A member's review is refused by the backend and the request stays; the admin's approval
    // makes the requester a member.
    void reviewRequests()
    {
        const auto member = open(m_member);
        QTRY_VERIFY_WITH_TIMEOUT(!member->isLoading(), 10000);
        QSignalSpy memberNotices(member.get(), &CommunitySettingsScreenState::notice);
        QCoro::waitFor(member->_reviewRequest(m_request, true));
        QCOMPARE(memberNotices.value(0).value(0).toString(), u"Failed to accept request"_s);
        QCOMPARE(sql(u"SELECT status FROM public.community_join_requests WHERE id = '%1'"_s.arg(
                     m_request)),
                 u"pending"_s);

        const auto admin = open(m_admin);
        QTRY_COMPARE_WITH_TIMEOUT(admin->joinRequests().size(), 1, 10000);
        QSignalSpy notices(admin.get(), &CommunitySettingsScreenState::notice);
        QSignalSpy members(admin.get(), &CommunitySettingsScreenState::membersChanged);
        QCoro::waitFor(admin->_reviewRequest(m_request, true));
        QCOMPARE(notices.value(0).value(0).toString(), u"Join request accepted"_s);
        QCOMPARE(members.size(), 1);
        QCOMPARE(admin->joinRequestModel()->count(), 0);
        QCOMPARE(sql(u"SELECT status FROM public.community_members WHERE community_id = '%1' "
                     "AND user_id = '%2'"_s.arg(m_community, m_requester)),
                 u"active"_s);
    }

    // A picture that cannot be stored stops the save; the owner's rename is stored; a member's
    // save is refused with a message.
    void saveProfile()
    {
        const auto owner = open(m_owner);
        QTRY_VERIFY_WITH_TIMEOUT(!owner->isLoading(), 10000);
        QSignalSpy notices(owner.get(), &CommunitySettingsScreenState::notice);
        owner->setName(u"  Renamed Club "_s);
        owner->setPickedAvatarPath(u"/nonexistent/picture.png"_s);
        QCoro::waitFor(owner->_updateCommunity());
        QVERIFY2(notices.value(0).value(0).toString().startsWith(
                     u"Failed to upload the community picture: "_s),
                 qPrintable(notices.value(0).value(0).toString()));
        const QString stored =
            u"SELECT name || '|' || coalesce(description, '') FROM public.communities "
            "WHERE id = '%1'"_s.arg(m_community);
        QCOMPARE(sql(stored), u"Settings Club|We meet"_s);

        owner->setPickedAvatarPath(QString());
        owner->setDescription(QString());
        QSignalSpy finished(owner.get(), &CommunitySettingsScreenState::saveFinished);
        QCoro::waitFor(owner->_updateCommunity());
        QCOMPARE(notices.last().value(0).toString(), u"Community updated successfully"_s);
        QCOMPARE(finished.value(0).value(0).toBool(), true);
        QCOMPARE(sql(stored), u"Renamed Club|"_s);
        // A description of several lines keeps its line breaks and inner blanks.
        owner->setDescription(u"Line one\n  line two\n"_s);
        QCoro::waitFor(owner->_updateCommunity());
        QCOMPARE(sql(u"SELECT replace(description, E'\\n', '~') FROM public.communities "
                     "WHERE id = '%1'"_s.arg(m_community)),
                 u"Line one~  line two"_s);
        owner->setDescription(QString());
        QCoro::waitFor(owner->_updateCommunity());

        // A changed picture gets a new address, so that what shows the old one loads it anew.
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"club.png"_s);
        const auto storedAvatar = [&](const QColor& colour) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(colour);
            image.save(picture);
            owner->setPickedAvatarPath(picture);
            QCoro::waitFor(owner->_updateCommunity());
            return sql(
                u"SELECT avatar_url FROM public.communities WHERE id = '%1'"_s.arg(m_community));
        };
        const QString first = storedAvatar(Qt::red);
        QTest::qWait(5); // another millisecond
        const QString second = storedAvatar(Qt::blue);
        QVERIFY2(first.contains(u"/community_avatars/"_s + m_community + u".png?v="_s),
                 qPrintable(first));
        QVERIFY(second != first);
        owner->setPickedAvatarPath(QString());

        const auto member = open(m_member);
        QTRY_VERIFY_WITH_TIMEOUT(!member->isLoading(), 10000);
        QSignalSpy memberNotices(member.get(), &CommunitySettingsScreenState::notice);
        member->setName(u"Taken over"_s);
        QCoro::waitFor(member->_updateCommunity());
        QVERIFY(memberNotices.value(0).value(0).toString().startsWith(
            u"Failed to update community: "_s));
        QCOMPARE(sql(stored), u"Renamed Club|"_s);
    }

    // The page as each role sees it, narrow and wide: Save and the request area for the owner
    // and admins only; every control named.
    void pagePerRole_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("admin");
        QTest::newRow("owner") << u"owner"_s << true;
        QTest::newRow("admin") << u"admin"_s << true;
        QTest::newRow("member") << u"member"_s << false;
    }
    void pagePerRole()
    {
        QFETCH(QString, who);
        QFETCH(bool, admin);
        const QString profile = who == "owner"_L1   ? m_owner
                                : who == "admin"_L1 ? m_admin
                                                    : m_member;
        sql(u"INSERT INTO public.community_join_requests (community_id, user_id, message) "
            "SELECT '%1', '%2', 'Again' WHERE NOT EXISTS (SELECT 1 FROM "
            "public.community_join_requests WHERE community_id = '%1' AND status = 'pending')"_s
                .arg(m_community, m_backend->createProfileOrWarn()));
        // The program signed in as the profile's login: requests are read only with a session.
        supabase::Client& appClient = *m_app->app().backend();
        const QString login = m_backend->signInNewUser(appClient);
        QVERIFY(!login.isEmpty());
        sql(u"INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id) "
            "VALUES ('%1', '%2', 'install-%2') RETURNING id"_s.arg(profile, login));
        const auto signOut = qScopeGuard(
            [&] { (void)QCoro::waitFor(appClient.auth().signOut(supabase::SignOutScope::Local)); });
        for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
            MessageCollector warnings(QtWarningMsg);
            QmlScene scene(routeScene(u"features/management/CommunitySettingsScreen.qml"_s,
                                      u"{communityId: '%1', communityName: 'Settings Club', "
                                      "profileId: '%2'}"_s.arg(m_community, profile)),
                           size, &warnings);
            QQuickItem* root = scene.root();
            QTRY_VERIFY_WITH_TIMEOUT(shownNamed(root, u"inviteLinkRow"_s), 10000);
            // The loaded name shows from its start.
            QQuickItem* name = shownNamed(root, u"communityNameField"_s);
            QTRY_VERIFY(!name->property("text").toString().isEmpty());
            QCOMPARE(name->property("cursorPosition").toInt(), 0);
            if (admin) {
                QTRY_VERIFY_WITH_TIMEOUT(shownNamed(root, u"settingsSaveButton"_s), 10000);
                QTRY_VERIFY_WITH_TIMEOUT(shownNamed(root, u"approveRequest"_s), 10000);
                QVERIFY(shownNamed(root, u"communityNameField"_s)->isEnabled());
            } else {
                // The role is known once the page has loaded (the member's page shows no
                // loading sign): checked then.
                auto* state = root->findChild<CommunitySettingsScreenState*>();
                QVERIFY(state);
                QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10000);
                QVERIFY(!shownNamed(root, u"settingsSaveButton"_s));
                QVERIFY(!shownNamed(root, u"approveRequest"_s));
                QVERIFY(!shownNamed(root, u"noPendingRequests"_s));
                QVERIFY(!shownNamed(root, u"communityNameField"_s)->isEnabled());
            }
            scene.shoot(u"community-settings-"_s + who);

            // The options drawer offers the channel entries only to who may use them.
            QQuickItem* overlay = scene.window().contentItem();
            scene.click(shownNamed(root, u"optionsAction"_s));
            QTRY_VERIFY_WITH_TIMEOUT(shownNamed(overlay, u"optionFavorite"_s), 10000);
            for (const auto* entry :
                 {"optionRenameMembers", "optionDisappearing", "optionLock", "optionPermissions"})
                QVERIFY2(bool(shownNamed(overlay, QString::fromLatin1(entry))) == admin, entry);
            QTest::keyClick(&scene.window(), Qt::Key_Escape);
            QTRY_VERIFY(!shownNamed(overlay, u"optionFavorite"_s));

            // The invite row opens the invite sheet, and its QR option the code.
            scene.click(shownNamed(root, u"inviteLinkRow"_s));
            QQuickItem* qr = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (qr = shownNamed(scene.window().contentItem(), u"qrInviteOption"_s)), 10000);
            QTRY_VERIFY(qr->property("opacity").toReal() == 1.0);
            scene.click(qr);
            QQuickItem* code = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (code = shownNamed(scene.window().contentItem(), u"communityQrCode"_s)), 10000);
            QVERIFY(code->property("moduleCount").toInt() > 0);
            QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
        }
    }

    // The Community Lite row: this desktop has no home screen, so adding says so and a refresh
    // finds no shortcut.
    void communityLite()
    {
        QmlScene scene(routeScene(u"features/management/CommunitySettingsScreen.qml"_s,
                                  u"{communityId: '%1', communityName: 'Settings Club', "
                                  "profileId: '%2'}"_s.arg(m_community, m_member)),
                       QSize(1280, 800));
        QQuickItem* root = scene.root();
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = shownNamed(root, u"communityLiteRow"_s)), 10000);
        auto* list = shownNamed(root, u"settingsList"_s);
        list->setProperty(
            "contentY",
            row->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y() -
                100);
        const auto snackText = [&] {
            QQuickItem* text = shownNamed(scene.window().contentItem(), u"snackBarText"_s);
            return text ? text->property("text").toString() : QString();
        };
        scene.click(shownNamed(row, u"communityLiteAdd"_s));
        QTRY_COMPARE(snackText(), u"Home screen shortcut is not available"_s);
        scene.click(shownNamed(row, u"communityLiteRefresh"_s));
        QTRY_COMPARE(snackText(), u"Shortcut not present"_s);
        QVERIFY(shownNamed(row, u"communityLiteAdd"_s));
    }
};

QTEST_MAIN(TestCommunitySettingsLive)
#include "tst_community_settings_live.moc"
