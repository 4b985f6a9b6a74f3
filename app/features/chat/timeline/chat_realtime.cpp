/*
 * Keeps one community chat's timeline in step with its live channel. subscribe() opens the channel
 * with handlers for row changes and broadcasts, which update the timeline directly and announce
 * the rest by signals. A stored message row is folded in as it comes, a broadcast copy is only a
 * preview with a lifetime, and a broadcast delete only prompts a read of the stored row.
 * noteStatus() and the rejoined() handler share m_lost, m_joined and m_caughtUp, so that one
 * outage leads to one catch-up. close() sets m_closed for good: subscribe() does nothing after it
 * and the event handlers return early.
 */
#include "features/chat/timeline/chat_realtime.h"

#include "data/message_repository.h"
#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/chat/timeline/chat_timeline.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <supabase/realtime.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// What of a community row the send permission reads (decideSendPermission), as one comparable
// text: two rows with the same text allow the same sends.
QString sendRulesOf(const QVariantMap& community)
{
    // QVariantMap keeps its keys sorted and a column the row lacks goes in as null, so equal
    // values give equal text whatever order the row arrived in.
    QVariantMap rules;
    for (const QString& column :
         {u"owner_id"_s, u"created_by"_s, u"creator_id"_s, u"settings"_s, u"chat_enabled"_s,
          u"admin_ids"_s, u"members_can_send_drops"_s, u"in_community_monetization_enabled"_s})
        rules.insert(column, community.value(column));
    return QString::fromUtf8(QJsonDocument::fromVariant(rules).toJson(QJsonDocument::Compact));
}

} // namespace

