#include "library_sheet.h"

#include "platform/app_config.h"
#include "services_context.h"
#include "utils/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString AssetKeyPrefix = u"assets/"_s;
const QStringList MemeFolders{u"assets/meme-call-soundboard/"_s,
                              u"assets/meme_call_soundboard_2/"_s};

QString orDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

} // namespace

GiphyFeed::GiphyFeed(QObject* parent) : ServicesUser(parent) {}

void GiphyFeed::setApiKey(const QString& key)
{
    if (key == m_apiKey)
        return;
    m_apiKey = key;
    Q_EMIT apiKeyChanged();
}

void GiphyFeed::setApiHost(const QString& host)
{
    if (host == m_apiHost)
        return;
    m_apiHost = host;
    Q_EMIT apiHostChanged();
}

// ---------------------------------------------------------------------------------------------

LibrarySheetState::LibrarySheetState(QObject* parent) : QObject(parent) {}

void LibrarySheetState::setGiphy(GiphyFeed* giphy)
{
    if (giphy == m_giphy)
        return;
    m_giphy = giphy;
    Q_EMIT giphyChanged();
}

QStringList LibrarySheetState::tabLabels()
{
    return {u"Memes"_s, u"GIFs"_s, u"Stickers"_s, u"Music"_s};
}

void LibrarySheetState::selectTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    // Without a GIPHY source the list is empty, as after a failed fetch.
    if (tab == Gifs || tab == Stickers)
        m_gifs.search(m_giphy ? m_giphy->service() : GiphyService(QString()), QString(),
                      tab == Stickers);
    else
        m_gifs.clear();
}

void LibrarySheetState::pickMedia(const QString& url)
{
    if (m_tab == Gifs)
        Q_EMIT gifSelected(url);
    else if (m_tab == Stickers && m_handlesSticker)
        Q_EMIT stickerSelected(url);
    Q_EMIT closeRequested();
}

void LibrarySheetState::sendMeme(const QString& path)
{
    if (m_handlesMeme)
        Q_EMIT memeSelected(path);
    Q_EMIT closeRequested();
}

void LibrarySheetState::sendMusic(const QString& title, const QString& previewUrl,
                                  const QString& artist)
{
    if (m_handlesMusic)
        Q_EMIT musicSelected(title, previewUrl, artist);
    Q_EMIT closeRequested();
}

// ---------------------------------------------------------------------------------------------

LibrarySheetExt::LibrarySheetExt(QObject* parent) : QObject(parent) {}

void LibrarySheetExt::showLibrarySheet(QQuickItem* caller, GiphyFeed* giphy,
                                       const QJSValue& gifSelected, const QJSValue& callbacks)
{
    QQmlEngine* engine = caller ? qmlEngine(caller) : nullptr;
    if (!engine || !gifSelected.isCallable()) {
        qCWarning(lcLibrary) << "[LibrarySheet] needs a caller made by QML and a GIF callback";
        return;
    }
    const QJSValue meme = callbacks.property(u"memeSelected"_s);
    const QJSValue sticker = callbacks.property(u"stickerSelected"_s);
    const QJSValue music = callbacks.property(u"musicSelected"_s);
    // The sheet hangs on the window; as it opens it moves over the caller's pane, if any.
    QQuickItem* sheetParent = caller->window() ? caller->window()->contentItem() : caller;
    QQmlComponent component(
        engine, QUrl(u"qrc:/qt/qml/Korvantis/features/library/LibrarySheetDrawer.qml"_s));
    QObject* drawer = component.createWithInitialProperties(
        {{u"services"_s, QVariant::fromValue(giphy ? giphy->servicesHolder() : nullptr)},
         {u"giphy"_s, QVariant::fromValue(giphy)},
         {u"handlesMeme"_s, meme.isCallable()},
         {u"handlesSticker"_s, sticker.isCallable()},
         {u"handlesMusic"_s, music.isCallable()},
         {u"parent"_s, QVariant::fromValue(sheetParent)}},
        qmlContext(caller));
    if (!drawer) {
        qCWarning(lcLibrary).noquote() << "[LibrarySheet]" << component.errorString();
        return;
    }
    // The drawer destroys itself once closed.
    drawer->setParent(caller);
    QQmlEngine::setObjectOwnership(drawer, QQmlEngine::JavaScriptOwnership);

    const QJSValue sheet = engine->toScriptValue(drawer->property("sheet").value<QObject*>());
    const auto connectSignal = [&sheet](const QString& name, const QJSValue& callback) {
        if (!callback.isCallable())
            return;
        QJSValue signal = sheet.property(name);
        signal.property(u"connect"_s).callWithInstance(signal, {callback});
    };
    connectSignal(u"gifSelected"_s, gifSelected);
    connectSignal(u"memeSelected"_s, meme);
    connectSignal(u"stickerSelected"_s, sticker);
    connectSignal(u"musicSelected"_s, music);
    QMetaObject::invokeMethod(drawer, "open");
}

// ---------------------------------------------------------------------------------------------

MemePanelState::MemePanelState(QObject* parent)
    : MemePanelState(QString(AssetRoot), std::make_unique<MediaPreviewPlayer>(), parent)
{
}

MemePanelState::MemePanelState(const QString& root, std::unique_ptr<PreviewPlayer> player,
                               QObject* parent)
    : QObject(parent), m_root(root), m_assets(_loadAssets(root)), m_player(std::move(player))
{
    if (!m_assets)
        qCWarning(lcLibrary).noquote()
            << "[LibrarySheet] meme sounds: cannot read the asset tree" << root;
}

