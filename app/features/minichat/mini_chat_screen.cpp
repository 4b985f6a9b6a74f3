#include "features/minichat/mini_chat_screen.h"

#include "features/chat/composer/composer_drafts.h"
#include "features/minichat/mini_chat_rules.h"
#include "platform/app_config.h"
#include "utils/giphy_service.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QCameraDevice>
#include <QDir>
#include <QMediaDevices>
#include <QSet>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QVariant nullIfEmpty(const QVariant& value)
{
    return textValue(value).isEmpty() ? QVariant() : value;
}

QList<QVariantMap> listOf(const QVariantList& rows)
{
    QList<QVariantMap> list;
    list.reserve(rows.size());
    for (const QVariant& row : rows)
        list.append(row.toMap());
    return list;
}

} // namespace

MiniChatScreenState::MiniChatScreenState(QObject* parent)
    : MiniChatScreenState(ServicesContext(), parent)
{
}

MiniChatScreenState::MiniChatScreenState(ServicesContext services, QObject* parent)
    : ServicesUser(parent), m_services(services), m_repository(std::move(services)),
      m_typing({}, {[this] { return m_profileId; }, {}, {}, {}},
               {.ignoreBlankText = true,
                .stampTime = false,
                .onlyUser = [this] { return m_otherUserId; },
                .expiry = PeerTypingTimeout,
                .idle = OwnTypingTimeout,
                // Half the peer's expiry: a person typing on stays shown.
                .resendOn = PeerTypingTimeout / 2})
{
    m_reloadTimer.setInterval(ReloadInterval);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] { _loadMessages(); });

    connect(&m_typing, &chat::TypingIndicator::typingChanged, this, [this] {
        const bool typing = !m_typing.typingUserIds().isEmpty();
        if (m_closed || typing == m_otherTyping)
            return;
        m_otherTyping = typing;
        Q_EMIT peerChanged();
    });

    m_presenceTimer.setInterval(PresenceInterval);
    connect(&m_presenceTimer, &QTimer::timeout, this, [this] { sendPresence(true); });

    m_otherActiveTimer.setSingleShot(true);
    m_otherActiveTimer.setInterval(PeerActiveTimeout);
    connect(&m_otherActiveTimer, &QTimer::timeout, this, [this] { setOtherActive(false); });
}

MiniChatScreenState::~MiniChatScreenState()
{
    close();
}

void MiniChatScreenState::setProfileId(const QString& id)
{
    if (m_profileId == id)
        return;
    m_profileId = id;
    Q_EMIT inputsChanged();
}

void MiniChatScreenState::setOtherUserId(const QString& id)
{
    if (m_otherUserId == id)
        return;
    m_otherUserId = id;
    Q_EMIT inputsChanged();
}

void MiniChatScreenState::setInitialChatId(const QVariant& id)
{
    m_initialChatId = nullIfEmpty(id);
    Q_EMIT inputsChanged();
}

QString MiniChatScreenState::statusText() const
{
    return minichat::statusText(m_otherTyping, m_otherActive);
}

void MiniChatScreenState::setTimings(const Timings& timings)
{
    m_reloadTimer.setInterval(timings.reload);
    m_typing.setTimes(timings.ownTyping, timings.peerTyping);
    m_presenceTimer.setInterval(timings.presence);
    m_otherActiveTimer.setInterval(timings.peerActive);
}

// --- Opening and closing ------------------------------------------------------------------------

bool MiniChatScreenState::cameraAvailable()
{
    // Asked once: the list of video inputs does not touch the audio devices. Asking starts the
    // media framework, which keeps some megabytes for the rest of the run, so a host without a
    // video device has nothing to ask.
    static const bool available = [] {
#ifdef Q_OS_LINUX
        if (QDir(u"/dev"_s, u"video*"_s, QDir::NoSort, QDir::System).isEmpty())
            return false;
#endif
        return !QMediaDevices::videoInputs().isEmpty();
    }();
    return available;
}

void MiniChatScreenState::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    connectSends();
    m_chatId = textValue(m_initialChatId);
    if (!m_chatId.isEmpty())
        Q_EMIT chatIdChanged();
    _bootstrap();
}

