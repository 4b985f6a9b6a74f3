// The identity stand-in acts only for the signed-in caller's own creator ids: no session, another
// account's session, an unknown or malformed id, and an oversized body are refused, and a
// refused caller never gets anyone verified.
#include "gateway_test_support.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using gwtest::Backend;

class TestIdentityStandin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void createSessionRefusals_data();
    void createSessionRefusals();
    void verifyOnlyOwnSession();
    void ownAccountVerifies();

private:
    QByteArray bearer(const QString& user) const;
    QString newProfile() const;
    gwtest::Reply createSession(const QString& creator, const QByteArray& authorization,
                                const QByteArray& extra = {}) const;
    QString verified(const QString& profile) const;

    Backend m_backend;
    Backend m_kyc;
};

void TestIdentityStandin::initTestCase()
{
    m_backend = Backend::load();
    QVERIFY2(m_backend.kycUrl.isValid() && !m_backend.kycUrl.isEmpty(),
             "the fixture runs no identity stand-in");
    m_kyc = m_backend.identityStandin();
}

// Signs a token itself instead of going through e-mail sign-in, so the user may be an id that no
// sign-up ever made. It holds for ten minutes.
QByteArray TestIdentityStandin::bearer(const QString& user) const
{
    return "Bearer " + m_backend.token({{u"sub"_s, user},
                                        {u"role"_s, u"authenticated"_s},
                                        {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 600}});
}

QString TestIdentityStandin::newProfile() const
{
    const QString id = gwtest::uniqueName(u"kyc-"_s);
    // sql() returns the error text, empty on success. The function has to return an id, which
    // rules out QCOMPARE, so a failed insert ends the whole run.
    const QString error =
        m_backend.sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%1')"_s.arg(id));
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return id;
}

gwtest::Reply TestIdentityStandin::createSession(const QString& creator,
                                                 const QByteArray& authorization,
                                                 const QByteArray& extra) const
{
    QByteArray body = QJsonDocument(QJsonObject{{u"creator_id"_s, creator},
                                                {u"is_adult"_s, true},
                                                {u"country_code"_s, u"US"_s}})
                          .toJson(QJsonDocument::Compact);
    if (!extra.isEmpty()) {
        // Compact JSON ends in the closing brace; it is cut off, one more member is appended and
        // the brace put back. The padding goes in unescaped, so it must not contain quotes or
        // backslashes.
        body.chop(1);
        body += ",\"padding\":\"" + extra + "\"}";
    }
    return m_kyc.send("POST", "/api/kyc/create-session", body, {{"Authorization", authorization}});
}

QString TestIdentityStandin::verified(const QString& profile) const
{
    return m_backend.sqlValue(
        u"SELECT is_verified::text FROM public.profiles WHERE id = '%1'"_s.arg(profile));
}

void TestIdentityStandin::createSessionRefusals_data()
{
    QTest::addColumn<QString>("caller");   // anon, victim, other, ghost (a session, no profile)
    QTest::addColumn<QString>("creator");  // victim, caller, or the id itself
    QTest::addColumn<QByteArray>("extra"); // padding that makes the body large
    QTest::addColumn<int>("status");

    const QByteArray none;
    QTest::newRow("anon key") << u"anon"_s << u"victim"_s << none << 401;
    QTest::newRow("another account's session") << u"other"_s << u"victim"_s << none << 403;
    QTest::newRow("id with no profile") << u"ghost"_s << u"caller"_s << none << 404;
    // This id and the next are both too long, but for different limits: a megabyte makes the body
    // itself too large, 413, while 5000 characters pass that limit and the id is refused, 400.
    QTest::newRow("megabyte id") << u"victim"_s << QString(1024 * 1024, u'x') << none << 413;
    QTest::newRow("long id") << u"victim"_s << QString(5000, u'x') << none << 400;
    QTest::newRow("NUL in id") << u"victim"_s << u"a"_s + QChar(0) + u"b"_s << none << 400;
    // Caller and id are in order here, so the 256 KiB of padding is the only ground for the
    // refusal.
    QTest::newRow("large body") << u"victim"_s << u"victim"_s << QByteArray(256 * 1024, 'x') << 413;
}

