#include "features/minichat/mini_chat_sends.h"

#include "data/chat_media_service.h"
#include "data/keyed_insert.h"
#include "data/mini_chat_repository.h"
#include "features/chat/composer/message_sender.h"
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

const QString PendingMark = u"__pending"_s;
const QString FailedMark = u"__send_failed"_s;

} // namespace

MiniChatSends* MiniChatSends::of(const ServicesContext& services)
{
    chat::MessageSender* counter = chat::MessageSender::of(services);
    if (!counter)
        return nullptr;
    const QString folder = services.dataFolder();
    return services.shared<MiniChatSends>([counter, &folder] {
        return std::make_unique<MiniChatSends>(
            counter, folder.isEmpty() ? QString() : folder + u"/unsent-mini"_s);
    });
}

MiniChatSends::MiniChatSends(chat::MessageSender* counter, QString folder)
    : m_counter(counter), m_files(std::move(folder))
{
    const QHash<QString, QJsonArray> kept = m_files.readAll();
    for (auto file = kept.cbegin(); file != kept.cend(); ++file) {
        for (const QJsonValue& record : file.value())
            restore(file.key(), record.toObject());
    }
}

void MiniChatSends::restore(const QString& accountId, const QJsonObject& record)
{
    const auto text = [&](const QString& key) { return record.value(key).toString(); };
    MiniSend send{text(u"id"_s),
                  accountId,
                  text(u"chatId"_s),
                  text(u"receiverId"_s),
                  text(u"text"_s),
                  text(u"type"_s),
                  text(u"mediaUrl"_s),
                  text(u"localFile"_s),
                  record.value(u"metadata"_s).toObject().toVariantMap()};
    const QDateTime createdAt = QDateTime::fromString(text(u"createdAt"_s), Qt::ISODateWithMs);
    if (send.id.isEmpty() || send.chatId.isEmpty() || !createdAt.isValid() ||
        m_entries.contains(send.id))
        return;
    // Whatever it was doing when the process ended, it is not running now; its place among the
    // others is its order when written.
    const quint64 order = record.value(u"order"_s).toInteger();
    m_lastOrder = std::max(m_lastOrder, order);
    const QString id = send.id;
    m_entries.insert(id, {std::move(send), createdAt, order, true});
}

void MiniChatSends::save(const QString& accountId) const
{
    if (!m_files.onDisk())
        return;
    QJsonArray records;
    for (const Entry& entry : m_entries) {
        const MiniSend& send = entry.send;
        if (send.accountId != accountId)
            continue;
        records.append(QJsonObject{
            {u"id"_s, send.id},
            {u"chatId"_s, send.chatId},
            {u"receiverId"_s, send.receiverId},
            {u"text"_s, send.text},
            {u"type"_s, send.type},
            {u"mediaUrl"_s, send.mediaUrl},
            {u"localFile"_s, send.localFile},
            {u"metadata"_s, QJsonObject::fromVariantMap(send.metadata)},
            {u"createdAt"_s, entry.createdAt.toUTC().toString(Qt::ISODateWithMs)},
            {u"order"_s, qint64(entry.order)},
        });
    }
    m_files.write(accountId, records);
}

void MiniChatSends::forgetAccount(const QString& accountId)
{
    m_entries.removeIf(
        [&](const auto& entry) { return entry.value().send.accountId == accountId; });
    m_files.remove(accountId);
    Q_EMIT runningChanged();
}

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
    save(entry.send.accountId);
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
    save(accountId);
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
    save(accountId);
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
    const qsizetype removed = m_entries.removeIf([&](const auto& entry) {
        const Entry& kept = entry.value();
        return kept.failed && kept.send.accountId == accountId && kept.send.chatId == chatId &&
               storedIds.contains(entry.key());
    });
    if (removed > 0)
        save(accountId);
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
    save(it->send.accountId);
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
        if (self && m_entries.contains(id)) {
            m_entries[id].send.mediaUrl = send.mediaUrl;
            save(send.accountId);
        }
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
        save(send.accountId);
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
