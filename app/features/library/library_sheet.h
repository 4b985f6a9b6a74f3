#pragma once

#include "features/library/gif_search.h"
#include "features/library/music_screen.h"
#include "features/library/song_search.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/giphy_service.h"
#include "utils/itunes_service.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

Q_MOC_INCLUDE(<QQuickItem>)

class QQuickItem;

namespace korvantis {

// The caller's GIPHY access as a QML object: a GiphyService for its key and host.
class GiphyFeed : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // Set from the context's GIPHY_API_KEY setting.
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    // Set from the context's GIPHY_API_HOST setting; empty: its default.
    Q_PROPERTY(QString apiHost READ apiHost WRITE setApiHost NOTIFY apiHostChanged)

public:
    explicit GiphyFeed(QObject* parent = nullptr);

    const QString& apiKey() const { return m_apiKey; }
    void setApiKey(const QString& key);
    const QString& apiHost() const { return m_apiHost; }
    void setApiHost(const QString& host);

    GiphyService service() const { return GiphyService(m_apiKey, m_apiHost); }

Q_SIGNALS:
    void apiKeyChanged();
    void apiHostChanged();

private:
    QString m_apiKey;
    QString m_apiHost;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

// The "Add to message" sheet: its tab, the GIF/sticker list of the tab shown, and the hand-over
// of a choice. A choice is emitted only when the caller handles its kind; closeRequested follows
// every choice, so the value reaches the caller before the sheet starts closing.
class LibrarySheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(GiphyFeed* giphy READ giphy WRITE setGiphy NOTIFY giphyChanged)
    Q_PROPERTY(bool handlesMeme MEMBER m_handlesMeme NOTIFY handlersChanged)
    Q_PROPERTY(bool handlesSticker MEMBER m_handlesSticker NOTIFY handlersChanged)
    Q_PROPERTY(bool handlesMusic MEMBER m_handlesMusic NOTIFY handlersChanged)
    Q_PROPERTY(Tab tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    // The pictures of the GIFs or Stickers tab; loading until the tab's fetch has answered.
    Q_PROPERTY(korvantis::GifSearch* gifs READ gifs CONSTANT)

public:
    enum Tab { Memes, Gifs, Stickers, Music };
    Q_ENUM(Tab)

    explicit LibrarySheetState(QObject* parent = nullptr);

    GiphyFeed* giphy() const { return m_giphy; }
    void setGiphy(GiphyFeed* giphy);
    Tab tab() const { return m_tab; }
    static QStringList tabLabels();
    GifSearch* gifs() { return &m_gifs; }

    // A tap on a tab's segment; the selected tab ignores it. GIFs and Stickers load afresh on
    // every selection, and a load of an earlier visit is dropped.
    Q_INVOKABLE void selectTab(LibrarySheetState::Tab tab);
    // A tap on a picture of the GIFs or Stickers tab.
    Q_INVOKABLE void pickMedia(const QString& url);
    Q_INVOKABLE void sendMeme(const QString& path);
    Q_INVOKABLE void sendMusic(const QString& title, const QString& previewUrl,
                               const QString& artist);

Q_SIGNALS:
    void giphyChanged();
    void handlersChanged();
    void tabChanged();
    void gifSelected(const QString& url);
    void memeSelected(const QString& path);
    void stickerSelected(const QString& url);
    void musicSelected(const QString& title, const QString& previewUrl, const QString& artist);
    void closeRequested();

private:
    QPointer<GiphyFeed> m_giphy;
    bool m_handlesMeme = false;
    bool m_handlesSticker = false;
    bool m_handlesMusic = false;
    Tab m_tab = Memes;
    GifSearch m_gifs;
};

// Opens the "Add to message" sheet over a caller.
class LibrarySheetExt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LibrarySheetExt(QObject* parent = nullptr);

