#include "data/community_push_registration_service.h"
#include "fake_http_server.h"
#include "live_backend.h"
#include "message_collector.h"
#include "platform/notification_permission.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;
using Status = NotificationPermission::Status;
using CallStatus = NativeChannels::CallResult::Status;

namespace {

class FakePermission final : public NotificationPermission
{
public:
    Status current = Status::Granted;
    Status afterRequest = Status::Granted;
    int requests = 0;
    int asked = 0;

    QCoro::Task<Answer> status() override
    {
        ++asked;
        co_return Answer{current, {}};
    }
    QCoro::Task<Answer> request() override
    {
        ++requests;
        current = afterRequest;
        co_return Answer{current, {}};
    }
};

// The host side: a token and device details.
void answerHost(FakeNativeChannels& host, const QVariant& token, const QVariant& device)
{
    const QString channel = QString(channels::Notifications);
    host.setAnswer(channel, u"getFcmToken"_s, {CallStatus::Success, token, {}});
    host.setAnswer(channel, u"getFcmDeviceInfo"_s, {CallStatus::Success, device, {}});
}

QStringList texts(const MessageCollector& log)
{
    QStringList lines;
    for (const auto& message : log.messages()) {
        if (message.text.startsWith("[CommunityPush]"_L1))
            lines.append(message.text);
    }
    return lines;
}

supabase::ClientOptions fakeOptions(const FakeHttpServer& server)
{
    supabase::ClientOptions options;
    options.url = QUrl(server.origin());
    options.anonKey = u"anon"_s;
    options.autoRefreshToken = false;
    return options;
}

// The backend, the test application's host channels and the clock a run talks to.
ServicesContext hostServices(supabase::Client* backend, TestApplication& app,
                             ServicesContext::Clock clock = {})
{
    return ServicesContext(backend, nullptr, nullptr, nullptr, &app.nativeChannels(), nullptr,
                           std::move(clock));
}

} // namespace

class TestServicesPush : public QObject
{
    Q_OBJECT

    std::unique_ptr<LiveBackend> m_backend;

    QString tokenRow(const QString& token)
    {
        return m_backend
            ->sql(u"select user_id, app_name, is_active, device_id, device_model, platform, "
                  "updated_at is not null from fcm_tokens where token = '%1'"_s.arg(token))
            .value();
    }

private Q_SLOTS:
    void initTestCase() { KORVANTIS_LIVE_BACKEND(m_backend); }

