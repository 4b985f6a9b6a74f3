// The sign-in polls against the local backend: an approval in the "mobile app" (the approve
// hook) binds the account, and only an account new to the list ends a flow.
#include "data/auth_service.h"
#include "features/signin/launcher_login_screen.h"
#include "live_backend.h"
#include "message_collector.h"
#include "sent_requests.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using korvantis::LauncherLoginScreenState;

class TestLauncherLoginLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<korvantis::test::LiveBackend> m_backend;
    std::unique_ptr<korvantis::test::TestApplication> m_app;

    std::unique_ptr<LauncherLoginScreenState> makeState()
    {
        auto state =
            std::make_unique<LauncherLoginScreenState>(korvantis::ServicesContext(m_app->app()));
        LauncherLoginScreenState::Timings timings;
        timings.poll = 60ms;
        timings.privacySheetDelay = 10ms;
        timings.connectDelay = 10ms;
        timings.loggingInDelay = 10ms;
        state->setTimings(timings);
        return state;
    }

    // The nonce of the link the last slide opened.
    QString lastNonce() const
    {
        const auto& opened = m_app->urlOpener().opened;
        return opened.isEmpty() ? QString()
                                : QUrlQuery(opened.constLast().url).queryItemValue(u"nonce"_s);
    }

    // The nonce of this installation's newest pending request.
    QString pendingNonce() const
    {
        const QString installationId =
            m_app->secureStore().values().value(QString::fromLatin1(korvantis::InstallationIdKey));
        return m_backend
            ->sql(u"select nonce from public.launcher_auth_requests where installation_id = '"_s +
                  installationId + u"' and status = 'pending' order by created_at desc limit 1"_s)
            .value();
    }

    QString newProfile()
    {
        QString username;
        const auto created = m_backend->createProfile(&username);
        if (!created.ok())
            qFatal("cannot create a profile: %s", qPrintable(created.error().toString()));
        return username;
    }

    static QStringList usernames(const QVariantList& accounts)
    {
        QStringList names;
        for (const QVariant& account : accounts)
            names.append(account.toMap().value(u"username"_s).toString());
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
    }

    // Each test starts with a fresh installation (a new secure store, so a new id).
    void init()
    {
        m_app.reset();
        m_app = std::make_unique<korvantis::test::TestApplication>(m_backend->appEnvFile());
        QCoro::waitFor(m_app->app()._initializeCoreServices());
        QVERIFY(m_app->app().backend());
    }

    void cleanupTestCase() { m_app.reset(); }

    // First sign-in ends on the approval; "Add another account" then waits for a new account
    // and is not ended by the one already bound.
    void authorisationPollEndsOnNewAccount()
    {
        auto state = makeState();
        QCoro::waitFor(state->_checkInitialAccounts());
        QVERIFY(state->accounts().isEmpty());

        QCoro::waitFor(state->_handleSlideToLogin());
        QVERIFY(state->isAuthPollRunning());
        QTest::qWait(200); // a few empty ticks
        QVERIFY(state->isAuthorizing());
        const QString first = newProfile();
        QVERIFY(m_backend->approve(lastNonce(), first).ok());
        QTRY_VERIFY(!state->isAuthorizing());
        QVERIFY(!state->isAuthPollRunning());
        QVERIFY(state->showAccountSwitcher());
        QCOMPARE(usernames(state->accounts()), QStringList{first});

        state->addAnotherAccount();
        QVERIFY(!state->showAccountSwitcher());
        QCoro::waitFor(state->_handleSlideToLogin());
        QTest::qWait(400); // several ticks see the bound account only
        QVERIFY(state->isAuthorizing());
        QVERIFY(state->isAuthPollRunning());
        QVERIFY(!state->showAccountSwitcher());

        const QString second = newProfile();
        QVERIFY(m_backend->approve(lastNonce(), second).ok());
        QTRY_VERIFY(!state->isAuthorizing());
        QVERIFY(state->showAccountSwitcher());
        QCOMPARE(state->loginMode(), LauncherLoginScreenState::LoginMode::Slide);
        QStringList names = usernames(state->accounts());
        names.sort();
        QStringList expected{first, second};
        expected.sort();
        QCOMPARE(names, expected);
    }

    // The username wait follows the same rule.
    void notificationPollEndsOnNewAccount()
    {
        auto state = makeState();
        QCoro::waitFor(state->_handleSlideToLogin());
        const QString first = newProfile();
        QVERIFY(m_backend->approve(lastNonce(), first).ok());
        QTRY_VERIFY(!state->isAuthorizing());

        state->addAnotherAccount();
        const QString second = newProfile();
        QCoro::waitFor(state->_handleUsernameLogin(u"@"_s + second));
        QVERIFY(state->waitingForNotification());
        QTest::qWait(400);
        QVERIFY(state->waitingForNotification());
        QVERIFY(state->isNotificationPollRunning());

        QVERIFY(m_backend->approve(pendingNonce(), second).ok());
        QTRY_VERIFY(!state->waitingForNotification());
        QVERIFY(!state->isNotificationPollRunning());
        QVERIFY(state->showAccountSwitcher());
        QCOMPARE(state->accounts().size(), 2);
    }

    // A state that is gone before its check answers is left alone: the answer, which holds a
    // new account, goes on to no profile reads (nor into the freed state).
    void lateAnswerAfterDisposal()
    {
        auto state = makeState();
        LauncherLoginScreenState::Timings timings;
        timings.poll = 500ms; // the approval lands before the first check
        state->setTimings(timings);
        QCoro::waitFor(state->_handleSlideToLogin());
        QVERIFY(state->isAuthPollRunning());
        QVERIFY(m_backend->approve(lastNonce(), newProfile()).ok());
        QVERIFY(state->isAuthorizing());

        auto* network = m_app->app().backend()->findChild<QNetworkAccessManager*>();
        QVERIFY(network);
        QSignalSpy answers(network, &QNetworkAccessManager::finished);
        korvantis::test::SentRequests sent(network);
        // The tick that changes the step has just sent its check; the state dies right after.
        bool disposed = false;
        connect(state.get(), &LauncherLoginScreenState::changed, this, [&] {
            if (!disposed && state && state->authStep() == u"Checking authorization..."_s) {
                disposed = true;
                QTimer::singleShot(0, this, [&] { state.reset(); });
            }
        });
        korvantis::test::MessageCollector warnings(QtWarningMsg);
        QTRY_VERIFY(!state);
        QTRY_VERIFY(answers.size() >= 1);
        // A check of our own, sent and answered after the state's: the profile reads a live
        // state would make on its answer are sent by then.
        QVERIFY(korvantis::test::awaitResult(korvantis::AuthService::checkLauncherAccounts(
                                                 korvantis::ServicesContext(m_app->app())))
                    .ok());
        QVERIFY2(!sent.any(u"/profiles"_s), qPrintable(sent.paths().join(u' ')));
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }
};

QTEST_MAIN(TestLauncherLoginLive)
#include "tst_launcher_login_live.moc"