MemePanelState::~MemePanelState() = default;

std::optional<QStringList> MemePanelState::_loadAssets(const QString& root)
{
    const QDir dir(root);
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    QStringList keys;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString key = AssetKeyPrefix + dir.relativeFilePath(it.next());
        const bool inFolder = std::any_of(MemeFolders.begin(), MemeFolders.end(),
                                          [&key](const QString& f) { return key.startsWith(f); });
        if (inFolder && key.endsWith(u".mp3"_s, Qt::CaseInsensitive))
            keys.append(key);
    }
    keys.sort();
    return keys;
}

QString MemePanelState::_name(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    name.remove(u".mp3"_s, Qt::CaseSensitive);
    name.replace(u'-', u' ').replace(u'_', u' ');
    return name.trimmed();
}

QString MemePanelState::subtitleOf(const QString& path)
{
    return path.startsWith(u"assets/meme_call"_s) ? u"Sound effect"_s : u"Meme sound"_s;
}

void MemePanelState::setQuery(const QString& text)
{
    if (text == m_query)
        return;
    m_query = text;
    Q_EMIT queryChanged();
}

QVariantList MemePanelState::sounds() const
{
    QVariantList list;
    if (!m_assets)
        return list;
    const QString q = m_query.trimmed().toLower();
    for (const QString& path : *m_assets) {
        const QString name = _name(path);
        if (q.isEmpty() || name.toLower().contains(q))
            list.append(QVariantMap{
                {u"path"_s, path}, {u"name"_s, name}, {u"subtitle"_s, subtitleOf(path)}});
    }
    return list;
}

QUrl MemePanelState::sourceOf(const QString& path) const
{
    const QString file = m_root + u'/' + path.mid(AssetKeyPrefix.size());
    return file.startsWith(u':') ? QUrl(u"qrc"_s + file) : QUrl::fromLocalFile(file);
}

void MemePanelState::_preview(const QString& path)
{
    if (path == m_playingPath) {
        m_player->pause();
        m_playingPath.clear();
    } else {
        m_player->playFromStart(sourceOf(path));
        m_playingPath = path;
    }
    Q_EMIT playingPathChanged();
}

// ---------------------------------------------------------------------------------------------

MusicPanelState::MusicPanelState(QObject* parent)
    : MusicPanelState(std::make_unique<MediaPreviewPlayer>(), parent)
{
}

namespace {

// A song's identity in the music tab: its id, else its name.
QString songKey(const QVariantMap& song)
{
    return orDefault(song.value(u"id"_s).toString(), song.value(u"name"_s).toString());
}

} // namespace

MusicPanelState::MusicPanelState(std::unique_ptr<PreviewPlayer> player, QObject* parent)
    : ServicesUser(parent), m_player(std::move(player)),
      m_songs({{"title",
                [](const QVariantMap& row) {
                    return orDefault(row.value(u"item"_s).toMap().value(u"name"_s).toString(),
                                     u"Music"_s);
                }},
               {"playing", [this](const QVariantMap& row) {
                    return m_playingKey == songKey(row.value(u"item"_s).toMap());
                }}})
{
    connect(this, &MusicPanelState::playingKeyChanged, m_songs.results(),
            &KeyedRowModel::recompute);
}

MusicPanelState::~MusicPanelState() = default;

QVariant MusicPanelState::playingKey() const
{
    return m_playingKey ? QVariant(*m_playingKey) : QVariant();
}

void MusicPanelState::start()
{
    _loadTrending();
}

void MusicPanelState::searchSongs(const QString& text)
{
    _searchSongs(text);
}

QCoro::Task<void> MusicPanelState::_loadTrending()
{
    return m_songs.show(ItunesService::fetchTrendingSongs(m_itunesHost));
}

QCoro::Task<void> MusicPanelState::_searchSongs(QString text)
{
    // One character is too little to search; the list stays as it is.
    if (text.size() == 1)
        co_return;
    const QString trimmed = text.trimmed();
    const QString term = trimmed.isEmpty() ? u"trending"_s : trimmed;
    co_await m_songs.show(ItunesService::searchSongs(m_itunesHost, term));
}

void MusicPanelState::_toggle(int row)
{
    const QVariantMap song = m_songs.item(row);
    const QString preview = song.value(u"preview_url"_s).toString();
    if (preview.isEmpty())
        return;
    const QString key = songKey(song);
    if (m_playingKey == key) {
        m_player->pause();
        m_playingKey.reset();
    } else {
        m_player->playFromStart(QUrl(preview));
        m_playingKey = key;
    }
    Q_EMIT playingKeyChanged();
}

void MusicPanelState::_send(int row)
{
    const QVariantMap song = m_songs.item(row);
    if (song.isEmpty())
        return;
    Q_EMIT selected(orDefault(song.value(u"name"_s).toString(), u"Music"_s),
                    song.value(u"preview_url"_s).toString(),
                    orDefault(song.value(u"artist"_s).toString(), u"Unknown artist"_s));
}

void MusicPanelState::setServices(ServicesContext services)
{
    m_itunesHost = ItunesService::hostOf(services);
}

void GiphyFeed::setServices(ServicesContext services)
{
    setApiKey(services.setting(settings::GiphyApiKey));
    setApiHost(services.setting(settings::GiphyApiHost));
}

} // namespace korvantis