QCoro::Task<void> MiniChatScreenState::_bootstrap()
{
    if (!m_services.backend()) {
        // The program runs unconfigured: there is nothing to open.
        qCDebug(lcBackend) << "[MiniChat] no backend client";
        setLoading(false);
        co_return;
    }
    QPointer<MiniChatScreenState> self(this);
    // A copy: the calls may resume after the sheet, and this state, went away.
    MiniChatRepository repository = m_repository;
    QString failure;
    if (m_chatId.isEmpty()) {
        const auto chat = co_await repository.findOrCreateChat(m_profileId, m_otherUserId);
        if (!self || m_closed)
            co_return;
        if (chat.ok()) {
            m_chatId = chat.value();
            Q_EMIT chatIdChanged();
        } else {
            failure = chat.error().toString();
        }
    }
    if (failure.isEmpty()) {
        const auto rows = co_await repository.latestMessages(m_chatId);
        if (!self || m_closed)
            co_return;
        if (rows.ok()) {
            apply(
                chat::replaceTimeline(std::move(m_rows), withUnsent(listOf(rows.value())), clock()),
                ToEnd::Go);
            updateSending();
            _markChatRead();
            subscribe();
            m_reloadTimer.start();
        } else {
            failure = rows.error().toString();
        }
    }
    if (!failure.isEmpty()) {
        qCWarning(lcBackend).noquote() << "[MiniChat] bootstrap failed:" << failure;
        Q_EMIT snackRequested(u"Could not open mini chat. Please try again."_s);
    }
    setLoading(false);
}

void MiniChatScreenState::close()
{
    if (m_closed)
        return;
    m_closed = true;
    sendPresence(false);
    m_channel.close();
    m_reloadTimer.stop();
    m_typing.close();
    m_presenceTimer.stop();
    m_otherActiveTimer.stop();
    m_gifs.clear();
}

// --- The list
// -------------------------------------------------------------------------------------

QCoro::Task<void> MiniChatScreenState::_loadMessages(bool scroll)
{
    if (m_chatId.isEmpty() || m_closed)
        co_return;
    QPointer<MiniChatScreenState> self(this);
    MiniChatRepository repository = m_repository;
    const auto rows = co_await repository.latestMessages(m_chatId);
    if (!self || m_closed)
        co_return;
    if (!rows.ok()) {
        qCWarning(lcBackend).noquote() << "[MiniChat] reload failed:" << rows.error().toString();
        co_return;
    }
    apply(chat::replaceTimeline(std::move(m_rows), withUnsent(listOf(rows.value())), clock()),
          scroll ? ToEnd::Follow : ToEnd::Stay);
}

QList<QVariantMap> MiniChatScreenState::withUnsent(QList<QVariantMap> rows)
{
    if (!m_sends)
        return rows;
    QSet<QString> stored;
    for (const QVariantMap& row : std::as_const(rows))
        stored.insert(textOf(row, u"id"_s));
    m_sends->forgetStored(m_profileId, m_chatId, stored);
    for (const QVariantMap& copy : m_sends->copies(m_profileId, m_chatId)) {
        if (!stored.contains(textOf(copy, u"id"_s)))
            rows.append(copy);
    }
    return rows;
}

QCoro::Task<void> MiniChatScreenState::_markChatRead()
{
    if (m_chatId.isEmpty())
        co_return;
    // A read mark that fails is left for the next message.
    MiniChatRepository repository = m_repository;
    const auto done = co_await repository.markRead(m_chatId, m_profileId);
    if (!done.ok())
        qCDebug(lcBackend).noquote() << "[MiniChat] read mark failed:" << done.error().toString();
}

void MiniChatScreenState::_upsertMessage(const QVariantMap& row, ToEnd toEnd)
{
    if (m_closed)
        return;
    apply(chat::appendOrReplaceMessage(std::move(m_rows), row, {}, clock()), toEnd);
}

void MiniChatScreenState::_removeMessage(const QString& id)
{
    if (m_closed || id.isEmpty())
        return;
    apply(chat::removeMessageById(std::move(m_rows), id), ToEnd::Stay);
}

QVariantList MiniChatScreenState::rows() const
{
    QVariantList rows;
    rows.reserve(m_rows.size());
    for (const chat::TimelineEntry& entry : m_rows.entries())
        rows.append(entry.row);
    return rows;
}

chat::ChatClock MiniChatScreenState::clock() const
{
    const QDateTime now = m_services.now();
    return {now.toMSecsSinceEpoch(), now.toLocalTime().offsetFromUtc()};
}

void MiniChatScreenState::apply(chat::MergeResult result, ToEnd toEnd)
{
    m_rows = std::move(result.rows);
    m_model.applyEdits(result.edits);
    if (toEnd != ToEnd::Stay)
        Q_EMIT scrollToEndRequested(toEnd == ToEnd::Go);
}

void MiniChatScreenState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void MiniChatScreenState::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

// --- Sending
// --------------------------------------------------------------------------------------

bool MiniChatScreenState::sendText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_closed)
        return false;
    if (m_chatId.isEmpty()) {
        // Keep the text: the user can send it once the chat is open.
        Q_EMIT snackRequested(u"The chat is not ready yet. Please try again."_s);
        return false;
    }
    _sendMessage({.text = trimmed, .type = u"text"_s});
    return true;
}

