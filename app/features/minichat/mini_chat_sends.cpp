/*
 * Takes a mini chat message from a local copy to a stored row, with its state kept in the shared
 * send queue. A new send or a retry records its copy in the queue, announces it, then starts a
 * coroutine that uploads a picked file if there is one, inserts the row and asks for a
 * notification. The coroutine works on its own copies of the context and the message, and looks at
 * this object again after a wait only through a guarded pointer. A failure puts the message back
 * in the queue as failed, including an address gained by an upload, so that a later retry can go
 * on from there.
 */
#include "features/minichat/mini_chat_sends.h"

#include "data/chat_media_service.h"
#include "data/keyed_insert.h"
#include "data/mini_chat_repository.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_queue.h"
#include "features/minichat/mini_chat_rules.h"
#include "utils/logging.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::minichat {

namespace {

// Keys inside the copy's own map, next to the row's columns. The queue is given copies without the
// pending mark; it is added afterwards for the view, here and in copies().
const QString PendingMark = u"__pending"_s;
const QString FailedMark = u"__send_failed"_s;

} // namespace

// Null when the context lacks either the sender or the queue, so callers must check the result.
MiniChatSends* MiniChatSends::of(const ServicesContext& services)
{
    chat::MessageSender* counter = chat::MessageSender::of(services);
    chat::SendQueue* queue = chat::SendQueue::of(services);
    if (!counter || !queue)
        return nullptr;
    return services.shared<MiniChatSends>(
        [counter, queue] { return std::make_unique<MiniChatSends>(counter, queue); });
}

MiniChatSends::MiniChatSends(chat::MessageSender* counter, chat::SendQueue* queue)
    : m_counter(counter), m_queue(queue)
{
    connect(queue, &chat::SendQueue::runningChanged, this, &MiniChatSends::runningChanged);
}

bool MiniChatSends::isPending(const QVariantMap& copy)
{
    return copy.value(PendingMark).toBool();
}

bool MiniChatSends::isFailed(const QVariantMap& copy)
{
    return copy.value(FailedMark).toBool();
}

QVariantMap MiniChatSends::copyOf(const MiniSend& send, const QString& createdAt)
{
    // Until its upload a picture or a sound plays from the file it was picked from.
    QVariant media;
    if (!send.mediaUrl.isEmpty())
        media = send.mediaUrl;
    else if (!send.localFile.isEmpty())
        media = QUrl::fromLocalFile(send.localFile).toString();
    return {{u"id"_s, send.id},
            {u"chat_id"_s, send.chatId},
            {u"sender_id"_s, send.accountId},
            {u"receiver_id"_s, send.receiverId},
            {u"message_text"_s, send.text},
            {u"message_type"_s, send.type},
            {u"media_url"_s, media},
            {u"metadata"_s, send.metadata},
            {u"created_at"_s, createdAt}};
}

QString MiniChatSends::start(ServicesContext services, MiniSend send, const QDateTime& now)
{
    if (send.id.isEmpty())
        send.id = newRowId();
    QVariantMap copy = copyOf(send, now.toUTC().toString(Qt::ISODateWithMs));
    // Tracked before the signal and before run(), because both the signal's receivers and the
    // coroutine may look the send up in the queue.
    m_queue->track(send.accountId, send.id, send, copy);
    copy.insert(PendingMark, true);
    Q_EMIT pending(send.accountId, send.chatId, copy);
    // Copied out first, since the next line moves the message away.
    const QString id = send.id;
    run(std::move(services), std::move(send));
    return id;
}

MiniChatSends::Retry MiniChatSends::retry(ServicesContext services, const QString& accountId,
                                          const QString& id, const QDateTime& now)
{
    const auto kept = m_queue->find(accountId, id);
    // Null for an unknown id, for a send still on its way and for a queued send of another type,
    // so a second tap on Retry while the first runs starts nothing.
    const MiniSend* send = kept && kept->failed ? std::get_if<MiniSend>(&kept->send) : nullptr;
    if (!send)
        return Retry::NoSuchSend;
    // The path matters only while there is no address: once the upload has succeeded, the retry
    // works even if the file was deleted.
    if (send->mediaUrl.isEmpty() && !send->localFile.isEmpty() &&
        !QFileInfo::exists(send->localFile))
        return Retry::FileGone;
    m_queue->retry(accountId, id);
    // It goes out now: its copy moves to where its row will be.
    QVariantMap copy = copyOf(*send, now.toUTC().toString(Qt::ISODateWithMs));
    // Stores the new time too, because run() reads created_at back from the queue when it rebuilds
    // the copy after an upload.
    m_queue->update(id, *send, copy);
    copy.insert(PendingMark, true);
    Q_EMIT pending(accountId, send->chatId, copy);
    run(std::move(services), *send);
    return Retry::Started;
}

bool MiniChatSends::remove(const QString& accountId, const QString& id)
{
    return m_queue->remove(accountId, id);
}

