// Auth flows against the local backend: one-time codes, ID tokens, refresh rotation, sign-out,
// persistence and automatic refresh.
#include "livebackend.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace supabase;

namespace {

// Keeps the serialized session in memory where a test can read, copy or plant it. An empty
// optional means nothing is stored, which is also the state clear() leaves behind. A store must
// outlive the clients that use it, so the tests declare it first.
class MemoryStore : public SessionStore
{
public:
    std::optional<QByteArray> stored;
    QCoro::Task<std::optional<QByteArray>> load() override { co_return stored; }
    QCoro::Task<bool> save(QByteArray session) override
    {
        stored = session;
        co_return true;
    }
    QCoro::Task<bool> clear() override
    {
        stored.reset();
        co_return true;
    }
};

} // namespace

class TestAuthLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // When this skips or fails, Qt Test does not run the other slots, so they can dereference
    // m_backend without checking it.
    void initTestCase() { LIVE_BACKEND_INIT(m_backend); }
    void otpSignIn_data();
    void otpSignIn();
    void wrongCodeIsRefused();
    void refreshRotatesAndRejectsReuse();
    void signOutRevokes();
    void sessionSurvivesRestart();
    void heldSessionIsSwapped();
    void autoRefreshBeforeExpiry();
    void idTokenSignIn();

private:
    std::optional<LiveBackend> m_backend;
};

void TestAuthLive::otpSignIn_data()
{
    QTest::addColumn<OtpType>("type");
    // The same emailed code is verified under both types, one row for each.
    QTest::newRow("email") << OtpType::Email;
    QTest::newRow("magiclink") << OtpType::Magiclink;
}

void TestAuthLive::otpSignIn()
{
    QFETCH(OtpType, type);
    MemoryStore store;
    Client client(m_backend->options(), &store);
    // Attached before the code is requested, so the count of one further down also shows that
    // requesting a code announces no change.
    QSignalSpy events(&client.auth(), &Auth::authStateChanged);

    const QString email = uniqueEmail();
    const auto requested = await(client.auth().signInWithOtp(email));
    QVERIFY2(requested.ok(), qPrintable(requested.error().toString()));
    const QString code = m_backend->lastOtp(email);
    QCOMPARE(code.size(), 6);

    const auto session = await(client.auth().verifyOtp(email, code, type));
    QVERIFY2(session.ok(), qPrintable(session.error().toString()));
    QCOMPARE(session.value().user.email, email);
    QVERIFY(!session.value().user.id.isEmpty());
    QVERIFY(session.value().expiresAt > QDateTime::currentSecsSinceEpoch());
    // The client's own state has to agree with the session that verifyOtp returned.
    QCOMPARE(client.auth().currentUser()->id, session.value().user.id);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][0].value<AuthChangeEvent>(), AuthChangeEvent::SignedIn);
    QVERIFY(store.stored);

    // Asks the server for the user, which shows that the new access token is really accepted and
    // not merely held.
    const auto user = await(client.auth().fetchUser());
    QVERIFY2(user.ok(), qPrintable(user.error().toString()));
    QCOMPARE(user.value().id, session.value().user.id);

    // The code is single-use.
    const auto reused = await(client.auth().verifyOtp(email, code, type));
    QVERIFY(!reused.ok());
}

void TestAuthLive::wrongCodeIsRefused()
{
    Client client(m_backend->options());
    const QString email = uniqueEmail();
    QVERIFY(await(client.auth().signInWithOtp(email)).ok());
    const QString code = m_backend->lastOtp(email);
    // Guarantees a code that differs from the real one: should that be 000000, 111111 is sent
    // instead.
    const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
    const auto refused = await(client.auth().verifyOtp(email, wrong, OtpType::Email));
    QVERIFY(!refused.ok());
    // A status in the 400 range shows that the server refused the code; a transport failure would
    // not bring one.
    QVERIFY(refused.error().status >= 400 && refused.error().status < 500);
    QVERIFY(!refused.error().message.isEmpty());
    QVERIFY(!client.auth().currentSession());

    const auto invalid = await(client.auth().signInWithOtp(u"not-an-address"_s));
    QVERIFY(!invalid.ok());
}

