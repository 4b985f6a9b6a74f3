#include "features/thoughts/thoughts_manager.h"

#include "data/account_session.h"
#include "data/notes_repository.h"
#include "data/saved_account_lookup.h"
#include "data/storage_repository.h"
#include "features/library/music_screen.h"
#include "features/thoughts/thoughts_rules.h"
#include "platform/app_config.h"
#include "platform/image_picker.h"
#include "platform/position_source.h"
#include "utils/giphy_service.h"
#include "utils/itunes_service.h"
#include "utils/logging.h"
#include "utils/row_values.h"
#include "utils/web_get.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTimer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const auto Tag = u"[Thoughts] "_s;
constexpr qint64 WindowSeconds = 86400;

QString lowerId(const QVariant& value)
{
    return textValue(value).trimmed().toLower();
}

QString isoUtc(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The label under a bubble and its initial.
QString labelOf(const QVariantMap& note, bool own)
{
    if (own)
        return u"You"_s;
    const QString name = textOf(note, u"username"_s);
    return name.isEmpty() ? u"User"_s : name;
}

// The top songs for a blank text, else a search; only a 200 answer lists songs.
QCoro::Task<QList<ItunesService::Song>> songsFor(QString host, QString text)
{
    if (text.trimmed().isEmpty())
        co_return co_await ItunesService::fetchTopSongs(host);
    const std::optional<WebReply> reply = co_await webGet(thoughts::songSearchUrl(host, text));
    if (reply && reply->status == 200)
        co_return ItunesService::parseSongs(reply->body);
    co_return QList<ItunesService::Song>();
}

} // namespace

ThoughtsManagerState::ThoughtsManagerState(QObject* parent)
    : ServicesUser(parent), m_repository(std::make_unique<NotesRepository>(m_services)),
      m_notesModel(noteFields()),
      m_songs({{"previewing",
                [this](const QVariantMap& row) {
                    const QString id = textOf(row.value(u"item"_s).toMap(), u"id"_s);
                    return !m_previewingSongId.isEmpty() && id == m_previewingSongId;
                }}}),
      m_geolocation(std::make_unique<QtGeolocation>(std::chrono::milliseconds(LocationTimeoutMs)))
{
}

QList<KeyedRowModel::Field> ThoughtsManagerState::noteFields()
{
    const auto visualOf = [this](const QVariantMap& row) {
        const QString url = thoughts::noteVisualUrl(row, giphyHost());
        return !url.isEmpty() &&
               thoughts::isVisualMedia(thoughts::noteMediaType(row, giphyHost()), url, giphyHost());
    };
    const auto ownOf = [this](const QVariantMap& row) {
        return myIds().contains(lowerId(row.value(u"user_id"_s)));
    };
    return {
        {"isOwn", ownOf},
        {"label", [ownOf](const QVariantMap& row) { return labelOf(row, ownOf(row)); }},
        {"visual", visualOf},
        {"visualUrl",
         [this](const QVariantMap& row) { return thoughts::noteVisualUrl(row, giphyHost()); }},
        {"sticker",
         [this](const QVariantMap& row) {
             return thoughts::noteMediaType(row, giphyHost()) == "sticker"_L1;
         }},
        {"thought", [](const QVariantMap& row) { return textOf(row, u"content"_s).trimmed(); }},
        {"emoji", [](const QVariantMap& row) { return textOf(row, u"emoji"_s); }},
        {"avatar", [](const QVariantMap& row) { return textOf(row, u"profile_url"_s); }},
        {"initial",
         [ownOf](const QVariantMap& row) {
             const QString label = labelOf(row, ownOf(row));
             return label.isEmpty() ? u"?"_s : label.left(1);
         }},
        {"boxWidth",
         [visualOf](const QVariantMap& row) {
             return thoughts::bubbleSize(visualOf(row), false).width();
         }},
        {"boxHeight",
         [visualOf](const QVariantMap& row) {
             return thoughts::bubbleSize(visualOf(row),
                                         !textOf(row, u"content"_s).trimmed().isEmpty())
                 .height();
         }},
    };
}

ThoughtsManagerState::~ThoughtsManagerState() = default;

void ThoughtsManagerState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    m_repository = std::make_unique<NotesRepository>(m_services);
}

void ThoughtsManagerState::setGeolocation(std::unique_ptr<Geolocation> geolocation)
{
    m_geolocation = std::move(geolocation);
}