QList<QVariantMap> MiniChatSends::copies(const QString& accountId, const QString& chatId) const
{
    QList<QVariantMap> result;
    for (const chat::SendQueue::Unsent& kept : m_queue->sends(accountId, chatId)) {
        QVariantMap copy = kept.copy;
        if (!kept.failed)
            copy.insert(PendingMark, true);
        result.append(copy);
    }
    return result;
}

void MiniChatSends::forgetStored(const QString& accountId, const QString& chatId,
                                 const QSet<QString>& storedIds)
{
    QSet<QString> failed;
    for (const chat::SendQueue::Unsent& kept : m_queue->sends(accountId, chatId)) {
        // Running sends are passed over even when their row is already there; run() settles those
        // itself. With a failed, b running and both stored, just a is forgotten.
        const QString id = chat::SendQueue::rowIdOf(kept.send);
        if (kept.failed && storedIds.contains(id))
            failed.insert(id);
    }
    if (!failed.isEmpty())
        m_queue->forgetStored(accountId, failed);
}

int MiniChatSends::running(const QString& accountId, const QString& chatId) const
{
    return m_queue->running(accountId, chatId);
}

void MiniChatSends::finishFailed(const MiniSend& send, const QString& reason)
{
    // Nothing is announced when the entry has left the queue or is already marked failed, so one
    // failure is not reported twice.
    const auto kept = m_queue->find(send.accountId, send.id);
    if (!kept || kept->failed)
        return;
    m_queue->markFailed(send.id, send);
    Q_EMIT failed(send.accountId, send.chatId, chat::SendQueue::markedFailed(kept->copy, true),
                  reason);
}

QCoro::Task<void> MiniChatSends::run(ServicesContext services, MiniSend send)
{
    QPointer<MiniChatSends> self(this);
    // A local guarded pointer, so the count can be ended even if this object is destroyed during a
    // wait. Each way out after beginSend() must call endSend once.
    const QString id = send.id;
    // Counted from the first byte of an upload until the insert answers.
    QPointer<chat::MessageSender> counter = m_counter;
    if (counter)
        counter->beginSend();
    const auto endSend = [counter] {
        if (counter)
            counter->endSend();
    };

    if (send.mediaUrl.isEmpty() && !send.localFile.isEmpty()) {
        ChatMediaService media(services);
        const auto uploaded = co_await media.sendMedia(send.localFile);
        // The second key is read when the first is absent, not when it is present but empty. An
        // answer that yields no address counts as a failed upload.
        if (uploaded)
            send.mediaUrl = uploaded->value(u"url"_s, uploaded->value(u"file_url"_s));
        if (send.mediaUrl.isEmpty()) {
            endSend();
            if (self) {
                const bool audio = send.type == u"audio"_s;
                finishFailed(send, audio ? u"Could not upload that audio."_s
                                         : u"Could not upload that photo."_s);
            }
            co_return;
        }
        // A retry after a failed insert sends this address rather than the file again.
        if (self && m_queue) {
            // Keeps the original created_at, so the message does not change its place in time
            // because its upload finished.
            if (const auto kept = m_queue->find(send.accountId, id))
                m_queue->update(id, send,
                                copyOf(send, kept->copy.value(u"created_at"_s).toString()));
        }
    }

    QJsonObject fields;
    fields.insert(u"id"_s, id);
    fields.insert(u"chat_id"_s, send.chatId);
    fields.insert(u"sender_id"_s, send.accountId);
    fields.insert(u"receiver_id"_s, send.receiverId);
    fields.insert(u"message_text"_s, send.text);
    fields.insert(u"message_type"_s, send.type);
    // A message without media is sent with a JSON null rather than an empty string.
    fields.insert(u"media_url"_s,
                  send.mediaUrl.isEmpty() ? QJsonValue() : QJsonValue(send.mediaUrl));
    fields.insert(u"metadata"_s, QJsonObject::fromVariantMap(send.metadata));
    MiniChatRepository repository(services);
    const auto inserted = co_await repository.insertMessage(fields);
    // Ended before the notification, which therefore does not hold up anything waiting for running
    // sends.
    endSend();
    if (!inserted.ok()) {
        qCWarning(lcBackend).noquote() << "[MiniChat] send failed:" << inserted.error().toString();
        if (self)
            finishFailed(send, u"Could not send that message."_s);
        co_return;
    }
    if (self) {
        m_queue->markStored(id);
        Q_EMIT stored(send.accountId, send.chatId, id, inserted.value());
    }

    const QJsonObject body =
        notificationBody(send.chatId, inserted.value(), send.accountId, send.receiverId);
    // The row is already stored here, so a failed notification is logged and the message stays
    // sent.
    const auto delivered = co_await repository.notify(body);
    if (delivered.ok())
        qCInfo(lcBackend).noquote() << "[MiniChat] notification delivery:"
                                    << QJsonDocument::fromVariant(delivered.value().toVariant())
                                           .toJson(QJsonDocument::Compact);
    else
        qCWarning(lcBackend).noquote()
            << "[MiniChat] notification delivery failed:" << delivered.error().toString();
}

} // namespace korvantis::minichat
