/*
 * Holds the state of one open community chat. start() builds the helpers for timeline, composer,
 * permission, live channel, reactions, pins and media, wires their signals together and begins
 * loading; close() shuts them down for good. A text goes from the composer into a local copy in
 * the timeline, then to the send queue and the message sender, and returns through onTextStored or
 * onSendFailed. The helpers exist only after start(), so methods check m_started, m_closed or the
 * pointer first. The account is asked for anew through me(), because it can change while the chat
 * is open.
 */
#include "features/chat/screen/community_messages_screen.h"

#include "data/account_session.h"
#include "data/chat_lookup_repository.h"
#include "data/keyed_insert.h"
#include "data/message_repository.h"
#include "data/reaction_repository.h"
#include "features/chat/attachments/chat_audio.h"
#include "features/chat/attachments/recent_files.h"
#include "features/chat/bubbles/chat_sound_players.h"
#include "features/chat/chat_logging.h"
#include "features/chat/composer/attachment_sender.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/rich_sends.h"
#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/composer/send_queue.h"
#include "features/chat/composer/typing_indicator.h"
#include "features/chat/drops/drop_onboarding.h"
#include "features/chat/pins/pinned_messages.h"
#include "features/chat/reactions/reaction_store.h"
#include "features/chat/screen/message_actions.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/chat/timeline/chat_timeline.h"
#include "features/chat/timeline/sender_directory.h"
#include "utils/itunes_service.h"
#include "utils/row_values.h"

#include <QFile>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

// Both timers fire once per start: one gives the permission a second look after opening, the other
// gathers bursts of membership changes.
CommunityMessagesScreenState::CommunityMessagesScreenState(QObject* parent) : ServicesUser(parent)
{
    m_permissionRecheck.setSingleShot(true);
    m_permissionRecheck.setInterval(PermissionRecheckMs);
    m_membershipRefresh.setSingleShot(true);
    m_membershipRefresh.setInterval(MembershipRefreshMs);
}

// Covers an owner that never closed the chat; after an earlier close() this returns at once.
CommunityMessagesScreenState::~CommunityMessagesScreenState()
{
    close();
}

// Leaves the repository null, so that start() makes one from these services.
void CommunityMessagesScreenState::setServices(ServicesContext services)
{
    setServices(std::move(services), nullptr);
}

void CommunityMessagesScreenState::setServices(ServicesContext services,
                                               std::shared_ptr<MessageRepository> repository)
{
    m_services = std::move(services);
    m_repository = std::move(repository);
}

// A profile id given from outside wins over the session's user, and one made of spaces counts as
// not given. The result is empty when there is neither, which sendMessage takes as nobody to send
// as.
QString CommunityMessagesScreenState::me() const
{
    const QString given = textValue(m_profileId).trimmed();
    if (!given.isEmpty())
        return given;
    return m_repository ? m_repository->sessionUserId() : QString();
}

void CommunityMessagesScreenState::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    followPresence();
}

// Tells the tracker only about changes, since m_presenceSet holds what it was last told.
// m_repository is read after m_started has been found true, because start() is what makes sure it
// is set. close() sets m_closed before calling this, which turns wanted false and clears the
// presence.
void CommunityMessagesScreenState::followPresence()
{
    const bool wanted = m_started && !m_closed && m_shown && m_repository->hasBackend();
    if (!m_tracker || wanted == m_presenceSet)
        return;
    m_presenceSet = wanted;
    if (wanted)
        m_tracker->setActiveCommunityChat(m_communityId, this);
    else
        m_tracker->clearActiveCommunityChat(m_communityId, this);
}

chat::ChatTimelineModel* CommunityMessagesScreenState::messages() const
{
    return m_timeline ? m_timeline->model() : nullptr;
}

