#include "data/account_session.h"
#include "features/earnings/country_table.h"
#include "features/earnings/earnings_page.h"
#include "features/earnings/payment_verification_screen.h"
#include "features/earnings/settlement_reports.h"
#include "features/earnings/withdraw_flow_screen.h"
#include "features/signin/email_code_request.h"
#include "features/signin/otp_verification_screen_desktop.h"
#include "live_app.h"
#include "live_backend.h"
#include "message_collector.h"
#include "platform/app_config.h"
#include "platform/secure_store.h"
#include "qml_scene.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// Earnings against the local backend and the identity stand-in: a verification that ends in the
// backend's verified flags, a refused one, and a withdrawal that lowers the wallet once, is
// listed, survives a replay and stays behind the profile's lock.
class TestEarningsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;
    std::unique_ptr<AppConfig> m_config;
    MemorySecureStore m_store;
    QString m_me;

    ServicesContext services()
    {
        return ServicesContext(m_client.get(), nullptr, &m_store, nullptr, nullptr, m_config.get());
    }

    QString sql(const QString& statements) { return m_backend->sqlOrWarn(statements); }

    template <typename State> std::unique_ptr<State> make()
    {
        auto state = std::make_unique<State>();
        state->setServices(services());
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        QVERIFY2(!m_backend->values().value(u"KYC_API_BASE_URL"_s).isEmpty(),
                 "the local backend runs no identity stand-in");
        QProcessEnvironment environment;
        for (const char* key : {"KYC_API_BASE_URL", "KYC_SDK_URL"})
            environment.insert(QString::fromLatin1(key),
                               m_backend->values().value(QString::fromLatin1(key)));
        m_config = std::make_unique<AppConfig>(environment, std::nullopt);
        m_client = m_backend->makeClient();
        m_me = m_backend->signInNewUser(*m_client);
        QVERIFY(!m_me.isEmpty());
        sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', 'earner_' || "
            "substr(md5(random()::text), 1, 10));"
            "INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, "
            "lifetime_earnings) VALUES ('%1', 40, 40)"_s.arg(m_me));
    }

    // Not verified: the dashboard offers verification; after the identity checks the backend
    // holds the verified flags and the dashboard offers the withdrawal.
    void verifyIdentity()
    {
        auto dashboard = make<EarningsPageState>();
        dashboard->setProfileId(m_me);
        QCoro::waitFor(dashboard->_fetchDashboard());
        QVERIFY(dashboard->isPartnerUnlocked());
        QVERIFY(!dashboard->isKycVerified());
        QCOMPARE(dashboard->balanceText(), u"$40.00"_s);
        {
            // The last load is the session's: a client of its own (another account's session)
            // starts from zero.
            const auto otherClient = m_backend->makeClient();
            EarningsPageState other;
            other.setServices(ServicesContext(otherClient.get(), nullptr, &m_store, nullptr,
                                              nullptr, m_config.get()));
            other.setProfileId(m_me);
            auto load = other._fetchDashboard();
            QCOMPARE(other.balanceText(), u"$0.00"_s);
            QCoro::waitFor(std::move(load));
        }
        // A page built again for the same creator shows the last load at once, while its own
        // load runs; one for another creator does not.
        for (const auto& [creator, shown] :
             {std::pair{m_me, u"$40.00"_s}, std::pair{u"someone-else"_s, u"$0.00"_s}}) {
            auto again = make<EarningsPageState>();
            again->setProfileId(creator);
            auto load = again->_fetchDashboard();
            QCOMPARE(again->balanceText(), shown);
            QCoro::waitFor(std::move(load));
        }
        // The reports sheet starts from zero at each opening, not from the last totals.
        auto reports = make<SettlementReportsState>();
        QCoro::waitFor(reports->_fetchReports(m_me));
        QCOMPARE(reports->walletText(), u"$40.00"_s);
        auto reopened = reports->_fetchReports(u"someone-else"_s);
        QCOMPARE(reports->walletText(), u"$0.00"_s);
        QVERIFY(reports->isLoading());
        QCoro::waitFor(std::move(reopened));

        auto verification = make<PaymentVerificationState>();
        verification->setProperty("profileId", m_me);
        verification->setProperty("availableBalance", 42.5);
        QCoro::waitFor(verification->_startUp());
        QCOMPARE(verification->status(), u"NOT_STARTED"_s);
        QCOMPARE(verification->step(), 1);
        QCOMPARE(verification->amountText(), u"₹42.50"_s);
        verification->next();
        // The amount is written with the chosen country's symbol.
        QSignalSpy changed(verification.get(), &PaymentVerificationState::changed);
        verification->chooseCountry(earnings::countryIndex(u"DE"_s));
        QVERIFY(changed.count() > 0);
        QCOMPARE(verification->countryCode(), u"DE"_s);
        QCOMPARE(verification->currencySymbol(), u"€"_s);
        QCOMPARE(verification->amountText(), u"€42.50"_s);
        verification->next();
        verification->setAdult(true);
        verification->next();
        QCOMPARE(verification->step(), 4);
        QCoro::waitFor(verification->_startDiditVerification());
        QCOMPARE(verification->step(), 5);
        QCOMPARE(verification->status(), u"VERIFIED"_s);
        QCOMPARE(sql(u"SELECT is_verified FROM public.profiles WHERE id = '%1'"_s.arg(m_me)),
                 u"t"_s);

        // A second attempt is told the creator is verified already.
        auto again = make<PaymentVerificationState>();
        again->setProperty("profileId", m_me);
        again->setAdult(true);
        QCoro::waitFor(again->_startDiditVerification());
        QCOMPARE(again->step(), 5);

        QCoro::waitFor(dashboard->_fetchDashboard());
        QVERIFY(dashboard->isKycVerified());
    }

    // The one-time monetisation prompt on a fresh installation: not for an account that earns
    // already (the page waits for its first load), still for one that does not.
    void promptOnlyForAnAccountNotMonetised()
    {
        for (const auto& [creator, offers] :
             {std::pair{m_me, false}, std::pair{u"not-earning-yet"_s, true}}) {
            MemorySecureStore fresh;
            auto dashboard = std::make_unique<EarningsPageState>();
            dashboard->setServices(
                ServicesContext(m_client.get(), nullptr, &fresh, nullptr, nullptr, m_config.get()));
            dashboard->setProfileId(creator);
            QSignalSpy offered(dashboard.get(), &EarningsPageState::monetizationPromptRequested);
            QSignalSpy loaded(dashboard.get(), &EarningsPageState::loadFinished);
            dashboard->setShown(true);
            dashboard->componentComplete();
            QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 10000);
            QCoro::waitFor(dashboard->_checkPiggyPopup());
            QCOMPARE(dashboard->isPartnerUnlocked(), !offers);
            QCOMPARE(offered.count(), offers ? 1 : 0);
        }
    }

    // An account approved through the mobile app has no session: each earnings page says so in
    // place of zeros; the e-mail code sign-in of the same profile gives the client a session,
    // after which the same account's pages show its money.
    void sessionlessAccountSignsInForItsMoney()
    {
        // A profile made by e-mail sign-up (its id is its auth user's), with a wallet.
        const QString email = uniqueEmail();
        auto signup = m_backend->makeClient();
        QVERIFY(awaitResult(signup->auth().signInWithOtp(email)).ok());
        const auto made = awaitResult(
            signup->auth().verifyOtp(email, m_backend->lastOtp(email), supabase::OtpType::Email));
        QVERIFY(made.ok());
        const QString creator = made.value().user.id;
        sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', 'approved_' || "
            "substr(md5(random()::text), 1, 10));"
            "INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, "
            "lifetime_earnings) VALUES ('%1', 12, 30)"_s.arg(creator));

        auto client = m_backend->makeClient();
        const ServicesContext context(client.get(), nullptr, &m_store, nullptr, nullptr,
                                      m_config.get());
        const auto load = [&] {
            auto dashboard = std::make_unique<EarningsPageState>();
            dashboard->setServices(context);
            dashboard->setProfileId(creator);
            QCoro::waitFor(dashboard->_fetchDashboard());
            auto reports = std::make_unique<SettlementReportsState>();
            reports->setServices(context);
            QCoro::waitFor(reports->_fetchReports(creator));
            auto verification = std::make_unique<PaymentVerificationState>();
            verification->setServices(context);
            verification->setProperty("profileId", creator);
            QCoro::waitFor(verification->_startUp());
            // Whether each page needs a sign-in, and the lifetime earnings the dashboard has.
            const auto flag = [](bool needed) { return needed ? u"sign-in"_s : u"shown"_s; };
            return QStringList{flag(dashboard->needsSignIn()), flag(reports->needsSignIn()),
                               flag(verification->needsSignIn()), dashboard->lifetimeText()}
                .join(u' ');
        };
        QCOMPARE(load(), u"sign-in sign-in sign-in $0.00"_s);

        EmailCodeRequestState request;
        request.setServices(context);
        QSignalSpy sent(&request, &EmailCodeRequestState::sent);
        QCoro::waitFor(request._send(u" "_s + email + u" "_s));
        QCOMPARE(sent.value(0).value(0).toString(), email);
        OtpVerificationScreenDesktopState otp(context);
        QSignalSpy home(&otp, &OtpVerificationScreenDesktopState::homeShellRequested);
        otp.setEmail(email);
        otp.setCode(m_backend->lastOtp(email));
        QTRY_COMPARE(home.value(0).value(0).toString(), creator);
        QCOMPARE(load(), u"shown shown shown $30.00"_s);
    }

    // The code sheet of a session-less account signs in only that account: a code of another
    // profile's address, or of an address with no profile, switches to nothing, starts no
    // sign-up and leaves no session behind; the profile's own address then works.
    void sessionlessSignInRefusesAnotherAddress()
    {
        const auto signUp = [&](bool withProfile) {
            const QString email = uniqueEmail();
            auto made = m_backend->makeClient();
            if (!awaitResult(made->auth().signInWithOtp(email)).ok())
                return std::pair{email, QString()};
            const auto session = awaitResult(
                made->auth().verifyOtp(email, m_backend->lastOtp(email), supabase::OtpType::Email));
            const QString id = session.ok() ? session.value().user.id : QString();
            if (withProfile && !id.isEmpty())
                sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', 'held_' || "
                    "substr(md5(random()::text), 1, 10))"_s.arg(id));
            return std::pair{email, id};
        };
        const auto [heldEmail, held] = signUp(true);
        const auto [otherEmail, other] = signUp(true);
        QVERIFY(!held.isEmpty() && !other.isEmpty());

        auto client = m_backend->makeClient();
        AccountSession::of(client.get())->setHeldProfileId(held);
        const ServicesContext context(client.get(), nullptr, &m_store, nullptr, nullptr,
                                      m_config.get());
        for (const QString& address : {otherEmail, uniqueEmail(), heldEmail}) {
            QVERIFY(awaitResult(client->auth().signInWithOtp(address)).ok());
            OtpVerificationScreenDesktopState otp(context);
            otp.setProperty("heldAccountOnly", true);
            QSignalSpy home(&otp, &OtpVerificationScreenDesktopState::homeShellRequested);
            QSignalSpy signup(&otp, &OtpVerificationScreenDesktopState::chooseUsernameRequested);
            QSignalSpy said(&otp, &OtpVerificationScreenDesktopState::snackBarRequested);
            QSignalSpy authChanges(&client->auth(), &supabase::Auth::authStateChanged);
            otp.setEmail(address);
            otp.setCode(m_backend->lastOtp(address));
            if (address == heldEmail) {
                QTRY_VERIFY(!home.isEmpty());
                QCOMPARE(home.value(0).value(0).toString(), held);
                QVERIFY(client->auth().currentSession());
                continue;
            }
            // The refusal ends the flow (the field is free again): nothing comes after it.
            QTRY_VERIFY(!said.isEmpty() && !otp.isLoading());
            QVERIFY2(home.isEmpty() && signup.isEmpty(), qPrintable(address));
            // The other address's session never reached the account's client, so its live
            // channels never carried that token.
            QVERIFY2(authChanges.isEmpty(), qPrintable(address));
            QVERIFY2(said.value(0).value(0).toString().contains(u"not this profile's"_s),
                     qPrintable(said.value(0).value(0).toString()));
            QVERIFY2(!client->auth().currentSession(), qPrintable(address));
            QVERIFY(!otp.isLoading());
        }
    }

    // The page of a session-less account shows the sign-in card where the money would be, and
    // a click on it leads through the address to the code screen on the window's route stack.
    void sessionlessPageLeadsToTheCode()
    {
        const auto app = startLiveApp(*m_backend);
        const QString email = uniqueEmail();
        auto client = m_backend->makeClient();
        ServicesContextHolder holder(
            ServicesContext(client.get(), nullptr, &m_store, nullptr, nullptr, m_config.get()));
        MessageCollector warnings;
        QmlScene scene(uR"(
Item {
    id: root
    Binding { target: Ui; property: "windowWidth"; value: root.width }
    Binding { target: Ui; property: "windowHeight"; value: root.height }
    StackView {
        id: stack
        objectName: "routes"
        anchors.fill: parent
        initialItem: Item {}
        Component.onCompleted: stack.push("qrc:/qt/qml/Korvantis/features/earnings/EarningsPage.qml",
            { services: sceneServices, profileId: "%1", pageStack: stack, shown: true },
            StackView.Immediate)
    }
}
)"_s.arg(m_me)
                           .toUtf8(),
                       {390, 844}, &warnings, &holder);
        QQuickItem* content = scene.window().contentItem();
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (card = findItem(content, u"emailSignInCard"_s)) && card->isVisible(), 10000);
        for (const QString& money : {u"balanceValue"_s, u"lifetimeValue"_s, u"dashboardAction"_s})
            QVERIFY2(!findItem(content, money)->isVisible(), qPrintable(money));
        scene.click(findItem(card, u"emailSignInButton"_s));
        QQuickItem* address = nullptr;
        QTRY_VERIFY2((address = findItem(content, u"emailSignInAddress"_s)) && address->isVisible(),
                     qPrintable(warnings.joined()));
        address->setProperty("text", email);
        scene.click(findItem(content, u"emailSignInSend"_s));
        QQuickItem* codeScreen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((codeScreen = findItem(content, u"otpVerificationScreen"_s)) &&
                                     codeScreen->isVisible(),
                                 10000);
        QCOMPARE(codeScreen->property("email").toString(), email);
        QVERIFY(!m_backend->lastOtp(email).isEmpty());
    }

    // Every other page of what needs a session, for a session-less account: the sign-in card in
    // place of the empty state or the action that cannot succeed; with the profile's session the
    // same page shows the owner's rows (or its form).
    void sessionlessScreensSayWhyTheyAreEmpty_data()
    {
        QTest::addColumn<QString>("page");
        // The QML properties besides services; %1 is the profile id.
        QTest::addColumn<QString>("properties");
        // Clicked first (with a session and without), when not empty.
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("signIn");
        // What must not show without a session: empty states, zeros and dead actions.
        QTest::addColumn<QStringList>("hidden");
        // What shows with a session in place of the card, and its rows (-1: not a list).
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("rows");
        QTest::newRow("saved messages")
            << u"features/management/SavedCommunityResourcesScreen.qml"_s
            << u"{ profileId: \"%1\" }"_s << QString() << u"emailSignInCard"_s
            << QStringList{u"savedEmptyLine"_s, u"savedList_all"_s} << u"savedList_all"_s << 1;
        QTest::newRow("withdraw") << u"features/earnings/WithdrawFlowScreen.qml"_s
                                  << u"{ profileId: \"%1\", availableBalance: 12 }"_s << QString()
                                  << u"emailSignInCard"_s
                                  << QStringList{u"withdrawPrimary"_s, u"lockNewPassword"_s}
                                  << u"withdrawPrimary"_s << -1;
        QTest::newRow("thoughts") << u"features/thoughts/ThoughtsManager.qml"_s
                                  << u"{ profileId: \"%1\" }"_s << QString()
                                  << u"thoughtsNeedSignIn"_s << QStringList{u"thoughtsRow"_s}
                                  << u"thoughtsRow"_s << 1;
        QTest::newRow("post a thought")
            << u"features/thoughts/ThoughtsManager.qml"_s << u"{ profileId: \"%1\" }"_s
            << u"createNoteButton"_s << u"emailSignInCard"_s
            << QStringList{u"shareNoteButton"_s, u"noteTextField"_s} << u"shareNoteButton"_s << -1;
        QTest::newRow("settlement reports")
            << u"features/earnings/PartnerDashboardScreen.qml"_s << u"{ profileId: \"%1\" }"_s
            << u"reportsCard"_s << u"reportsSignInCard"_s
            << QStringList{u"lifetimeEarnedCard"_s, u"settledZapsCard"_s, u"reportsWallet"_s,
                           u"runCount"_s}
            << u"lifetimeEarnedCard"_s << -1;
        QTest::newRow("identity verification")
            << u"features/earnings/PaymentEligibilityVerificationScreen.qml"_s
            << u"{ profileId: \"%1\", availableBalance: 12 }"_s << QString() << u"emailSignInCard"_s
            << QStringList{u"introStart"_s, u"statusNotice"_s, u"statusAction"_s} << u"introStart"_s
            << -1;
    }

    void sessionlessScreensSayWhyTheyAreEmpty()
    {
        QFETCH(QString, page);
        QFETCH(QString, properties);
        QFETCH(QString, opener);
        QFETCH(QString, signIn);
        QFETCH(QStringList, hidden);
        QFETCH(QString, shown);
        QFETCH(int, rows);
        const auto app = startLiveApp(*m_backend);
        // A profile of an e-mail sign-up with a saved message and a thought of its own.
        const QString email = uniqueEmail();
        auto owner = m_backend->makeClient();
        QVERIFY(awaitResult(owner->auth().signInWithOtp(email)).ok());
        const auto made = awaitResult(
            owner->auth().verifyOtp(email, m_backend->lastOtp(email), supabase::OtpType::Email));
        QVERIFY(made.ok());
        const QString creator = made.value().user.id;
        sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', 'owner_' || "
            "substr(md5(random()::text), 1, 10));"
            "INSERT INTO public.saved_community_resources (user_id, message_id, message_type, "
            "message_text) VALUES ('%1', gen_random_uuid()::text, 'text', 'kept');"
            "INSERT INTO public.notes (user_id, content, expires_at) "
            "VALUES ('%1', 'thinking', now() + interval '1 hour')"_s.arg(creator));
        auto sessionless = m_backend->makeClient();

        for (supabase::Client* client : {sessionless.get(), owner.get()}) {
            const bool hasSession = client == owner.get();
            ServicesContextHolder holder(
                ServicesContext(client, nullptr, &m_store, nullptr, nullptr, m_config.get()));
            MessageCollector warnings;
            QmlScene scene(routeScene(page, properties.arg(creator)), {390, 844}, &warnings,
                           &holder);
            QQuickItem* content = scene.window().contentItem();
            const auto showing = [&](const QString& name) {
                QQuickItem* item = findItem(content, name);
                return item && item->isVisible();
            };
            // The thoughts strip shows its row when expanded.
            if (QQuickItem* strip = findItem(content, u"thoughtsManager"_s)) {
                strip->property("state").value<QObject*>()->setProperty("expanded", true);
                QVERIFY(waitForRest(strip));
            }
            if (!opener.isEmpty()) {
                QTRY_VERIFY(showing(opener));
                scene.click(findItem(content, opener));
            }
            const QString wanted = hasSession ? shown : signIn;
            QTRY_VERIFY2_WITH_TIMEOUT(showing(wanted), qPrintable(wanted + warnings.joined()),
                                      10000);
            if (hasSession) {
                QVERIFY(!showing(signIn));
                if (rows >= 0)
                    QTRY_COMPARE(findItem(content, shown)->property("count").toInt(), rows);
            } else {
                for (const QString& name : hidden)
                    QVERIFY2(!showing(name), qPrintable(name));
            }
        }
    }

    // A refused check is said as refused, with the service's reason, and grants nothing.
    void refusedVerificationSaysSo()
    {
        // Another creator with a session of its own: the service verifies only that one.
        auto client = m_backend->makeClient();
        const QString other = m_backend->signInNewUser(*client);
        QVERIFY(!other.isEmpty());
        sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', 'refused_' || "
            "substr(md5(random()::text), 1, 10))"_s.arg(other));
        auto verification = std::make_unique<PaymentVerificationState>();
        verification->setServices(
            ServicesContext(client.get(), nullptr, &m_store, nullptr, nullptr, m_config.get()));
        verification->setProperty("profileId", other);
        verification->setAdult(true);
        sql(u"INSERT INTO kyc_standin.verifications (creator_id, planned_outcome) "
            "VALUES ('%1', 'refuse')"_s.arg(other));
        QSignalSpy notices(verification.get(), &PaymentVerificationState::notice);
        QCoro::waitFor(verification->_startDiditVerification());
        QCOMPARE(verification->status(), u"VERIFICATION_FAILED"_s);
        QCOMPARE(verification->failureReason(), u"Your document could not be verified."_s);
        QVERIFY(notices.count() >= 1);
        QCOMPARE(notices.last().at(0).toString(), u"Your document could not be verified."_s);
        QCOMPARE(
            sql(u"SELECT coalesce(is_verified, false) FROM public.profiles WHERE id = '%1'"_s.arg(
                other)),
            u"f"_s);
    }

    // The lock is set, the request recorded, the wallet lowered once and the request listed; a
    // replay of the same request lowers nothing; a wrong password is refused.
    void withdrawOnceBehindTheLock()
    {
        auto flow = make<WithdrawFlowScreenState>();
        flow->setProperty("availableBalance", 40.0);
        flow->setProfileId(m_me);
        QCoro::waitFor(flow->_loadLockState());
        QVERIFY(!flow->hasLock());
        QCoro::waitFor(flow->_continueFromLock({}, u"short"_s, u"short"_s));
        QCOMPARE(flow->errorText(), u"Password must be at least 6 characters."_s);
        QCoro::waitFor(flow->_continueFromLock({}, u"payout-lock"_s, u"payout-lock"_s));
        QCOMPARE(flow->step(), 1);
        const QString stored = m_store.values().value(u"withdraw_flow_lock_secret_"_s + m_me);
        QVERIFY(stored.startsWith(u"$2b$"_s));

        const earnings::PayoutForm form{12.5,
                                        40,
                                        u"Ann Lee"_s,
                                        u"Harbor Bank"_s,
                                        u"GB29NWBK60161331926819"_s,
                                        u"HARBGB2L"_s,
                                        u"1 Quay St"_s};
        QSignalSpy submitted(flow.get(), &WithdrawFlowScreenState::submitted);
        QVERIFY(QCoro::waitFor(flow->_submitRequest(form)));
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(submitted.at(0).at(0).toString(), u"$12.50"_s);
        const QString key = flow->idempotencyKey();
        QVERIFY(QCoro::waitFor(flow->_submitRequest(form)));
        QCOMPARE(flow->idempotencyKey(), key);
        QCOMPARE(sql(u"SELECT wallet_balance_usd FROM public.creator_wallets WHERE creator_id = "
                     "'%1'"_s.arg(m_me)),
                 u"27.5"_s);
        QCOMPARE(sql(u"SELECT count(*) || ' ' || min(destination_summary) FROM "
                     "public.withdrawal_requests WHERE user_id = '%1'"_s.arg(m_me)),
                 u"1 Harbor Bank • GB29NWBK**********6819"_s);

        // Over the balance the backend has now: refused there as well as in the form.
        earnings::PayoutForm tooMuch = form;
        tooMuch.amount = 30;
        QVERIFY(!QCoro::waitFor(flow->_submitRequest(tooMuch)));
        QCOMPARE(flow->errorText(),
                 u"Submission failed. Exception: Insufficient balance. Available: $27.50"_s);
        QVERIFY(flow->idempotencyKey() != key);

        auto dashboard = make<EarningsPageState>();
        dashboard->setProfileId(m_me);
        QCoro::waitFor(dashboard->_fetchDashboard());
        QCOMPARE(dashboard->withdrawalModel()->count(), 1);
        QCOMPARE(dashboard->withdrawalModel()->value(0, "amountText").toString(), u"12.50 USD"_s);
        QCOMPARE(dashboard->withdrawalModel()->value(0, "statusLabel").toString(), u"PENDING"_s);
        QCOMPARE(dashboard->balanceText(), u"$27.50"_s);

        auto next = make<WithdrawFlowScreenState>();
        next->setProfileId(m_me);
        QCoro::waitFor(next->_loadLockState());
        QVERIFY(next->hasLock());
        QCoro::waitFor(next->_continueFromLock(u"wrong-lock"_s, {}, {}));
        QCOMPARE(next->errorText(), u"Incorrect password."_s);
        QCOMPARE(next->step(), 0);
        QCoro::waitFor(next->_continueFromLock(u"payout-lock"_s, {}, {}));
        QCOMPARE(next->step(), 1);
    }
};

QTEST_MAIN(TestEarningsLive)
#include "tst_earnings_live.moc"