void ThoughtsManagerState::setPreviewPlayer(std::unique_ptr<PreviewPlayer> player)
{
    m_previewPlayer = std::move(player);
}

void ThoughtsManagerState::setProfileId(const QString& id)
{
    if (id == m_profileId)
        return;
    m_profileId = id;
    if (m_started) {
        // Another account reads the strip now: what the previous one could read goes at once.
        setNotes({});
        _loadNotes();
    } else {
        m_notesModel.recompute();
        setNotes(m_notes);
    }
    Q_EMIT profileChanged();
}

void ThoughtsManagerState::setProfile(const QVariantMap& profile)
{
    if (profile == m_profile)
        return;
    m_profile = profile;
    Q_EMIT profileChanged();
}

QString ThoughtsManagerState::myAvatarUrl() const
{
    // An empty profile_url is kept: it hides the avatar_url.
    for (const auto key : {"profile_url"_L1, "avatar_url"_L1}) {
        const QVariant value = m_profile.value(key);
        if (!isMissing(value))
            return textValue(value);
    }
    return {};
}

QStringList ThoughtsManagerState::myIds() const
{
    QStringList ids;
    const QString profile = m_profileId.trimmed().toLower();
    if (!profile.isEmpty())
        ids.append(profile);
    const QString session = m_repository->sessionUserId().trimmed().toLower();
    if (!session.isEmpty() && !ids.contains(session))
        ids.append(session);
    return ids;
}

QString ThoughtsManagerState::giphyHost() const
{
    return m_services.setting(settings::GiphyMediaHost);
}

void ThoughtsManagerState::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    Q_EMIT expandedChanged();
}

void ThoughtsManagerState::start()
{
    if (m_started)
        return;
    m_started = true;
    _loadNotes();
    QTimer::singleShot(ShowDelayMs, this, [this] {
        m_shown = true;
        Q_EMIT shownChanged();
    });
}

void ThoughtsManagerState::reload()
{
    _loadNotes();
}

void ThoughtsManagerState::setNotes(QVariantList notes)
{
    m_notes = std::move(notes);
    // The own newest note first, the user's older ones nowhere, then everyone else's.
    const QStringList mine = myIds();
    QVariantList rows;
    bool ownPlaced = false;
    for (const QVariant& note : std::as_const(m_notes)) {
        const bool own = mine.contains(lowerId(note.toMap().value(u"user_id"_s)));
        if (!own) {
            rows.append(note);
        } else if (!ownPlaced) {
            rows.prepend(note);
            ownPlaced = true;
        }
    }
    m_notesModel.setRows(rows);
}

QCoro::Task<void> ThoughtsManagerState::_loadNotes()
{
    // The program runs without a backend when it has no environment file: nothing to load.
    if (!m_repository->hasBackend())
        co_return;
    QPointer<ThoughtsManagerState> self(this);
    // Only the latest load is shown: an earlier one may answer for another account.
    const quint64 load = ++m_loads;
    if (const bool lacks = lacksSession(m_services.backend()); lacks != m_needsSignIn) {
        m_needsSignIn = lacks;
        Q_EMIT needsSignInChanged();
    }
    if (m_needsSignIn) {
        setNotes({});
        Q_EMIT notesLoaded();
        co_return;
    }
    const auto current = [&] { return self && load == m_loads; };
    const QString since = isoUtc(m_services.now().addSecs(-WindowSeconds));
    const auto answer = co_await m_repository->notesSince(since);
    if (!current())
        co_return;
    if (!answer.ok()) {
        qCWarning(lcBackend).noquote()
            << Tag + u"notes load failed: "_s + answer.error().toString();
        co_return;
    }
    const QVariantList rows = answer.value();
    QStringList authors;
    QStringList ids;
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        const QVariant id = row.value(u"id"_s);
        const QVariant author = row.value(u"user_id"_s);
        if (id.typeId() != QMetaType::QString || author.typeId() != QMetaType::QString)
            co_return;
        ids.append(id.toString());
        if (!authors.contains(author.toString()))
            authors.append(author.toString());
    }
    QHash<QString, QVariantMap> profiles;
    QHash<QString, QVariantMap> media;
    if (!rows.isEmpty()) {
        if (supabase::Client* client = m_services.backend()) {
            const auto found = co_await AccountSession::of(client)->profiles(authors);
            if (!current())
                co_return;
            if (found.ok()) {
                for (const QVariant& profile : found.value())
                    profiles.insert(textOf(profile.toMap(), u"id"_s), profile.toMap());
            }
        }
        const QVariantList mediaRows = co_await m_repository->mediaRows(ids);
        if (!current())
            co_return;
        media = thoughts::chooseMediaRows(mediaRows, giphyHost());
    }
    setNotes(thoughts::hydrate(rows, profiles, media, giphyHost()));
    Q_EMIT notesLoaded();
}

