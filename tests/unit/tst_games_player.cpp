// GamePlayerPage in a real web view against a local games host.

#include "features/library/game_player_process.h"
#include "features/library/game_web_engine.h"
#include "features/library/games_catalog_screen.h"
#include "test_platform.h"

#include <QAbstractHttpServer>
#include <QBuffer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// The game page: site decoration around an iframe, a pop-up attempt without a user action,
// and a probe that reports once the fit-to-screen script has changed the page.
constexpr char GamePage[] = R"(<!DOCTYPE html>
<html><head><title>game</title></head>
<body>
<header id="site-header">Site</header>
<nav>menu</nav>
<div class="ads">ad</div>
<div id="game-wrapper"><iframe id="frame" src="/frame" scrolling="no"></iframe></div>
<script>
window.open('/popup');
setInterval(function() {
  var header = document.getElementById('site-header');
  var frame = document.getElementById('frame');
  var meta = document.querySelector('meta[name="viewport"]');
  if (getComputedStyle(header).display === 'none'
      && frame.getAttribute('allowfullscreen') === 'true'
      && !frame.hasAttribute('scrolling')
      && getComputedStyle(frame).position === 'fixed'
      && meta && meta.content.indexOf('user-scalable=no') >= 0) {
    fetch('/report?fitted=1');
  }
}, 100);
</script>
</body></html>)";

// Serves the game page, its iframe, one thumbnail and the probe's report, and records what was
// asked for. It answers on the test's own thread, so a request is handled while the event loop
// runs, as it does inside the QTRY macros. The tests can therefore read the public fields without
// a lock.
class FakeGamesHost final : public QAbstractHttpServer
{
public:
    // Port 0 lets the system pick a free port, and listen() returns the one it got. origin()
    // builds its address from that number.
    FakeGamesHost() { m_port = listen(QHostAddress::LocalHost, 0); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // Requested paths in order of arrival, known or not. The list grows across tests, so a test
    // that waits for a path an earlier one also loaded has to clear it first.
    QStringList paths;
    // The User-Agent of the latest request under /full/; the iframe, thumbnail and report requests
    // leave it alone.
    QByteArray playUserAgent;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // path() leaves out the query, so the probe's "/report?fitted=1" is recorded and matched
        // as "/report".
        const QString path = request.url().path();
        paths.append(path);
        QHttpServerResponder responder = makeResponder(request, socket);
        if (path.startsWith(u"/full/"_s)) {
            for (const auto& [name, value] : request.headers()) {
                // HTTP header names are case-insensitive, so the client may send any spelling of
                // this one.
                if (name.compare("user-agent", Qt::CaseInsensitive) == 0)
                    playUserAgent = value;
            }
            responder.write(QByteArray(GamePage), "text/html");
        } else if (path == u"/frame"_s) {
            responder.write(QByteArray("<html><body><canvas></canvas></body></html>"), "text/html");
        } else if (path == u"/games/vector-2/thumb_1.jpg"_s) {
            // The picture is made in memory, so the test needs no image file. It is PNG data in
            // spite of the .jpg path, and the content type sent with it says so.
            QImage image(8, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            responder.write(buffer.data(), "image/png");
        } else if (path == u"/report"_s) {
            responder.write(QByteArray("ok"), "text/plain");
        } else {
            // "/popup" and unknown thumbnails end here. Their paths are already recorded above, so
            // a pop-up that got through would still show in the list.
            responder.write(QHttpServerResponder::StatusCode::NotFound);
        }
        // True tells the server that the request has been answered, so it does not go on to
        // missingHandler().
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    quint16 m_port = 0;
};

} // namespace

class TestGamesPlayer : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the page and window go before the engine, the
    // engine before the application, and the host last. The cleanup functions follow the same
    // order by hand.
    std::unique_ptr<FakeGamesHost> m_host;
    std::unique_ptr<test::TestApplication> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_page;