// The live count is used from 1 upwards, otherwise the count the chat was opened with: live 0 and
// m_memberCount 12 give the line for 12. An empty slug is replaced by "community".
QString CommunityMessagesScreenState::subtitle() const
{
    const QString slug = textValue(m_communitySlug);
    const int live = m_senders ? m_senders->liveMemberCount() : 0;
    const int count = live >= 1 ? live : m_memberCount;
    return (slug.isEmpty() ? u"community"_s : slug) + u" • "_s + chat::membersLine(count);
}

bool CommunityMessagesScreenState::selectionMode() const
{
    return m_actions && m_actions->selectionMode();
}

int CommunityMessagesScreenState::selectedCount() const
{
    return m_actions ? m_actions->selectedCount() : 0;
}

void CommunityMessagesScreenState::clearSelection()
{
    if (m_actions)
        m_actions->clearSelection();
}

// Runs once, and not after close(). The community id is copied into the helpers here, so it must
// be set before. The order of construction matters too: many lambdas capture a helper's pointer by
// value and would keep a null if that helper were built later.
void CommunityMessagesScreenState::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    if (!m_repository)
        m_repository = std::make_shared<MessageRepository>(m_services);
    m_lookups = std::make_shared<ChatLookupRepository>(m_services);
    if (!m_tracker)
        m_tracker = m_services.visibilityTracker();

    // Passed as a function rather than a value, so the helpers follow a change of account without
    // being rebuilt.
    const auto meOf = [this] { return me(); };
    const ServicesContext services = m_services;
    const auto clockOf = [services] {
        return chat::ChatClock{services.now().toMSecsSinceEpoch(),
                               services.now().toLocalTime().offsetFromUtc()};
    };
    m_timeline = new chat::ChatTimeline(
        m_communityId, {m_repository, services.preferences(), meOf, clockOf}, this);
    m_senders = new chat::SenderDirectory(m_communityId, m_lookups,
                                          AccountSession::of(m_services.backend()), this);
    m_permission = new chat::SendPermissionLoader(m_communityId, {m_lookups, meOf}, this);
    m_composer = new chat::ComposerState(m_communityId, m_lookups, this);
    m_drafts = chat::ComposerDrafts::of(m_services);
    // Comes before the two connections below, so filling the composer for the first time does not
    // run keepDraft.
    showDraft();
    connect(m_composer, &chat::ComposerState::textChanged, this,
            &CommunityMessagesScreenState::keepDraft);
    connect(m_composer, &chat::ComposerState::replyChanged, this,
            &CommunityMessagesScreenState::keepDraft);
    // Another account taken up in the open chat: its own draft, if any, replaces the text.
    connect(this, &CommunityMessagesScreenState::openerChanged, this, [this] {
        // openerChanged is also emitted for a new community name or picture. Comparing the key and
        // the account keeps such a change from reloading the draft or the failed copies.
        if (draftKey() != m_draftKey)
            showDraft();
        if (m_unsentAccount != me())
            showUnsent();
    });
    m_realtime = new chat::ChatRealtime(m_communityId, {m_repository, m_timeline, meOf}, this);
    m_typing = new chat::TypingIndicator(
        m_communityId,
        {meOf,
         [senders = m_senders](const QString& id) { return senders->displayNameFor(id, {}); },
         [senders = m_senders](const QString& id) { return senders->avatarFor(id); },
         {}},
        this);
    m_actions = new chat::MessageActions(
        {m_repository, m_lookups, m_timeline, m_realtime, meOf,
         [repository = m_repository] { return repository->sessionUserId(); },
         [permission = m_permission] { return permission->myRole(); },
         [this] {
             return chat::CommunityFacts{m_communityId, m_communityName, m_communitySlug};
         },
         clockOf, nullptr},
        this);
    connect(m_actions, &chat::MessageActions::selectionChanged, this,
            &CommunityMessagesScreenState::selectionChanged);
    connect(m_actions, &chat::MessageActions::snackRequested, this,
            &CommunityMessagesScreenState::relaySnack);
    m_attachments = new chat::AttachmentSender(
        m_communityId,
        {{m_repository, m_lookups},
         services,
         m_timeline,
         m_composer,
         m_realtime,
         meOf,
         [this] {
             return chat::PushContext{m_communityId, m_communityName, textValue(m_avatarUrl), me()};
         }},
        this);
    // The recorder reaches the attachment sender through a QPointer. A recording that finishes
    // after the sender is gone is deleted, as nothing else would take its file over.
    m_voice = new chat::VoiceNoteRecorder(
        {m_audioRecorder,
         [composer = m_composer] { return chat::textOf(composer->replyingTo().value(u"id"_s)); },
         {},
         [services] { return services.now().toMSecsSinceEpoch(); },
         [sender = QPointer(m_attachments)](QString path, QString replyTo, int seconds,
                                            qint64 bytes) {
             if (sender)
                 sender->uploadAndSendRecording(path, replyTo, seconds, bytes);
             else
                 QFile::remove(path);
         }},
        this);
    m_recentFiles = new chat::RecentFiles(this);
    connect(m_attachments, &chat::AttachmentSender::snackRequested, this,
            &CommunityMessagesScreenState::snackRequested);
    connect(m_voice, &chat::VoiceNoteRecorder::snackRequested, this,
            &CommunityMessagesScreenState::snackRequested);
    connect(m_composer, &chat::ComposerState::edited, m_typing,
            &chat::TypingIndicator::composerChanged);
    // Queued, so the names are refreshed from the event loop after the directory's emitting call
    // has returned, not in the middle of it.
    connect(m_senders, &chat::SenderDirectory::profilesChanged, m_typing,
            &chat::TypingIndicator::refreshNames, Qt::QueuedConnection);
    // The sender is obtained from the services, not made by this chat, so onTextStored sorts out
    // the answers that belong here.
    connect(chat::MessageSender::of(m_services), &chat::MessageSender::textStored, this,
            &CommunityMessagesScreenState::onTextStored);
    m_unsent = chat::SendQueue::of(m_services);
    connect(m_unsent, &chat::SendQueue::failed, this, &CommunityMessagesScreenState::onSendFailed);
    // Runs again after the first page to put the failed copies back among the loaded rows.
    // Repeating it is harmless, since a copy already shown is replaced by its id.
    connect(m_timeline, &chat::ChatTimeline::firstPageFinished, this,
            &CommunityMessagesScreenState::showUnsent);
    // After an outage the sends that failed in it can go again: say that the way is open.
    connect(m_realtime, &chat::ChatRealtime::reconnected, this,
            &CommunityMessagesScreenState::sayConnectionIsBack);
    // The backend can fail behind a live connection that never drops (its database stopped):
    // the first sync answered after failed sends or syncs says so too.
    connect(m_timeline, &chat::ChatTimeline::syncFinished, this, [this] {
        // One failed sync sets the flag, the next good one announces the connection and clears it,
        // and the good ones after that stay silent.
        if (m_timeline->lastSyncFailed())
            m_backendFailing = true;
        else if (m_backendFailing)
            sayConnectionIsBack();
    });
    connect(m_timeline, &chat::ChatTimeline::rowsShown, m_senders,
            [senders = m_senders](const QList<QVariantMap>& rows) { senders->hydrate(rows); });
    // A send whose answers were lost is stored after all once its row is seen: the timeline puts
    // the row in its copy's place, and the send is no longer kept for Retry.
    connect(m_timeline, &chat::ChatTimeline::rowsShown, this,
            [this](const QList<QVariantMap>& rows) {
                QSet<QString> ids;
                for (const QVariantMap& row : rows) {
                    if (chat::textOf(row.value(u"sender_id"_s)) == me())
                        ids.insert(chat::textOf(row.value(u"id"_s)));
                }
                // Only rows written by the current account can settle one of its kept sends, so a
                // batch of other people's messages does not touch the queue.
                if (!ids.isEmpty())
                    m_unsent->forgetStored(me(), ids);
            });
    connect(m_senders, &chat::SenderDirectory::factsChanged, this,
            &CommunityMessagesScreenState::subtitleChanged);
    connect(this, &CommunityMessagesScreenState::openerChanged, this,
            &CommunityMessagesScreenState::subtitleChanged);
    connect(&m_permissionRecheck, &QTimer::timeout, m_permission,
            [permission = m_permission] { permission->check(); });
    // Roles, mutes, removals and the community's rules reach the open chat as they change.
    connect(m_realtime, &chat::ChatRealtime::membershipChanged, &m_membershipRefresh,
            qOverload<>(&QTimer::start));
    // Each change restarts the timer, so five changes in quick succession lead to one permission
    // check and one member count, MembershipRefreshMs after the last.
    connect(&m_membershipRefresh, &QTimer::timeout, this, [this] {
        m_permission->check();
        m_senders->loadMemberCount(m_memberCount);
    });
    // A new name or picture shows at once (a changed picture has a new address).
    connect(m_realtime, &chat::ChatRealtime::communityChanged, this,
            [this](const QVariantMap& row) {
                // An empty name or picture in the row is ignored and the present one stays.
                // openerChanged is emitted at most once per row, even when both changed.
                const QString name = chat::textOf(row.value(u"name"_s)).trimmed();
                const QString avatar = chat::textOf(row.value(u"avatar_url"_s)).trimmed();
                bool changed = false;
                if (!name.isEmpty() && name != m_communityName) {
                    m_communityName = name;
                    changed = true;
                }
                if (!avatar.isEmpty() && avatar != textValue(m_avatarUrl)) {
                    m_avatarUrl = avatar;
                    changed = true;
                }
                if (changed)
                    Q_EMIT openerChanged();
            });
    // The refusal is only noted here. onPermissionChecked decides what it means once a fresh check
    // has told whether a membership row still exists.
    connect(m_realtime, &chat::ChatRealtime::accessRefused, this, [this] {
        m_accessRefused = true;
        m_permission->check();
    });
    connect(m_permission, &chat::SendPermissionLoader::checkFinished, this,
            &CommunityMessagesScreenState::onPermissionChecked);
    m_reactions =
        new chat::ReactionStore({std::make_shared<ReactionRepository>(m_services), meOf}, this);
    m_pins = new chat::PinnedMessages({m_repository, m_timeline, meOf,
                                       [permission = m_permission] { return permission->myRole(); },
                                       [services] { return services.now(); }},
                                      this);
    // Needs the timeline, the live channel, the actions and the permission as well as the two
    // objects just made, so it cannot move further up.
    connectReactionsAndPins();
    chat::ChatSoundPlayers::Dependencies sounds;
    sounds.itunesHost = ItunesService::hostOf(m_services);
    m_players = new chat::ChatSoundPlayers(std::move(sounds), this);
    connect(m_players, &chat::ChatSoundPlayers::playFailed, this,
            [this](const QString& text) { Q_EMIT snackRequested(text, true, 2000); });
    // Meme sounds play by themselves after a send and on a live insert, while the member allows.
    const auto memeAutoplay = [permission = m_permission] {
        // Read at each call, so a changed setting counts from the next sound on. While the setting
        // is unknown, autoplay is allowed.
        return permission->result().memeAutoplayEnabled.value_or(true);
    };
    m_sends = new chat::RichSends(
        m_communityId,
        {{m_repository, m_lookups},
         m_timeline,
         m_composer,
         m_players,
         meOf,
         [this] {
             return chat::PushContext{m_communityId, m_communityName, textValue(m_avatarUrl), me()};
         },
         memeAutoplay,
         [services] { return services.now(); },
         chat::MessageSender::of(m_services),
         chat::SendQueue::of(m_services)},
        this);
    connect(m_sends, &chat::RichSends::snackRequested, this,
            &CommunityMessagesScreenState::snackRequested);
    connect(m_realtime, &chat::ChatRealtime::memeArrived, m_players,
            [this, memeAutoplay](const QString& source) {
                if (memeAutoplay())
                    m_players->autoplayMeme(source);
            });
    m_dropOnboarding =
        new chat::DropOnboarding(m_communityId, services.preferences(), m_permission, this);
    // Emitted when all helpers exist, so whoever reads messages() or the selection in response
    // gets the real objects.
    Q_EMIT startedChanged();

    if (!m_repository->hasBackend()) {
        // Running without a backend (it was never configured): what the cache holds, no more.
        qCInfo(lcChat) << "no backend client: the chat shows its cached rows only";
        m_timeline->paintCached();
        showUnsent();
        return;
    }
    // The order matters: presence first, then the reads, then the timeline and its sync.
    followPresence();
    m_senders->preloadMembers();
    m_permission->check();
    // Started after the first check, so the second one follows PermissionRecheckMs later.
    m_permissionRecheck.start();
    m_dropOnboarding->check();
    m_senders->loadMemberCount(m_memberCount);
    m_senders->loadVerification();
    // The cached rows and the failed copies are painted before the first page is requested, so the
    // chat has something to show while the backend answers.
    m_timeline->paintCached();
    showUnsent();
    m_timeline->loadFirstPage();
    m_realtime->subscribe();
    m_typing->subscribe(*m_repository);
    // The condition is a function, so it gives the state at the moment it is called: false until a
    // permission check has finished, and false again once the member has left.
    m_timeline->startSync([permission = m_permission] {
        return permission->checked() && !permission->hasLeftCommunity();
    });
}