void TestAuthLive::refreshRotatesAndRejectsReuse()
{
    MemoryStore store;
    Client client(m_backend->options(), &store);
    const auto session = signInFresh(client, *m_backend);
    QVERIFY(session);
    // Holds the first refresh token as it was saved. It is copied now because the refresh below
    // overwrites the store.
    const QByteArray before = *store.stored;

    QSignalSpy events(&client.auth(), &Auth::authStateChanged);
    // Uses up the first refresh token and brings a new one. The checks below expect the new one in
    // the returned session and changed bytes in the store, with a single event for the whole step.
    const auto refreshed = await(client.auth().refreshSession());
    QVERIFY2(refreshed.ok(), qPrintable(refreshed.error().toString()));
    QVERIFY(refreshed.value().refreshToken != session->refreshToken);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][0].value<AuthChangeEvent>(), AuthChangeEvent::TokenRefreshed);
    QVERIFY(store.stored && *store.stored != before);

    // A second device still holding the first refresh token is turned away and signed out.
    MemoryStore stale;
    stale.stored = before;
    Client other(m_backend->options(), &stale);
    // Takes up the planted bytes, so that the refresh that follows is tried with the old token.
    await(other.initialize());
    const auto reuse = await(other.auth().refreshSession());
    QVERIFY(!reuse.ok());
    QVERIFY(reuse.error().status >= 400 && reuse.error().status < 500);
    // The refusal must also drop the session from memory and from the store, or the next start
    // would take up the dead token again.
    QVERIFY(!other.auth().currentSession());
    QVERIFY(!stale.stored);
}

void TestAuthLive::signOutRevokes()
{
    MemoryStore store;
    Client client(m_backend->options(), &store);
    QVERIFY(signInFresh(client, *m_backend));
    // Copied before signing out, since signOut empties the store.
    const QByteArray persisted = *store.stored;

    QSignalSpy events(&client.auth(), &Auth::authStateChanged);
    const auto out = await(client.auth().signOut());
    QVERIFY2(out.ok(), qPrintable(out.error().toString()));
    QVERIFY(!client.auth().currentSession());
    QVERIFY(!store.stored);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][0].value<AuthChangeEvent>(), AuthChangeEvent::SignedOut);

    // Clearing the local copy is not enough. A client started from the saved bytes must fail to
    // refresh, which shows that the server ended the session as well.
    MemoryStore copy;
    copy.stored = persisted;
    Client revoked(m_backend->options(), &copy);
    await(revoked.initialize());
    QVERIFY(!await(revoked.auth().refreshSession()).ok());
}

void TestAuthLive::sessionSurvivesRestart()
{
    MemoryStore store;
    // Declared outside the block because the first client and its session are gone when the id is
    // compared.
    QString userId;
    {
        Client first(m_backend->options(), &store);
        const auto session = signInFresh(first, *m_backend);
        QVERIFY(session);
        userId = session->user.id;
    }
    // Shares nothing with the first client but the store, so a session found here can have come
    // from nowhere else.
    Client second(m_backend->options(), &store);
    QSignalSpy events(&second.auth(), &Auth::authStateChanged);
    await(second.initialize());
    QVERIFY(second.auth().currentSession());
    QCOMPARE(second.auth().currentUser()->id, userId);
    // Looks at the last event, so the check still holds if others come before it.
    QCOMPARE(events.last()[0].value<AuthChangeEvent>(), AuthChangeEvent::InitialSession);
    QVERIFY(await(second.auth().fetchUser()).ok()); // the restored token is accepted

    MemoryStore nothingStored;
    Client empty(m_backend->options(), &nothingStored);
    QSignalSpy emptyEvents(&empty.auth(), &Auth::authStateChanged);
    await(empty.initialize());
    QVERIFY(!empty.auth().currentSession());
    // Even with nothing to restore, initialize() announces one event, so a listener learns that
    // startup is over.
    QCOMPARE(emptyEvents.size(), 1);
}