ChatRealtime::ChatRealtime(QString communityId, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_deps(std::move(dependencies))
{
    // The reaction filter follows the timeline's newest messages, at most once per interval.
    m_reactionWatchTimer.setSingleShot(true);
    m_reactionWatchTimer.setInterval(m_deps.reactionWatchInterval);
    connect(&m_reactionWatchTimer, &QTimer::timeout, this, &ChatRealtime::updateReactionWatch);
    // Without a timeline nothing starts the timer, and the handlers that need rows return at once.
    if (m_deps.timeline) {
        connect(m_deps.timeline, &ChatTimeline::rowsShown, this,
                &ChatRealtime::scheduleReactionWatch);
        connect(m_deps.timeline, &ChatTimeline::newestRowsAdded, this,
                &ChatRealtime::scheduleReactionWatch);
    }
}

ChatRealtime::~ChatRealtime()
{
    close();
}

// Does nothing while a channel is held or after close(). When the repository gives no channel,
// m_channel stays empty, so a later call can try again.
void ChatRealtime::subscribe()
{
    if (m_channel || m_closed || !m_deps.repository)
        return;
    // The callbacks hold a QPointer rather than this, because the channel's side may call them
    // after this object is gone; the pointer then reads as null.
    QPointer<ChatRealtime> self(this);
    MessageRepository::ChatChannelHandlers handlers;
    handlers.messageChanged = [self](const supabase::ChangeEvent& event) {
        if (self)
            self->handleMessageChange(event);
    };
    handlers.reactionMessageIds = newestMessageIds();
    handlers.reactionChanged = [self](const supabase::ChangeEvent& event) {
        if (self)
            self->handleReactionChange(event);
    };
    handlers.memberChanged = [self](const supabase::ChangeEvent&) {
        if (self && !self->m_closed)
            Q_EMIT self->membershipChanged();
    };
    handlers.communityChanged = [self](const supabase::ChangeEvent& event) {
        if (self)
            self->handleCommunityChange(event);
    };
    // Copied before handlers is moved away below; m_watchedMessageIds must name exactly the ids
    // the channel was opened with, or updateReactionWatch() would compare against the wrong list.
    const QStringList watched = handlers.reactionMessageIds;
    LiveChannel channel = m_deps.repository->openChatChannel(m_communityId, std::move(handlers));
    if (!channel)
        return;
    m_watchedMessageIds = watched;
    channel->onBroadcast(MessageRepository::newMessageEvent(), [self](const QJsonObject& message) {
        if (self)
            self->handleNewMessageBroadcast(message);
    });
    channel->onBroadcast(MessageRepository::deletedEvent(), [self](const QJsonObject& message) {
        if (self)
            self->handleDeleteBroadcast(message);
    });
    // Back after a lost connection: events of the outage were missed.
    connect(channel.get(), &supabase::RealtimeChannel::rejoined, this, [this] {
        // The exchange clears m_caughtUp as it reads it, so it silences a single rejoin: the one
        // noteStatus() has already caught up for. The next rejoin syncs here again.
        if (m_closed || std::exchange(m_caughtUp, false))
            return;
        if (m_deps.timeline)
            m_deps.timeline->syncLatest();
        Q_EMIT membershipChanged();
    });
    channel->subscribe(
        [self](supabase::ChannelStatus status, const QString& error) {
            qCInfo(lcChat).noquote()
                << u"[CommunityMessages] realtime messages status=%1 error=%2"_s.arg(
                       supabase::statusName(status), error.isEmpty() ? u"null"_s : error);
            if (!self)
                return;
            Q_EMIT self->statusChanged(supabase::statusName(status));
            self->noteStatus(status);
            // Only an error text starting with "Unauthorized" counts as a refusal; other channel
            // errors merely mark the channel as lost in noteStatus().
            if (status == supabase::ChannelStatus::ChannelError &&
                error.startsWith(u"Unauthorized"_s) && !self->m_closed)
                Q_EMIT self->accessRefused(error);
        });
    m_channel = std::move(channel);
}

// Turns the channel's statuses into at most one catch-up for each outage. ChannelError and
// TimedOut set m_lost, Subscribed consumes it, and other statuses change nothing. Example:
// ChannelError, ChannelError, Subscribed gives one sync and one reconnected().
void ChatRealtime::noteStatus(supabase::ChannelStatus status)
{
    if (m_closed)
        return;
    if (status == supabase::ChannelStatus::ChannelError ||
        status == supabase::ChannelStatus::TimedOut) {
        m_lost = true;
        return;
    }
    // Joined after an outage, or the chat opened during one: what it missed is read now.
    if (status != supabase::ChannelStatus::Subscribed)
        return;
    // False on the first join, even when failed attempts came before it; then no rejoined() is
    // expected and m_caughtUp must stay false, or it would swallow the catch-up of a later rejoin.
    const bool rejoin = std::exchange(m_joined, true);
    const bool unread = m_deps.timeline && m_deps.timeline->firstPageFailed();
    // The exchange stands first so that m_lost is cleared even when unread alone would be reason
    // enough.
    if (!(std::exchange(m_lost, false) || unread))
        return;
    m_caughtUp = rejoin; // the channel's rejoined() follows and has nothing left to do
    // A timeline whose first page failed has to load that page; syncLatest() serves the one that
    // already has it.
    if (unread)
        m_deps.timeline->loadFirstPage();
    else if (m_deps.timeline)
        m_deps.timeline->syncLatest();
    Q_EMIT membershipChanged();
    Q_EMIT reconnected();
}

// Walks the rows from the end and stops at ReactionWatchLimit ids. The order of the result
// matters, since updateReactionWatch() compares whole lists.
QStringList ChatRealtime::newestMessageIds() const
{
    QStringList ids;
    if (!m_deps.timeline)
        return ids;
    const QList<TimelineEntry>& entries = m_deps.timeline->rows().entries();
    for (auto it = entries.crbegin(); it != entries.crend() && ids.size() < ReactionWatchLimit;
         ++it) {
        // Client-made ids name no stored row, so no reaction can refer to them; they are skipped
        // and don't use up the limit.
        if (!it->id.isEmpty() && !isClientMadeId(it->id))
            ids.append(it->id);
    }
    return ids;
}

// A running timer is left alone instead of restarted, so a steady stream of new rows can't keep
// postponing the update. With 2000 ms, ten rows within one second lead to one update, two seconds
// after the first.
void ChatRealtime::scheduleReactionWatch()
{
    if (!m_closed && m_channel && !m_reactionWatchTimer.isActive())
        m_reactionWatchTimer.start();
}

void ChatRealtime::updateReactionWatch()
{
    if (m_closed || !m_channel)
        return;
    const QStringList ids = newestMessageIds();
    // An unchanged list is not sent again; rowsShown can fire without any new stored message.
    if (ids == m_watchedMessageIds)
        return;
    m_watchedMessageIds = ids;
    MessageRepository::watchReactions(m_channel, ids);
}

void ChatRealtime::close()
{
    // Set before the channel is closed, so a callback that closing sets off already finds the
    // object closed.
    m_closed = true;
    m_reactionWatchTimer.stop();
    m_channel.close();
}

bool ChatRealtime::isJoined() const
{
    return m_channel.isJoined();
}

// A copy is dropped, not queued, while the channel isn't joined; the check also comes before
// m_channel is dereferenced.
void ChatRealtime::broadcastNewMessage(const QVariantMap& copy)
{
    if (!isJoined())
        return;
    m_channel->sendBroadcast(MessageRepository::newMessageEvent(),
                             QJsonObject::fromVariantMap(copy));
}

void ChatRealtime::broadcastDeletedForEveryone(const QVariantMap& row)
{
    if (!isJoined())
        return;
    m_channel->sendBroadcast(MessageRepository::deletedEvent(), QJsonObject::fromVariantMap(row));
}

QVariantMap ChatRealtime::shownForm(const QVariantMap& row) const
{
    return isDeletedForEveryone(row) ? formatDeletedForEveryoneMessage(row) : row;
}

void ChatRealtime::handleNewMessageBroadcast(const QJsonObject& message)
{
    if (m_closed || !m_deps.timeline)
        return;
    const auto row = broadcastRow(message.toVariantMap());
    if (!row) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] broadcast parse error: the payload is not a map";
        return;
    }
    // A person's own copies never come back into the own timeline.
    if (textOf(row->value(u"sender_id"_s)) == me())
        return;
    // Anyone on the channel can send a copy: it is a preview under a client-made id, never put
    // in place of a row already shown, and it leaves unless the stored row takes its place.
    const QString id = textOf(row->value(u"id"_s));
    if (!isClientMadeId(id) || m_deps.timeline->rows().indexOfId(id) >= 0) {
        qCInfo(lcChat).noquote() << "[CommunityMessages] broadcast copy ignored:" << id;
        return;
    }
    // Which row a copy stands for is known only of one's own sends.
    QVariantMap copy = *row;
    copy.remove(CopyRowIdKey);
    m_deps.timeline->appendOrReplace(copy);
    // Emitted on the timeline's behalf, so its listeners treat the preview like a stored arrival;
    // scheduleReactionWatch() is one of them.
    Q_EMIT m_deps.timeline->newestRowsAdded();
    // With this as context object the timer's call is dropped if the chat is destroyed first. By
    // then the id may be gone because a stored row replaced it, and expireUnconfirmed() removes
    // nothing.
    QTimer::singleShot(m_deps.unconfirmedCopyLifetime, this, [this, id] { expireUnconfirmed(id); });
}