// m_closed is set before any helper is closed, so signals they emit on the way down find it set.
// keepDraft, for one, then returns and cannot replace the kept draft with an emptied composer. A
// chat that was never started has no helpers, so it only takes the flag, which also bars a later
// start().
void CommunityMessagesScreenState::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_started)
        return;
    followPresence();
    m_actions->close();
    m_voice->close();
    m_attachments->close();
    m_realtime->close();
    m_reactions->close();
    m_pins->close();
    m_typing->close();
    m_players->close();
    m_sends->close();
    m_dropOnboarding->close();
    m_composer->close();
    m_timeline->close();
    m_permissionRecheck.stop();
    m_membershipRefresh.stop();
    m_permission->close();
    m_senders->close();
}

// Sends the composer's text as a local copy first and an insert second. Each refusal returns
// before the composer is cleared, so the typed text stays: a blank message, a missing permission
// or no account.
void CommunityMessagesScreenState::sendMessage()
{
    if (!m_started || m_closed)
        return;
    const QString text = m_composer->text().trimmed();
    if (text.isEmpty())
        return;
    if (!m_permission->canSendMessages()) {
        Q_EMIT snackRequested(m_permission->result().isMutedByAdmin
                                  ? u"You are muted by an admin."_s
                                  : u"Messaging is currently unavailable in this community."_s,
                              true);
        return;
    }
    // The reply is read here, before clear() empties it. The row id is chosen now rather than by
    // the backend, so a retry carries the same id and the row can be recognised when it arrives.
    const chat::TextSend send{m_communityId, me(), text,
                              chat::textOf(m_composer->replyingTo().value(u"id"_s)), newRowId()};
    qCDebug(lcChat).noquote() << u"[CommunityMessages] sendMessage: community=%1 sender=%2 "
                                 "text=\"%3\" replyTo=%4"_s.arg(send.communityId, send.senderId,
                                                                send.text, send.replyToId);
    if (send.senderId.isEmpty())
        return;
    const QDateTime now = m_services.now().toUTC();
    const qint64 micros =
        chat::MessageSender::of(m_services)->nextLocalMicros(now.toMSecsSinceEpoch() * 1000);
    const QVariantMap copy = chat::pendingTextCopy(send, micros, now.toString(Qt::ISODateWithMs));
    const QString localId = chat::textOf(copy.value(u"id"_s));
    m_composer->clear();
    // Only this chat learns the row's id before it is stored.
    QVariantMap shown = copy;
    shown.insert(chat::CopyRowIdKey, send.rowId);
    m_timeline->showOwnCopy(shown);
    m_realtime->broadcastNewMessage(copy);
    // Kept in the queue before the insert begins, so a failure already has a send and a copy to
    // offer for Retry.
    m_unsent->track(send.senderId, localId, send, copy);
    insertText(send, localId);
}

