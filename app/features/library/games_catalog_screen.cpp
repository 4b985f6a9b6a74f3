#include "games_catalog_screen.h"

#include "game_player_process.h"
#include "platform/app_config.h"
#include "services_context.h"
#include "utils/logging.h"
#include "utils/web_get.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Emoji presentation selector, written out so that it cannot get lost in an editor.
constexpr char16_t Vs16 = 0xFE0F;

QList<GameModel> makeCatalogue()
{
    const auto game = [](const QString& slug, const QString& title, const QString& category,
                         qreal rating, const QString& description, const QString& emoji,
                         bool featured, const QString& plays, QRgb accent, bool portrait) {
        return GameModel{slug,        title, category, rating, slug,
                         description, emoji, featured, plays,  QColor::fromRgba(accent),
                         portrait};
    };
    return {
        game(u"subway-surfers"_s, u"Subway Surfers"_s, u"Runner"_s, 4.9,
             u"Dash through subway tracks dodging trains and obstacles."_s, u"🏃"_s, true,
             u"2.4M plays"_s, 0xFF6366F1, true),
        game(u"mountain-climb-stunt-car-game"_s, u"Mountain Climb Stunt"_s, u"Racing"_s, 4.7,
             u"Conquer dangerous mountain roads and extreme stunt ramps."_s, u"🏎"_s + Vs16, true,
             u"850K plays"_s, 0xFFEF4444, false),
        game(u"street-racing-3d"_s, u"Street Racing 3D"_s, u"Racing"_s, 4.8,
             u"High-speed 3D asphalt street racing with custom supercars."_s, u"🚗"_s, true,
             u"1.1M plays"_s, 0xFFF59E0B, false),
        game(u"evil-nun-horror-at-school"_s, u"Evil Nun: Horror School"_s, u"Horror"_s, 4.9,
             u"Survive and escape from the terrifying Sister Madeline."_s, u"👻"_s, true,
             u"980K plays"_s, 0xFF8B5CF6, false),
        game(u"mr-meat-horror-escape-room"_s, u"Mr Meat: Horror Escape"_s, u"Horror"_s, 4.7,
             u"Solve puzzles to escape the house before Mr Meat catches you."_s, u"🔪"_s, false,
             u"620K plays"_s, 0xFFDC2626, false),
        game(u"avalon-jewels-3-match-3-puzzle-game"_s, u"Avalon Jewels 3"_s, u"Puzzle"_s, 4.8,
             u"Match shiny gems in this magical Candy-Crush style puzzle game."_s, u"💎"_s, true,
             u"1.5M plays"_s, 0xFFEC4899, true),
        game(u"bottle-flip-3d-tap-and-jump"_s, u"Bottle Flip 3D"_s, u"Arcade"_s, 4.5,
             u"Flip the water bottle onto furniture without dropping it!"_s, u"🍾"_s, false,
             u"740K plays"_s, 0xFF06B6D4, true),
        game(u"shadow-fight-2"_s, u"Shadow Fight 2"_s, u"Action"_s, 4.9,
             u"Epic shadow martial arts battles with deadly weapons."_s, u"⚔"_s + Vs16, true,
             u"3.2M plays"_s, 0xFF10B981, false),
        game(u"vector-2"_s, u"Vector 2"_s, u"Action"_s, 4.8,
             u"Intense parkour dystopian escape through high-tech labs."_s, u"🤸"_s, false,
             u"1.8M plays"_s, 0xFF3B82F6, false),
        game(u"disaster-will-strike-2"_s, u"Disaster Will Strike 2"_s, u"Puzzle"_s, 4.6,
             u"Control natural disasters to crush evil dinosaur eggs."_s, u"☄"_s + Vs16, false,
             u"510K plays"_s, 0xFFEAB308, false),
        game(u"pov-car-driving"_s, u"POV Car Driving"_s, u"Racing"_s, 4.7,
             u"Realistic first-person cockpit view highway traffic driving."_s, u"🚘"_s, false,
             u"920K plays"_s, 0xFFF97316, false),
        game(u"moto-rider-go-highway-traffic"_s, u"Moto Rider GO"_s, u"Racing"_s, 4.8,
             u"Dodge traffic on high-speed motorcycles across highways."_s, u"🏍"_s + Vs16, false,
             u"1.4M plays"_s, 0xFFEF4444, false),
        game(u"subway-princess-runner"_s, u"Subway Princess Runner"_s, u"Runner"_s, 4.7,
             u"Run, jump, and slide through city streets with royal powers."_s, u"👑"_s, false,
             u"1.9M plays"_s, 0xFFF43F5E, true),
        game(u"security-simulator"_s, u"Security Simulator"_s, u"Simulation"_s, 4.6,
             u"Inspect luggage, scan suspects, and secure the terminal."_s, u"👮"_s, false,
             u"430K plays"_s, 0xFF64748B, false),
        game(u"gully-cricket-game"_s, u"Gully Cricket Game"_s, u"Sports"_s, 4.9,
             u"Experience street cricket matches with sixes and power shots."_s, u"🏏"_s, true,
             u"2.8M plays"_s, 0xFF22C55E, false),
    };
}