    // Shows the sheet as a modal bottom sheet over caller's window and returns at once. The
    // chosen value reaches the callbacks before the sheet starts closing. gifSelected(url) is
    // required; callbacks may hold memeSelected(path), stickerSelected(url) and
    // musicSelected(title, previewUrl, artist). A choice whose callback is missing only closes
    // the sheet; so do the close button, a drag down and a tap outside.
    Q_INVOKABLE void showLibrarySheet(QQuickItem* caller, korvantis::GiphyFeed* giphy,
                                      const QJSValue& gifSelected,
                                      const QJSValue& callbacks = QJSValue());
};

// The meme sounds tab: the sounds of the two soundboard folders of the asset tree, a search
// over their display names and one playing sound.
class MemePanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // Reading the asset tree failed.
    Q_PROPERTY(bool failed READ failed CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The sounds passing the search: maps of path, name and subtitle.
    Q_PROPERTY(QVariantList sounds READ sounds NOTIFY queryChanged)
    // The path of the sound last started; "" when none.
    Q_PROPERTY(QString playingPath READ playingPath NOTIFY playingPathChanged)

public:
    // The asset tree compiled into the program; its keys are "assets/<path below it>".
    static constexpr QLatin1StringView AssetRoot{":/korvantis/assets"};

    explicit MemePanelState(QObject* parent = nullptr);
    // root: a directory standing for the asset tree.
    MemePanelState(const QString& root, std::unique_ptr<PreviewPlayer> player,
                   QObject* parent = nullptr);
    ~MemePanelState() override;

    // The sorted keys of the meme sounds below root; nothing when root cannot be read.
    static std::optional<QStringList> _loadAssets(const QString& root);
    // "oh-no_final.mp3" -> "oh no final".
    static QString _name(const QString& path);
    static QString subtitleOf(const QString& path);

    bool failed() const { return !m_assets.has_value(); }
    const QString& query() const { return m_query; }
    void setQuery(const QString& text);
    QVariantList sounds() const;
    const QString& playingPath() const { return m_playingPath; }

    // The play button of a sound: stops it when it is the one playing, else plays it instead
    // of whatever plays.
    Q_INVOKABLE void _preview(const QString& path);

Q_SIGNALS:
    void queryChanged();
    void playingPathChanged();

private:
    QUrl sourceOf(const QString& path) const;

    QString m_root;
    std::optional<QStringList> m_assets;
    std::unique_ptr<PreviewPlayer> m_player;
    QString m_query;
    QString m_playingPath;
};

// The music tab: trending songs at first, then the latest search, with one playing preview.
class MusicPanelState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // Besides a song search's roles: title (the name, else "Music") and playing.
    Q_PROPERTY(korvantis::SongSearch* songs READ songs CONSTANT)
    // The key of the song last started; null when none.
    Q_PROPERTY(QVariant playingKey READ playingKey NOTIFY playingKeyChanged)

public:
    explicit MusicPanelState(QObject* parent = nullptr);
    MusicPanelState(std::unique_ptr<PreviewPlayer> player, QObject* parent = nullptr);
    ~MusicPanelState() override;

    SongSearch* songs() { return &m_songs; }
    QVariant playingKey() const;

    // The view calls it once it is shown: loads the trending songs.
    Q_INVOKABLE void start();
    // Every change of the search field's text.
    Q_INVOKABLE void searchSongs(const QString& text);
    // The play button of a row of songs.
    Q_INVOKABLE void _toggle(int row);
    // The send button of a row of songs: emits selected.
    Q_INVOKABLE void _send(int row);

    // Coroutine forms, awaited by tests.
    QCoro::Task<void> _loadTrending();
    QCoro::Task<void> _searchSongs(QString text);

Q_SIGNALS:
    void playingKeyChanged();
    void selected(const QString& title, const QString& previewUrl, const QString& artist);

private:
    std::unique_ptr<PreviewPlayer> m_player;
    std::optional<QString> m_playingKey;
    SongSearch m_songs;

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;

private:
    QString m_itunesHost = ItunesService::hostOf(ServicesContext());
};

} // namespace korvantis