QVariantMap ThoughtsManagerState::viewerFor(const QString& noteId) const
{
    for (const QVariant& value : m_notes) {
        const QVariantMap note = value.toMap();
        if (textOf(note, u"id"_s) != noteId)
            continue;
        const bool own = myIds().contains(lowerId(note.value(u"user_id"_s)));
        const QString type = thoughts::noteMediaType(note, giphyHost());
        const QString url = thoughts::noteVisualUrl(note, giphyHost());
        const bool visual = !url.isEmpty() && thoughts::isVisualMedia(type, url, giphyHost());
        const QString username = textOf(note, u"username"_s);
        return {
            {u"name"_s, own ? u"You"_s : (username.isEmpty() ? u"User"_s : username)},
            {u"own"_s, own},
            {u"age"_s, thoughts::ageLabel(note.value(u"created_at"_s), m_services.now())},
            {u"content"_s, textOf(note, u"content"_s).trimmed()},
            {u"visual"_s, visual},
            {u"visualUrl"_s, url},
            {u"sticker"_s, type == "sticker"_L1},
            {u"typeWord"_s, type == "gif"_L1       ? u"GIF"_s
                            : type == "sticker"_L1 ? u"Sticker"_s
                                                   : u"Photo"_s},
            {u"location"_s, textOf(note, u"location_label"_s)},
            {u"emoji"_s, textOf(note, u"emoji"_s)},
            {u"avatar"_s, textOf(note, u"profile_url"_s)},
        };
    }
    return {};
}

void ThoughtsManagerState::deleteNote(const QString& noteId)
{
    _deleteNote(noteId);
}

QCoro::Task<void> ThoughtsManagerState::_deleteNote(QString noteId)
{
    QPointer<ThoughtsManagerState> self(this);
    QVariantMap note;
    for (const QVariant& value : std::as_const(m_notes)) {
        if (textOf(value.toMap(), u"id"_s) == noteId)
            note = value.toMap();
    }
    if (noteId.isEmpty() || !myIds().contains(lowerId(note.value(u"user_id"_s))))
        co_return;
    const auto removed = co_await m_repository->deleteNote(noteId);
    if (!self)
        co_return;
    if (!removed.ok()) {
        qCWarning(lcBackend).noquote() << Tag + u"delete failed: "_s + removed.error().toString();
        co_return;
    }
    QVariantList rest;
    for (const QVariant& value : std::as_const(m_notes)) {
        if (textOf(value.toMap(), u"id"_s) != noteId)
            rest.append(value);
    }
    setNotes(rest);
}

// --- The pending note ----------------------------------------------------------------------

void ThoughtsManagerState::setNoteText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT pendingChanged();
}

QVariant ThoughtsManagerState::locationLat() const
{
    return m_locationLat ? QVariant(*m_locationLat) : QVariant();
}

QVariant ThoughtsManagerState::locationLng() const
{
    return m_locationLng ? QVariant(*m_locationLng) : QVariant();
}

bool ThoughtsManagerState::previewIsSong() const
{
    return !m_song.isEmpty() && !thoughts::songLine(m_song).isEmpty();
}

QString ThoughtsManagerState::previewText() const
{
    if (!m_song.isEmpty()) {
        const QString line = thoughts::songLine(m_song);
        return line.isEmpty() ? u"What's new?"_s : line;
    }
    const QString text = m_text.trimmed();
    return text.isEmpty() ? u"What's new?"_s : text;
}

void ThoughtsManagerState::resetComposer()
{
    // The emoji's tilt stays: a later share still carries it.
    m_text.clear();
    m_song.clear();
    m_emoji.clear();
    m_mediaUrl.clear();
    m_mediaPreviewUrl.clear();
    m_mediaKind.clear();
    m_mediaProvider.clear();
    m_mediaMetadata.clear();
    m_locationLat.reset();
    m_locationLng.reset();
    m_locationLabel.clear();
    Q_EMIT pendingChanged();
}

