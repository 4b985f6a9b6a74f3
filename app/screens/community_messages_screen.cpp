/*
 * Runs one community's chat: it builds the helpers for timeline, senders, permission, composer,
 * realtime and typing, and wires them together with signals. start() builds them once and begins
 * the loading; close() shuts them down for good, so a closed screen cannot be started again. A
 * sent message goes from the composer into the timeline as a pending copy, then into a realtime
 * broadcast and to storage through the shared MessageSender. Its textStored or textFailed later
 * settles that copy, matched through the pending sends kept by local id.
 */
#include "screens/community_messages_screen.h"

#include "screens/chat/chat_logging.h"
#include "screens/chat/chat_realtime.h"
#include "screens/chat/chat_repository.h"
#include "screens/chat/chat_rows.h"
#include "screens/chat/chat_sound_players.h"
#include "screens/chat/chat_timeline.h"
#include "screens/chat/composer_state.h"
#include "screens/chat/drop_onboarding.h"
#include "screens/chat/message_sender.h"
#include "screens/chat/rich_sends.h"
#include "screens/chat/send_permission_loader.h"
#include "screens/chat/sender_directory.h"
#include "screens/chat/typing_indicator.h"
#include "services/auth_service.h"
#include "utils/row_values.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

CommunityMessagesScreenState::CommunityMessagesScreenState(QObject* parent) : QObject(parent)
{
    // Single shot: start() arms it for one further permission check after PermissionRecheckMs, not
    // for a repeating poll.
    m_permissionRecheck.setSingleShot(true);
    m_permissionRecheck.setInterval(PermissionRecheckMs);
}

CommunityMessagesScreenState::~CommunityMessagesScreenState()
{
    // The helpers are child objects, which QObject deletes only after this body, so they are still
    // alive to be closed here. After an earlier explicit close() this call returns at once.
    close();
}

// Call before start(), which hands copies of both to the helpers; a later call would not reach
// them. A null repository is accepted, since start() then makes one from the services.
void CommunityMessagesScreenState::setServices(ServicesContext services,
                                               std::shared_ptr<chat::ChatRepository> repository)
{
    m_services = std::move(services);
    m_repository = std::move(repository);
    m_servicesSet = true;
}

// A profile id that is not blank after trimming wins over the repository's session user. The
// result is empty when neither is known, and sendMessage() then sends nothing.
QString CommunityMessagesScreenState::me() const
{
    const QString given = textValue(m_profileId).trimmed();
    if (!given.isEmpty())
        return given;
    return m_repository ? m_repository->sessionUserId() : QString();
}

chat::ChatTimelineModel* CommunityMessagesScreenState::messages() const
{
    return m_timeline ? m_timeline->model() : nullptr;
}

QString CommunityMessagesScreenState::subtitle() const
{
    const QString slug = textValue(m_communitySlug);
    // A live count below 1 is taken as not known, so m_memberCount stands in: live 0 with
    // m_memberCount 12 shows 12, live 15 shows 15.
    const int live = m_senders ? m_senders->liveMemberCount() : 0;
    const int count = live >= 1 ? live : m_memberCount;
    return (slug.isEmpty() ? u"community"_s : slug) + u" • "_s + chat::compactMembers(count) +
           u" members"_s;
}

void CommunityMessagesScreenState::clearSelection()
{
    // Nothing selected means no signal, so repeated calls cause no needless updates in QML.
    if (!m_selectionMode && m_selectedCount == 0)
        return;
    m_selectionMode = false;
    m_selectedCount = 0;
    Q_EMIT selectionChanged();
}

