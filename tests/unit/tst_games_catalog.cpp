/*
 * Checks the games catalogue, its filter and the two state objects behind the screens, without a
 * real web view. Games are named by their row in the catalogue, counted from 1, so reordering the
 * list means updating the expected numbers. The player is driven by calling the methods a web view
 * would call and by watching its signals with spies. The section and the player's games take the
 * host from the shared application, which initTestCase creates after setting GAMES_HOST.
 */
#include "features/library/games_catalog_screen.h"
#include "test_platform.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Catalogue rows (1-based) of a list of games.
QList<int> rowsOf(const QList<GameModel>& games)
{
    // Matches by id and keeps the order of the given list, so a filter that returned the right
    // games in another order would fail. A game with an unknown id adds no row.
    QList<int> rows;
    for (const GameModel& game : games) {
        for (qsizetype i = 0; i < allGames().size(); ++i) {
            if (allGames().at(i).id == game.id)
                rows.append(static_cast<int>(i) + 1);
        }
    }
    return rows;
}

// Finds the full label of a category from its plain word, so the tables need not spell out the
// emoji in front of it. The space in the comparison makes sure that a whole word matches. A word
// without such a label comes back unchanged.
QString chip(const QString& category)
{
    for (const QString& label : gameCategories()) {
        if (label.endsWith(u' ' + category))
            return label;
    }
    return category;
}

// A snapshot of the player that fits into one table column. Rows fill it by position, so {true,
// false, false, 0.45} means loading, no error, button bright, 45 %. Changing the field order would
// alter the three flags without a compile error.
struct PlayerState
{
    bool isLoading;
    bool hasError;
    bool btnFaded;
    qreal progress;
};

PlayerState stateOf(const GamePlayerPageState& player)
{
    return {player.isLoading(), player.hasError(), player.btnFaded(), player.progress()};
}

} // namespace

// The macro specialises a Qt template and therefore has to stand at global scope, after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(PlayerState)

