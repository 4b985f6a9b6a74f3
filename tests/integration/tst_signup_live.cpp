#include "data/auth_service.h"
#include "fake_image_picker.h"
#include "features/signin/add_profile_photo_screen.h"
#include "features/signin/choose_username_screen.h"
#include "features/signin/otp_verification_screen_desktop.h"
#include "features/signin/signup_draft.h"
#include "live_backend.h"
#include "test_platform.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

template <typename T> QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>* out)
{
    out->emplace(co_await std::move(task));
}

// waitFor for results without a default value.
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor(storeResult(std::move(task), &out));
    return std::move(*out);
}

} // namespace

// The e-mail code sign-in and the sign-up screens against the local backend.
class TestSignupLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    std::unique_ptr<test::TestApplication> m_app;
    QTemporaryDir m_dir;

    supabase::Client& client() { return *m_app->app().backend(); }
    ServicesContext services() { return ServicesContext(m_app->app()); }

    QString sql(const QString& statements)
    {
        const auto result = m_backend->sql(statements);
        if (!result.ok())
            qWarning().noquote() << result.error().message;
        return result.value();
    }

    // Mails a code to the address; the code.
    QString requestCode(const QString& email)
    {
        const auto sent = await(client().auth().signInWithOtp(email));
        return sent.ok() ? m_backend->lastOtp(email) : QString();
    }

    // A fresh auth user with a verified session in the app's client; its id.
    QString signInNewUser()
    {
        const QString email = test::uniqueEmail();
        const QString code = requestCode(email);
        const auto session =
            await(client().auth().verifyOtp(email, code, supabase::OtpType::Magiclink));
        return session.ok() ? session.value().user.id : QString();
    }

    // The installation's saved-account rows for the profile ("1" when bound).
    QString boundToInstallation(const QString& profileId)
    {
        const QString installationId = await(AuthService::getInstallationId(services())).value();
        return sql(u"SELECT count(*) FROM user_accounts WHERE installation_id = '%1' "
                   "AND profile_id = '%2'"_s.arg(installationId, profileId));
    }

    QString photoFile(const QString& name)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = m_dir.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

    // Types the code into the screen state and waits until the flow has ended: a navigation
    // or a snack bar.
    static void verify(OtpVerificationScreenDesktopState& state, const QString& email,
                       const QString& code)
    {
        QSignalSpy home(&state, &OtpVerificationScreenDesktopState::homeShellRequested);
        QSignalSpy signup(&state, &OtpVerificationScreenDesktopState::chooseUsernameRequested);
        QSignalSpy snacks(&state, &OtpVerificationScreenDesktopState::snackBarRequested);
        state.setEmail(email);
        state.setCode(code);
        QTRY_VERIFY_WITH_TIMEOUT(home.size() + signup.size() + snacks.size() > 0, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = std::make_unique<test::TestApplication>(m_backend->appEnvFile());
        QCoro::waitFor(m_app->app()._initializeCoreServices());
        QVERIFY(m_app->app().backend());
    }
    void init() { SignupDraft::of(services())->reset(); }
    void cleanupTestCase() { m_app.reset(); }

    void wrongCodeEmptiesTheBoxes()
    {
        const QString email = test::uniqueEmail();
        const QString code = requestCode(email);
        QVERIFY(!code.isEmpty());
        const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;

        OtpVerificationScreenDesktopState state{services()};
        QSignalSpy snacks(&state, &OtpVerificationScreenDesktopState::snackBarRequested);
        QSignalSpy focus(&state, &OtpVerificationScreenDesktopState::focusRequested);
        QSignalSpy username(&state, &OtpVerificationScreenDesktopState::chooseUsernameRequested);
        state.setEmail(email);
        state.setCode(wrong);
        QTRY_COMPARE_WITH_TIMEOUT(snacks.size(), 1, 10000);
        QVERIFY(!snacks.at(0).at(0).toString().isEmpty());
        QCOMPARE(focus.size(), 1);
        QCOMPARE(state.code(), QString());
        QVERIFY(!state.isLoading());
        QCOMPARE(username.size(), 0);

        // The next six digits start a new attempt, which succeeds.
        verify(state, email, code);
        QCOMPARE(username.size(), 1);
    }

    // No profiles row, or one with a blank username: the sign-up starts with that user id.
    void newUserStartsSignup_data()
    {
        QTest::addColumn<bool>("blankRow");
        QTest::newRow("no row") << false;
        QTest::newRow("blank username") << true;
    }
    void newUserStartsSignup()
    {
        QFETCH(bool, blankRow);
        const QString email = test::uniqueEmail();
        const QString userId =
            sql(u"INSERT INTO auth.users (email, email_confirmed_at) VALUES ('%1', now()) "
                "RETURNING id"_s.arg(email));
        QVERIFY(!userId.isEmpty());
        if (blankRow)
            sql(u"INSERT INTO profiles (id, username) VALUES ('%1', '  ')"_s.arg(userId));

        OtpVerificationScreenDesktopState state{services()};
        QSignalSpy username(&state, &OtpVerificationScreenDesktopState::chooseUsernameRequested);
        QSignalSpy home(&state, &OtpVerificationScreenDesktopState::homeShellRequested);
        verify(state, email, requestCode(email));
        QCOMPARE(username.size(), 1);
        QCOMPARE(home.size(), 0);
        QCOMPARE((*SignupDraft::of(services())).userId, userId);
    }

    // An existing profile is bound to the installation; "korvantis" becomes "both", other
    // platforms stay.
    void existingProfileEntersHome_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("expected");
        QTest::newRow("korvantis") << u"korvantis"_s << u"both"_s;
        QTest::newRow("communities") << u"communities"_s << u"communities"_s;
    }
    void existingProfileEntersHome()
    {
        QFETCH(QString, platform);
        QFETCH(QString, expected);
        const QString email = test::uniqueEmail();
        const QString userId =
            sql(u"INSERT INTO auth.users (email, email_confirmed_at) VALUES ('%1', now()) "
                "RETURNING id"_s.arg(email));
        sql(u"INSERT INTO profiles (id, username, profile_platform) VALUES ('%1', '%2', '%3')"_s
                .arg(userId, test::uniqueUsername(), platform));

        OtpVerificationScreenDesktopState state{services()};
        QSignalSpy home(&state, &OtpVerificationScreenDesktopState::homeShellRequested);
        verify(state, email, requestCode(email));
        QTRY_COMPARE(home.size(), 1);
        QCOMPARE(home.at(0).at(0).toString(), userId);
        QCOMPARE(sql(u"SELECT profile_platform FROM profiles WHERE id = '%1'"_s.arg(userId)),
                 expected);
        const QString installationId = await(AuthService::getInstallationId(services())).value();
        QCOMPARE(sql(u"SELECT count(*) FROM user_accounts WHERE installation_id = '%1' "
                     "AND profile_id = '%2'"_s.arg(installationId, userId)),
                 u"1"_s);
        QVERIFY(!(*SignupDraft::of(services())).userId);
    }

    // Taken compares without case; an underscore matches only an underscore.
    void usernameAvailability()
    {
        const QString stored = u"Ux%1"_s.arg(test::uniqueSuffix());
        const QString profileId = m_backend->createProfile().value();
        sql(u"UPDATE profiles SET username = '%1' WHERE id = '%2'"_s.arg(stored, profileId));

        ChooseUsernameScreenState state{services()};
        QSignalSpy snacks(&state, &ChooseUsernameScreenState::snackBarRequested);
        QSignalSpy next(&state, &ChooseUsernameScreenState::addProfilePhotoRequested);
        QCoro::waitFor(state._handleContinue(u" "_s + stored.toLower() + u" "_s));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(),
                 u"Username already exists. Please choose another."_s);
        QCOMPARE(next.size(), 0);
        QVERIFY(!(*SignupDraft::of(services())).username);

        const QString underscored = u"U_"_s + stored.mid(2);
        QCoro::waitFor(state._handleContinue(underscored));
        QCOMPARE(next.size(), 1);
        QCOMPARE((*SignupDraft::of(services())).username, underscored);
        QVERIFY(!state.isLoading());
    }

    // "Complete Signup" with a photo uploads it under the user id and writes both photo URLs.
    void completeWithPhoto()
    {
        const QString userId = signInNewUser();
        QVERIFY(!userId.isEmpty());
        (*SignupDraft::of(services())).seedEmailSignup(QString(), userId);
        const QString name = test::uniqueUsername();
        (*SignupDraft::of(services())).username = name;

        test::FakeImagePicker picker;
        picker.next.path = photoFile(u"Me.PNG"_s);
        AddProfilePhotoScreenState state{services()};
        state.setImagePicker(&picker);
        QSignalSpy home(&state, &AddProfilePhotoScreenState::homeShellRequested);
        QSignalSpy snacks(&state, &AddProfilePhotoScreenState::snackBarRequested);
        QCoro::waitFor(state._handlePhotoSelection());
        QCoro::waitFor(state._handleContinue());
        QVERIFY2(snacks.isEmpty(),
                 snacks.isEmpty() ? "" : qPrintable(snacks.at(0).at(0).toString()));
        QCOMPARE(home.size(), 1);
        QCOMPARE(home.at(0).at(0).toString(), userId);

        const QString url =
            client()
                .storage()
                .publicUrl(u"korvantis_public"_s, u"profile_pics/"_s + userId + u".png"_s)
                .toString();
        QCOMPARE(sql(u"SELECT concat_ws('|', username, avatar_url, profile_url, profile_platform) "
                     "FROM profiles WHERE id = '%1'"_s.arg(userId)),
                 QStringList({name, url, url, u"communities"_s}).join(u'|'));
        QVERIFY(!sql(u"SELECT updated_at FROM profiles WHERE id = '%1'"_s.arg(userId)).isEmpty());
        const auto stored = await(client().storage().download(
            u"korvantis_public"_s, u"profile_pics/"_s + userId + u".png"_s));
        QVERIFY(stored.ok());
        QVERIFY(stored.value().startsWith("\x89PNG"));

        const SignupDraft& draft = (*SignupDraft::of(services()));
        QVERIFY(!draft.userId && !draft.username && !draft.photoMimeType && !draft.photoExtension);
        QCOMPARE(boundToInstallation(userId), u"1"_s);
    }

    // Without a picked photo, Complete and Skip leave the photo columns as they are; an
    // existing "korvantis" row becomes "both".
    void writesWithoutPhotoKeepPhotoColumns_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("complete") << false;
        QTest::newRow("skip") << true;
    }
    void writesWithoutPhotoKeepPhotoColumns()
    {
        QFETCH(bool, skip);
        const QString userId = signInNewUser();
        QVERIFY(!userId.isEmpty());
        sql(u"INSERT INTO profiles (id, username, avatar_url, profile_url, profile_platform) "
            "VALUES ('%1', NULL, 'https://cdn.example/a.png', 'https://cdn.example/p.png', "
            "'korvantis')"_s.arg(userId));
        (*SignupDraft::of(services())).seedEmailSignup(QString(), userId);
        const QString name = test::uniqueUsername();
        (*SignupDraft::of(services())).username = name;

        AddProfilePhotoScreenState state{services()};
        QSignalSpy home(&state, &AddProfilePhotoScreenState::homeShellRequested);
        QCoro::waitFor(skip ? state._handleSkip() : state._handleContinue());
        QCOMPARE(home.size(), 1);
        QCOMPARE(sql(u"SELECT concat_ws('|', username, avatar_url, profile_url, profile_platform) "
                     "FROM profiles WHERE id = '%1'"_s.arg(userId)),
                 name + u"|https://cdn.example/a.png|https://cdn.example/p.png|both"_s);
        QVERIFY(!(*SignupDraft::of(services())).userId);
        // The new profile is this installation's saved account, as after a sign-in.
        QCOMPARE(boundToInstallation(userId), u"1"_s);
    }

    // Skip ignores a picked photo; a failed write keeps the draft for another try.
    void skipIgnoresPhotoAndFailedWriteKeepsDraft()
    {
        const QString userId = signInNewUser();
        QVERIFY(!userId.isEmpty());
        (*SignupDraft::of(services())).seedEmailSignup(QString(), userId);
        // A username another profile holds: the upsert fails on the unique index.
        QString taken;
        QVERIFY(m_backend->createProfile(&taken).ok());
        (*SignupDraft::of(services())).username = taken;

        test::FakeImagePicker picker;
        picker.next.path = photoFile(u"skip.png"_s);
        AddProfilePhotoScreenState state{services()};
        state.setImagePicker(&picker);
        QSignalSpy snacks(&state, &AddProfilePhotoScreenState::snackBarRequested);
        QSignalSpy home(&state, &AddProfilePhotoScreenState::homeShellRequested);
        QCoro::waitFor(state._handlePhotoSelection());
        QCoro::waitFor(state._handleSkip());
        QCOMPARE(home.size(), 0);
        QCOMPARE(snacks.size(), 1);
        QVERIFY(snacks.at(0).at(0).toString().startsWith(u"Failed to complete signup: "_s));
        QCOMPARE((*SignupDraft::of(services())).userId, userId);
        QVERIFY(!state.isLoading());

        const QString name = test::uniqueUsername();
        (*SignupDraft::of(services())).username = name;
        QCoro::waitFor(state._handleSkip());
        QCOMPARE(home.size(), 1);
        QCOMPARE(sql(u"SELECT concat_ws('|', username, coalesce(avatar_url, 'none'), "
                     "profile_platform) FROM profiles WHERE id = '%1'"_s.arg(userId)),
                 name + u"|none|communities"_s);
        QCOMPARE(sql(u"SELECT count(*) FROM local_backend.storage_objects "
                     "WHERE name = 'profile_pics/%1.png'"_s.arg(userId)),
                 u"0"_s);
    }
};

QTEST_MAIN(TestSignupLive)
#include "tst_signup_live.moc"
