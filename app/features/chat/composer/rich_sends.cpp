/*
 * Sends the chat's non-text messages and settles each one when its answer comes back. An
 * attachment pick gets a copy in the timeline, an entry in the unsent queue and then its insert;
 * the structured types go to the queue and the insert only. Both paths note the local id in a hash
 * before calling the sender, and the answer handlers use that hash to recognise their own sends. A
 * retry enters at the insert step with the same ids. After `close()` nothing new goes out and
 * answers no longer touch the timeline.
 */
#include "features/chat/composer/rich_sends.h"

#include "data/keyed_insert.h"
#include "features/chat/bubbles/chat_sound_players.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_queue.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/chat/timeline/chat_timeline.h"

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// The failure half is only a prefix: the caller appends the error, so "timeout" on a poll reads
// "Error creating poll: timeout".
struct StructuredTexts
{
    QString success;
    QString failurePrefix;
};

// The snack bars of a poll, event or location send (links say it their own way).
StructuredTexts textsOf(const QString& type)
{
    if (type == u"poll"_s)
        return {u"Poll created and shared!"_s, u"Error creating poll: "_s};
    if (type == u"event"_s)
        return {u"Event created and shared"_s, u"Error creating event: "_s};
    // Any other type lands here, so callers must deal with a link before asking for texts.
    return {u"Location shared"_s, u"Error sharing location: "_s};
}

} // namespace

RichSends::RichSends(QString communityId, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)),
      m_dependencies(std::move(dependencies))
{
    // Taken from the member, since the constructor's parameter has already been moved from.
    MessageSender& sender = *m_dependencies.sender;
    connect(&sender, &MessageSender::attachmentStored, this, &RichSends::onAttachmentStored);
    connect(&sender, &MessageSender::attachmentFailed, this,
            [this](const QString& communityId, const QString& localId, const QString& type) {
                onAttachmentFailed(communityId, localId, type);
            });
    connect(&sender, &MessageSender::structuredStored, this, &RichSends::onStructuredStored);
    connect(&sender, &MessageSender::structuredFailed, this, &RichSends::onStructuredFailed);
}

void RichSends::sendGif(const QString& url)
{
    sendAttachment(gifAttachment(m_communityId, m_dependencies.me(), {}, url));
}

void RichSends::sendSticker(const QString& url)
{
    sendAttachment(stickerAttachment(m_communityId, m_dependencies.me(), {}, url));
}

void RichSends::sendMeme(const QString& assetPath)
{
    sendAttachment(memeAttachment(m_communityId, m_dependencies.me(), {}, assetPath));
}

void RichSends::sendMusic(const QString& name, const QString& previewUrl, const QString& artist)
{
    sendAttachment(
        musicAttachment(m_communityId, m_dependencies.me(), {}, name, previewUrl, artist));
}

// The order matters: the reply target is read before the composer forgets it, and the queue holds
// the send before the insert starts, so that a failure finds something to retry. Once closed, or
// without a sender id, nothing happens and the reply target stays.
void RichSends::sendAttachment(const AttachmentSend& pick)
{
    if (m_closed || pick.senderId.isEmpty())
        return;
    AttachmentSend send = pick;
    send.replyToId = textOf(m_dependencies.composer->replyingTo().value(u"id"_s));
    // Made once per pick and kept in the tracked send, so a retry inserts under the same row id.
    send.rowId = newRowId();
    const QDateTime now = m_dependencies.now().toUTC();
    // Milliseconds times 1000 give a starting value in microseconds: 1,500 becomes 1,500,000. The
    // id read back from the copy then ties the timeline, the queue and the answer together.
    const qint64 micros = m_dependencies.sender->nextLocalMicros(now.toMSecsSinceEpoch() * 1000);
    const QVariantMap copy = pendingAttachmentCopy(send, micros, now.toString(Qt::ISODateWithMs));
    const QString localId = textOf(copy.value(u"id"_s));
    m_dependencies.composer->clearReply();
    m_dependencies.timeline->showOwnCopy(copy);
    m_dependencies.unsent->track(send.senderId, localId, send, copy);
    insertAttachment(send, localId);
}

void RichSends::retry(const AttachmentSend& send, const QString& localId)
{
    if (!m_closed)
        insertAttachment(send, localId);
}

void RichSends::insertAttachment(const AttachmentSend& send, const QString& localId)
{
    // Noted before the insert, or an answer arriving during the call would be ignored. Only a meme
    // stores its media URL; the other types store an empty string that just marks the send as
    // pending. A retry puts back the entry that the failure removed.
    m_pending.insert(localId, send.type == u"meme" ? send.mediaUrl : QString());
    // The push context is asked for at each try, so a retry uses the current one.
    m_dependencies.sender->insertAttachment(m_dependencies.repositories, send, localId,
                                            m_dependencies.push());
}

void RichSends::onAttachmentStored(const QString& communityId, const QString& localId,
                                   const QVariantMap& row)
{
    // Skips answers for another community or for an id not started here, and a second answer for
    // the same try, because the first one took the entry out.
    if (communityId != m_communityId || !m_pending.contains(localId) || m_closed)
        return;
    m_dependencies.timeline->appendOrReplace(row, localId);
    Q_EMIT m_dependencies.timeline->newestRowsAdded();
    attachmentDone(localId);
}

// The queue must already count the send as failed when this runs, or no snack bar shows.
void RichSends::onAttachmentFailed(const QString& communityId, const QString& localId,
                                   const QString& type)
{
    if (communityId != m_communityId || !m_pending.contains(localId) || m_closed)
        return;
    // The copy stays, marked not sent by the chat, until Retry or Delete; a row seen stored
    // meanwhile took its place, and nothing failed.
    if (m_dependencies.unsent->holdsFailed(localId))
        Q_EMIT snackRequested(type + u" could not be sent"_s, true);
    attachmentDone(localId);
}

