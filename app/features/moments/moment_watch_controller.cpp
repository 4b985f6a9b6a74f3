#include "moment_watch_controller.h"

#include "data/saved_account_lookup.h"
#include "exo_player_service.h"
#include "moment_canvas_model.h"
#include "moment_media.h"
#include "moment_slides.h"
#include "platform/url_opener.h"
#include "utils/row_values.h"

#include <QDateTime>
#include <QJSValue>
#include <QMediaPlayer>
#include <QUrl>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis::moment {

StillShown::StillShown(MomentWatchController* viewer, QString key)
    : m_viewer(viewer), m_key(std::move(key))
{
}

bool StillShown::shown() const
{
    return m_viewer && m_viewer->isShown();
}

bool StillShown::current() const
{
    return shown() && m_viewer->currentKey() == m_key;
}

MomentWatchController::MomentWatchController(QObject* parent)
    : MomentWatchController(ServicesContext(), nullptr, {}, parent)
{
}

namespace {

// The roles of a page, each with the value it has when the page does not carry it.
QList<KeyedRowModel::Field> pageFields()
{
    const auto field = [](const char* name, QVariant absent) {
        return KeyedRowModel::Field{
            name, [key = QString::fromLatin1(name), absent](const QVariantMap& page) {
                return page.value(key, absent);
            }};
    };
    return {
        field("pending", false),        field("current", false),
        field("title", QString()),      field("kind", QString()),
        field("canvasBg", 3),           field("downloadsAllowed", true),
        field("loading", false),        field("slide", QVariantMap()),
        field("items", QVariantList()), field("itemKey", QString()),
        field("itemShown", 0),          field("canvasItems", QVariantList()),
        field("canvasWidth", 360.0),    field("canvasHeight", 500.0),
    };
}

} // namespace

MomentWatchController::MomentWatchController(ServicesContext services, MusicOutput* music,
                                             MomentPlayback::Clock clock, QObject* parent)
    : ServicesUser(parent), m_services(services), m_resolver(services),
      m_playback(std::move(clock)), m_music(music), m_pages(pageFields())
{
    connect(&m_playback, &MomentPlayback::stateChanged, this,
            &MomentWatchController::playbackChanged);
    connect(&m_playback, &MomentPlayback::progressChanged, this,
            &MomentWatchController::progressChanged);
    connect(&m_music, &MomentMusic::changed, this, &MomentWatchController::currentChanged);
    connect(&m_media, &MomentMediaWindow::warmImagesChanged, this,
            &MomentWatchController::warmImagesChanged);
}

MomentWatchController::~MomentWatchController()
{
    m_closed = true;
}

void MomentWatchController::bump()
{
    QVariantList rows;
    rows.reserve(count());
    for (int i = 0; i < count(); ++i)
        rows.append(pageAt(i));
    m_pages.setRows(rows);
    Q_EMIT viewChanged();
    Q_EMIT currentChanged();
}

QString MomentWatchController::viewerId() const
{
    const QString given = textValue(m_viewerProfileId).trimmed();
    if (!given.isEmpty())
        return given;
    return sessionUserId(m_services.backend()).trimmed();
}

void MomentWatchController::buildEntries()
{
    m_entries.clear();
    const QString viewer = textValue(m_viewerProfileId).trimmed();
    const qint64 made = QDateTime::currentMSecsSinceEpoch() * 1000;
    QList<MomentPlaybackEntry> given;
    for (const QVariant& map : std::as_const(m_entryMaps))
        given.append(MomentPlaybackEntry::fromMap(map.toMap()));
    if (given.isEmpty() && !m_chatRow.isEmpty())
        given.append(MomentPlaybackEntry::fromChatRow(m_chatRow, m_chatUserId));
    if (given.isEmpty())
        given.append(
            MomentPlaybackEntry::fromMap({{u"mediaUrl"_s, m_mediaUrl}, {u"source"_s, QString()}}));
    for (qsizetype i = 0; i < given.size(); ++i) {
        MomentPlaybackEntry entry = given.at(i);
        entry.mediaUrl = normalizeLocator(entry.mediaUrl);
        entry.viewerId = viewer;
        entry.key = stableKeyFor(entry, u"entry-%1-%2"_s.arg(made).arg(i));
        m_entries.append(entry);
    }
    Q_EMIT entriesChanged();
}

void MomentWatchController::start()
{
    if (m_started)
        return;
    m_started = true;
    buildEntries();
    m_currentIndex = std::clamp(m_initialIndex, 0, count() - 1);
    Q_EMIT currentIndexChanged();
    primeDetails(m_currentIndex);
    loadCurrentMedia();
    primeWindow();
    bump();
}