void ChatRealtime::expireUnconfirmed(const QString& localId)
{
    // Still under its local id: no stored row took its place, so the sender's insert failed.
    if (!m_closed && m_deps.timeline && m_deps.timeline->removeMessage(localId))
        qCInfo(lcChat).noquote() << "[CommunityMessages] unconfirmed broadcast copy removed:"
                                 << localId;
}

void ChatRealtime::handleDeleteBroadcast(const QJsonObject& message)
{
    if (m_closed || !m_deps.timeline)
        return;
    const auto row = broadcastRow(message.toVariantMap());
    if (!row) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] delete broadcast parse error: the payload is not a map";
        return;
    }
    const QString id = textOf(row->value(u"id"_s));
    // A hint about a message the timeline doesn't hold costs no read of the repository.
    if (id.isEmpty() || m_deps.timeline->rows().indexOfId(id) < 0)
        return;
    // Anyone in the channel can send this: the stored row decides.
    [](QPointer<ChatRealtime> self, std::shared_ptr<MessageRepository> repository,
       QString id) -> QCoro::Task<void> {
        // The lambda takes its values as parameters, which the coroutine frame keeps; captures
        // would die with the temporary lambda at the first suspension. The shared pointer keeps
        // the repository alive during the read.
        const auto stored = co_await repository->message(id);
        // During the wait the chat may have been destroyed or closed, so nothing checked before it
        // still holds. The row is looked up again below for the same reason: it may have been
        // removed meanwhile.
        if (!self || self->m_closed || !self->m_deps.timeline)
            co_return;
        if (stored.ok() && stored.value() && isDeletedForEveryone(*stored.value()) &&
            self->m_deps.timeline->rows().indexOfId(id) >= 0) {
            self->m_deps.timeline->appendOrReplace(
                formatDeletedForEveryoneMessage(*stored.value()));
            Q_EMIT self->pinsChanged();
        }
        // Emitted whether or not the stored row confirmed the hint, also after a failed read.
        Q_EMIT self->deleteHintChecked(id);
    }(this, m_deps.repository, id);
}

