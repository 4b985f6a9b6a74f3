/*
 * Runs HomeShellState against a live local backend and checks the outcome through its public
 * state, its signals and direct SQL. One backend and one application serve the whole suite, while
 * init clears the saved accounts and the session before each test. A test seeds its rows, fills
 * m_saved, takes a state from makeState and waits on the state's coroutines in turn. Loading
 * accounts usually comes first, because links, notifications and replies act for the active
 * account. No test deletes its rows, so slugs carry a unique suffix.
 */
#include "data/account_session.h"
#include "data/auth_service.h"
#include "features/home/home_screen.h"
#include "live_backend.h"
#include "live_seed.h"
#include "platform/uuid.h"
#include "sent_requests.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Awaits a task whose value has no default (QCoro::waitFor needs one).
template <typename T> QCoro::Task<void> keep(QCoro::Task<T> task, std::optional<T>* out)
{
    // The result is built inside the optional once the task has finished, so T needs no default
    // constructor. The optional must outlive the task, since it is written through a plain
    // pointer.
    out->emplace(co_await std::move(task));
}

} // namespace

// The shell's state against the local backend: the saved-account load and refresh, the session
// fallback, the partner check, community links by id or slug, notification routing and inline
// replies.
// The application's backend; the saved accounts given by the test unless it asks for the real
// ones, and no device registration.
class LiveShellRepository : public AuthRepository
{
public:
    using AuthRepository::AuthRepository;
    // Left empty, it sends savedAccounts() to the base class. It is called anew on every load, so
    // the answer can change between loads.
    std::function<QCoro::Task<supabase::Result<QVariantList>>()> saved;

    QCoro::Task<supabase::Result<QVariantList>> savedAccounts() override
    {
        return saved ? saved() : AuthRepository::savedAccounts();
    }
    QCoro::Task<void> registerDevice() override { co_return; }
};

class TestHomeShellLive : public QObject
{
    Q_OBJECT

private:
    // Declared before m_app so that it is destroyed after it; the application is configured from
    // this backend's env file.
    std::unique_ptr<test::LiveBackend> m_backend;
    std::unique_ptr<test::TestApplication> m_app;
    // The lambda in makeState reads this at load time, not when the state is built. A test may
    // therefore fill it after calling makeState.
    QVariantList m_saved;

    // The answer comes back as text: a count compares with "0", and a RETURNING id can be used
    // directly as the new row's id.
    QString sql(const QString& statement)
    {
        const auto result = m_backend->sql(statement);
        if (!result)
            qWarning("%s", qPrintable(result.error().message));
        return result.value();
    }

    // A state whose saved accounts are m_saved (null list: the real check_launcher_accounts).
    std::unique_ptr<HomeShellState> makeState(bool realAccounts = false)
    {
        auto state = std::make_unique<HomeShellState>();
        auto repository = std::make_unique<LiveShellRepository>(ServicesContext(m_app->app()));
        // With realAccounts the function stays empty, and the load goes to the backend's own
        // account check.
        if (!realAccounts) {
            // A copy: GCC moves from a co_returned member.
            repository->saved = [this]() -> QCoro::Task<supabase::Result<QVariantList>> {
                co_return QVariantList(m_saved);
            };
        }
        // The repository is moved into the state here, so its saved function has to be set before
        // this call.
        state->setServices(ServicesContext(m_app->app()), std::move(repository));
        state->setListensToHost(false);
        return state;
    }

