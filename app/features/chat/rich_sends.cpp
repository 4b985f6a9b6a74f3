/*
 * Sends GIFs, stickers, memes, music, polls, events, locations and links from one community chat
 * and handles the answers. An attachment shows at once as a local copy whose id waits in
 * m_pending, while the other kinds are handed to the sender under a ticket and add nothing to the
 * timeline when they are sent. The sender's signals are matched against those ids and tickets, so
 * answers to sends not started here are ignored. Once m_closed is set, no send starts and no
 * answer reaches the timeline.
 */
#include "features/chat/rich_sends.h"

#include "data/keyed_insert.h"
#include "features/chat/chat_rows.h"
#include "features/chat/chat_sound_players.h"
#include "features/chat/chat_timeline.h"
#include "features/chat/composer_state.h"
#include "features/chat/message_sender.h"
#include "features/chat/unsent_messages.h"

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

using Structured = MessageSender::Structured;

// The snack texts for one kind of structured send; the sender's error text is appended directly to
// failurePrefix, which therefore ends in a space.
struct StructuredTexts
{
    QString success;
    QString failurePrefix;
};

// Location leaves the switch and shares the final return with any value outside the enum, so every
// path yields texts.
StructuredTexts textsOf(int kind)
{
    switch (Structured(kind)) {
    case Structured::Poll:
        return {u"Poll created and shared!"_s, u"Error creating poll: "_s};
    case Structured::Event:
        return {u"Event created and shared"_s, u"Error creating event: "_s};
    case Structured::Location:
        break;
    }
    return {u"Location shared"_s, u"Error sharing location: "_s};
}

} // namespace

