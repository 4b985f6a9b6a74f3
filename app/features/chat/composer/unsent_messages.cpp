#include "features/chat/composer/unsent_messages.h"

#include "features/chat/composer/message_sender.h"
#include "features/chat/timeline/timeline_merge.h"
#include "services_context.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

UnsentMessages* UnsentMessages::of(const ServicesContext& services)
{
    MessageSender* sender = MessageSender::of(services);
    if (!sender)
        return nullptr;
    return services.shared<UnsentMessages>(
        [sender] { return std::make_unique<UnsentMessages>(sender); });
}

UnsentMessages::UnsentMessages(MessageSender* sender)
{
    const auto stored = [this](const QString&, const QString& localId) { markStored(localId); };
    const auto failed = [this](const QString&, const QString& localId) {
        if (const auto it = m_entries.constFind(localId); it != m_entries.cend())
            markFailed(localId, Send(it->send));
    };
    connect(sender, &MessageSender::textStored, this, stored);
    connect(sender, &MessageSender::attachmentStored, this, stored);
    connect(sender, &MessageSender::structuredStored, this, stored);
    connect(sender, &MessageSender::textFailed, this, failed);
    connect(sender, &MessageSender::attachmentFailed, this, failed);
    connect(sender, &MessageSender::structuredFailed, this, failed);
}

void UnsentMessages::markStored(const QString& localId)
{
    m_entries.remove(localId);
}

void UnsentMessages::forgetStored(const QString& accountId, const QSet<QString>& rowIds)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->accountId == accountId && rowIds.contains(rowIdOf(it->send)))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

QString UnsentMessages::rowIdOf(const Send& send)
{
    return std::visit(
        [](const auto& kind) {
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, StructuredSend>)
                return kind.row.value(u"id"_s).toString();
            else
                return kind.rowId;
        },
        send);
}

void UnsentMessages::markFailed(const QString& localId, const Send& send)
{
    const auto it = m_entries.find(localId);
    if (it == m_entries.end() || it->failed)
        return;
    it->send = send;
    it->failed = true;
    it->copy = markedFailed(it->copy, true);
    Q_EMIT failed(it->accountId, it->communityId, it->copy);
}

void UnsentMessages::track(const QString& accountId, const QString& localId, const Send& send,
                           const QVariantMap& copy)
{
    const QString communityId = std::visit([](const auto& kind) { return kind.communityId; }, send);
    // The copy knows its row: when that arrives stored, it takes the copy's place.
    QVariantMap kept = markedFailed(copy, false);
    if (const QString rowId = rowIdOf(send); !rowId.isEmpty())
        kept.insert(CopyRowIdKey, rowId);
    m_entries.insert(localId, {accountId, communityId, send, kept, false});
}

QList<QVariantMap> UnsentMessages::failedCopies(const QString& accountId,
                                                const QString& communityId) const
{
    QList<QVariantMap> copies;
    for (const Entry& entry : m_entries) {
        if (entry.failed && entry.accountId == accountId && entry.communityId == communityId)
            copies.append(entry.copy);
    }
    return copies;
}

std::optional<UnsentMessages::Unsent> UnsentMessages::retry(const QString& accountId,
                                                            const QString& localId)
{
    const auto it = m_entries.find(localId);
    if (it == m_entries.end() || !it->failed || it->accountId != accountId)
        return std::nullopt;
    it->failed = false;
    it->copy = markedFailed(it->copy, false);
    return Unsent{it->send, it->copy};
}

bool UnsentMessages::remove(const QString& accountId, const QString& localId)
{
    const auto it = m_entries.constFind(localId);
    if (it == m_entries.cend() || !it->failed || it->accountId != accountId)
        return false;
    // The recording is ours; picked files are the user's and stay.
    if (const auto* voice = std::get_if<VoiceSend>(&it->send); voice && !voice->localPath.isEmpty())
        QFile::remove(voice->localPath);
    m_entries.erase(it);
    return true;
}

QVariantMap UnsentMessages::markedFailed(QVariantMap copy, bool failed)
{
    if (failed)
        copy.insert(u"__send_failed"_s, true);
    else
        copy.remove(u"__send_failed"_s);
    return copy;
}

} // namespace korvantis::chat