class TestGamesCatalog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

    // The games host of the application's context, trailing "/" dropped.
    QString host() const { return gamesHostBaseUrl(m_app->app().services()); }

    // The game as the map that setGame takes, with its addresses built on host(). An unknown slug
    // gives an empty map.
    QVariantMap game(const QString& slug) const
    {
        for (const GameModel& g : allGames()) {
            if (g.slug == slug)
                return g.toVariantMap(host());
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("GAMES_HOST", QByteArrayLiteral("https://games.example.test/"));
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase()
    {
        // The reverse of the setup: the application goes first, then the variable it was started
        // with.
        m_app.reset();
        qunsetenv("GAMES_HOST");
    }

    void catalogueShape()
    {
        const QList<GameModel>& games = allGames();
        QCOMPARE(games.size(), 15);
        QStringList ids;
        QList<int> featured;
        QList<int> portrait;
        for (int i = 0; i < games.size(); ++i) {
            QCOMPARE(games[i].id, games[i].slug);
            // Unique ids are what rowsOf relies on: a repeated one would turn a single game into
            // two rows.
            QVERIFY(!ids.contains(games[i].id));
            ids.append(games[i].id);
            if (games[i].isFeatured)
                featured.append(i + 1);
            if (games[i].isPortrait)
                portrait.append(i + 1);
            // The emoji with a presentation selector are exactly rows 2, 8, 10 and 12.
            const bool selector = QList{2, 8, 10, 12}.contains(i + 1);
            QCOMPARE(games[i].emoji.endsWith(QChar(0xFE0F)), selector);
        }
        QCOMPARE(featured, (QList{1, 2, 3, 4, 6, 8, 15}));
        QCOMPARE(portrait, (QList{1, 6, 7, 13}));
        QCOMPARE(games[0].thumbnailUrl(host()),
                 u"https://games.example.test/games/subway-surfers/thumb_1.jpg"_s);
        QCOMPARE(games[0].playUrl(host()), u"https://games.example.test/full/subway-surfers"_s);
        // Index 7 is row 8. The value is in ARGB order, so the leading FF means fully opaque.
        QCOMPARE(games[7].accentColor.rgba(), 0xFF10B981u);
        QCOMPARE(gameCategories().size(), 9);
        QCOMPARE(gameCategories().first(), u"All"_s);
        // The maps are compared, not the models: whatever toVariantMap writes, fromVariantMap has
        // to read back without loss.
        QCOMPARE(GameModel::fromVariantMap(games[5].toVariantMap(host())).toVariantMap(host()),
                 games[5].toVariantMap(host()));
    }

    void filterRules_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("rows");
        const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        QTest::newRow("everything") << u"All"_s << QString() << all;
        QTest::newRow("racing chip (emoji + selector)")
            << chip(u"Racing"_s) << QString() << QList{2, 3, 11, 12};
        QTest::newRow("puzzle chip") << chip(u"Puzzle"_s) << QString() << QList{6, 10};
        QTest::newRow("arcade chip") << chip(u"Arcade"_s) << QString() << QList{7};
        QTest::newRow("simulation chip") << chip(u"Simulation"_s) << QString() << QList{14};
        QTest::newRow("sports chip") << chip(u"Sports"_s) << QString() << QList{15};
        QTest::newRow("runner: category and title") << u"All"_s << u"runner"_s << QList{1, 13};
        QTest::newRow("any letter case") << u"All"_s << u"SUBWAY"_s << QList{1, 13};
        QTest::newRow("descriptions are not searched") << u"All"_s << u"trains"_s << QList<int>();
        QTest::newRow("chip and query together") << chip(u"Horror"_s) << u"meat"_s << QList{5};
        // The same query finds row 5 under the Horror chip and nothing here, because a game has to
        // pass both the chip and the query.
        QTest::newRow("chip excludes the match") << chip(u"Action"_s) << u"meat"_s << QList<int>();
        // The comparison is exact: lower-case "all" is treated as an ordinary category, and no
        // game has it.
        QTest::newRow("a chip that is not All") << u"all"_s << QString() << QList<int>();
    }
    void filterRules()
    {
        QFETCH(QString, category);
        QFETCH(QString, query);
        QFETCH(QList<int>, rows);
        QCOMPARE(rowsOf(filterGames(category, query)), rows);
    }

    void sectionTrimsQueryAndCounts()
    {
        GamesCatalogSectionState section;
        section.setServicesHolder(m_app->app().servicesHolder());
        // Created after the services are set, so the count at the end covers only the changes made
        // below.
        QSignalSpy filtered(&section, &GamesCatalogSectionState::filteredChanged);
        QCOMPARE(section.filtered().size(), 15);
        section.setQuery(u"  nun "_s);
        QCOMPARE(section.query(), u"nun"_s);
        QCOMPARE(section.filtered().size(), 1);
        QCOMPARE(section.filtered().first().toMap().value(u"title"_s).toString(),
                 u"Evil Nun: Horror School"_s);
        // Trimmed to an empty string, which filters nothing, so all 15 games are back.
        section.setQuery(u"   "_s);
        QCOMPARE(section.query(), QString());
        QCOMPARE(section.filtered().size(), 15);
        section.setSelectedCategory(chip(u"Racing"_s));
        QCOMPARE(section.filtered().size(), 4);
        QCOMPARE(section.featured().size(), 7); // the chip leaves the carousel alone
        // One signal for each change: the query "nun", the query cleared, and the Racing chip.
        QCOMPARE(filtered.size(), 3);
    }

    void carouselAdvance()
    {
        GamesCatalogSectionState section;
        section.setServicesHolder(m_app->app().servicesHolder());
        QCOMPARE(section.currentPage(), 0);
        // There are 7 featured games, at pages 0 to 6. Six steps from page 0 reach page 6, which
        // is row 15, and the next step wraps round.
        for (int i = 0; i < 6; ++i)
            section.advance();
        QCOMPARE(section.featured().at(section.currentPage()).toMap().value(u"title"_s),
                 u"Gully Cricket Game"_s);
        section.advance();
        QCOMPARE(section.currentPage(), 0); // wraps to Subway Surfers

        section.setCurrentPage(3); // a swipe to Evil Nun
        section.advance();
        // Page 3 plus one step is page 4, the fifth featured game, which is row 6 of the
        // catalogue.
        QCOMPARE(section.featured().at(section.currentPage()).toMap().value(u"title"_s),
                 u"Avalon Jewels 3"_s);

        section.setQuery(u"x"_s); // the carousel is hidden: ticks change nothing
        section.advance();
        QCOMPARE(section.currentPage(), 4);
        // One past the last page, 6, so the call is ignored and page 4 stays.
        section.setCurrentPage(7); // out of range
        QCOMPARE(section.currentPage(), 4);
    }

    void playerAsksForOrientation_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QStringList>("orientations");
        QTest::addColumn<QString>("loadingText");
        QTest::addColumn<bool>("mobileAgent");
        QTest::newRow("portrait") << u"subway-surfers"_s
                                  << QStringList{u"portraitUp"_s, u"portraitDown"_s}
                                  << u"Loading Portrait Game..."_s << true;
        QTest::newRow("landscape")
            << u"shadow-fight-2"_s << QStringList{u"landscapeLeft"_s, u"landscapeRight"_s}
            << u"Loading Landscape Game..."_s << false;
    }
    void playerAsksForOrientation()
    {
        QFETCH(QString, slug);
        QFETCH(QStringList, orientations);
        QFETCH(QString, loadingText);
        QFETCH(bool, mobileAgent);
        // Held by pointer so that the page can be destroyed in the middle of the test while the
        // spies live on.
        auto player = std::make_unique<GamePlayerPageState>();
        // Both spies are connected before setGame, because that call sends the requests at once.
        QSignalSpy asked(player.get(), &GamePlayerPageState::orientationsRequested);
        QSignalSpy immersive(player.get(), &GamePlayerPageState::immersiveModeRequested);
        player->setGame(game(slug));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toStringList(), orientations);
        QCOMPARE(immersive.size(), 1);
        QCOMPARE(immersive.first().first().toBool(), true);
        QCOMPARE(player->loadingText(), loadingText);
        QCOMPARE(player->userAgent().contains(u"Android 13; Mobile; SM-S918B"_s), mobileAgent);
        QCOMPARE(player->userAgent().endsWith(u" Mobile Safari/537.36"_s), mobileAgent);

        // Whatever way the page ends, portrait-up and the system overlays are asked back.
        player.reset();
        // These last entries were emitted while the player was being destroyed. The spies keep
        // their own record and can still be read after it is gone.
        QCOMPARE(asked.last().first().toStringList(), QStringList{u"portraitUp"_s});
        QCOMPARE(immersive.last().first().toBool(), false);
    }

    // The page's states after a sequence of web-view callbacks and taps.
    void playerStates_data()
    {
        // Each event is a word that playerStates turns into a call, and "progress:45" also carries
        // a percentage. The button is bright in all rows, since none of them waits for the fade
        // delay.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<PlayerState>("expected");
        QTest::newRow("start") << QStringList{} << PlayerState{true, false, false, 0};
        QTest::newRow("progress below 90 keeps loading")
            << QStringList{u"started"_s, u"progress:45"_s} << PlayerState{true, false, false, 0.45};
        QTest::newRow("90 % shows the game before the load stops")
            << QStringList{u"started"_s, u"progress:90"_s} << PlayerState{false, false, false, 0.9};
        QTest::newRow("loaded and fitted")
            << QStringList{u"started"_s, u"progress:50"_s, u"stopped"_s, u"fitted"_s}
            << PlayerState{false, false, false, 1.0};
        // Without the script's answer, progress also stays where it was. Only with "fitted", as in
        // the row above, does it go from 0.5 to 1.0.
        QTest::newRow("still loading until the script finished")
            << QStringList{u"started"_s, u"progress:50"_s, u"stopped"_s}
            << PlayerState{true, false, false, 0.5};
        QTest::newRow("sub-resource error leaves the game")
            << QStringList{u"started"_s, u"progress:100"_s, u"subError"_s}
            << PlayerState{false, false, false, 1.0};
        QTest::newRow("main-frame error")
            << QStringList{u"started"_s, u"progress:30"_s, u"mainError"_s}
            << PlayerState{false, true, false, 0.3};
        // Retry clears the error and returns to loading, but 0.3 remains until the view reports
        // new progress.
        QTest::newRow("retry keeps the previous progress")
            << QStringList{u"started"_s, u"progress:30"_s, u"mainError"_s, u"retry"_s}
            << PlayerState{true, false, false, 0.3};
        QTest::newRow("a new load inside the view shows the loading screen again")
            << QStringList{u"started"_s, u"progress:100"_s, u"stopped"_s, u"fitted"_s, u"started"_s}
            << PlayerState{true, false, false, 1.0};
    }
    void playerStates()
    {
        QFETCH(QStringList, events);
        QFETCH(PlayerState, expected);
        GamePlayerPageState player;
        player.setGame(game(u"vector-2"_s));
        for (const QString& event : events) {
            // A word not in this chain does nothing, so new rows must use exactly these spellings.
            if (event == u"started"_s)
                player.loadStarted();
            else if (event.startsWith(u"progress:"_s))
                player.progressChanged(event.section(u':', 1).toInt());
            else if (event == u"stopped"_s)
                player.loadStopped();
            else if (event == u"fitted"_s)
                player.fitToScreenFinished();
            else if (event == u"subError"_s)
                player.errorReceived(false, u"net::ERR_BLOCKED"_s);
            else if (event == u"mainError"_s)
                player.errorReceived(true, u"net::ERR_CONNECTION_REFUSED"_s);
            else if (event == u"retry"_s)
                player.retry();
        }
        const PlayerState state = stateOf(player);
        // Compared field by field, so a failure names the one that differs.
        QCOMPARE(state.isLoading, expected.isLoading);
        QCOMPARE(state.hasError, expected.hasError);
        QCOMPARE(state.btnFaded, expected.btnFaded);
        // QCOMPARE allows a tiny rounding difference for floating-point values, so 45 % need not
        // equal 0.45 to the last bit.
        QCOMPARE(state.progress, expected.progress);
    }

    void playerAsksForScriptReloadAndLeave()
    {
        GamePlayerPageState player;
        player.setGame(game(u"vector-2"_s));
        QSignalSpy script(&player, &GamePlayerPageState::fitToScreenRequested);
        QSignalSpy reload(&player, &GamePlayerPageState::reloadRequested);
        QSignalSpy leave(&player, &GamePlayerPageState::leaveRequested);
        QSignalSpy asked(&player, &GamePlayerPageState::orientationsRequested);

        // The stop does not finish the load by itself. It asks the view to run a script, and
        // fitToScreenFinished reports that it has run.
        player.loadStopped();
        QCOMPARE(script.size(), 1);
        const QString js = script.first().first().toString();
        // The script has to be a function that calls itself, so it runs as soon as the view
        // evaluates it.
        QVERIFY(js.startsWith(u"(function() {"_s) && js.trimmed().endsWith(u"})();"_s));
        player.fitToScreenFinished();

        player.errorReceived(true, u"boom"_s);
        player.retry();
        QCOMPARE(reload.size(), 1);
        player.goBack();
        QCOMPARE(leave.size(), 1);
        // Leaving with goBack already asks for portrait, while the page object still exists.
        QCOMPARE(asked.last().first().toStringList(), QStringList{u"portraitUp"_s});
    }

    // The close button dims 3 s after the load stopped; the first tap on a dimmed button only
    // wakes it, a tap on a bright one leaves.
    void closeButtonDimsAndWakes()
    {
        GamePlayerPageState player;
        player.setGame(game(u"subway-surfers"_s));
        QSignalSpy leave(&player, &GamePlayerPageState::leaveRequested);
        player.loadStarted();
        // At 95 the game is already showing, since 90 is enough for that, but the fade must not
        // have begun.
        player.progressChanged(95);
        QTest::qWait(GamePlayerPageState::BtnFadeDelayMs / 10);
        QVERIFY(!player.btnFaded()); // not armed before the load stops
        player.loadStopped();
        player.fitToScreenFinished();
        // Twice the delay is only an upper limit for slow machines; the wait ends as soon as the
        // button dims.
        QTRY_VERIFY_WITH_TIMEOUT(player.btnFaded(), GamePlayerPageState::BtnFadeDelayMs * 2);

        player.closeTapped();
        QVERIFY(!player.btnFaded());
        QCOMPARE(leave.size(), 0);
        player.closeTapped();
        QCOMPARE(leave.size(), 1);
    }

    void fadeTimerDoesNothingWhileLoading()
    {
        GamePlayerPageState player;
        player.setGame(game(u"subway-surfers"_s));
        player.loadStopped();
        player.fitToScreenFinished();
        player.loadStarted(); // a navigation inside the game
        // Waits 300 ms past the delay, so a timer armed by the earlier stop has had time to run
        // out. The new load has put the page back into loading, and the button must stay bright.
        QTest::qWait(GamePlayerPageState::BtnFadeDelayMs + 300);
        QVERIFY(!player.btnFaded());
    }
};

QTEST_MAIN(TestGamesCatalog)
#include "tst_games_catalog.moc"