void MomentWatchController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_playback.stop();
    m_music.stop();
    m_media.clear();
}

const ResolvedMomentData* MomentWatchController::detailsFor(const MomentPlaybackEntry& entry) const
{
    const QString id = entry.trimmedMomentId();
    if (id.isEmpty())
        return nullptr;
    const auto it = m_resolved.constFind(id);
    return it == m_resolved.cend() ? nullptr : &it.value();
}

QString MomentWatchController::currentKey() const
{
    return m_entries.isEmpty() ? QString() : m_entries.at(m_currentIndex).key;
}

bool MomentWatchController::waitsForState(const MomentPlaybackEntry& entry) const
{
    if (m_unlockLocked.contains(entry.key))
        return false;
    return !entry.trimmedMomentId().isEmpty();
}

bool MomentWatchController::isLocked(const MomentPlaybackEntry& entry) const
{
    const auto it = m_unlockLocked.constFind(entry.key);
    if (it != m_unlockLocked.cend())
        return it.value();
    return !entry.trimmedMomentId().isEmpty();
}

bool MomentWatchController::isPending(int index) const
{
    if (index < 0 || index >= count())
        return false;
    const MomentPlaybackEntry& entry = m_entries.at(index);
    if (entry.trimmedMomentId().isEmpty())
        return false;
    if (!detailsFor(entry))
        return true;
    if (m_unlockLocked.contains(entry.key))
        return false;
    return m_pendingStateKeys.contains(entry.key);
}

void MomentWatchController::primeWindow()
{
    if (!isShown())
        return;
    for (int index : MomentMediaWindow::indexes(m_currentIndex, count()))
        primeDetails(index);
    m_media.prime(m_currentIndex, windowEntries());
}

QList<MomentMediaWindow::Entry> MomentWatchController::windowEntries() const
{
    QList<MomentMediaWindow::Entry> entries;
    entries.reserve(m_entries.size());
    for (const MomentPlaybackEntry& entry : m_entries) {
        const ResolvedMomentData* details = detailsFor(entry);
        const QString url = resolvedMediaUrl(entry, details);
        // What the page shows for the drop's own media (a drop of items shows its items).
        auto shows = MomentMediaWindow::Shows::Other;
        if (pageItems(details, entry).size() < 2) {
            const SlideView view = chooseSlide(details ? details->kind.toLower() : QString(),
                                               pageTitle(details, entry), url);
            if (view == SlideView::Image)
                shows = MomentMediaWindow::Shows::Picture;
            else if (view == SlideView::Video)
                shows = MomentMediaWindow::Shows::Video;
        }
        entries.append({entry.key, url, shows, isLocked(entry)});
    }
    return entries;
}

void MomentWatchController::primeDetails(int index)
{
    if (index < 0 || index >= count())
        return;
    const MomentPlaybackEntry& entry = m_entries.at(index);
    const QString id = entry.trimmedMomentId();
    if (id.isEmpty() || m_resolved.contains(id) || m_resolving.contains(id))
        return;
    m_resolving.insert(id);
    const QString avatar = textValue(m_senderAvatarUrl);
    resolveEntry(m_resolver, entry, avatar.isEmpty());
}

QCoro::Task<void> MomentWatchController::resolveEntry(MomentDetailResolver resolver,
                                                      MomentPlaybackEntry entry, bool fetchCreator)
{
    const StillShown still(this, entry.key);
    const QString id = entry.trimmedMomentId();
    const ResolvedMomentData details = co_await resolver.resolve(entry, viewerId());
    if (!still.shown())
        co_return;
    m_resolving.remove(id);
    if (!m_resolved.contains(id)) {
        storeDetails(id, details);
        if (still.current())
            loadCurrentMedia();
    }
    if (!fetchCreator || details.creatorId.isEmpty())
        co_return;
    const auto creator = co_await resolver.creatorProfile(details.creatorId);
    if (!still.shown() || !creator || !m_resolved.contains(id))
        co_return;
    ResolvedMomentData& stored = m_resolved[id];
    stored.creatorAvatarUrl = creator->avatarUrl;
    stored.creatorName = creator->name;
    stored.creatorVerified = creator->verified;
    bump();
}

void MomentWatchController::storeDetails(const QString& id, const ResolvedMomentData& details)
{
    m_resolved.insert(id, details);
    if (!m_unlockStatesSupplied) {
        for (const MomentPlaybackEntry& entry : std::as_const(m_entries))
            if (entry.trimmedMomentId() == id)
                m_unlockLocked.insert(entry.key, details.isLocked);
    }
    bump();
    primeWindow();
}