void ChatRealtime::handleMessageChange(const supabase::ChangeEvent& event)
{
    if (m_closed || !m_deps.timeline)
        return;
    ChatTimeline& timeline = *m_deps.timeline;
    const QVariantMap row = event.newRecord.toVariantMap();
    if (event.eventType == u"INSERT") {
        if (isDeletedForMe(row, me()))
            return;
        // Replaces as well as appends, so a row that is already shown isn't doubled by its own
        // insert event.
        timeline.appendOrReplace(shownForm(row));
        if (!isDeletedForEveryone(row) &&
            textOf(row.value(u"message_type"_s)).toLower() == u"meme"_s) {
            // Only a null media_url gives way to file_url; an empty one leaves the source empty
            // and nothing is announced.
            const QVariant media = row.value(u"media_url"_s);
            const QString source =
                textOf(media.isNull() ? row.value(u"file_url"_s) : media).trimmed();
            if (!source.isEmpty())
                Q_EMIT memeArrived(source);
        }
        Q_EMIT reactionsChanged(textOf(row.value(u"id"_s)));
        Q_EMIT pinsChanged();
        Q_EMIT timeline.newestRowsAdded();
    } else if (event.eventType == u"UPDATE") {
        const QString id = textOf(row.value(u"id"_s));
        // Deleting for oneself arrives as an update of the row's user list, so the message has to
        // leave the timeline here instead of being replaced.
        if (isDeletedForMe(row, me())) {
            timeline.removeMessage(id);
            Q_EMIT pinsChanged();
            return;
        }
        timeline.appendOrReplace(shownForm(row));
        Q_EMIT reactionsChanged(id);
        Q_EMIT pinsChanged();
    } else if (event.eventType == u"DELETE") {
        // A delete event describes the row in oldRecord, so the id is read from there and not from
        // row.
        timeline.removeMessage(textOf(event.oldRecord.value(u"id"_s).toVariant()));
        Q_EMIT pinsChanged();
    }
}

void ChatRealtime::handleReactionChange(const supabase::ChangeEvent& event)
{
    if (m_closed || !m_deps.timeline)
        return;
    // An insert or update carries the new record; a delete leaves it empty and only the old one
    // can tell which reaction it was.
    const QJsonObject row = event.newRecord.isEmpty() ? event.oldRecord : event.newRecord;
    const QString messageId = textOf(row.value(u"message_id"_s).toVariant());
    // Without a message id the timeline can't be asked, so the reaction's own id is passed on for
    // whoever knows its message.
    if (messageId.isEmpty() && event.newRecord.isEmpty()) {
        const QString reactionId = textOf(row.value(u"id"_s).toVariant());
        if (!reactionId.isEmpty())
            Q_EMIT reactionRowRemoved(reactionId);
        return;
    }
    // Every community's reactions arrive here: only this timeline's messages count.
    if (!messageId.isEmpty() && m_deps.timeline->rows().indexOfId(messageId) >= 0)
        Q_EMIT reactionsChanged(messageId);
}

void ChatRealtime::handleCommunityChange(const supabase::ChangeEvent& event)
{
    if (m_closed)
        return;
    const QVariantMap row = event.newRecord.toVariantMap();
    // Sent for each event, before the comparison below, since a new name or picture doesn't alter
    // the send rules.
    Q_EMIT communityChanged(row);
    // Every message moves the row's activity counters; only a change of who may send counts.
    const QString rules = sendRulesOf(row);
    // m_sendRules starts empty and the rules text never is, so the first community event heard
    // always passes.
    if (rules == m_sendRules)
        return;
    m_sendRules = rules;
    Q_EMIT membershipChanged();
}

} // namespace korvantis::chat