// First sends and retries both pass through here. The localId is noted before the sender is
// called, since onTextStored ignores ids that are not in m_ownSends. The push details name the
// author from the send, not me(), which may have changed since.
void CommunityMessagesScreenState::insertText(const chat::TextSend& send, const QString& localId)
{
    m_ownSends.insert(localId);
    chat::MessageSender::of(m_services)
        ->insertText({m_repository, m_lookups}, send, localId,
                     m_services.now().toUTC().toString(Qt::ISODateWithMs),
                     {m_communityId, m_communityName, textValue(m_avatarUrl), send.senderId});
}

// Sends a failed message again under its old localId. Nothing happens when the queue keeps no such
// send for the current account. The copy goes back into the timeline first, then the type of the
// kept send picks the helper.
void CommunityMessagesScreenState::retryUnsent(const QString& localId)
{
    if (!m_started || m_closed)
        return;
    const auto unsent = m_unsent->retry(me(), localId);
    if (!unsent)
        return;
    m_timeline->appendOrReplace(unsent->copy);
    std::visit(
        [&](const auto& send) {
            using Kind = std::decay_t<decltype(send)>;
            // decay_t strips the const and the reference from the visited type, without which none
            // of these comparisons would match. Kinds not named here go to the attachment sender
            // in the last branch.
            if constexpr (std::is_same_v<Kind, chat::MiniSend>)
                return; // a mini chat's: never kept under a community
            else if constexpr (std::is_same_v<Kind, chat::TextSend>)
                insertText(send, localId);
            else if constexpr (std::is_same_v<Kind, chat::AttachmentSend> ||
                               std::is_same_v<Kind, chat::StructuredSend>)
                m_sends->retry(send, localId);
            else
                m_attachments->retry(send, localId);
        },
        unsent->send);
}