    // The community the suite's links and notifications name, by its slug.
    QString owls(const QString& slug)
    {
        // The name "Owls " plus the slug and the count of 3 are compared again in
        // communityLinksOpenByIdOrSlug; change them together. The return value is the new
        // community's id.
        return test::CommunitySeed(u"Owls "_s + slug)
            .slug(slug)
            .set(u"description"_s, u"Night birds"_s)
            .set(u"member_count"_s, 3)
            .create(*m_backend);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must precede the application, so that paths it looks up through QStandardPaths point to
        // Qt's test locations and not to the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = std::make_unique<test::TestApplication>(m_backend->appEnvFile());
        // Every test reaches the client through backend(), which is checked right after this
        // start-up has completed.
        QCoro::waitFor(m_app->app()._initializeCoreServices());
        QVERIFY(m_app->app().backend());
    }
    // Ends the application while the backend it talks to still exists.
    void cleanupTestCase() { m_app.reset(); }
    void init()
    {
        // Both resets matter: with no saved accounts, a session left by
        // sessionFallbackWhenNothingIsSaved would give a later test an active account. The
        // sign-out result is dropped, so a test that starts without a session is no failure.
        m_saved.clear();
        (void)QCoro::waitFor(m_app->app().backend()->auth().signOut(supabase::SignOutScope::Local));
    }

    void savedAccountsAreRefreshedFromProfiles()
    {
        QString username;
        const QString fresh = m_backend->createProfile(&username).value();
        QVERIFY(!fresh.isEmpty());
        // The null columns show which saved values survive the refresh, while avatar_url and
        // is_verified differ from the saved row to show that the profile wins where it has a
        // value.
        sql(u"UPDATE public.profiles SET avatar_url = 'https://cdn.test/new.png', "
            "profile_url = NULL, above_name = NULL, is_verified = true WHERE id = '%1'"_s.arg(
                fresh));
        // A fresh id that no profile row has, for the account that must come through unchanged.
        const QString missing = makeUuidV4();
        m_saved = {
            QVariantMap{{u"profile_id"_s, u""_s}, {u"username"_s, u"blank"_s}},
            QVariantMap{{u"profile_id"_s, fresh},
                        {u"username"_s, u"stale"_s},
                        {u"avatar_url"_s, u"https://cdn.test/old.png"_s},
                        {u"profile_url"_s, u"https://cdn.test/old-profile.png"_s},
                        {u"above_name"_s, u"Saved"_s},
                        {u"is_verified"_s, false}},
            QVariantMap{{u"profile_id"_s, missing}, {u"username"_s, u"gone"_s}},
        };
        auto state = makeState();
        state->setProfileId(u"not-saved"_s);
        QCoro::waitFor(state->_loadAccounts());

        const QVariantList accounts = state->accounts();
        QCOMPARE(accounts.size(), 3);
        QCOMPARE(accounts[0].toMap(), m_saved[0].toMap()); // empty profile_id: untouched
        const QVariantMap refreshed = accounts[1].toMap();
        QCOMPARE(refreshed.value(u"username"_s).toString(), username);
        QCOMPARE(refreshed.value(u"avatar_url"_s).toString(), u"https://cdn.test/new.png"_s);
        // profile_url null: the saved avatar_url, not the saved profile_url.
        QCOMPARE(refreshed.value(u"profile_url"_s).toString(), u"https://cdn.test/old.png"_s);
        QCOMPARE(refreshed.value(u"above_name"_s).toString(), u"Saved"_s);
        QCOMPARE(refreshed.value(u"is_verified"_s).toBool(), true);
        QCOMPARE(accounts[2].toMap(), m_saved[2].toMap()); // no profile row: untouched
        // The requested id matches none: the first row becomes active.
        QCOMPARE(state->activeAccount().toMap(), m_saved[0].toMap());
    }

    void installationAccountsComeFromTheBackend()
    {
        QString username;
        const QString profileId = m_backend->createProfile(&username).value();
        // A new nonce for each run ties the approval below to this request alone.
        const QString nonce = makeUuidV4().left(8);
        QVERIFY(QCoro::waitFor(AuthService::createAuthRequest(ServicesContext(m_app->app()), nonce))
                    .ok());
        QCOMPARE(m_backend->approve(nonce, username).value(), profileId);

        auto state = makeState(true);
        state->setProfileId(profileId);
        QCoro::waitFor(state->_loadAccounts());
        // Only a non-empty list is required, so other accounts on the same installation do no
        // harm; the requested profile id decides which one is active.
        QVERIFY(!state->accounts().isEmpty());
        QCOMPARE(state->activeProfileId(), profileId);
        QCOMPARE(state->activeAccount().toMap().value(u"username"_s).toString(), username);
    }

