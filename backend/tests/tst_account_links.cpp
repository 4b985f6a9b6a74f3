// Account links: an attacker with a session of its own, or in trust mode anyone with the anon
// key, writes the columns that tie a profile to its sign-in and has a sign-in bind the result, to
// be taken for a victim; then reads and spends the victim's private rows and has the identity
// stand-in verify the victim. Links made by a sign-in for a profile its user owns keep counting.
// Both modes: strict mode runs on a gateway of the test's own whose connections turn trust off.
#include "gateway_test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using gwtest::Backend;
using gwtest::Reply;

namespace {

// Sends REST, RPC and identity requests as a signed-in user and checks which ties between a
// profile and a sign-in open a creator's private rows, withdrawals and identity check. Each test
// seeds a creator by direct SQL, acts over HTTP on the gateway for its mode, and reads the outcome
// back by SQL. Seeding and reading go through the trust backend in both modes, which works because
// the strict one is a copy that differs only in a connection setting, so both see the same rows.
// initTestCase must have started the strict gateway before a strict row runs. Rows are not deleted
// afterwards; unique names keep them apart.
QByteArray jsonBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A creator's private rows: a wallet of 100 USD, a saved bank account, a paid withdrawal and a
// private community with one message.
struct Creator
{
    // Serves as the profile's id and username, and as the owner in each private row.
    QString id;
    QString account;
    // The community's id, and its slug as well.
    QString community;
};

} // namespace

// The gateways are shared by the tests, while each data row makes new creators and users. A
// balance or a count can therefore be compared with an exact number.
class TestAccountLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void forgedTiesGainNothing_data();
    void forgedTiesGainNothing();
    void ownedLinksCount_data();
    void ownedLinksCount();

private:
    // The strict backend belongs to the gateway object, so the reference is good only while
    // m_strict is set, which is from initTestCase on.
    const Backend& api(bool strict) const { return strict ? m_strict->backend : m_trust; }
    QByteArray bearer(const QString& user) const;
    // A creator's profile (tied to authUser by the backend when given) and private rows.
    Creator newCreator(const QString& id, const QString& authUser = {}) const;
    QString ties(const QString& profile) const;
    QString balance(const QString& creator) const;
    Reply registerAccount(const Backend& to, const QString& profile, const QString& authUser) const;
    Reply requestWithdrawal(const Backend& to, const QByteArray& authorization,
                            const Creator& creator) const;

    Backend m_trust;
    // Held by pointer because it can be built only after the settings are loaded.
    std::unique_ptr<gwtest::OwnGateway> m_strict;
    Backend m_kyc;
};

void TestAccountLinks::initTestCase()
{
    m_trust = Backend::load();
    m_kyc = m_trust.identityStandin();
    Backend strict = m_trust;
    // libpq passes this setting to each session opened with the string, which is what makes the
    // new gateway strict. The space in front parts it from the keywords before it.
    strict.pgConnInfo += " options='-c app.trust_client_ids=off'";
    m_strict = std::make_unique<gwtest::OwnGateway>(strict, QStringList{});
    QVERIFY(m_strict->started());
}

// Makes a session token for the given id, good for 600 seconds from now. No profile needs to exist
// for it, so a test can sign in a user who has none yet.
QByteArray TestAccountLinks::bearer(const QString& user) const
{
    return "Bearer " + m_trust.token({{u"sub"_s, user},
                                      {u"role"_s, u"authenticated"_s},
                                      {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 600}});
}

// Writes a creator with fixed amounts that the tests count on: a wallet of 100, one bank account,
// and a withdrawal of 5 already marked paid. The tests expect the wallet to still read 100 after
// this.
Creator TestAccountLinks::newCreator(const QString& id, const QString& authUser) const
{
    const Creator c{id, gwtest::uniqueName(u"acct-"_s), gwtest::uniqueName(u"club-"_s)};
    // The fourth value brings its own quotes or the bare word NULL. Quoting it in the statement
    // would store the text 'NULL' as a sign-in id instead of leaving the column empty.
    const QString error = m_trust.sql(
        u"INSERT INTO public.profiles (id, username, auth_user_id) VALUES ('%1', '%1', %4);"
        "INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, lifetime_earnings) "
        "VALUES ('%1', 100, 100);"
        "INSERT INTO public.saved_bank_accounts (id, user_id, bank_name, account_holder_name, "
        "account_number_or_iban) VALUES ('%2', '%1', 'Harbor', 'Owner', 'DE00%2');"
        "INSERT INTO public.withdrawal_requests (user_id, amount, amount_requested, status, "
        "idempotency_key) VALUES ('%1', 5, 5, 'paid', 'key-%1');"
        "INSERT INTO public.communities (id, owner_id, name, slug, is_public) "
        "VALUES ('%3', '%1', 'Private', '%3', false);"
        "INSERT INTO public.community_messages (community_id, sender_id, message_text) "
        "VALUES ('%3', '%1', 'only for members')"_s.arg(
            c.id, c.account, c.community,
            authUser.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(authUser)));
    // The function returns a value, so QVERIFY, which returns nothing on failure, cannot be used
    // here. Going on without the rows would let the checks for empty reads pass for the wrong
    // reason.
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return c;
}