// The copy leaves the timeline only if the queue gave up the send, so an id it does not keep for
// this account changes nothing.
void CommunityMessagesScreenState::deleteUnsent(const QString& localId)
{
    if (!m_started || m_closed || !m_unsent->remove(me(), localId))
        return;
    m_timeline->removeMessage(localId);
}

void CommunityMessagesScreenState::showUnsent()
{
    if (m_closed || !m_timeline)
        return;
    // Another account's failed copies leave with it.
    if (!m_unsentAccount.isEmpty() && m_unsentAccount != me()) {
        // m_unsentAccount still names the previous account here and must be updated after this
        // loop, or the old copies could not be found.
        for (const QVariantMap& copy : m_unsent->failedCopies(m_unsentAccount, m_communityId))
            m_timeline->removeMessage(chat::textOf(copy.value(u"id"_s)));
    }
    m_unsentAccount = me();
    for (const QVariantMap& copy : m_unsent->failedCopies(m_unsentAccount, m_communityId))
        m_timeline->appendOrReplace(copy);
}

// Puts the stored row in the place of the local copy. Taking the id out of m_ownSends is also the
// test for it, so a repeated answer, or one to a send made elsewhere, is ignored.
void CommunityMessagesScreenState::onTextStored(const QString& communityId, const QString& localId,
                                                const QVariantMap& row)
{
    if (communityId != m_communityId || !m_ownSends.remove(localId) || m_closed)
        return;
    m_timeline->appendOrReplace(row, localId);
    Q_EMIT m_timeline->newestRowsAdded();
}