void CommunityMessagesScreenState::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    // The flag, not the content, decides: an injected context that has no backend is kept and
    // leads to the cache-only path below.
    if (!m_servicesSet)
        m_services = ServicesContext::ofApplication();
    if (!m_repository)
        m_repository = std::make_shared<chat::ChatRepository>(m_services);
    if (!m_tracker)
        m_tracker = &NotificationVisibilityTracker::instance();

    // Passed as a function so that the helpers read the identity at the time of use; a profile id
    // set or a session restored after start() still counts.
    const auto meOf = [this] { return me(); };
    const ServicesContext services = m_services;
    // Creation order matters from here on: later helpers and their lambdas copy the pointers of
    // earlier ones, such as the timeline for realtime, the senders for typing and the permission
    // for onboarding. Moving one above what it uses would hand it a pointer not yet set.
    m_timeline = new chat::ChatTimeline(m_communityId,
                                        {m_repository, services.preferences(), meOf,
                                         [services] {
                                             // Both values are taken at each call, so the offset
                                             // follows a daylight saving change while the chat is
                                             // open. It is in seconds: two hours ahead of UTC
                                             // gives 7200.
                                             return chat::ChatClock{
                                                 services.now().toMSecsSinceEpoch(),
                                                 services.now().toLocalTime().offsetFromUtc()};
                                         }},
                                        this);
    m_senders = new chat::SenderDirectory(m_communityId, m_repository, this);
    m_permission =
        new chat::SendPermissionLoader(m_communityId,
                                       {m_repository, meOf,
                                        [services]() -> QCoro::Task<QString> {
                                            const auto id =
                                                co_await AuthService::getInstallationId(services);
                                            co_return id.ok() ? id.value() : QString();
                                        }},
                                       this);
    m_composer = new chat::ComposerState(m_communityId, m_repository, this);
    m_realtime = new chat::ChatRealtime(m_communityId, {m_repository, m_timeline, meOf}, this);
    m_typing = new chat::TypingIndicator(
        m_communityId,
        {meOf,
         [senders = m_senders](const QString& id) { return senders->displayNameFor(id, {}); },
         [senders = m_senders](const QString& id) { return senders->avatarFor(id); },
         {}},
        this);
    connect(m_composer, &chat::ComposerState::edited, m_typing,
            &chat::TypingIndicator::composerChanged);
    connect(m_senders, &chat::SenderDirectory::profilesChanged, m_typing,
            &chat::TypingIndicator::refreshNames);
    // The sender is one instance for the whole process, so its signals also report texts of other
    // communities. The two handlers therefore check the community and the local id before acting.
    connect(&chat::MessageSender::instance(), &chat::MessageSender::textStored, this,
            &CommunityMessagesScreenState::onTextStored);
    connect(&chat::MessageSender::instance(), &chat::MessageSender::textFailed, this,
            [this](const QString& communityId, const QString& localId) {
                onTextFailed(communityId, localId);
            });
    // Rows shown ask the directory for their senders, and its profilesChanged in turn refreshes
    // the names in the typing indicator.
    connect(m_timeline, &chat::ChatTimeline::rowsShown, m_senders,
            [senders = m_senders](const QList<QVariantMap>& rows) { senders->hydrate(rows); });
    connect(m_senders, &chat::SenderDirectory::factsChanged, this,
            &CommunityMessagesScreenState::subtitleChanged);
    connect(this, &CommunityMessagesScreenState::openerChanged, this,
            &CommunityMessagesScreenState::subtitleChanged);
    connect(&m_permissionRecheck, &QTimer::timeout, m_permission,
            [permission = m_permission] { permission->check(); });
    m_players = new chat::ChatSoundPlayers({}, this);
    connect(m_players, &chat::ChatSoundPlayers::playFailed, this,
            [this](const QString& text) { Q_EMIT snackRequested(text, true); });
    m_sends = new chat::RichSends(
        m_communityId,
        {m_repository, m_timeline, m_composer, m_players, meOf,
         [this] {
             return chat::PushContext{m_communityId, m_communityName, textValue(m_avatarUrl), me()};
         },
         [permission = m_permission] {
             // An autoplay setting not yet loaded, or absent, counts as on; the meme handler below
             // follows the same rule.
             return permission->result().memeAutoplayEnabled.value_or(true);
         },
         [services] { return services.now(); }},
        this);
    connect(m_sends, &chat::RichSends::snackRequested, this,
            &CommunityMessagesScreenState::snackRequested);
    connect(m_realtime, &chat::ChatRealtime::memeArrived, m_players, [this](const QString& source) {
        if (m_permission->result().memeAutoplayEnabled.value_or(true))
            m_players->autoplayMeme(source);
    });
    m_dropOnboarding =
        new chat::DropOnboarding(m_communityId, services.preferences(), m_permission, this);
    // Emitted once every helper exists and before any loading, so bindings that read messages()
    // now get a model instead of null.
    Q_EMIT startedChanged();

    if (!m_repository->hasBackend()) {
        // Running without a backend (it was never configured): what the cache holds, no more.
        qCInfo(lcChat) << "no backend client: the chat shows its cached rows only";
        m_timeline->paintCached();
        return;
    }
    // Remembered so that close() clears the active chat only if this screen set it; the cache-only
    // path above never does.
    m_presenceSet = true;
    // The order matters: presence first, then the reads, then the timeline and its sync.
    m_tracker->setActiveCommunityChat(m_communityId);
    m_senders->preloadMembers();
    m_permission->check();
    m_permissionRecheck.start();
    m_dropOnboarding->check();
    m_senders->loadMemberCount(m_memberCount);
    m_senders->loadVerification();
    m_timeline->paintCached();
    m_timeline->loadFirstPage();
    if (supabase::Client* client = m_services.backend()) {
        m_realtime->subscribe(client->realtime());
        m_typing->subscribe(client->realtime());
    }
    // Stays false until a permission check has completed, and again once the user has left the
    // community.
    m_timeline->startSync([permission = m_permission] {
        return permission->checked() && !permission->hasLeftCommunity();
    });
}