void TestIdentityStandin::createSessionRefusals()
{
    QFETCH(QString, caller);
    QFETCH(QString, creator);
    QFETCH(QByteArray, extra);
    QFETCH(int, status);

    const QString victim = newProfile();
    // "other" gets a profile of its own, so it is refused for acting on someone else's; "ghost"
    // gets an id without a profile, and its creator "caller" then names that same id.
    const QString callerId = caller == u"victim"_s  ? victim
                             : caller == u"other"_s ? newProfile()
                                                    : gwtest::uniqueName(u"ghost-"_s);
    const QByteArray authorization =
        caller == u"anon"_s ? "Bearer " + m_backend.anonKey : bearer(callerId);
    const QString id = creator == u"victim"_s   ? victim
                       : creator == u"caller"_s ? callerId
                                                : creator;
    const auto reply = createSession(id, authorization, extra);
    QCOMPARE(reply.status, status);
    // The status alone would not show a session handed out along with the error, nor a profile
    // changed in spite of it; these two checks do.
    QVERIFY(!reply.json().toObject().contains(u"session_token"_s));
    QCOMPARE(verified(victim), u"false"_s);
}

void TestIdentityStandin::verifyOnlyOwnSession()
{
    const QString victim = newProfile();
    const auto started = createSession(victim, bearer(victim));
    QCOMPARE(started.status, 200);
    // A genuine session token of the victim, so the refusals below depend on who presents it:
    // nobody gives 401, another account 403.
    const QByteArray body =
        QJsonDocument(
            QJsonObject{{u"session_token"_s, started.json()[u"session_token"_s].toString()}})
            .toJson(QJsonDocument::Compact);

    QCOMPARE(m_kyc.send("POST", "/sdk/v1/verify", body).status, 401);
    QCOMPARE(m_kyc.send("POST", "/sdk/v1/verify", body, {{"Authorization", bearer(newProfile())}})
                 .status,
             403);
    // The header names the victim while the token belongs to a new profile; the header alone does
    // not open the victim's status.
    QCOMPARE(m_kyc
                 .send("GET", "/api/kyc/status", {},
                       {{"Authorization", bearer(newProfile())}, {"x-creator-id", victim.toUtf8()}})
                 .status,
             403);
    QCOMPARE(verified(victim), u"false"_s);
}

void TestIdentityStandin::ownAccountVerifies()
{
    // A session user acts for the profile its account links to.
    const QString user = gwtest::uniqueName(u"auth-"_s);
    const QString profile = newProfile();
    // The user's id and the profile's id differ here. Without this row nothing would connect them,
    // and the caller would be a stranger to the profile.
    QCOMPARE(m_backend.sql(u"INSERT INTO public.user_accounts (profile_id, auth_user_id, "
                           "installation_id) VALUES ('%1', '%2', 'kyc-test')"_s.arg(profile, user)),
             QString());
    const auto started = createSession(profile, bearer(user));
    QCOMPARE(started.status, 200);
    const QByteArray body =
        QJsonDocument(
            QJsonObject{{u"session_token"_s, started.json()[u"session_token"_s].toString()}})
            .toJson(QJsonDocument::Compact);
    const auto done = m_kyc.send("POST", "/sdk/v1/verify", body, {{"Authorization", bearer(user)}});
    QCOMPARE(done.status, 200);
    QCOMPARE(done.json()[u"status"_s].toString(), u"VERIFIED"_s);
    // Reads the stored flag as well as the reply, since the refusal tests rely on this same flag
    // staying false.
    QCOMPARE(verified(profile), u"true"_s);
}

QTEST_GUILESS_MAIN(TestIdentityStandin)
#include "tst_identity_standin.moc"