QStringList ThoughtsManagerState::emojiSet()
{
    return {
        u"😀"_s,
        u"😂"_s,
        u"🥹"_s,
        u"😍"_s,
        u"😎"_s,
        u"🥳"_s,
        u"😱"_s,
        u"😴"_s,
        u"🤔"_s,
        u"🫡"_s,
        u"🥰"_s,
        u"😤"_s,
        u"😭"_s,
        u"😡"_s,
        u"🤯"_s,
        u"🤩"_s,
        u"😏"_s,
        u"🤗"_s,
        u"😶"_s,
        u"🙃"_s,
        u"🔥"_s,
        u"💯"_s,
        u"✨"_s,
        u"🎉"_s,
        u"💀"_s,
        u"👀"_s,
        u"🙌"_s,
        u"💪"_s,
        u"🤞"_s,
        u"👆"_s,
        u"\u2764\uFE0F"_s,
        u"💙"_s,
        u"💚"_s,
        u"💜"_s,
        u"🖤"_s,
        u"🩵"_s,
        u"🫶"_s,
        u"💔"_s,
        u"💝"_s,
        u"💫"_s,
        u"🌙"_s,
        u"⭐"_s,
        u"🌈"_s,
        u"🎵"_s,
        u"🎸"_s,
        u"🍕"_s,
        u"🍦"_s,
        u"🎮"_s,
        u"🏆"_s,
        u"🚀"_s,
    };
}

void ThoughtsManagerState::chooseEmoji(const QString& emoji)
{
    if (emoji.isEmpty()) {
        m_emoji.clear();
    } else {
        // A second tap on the marked emoji takes it off; every tap tilts anew.
        m_emoji = emoji == m_emoji ? QString() : emoji;
        m_emojiRotation = (QRandomGenerator::global()->generateDouble() - 0.5) * 0.6;
    }
    Q_EMIT pendingChanged();
}

void ThoughtsManagerState::clearMedia()
{
    m_mediaUrl.clear();
    m_mediaPreviewUrl.clear();
    m_mediaKind.clear();
    m_mediaProvider.clear();
    m_mediaMetadata.clear();
    Q_EMIT pendingChanged();
}

// --- GIFs and stickers ---------------------------------------------------------------------

void ThoughtsManagerState::openGiphy()
{
    setGiphyMode(false, QString());
}

void ThoughtsManagerState::setGiphyMode(bool stickers, const QString& text)
{
    m_giphyStickers = stickers;
    Q_EMIT giphyChanged();
    searchGiphy(text);
}

void ThoughtsManagerState::searchGiphy(const QString& text)
{
    // The panel's own key and the "g" rating.
    m_giphy.search(GiphyService(m_services.setting(settings::GiphyThoughtsApiKey),
                                m_services.setting(settings::GiphyApiHost), u"g"_s),
                   text, m_giphyStickers);
}

void ThoughtsManagerState::chooseGiphy(int row)
{
    const QVariantMap item = m_giphy.item(row);
    if (item.isEmpty())
        return;
    m_mediaUrl = textOf(item, u"url"_s);
    m_mediaPreviewUrl = textOf(item, u"preview_url"_s);
    m_mediaKind = textOf(item, u"type"_s) == "sticker"_L1 ? u"sticker"_s : u"gif"_s;
    m_mediaProvider = u"giphy"_s;
    m_mediaMetadata = {{u"giphy_id"_s, item.value(u"id"_s)}};
    Q_EMIT pendingChanged();
}

// --- Songs ---------------------------------------------------------------------------------

void ThoughtsManagerState::openMusic()
{
    _searchSongs(QString());
}

void ThoughtsManagerState::searchSongs(const QString& text)
{
    _searchSongs(text);
}

QCoro::Task<void> ThoughtsManagerState::_searchSongs(QString text)
{
    return m_songs.show(songsFor(ItunesService::hostOf(m_services), text));
}

void ThoughtsManagerState::togglePreview(int row)
{
    const QVariantMap song = m_songs.item(row);
    const QString url = textOf(song, u"preview_url"_s);
    if (url.isEmpty())
        return;
    if (!m_previewPlayer)
        m_previewPlayer = std::make_unique<MediaPreviewPlayer>();
    const QString id = textOf(song, u"id"_s);
    if (!m_previewingSongId.isEmpty() && id == m_previewingSongId) {
        m_previewPlayer->pause();
        m_previewingSongId.clear();
    } else {
        // A new source stops the preview that played; the row is marked once its own preview
        // plays, and a preview that cannot play marks nothing.
        m_previewingSongId.clear();
        QPointer<ThoughtsManagerState> self(this);
        m_previewPlayer->playFromStart(QUrl(url), [self, id](bool started) {
            if (!self || !started)
                return;
            self->m_previewingSongId = id;
            self->m_songs.results()->recompute();
        });
    }
    m_songs.results()->recompute();
}