// The chip label's category word: every UTF-16 unit that is neither an ASCII word character
// nor white space goes (emoji halves and selectors included), then the rest is trimmed.
QString categoryWord(const QString& label)
{
    QString word;
    for (const QChar c : label) {
        const char16_t u = c.unicode();
        const bool wordChar = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                              (u >= u'0' && u <= u'9') || u == u'_';
        if (wordChar || c.isSpace())
            word.append(c);
    }
    return word.trimmed();
}

QVariantList toVariantList(const QList<GameModel>& games, const QString& host)
{
    QVariantList list;
    list.reserve(games.size());
    for (const GameModel& game : games)
        list.append(game.toVariantMap(host));
    return list;
}

QList<GameModel> featuredGames()
{
    QList<GameModel> featured;
    for (const GameModel& game : allGames()) {
        if (game.isFeatured)
            featured.append(game);
    }
    return featured;
}

} // namespace

QString gamesHostBaseUrl(const ServicesContext& services)
{
    QString base = services.setting(settings::GamesHost);
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString GameModel::thumbnailUrl(const QString& host) const
{
    return host + u"/games/"_s + slug + u"/thumb_1.jpg"_s;
}

QString GameModel::playUrl(const QString& host) const
{
    return host + u"/full/"_s + slug;
}

QVariantMap GameModel::toVariantMap(const QString& host) const
{
    return {
        {u"id"_s, id},
        {u"title"_s, title},
        {u"category"_s, category},
        {u"rating"_s, rating},
        {u"slug"_s, slug},
        {u"description"_s, description},
        {u"emoji"_s, emoji},
        {u"isFeatured"_s, isFeatured},
        {u"plays"_s, plays},
        {u"accentColor"_s, accentColor},
        {u"isPortrait"_s, isPortrait},
        {u"thumbnailUrl"_s, thumbnailUrl(host)},
        {u"playUrl"_s, playUrl(host)},
    };
}

GameModel GameModel::fromVariantMap(const QVariantMap& map)
{
    return GameModel{
        map.value(u"id"_s).toString(),       map.value(u"title"_s).toString(),
        map.value(u"category"_s).toString(), map.value(u"rating"_s).toReal(),
        map.value(u"slug"_s).toString(),     map.value(u"description"_s).toString(),
        map.value(u"emoji"_s).toString(),    map.value(u"isFeatured"_s).toBool(),
        map.value(u"plays"_s).toString(),    map.value(u"accentColor"_s).value<QColor>(),
        map.value(u"isPortrait"_s).toBool()};
}

const QList<GameModel>& allGames()
{
    static const QList<GameModel> games = makeCatalogue();
    return games;
}

const QStringList& gameCategories()
{
    static const QStringList categories{
        u"All"_s,
        u"🏃 Runner"_s,
        u"🏎"_s + Vs16 + u" Racing"_s,
        u"👻 Horror"_s,
        u"⚔"_s + Vs16 + u" Action"_s,
        u"🧩 Puzzle"_s,
        u"🎯 Arcade"_s,
        u"🏏 Sports"_s,
        u"👮 Simulation"_s,
    };
    return categories;
}

QList<GameModel> filterGames(const QString& selectedCategory, const QString& query)
{
    const bool anyCategory = selectedCategory == u"All"_s;
    const QString category = categoryWord(selectedCategory).toLower();
    const QString needle = query.toLower();
    QList<GameModel> games;
    for (const GameModel& game : allGames()) {
        if (!anyCategory && !game.category.toLower().contains(category))
            continue;
        if (!needle.isEmpty() && !game.title.toLower().contains(needle) &&
            !game.category.toLower().contains(needle))
            continue;
        games.append(game);
    }
    return games;
}

// ---------------------------------------------------------------------------------------------

GamesCatalogSectionState::GamesCatalogSectionState(QObject* parent) : ServicesUser(parent)
{
    m_autoScrollTimer.setInterval(AutoScrollIntervalMs);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &GamesCatalogSectionState::advance);
    _startAutoScroll();
}

