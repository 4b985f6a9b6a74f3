#include "features/minichat/mini_chat_sends.h"

#include "data/chat_media_service.h"
#include "data/keyed_insert.h"
#include "data/mini_chat_repository.h"
#include "features/chat/composer/message_sender.h"
#include "features/minichat/mini_chat_rules.h"
#include "utils/logging.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::minichat {

namespace {

const QString PendingMark = u"__pending"_s;
const QString FailedMark = u"__send_failed"_s;

} // namespace

MiniChatSends* MiniChatSends::of(const ServicesContext& services)
{
    chat::MessageSender* counter = chat::MessageSender::of(services);
    if (!counter)
        return nullptr;
    return services.shared<MiniChatSends>(
        [counter] { return std::make_unique<MiniChatSends>(counter); });
}

MiniChatSends::MiniChatSends(chat::MessageSender* counter) : m_counter(counter) {}

bool MiniChatSends::isPending(const QVariantMap& copy)
{
    return copy.value(PendingMark).toBool();
}

bool MiniChatSends::isFailed(const QVariantMap& copy)
{
    return copy.value(FailedMark).toBool();
}

QVariantMap MiniChatSends::copyOf(const Entry& entry)
{
    const MiniSend& send = entry.send;
    // Until its upload a picture or a sound plays from the file it was picked from.
    QVariant media;
    if (!send.mediaUrl.isEmpty())
        media = send.mediaUrl;
    else if (!send.localFile.isEmpty())
        media = QUrl::fromLocalFile(send.localFile).toString();
    QVariantMap copy{{u"id"_s, send.id},
                     {u"chat_id"_s, send.chatId},
                     {u"sender_id"_s, send.accountId},
                     {u"receiver_id"_s, send.receiverId},
                     {u"message_text"_s, send.text},
                     {u"message_type"_s, send.type},
                     {u"media_url"_s, media},
                     {u"metadata"_s, send.metadata},
                     {u"created_at"_s, entry.createdAt.toUTC().toString(Qt::ISODateWithMs)}};
    copy.insert(entry.failed ? FailedMark : PendingMark, true);
    return copy;
}

QString MiniChatSends::start(ServicesContext services, MiniSend send, const QDateTime& now)
{
    if (send.id.isEmpty())
        send.id = newRowId();
    const QString id = send.id;
    const Entry& entry = *m_entries.insert(id, {std::move(send), now, ++m_lastOrder, false});
    Q_EMIT pending(entry.send.accountId, entry.send.chatId, copyOf(entry));
    Q_EMIT runningChanged();
    run(std::move(services), id);
    return id;
}

MiniChatSends::Retry MiniChatSends::retry(ServicesContext services, const QString& accountId,
                                          const QString& id, const QDateTime& now)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->failed || it->send.accountId != accountId)
        return Retry::NoSuchSend;
    if (it->send.mediaUrl.isEmpty() && !it->send.localFile.isEmpty() &&
        !QFileInfo::exists(it->send.localFile))
        return Retry::FileGone;
    it->failed = false;
    // It goes out now: its copy moves to where its row will be.
    it->createdAt = now;
    it->order = ++m_lastOrder;
    Q_EMIT pending(accountId, it->send.chatId, copyOf(*it));
    Q_EMIT runningChanged();
    run(std::move(services), id);
    return Retry::Started;
}

bool MiniChatSends::remove(const QString& accountId, const QString& id)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend() || !it->failed || it->send.accountId != accountId)
        return false;
    m_entries.erase(it);
    return true;
}

QList<QVariantMap> MiniChatSends::copies(const QString& accountId, const QString& chatId) const
{
    QList<const Entry*> kept;
    for (const Entry& entry : m_entries) {
        if (entry.send.accountId == accountId && entry.send.chatId == chatId)
            kept.append(&entry);
    }
    std::sort(kept.begin(), kept.end(),
              [](const Entry* a, const Entry* b) { return a->order < b->order; });
    QList<QVariantMap> result;
    result.reserve(kept.size());
    for (const Entry* entry : std::as_const(kept))
        result.append(copyOf(*entry));
    return result;
}

void MiniChatSends::forgetStored(const QString& accountId, const QString& chatId,
                                 const QSet<QString>& storedIds)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->failed && it->send.accountId == accountId && it->send.chatId == chatId &&
            storedIds.contains(it.key()))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

int MiniChatSends::running(const QString& accountId, const QString& chatId) const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) {
        return !entry.failed && entry.send.accountId == accountId && entry.send.chatId == chatId;
    }));
}

void MiniChatSends::finishFailed(const QString& id, const QString& reason)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->failed = true;
    Q_EMIT failed(it->send.accountId, it->send.chatId, copyOf(*it), reason);
    Q_EMIT runningChanged();
}

QCoro::Task<void> MiniChatSends::run(ServicesContext services, QString id)
{
    QPointer<MiniChatSends> self(this);
    MiniSend send = m_entries.value(id).send;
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
        if (uploaded)
            send.mediaUrl = uploaded->value(u"url"_s, uploaded->value(u"file_url"_s));
        if (send.mediaUrl.isEmpty()) {
            endSend();
            if (self) {
                const bool audio = send.type == u"audio"_s;
                finishFailed(id, audio ? u"Could not upload that audio."_s
                                       : u"Could not upload that photo."_s);
            }
            co_return;
        }
        // A retry after a failed insert sends this address rather than the file again.
        if (self && m_entries.contains(id))
            m_entries[id].send.mediaUrl = send.mediaUrl;
    }

    QJsonObject fields;
    fields.insert(u"id"_s, id);
    fields.insert(u"chat_id"_s, send.chatId);
    fields.insert(u"sender_id"_s, send.accountId);
    fields.insert(u"receiver_id"_s, send.receiverId);
    fields.insert(u"message_text"_s, send.text);
    fields.insert(u"message_type"_s, send.type);
    fields.insert(u"media_url"_s,
                  send.mediaUrl.isEmpty() ? QJsonValue() : QJsonValue(send.mediaUrl));
    fields.insert(u"metadata"_s, QJsonObject::fromVariantMap(send.metadata));
    MiniChatRepository repository(services);
    const auto inserted = co_await repository.insertMessage(fields);
    endSend();
    if (!inserted.ok()) {
        qCWarning(lcBackend).noquote() << "[MiniChat] send failed:" << inserted.error().toString();
        if (self)
            finishFailed(id, u"Could not send that message."_s);
        co_return;
    }
    if (self) {
        m_entries.remove(id);
        Q_EMIT stored(send.accountId, send.chatId, id, inserted.value());
        Q_EMIT runningChanged();
    }

    const QJsonObject body =
        notificationBody(send.chatId, inserted.value(), send.accountId, send.receiverId);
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