    void sessionFallbackWhenNothingIsSaved()
    {
        const QString email = test::uniqueEmail();
        supabase::Client* client = m_app->app().backend();
        QVERIFY(QCoro::waitFor(client->auth().signInWithOtp(email)).ok());
        std::optional<supabase::Result<supabase::Session>> session;
        // The sign-in call above must finish first, because lastOtp reads the code it caused to be
        // sent. keep() is needed as the session result has no default value.
        QCoro::waitFor(keep(
            client->auth().verifyOtp(email, m_backend->lastOtp(email), supabase::OtpType::Email),
            &session));
        QVERIFY2(session->ok(), qPrintable(session->error().toString()));
        const QString userId = session->value().user.id;
        const QString username = test::uniqueUsername();
        // The profile takes the auth user's id, which the fallback must report as profile_id.
        // avatar_url is not set, so the expected picture can only come from profile_url.
        sql(u"INSERT INTO public.profiles (id, username, profile_url, auth_user_id) VALUES "
            "('%1', '%2', 'https://cdn.test/p.png', '%1')"_s.arg(userId, username));
        // An active partner row makes the last check meaningful: if the partner status were read,
        // isPartner() would turn true.
        sql(u"INSERT INTO public.creator_partner_programs (creator_id, is_active, program_tier) "
            "VALUES ('%1', true, 'partner')"_s.arg(userId));

        // The requests are watched on the client's own network manager, and only from here on,
        // after the sign-in.
        auto* network = client->findChild<QNetworkAccessManager*>();
        QVERIFY(network);
        test::SentRequests sent(network);
        auto state = makeState();
        QCoro::waitFor(state->_loadAccounts());
        QCOMPARE(state->accounts().size(), 1);
        const QVariantMap fallback = state->activeAccount().toMap();
        QCOMPARE(fallback.value(u"profile_id"_s).toString(), userId);
        // The fallback reports "google" even though this session was opened with an emailed code.
        QCOMPARE(fallback.value(u"login_type"_s).toString(), u"google"_s);
        QCOMPARE(fallback.value(u"avatar_url"_s).toString(), u"https://cdn.test/p.png"_s);
        // This path runs no partner check: none is sent by the time a later read is answered.
        QVERIFY(
            test::awaitResult(AccountSession::of(client)->profileColumns(userId, u"id"_s)).ok());
        QVERIFY2(!sent.any(u"creator_partner_programs"_s), qPrintable(sent.paths().join(u' ')));
        QVERIFY(!state->isPartner());
    }