    // Builds the page from its QML with the game as an initial property, so bindings see the game
    // from the start, then shows it in a window of phone size. The results stay in m_page and
    // m_window until cleanup().
    void openPage(const QVariantMap& game)
    {
        QQmlComponent component(
            m_engine.get(), QUrl(u"qrc:/qt/qml/Korvantis/features/library/GamePlayerPage.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_page.reset(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties({{u"game"_s, game}})));
        QVERIFY2(m_page, qPrintable(component.errorString()));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(390, 844);
        // This sets the visual parent; m_page still owns the item. That is why cleanup() deletes
        // the page before the window.
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(m_window->size());
        m_window->show();
    }

    QQuickItem* child(const QString& name) const { return m_page->findChild<QQuickItem*>(name); }
    // The games host of the application's context.
    QString host() const { return gamesHostBaseUrl(m_app->app().services()); }
    GamePlayerPageState* state() const { return m_page->findChild<GamePlayerPageState*>(); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_host = std::make_unique<FakeGamesHost>();
        // Set before the application is created, so the address is there from its start. The
        // process started in playerProcess() inherits the variable too.
        qputenv("GAMES_HOST", m_host->origin().toUtf8());
        m_app = std::make_unique<test::TestApplication>();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
    }
    void cleanup()
    {
        m_page.reset();
        m_window.reset();
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        m_app.reset();
        qunsetenv("GAMES_HOST");
    }

    // A portrait game loads with the mobile identity, the script fits it and no pop-up opens.
    void loadsAndFitsTheGame()
    {
        const GameModel& subway = allGames().first();
        QVERIFY(subway.isPortrait);
        openPage(subway.toVariantMap(host()));
        // These two checks come before the test waits for anything, so they see the page's first
        // state.
        QVERIFY(child(u"loadingScreen"_s)->isVisible());
        QVERIFY(!child(u"closeButton"_s)->isVisible());

        // The probe reports once all its conditions hold: header hidden, frame fixed in place with
        // allowfullscreen and without scrolling, and a viewport that forbids zooming. One request
        // thus proves the whole fit.
        QTRY_VERIFY_WITH_TIMEOUT(m_host->paths.contains(u"/report"_s), 20000);
        QCOMPARE(QString::fromLatin1(m_host->playUserAgent), state()->userAgent());
        QVERIFY(m_host->playUserAgent.contains("Android 13; Mobile;"));
        QVERIFY(m_host->paths.contains(u"/full/subway-surfers"_s));
        // The page calls window.open before it starts the probe's timer, so the attempt has been
        // made by the time the report arrives.
        QVERIFY(!m_host->paths.contains(u"/popup"_s));
        QTRY_VERIFY(!child(u"loadingScreen"_s)->isVisible());
        QVERIFY(child(u"closeButton"_s)->isVisible());
        QVERIFY(!child(u"errorScreen"_s)->isVisible());
    }

    // A thumbnail that loads is shown; a missing one falls back to the emoji, quietly.
    void thumbnailFallsBack_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("fallback");
        // The host serves a thumbnail for this slug; the other row's request gets its 404 answer.
        QTest::newRow("loads") << u"vector-2"_s << false;
        QTest::newRow("not found") << u"shadow-fight-2"_s << true;
    }
    void thumbnailFallsBack()
    {
        QFETCH(QString, slug);
        QFETCH(bool, fallback);
        // Index 8 is the entry for vector-2 and 7 the one for shadow-fight-2, so a change in the
        // catalogue's order has to be followed here. The trip through a map also exercises both
        // conversions.
        const GameModel game = GameModel::fromVariantMap(
            allGames().at(slug == u"vector-2"_s ? 8 : 7).toVariantMap(host()));
        QQmlComponent component(
            m_engine.get(), QUrl(u"qrc:/qt/qml/Korvantis/features/library/SafeGameImage.qml"_s));
        std::unique_ptr<QObject> thumb(component.createWithInitialProperties(
            {{u"url"_s, game.thumbnailUrl(host())}, {u"emoji"_s, game.emoji}}));
        QVERIFY2(thumb, qPrintable(component.errorString()));
        auto* picture = thumb->findChild<GameThumbnail*>();
        QVERIFY(picture);
        // The picture loads asynchronously, so its status is compared after it has left Loading.
        QTRY_VERIFY(picture->status() != GameThumbnail::Loading);
        QCOMPARE(picture->status(), fallback ? GameThumbnail::Error : GameThumbnail::Ready);
        QCOMPARE(thumb->property("showsFallback").toBool(), fallback);
    }

    // An unreachable main page shows the error screen; Retry goes back to loading.
    void mainPageFailureShowsError()
    {
        QVariantMap game = allGames().at(7).toVariantMap(host()); // Shadow Fight 2
        // Listening briefly yields a port number that was free a moment ago. Once the socket is
        // closed nothing answers there, and the page load is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        game[u"playUrl"_s] = u"http://127.0.0.1:%1/full/shadow-fight-2"_s.arg(closed.serverPort());
        closed.close();
        openPage(game);
        QTRY_VERIFY_WITH_TIMEOUT(child(u"errorScreen"_s)->isVisible(), 20000);
        QVERIFY(!child(u"loadingScreen"_s)->isVisible());
        QVERIFY(!child(u"closeButton"_s)->isVisible());

        // The call runs directly on this thread and the next checks do not wait, so retry() has to
        // switch the screens before it returns.
        QMetaObject::invokeMethod(state(), "retry");
        QVERIFY(child(u"loadingScreen"_s)->isVisible());
        QVERIFY(!child(u"errorScreen"_s)->isVisible());
        // The port still refuses connections, so a second error screen shows that retry() started
        // a real new load.
        QTRY_VERIFY_WITH_TIMEOUT(child(u"errorScreen"_s)->isVisible(), 20000);
    }
    // The player's window hosts the page; leaving the game ends the player.
    void playerWindowEndsWhenTheGameIsLeft()
    {
        QQmlComponent component(
            m_engine.get(), QUrl(u"qrc:/qt/qml/Korvantis/features/library/GamePlayerWindow.qml"_s));
        std::unique_ptr<QObject> window(component.createWithInitialProperties(
            {{u"game"_s, allGames().first().toVariantMap(host())}}));
        QVERIFY2(window, qPrintable(component.errorString()));
        auto* page = window->findChild<QQuickItem*>(u"gamePlayerPage"_s);
        QVERIFY(page);
        // Qt.quit() in QML arrives as this signal of the engine, so the test can watch for the end
        // of the player without ending itself.
        QSignalSpy quit(m_engine.get(), &QQmlEngine::quit);
        QMetaObject::invokeMethod(page->findChild<GamePlayerPageState*>(), "goBack");
        QTRY_COMPARE(quit.size(), 1);
    }

    // The program's game player, a process of its own: it plays the game it is given and
    // refuses to start without one.
    void playerProcess_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("plays");
        // Data functions run after initTestCase(), so host() already has an application to ask.
        QTest::newRow("game") << GamePlayerProcess::arguments(
                                     allGames().first().toVariantMap(host()), nullptr)
                              << true;
        QTest::newRow("no game") << QStringList{} << false;
        QTest::newRow("no play URL") << QStringList{u"{\"title\":\"x\"}"_s} << false;
    }
    void playerProcess()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, plays);
        // loadsAndFitsTheGame() requested the same path, and a leftover entry would satisfy the
        // wait below before the new process had loaded anything.
        m_host->paths.clear();
        QProcess player;
        player.setProcessChannelMode(QProcess::ForwardedChannels);
        player.start(QStringLiteral(KORVANTIS_GAME_PLAYER), arguments);
        QVERIFY(player.waitForStarted());
        if (plays) {
            QTRY_VERIFY_WITH_TIMEOUT(m_host->paths.contains(u"/full/subway-surfers"_s), 20000);
            QCOMPARE(player.state(), QProcess::Running);
            player.terminate();
            // The exit code is not compared here, since terminate() may end the process by a
            // signal. It is enough that the process goes away.
            QVERIFY(player.waitForFinished());
        } else {
            QVERIFY(player.waitForFinished());
            // A crash would also end the process, so a normal exit is required along with the
            // failure code.
            QCOMPARE(player.exitStatus(), QProcess::NormalExit);
            QCOMPARE(player.exitCode(), EXIT_FAILURE);
        }
    }
};

int main(int argc, char* argv[])
{
    // Stands before the QGuiApplication because Qt's web modules must be initialised before the
    // application object exists.
    prepareGameWebEngine();
    QGuiApplication app(argc, argv);
    Application::prepareUiRuntime();
    TestGamesPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_games_player.moc"