void CommunityMessagesScreenState::close()
{
    if (m_closed)
        return;
    // Set before anything is shut down, so a storage answer that arrives during or after closing
    // leaves the timeline and composer alone.
    m_closed = true;
    // Without a start() the helpers were never created and there is nothing to close.
    if (!m_started)
        return;
    if (m_tracker && m_presenceSet)
        m_tracker->clearActiveCommunityChat(m_communityId);
    // The helpers that use others go first: realtime and sends before the composer and timeline
    // they were given, with permission and senders last. The timer stops before the permission
    // loader closes, so it cannot ask a closed loader for a check.
    m_realtime->close();
    m_typing->close();
    m_players->close();
    m_sends->close();
    m_dropOnboarding->close();
    m_composer->close();
    m_timeline->close();
    m_permissionRecheck.stop();
    m_permission->close();
    m_senders->close();
}

void CommunityMessagesScreenState::sendMessage()
{
    if (!m_started || m_closed)
        return;
    const QString text = m_composer->text().trimmed();
    if (text.isEmpty())
        return;
    // A refusal returns before the composer is cleared, so the draft stays for another try.
    if (!m_permission->canSendMessages()) {
        Q_EMIT snackRequested(m_permission->result().isMutedByAdmin
                                  ? u"You are muted by an admin."_s
                                  : u"Messaging is currently unavailable in this community."_s,
                              true);
        return;
    }
    const chat::TextSend send{m_communityId, me(), text,
                              chat::textOf(m_composer->replyingTo().value(u"id"_s))};
    qCDebug(lcChat).noquote() << u"[CommunityMessages] sendMessage: community=%1 sender=%2 "
                                 "text=\"%3\" replyTo=%4"_s.arg(send.communityId, send.senderId,
                                                                send.text, send.replyToId);
    if (send.senderId.isEmpty())
        return;
    // The clock gives milliseconds, scaled to microseconds: 1700000000123 becomes 1700000000123000
    // before nextLocalMicros() has its say.
    const QDateTime now = m_services.now().toUTC();
    const qint64 micros =
        chat::MessageSender::instance().nextLocalMicros(now.toMSecsSinceEpoch() * 1000);
    const QVariantMap copy = chat::pendingTextCopy(send, micros, now.toString(Qt::ISODateWithMs));
    const QString localId = chat::textOf(copy.value(u"id"_s));
    // Filed before clear(), which would lose the draft, and before insertText(), whose answer is
    // looked up by this id. The text is kept untrimmed, so a failed send gives back exactly what
    // was typed.
    m_pendingSends.insert(localId, {m_composer->text(), m_composer->replyingTo()});
    m_composer->clear();
    m_timeline->appendOrReplace(copy);
    Q_EMIT m_timeline->newestRowsAdded();
    m_realtime->broadcastNewMessage(copy);
    chat::MessageSender::instance().insertText(
        m_repository, send, localId, m_services.now().toUTC().toString(Qt::ISODateWithMs),
        {m_communityId, m_communityName, textValue(m_avatarUrl), send.senderId});
}

void CommunityMessagesScreenState::onTextStored(const QString& communityId, const QString& localId,
                                                const QVariantMap& row)
{
    // remove() both tests and claims the entry, so a second answer for the same local id is
    // ignored. The community is compared first, which leaves entries untouched by answers for
    // other chats.
    if (communityId != m_communityId || !m_pendingSends.remove(localId) || m_closed)
        return;
    // The local id tells the timeline which pending copy the stored row takes the place of.
    m_timeline->appendOrReplace(row, localId);
    Q_EMIT m_timeline->newestRowsAdded();
}

void CommunityMessagesScreenState::onTextFailed(const QString& communityId, const QString& localId)
{
    if (communityId != m_communityId || !m_pendingSends.contains(localId) || m_closed)
        return;
    // Taken out of the map first, then undone in the timeline and the composer: the pending copy
    // disappears and the draft returns with its reply target.
    const PendingSend pending = m_pendingSends.take(localId);
    m_timeline->removeMessage(localId);
    m_composer->restore(pending.text, pending.replyingTo);
    Q_EMIT snackRequested(u"Message could not be sent"_s, true);
}

} // namespace korvantis
