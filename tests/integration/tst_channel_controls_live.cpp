#include "data/chat_lookup_repository.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/management/channel_controls_state.h"
#include "features/management/community_settings_screen.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// The settings page's channel controls, lock and monetisation against the local backend: what
// is stored, what survives concurrent writes, what the chat makes of it, and what a refused
// write shows.
class TestChannelControlsLive : public QObject
{
    Q_OBJECT

private:
    // One person's settings page with its controls.
    struct Page
    {
        std::unique_ptr<CommunitySettingsScreenState> screen;
        std::unique_ptr<ChannelControlsState> controls;
        std::unique_ptr<QSignalSpy> notices;
        QString lastNotice() const
        {
            return notices->isEmpty() ? QString() : notices->last().value(0).toString();
        }
    };

    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;
    QString m_owner, m_admin, m_member;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    // A community of the owner, the admin and the member, with the given settings.
    QString community(const QString& settings = u"{}"_s)
    {
        const QString id =
            CommunitySeed(u"Controls"_s).owner(m_owner).settings(settings).create(*m_backend);
        addMembers(*m_backend, id,
                   {{m_owner, u"owner"_s}, {m_admin, u"admin"_s}, {m_member, u"member"_s}});
        return id;
    }

    Page open(const QString& communityId, const QString& profileId,
              supabase::Client* client = nullptr)
    {
        Page page;
        page.screen = std::make_unique<CommunitySettingsScreenState>();
        page.screen->setServices(ServicesContext(client ? client : m_client.get()));
        page.screen->setProperty("communityId", communityId);
        page.screen->setProperty("profileId", profileId);
        page.controls = std::make_unique<ChannelControlsState>();
        page.controls->setScreen(page.screen.get());
        page.notices =
            std::make_unique<QSignalSpy>(page.controls.get(), &ChannelControlsState::notice);
        page.screen->start();
        return page;
    }