void MomentWatchController::loadCurrentMedia()
{
    if (m_entries.isEmpty() || !isShown())
        return;
    const MomentPlaybackEntry& entry = m_entries.at(m_currentIndex);
    primeDetails(m_currentIndex);
    const QString url = resolvedMediaUrl(entry, detailsFor(entry));
    MomentPlayback::Media media = MomentPlayback::Media::Other;
    if (url.isEmpty()) {
        media = MomentPlayback::Media::None;
        logMomentDebug(u"PLAYBACK"_s, u"resolved media URL is empty"_s, entry.trimmedMomentId(),
                       u"entryUrl="_s + loggableUrl(entry.mediaUrl));
    } else if (looksLikeVideo(url)) {
        media = MomentPlayback::Media::Video;
    } else if (looksLikeAudio(url)) {
        media = MomentPlayback::Media::Audio;
    }
    const bool waits = waitsForState(entry);
    const bool locked = isLocked(entry) && !waits;
    m_playback.load(media, waits, locked);
    if (media == MomentPlayback::Media::Video && !waits) {
        // The page plays what was prepared for it.
        if (!locked)
            handOverVideo(entry.key, url);
        // A video entry became current: the players farther than its neighbours go.
        m_media.trim(m_currentIndex, windowEntries());
    }
    if (media == MomentPlayback::Media::Audio && !waits)
        m_music.yieldTo(url);
    else
        syncMusic();
}

void MomentWatchController::setVideoPlayer(ExoPlayerService* player)
{
    m_videoPlayer = player;
}

void MomentWatchController::handOverVideo(const QString& key, const QString& url)
{
    std::unique_ptr<PreparedVideo> video = m_media.handOver(key, url);
    ExoPlayerService* player =
        m_videoPlayer ? m_videoPlayer.data() : ExoPlayerService::of(m_services);
    if (video && player)
        player->handOverPrepared(video->claimPlayer());
}

void MomentWatchController::syncMusic()
{
    if (m_entries.isEmpty())
        return;
    const MomentPlaybackEntry& entry = m_entries.at(m_currentIndex);
    const ResolvedMomentData* details = detailsFor(entry);
    m_music.sync(entry.key, details ? details->music : QVariant(),
                 isLocked(entry) || waitsForState(entry), m_playback.paused());
}

void MomentWatchController::settle(int index)
{
    if (index < 0 || index >= count() || index == m_currentIndex || !isShown())
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
    if (m_replyOpen) {
        m_replyOpen = false;
        Q_EMIT replyOpenChanged();
    }
    primeWindow();
    loadCurrentMedia();
    bump();
}

QString MomentWatchController::tapAt(double x, double width)
{
    if (x < RewindZone * width) {
        rewind();
        return u"rewind"_s;
    }
    if (x > AdvanceZone * width) {
        advance();
        return u"advance"_s;
    }
    setPaused(!paused());
    return u"pause"_s;
}

void MomentWatchController::longPress(bool held)
{
    setPaused(held);
}

bool MomentWatchController::flingEnded(double velocity)
{
    if (velocity <= FlingCloseVelocity)
        return false;
    requestClose();
    return true;
}

void MomentWatchController::advance()
{
    if (m_currentIndex < count() - 1)
        Q_EMIT goToIndexRequested(m_currentIndex + 1);
    else
        requestClose();
}

void MomentWatchController::rewind()
{
    if (m_currentIndex > 0)
        Q_EMIT goToIndexRequested(m_currentIndex - 1);
}

void MomentWatchController::next()
{
    if (m_entries.isEmpty())
        return;
    const QString key = m_entries.at(m_currentIndex).momentId;
    const int items = m_itemCounts.value(key, 0);
    const int shown = m_itemIndexes.value(key, 0);
    if (!m_itemCounts.contains(key) || shown >= items - 1)
        advance();
    else
        Q_EMIT itemIndexRequested(key, shown + 1);
}

void MomentWatchController::requestClose()
{
    if (m_closed || m_closing)
        return;
    m_closing = true;
    Q_EMIT closingChanged();
    Q_EMIT closeRequested(result());
}

void MomentWatchController::setPaused(bool paused)
{
    if (m_playback.paused() == paused)
        return;
    m_playback.setPaused(paused);
    if (!paused)
        syncMusic();
}