void MiniChatScreenState::sendGif(const QString& url, bool sticker)
{
    if (url.isEmpty())
        return;
    _sendMessage({.text = sticker ? u"Sticker"_s : u"GIF"_s,
                  .type = sticker ? u"sticker"_s : u"gif"_s,
                  .mediaUrl = url,
                  .metadata = {{u"provider"_s, u"giphy"_s}}});
}

void MiniChatScreenState::sendFile(const QUrl& file, const QString& kind)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty() || m_closed)
        return;
    const bool audio = kind == u"audio"_s;
    if (audio && !minichat::isAudioFile(path)) {
        Q_EMIT snackRequested(u"Mini chat supports audio, not videos."_s);
        return;
    }
    // Uploaded by the send, from this path again when a retry finds it not uploaded.
    _sendMessage({.text = audio ? u"Audio"_s : u"Photo"_s,
                  .type = audio ? u"audio"_s : u"photo"_s,
                  .localFile = path});
}

void MiniChatScreenState::searchGifs(const QString& query, bool stickers)
{
    if (m_closed)
        return;
    m_gifs.search(GiphyService(m_services.setting(settings::GiphyApiKey),
                               m_services.setting(settings::GiphyApiHost)),
                  query, stickers);
}

void MiniChatScreenState::sendMusic(const QVariantMap& song)
{
    const QString title =
        song.contains(u"title"_s) ? textOf(song, u"title"_s).trimmed() : u"Music"_s;
    const QString artist = textOf(song, u"artist"_s).trimmed();
    const QString preview = textOf(song, u"preview_url"_s).trimmed();
    const QVariantMap metadata{{u"id"_s, textOf(song, u"id"_s).trimmed()},
                               {u"title"_s, title},
                               {u"artist"_s, artist},
                               {u"cover"_s, textOf(song, u"cover"_s).trimmed()},
                               {u"preview_url"_s, preview},
                               {u"provider"_s, u"itunes"_s}};
    _sendMessage({.text = artist.isEmpty() ? title : title + u" by "_s + artist,
                  .type = u"music"_s,
                  .mediaUrl = preview,
                  .metadata = metadata});
}

QString MiniChatScreenState::_sendMessage(minichat::MiniSend send)
{
    if (m_chatId.isEmpty() || m_closed || !m_sends)
        return {};
    send.accountId = m_profileId;
    send.chatId = m_chatId;
    send.receiverId = m_otherUserId;
    // The copy shows through the store's pending signal before anything goes out.
    return m_sends->start(m_services, std::move(send), m_services.now());
}

void MiniChatScreenState::retryUnsent(const QString& id)
{
    if (m_closed || !m_sends)
        return;
    if (m_sends->retry(m_services, m_profileId, id, m_services.now()) ==
        minichat::MiniChatSends::Retry::FileGone)
        Q_EMIT snackRequested(u"The file of that message is no longer on this computer. Delete "
                              "the message and choose the file again."_s);
}

void MiniChatScreenState::deleteUnsent(const QString& id)
{
    if (!m_closed && m_sends && m_sends->remove(m_profileId, id))
        _removeMessage(id);
}

void MiniChatScreenState::connectSends()
{
    m_sends = minichat::MiniChatSends::of(m_services);
    if (!m_sends)
        return;
    connect(m_sends, &minichat::MiniChatSends::pending, this,
            [this](const QString& accountId, const QString& chatId, const QVariantMap& copy) {
                if (isOwn(accountId, chatId))
                    _upsertMessage(copy, ToEnd::Go);
            });
    connect(m_sends, &minichat::MiniChatSends::stored, this,
            [this](const QString& accountId, const QString& chatId, const QString&,
                   const QVariantMap& row) {
                if (isOwn(accountId, chatId))
                    _upsertMessage(row);
            });
    connect(m_sends, &minichat::MiniChatSends::failed, this,
            [this](const QString& accountId, const QString& chatId, const QVariantMap& copy,
                   const QString& reason) {
                if (!isOwn(accountId, chatId))
                    return;
                // The copy stays with what it holds, whatever the composer holds by now.
                _upsertMessage(copy, ToEnd::Stay);
                Q_EMIT snackRequested(reason);
            });
    connect(m_sends, &minichat::MiniChatSends::runningChanged, this,
            &MiniChatScreenState::updateSending);
}

bool MiniChatScreenState::isOwn(const QString& accountId, const QString& chatId) const
{
    return !m_closed && !m_chatId.isEmpty() && accountId == m_profileId && chatId == m_chatId;
}