// Decides what a failed send leaves in the timeline: nothing if the account has changed or the row
// turned out to be stored, otherwise the marked copy.
void CommunityMessagesScreenState::onSendFailed(const QString& accountId,
                                                const QString& communityId, const QVariantMap& copy)
{
    const QString localId = chat::textOf(copy.value(u"id"_s));
    // Dropped before the checks below, so the id goes even when the chat is closed or the copy
    // belongs to another community. A retry adds it again in insertText.
    m_ownSends.remove(localId);
    if (communityId != m_communityId || m_closed || !m_timeline)
        return;
    if (accountId != me()) {
        // Sent before the chat passed to another account: it shows when the author is back.
        m_timeline->removeMessage(localId);
        return;
    }
    if (const QString rowId = chat::copyRowIdOf(copy);
        !rowId.isEmpty() && m_timeline->rows().indexOfId(rowId) >= 0) {
        // Its row arrived while the send's own answers were lost: it is stored.
        m_unsent->forgetStored(accountId, {rowId});
        m_timeline->removeMessage(localId);
        return;
    }
    // Arms the message that the connection is back, which the next successful sync then gives.
    m_backendFailing = true;
    // The copy stays, marked not sent, with what it holds: the composer may hold other text by
    // now. An attachment's own flow says it failed.
    m_timeline->appendOrReplace(copy);
    if (chat::textOf(copy.value(u"message_type"_s)) == u"text"_s)
        Q_EMIT snackRequested(u"Message could not be sent"_s, true, 4000);
}