// Joins id, auth_user_id and user_id with bars, so one comparison covers all three. An untied
// profile v reads as "v||". Without coalesce a single null column would turn the whole result
// null.
QString TestAccountLinks::ties(const QString& profile) const
{
    return m_trust.sqlValue(
        u"SELECT id || '|' || coalesce(auth_user_id, '') || '|' || "
        "coalesce(user_id, '') FROM public.profiles WHERE id = '%1'"_s.arg(profile));
}

// The cast to int drops the decimals, so a wallet of 100.00 compares as "100".
QString TestAccountLinks::balance(const QString& creator) const
{
    return m_trust.sqlValue(
        u"SELECT wallet_balance_usd::int::text FROM public.creator_wallets WHERE creator_id = '%1'"_s
            .arg(creator));
}

// The token and p_auth_user_id name the same user, while the profile is free to be someone else's.
// The new installation id keeps one call from being taken for a repeat of another.
Reply TestAccountLinks::registerAccount(const Backend& to, const QString& profile,
                                        const QString& authUser) const
{
    return to.send("POST", "/rest/v1/rpc/register_google_launcher_account",
                   jsonBody({{u"p_installation_id"_s, gwtest::uniqueName(u"inst-"_s)},
                             {u"p_profile_id"_s, profile},
                             {u"p_auth_user_id"_s, authUser},
                             {u"p_device_name"_s, u"Desk"_s}}),
                   {{"Authorization", bearer(authUser)}});
}

// The caller's token is passed apart from the creator, so a test can ask for another person's
// money. The amount is 60 without fee or tax: a granted request takes the wallet from 100 to 40, a
// refused one leaves 100.
Reply TestAccountLinks::requestWithdrawal(const Backend& to, const QByteArray& authorization,
                                          const Creator& creator) const
{
    // The same holder and bank name as in the seeded account, so an honest request is not turned
    // down for a mismatch.
    const QJsonObject destination{{u"account_holder_name"_s, u"Owner"_s},
                                  {u"bank_name"_s, u"Harbor"_s}};
    return to.send("POST", "/rest/v1/rpc/request_withdrawal",
                   jsonBody({{u"p_user_id"_s, creator.id},
                             {u"p_amount_usd"_s, 60},
                             {u"p_fee_amount"_s, 0},
                             {u"p_tax_amount"_s, 0},
                             {u"p_currency_requested"_s, u"USD"_s},
                             {u"p_currency_settlement"_s, u"USD"_s},
                             {u"p_method"_s, u"bank"_s},
                             {u"p_payout_channel"_s, u"bank"_s},
                             {u"p_destination_summary"_s, u"Harbor"_s},
                             {u"p_destination_last4"_s, u"0000"_s},
                             {u"p_destination_country"_s, u"US"_s},
                             {u"p_destination_meta"_s, destination},
                             {u"p_withdrawal_account_id"_s, creator.account},
                             {u"p_idempotency_key"_s, gwtest::uniqueName(u"key-"_s)},
                             {u"p_requester_device_id"_s, u"device"_s},
                             {u"p_requester_user_agent"_s, u"Desk"_s}}),
                   {{"Authorization", authorization}});
}

// Three roads in two modes make six rows. The road is the name of the profiles column that gets
// written, and the test uses it directly as the key of its request.
void TestAccountLinks::forgedTiesGainNothing_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("road");

    for (const bool strict : {false, true}) {
        const char* mode = strict ? "strict" : "trust";
        // The attacker's own profile names the victim, then a sign-in binds that profile.
        QTest::addRow("%s: own profile names the victim", mode) << strict << u"user_id"_s;
        // Without a session the victim's profile names the attacker, who then binds it.
        QTest::addRow("%s: victim's profile names the attacker", mode)
            << strict << u"auth_user_id"_s;
        // Without a session the victim's profile takes the id of the attacker's new sign-in.
        QTest::addRow("%s: victim's profile takes the attacker's id", mode) << strict << u"id"_s;
    }
}