void MomentWatchController::toggleReply()
{
    if (!m_replyOpen) {
        m_replyOpen = true;
        Q_EMIT replyOpenChanged();
    }
    setPaused(true);
}

void MomentWatchController::sendReply(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    Q_EMIT snackRequested(u"Replies to drops are not delivered yet."_s);
}

void MomentWatchController::setItemCount(const QString& itemKey, int count)
{
    m_itemCounts.insert(itemKey, count);
}

void MomentWatchController::setItemShown(const QString& itemKey, int index)
{
    if (m_itemIndexes.value(itemKey, 0) == index)
        return;
    m_itemIndexes.insert(itemKey, index);
    bump();
}

void MomentWatchController::toggleMusic()
{
    m_music.toggle(current().value(u"musicPreview"_s).toString());
}

void MomentWatchController::hideMusic()
{
    if (m_entries.isEmpty())
        return;
    const MomentPlaybackEntry& entry = m_entries.at(m_currentIndex);
    const ResolvedMomentData* details = detailsFor(entry);
    m_music.hide(entry.key, details ? details->music : QVariant());
}

void MomentWatchController::setUnlockState(const QString& key, bool locked)
{
    m_pendingStateKeys.remove(key);
    m_unlockLocked.insert(key, locked);
    bump();
    primeWindow();
    if (key == currentKey())
        loadCurrentMedia();
}

void MomentWatchController::setUnlockPending(const QString& key)
{
    m_pendingStateKeys.insert(key);
    bump();
}

void MomentWatchController::clearUnlockPending(const QString& key)
{
    if (m_pendingStateKeys.remove(key))
        bump();
}

QString MomentWatchController::senderAvatar() const
{
    return textValue(m_senderAvatarUrl);
}

QVariantList MomentWatchController::strokes(const QVariant& strokes, double factor) const
{
    // A list handed back from QML arrives as a script value.
    if (strokes.metaType() == QMetaType::fromType<QJSValue>())
        return paintableStrokes(strokes.value<QJSValue>().toVariant(), factor);
    return paintableStrokes(strokes, factor);
}

QString MomentWatchController::openableLink(const QString& target, bool addScheme) const
{
    return moment::openableLink(target, addScheme);
}

bool MomentWatchController::openLink(const QString& url)
{
    const QString target = moment::openableLink(url, false);
    UrlOpener* opener = m_services.urlOpener();
    if (target.isEmpty() || !opener)
        return false;
    const QUrl address(target);
    if (!opener->canOpen(address, UrlOpenMode::ExternalApplication))
        return true;
    return opener->open(address, UrlOpenMode::ExternalApplication);
}

QString MomentWatchController::linkHost(const QString& url) const
{
    const QUrl parsed(url.trimmed());
    return parsed.isValid() ? parsed.host() : url;
}

QVariantMap MomentWatchController::result() const
{
    QVariantMap states;
    for (auto it = m_unlockLocked.cbegin(); it != m_unlockLocked.cend(); ++it)
        states.insert(it.key(), QVariantMap{{u"isLocked"_s, it.value()}});
    return states;
}

QVariantMap MomentWatchController::current() const
{
    if (m_entries.isEmpty())
        return {};
    const MomentPlaybackEntry& entry = m_entries.at(m_currentIndex);
    const ResolvedMomentData* details = detailsFor(entry);
    const QVariant music = details ? details->music : QVariant();
    const QVariantMap editor = details ? details->editorMetadata.toMap() : QVariantMap();
    const QString preview = MomentMusic::previewUrl(music);
    const QString musicTitle = textOf(music.toMap(), u"title"_s).trimmed();
    const QString cover = MomentMusic::coverUrl(music);
    const bool pending = isPending(m_currentIndex);
    return {
        {u"index"_s, m_currentIndex},
        {u"key"_s, entry.key},
        {u"hasDetails"_s, details != nullptr},
        {u"pending"_s, pending},
        {u"locked"_s, !pending && details && isLocked(entry)},
        {u"kind"_s, details ? details->kind : QString()},
        {u"textOrLink"_s, details && details->isTextOrLink()},
        {u"simpleChrome"_s, details && details->usesSimpleChrome()},
        {u"isLink"_s, isTrue(editor.value(u"is_link"_s))},
        {u"linkData"_s, editor.value(u"link_data"_s).toMap()},
        {u"inDropTitle"_s, (details ? details->inDropTitle : entry.inDropTitle).trimmed()},
        {u"overlays"_s, details ? overlayItems(details->overlays) : QVariantList()},
        {u"closeIconDark"_s, details && details->canvasBgColor == 2},
        {u"downloadsAllowed"_s, details ? details->downloadsAllowed : true},
        {u"hasMusic"_s,
         !isMissing(music) && !(musicTitle.isEmpty() && cover.isEmpty() && preview.isEmpty())},
        {u"musicHidden"_s, m_music.isHidden(entry.key)},
        {u"musicTitle"_s, musicTitle},
        {u"musicCover"_s, cover},
        {u"musicPreview"_s, preview},
        {u"musicPlaying"_s, m_music.isPlaying(preview)},
        {u"creatorName"_s, details ? details->creatorName : QString()},
        // A video shows its own controls along the bottom edge.
        {u"video"_s, details && chooseSlide(details->kind.toLower(), pageTitle(details, entry),
                                            resolvedMediaUrl(entry, details)) == SlideView::Video},
    };
}

