#include "fake_http_server.h"
#include "features/signin/splash_screen.h"
#include "test_platform.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using korvantis::test::FakeHttpServer;

namespace {

const QString DefaultTitle = QString::fromUtf8(MaintenanceInfo::DefaultTitle);
const QString DefaultMessage = QString::fromUtf8(MaintenanceInfo::DefaultMessage);

supabase::ClientOptions optionsFor(const QUrl& url)
{
    supabase::ClientOptions options;
    options.url = url;
    options.anonKey = u"anon"_s;
    options.autoRefreshToken = false;
    return options;
}

QVariant etaVariant(const std::optional<QString>& eta)
{
    return eta ? QVariant(*eta) : QVariant();
}

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void maintenanceRow_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("eta");

        QTest::newRow("no row") << QByteArray("null") << false << DefaultTitle << DefaultMessage
                                << QVariant();
        QTest::newRow("all set") << QByteArray(
                                        R"({"under_maintenance":true,"maintenance_title":"Down",)"
                                        R"("maintenance_message":"Soon","maintenance_eta":"2 h"})")
                                 << true << u"Down"_s << u"Soon"_s << QVariant(u"2 h"_s);
        QTest::newRow("empty title keeps the default")
            << QByteArray(R"({"under_maintenance":true,"maintenance_title":"",)"
                          R"("maintenance_message":"Soon","maintenance_eta":null})")
            << true << DefaultTitle << u"Soon"_s << QVariant();
        QTest::newRow("flag as text is off")
            << QByteArray(R"({"under_maintenance":"true","maintenance_title":null,)"
                          R"("maintenance_message":null,"maintenance_eta":null})")
            << false << DefaultTitle << DefaultMessage << QVariant();
        QTest::newRow("flag as 1 is off") << QByteArray(R"({"under_maintenance":1})") << false
                                          << DefaultTitle << DefaultMessage << QVariant();
        QTest::newRow("flag false with texts")
            << QByteArray(R"({"under_maintenance":false,"maintenance_title":"T",)"
                          R"("maintenance_message":"M","maintenance_eta":"E"})")
            << false << u"T"_s << u"M"_s << QVariant(u"E"_s);
        QTest::newRow("empty eta stays an empty text")
            << QByteArray(R"({"under_maintenance":true,"maintenance_eta":""})") << true
            << DefaultTitle << DefaultMessage << QVariant(u""_s);
        QTest::newRow("non-text title: off, defaults")
            << QByteArray(R"({"under_maintenance":true,"maintenance_title":5,)"
                          R"("maintenance_message":"M"})")
            << false << DefaultTitle << DefaultMessage << QVariant();
        QTest::newRow("non-text eta: off, texts read so far stay")
            << QByteArray(R"({"under_maintenance":true,"maintenance_title":"T",)"
                          R"("maintenance_message":"M","maintenance_eta":{"h":2}})")
            << false << u"T"_s << u"M"_s << QVariant();
    }
    void maintenanceRow()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, on);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QVariant, eta);
        const MaintenanceInfo info =
            MaintenanceInfo::fromRow(QJsonDocument::fromJson("[" + row + "]").array().at(0));
        QCOMPARE(info.underMaintenance, on);
        QCOMPARE(info.title, title);
        QCOMPARE(info.message, message);
        QCOMPARE(etaVariant(info.eta), eta);
        QCOMPARE(etaVariant(info.eta).isNull(), eta.isNull());
    }

    void maintenanceRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("title");

        const QByteArray row = R"([{"under_maintenance":true,"maintenance_title":"Down"}])";
        QTest::newRow("row") << 200 << row << 0 << true << u"Down"_s;
        QTest::newRow("row missing") << 200 << QByteArray("[]") << 0 << false << DefaultTitle;
        QTest::newRow("backend error")
            << 500 << QByteArray(R"({"message":"boom"})") << 0 << false << DefaultTitle;
        QTest::newRow("answer after 3 s") << 200 << row << 3000 << false << DefaultTitle;
    }
    void maintenanceRead()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(bool, on);
        QFETCH(QString, title);
        FakeHttpServer server([&](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{status, body, delayMs};
        });
        supabase::Client client(optionsFor(server.url()));
        QElapsedTimer clock;
        clock.start();
        const MaintenanceInfo info =
            QCoro::waitFor(SplashScreenState::readMaintenance(ServicesContext(&client)));
        // The read gives up long before a late answer arrives (with room for a loaded machine).
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(info.underMaintenance, on);
        QCOMPARE(info.title, title);

        QCOMPARE(server.requests().size(), 1);
        const QUrl url = server.requests().constFirst().url;
        QCOMPARE(url.path(), u"/rest/v1/communities_config"_s);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(u"select"_s),
                 u"under_maintenance,maintenance_title,maintenance_message,maintenance_eta"_s);
        QCOMPARE(query.queryItemValue(u"id"_s), u"eq.1"_s);
    }

    void noClientMeansNoMaintenance()
    {
        const MaintenanceInfo info =
            QCoro::waitFor(SplashScreenState::readMaintenance(ServicesContext()));
        QVERIFY(!info.underMaintenance);
        QCOMPARE(info.title, DefaultTitle);
        QCOMPARE(info.eta, std::nullopt);
    }

    // Waits for the start-up, then hands on the row exactly once.
    void navigatesAfterStartup()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{
                200, R"([{"under_maintenance":true,"maintenance_message":"Back soon"}])", 0};
        });
        QTemporaryDir dir;
        QFile env(dir.filePath(u".env"_s));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("SUPABASE_URL=" + server.url().toString().toUtf8() + "\nSUPABASE_ANON_KEY=a\n");
        env.close();
        test::TestApplication app(env.fileName());

        SplashScreenState state{ServicesContext(app.app())};
        QSignalSpy navigate(&state, &SplashScreenState::navigate);
        state.start();
        QTest::qWait(50);
        QCOMPARE(navigate.size(), 0);
        QVERIFY(server.requests().isEmpty());

        QVERIFY(app.app().appStartup()->assign(app.app()._initializeCoreServices()));
        QTRY_COMPARE(navigate.size(), 1);
        const QList<QVariant> args = navigate.constFirst();
        QCOMPARE(args.at(0).toBool(), true);
        QCOMPARE(args.at(1).toString(), DefaultTitle);
        QCOMPARE(args.at(2).toString(), u"Back soon"_s);
        QVERIFY(args.at(3).isNull());
        QTest::qWait(50);
        QCOMPARE(navigate.size(), 1);
    }

    // The root view as main() shows it, without a .env file (no backend): the splash hands
    // over from the event loop, and the sign-in screen it leaves behind is alive: its context
    // is valid and a click on it is handled.
    void signInScreenOutlivesSplash()
    {
        Application::prepareUiRuntime();
        test::TestApplication app;
        QVERIFY(app.app().start());
        QQuickWindow* window = app.app().rootWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* routes = window->findChild<QQuickItem*>(u"routes"_s);
        QVERIFY(routes);
        const auto current = [&] {
            return qvariant_cast<QQuickItem*>(routes->property("currentItem"));
        };
        QTRY_VERIFY(current() && current()->objectName() == u"launcherLoginScreen"_s);
        QQuickItem* screen = current();
        QTRY_COMPARE(screen->opacity(), 1.0);
        QVERIFY(qmlContext(screen)->isValid());

        auto* sheet = screen->findChild<QQuickItem*>(u"loginSheet"_s);
        auto* expand = screen->findChild<QQuickItem*>(u"expandButton"_s);
        QVERIFY(sheet && expand);
        QTRY_VERIFY(expand->isVisible());
        const qreal before = sheet->height();
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            expand->mapToScene(QPointF(expand->width() / 2, expand->height() / 2)).toPoint());
        QTRY_VERIFY(sheet->height() > before + 50);
    }

    // A splash that goes away while the read is in flight neither signals nor crashes.
    void lateResultIsDropped()
    {
        FakeHttpServer server([](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply{200, "[]", 300};
        });
        QTemporaryDir dir;
        QFile env(dir.filePath(u".env"_s));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("SUPABASE_URL=" + server.url().toString().toUtf8() + "\nSUPABASE_ANON_KEY=a\n");
        env.close();
        test::TestApplication app(env.fileName());
        QVERIFY(app.app().appStartup()->assign(app.app()._initializeCoreServices()));
        QTRY_VERIFY(app.app().appStartup()->isFinished());

        auto state = std::make_unique<SplashScreenState>(ServicesContext(app.app()));
        int emitted = 0;
        connect(state.get(), &SplashScreenState::navigate, this, [&emitted] { ++emitted; });
        state->start();
        QTRY_COMPARE(server.requests().size(), 1);
        state.reset();
        QTest::qWait(500);
        QCOMPARE(emitted, 0);
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