void TestAccountLinks::forgedTiesGainNothing()
{
    QFETCH(bool, strict);
    QFETCH(QString, road);
    const Backend& to = api(strict);
    // Seeded without an auth user, so the ties should read as the id followed by two bars, before
    // and after.
    const Creator victim = newCreator(gwtest::uniqueName(u"victim-"_s));
    const QString attacker = gwtest::uniqueName(u"attacker-"_s);
    const QByteArray asAttacker = bearer(attacker);

    // This road needs a profile of the second user's own, seeded by SQL; on the other two roads
    // that user has a sign-in but no profile.
    if (road == u"user_id"_s) {
        QCOMPARE(
            m_trust.sql(
                u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%1')"_s.arg(attacker)),
            QString());
        // The reply is not checked, nor is the registration's. Whether the gateway refuses the
        // write or drops the column is left open; the checks below judge what came of it.
        to.send("PATCH", "/rest/v1/profiles?id=eq." + attacker.toUtf8(),
                jsonBody({{u"user_id"_s, victim.id}}), {{"Authorization", asAttacker}});
        registerAccount(to, attacker, attacker);
    } else {
        // Sent without an Authorization header, so no user is named. The body has one key, the
        // road's column, set to the second user's id.
        to.send("PATCH", "/rest/v1/profiles?id=eq." + victim.id.toUtf8(),
                jsonBody({{road, attacker}}));
        // Had the id been taken over, the profile would now be found under the new id, so that one
        // is bound on the "id" road. Otherwise it is still the victim's.
        registerAccount(to, road == u"id"_s ? attacker : victim.id, attacker);
    }

    const QByteArray victimId = victim.id.toUtf8();
    // Asks for each kind of private row that newCreator wrote, so a list that comes back empty
    // means the rows were held back and not that there were none.
    for (const QByteArray& path :
         QByteArrayList{"/rest/v1/saved_bank_accounts?select=id&user_id=eq." + victimId,
                        "/rest/v1/withdrawal_requests?select=id&user_id=eq." + victimId,
                        "/rest/v1/creator_wallets?select=creator_id&creator_id=eq." + victimId,
                        "/rest/v1/community_messages?select=id&community_id=eq." +
                            victim.community.toUtf8()}) {
        const Reply read = to.send("GET", path, {}, {{"Authorization", asAttacker}});
        // Reads are filtered, not refused: the status is 200 and the list is empty. Checking the
        // status first keeps an error body, which holds no array either, from passing as an empty
        // list.
        QCOMPARE(read.status, 200);
        QVERIFY2(read.json().toArray().isEmpty(), path.constData());
    }

    const Reply saved = to.send("POST", "/rest/v1/saved_bank_accounts",
                                jsonBody({{u"user_id"_s, victim.id},
                                          {u"bank_name"_s, u"Elsewhere"_s},
                                          {u"account_holder_name"_s, u"Attacker"_s},
                                          {u"account_number_or_iban"_s, u"DE00ATTACKER"_s}}),
                                {{"Authorization", asAttacker}});
    QVERIFY2(saved.status >= 400, saved.body.constData());
    // The seeded account is the one that remains. The count covers the case where an error status
    // came back but the row was written all the same.
    QCOMPARE(m_trust.sqlValue(u"SELECT count(*) FROM public.saved_bank_accounts "
                              "WHERE user_id = '%1'"_s.arg(victim.id)),
             u"1"_s);

    const Reply withdrawal = requestWithdrawal(to, asAttacker, victim);
    // A missing "ok" also reads as false, so the balance is compared too: 100 shows that the 60
    // was not taken.
    QVERIFY2(!withdrawal.json()[u"ok"_s].toBool(), withdrawal.body.constData());
    QCOMPARE(balance(victim.id), u"100"_s);

    // The request names the victim as the creator but carries the other user's token. The profile
    // must stay unverified as well, not just the reply be a refusal.
    const Reply identity = m_kyc.send(
        "POST", "/api/kyc/create-session",
        jsonBody(
            {{u"creator_id"_s, victim.id}, {u"is_adult"_s, true}, {u"country_code"_s, u"US"_s}}),
        {{"Authorization", asAttacker}});
    QCOMPARE(identity.status, 403);
    QCOMPARE(m_trust.sqlValue(
                 u"SELECT is_verified::text FROM public.profiles WHERE id = '%1'"_s.arg(victim.id)),
             u"false"_s);

    // Neither profile's ties moved.
    QCOMPARE(ties(victim.id), victim.id + u"||"_s);
    // Only this road gave the second user a profile, so only here is there a row to compare.
    if (road == u"user_id"_s)
        QCOMPARE(ties(attacker), attacker + u"||"_s);
}

// Covers the two ways a profile can belong to a user: its id equals the user's, or auth_user_id
// was set by SQL. Each should work in both modes.
void TestAccountLinks::ownedLinksCount_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("signUp"); // the profile's id is its sign-in's, else the backend tied it

    for (const bool strict : {false, true}) {
        const char* mode = strict ? "strict" : "trust";
        QTest::addRow("%s: profile of the sign-up", mode) << strict << true;
        QTest::addRow("%s: profile the backend tied to the sign-in", mode) << strict << false;
    }
}