    // Both conditions are needed for the pill: the partner tier and an active programme. The
    // second and third rows each break one of them.
    void partnerPill_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("partner");
        QTest::newRow("partner") << u"partner"_s << true << true;
        QTest::newRow("standard tier") << u"standard"_s << true << false;
        QTest::newRow("inactive partner") << u"partner"_s << false << false;
    }
    void partnerPill()
    {
        QFETCH(QString, tier);
        QFETCH(bool, active);
        QFETCH(bool, partner);
        // Runs once for each data row, and a new profile each time keeps the programme rows apart.
        const QString profileId = m_backend->createProfile().value();
        sql(u"INSERT INTO public.creator_partner_programs (creator_id, is_active, program_tier) "
            "VALUES ('%1', %2, '%3')"_s.arg(profileId, active ? u"true"_s : u"false"_s, tier));
        m_saved = {QVariantMap{{u"profile_id"_s, profileId}}};
        auto state = makeState();
        QCoro::waitFor(state->_loadAccounts());
        // The check takes no profile id, so the account has to be loaded and active before it.
        QCoro::waitFor(state->_checkPartnerStatus());
        QCOMPARE(state->isPartner(), partner);
        QVERIFY(!state->partnerPillCollapsed());
    }

    void communityLinksOpenByIdOrSlug()
    {
        const QString slug = u"owls-"_s + test::uniqueSuffix();
        const QString communityId = owls(slug);
        m_saved = {QVariantMap{{u"profile_id"_s, u"viewer"_s}}};
        auto state = makeState();
        QCoro::waitFor(state->_loadAccounts());

        // At 1024 the preview opens as a tab, and at 767 as a pushed page. The notification test
        // expects a tab at 900, so the switch lies between 767 and 900.
        state->setWindowWidth(1024);
        // The padding must be trimmed before the lookup: the tab id below holds the bare community
        // id.
        QCoro::waitFor(state->_handleCommunityLink(u" "_s + communityId + u" "_s));
        QCOMPARE(state->tabs()->activeTabId(), u"preview_"_s + communityId);
        const QVariantMap values = state->tabs()->activeData();
        QCOMPARE(values.value(u"communityName"_s).toString(), u"Owls "_s + slug);
        QCOMPARE(values.value(u"memberCount"_s).toInt(), 3);
        QCOMPARE(values.value(u"profileId"_s).toString(), u"viewer"_s);
        // Closed so that a tab count of 0 further down proves the narrow layout opened none.
        state->tabs()->closeTab(u"preview_"_s + communityId);

        // A slug never goes through the id lookup, also at 767 where a page is pushed.
        state->setWindowWidth(767);
        QSignalSpy page(state.get(), &HomeShellState::communityPreviewPageRequested);
        QSignalSpy notFound(state.get(), &HomeShellState::communityLinkErrorRequested);
        QCoro::waitFor(state->_handleCommunityLink(slug));
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first().first().toMap().value(u"communityId"_s).toString(), communityId);
        QCOMPARE(state->tabs()->count(), 0);

        // An unknown slug and a well-formed id without a community must each raise one error,
        // hence the 2.
        QCoro::waitFor(state->_handleCommunityLink(u"no-such-"_s + test::uniqueSuffix()));
        QCoro::waitFor(state->_handleCommunityLink(makeUuidV4()));
        QCOMPARE(notFound.size(), 2);
    }

    void pendingLinkOpensOnceAnAccountIsActive()
    {
        const QString slug = u"later-"_s + test::uniqueSuffix();
        const QString communityId = owls(slug);
        auto state = makeState();
        state->setWindowWidth(1024);
        // With no active account a link is held back, and the next one replaces it. This first
        // slug does not exist, so opening it would raise the not-found signal that is counted
        // below.
        QCoro::waitFor(state->_handleCommunityLink(u"first-"_s + test::uniqueSuffix()));
        QCoro::waitFor(state->_handleCommunityLink(slug));
        QSignalSpy notFound(state.get(), &HomeShellState::communityLinkErrorRequested);
        m_saved = {QVariantMap{{u"profile_id"_s, u"viewer"_s}}};
        QCoro::waitFor(state->_loadAccounts());
        // Retries while running the event loop, as the held link may still be opening when the
        // account load returns.
        QTRY_COMPARE(state->tabs()->activeTabId(), u"preview_"_s + communityId);
        QCOMPARE(notFound.size(), 0); // only the second link was opened
        QCOMPARE(state->pendingCommunityLinkId(), std::nullopt);
    }

    void notificationPayloadsRoute()
    {
        QString otherName;
        const QString me = m_backend->createProfile().value();
        const QString other = m_backend->createProfile(&otherName).value();
        sql(u"UPDATE public.profiles SET avatar_url = NULL, profile_url = 'https://cdn.test/o.png' "
            "WHERE id = '%1'"_s.arg(other));
        // The smaller id goes into participant_low whichever profile is the viewer, so "0a…" is
        // low beside "f3…". Comparing text works because lower-case UUID strings sort like their
        // values.
        const QString low = std::min(me, other);
        const QString high = std::max(me, other);
        const QString chatId =
            sql(u"INSERT INTO public.mini_chats (participant_low, "
                "participant_high) VALUES ('%1', '%2') RETURNING id"_s.arg(low, high));
        const QString slug = u"notify-"_s + test::uniqueSuffix();
        const QString communityId = owls(slug);

        auto state = makeState();
        QSignalSpy drawer(state.get(), &HomeShellState::miniChatDrawerRequested);
        // No active profile: nothing, and no fall back to the community branch.
        QCoro::waitFor(state->_openNotificationDestination({{u"type"_s, u"mini_chat_message"_s},
                                                            {u"chat_id"_s, chatId},
                                                            {u"community_id"_s, communityId}}));
        QCOMPARE(drawer.size(), 0);
        QCOMPARE(state->tabs()->count(), 0);

        m_saved = {QVariantMap{{u"profile_id"_s, me}}};
        QCoro::waitFor(state->_loadAccounts());
        // The chat id arrives under reference_id here, not chat_id, and must still open the drawer
        // with the participant who is not the active account.
        QCoro::waitFor(state->_openNotificationDestination(
            {{u"type"_s, u"mini_chat_message"_s}, {u"reference_id"_s, chatId}}));
        QCOMPARE(drawer.size(), 1);
        const QVariantMap values = drawer.first().first().toMap();
        QCOMPARE(values.value(u"profileId"_s).toString(), me);
        QCOMPARE(values.value(u"otherUserId"_s).toString(), other);
        QCOMPARE(values.value(u"username"_s).toString(), otherName);
        QCOMPARE(values.value(u"avatarUrl"_s).toString(), u"https://cdn.test/o.png"_s);
        QCOMPARE(values.value(u"initialChatId"_s).toString(), chatId);

        // A mini-chat payload without a chat key, or any other type, opens the community.
        state->setWindowWidth(900);
        QCoro::waitFor(state->_openNotificationDestination(
            {{u"type"_s, u"mini_chat_message"_s}, {u"community_id"_s, communityId}}));
        QCOMPARE(state->tabs()->activeTabId(), u"preview_"_s + communityId);
    }

    void inlineReplyIsStoredAsText()
    {
        const QString profileId = m_backend->createProfile().value();
        const QString communityId = owls(u"reply-"_s + test::uniqueSuffix());
        // The notification came from a community the account posts in.
        test::addMembers(*m_backend, communityId, {{profileId}});
        auto state = makeState();
        // The explicit QString matters when + yields a QStringBuilder, which a QVariant cannot
        // hold. The spaces around the id and the text must be gone from the stored row.
        const QVariantMap payload{{u"community_id"_s, QString(u" "_s + communityId + u" "_s)},
                                  {u"reply_text"_s, u"  on my way  "_s}};
        // No account yet and no session: neither stored.
        QCoro::waitFor(state->_sendInlineNotificationReply(payload));
        QCOMPARE(
            sql(u"SELECT count(*) FROM public.community_messages WHERE community_id = '%1'"_s.arg(
                communityId)),
            u"0"_s);

        m_saved = {QVariantMap{{u"profile_id"_s, profileId}}};
        QCoro::waitFor(state->_loadAccounts());
        // A reply of spaces only is tried before the real one and must leave no message behind.
        QCoro::waitFor(state->_sendInlineNotificationReply(
            {{u"community_id"_s, communityId}, {u"reply_text"_s, u"   "_s}}));
        QCoro::waitFor(state->_sendInlineNotificationReply(payload));
        QCOMPARE(sql(u"SELECT sender_id || '|' || message_text || '|' || message_type FROM "
                     "public.community_messages WHERE community_id = '%1'"_s.arg(communityId)),
                 profileId + u"|on my way|text"_s);
    }
};

// Defines main() with a Qt application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHomeShellLive)
#include "tst_home_shell_live.moc"