void MiniChatScreenState::updateSending()
{
    setSending(!m_closed && m_sends && !m_chatId.isEmpty() &&
               m_sends->running(m_profileId, m_chatId) > 0);
}

// --- Live
// -----------------------------------------------------------------------------------------

void MiniChatScreenState::subscribe()
{
    if (m_chatId.isEmpty() || !m_repository.hasBackend())
        return;
    m_channel.close();
    m_presenceTimer.stop();
    QPointer<MiniChatScreenState> self(this);
    LiveChannel channel =
        m_repository.openChatChannel(m_chatId, [self](const supabase::ChangeEvent& event) {
            if (self)
                self->_handleChange(event.eventType, event.newRecord.toVariantMap(),
                                    event.oldRecord.toVariantMap());
        });
    if (!channel)
        return;
    m_typing.attach(channel.get());
    channel->onBroadcast(MiniChatRepository::presenceEvent(), [self](const QJsonObject& message) {
        if (self)
            self->_handleRealtimePresence(message.toVariantMap());
    });
    channel->subscribe([self](supabase::ChannelStatus status, const QString& error) {
        qCInfo(lcBackend).noquote()
            << u"[MiniChat] realtime status="_s + supabase::statusName(status)
            << u"error="_s + error;
        if (!self || self->m_closed || status != supabase::ChannelStatus::Subscribed)
            return;
        // Each join, the first and every one after a reconnection, catches up on missed rows.
        self->_loadMessages(true);
        self->sendPresence(true);
        self->m_presenceTimer.start();
    });
    m_channel = std::move(channel);
}

void MiniChatScreenState::_handleChange(const QString& event, const QVariantMap& newRow,
                                        const QVariantMap& oldRow)
{
    if (m_closed)
        return;
    if (event == u"INSERT"_s) {
        // A row stored already removed never shows (the reload's select leaves it out too).
        if (minichat::isRemoved(newRow))
            return;
        _upsertMessage(newRow);
        if (textOf(newRow, u"receiver_id"_s) == m_profileId)
            _markChatRead();
    } else if (event == u"UPDATE"_s) {
        if (minichat::isRemoved(newRow))
            _removeMessage(textOf(newRow, u"id"_s));
        else
            _upsertMessage(newRow, ToEnd::Stay);
    } else if (event == u"DELETE"_s) {
        _removeMessage(textOf(oldRow, u"id"_s));
    }
}

void MiniChatScreenState::sendBroadcast(const QString& event, const QJsonObject& data)
{
    if (!m_channel)
        return;
    QJsonObject message{{u"user_id"_s, m_profileId}};
    for (auto it = data.begin(); it != data.end(); ++it)
        message.insert(it.key(), it.value());
    // The outcome is ignored: the peer's timers make good a lost signal.
    m_channel->sendBroadcast(event, message);
}

void MiniChatScreenState::sendPresence(bool active)
{
    sendBroadcast(MiniChatRepository::presenceEvent(), {{u"active"_s, active}});
}

namespace {

chat::DraftKey miniChatDraftKey(const QString& profileId, const QString& otherUserId)
{
    return {profileId, otherUserId.isEmpty() ? QString() : u"mini:"_s + otherUserId};
}

} // namespace

void MiniChatScreenState::composerChanged(const QString& text)
{
    // The kept draft put back is no typing: each edit is kept, so only an edit differs from it.
    if (m_closed || text == draft())
        return;
    m_typing.composerChanged(text);
    if (chat::ComposerDrafts* drafts = chat::ComposerDrafts::of(m_services))
        drafts->keep(miniChatDraftKey(m_profileId, m_otherUserId), {text, {}});
}

QString MiniChatScreenState::draft() const
{
    const chat::ComposerDrafts* drafts = chat::ComposerDrafts::of(m_services);
    return drafts ? drafts->draft(miniChatDraftKey(m_profileId, m_otherUserId)).text : QString();
}

void MiniChatScreenState::_handleRealtimeTyping(const QVariantMap& message)
{
    if (!m_closed)
        m_typing.handleTyping(QJsonObject::fromVariantMap(message));
}

void MiniChatScreenState::_handleRealtimePresence(const QVariantMap& message)
{
    const QVariantMap data = minichat::broadcastData(message);
    if (m_closed || textOf(data, u"user_id"_s) != m_otherUserId)
        return;
    const bool active = minichat::peerActive(data);
    m_otherActiveTimer.stop();
    if (active)
        m_otherActiveTimer.start();
    setOtherActive(active);
}

void MiniChatScreenState::setOtherActive(bool active)
{
    if (m_closed || m_otherActive == active)
        return;
    m_otherActive = active;
    Q_EMIT peerChanged();
}

void MiniChatScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    m_repository = MiniChatRepository(m_services);
}

} // namespace korvantis