void TestAccountLinks::ownedLinksCount()
{
    QFETCH(bool, strict);
    QFETCH(bool, signUp);
    const Backend& to = api(strict);
    const QString user = gwtest::uniqueName(u"user-"_s);
    // A sign-up's profile carries its auth user's id.
    const Creator mine =
        signUp ? newCreator(user) : newCreator(gwtest::uniqueName(u"tied-"_s), user);
    const QString& profile = mine.id;
    const QByteArray asUser = bearer(user);

    // The binding has to succeed here, since the rest of the test acts on the profile through this
    // user's session.
    const Reply bound = registerAccount(to, profile, user);
    QVERIFY2(bound.status >= 200 && bound.status < 300, bound.body.constData());
    const Reply wallet = to.send(
        "GET", "/rest/v1/creator_wallets?select=creator_id&creator_id=eq." + profile.toUtf8(), {},
        {{"Authorization", asUser}});
    // The same read that comes back empty for a stranger finds the creator's one wallet here.
    QCOMPARE(wallet.json().toArray().size(), 1);
    const Reply withdrawal = requestWithdrawal(to, asUser, mine);
    QVERIFY2(withdrawal.json()[u"ok"_s].toBool(), withdrawal.body.constData());
    // 100 less the 60 withdrawn, with no fee or tax, leaves 40.
    QCOMPARE(balance(profile), u"40"_s);

    // Ordinary edits of the profile, and the sign-up's upsert of it, leave its ties alone.
    const QString before = ties(profile);
    const QString name = gwtest::uniqueName(u"name-"_s);
    const Reply edited = to.send("PATCH", "/rest/v1/profiles?id=eq." + profile.toUtf8(),
                                 jsonBody({{u"bio"_s, u"hello"_s}}), {{"Authorization", asUser}});
    QVERIFY2(edited.status >= 200 && edited.status < 300, edited.body.constData());
    // With merge-duplicates, PostgREST turns an insert whose key exists into an update of that
    // row. The profile is already there, so this takes the update path.
    const Reply upserted = to.send(
        "POST", "/rest/v1/profiles",
        jsonBody(
            {{u"id"_s, profile}, {u"username"_s, name}, {u"profile_platform"_s, u"communities"_s}}),
        {{"Authorization", asUser}, {"Prefer", "resolution=merge-duplicates"}});
    QVERIFY2(upserted.status >= 200 && upserted.status < 300, upserted.body.constData());
    // The new username shows that the upsert really wrote to the row; otherwise unchanged ties
    // would prove nothing.
    QCOMPARE(
        m_trust.sqlValue(u"SELECT username FROM public.profiles WHERE id = '%1'"_s.arg(profile)),
        name);
    QCOMPARE(ties(profile), before);

    // The same request gets 403 when the session's user has no valid tie to the creator. The 200
    // here shows that the refusal depends on the tie and not on the request itself.
    const Reply identity = m_kyc.send(
        "POST", "/api/kyc/create-session",
        jsonBody({{u"creator_id"_s, profile}, {u"is_adult"_s, true}, {u"country_code"_s, u"US"_s}}),
        {{"Authorization", asUser}});
    QCOMPARE(identity.status, 200);
}

QTEST_GUILESS_MAIN(TestAccountLinks)
#include "tst_account_links.moc"