    void noTargetSkipsEverything()
    {
        TestApplication app;
        FakePermission permission;
        auto backend = m_backend->makeClient();
        MessageCollector log(QtInfoMsg);
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(backend.get(), app), &permission,
             []() -> QCoro::Task<QString> { co_return QString(); }}));
        QCOMPARE(
            texts(log),
            QStringList{u"[CommunityPush] target user ID unavailable; skipping registration"_s});
        QCOMPARE(permission.asked, 0);
        QVERIFY(app.nativeChannels().calls().isEmpty());
    }

    void savedAccountTargetWithDefaults()
    {
        TestApplication app;
        FakePermission permission;
        auto backend = m_backend->makeClient();
        const QString profileId = m_backend->createProfile().value();
        QVERIFY(!profileId.isEmpty());
        const QString token = u"tok_"_s + uniqueSuffix();
        answerHost(app.nativeChannels(), QString(u"  "_s + token + u"\n"_s),
                   QVariantMap{{u"device_id"_s, u" dev-1 "_s}});
        MessageCollector log(QtInfoMsg);
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(backend.get(), app), &permission,
             [&]() -> QCoro::Task<QString> { co_return profileId; }}));
        QCOMPARE(texts(log), QStringList{u"[CommunityPush] registered token for "_s + profileId});
        QCOMPARE(tokenRow(token),
                 profileId + u"|velto_vudadizud_erovarir|t|dev-1|Android device|android|t"_s);

        // A second run rewrites the same row.
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(backend.get(), app), &permission,
             [&]() -> QCoro::Task<QString> { co_return profileId; }}));
        QCOMPARE(m_backend->sql(u"select count(*) from fcm_tokens where token = '%1'"_s.arg(token))
                     .value(),
                 u"1"_s);
    }

    void sessionUserResolvesToItsProfile()
    {
        TestApplication app;
        FakePermission permission;
        auto backend = m_backend->makeClient();
        const QString authUserId = m_backend->signInNewUser(*backend);
        QVERIFY(!authUserId.isEmpty());
        const QString profileId =
            m_backend
                ->sql(u"insert into profiles (username, auth_user_id) values ('%1', '%2') "
                      "returning id"_s.arg(uniqueUsername(), authUserId))
                .value();
        QVERIFY(!profileId.isEmpty() && profileId != authUserId);
        // Bound to the installation as a sign-in binds it: the backend counts the profile as the
        // session's own only through that binding.
        QVERIFY(m_backend
                    ->sql(u"insert into user_accounts (profile_id, auth_user_id, installation_id) "
                          "values ('%1', '%2', 'push-test')"_s.arg(profileId, authUserId))
                    .ok());
        const QString token = u"tok_"_s + uniqueSuffix();
        answerHost(app.nativeChannels(), token,
                   QVariantMap{{u"device_id"_s, 7},
                               {u"device_model"_s, u"Desk"_s},
                               {u"platform"_s, u"linux"_s}});
        bool lookedUp = false;
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(backend.get(), app), &permission, [&]() -> QCoro::Task<QString> {
                 lookedUp = true;
                 co_return QString();
             }}));
        QVERIFY(!lookedUp);
        QCOMPARE(tokenRow(token), profileId + u"|velto_vudadizud_erovarir|t|7|Desk|linux|t"_s);
    }

    void stopsBeforeWriting_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("afterRequest");
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<QVariant>("device");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("line"); // expected log line, empty: none
        const QVariant device = QVariantMap{{u"device_id"_s, u"d"_s}};
        const int granted = int(Status::Granted), denied = int(Status::Denied),
                  permanently = int(Status::PermanentlyDenied);
        QTest::newRow("permanently denied")
            << permanently << granted << QVariant(u"t"_s) << device << 0 << QString();
        QTest::newRow("request refused")
            << denied << denied << QVariant(u"t"_s) << device << 1 << QString();
        QTest::newRow("blank token")
            << granted << granted << QVariant(u"   "_s) << device << 0 << QString();
        QTest::newRow("no token") << granted << granted << QVariant() << device << 0 << QString();
        QTest::newRow("no device id")
            << granted << granted << QVariant(u"t"_s)
            << QVariant(QVariantMap{{u"device_id"_s, u"  "_s}}) << 0
            << u"[CommunityPush] device ID unavailable; token not registered"_s;
        QTest::newRow("no device map")
            << granted << granted << QVariant(u"t"_s) << QVariant() << 0
            << u"[CommunityPush] device ID unavailable; token not registered"_s;
    }
    void stopsBeforeWriting()
    {
        QFETCH(int, status);
        QFETCH(int, afterRequest);
        QFETCH(QVariant, token);
        QFETCH(QVariant, device);
        QFETCH(int, requests);
        QFETCH(QString, line);
        TestApplication app;
        FakePermission permission;
        permission.current = Status(status);
        permission.afterRequest = Status(afterRequest);
        answerHost(app.nativeChannels(), token, device);
        // A backend nobody may reach: any write would fail loudly.
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{500, "{}"};
        });
        supabase::Client backend(fakeOptions(server));
        MessageCollector log(QtInfoMsg);
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(&backend, app), &permission,
             []() -> QCoro::Task<QString> { co_return u"someone"_s; }}));
        QCOMPARE(texts(log), line.isEmpty() ? QStringList() : QStringList{line});
        QCOMPARE(permission.requests, requests);
        QVERIFY(server.requests().isEmpty());
    }

    void hostWithoutPushFails()
    {
        TestApplication app; // the fake host answers nothing: as on the desktop
        FakePermission permission;
        MessageCollector log(QtInfoMsg);
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(nullptr, app), &permission,
             []() -> QCoro::Task<QString> { co_return u"someone"_s; }}));
        QCOMPARE(texts(log).size(), 1);
        QVERIFY(texts(log).first().startsWith("[CommunityPush] token registration failed: "_L1));

        // And the desktop has no permission facility at all.
        log.clear();
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(nullptr, app), nullptr,
             []() -> QCoro::Task<QString> { co_return u"someone"_s; }}));
        QCOMPARE(texts(log), QStringList{u"[CommunityPush] token registration failed: notification "
                                         "permission is not available on this host"_s});
    }

    // The upsert's refusal decides the fallback; a fake backend answers.
    void rowLevelSecurityFallback_data()
    {
        QTest::addColumn<int>("upsertStatus");
        QTest::addColumn<QByteArray>("upsertBody");
        QTest::addColumn<int>("insertStatus");
        QTest::addColumn<bool>("inserts");
        QTest::addColumn<QString>("line");
        const QByteArray rls = "{\"code\":\"42501\",\"message\":\"new row violates row-level "
                               "security policy for table fcm_tokens\"}";
        QTest::newRow("42501, insert ok")
            << 403 << rls << 201 << true
            << u"[CommunityPush] registered token via fallback insert for: p1"_s;
        QTest::newRow("message only")
            << 400 << QByteArray(R"({"code":"P0001","message":"blocked by row-level security"})")
            << 201 << true << u"[CommunityPush] registered token via fallback insert for: p1"_s;
        QTest::newRow("insert refused too")
            << 403 << rls << 409 << true << u"[CommunityPush] RLS fallback insert error: "_s;
        QTest::newRow("other error")
            << 409 << QByteArray(R"({"code":"23505","message":"duplicate key"})") << 201 << false
            << u"[CommunityPush] token registration failed: "_s;
    }
    void rowLevelSecurityFallback()
    {
        QFETCH(int, upsertStatus);
        QFETCH(QByteArray, upsertBody);
        QFETCH(int, insertStatus);
        QFETCH(bool, inserts);
        QFETCH(QString, line);
        FakeHttpServer server([&](const FakeHttpServer::Request& request) {
            if (request.url.path() == "/rest/v1/profiles"_L1)
                return FakeHttpServer::Reply{200, R"([{"id":"p1"}])"};
            if (request.url.query().contains("on_conflict"_L1))
                return FakeHttpServer::Reply{upsertStatus, upsertBody};
            return FakeHttpServer::Reply{insertStatus,
                                         insertStatus < 300 ? QByteArray() : upsertBody};
        });
        supabase::Client backend(fakeOptions(server));
        TestApplication app;
        FakePermission permission;
        answerHost(app.nativeChannels(), u"tok"_s, QVariantMap{{u"device_id"_s, u"d"_s}});
        MessageCollector log(QtInfoMsg);
        QCoro::waitFor(CommunityPushRegistrationService::registerCurrentDevice(
            {hostServices(&backend, app, [] { return QDateTime::fromSecsSinceEpoch(0, Qt::UTC); }),
             &permission, []() -> QCoro::Task<QString> { co_return u"auth-1"_s; }}));
        QCOMPARE(texts(log).size(), 1);
        QVERIFY2(texts(log).first().startsWith(line), qPrintable(texts(log).first()));

        const auto& received = server.requests();
        QCOMPARE(received.size(), inserts ? 3 : 2);
        QVERIFY(
            received.at(0)
                .url.query(QUrl::FullyDecoded)
                .contains(
                    u"or=(id.eq.\"auth-1\",auth_user_id.eq.\"auth-1\",user_id.eq.\"auth-1\")"_s));
        const QJsonObject upserted = QJsonDocument::fromJson(received.at(1).body).object();
        QCOMPARE(upserted.value("user_id"_L1).toString(), u"p1"_s);
        QCOMPARE(upserted.value("updated_at"_L1).toString(), u"1970-01-01T00:00:00.000Z"_s);
        if (inserts) {
            const QJsonObject inserted = QJsonDocument::fromJson(received.at(2).body).object();
            QVERIFY(!inserted.contains("updated_at"_L1));
            QCOMPARE(inserted.value("token"_L1).toString(), u"tok"_s);
            QCOMPARE(inserted.value("user_id"_L1).toString(), u"p1"_s);
        }
    }
};

QTEST_MAIN(TestServicesPush)
#include "tst_push_registration.moc"