// The sender is dereferenced here, so it must be set before construction. Each connection has this
// object as its receiver or context and ends with it.
RichSends::RichSends(QString communityId, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)),
      m_dependencies(std::move(dependencies))
{
    MessageSender& sender = *m_dependencies.sender;
    connect(&sender, &MessageSender::attachmentStored, this, &RichSends::onAttachmentStored);
    connect(&sender, &MessageSender::attachmentFailed, this,
            [this](const QString& communityId, const QString& localId, const QString& type) {
                onAttachmentFailed(communityId, localId, type);
            });
    connect(&sender, &MessageSender::structuredFinished, this,
            [this](quint64 ticket, const QString& error) {
                if (!m_structured.contains(ticket))
                    return;
                // The ticket is taken before the closed check, so a closed chat still forgets it
                // and a repeated answer finds nothing.
                const StructuredTexts texts = textsOf(m_structured.take(ticket));
                if (m_closed)
                    return;
                // An empty error means success.
                if (error.isEmpty())
                    Q_EMIT snackRequested(texts.success, false, 2000);
                else
                    Q_EMIT snackRequested(texts.failurePrefix + error, true);
            });
    connect(&sender, &MessageSender::linkStored, this,
            [this](quint64 ticket, const QVariantMap& row) {
                // remove() is false for a ticket that was not issued here or was already answered.
                if (!m_links.remove(ticket) || m_closed)
                    return;
                m_dependencies.timeline->appendOrReplace(row);
                Q_EMIT m_dependencies.timeline->newestRowsAdded();
                Q_EMIT linkSent();
            });
    connect(&sender, &MessageSender::linkFailed, this,
            [this](quint64 ticket, const QString& error) {
                if (!m_links.remove(ticket) || m_closed)
                    return;
                Q_EMIT snackRequested(u"Link could not be sent"_s, true);
                Q_EMIT linkFailed(error);
            });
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

// Completes a pick with the reply and a fresh row id, overwriting what it held, and shows its copy
// before the insert starts. The stored row can then take the copy's place by localId. Without a
// sender id nothing happens and the reply stays.
void RichSends::sendAttachment(const AttachmentSend& pick)
{
    if (m_closed || pick.senderId.isEmpty())
        return;
    AttachmentSend send = pick;
    send.replyToId = textOf(m_dependencies.composer->replyingTo().value(u"id"_s));
    send.rowId = newRowId();
    const QDateTime now = m_dependencies.now().toUTC();
    const qint64 micros = m_dependencies.sender->nextLocalMicros(now.toMSecsSinceEpoch() * 1000);
    const QVariantMap copy = pendingAttachmentCopy(send, micros, now.toString(Qt::ISODateWithMs));
    const QString localId = textOf(copy.value(u"id"_s));
    // Cleared only now, because the reply's id had to be read into the send and its copy first.
    m_dependencies.composer->clearReply();
    m_dependencies.timeline->appendOrReplace(copy);
    Q_EMIT m_dependencies.timeline->newestRowsAdded();
    // Tracked before the insert, so a failure finds the send and its copy already kept for Retry.
    m_dependencies.unsent->track(send.senderId, localId, send, copy);
    insertAttachment(send, localId);
}

// Sends a kept attachment again under its old localId and row id. It adds no copy itself; the
// caller puts that back in the timeline.
void RichSends::retry(const AttachmentSend& send, const QString& localId)
{
    if (!m_closed)
        insertAttachment(send, localId);
}

void RichSends::insertAttachment(const AttachmentSend& send, const QString& localId)
{
    // The value also tells attachmentDone whether this was a meme: it is the sound's path for one
    // and empty for other types.
    m_pending.insert(localId, send.type == u"meme" ? send.mediaUrl : QString());
    m_dependencies.sender->insertAttachment(m_dependencies.repositories, send, localId,
                                            m_dependencies.push());
}

void RichSends::onAttachmentStored(const QString& communityId, const QString& localId,
                                   const QVariantMap& row)
{
    if (communityId != m_communityId || !m_pending.contains(localId) || m_closed)
        return;
    m_dependencies.timeline->appendOrReplace(row, localId);
    Q_EMIT m_dependencies.timeline->newestRowsAdded();
    attachmentDone(localId);
}

void RichSends::onAttachmentFailed(const QString& communityId, const QString& localId,
                                   const QString& type)
{
    if (communityId != m_communityId || !m_pending.contains(localId) || m_closed)
        return;
    // The copy stays, marked not sent by the chat, until Retry or Delete.
    Q_EMIT snackRequested(type + u" could not be sent"_s, true);
    attachmentDone(localId);
}

// Ends the wait for one attachment, whether stored or failed, so a meme's sound plays either way.
// The players may be null, in which case nothing plays.
void RichSends::attachmentDone(const QString& localId)
{
    const QString meme = m_pending.take(localId);
    if (!meme.isEmpty() && m_dependencies.memeAutoplay() && m_dependencies.players)
        m_dependencies.players->autoplayMeme(meme);
}

void RichSends::sendPoll(const QVariantMap& poll)
{
    sendStructured(int(Structured::Poll), pollInsertRow(m_communityId, m_dependencies.me(), poll),
                   {});
}

void RichSends::sendEvent(const QVariantMap& event)
{
    // Read once, so the message row and the event row name the same account.
    const QString me = m_dependencies.me();
    sendStructured(int(Structured::Event), eventInsertRow(m_communityId, me, event),
                   communityEventRow(m_communityId, me, event));
}

void RichSends::sendLocation(const QVariantMap& place)
{
    sendStructured(int(Structured::Location),
                   locationInsertRow(m_communityId, m_dependencies.me(), place), {});
}

// The sender id is checked in the finished row, so a poll, event or location without an account is
// dropped without a snack.
void RichSends::sendStructured(int kind, const QVariantMap& row, const QVariantMap& eventRow)
{
    if (m_closed || textOf(row.value(u"sender_id"_s)).isEmpty())
        return;
    MessageSender& sender = *m_dependencies.sender;
    const quint64 ticket = sender.nextTicket();
    // Recorded before the sender is called, so even an answer that came during the call would be
    // recognised.
    m_structured.insert(ticket, kind);
    sender.insertStructured(m_dependencies.repositories.messages, Structured(kind), row, eventRow,
                            ticket);
}

// Returns whether the send was started, not whether it was stored; the result follows as linkSent
// or linkFailed. A link of spaces only counts as empty and returns false.
bool RichSends::sendLink(const QString& url, const QString& title)
{
    const QString link = url.trimmed();
    const QString me = m_dependencies.me();
    if (m_closed || link.isEmpty() || me.isEmpty())
        return false;
    MessageSender& sender = *m_dependencies.sender;
    const quint64 ticket = sender.nextTicket();
    m_links.insert(ticket);
    sender.insertLink(m_dependencies.repositories.messages,
                      linkInsertRow(m_communityId, me, link, title.trimmed(),
                                    m_dependencies.now().toUTC().toString(Qt::ISODateWithMs)),
                      ticket);
    return true;
}

// Puts rows that already exist into the timeline. Items that are not maps are skipped, and
// newestRowsAdded is emitted once after the loop, also for an empty list.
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