void GamesCatalogSectionState::_startAutoScroll()
{
    m_autoScrollTimer.stop();
    if (featuredGames().size() < 2 || !m_onScreen)
        return;
    m_autoScrollTimer.start();
}

void GamesCatalogSectionState::setOnScreen(bool onScreen)
{
    if (m_onScreen == onScreen)
        return;
    m_onScreen = onScreen;
    if (onScreen)
        _startAutoScroll();
    else
        m_autoScrollTimer.stop();
    Q_EMIT onScreenChanged();
}

void GamesCatalogSectionState::setQuery(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_query)
        return;
    m_query = trimmed;
    Q_EMIT queryChanged();
    Q_EMIT filteredChanged();
}

void GamesCatalogSectionState::setSelectedCategory(const QString& label)
{
    if (label == m_selectedCategory)
        return;
    m_selectedCategory = label;
    Q_EMIT selectedCategoryChanged();
    Q_EMIT filteredChanged();
}

void GamesCatalogSectionState::setCurrentPage(int page)
{
    if (page == m_currentPage || page < 0 || page >= featuredGames().size())
        return;
    m_currentPage = page;
    Q_EMIT currentPageChanged();
}

QVariantList GamesCatalogSectionState::featured() const
{
    return toVariantList(featuredGames(), m_gamesHost);
}

QVariantList GamesCatalogSectionState::filtered() const
{
    return toVariantList(filterGames(m_selectedCategory, m_query), m_gamesHost);
}

void GamesCatalogSectionState::advance()
{
    const qsizetype count = featuredGames().size();
    if (!m_query.isEmpty() || count == 0)
        return; // the carousel is not on screen
    m_currentPage = static_cast<int>((m_currentPage + 1) % count);
    Q_EMIT currentPageChanged();
}

bool GamesCatalogSectionState::play(const QVariantMap& game, QWindow* over)
{
    GamePlayerProcess* player = GamePlayerProcess::of(m_services);
    return player && player->play(game, over);
}

// ---------------------------------------------------------------------------------------------

GameThumbnail::GameThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GameThumbnail::setUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    m_image = QImage();
    Q_EMIT urlChanged();
    update();
    if (m_url.isEmpty()) {
        setStatus(Null);
        return;
    }
    setStatus(Loading);
    load(m_url);
}

QCoro::Task<void> GameThumbnail::load(QString url)
{
    QPointer<GameThumbnail> self(this);
    const std::optional<WebReply> reply = co_await webGet(QUrl(url));
    if (!self || url != m_url)
        co_return; // gone, or another picture asked for meanwhile
    QImage image;
    if (reply && reply->status == 200)
        image.loadFromData(reply->body);
    if (image.isNull()) {
        setStatus(Error);
        co_return;
    }
    m_image = std::move(image);
    setStatus(Ready);
    update();
}

void GameThumbnail::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void GameThumbnail::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void GameThumbnail::setFit(const QString& fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    Q_EMIT fitChanged();
    update();
}

void GameThumbnail::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QRectF box = boundingRect();
    const QSizeF drawn =
        QSizeF(m_image.size())
            .scaled(box.size(),
                    m_fit == u"cover"_s ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(QRectF(box.center() - QPointF(drawn.width(), drawn.height()) / 2, drawn),
                       m_image);
}

// ---------------------------------------------------------------------------------------------

GamePlayerPageState::GamePlayerPageState(QObject* parent) : QObject(parent)
{
    m_btnFadeTimer.setSingleShot(true);
    m_btnFadeTimer.setInterval(BtnFadeDelayMs);
    connect(&m_btnFadeTimer, &QTimer::timeout, this, [this] {
        if (m_isLoading || m_hasError)
            return;
        m_btnFaded = true;
        Q_EMIT stateChanged();
    });
}

GamePlayerPageState::~GamePlayerPageState()
{
    m_btnFadeTimer.stop();
    Q_EMIT orientationsRequested({u"portraitUp"_s});
    Q_EMIT immersiveModeRequested(false);
}

void GamePlayerPageState::setGame(const QVariantMap& game)
{
    if (game == m_game)
        return;
    const bool first = m_game.isEmpty();
    m_game = game;
    Q_EMIT gameChanged();
    if (!first)
        return;
    if (m_game.value(u"isPortrait"_s).toBool())
        Q_EMIT orientationsRequested({u"portraitUp"_s, u"portraitDown"_s});
    else
        Q_EMIT orientationsRequested({u"landscapeLeft"_s, u"landscapeRight"_s});
    Q_EMIT immersiveModeRequested(true);
}