namespace {

// `ownName` names an item of a drop by itself: the drop's caption and address name its first
// item.
QVariantMap slideOf(const QString& kind, const QString& title, const QString& url,
                    const ResolvedMomentData* details, const QString& ownName = {})
{
    const SlideView view = chooseSlide(kind, title, url);
    QVariantMap slide{{u"view"_s, slideViewName(view)},
                      {u"url"_s, url},
                      {u"source"_s, loadableUrl(url)},
                      {u"title"_s, title}};
    if (view == SlideView::File) {
        const QString name = title.isEmpty() ? url.section(u'/', -1) : title;
        const QString fileName = ownName.isEmpty() ? fileCardName(details, name) : ownName;
        slide.insert(u"fileName"_s, fileName);
        slide.insert(u"fileLabel"_s, fileLabel(fileName));
        slide.insert(u"fileIcon"_s, fileIcon(fileName));
        slide.insert(u"fileCaption"_s, fileCardCaption(details));
    }
    return slide;
}

} // namespace

QVariantMap MomentWatchController::pageAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const MomentPlaybackEntry& entry = m_entries.at(index);
    const ResolvedMomentData* details = detailsFor(entry);
    const QString title = pageTitle(details, entry);
    const QString kind = details ? details->kind.toLower() : QString();
    const QString url = resolvedMediaUrl(entry, details);
    QVariantMap page{
        {u"id"_s, entry.key},
        {u"itemKey"_s, entry.momentId},
        {u"pending"_s, isPending(index)},
        {u"current"_s, index == m_currentIndex},
        {u"title"_s, title},
        {u"kind"_s, kind},
        {u"canvasBg"_s, std::clamp(details ? details->canvasBgColor : 3, 1, 3)},
        {u"downloadsAllowed"_s, details ? details->downloadsAllowed : true},
    };
    if (details && details->isTextOrLink()) {
        const QSizeF size = editorCanvasSize(details->editorMetadata);
        page.insert(u"slide"_s, slideOf(kind, title, QString(), details));
        page.insert(u"canvasItems"_s, canvasItems(details->editorMetadata));
        page.insert(u"canvasWidth"_s, size.width());
        page.insert(u"canvasHeight"_s, size.height());
        page.insert(u"canvasBg"_s, std::clamp(details->canvasBgColor, 1, 3));
        return page;
    }
    const QVariantList items = pageItems(details, entry);
    if (items.size() >= 2) {
        QVariantList slides;
        for (const QVariant& value : items) {
            const QVariantMap item = value.toMap();
            const bool named = !isMissing(item.value(u"filename"_s));
            const QString itemTitle = named ? textOf(item, u"filename"_s) : title;
            const QString itemUrl = textOf(item, u"url"_s);
            const QString ownName =
                named ? itemTitle : QUrl(itemUrl).fileName(QUrl::FullyDecoded).trimmed();
            slides.append(
                slideOf(textOf(item, u"moment_type"_s), itemTitle, itemUrl, details, ownName));
        }
        page.insert(u"items"_s, slides);
        page.insert(u"itemShown"_s, m_itemIndexes.value(entry.momentId, 0));
        return page;
    }
    page.insert(u"loading"_s, url.isEmpty() && !details);
    page.insert(u"slide"_s, slideOf(kind, title, url, details));
    return page;
}

void MomentWatchController::setServices(ServicesContext services)
{
    m_services = std::move(services);
    m_resolver = MomentDetailResolver(m_services);
    // The context's song player, shared with the other viewers it opens.
    if (AudioManager* audio = moment::AudioManager::of(m_services)) {
        m_music.setOutput(audio);
        connect(audio, &AudioManager::playingChanged, this, &MomentWatchController::currentChanged);
    }
}

} // namespace korvantis::moment