// Ends one try, stored or failed. A meme's sound plays in both cases, provided autoplay is on and
// there is a player object.
void RichSends::attachmentDone(const QString& localId)
{
    const QString meme = m_pending.take(localId);
    if (!meme.isEmpty() && m_dependencies.memeAutoplay() && m_dependencies.players)
        m_dependencies.players->autoplayMeme(meme);
}

void RichSends::sendPoll(const QVariantMap& poll)
{
    sendStructured(pollInsertRow(m_communityId, m_dependencies.me(), poll), {});
}

void RichSends::sendEvent(const QVariantMap& event)
{
    // Read once so that the message row and the event row name the same person.
    const QString me = m_dependencies.me();
    sendStructured(eventInsertRow(m_communityId, me, event),
                   communityEventRow(m_communityId, me, event));
}

void RichSends::sendLocation(const QVariantMap& place)
{
    sendStructured(locationInsertRow(m_communityId, m_dependencies.me(), place), {});
}

// True means the link was handed on, not that it was stored; `linkSent` or `linkFailed` reports
// that later.
bool RichSends::sendLink(const QString& url, const QString& title)
{
    const QString link = url.trimmed();
    const QString me = m_dependencies.me();
    if (m_closed || link.isEmpty() || me.isEmpty())
        return false;
    sendStructured(linkInsertRow(m_communityId, me, link, title.trimmed(),
                                 m_dependencies.now().toUTC().toString(Qt::ISODateWithMs)),
                   {});
    return true;
}

// The sender is read from the row's sender_id, so the row builders have to set it; an empty one
// stops the send. An empty `eventRow` means the message stands alone and gets no second id.
void RichSends::sendStructured(const QVariantMap& row, const QVariantMap& eventRow)
{
    StructuredSend send{m_communityId, textOf(row.value(u"sender_id"_s)), row, eventRow};
    if (m_closed || send.senderId.isEmpty())
        return;
    // Ids made before the first try, so that a retry stores neither row twice.
    send.row.insert(u"id"_s, newRowId());
    if (!send.eventRow.isEmpty())
        send.eventRow.insert(u"id"_s, newRowId());
    const QDateTime now = m_dependencies.now().toUTC();
    const QString localId = localLibraryMessageId(
        structuredType(send),
        m_dependencies.sender->nextLocalMicros(now.toMSecsSinceEpoch() * 1000));
    // No copy shows while it goes out (the stored row comes with its insert event, a link's
    // with the answer); a failed one shows as not sent.
    m_dependencies.unsent->track(
        send.senderId, localId, send,
        pendingStructuredCopy(send, localId, now.toString(Qt::ISODateWithMs)));
    insertStructured(send, localId);
}

void RichSends::retry(const StructuredSend& send, const QString& localId)
{
    if (!m_closed)
        insertStructured(send, localId);
}

void RichSends::insertStructured(const StructuredSend& send, const QString& localId)
{
    // The answers do not pass the type along, so it is remembered here to choose the texts and the
    // link signals.
    m_structured.insert(localId, structuredType(send));
    m_dependencies.sender->insertStructured(m_dependencies.repositories.messages, send, localId);
}

void RichSends::onStructuredStored(const QString& communityId, const QString& localId,
                                   const QVariantMap& row)
{
    if (communityId != m_communityId || !m_structured.contains(localId))
        return;
    // Taken out before the closed check, so an answer after closing still clears its entry.
    const QString type = m_structured.take(localId);
    if (m_closed)
        return;
    ChatTimeline& timeline = *m_dependencies.timeline;
    // A retried copy gives way to the stored row; a link shows its row at once.
    if (type == u"link"_s || timeline.rows().indexOfId(localId) >= 0) {
        timeline.appendOrReplace(row, localId);
        Q_EMIT timeline.newestRowsAdded();
    }
    if (type == u"link"_s)
        Q_EMIT linkSent();
    else
        Q_EMIT snackRequested(textsOf(type).success, false, 2000);
}

void RichSends::onStructuredFailed(const QString& communityId, const QString& localId,
                                   const QString& error)
{
    if (communityId != m_communityId || !m_structured.contains(localId))
        return;
    const QString type = m_structured.take(localId);
    if (m_closed)
        return;
    // A row seen stored meanwhile took the copy's place: it was sent after all.
    if (!m_dependencies.unsent->holdsFailed(localId)) {
        // A link still reports that it was sent; the other types end without a snack bar.
        if (type == u"link"_s)
            Q_EMIT linkSent();
        return;
    }
    // The chat shows the copy, marked not sent, until Retry or Delete.
    if (type == u"link"_s) {
        Q_EMIT snackRequested(u"Link could not be sent"_s, true);
        Q_EMIT linkFailed(error);
    } else {
        Q_EMIT snackRequested(textsOf(type).failurePrefix + error, true);
    }
}

// Entries that are not string-keyed maps are skipped. The signal goes out once after the whole
// batch, even when the list is empty.
void RichSends::mergeReturnedRows(const QVariantList& rows, bool clearReply)
{
    if (m_closed)
        return;
    if (clearReply)
        m_dependencies.composer->clearReply();
    for (const QVariant& item : rows) {
        if (item.typeId() == QMetaType::QVariantMap)
            m_dependencies.timeline->appendOrReplace(item.toMap());
    }
    Q_EMIT m_dependencies.timeline->newestRowsAdded();
}

} // namespace korvantis::chat