// Two accounts' sessions on one client: the held one is swapped without the server, an expiring
// one is refreshed as it is taken up, and none leaves requests without a token.
void TestAuthLive::heldSessionIsSwapped()
{
    MemoryStore store;
    Client client(m_backend->options(), &store);
    // Both accounts sign in on the same client, so the second replaces the first there. The
    // returned sessions are separate values and can be handed back later.
    const auto first = signInFresh(client, *m_backend);
    QVERIFY(first);
    const auto second = signInFresh(client, *m_backend);
    QVERIFY(second);
    QVERIFY(first->user.id != second->user.id);

    // Created after both sign-ins, so that the count starts at zero for the swaps.
    QSignalSpy events(&client.auth(), &Auth::authStateChanged);
    QVERIFY(await(client.auth().setSession(std::nullopt)).ok());
    QVERIFY(!client.auth().currentSession());
    QVERIFY(!store.stored);
    QVERIFY(client.auth().accessToken().isEmpty());

    // Only the expiry in this copy is changed, to five seconds from now. The tokens are still
    // good, so the refresh that setSession() makes because of it can succeed.
    Session expiring = *first;
    expiring.expiresAt = QDateTime::currentSecsSinceEpoch() + 5;
    const auto held = await(client.auth().setSession(expiring));
    QVERIFY2(held.ok(), qPrintable(held.error().toString()));
    QCOMPARE(client.auth().currentUser()->id, first->user.id);
    // A different refresh token proves that the session was renewed and not just taken over.
    QVERIFY(client.auth().currentSession()->refreshToken != first->refreshToken);
    QVERIFY(await(client.auth().fetchUser()).ok());
    QCOMPARE(events.size(), 3); // signed out, signed in, refreshed
    QCOMPARE(events[1][0].value<AuthChangeEvent>(), AuthChangeEvent::SignedIn);
    QCOMPARE(events[2][0].value<AuthChangeEvent>(), AuthChangeEvent::TokenRefreshed);

    // The first refresh token was used up by that refresh: taking it up again ends signed out.
    const auto stale = await(client.auth().setSession(expiring));
    QVERIFY(!stale.ok());
    QVERIFY(!client.auth().currentSession());

    // The second account's token has not been refreshed so far, so it still works even after the
    // failed attempt above left the client signed out.
    QVERIFY(await(client.auth().setSession(*second)).ok());
    QCOMPARE(client.auth().currentUser()->id, second->user.id);
    // Finding the original refresh token in the store shows that this session was taken up without
    // a refresh.
    QVERIFY(store.stored->contains(second->refreshToken.toUtf8()));
}

void TestAuthLive::autoRefreshBeforeExpiry()
{
    MemoryStore store;
    Client client(m_backend->options(), &store);
    const auto session = signInFresh(client, *m_backend);
    QVERIFY(session);
    // A margin wider than the token's life: the next tick must refresh.
    client.auth().setRefreshTiming({.tick = std::chrono::milliseconds(100),
                                    .margin = std::chrono::hours(24),
                                    .cooldown = std::chrono::seconds(60),
                                    .firstRetryDelay = std::chrono::milliseconds(20)});
    // Attached after the sign-in, so the first event it sees should be the refresh.
    QSignalSpy events(&client.auth(), &Auth::authStateChanged);
    client.auth().startAutoRefresh();
    // At a tick of 100 ms the limit of 5000 ms leaves room for about fifty ticks, so a slow
    // backend does not fail the test at once.
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 5000);
    // Stopped before the checks so that a later tick cannot replace the session between the
    // comparisons.
    client.auth().stopAutoRefresh();
    QCOMPARE(events[0][0].value<AuthChangeEvent>(), AuthChangeEvent::TokenRefreshed);
    QVERIFY(client.auth().currentSession()->refreshToken != session->refreshToken);
    QVERIFY(store.stored->contains(client.auth().currentSession()->refreshToken.toUtf8()));
}

void TestAuthLive::idTokenSignIn()
{
    // idToken() signs with this secret, so without it there is nothing to test and the case is
    // skipped, not failed.
    if (m_backend->idTokenSecret.isEmpty())
        QSKIP("the local backend has no ID-token issuer configured");
    Client client(m_backend->options());
    const QString email = uniqueEmail();
    const auto session =
        await(client.auth().signInWithIdToken(u"google"_s, m_backend->idToken(email), u"at"_s));
    QVERIFY2(session.ok(), qPrintable(session.error().toString()));
    QCOMPARE(session.value().user.email, email);

    // Has the three dotted parts of a token but no valid content or signature, so it must be
    // refused.
    const auto forged = await(client.auth().signInWithIdToken(u"google"_s, u"a.b.c"_s));
    QVERIFY(!forged.ok());
    QCOMPARE(client.auth().currentUser()->email, email); // a failed attempt keeps the session
}

// Supplies a main() with a QCoreApplication, which the nested event loops and the network classes
// need, and without any GUI. The .moc include after it is required because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestAuthLive)
#include "tst_auth_live.moc"
