#pragma once

#include "services_context.h"
#include "services_user.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// One game of the built-in catalogue; the games host serves its page and thumbnail.
struct GameModel
{
    QString id;
    QString title;
    QString category;
    qreal rating = 0;
    QString slug;
    QString description;
    QString emoji;
    bool isFeatured = false;
    QString plays;
    QColor accentColor;
    bool isPortrait = false;

    // Addresses on the games host (gamesHostBaseUrl()).
    QString thumbnailUrl(const QString& host) const;
    QString playUrl(const QString& host) const;

    // The map the views take: every field above plus thumbnailUrl and playUrl on `host`.
    QVariantMap toVariantMap(const QString& host) const;
    // A game map as the views pass it back; missing keys stay empty.
    static GameModel fromVariantMap(const QVariantMap& map);
};

// The games host's base URL (the context's GAMES_HOST setting), without a trailing "/".
QString gamesHostBaseUrl(const ServicesContext& services);

// The fifteen games, in catalogue order.
const QList<GameModel>& allGames();
// The chip labels, "All" first.
const QStringList& gameCategories();
// The games the chip and the (already trimmed) query let through, in catalogue order.
QList<GameModel> filterGames(const QString& selectedCategory, const QString& query);

// The state of GamesCatalogSection: search text, chosen chip and the featured carousel, which
// advances every 3 s while it is on screen (the view sets onScreen).
class GamesCatalogSectionState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY
                   selectedCategoryChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QVariantList featured READ featured NOTIFY filteredChanged)
    Q_PROPERTY(QVariantList filtered READ filtered NOTIFY filteredChanged)
    Q_PROPERTY(bool onScreen READ isOnScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(bool autoScrolling READ isAutoScrolling NOTIFY onScreenChanged)

public:
    static constexpr int AutoScrollIntervalMs = 3000;

    explicit GamesCatalogSectionState(QObject* parent = nullptr);

    const QString& query() const { return m_query; }
    // Stores the text trimmed.
    Q_INVOKABLE void setQuery(const QString& text);
    const QString& selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(const QString& label);
    int currentPage() const { return m_currentPage; }
    // A swipe: the next tick continues from the page reached.
    void setCurrentPage(int page);

    QStringList categories() const { return gameCategories(); }
    QVariantList featured() const;
    QVariantList filtered() const;

    // One auto-advance step; without effect while a search hides the carousel.
    void advance();

    // Whether the carousel can be seen; it advances only then.
    bool isOnScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);
    bool isAutoScrolling() const { return m_autoScrollTimer.isActive(); }

    // Opens the game in the game player, over the window `over`; false (logged) when the
    // player cannot be started.
    Q_INVOKABLE bool play(const QVariantMap& game, QWindow* over);

Q_SIGNALS:
    void queryChanged();
    void selectedCategoryChanged();
    void currentPageChanged();
    void filteredChanged();
    void onScreenChanged();

private:
    void _startAutoScroll();

    QString m_query;
    QString m_selectedCategory = QStringLiteral("All");
    int m_currentPage = 0;
    bool m_onScreen = true;
    QTimer m_autoScrollTimer;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;

private:
    ServicesContext m_services;
    QString m_gamesHost = gamesHostBaseUrl(m_services);
};

// The picture of SafeGameImage: downloads `url` and paints it into its box ("cover" crops,
// "contain" fits), clipped to `radius`. A failure only sets the status: thumbnails that do not
// load are expected and fall back to the game's emoji without a log line.
class GameThumbnail : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit GameThumbnail(QQuickItem* parent = nullptr);

    const QString& url() const { return m_url; }
    void setUrl(const QString& url);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    const QString& fit() const { return m_fit; }
    void setFit(const QString& fit);
    Status status() const { return m_status; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void urlChanged();
    void radiusChanged();
    void fitChanged();
    void statusChanged();

private:
    QCoro::Task<void> load(QString url);
    void setStatus(Status status);

    QString m_url;
    qreal m_radius = 0;
    QString m_fit = QStringLiteral("cover");
    Status m_status = Null;
    QImage m_image;
};

// The state of GamePlayerPage: loading, error and close-button states of one game's web view.
// The view feeds in the web view's callbacks; the state asks back for the fit-to-screen script,
// reloads and leaving. Orientation and system-interface requests are signals: this host has no
// screen orientation nor immersive mode, so nothing acts on them here.
class GamePlayerPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantMap game READ game WRITE setGame NOTIFY gameChanged)
    Q_PROPERTY(QString userAgent READ userAgent NOTIFY gameChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY gameChanged)
    Q_PROPERTY(QString fitToScreenScript READ fitToScreenScript CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool btnFaded READ btnFaded NOTIFY stateChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY stateChanged)

public:
    static constexpr int BtnFadeDelayMs = 3000;

    explicit GamePlayerPageState(QObject* parent = nullptr);
    // Leaves portrait-up orientation and the system overlays asked for.
    ~GamePlayerPageState() override;

    const QVariantMap& game() const { return m_game; }
    // Once, when the page starts: asks for the game's orientations and immersive mode.
    void setGame(const QVariantMap& game);
    QString userAgent() const;
    QString loadingText() const;
    static QString fitToScreenScript();

    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    bool btnFaded() const { return m_btnFaded; }
    qreal progress() const { return m_progress; }

    // Web-view callbacks.
    Q_INVOKABLE void loadStarted();
    Q_INVOKABLE void progressChanged(int percent);
    // Asks for the fit-to-screen script; fitToScreenFinished() continues.
    Q_INVOKABLE void loadStopped();
    Q_INVOKABLE void fitToScreenFinished();
    Q_INVOKABLE void errorReceived(bool isMainFrame, const QString& description);

    // User actions.
    Q_INVOKABLE void closeTapped();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void goBack();
    // Any pop of the route (the system's back action included) is allowed.
    Q_INVOKABLE void popAttempted();

Q_SIGNALS:
    void gameChanged();
    void stateChanged();
    void fitToScreenRequested(const QString& script);
    void reloadRequested();
    void leaveRequested();
    // "portraitUp", "portraitDown", "landscapeLeft", "landscapeRight"
    void orientationsRequested(const QStringList& orientations);
    // true: immersive with sticky bars; false: manual mode with both system overlays shown.
    void immersiveModeRequested(bool immersive);

private:
    void _scheduleBtnFade();
    void setState(bool isLoading, bool hasError);

    QVariantMap m_game;
    bool m_isLoading = true;
    bool m_hasError = false;
    bool m_btnFaded = false;
    qreal m_progress = 0;
    QTimer m_btnFadeTimer;
};

} // namespace korvantis