    QString stored(const QString& communityId, const QString& expression)
    {
        return sql(
            u"SELECT %1 FROM public.communities WHERE id = '%2'"_s.arg(expression, communityId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
        m_owner = m_backend->createProfileOrWarn();
        m_admin = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
    }

    // The owner and an admin patch different keys at the same moment: both changes are stored,
    // and the lock's keys set before survive.
    void concurrentPatchesBothStick()
    {
        const QString id = community();
        sql(u"INSERT INTO app_private.community_lock_secrets (community_id, secret_hash, "
            "lock_type) VALUES ('%1', 'x', 'number')"_s.arg(id));
        Page owner = open(id, m_owner);
        Page admin = open(id, m_admin);
        QTRY_VERIFY_WITH_TIMEOUT(!owner.screen->isLoading() && !admin.screen->isLoading(), 10000);
        QVERIFY(owner.screen->isAdmin() && admin.screen->isAdmin());

        auto first = owner.controls->_toggleSetting(u"approve_new_members"_s, true);
        auto second = admin.controls->_toggleSetting(u"members_can_add_members"_s, false);
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(QCoro::waitFor(std::move(second)));
        QCOMPARE(stored(id, u"concat_ws(',', settings->>'approve_new_members', "
                            "settings->>'members_can_add_members', "
                            "app_private.lock_state(id)->>'community_lock_type')"_s),
                 u"true,false,number"_s);
        // Each page shows what the backend answered for its own write.
        QCOMPARE(admin.controls->values().value(u"members_can_add_members"_s), QVariant(false));
        QVERIFY(admin.controls->isLocked());
    }

    // The owner's page syncs the session's user as an owner only when that login is the
    // owner's own: a session another saved account holds acts for none of the owner's rights,
    // so its write is refused and it gains nothing.
    void ownerSyncSkipsAnotherAccountsSession()
    {
        auto client = m_backend->makeClient();
        const QString other = m_backend->signInNewUser(*client);
        QVERIFY(!other.isEmpty());
        sql(u"INSERT INTO public.profiles (id) VALUES ('%1')"_s.arg(other));
        const QString id = community();
        Page owner = open(id, m_owner, client.get());
        QTRY_VERIFY_WITH_TIMEOUT(!owner.screen->isLoading(), 10000);
        QCOMPARE(owner.screen->myRole(), u"owner"_s);
        QVERIFY(!QCoro::waitFor(owner.controls->_toggleSetting(u"approve_new_members"_s, true)));
        QCOMPARE(stored(id, u"coalesce(settings->>'approve_new_members', 'unset')"_s), u"unset"_s);
        QCOMPARE(sql(u"SELECT count(*) FROM public.community_members WHERE community_id = '%1' "
                     "AND user_id = '%2'"_s.arg(id, other)),
                 u"0"_s);

        // Linked to the owner's profile, the same session is the owner's login and is synced.
        sql(u"INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id) VALUES "
            "('%1', '%2', 'install-%2')"_s.arg(m_owner, other));
        QVERIFY(QCoro::waitFor(owner.controls->_toggleSetting(u"approve_new_members"_s, true)));
        QCOMPARE(stored(id, u"settings->>'approve_new_members'"_s), u"true"_s);
        QCOMPARE(sql(u"SELECT role || '/' || status FROM public.community_members WHERE "
                     "community_id = '%1' AND user_id = '%2'"_s.arg(id, other)),
                 u"owner/active"_s);
    }

    // "Only admins can send messages" switched on here: a member's chat refuses to send and
    // says why, an admin's does not.
    void onlyAdminsRefusesMembersSend()
    {
        const QString id = community();
        Page admin = open(id, m_admin);
        QTRY_VERIFY_WITH_TIMEOUT(!admin.screen->isLoading(), 10000);
        const auto canSend = [&](const QString& who) {
            chat::SendPermissionLoader loader(
                id, {std::make_shared<ChatLookupRepository>(ServicesContext(m_client.get())),
                     [who] { return who; }});
            QCoro::waitFor(loader.check());
            return std::pair{loader.canSendMessages(),
                             loader.blockedFaceMap().value(u"icon"_s).toString()};
        };
        QCOMPARE(canSend(m_member).first, true);

        admin.controls->toggle(u"only_admins_can_send"_s, true);
        QTRY_COMPARE(stored(id, u"settings->>'only_admins_can_send'"_s), u"true"_s);
        QCOMPARE(canSend(m_member), std::pair(false, u"admin_shield"_s));
        QCOMPARE(canSend(m_admin).first, true);
    }

    // Drops: the column the chat also reads follows a stored patch.
    void dropsSwitchWritesTheColumn()
    {
        const QString id = community();
        Page owner = open(id, m_owner);
        QTRY_VERIFY_WITH_TIMEOUT(!owner.screen->isLoading(), 10000);
        QVERIFY(QCoro::waitFor(owner.controls->_toggleSetting(u"members_can_send_drops"_s, false)));
        QCOMPARE(stored(id, u"members_can_send_drops::text || ',' || "
                            "(settings->>'members_can_send_drops')"_s),
                 u"false,false"_s);
        owner.controls->chooseDisappearing(604800);
        QTRY_COMPARE(stored(id, u"settings->>'disappearing_seconds'"_s), u"604800"_s);
        QCOMPARE(owner.controls->disappearingSeconds(), 604800);
    }

    // An admin demoted while the page is open: the backend refuses the patch, the switch shows
    // the old value again and a snack bar says so; the row is unchanged.
    void refusedPatchIsPutBack()
    {
        const QString id = community();
        Page admin = open(id, m_admin);
        QTRY_VERIFY_WITH_TIMEOUT(!admin.screen->isLoading(), 10000);
        sql(u"UPDATE public.community_members SET role = 'member' WHERE community_id = '%1' AND "
            "user_id = '%2'"_s.arg(id, m_admin));
        QSignalSpy changed(admin.controls.get(), &ChannelControlsState::changed);
        QVERIFY(!QCoro::waitFor(admin.controls->_toggleSetting(u"only_admins_can_send"_s, true)));
        QVERIFY(changed.size() >= 2); // shown at once, then put back
        QCOMPARE(admin.controls->values().value(u"only_admins_can_send"_s), QVariant(false));
        QVERIFY(admin.lastNotice().startsWith(u"Failed to update settings: "_s));
        QCOMPARE(stored(id, u"settings::text"_s), u"{}"_s);
    }

    // The lock: set with a PIN (blanks around it dropped), stored only as a hash, shown as
    // locked after the reload, then removed. A bad PIN is refused with the backend's reason,
    // and a member may not open the sheet.
    void lockAndUnlock()
    {
        const QString id = community();
        Page owner = open(id, m_owner);
        Page member = open(id, m_member);
        QTRY_VERIFY_WITH_TIMEOUT(!owner.screen->isLoading() && !member.screen->isLoading(), 10000);

        QVERIFY(!member.controls->mayChangeLock());
        QCOMPARE(member.lastNotice(),
                 u"Only owners or approved members can change community lock"_s);
        QVERIFY(owner.controls->mayChangeLock());
        QVERIFY(!owner.controls->submitLock(u"number"_s, u"   "_s));

        QVERIFY(!QCoro::waitFor(owner.controls->_setCommunityLock(u"number"_s, u"12"_s)));
        QCOMPARE(owner.lastNotice(), u"Failed to update lock: a PIN is 4 to 12 digits"_s);
        QVERIFY(!owner.controls->isLocked());

        QVERIFY(owner.controls->submitLock(u"number"_s, u"  482915 "_s));
        QTRY_COMPARE_WITH_TIMEOUT(owner.lastNotice(), u"Community lock updated"_s, 10000);
        QVERIFY(owner.controls->isLocked());
        QCOMPARE(owner.controls->lockType(), u"number"_s);
        QCOMPARE(sql(u"SELECT app_private.community_lock_matches('%1', '482915')::text || ',' || "
                     "position('482915' IN (SELECT to_jsonb(c)::text FROM public.communities c "
                     "WHERE id = '%1'))"_s.arg(id)),
                 u"true,0"_s);

        QVERIFY(QCoro::waitFor(owner.controls->_removeCommunityLock()));
        QCOMPARE(owner.lastNotice(), u"Community lock removed"_s);
        QVERIFY(!owner.controls->isLocked());
        QCOMPARE(sql(u"SELECT count(*) FROM app_private.community_lock_secrets WHERE "
                     "community_id = '%1'"_s.arg(id)),
                 u"0"_s);
    }

    // Monetisation: the card does not turn it on under 500 members; where the page counted
    // wrong the backend counts again, refuses, and the switch goes back with a message.
    void monetizationChecksMembers()
    {
        const QString id = community();
        Page owner = open(id, m_owner);
        QTRY_VERIFY_WITH_TIMEOUT(!owner.screen->isLoading(), 10000);
        QVERIFY(!QCoro::waitFor(owner.controls->_toggleInCommunityMonetization(true, 3)));
        QVERIFY(owner.notices->isEmpty());

        QVERIFY(!QCoro::waitFor(owner.controls->_toggleInCommunityMonetization(true, 500)));
        QVERIFY(!owner.controls->monetizationEnabled());
        QVERIFY(owner.lastNotice().startsWith(u"Failed to update monetization: "_s));
        QCOMPARE(stored(id, u"in_community_monetization_enabled::text"_s), u"false"_s);

        // Already on with few members: an admin may turn it off.
        sql(u"UPDATE public.communities SET in_community_monetization_enabled = true WHERE id = "
            "'%1'"_s.arg(id));
        QCoro::waitFor(owner.screen->_loadCommunityData());
        QVERIFY(owner.controls->monetizationEnabled());
        QVERIFY(QCoro::waitFor(owner.controls->_toggleInCommunityMonetization(false, 3)));
        QCOMPARE(stored(id, u"in_community_monetization_enabled::text"_s), u"false"_s);
    }
};

QTEST_GUILESS_MAIN(TestChannelControlsLive)
#include "tst_channel_controls_live.moc"