void ThoughtsManagerState::closeMusic()
{
    if (m_previewPlayer)
        m_previewPlayer->pause();
    m_previewingSongId.clear();
    m_songs.results()->recompute();
}

void ThoughtsManagerState::chooseSong(int row)
{
    const QVariantMap song = m_songs.item(row);
    if (song.isEmpty())
        return;
    m_song = song;
    Q_EMIT pendingChanged();
}

// --- Photo and location --------------------------------------------------------------------

void ThoughtsManagerState::setUploadingPhoto(bool busy)
{
    if (busy == m_uploadingPhoto)
        return;
    m_uploadingPhoto = busy;
    Q_EMIT busyChanged();
}

void ThoughtsManagerState::pickPhoto()
{
    _pickNotePhoto();
}

QCoro::Task<void> ThoughtsManagerState::_pickNotePhoto()
{
    if (m_uploadingPhoto)
        co_return;
    QPointer<ThoughtsManagerState> self(this);
    const ImagePicker::Pick pick = co_await m_imagePicker.pickImage();
    if (!self)
        co_return;
    const auto failed = [this] { Q_EMIT snack(u"Could not attach that photo."_s); };
    if (!pick.error.isEmpty()) {
        failed();
        co_return;
    }
    if (pick.path.isEmpty())
        co_return;
    const QFileInfo info(pick.path);
    if (info.size() > MaxPhotoBytes) {
        Q_EMIT snack(u"Photo is too large (max 25 MB)."_s);
        co_return;
    }
    // The stored name and type come from the file itself, never from what the name claims.
    const std::optional<QString> extension = thoughts::photoExtension(info.fileName());
    QFile file(pick.path);
    if (!extension || !file.open(QIODevice::ReadOnly)) {
        failed();
        co_return;
    }
    const QByteArray bytes = file.readAll();
    const QString mime = QMimeDatabase().mimeTypeForData(bytes).name();
    static const QStringList Accepted = {u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s,
                                         u"image/gif"_s};
    if (!Accepted.contains(mime)) {
        failed();
        co_return;
    }
    setUploadingPhoto(true);
    const QStringList ids = myIds();
    const QString path = thoughts::photoPath(ids.isEmpty() ? QString() : ids.first(),
                                             m_services.now().toMSecsSinceEpoch(), *extension);
    StorageRepository storage(m_services);
    supabase::FileOptions options;
    options.contentType = mime;
    options.cacheControl = u"3600"_s;
    options.upsert = true;
    const QString bucket = QString::fromLatin1(buckets::NoteMedia);
    const auto uploaded = co_await storage.upload(bucket, path, bytes, options);
    if (!self)
        co_return;
    const QString url = uploaded.ok() ? storage.publicUrl(bucket, path) : QString();
    if (url.isEmpty()) {
        if (!uploaded.ok())
            qCWarning(lcBackend).noquote()
                << Tag + u"photo upload failed: "_s + uploaded.error().toString();
        failed();
        setUploadingPhoto(false);
        co_return;
    }
    m_mediaUrl = url;
    m_mediaPreviewUrl = url;
    m_mediaKind = u"image"_s;
    m_mediaProvider = u"supabase"_s;
    Q_EMIT pendingChanged();
    setUploadingPhoto(false);
}

void ThoughtsManagerState::setLocation()
{
    _setNoteLocation();
}