// Reached from a reconnect as well as from a good sync. Clearing the flag first means that a sync
// following the reconnect does not say the same again. The hint about Retry appears only if this
// account has failed copies in this community.
void CommunityMessagesScreenState::sayConnectionIsBack()
{
    m_backendFailing = false;
    if (m_closed)
        return;
    const bool unsent = !m_unsent->failedCopies(me(), m_communityId).isEmpty();
    Q_EMIT snackRequested(unsent ? u"Connection is back. Tap Retry under a message that was "
                                   "not sent."_s
                                 : u"Connection is back."_s,
                          false, 4000);
}

// Swaps the composer to the draft of the current key. m_draftKey is empty meanwhile, so keepDraft
// ignores the signals that clear() and restore() cause. Going from account A to B, clear() would
// otherwise store an empty draft under A and lose its text.
void CommunityMessagesScreenState::showDraft()
{
    const chat::DraftKey key = draftKey();
    const chat::ComposerDraft draft = m_drafts ? m_drafts->draft(key) : chat::ComposerDraft{};
    // What the composer held stays with the draft it was kept under.
    m_draftKey = {};
    if (!m_composer->text().isEmpty() || !m_composer->replyingTo().isEmpty())
        m_composer->clear();
    if (!draft.isEmpty())
        m_composer->restore(draft.text, draft.replyingTo);
    // Set last: from here on edits are kept, and under the new key.
    m_draftKey = key;
}

// Runs on each change of text or reply and keeps both together. Empty values are passed on as
// well, so emptying the composer empties its draft.
void CommunityMessagesScreenState::keepDraft()
{
    if (m_closed || !m_drafts || !m_draftKey.isValid())
        return;
    m_drafts->keep(m_draftKey, {m_composer->text(), m_composer->replyingTo()});
}