QString GamePlayerPageState::userAgent() const
{
    if (m_game.value(u"isPortrait"_s).toBool())
        return u"Mozilla/5.0 (Linux; Android 13; Mobile; SM-S918B) AppleWebKit/537.36 "
               "(KHTML, like Gecko) Chrome/124.0.6367.82 Mobile Safari/537.36"_s;
    return u"Mozilla/5.0 (Linux; Android 13; SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/124.0.6367.82 Safari/537.36"_s;
}

QString GamePlayerPageState::loadingText() const
{
    return m_game.value(u"isPortrait"_s).toBool() ? u"Loading Portrait Game..."_s
                                                  : u"Loading Landscape Game..."_s;
}

QString GamePlayerPageState::fitToScreenScript()
{
    // Stretches the game over the whole view and hides the site's headers and ad blocks.
    return uR"JS((function() {
  var content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, viewport-fit=cover';
  var meta = document.querySelector('meta[name="viewport"]');
  if (meta) {
    meta.setAttribute('content', content);
  } else {
    meta = document.createElement('meta');
    meta.name = 'viewport';
    meta.content = content;
    document.head.appendChild(meta);
  }
  var fill = 'position: fixed !important; top: 0 !important; left: 0 !important; '
    + 'width: 100vw !important; height: 100vh !important; border: none !important; '
    + 'display: block !important; z-index: 999999 !important;';
  var style = document.createElement('style');
  style.textContent =
    'html, body { margin: 0 !important; padding: 0 !important; overflow: hidden !important; '
    + 'width: 100vw !important; height: 100vh !important; background: #000 !important; '
    + 'box-sizing: border-box !important; position: fixed !important; top: 0 !important; '
    + 'right: 0 !important; bottom: 0 !important; left: 0 !important; } '
    + 'iframe, #game-content, #unity-container, canvas { ' + fill + ' } '
    + '.full-page-title, .game-credit, .header, .ads, .sidebar, .ad-container, header, nav, '
    + 'footer, [class*="ad-"], [id*="ad-"] { display: none !important; '
    + 'visibility: hidden !important; } '
    + '#game-wrapper, #game-container, #main, #content, .game-container, .content, .wrapper, '
    + 'main { position: fixed !important; top: 0 !important; left: 0 !important; '
    + 'width: 100vw !important; height: 100vh !important; margin: 0 !important; '
    + 'padding: 0 !important; max-width: none !important; }';
  document.head.appendChild(style);
  var frames = document.querySelectorAll('iframe');
  for (var i = 0; i < frames.length; i++) {
    frames[i].style.cssText = fill;
    frames[i].removeAttribute('scrolling');
    frames[i].setAttribute('allowfullscreen', 'true');
  }
})();)JS"_s;
}

void GamePlayerPageState::setState(bool isLoading, bool hasError)
{
    m_isLoading = isLoading;
    m_hasError = hasError;
    Q_EMIT stateChanged();
}

void GamePlayerPageState::loadStarted()
{
    m_btnFaded = false; // the button comes back bright after the load
    setState(true, false);
}

void GamePlayerPageState::progressChanged(int percent)
{
    m_progress = percent / 100.0;
    if (percent >= 90)
        m_isLoading = false;
    Q_EMIT stateChanged();
}

void GamePlayerPageState::loadStopped()
{
    Q_EMIT fitToScreenRequested(fitToScreenScript());
}

void GamePlayerPageState::fitToScreenFinished()
{
    m_progress = 1.0;
    setState(false, m_hasError);
    _scheduleBtnFade();
}

void GamePlayerPageState::errorReceived(bool isMainFrame, const QString& description)
{
    qCDebug(lcGames).noquote() << u"🎮 Game Error: "_s + description;
    if (isMainFrame)
        setState(false, true);
}

void GamePlayerPageState::_scheduleBtnFade()
{
    m_btnFadeTimer.start();
}

void GamePlayerPageState::closeTapped()
{
    if (m_btnFaded) {
        m_btnFaded = false;
        Q_EMIT stateChanged();
        _scheduleBtnFade();
        return;
    }
    goBack();
}

void GamePlayerPageState::retry()
{
    setState(true, false);
    Q_EMIT reloadRequested();
}

void GamePlayerPageState::goBack()
{
    Q_EMIT orientationsRequested({u"portraitUp"_s});
    Q_EMIT leaveRequested();
}

void GamePlayerPageState::popAttempted()
{
    Q_EMIT orientationsRequested({u"portraitUp"_s});
}

void GamesCatalogSectionState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    m_gamesHost = gamesHostBaseUrl(m_services);
    Q_EMIT filteredChanged();
}

} // namespace korvantis