QCoro::Task<void> ThoughtsManagerState::_setNoteLocation()
{
    QPointer<ThoughtsManagerState> self(this);
    Geolocation* geolocation = m_geolocation.get();
    const auto couldNot = [this] { Q_EMIT snack(u"Could not get your current location."_s); };
    const auto enabled = co_await geolocation->servicesEnabled();
    if (!self)
        co_return;
    if (!std::holds_alternative<bool>(enabled)) {
        couldNot();
        co_return;
    }
    if (!std::get<bool>(enabled)) {
        Q_EMIT snack(u"Turn on device location first."_s);
        co_return;
    }
    auto permission = co_await geolocation->checkPermission();
    if (!self)
        co_return;
    if (std::holds_alternative<Geolocation::Permission>(permission) &&
        std::get<Geolocation::Permission>(permission) == Geolocation::Permission::Denied) {
        permission = co_await geolocation->requestPermission();
        if (!self)
            co_return;
    }
    if (!std::holds_alternative<Geolocation::Permission>(permission)) {
        couldNot();
        co_return;
    }
    if (std::get<Geolocation::Permission>(permission) != Geolocation::Permission::Granted) {
        Q_EMIT snack(u"Location permission is needed for this note."_s);
        co_return;
    }
    const auto position = co_await geolocation->currentPosition();
    if (!self)
        co_return;
    if (const auto* error = std::get_if<QString>(&position)) {
        qCWarning(lcLocation).noquote() << Tag + u"no position: "_s + *error;
        couldNot();
        co_return;
    }
    const GeoPosition at = std::get<GeoPosition>(position);
    m_locationLat = at.latitude;
    m_locationLng = at.longitude;
    m_locationLabel = thoughts::locationLabel(at.latitude, at.longitude);
    Q_EMIT pendingChanged();
    Q_EMIT snack(u"Location added."_s);
}

// --- Sharing -------------------------------------------------------------------------------

void ThoughtsManagerState::share()
{
    _shareNote();
}

QCoro::Task<void> ThoughtsManagerState::_shareNote()
{
    // One share at a time: a second tap while one runs would store the note twice.
    if (m_sharing)
        co_return;
    const QString userId = m_repository->sessionUserId();
    if (userId.isEmpty())
        co_return;
    QPointer<ThoughtsManagerState> self(this);
    m_sharing = true;
    Q_EMIT busyChanged();
    const auto finish = [this] {
        m_sharing = false;
        Q_EMIT busyChanged();
    };

    const QString mediaUrl = m_mediaUrl.trimmed();
    const QString kind = thoughts::mediaKind(m_mediaKind, mediaUrl, giphyHost());
    const bool hasLocation = m_locationLat.has_value();
    const QString content = thoughts::noteContent(m_text, m_song, hasLocation, mediaUrl, kind);
    const QString preview = m_mediaPreviewUrl.isEmpty() ? mediaUrl : m_mediaPreviewUrl;
    const QString expiresAt = isoUtc(m_services.now().addSecs(WindowSeconds));
    NewNote note;
    note.userId = userId;
    note.content = content;
    note.emoji = m_emoji;
    note.emojiRotationDegrees = thoughts::rotationDegrees(m_emojiRotation);
    note.noteType = thoughts::noteType(kind, !m_song.isEmpty(), hasLocation);
    note.latitude = m_locationLat;
    note.longitude = m_locationLng;
    note.locationLabel = m_locationLabel;
    note.mediaUrl = mediaUrl;
    note.mediaPreviewUrl = mediaUrl.isEmpty() ? QString() : preview;
    note.mediaType = kind;
    note.expiresAt = expiresAt;

    auto inserted = co_await m_repository->insertNote(note);
    if (!self)
        co_return;
    if (!inserted.ok()) {
        // The answer may have been lost after the row was stored: look before inserting again.
        const auto stored = co_await m_repository->findNote(userId, expiresAt, content);
        if (!self)
            co_return;
        if (stored.ok() && stored.value())
            inserted = stored;
        else
            inserted = co_await m_repository->insertNote(note);
        if (!self)
            co_return;
    }
    const QVariant id =
        inserted.ok() && inserted.value() ? inserted.value()->value(u"id"_s) : QVariant();
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty()) {
        const QString error =
            inserted.ok() ? u"the note came back without an id"_s : inserted.error().message;
        Q_EMIT snack(u"Failed to share: "_s + error);
        finish();
        co_return;
    }
    if (!mediaUrl.isEmpty() && !kind.isEmpty()) {
        NewNoteMedia media;
        media.noteId = id.toString();
        media.mediaType = kind;
        media.mediaUrl = mediaUrl;
        media.previewUrl = preview.trimmed();
        media.provider = m_mediaProvider;
        media.metadata = m_mediaMetadata;
        co_await m_repository->insertMedia(media);
        if (!self)
            co_return;
    }
    finish();
    Q_EMIT shared();
    Q_EMIT snack(u"Shared with followers"_s);
    resetComposer();
    _loadNotes();
}

} // namespace korvantis