void CommunityMessagesScreenState::connectReactionsAndPins()
{
    // Every batch the timeline shows reads its reactions again and may change what is pinned;
    // so does each change the live channel reports.
    connect(m_timeline, &chat::ChatTimeline::rowsShown, this,
            [this](const QList<QVariantMap>& rows) {
                QStringList ids;
                ids.reserve(rows.size());
                for (const QVariantMap& row : rows)
                    ids.append(chat::textOf(row.value(u"id"_s)));
                m_reactions->requestLoad(ids);
                m_pins->scheduleRefresh(ids);
            });
    // The removed rows' ids are not at hand in this signal, so the refresh is asked for without a
    // list.
    connect(m_timeline->model(), &QAbstractItemModel::rowsRemoved, m_pins,
            [pins = m_pins] { pins->scheduleRefresh(); });
    connect(m_realtime, &chat::ChatRealtime::reactionsChanged, m_reactions,
            [reactions = m_reactions](const QString& id) { reactions->requestLoad({id}); });
    connect(m_realtime, &chat::ChatRealtime::reactionRowRemoved, m_reactions,
            &chat::ReactionStore::reactionRowRemoved);
    connect(m_realtime, &chat::ChatRealtime::pinsChanged, m_pins,
            [pins = m_pins] { pins->scheduleRefresh(); });
    connect(m_pins, &chat::PinnedMessages::snackRequested, this,
            &CommunityMessagesScreenState::relaySnack);
    // A deleted message may have been pinned.
    connect(m_actions, &chat::MessageActions::pinsChanged, m_pins,
            [pins = m_pins] { pins->scheduleRefresh(); });
    // The role decides who may unpin.
    connect(m_permission, &chat::SendPermissionLoader::changed, m_pins,
            &chat::PinnedMessages::permissionChanged);
}

// Concludes from a finished check whether the chat may stay open. An active or privileged member
// stays. With an inactive row the chat changes only after the channel was refused: one who left
// loses the live channel but keeps the view, anyone else is out. Without a row the chat ends if
// there was a membership before or the channel was refused, provided the rows could be read.
// Someone who was never a member and was not refused stays.
void CommunityMessagesScreenState::onPermissionChecked()
{
    if (m_closed)
        return;
    const chat::PermissionResult& result = m_permission->result();
    if (result.outcome != chat::SendOutcome::Privileged &&
        result.outcome != chat::SendOutcome::Member)
        return; // undecided: nothing to conclude from
    if (result.privileged || result.memberActive) {
        // Not reset anywhere in this code, so a later check that finds no row counts as a removal
        // rather than as a visit by a non-member.
        m_wasMember = true;
        m_accessRefused = false; // that refusal was not about the membership
        return;
    }
    // An inactive row still proves an earlier membership, so if the row itself is gone at the next
    // check, that counts as a removal too.
    if (result.memberRow) {
        m_wasMember = true;
        // A row kept after leaving or a ban: while the backend still lets this account read the
        // community, the chat stays with its blocked face. Once it refuses the channel, the
        // channel is not joined again: one who left keeps the left-community view, anyone else
        // is out.
        if (!m_accessRefused)
            return;
        if (result.hasLeftCommunity) {
            qCInfo(lcChat).noquote()
                << "[CommunityMessages] left" << m_communityId << "and refused its channel";
            m_realtime->close();
            m_typing->close();
            m_accessRefused = false; // answered: no channel is left to refuse
            // The screen is not closed here; the timeline and the composer stay, without the live
            // channel and the typing signal.
            return;
        }
    } else if ((!m_wasMember && !m_accessRefused) || !m_permission->membersRead()) {
        // No row under any of this account's ids: it was removed (or never was one and the
        // backend refuses it the channel), unless the rows could not be read.
        return;
    }
    // The chat ends here rather than retrying the refused channel.
    qCInfo(lcChat).noquote() << "[CommunityMessages] no longer a member of" << m_communityId;
    // Closing comes before the signal, so its receivers find the chat already shut down. With
    // m_closed set, further checks return early and the signal is not repeated.
    close();
    Q_EMIT communityClosed(u"You were removed from this community."_s);
}

// Takes snacks from helpers whose signal carries only a text and an error flag; the duration is
// left to the default of this screen's own signal.
void CommunityMessagesScreenState::relaySnack(const QString& text, bool isError)
{
    Q_EMIT snackRequested(text, isError);
}

} // namespace korvantis
