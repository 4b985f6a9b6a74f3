/*
 * Remembers sends under their local ids until they are stored, so that a failed one can be shown,
 * tried again or discarded. track() adds an entry, the sender's stored signals drop it, and its
 * failure signals mark it and pass the copy on through failed(). The `failed` flag and the mark
 * inside the copy change together, and retry() and remove() act on a failed entry of the same
 * account.
 */
#include "features/chat/unsent_messages.h"

#include "features/chat/message_sender.h"
#include "services_context.h"

using namespace Qt::StringLiterals;

namespace korvantis::chat {

UnsentMessages* UnsentMessages::of(const ServicesContext& services)
{
    MessageSender* sender = MessageSender::of(services);
    // Without a MessageSender there are no signals to follow, so no object is made and callers
    // must handle null.
    if (!sender)
        return nullptr;
    return services.shared<UnsentMessages>(
        [sender] { return std::make_unique<UnsentMessages>(sender); });
}

UnsentMessages::UnsentMessages(MessageSender* sender)
{
    connect(sender, &MessageSender::textStored, this,
            [this](const QString&, const QString& localId) { onStored(localId); });
    connect(sender, &MessageSender::attachmentStored, this,
            [this](const QString&, const QString& localId) { onStored(localId); });
    connect(sender, &MessageSender::textFailed, this,
            [this](const QString&, const QString& localId) { onFailed(localId); });
    connect(sender, &MessageSender::attachmentFailed, this,
            [this](const QString&, const QString& localId) { onFailed(localId); });
}

void UnsentMessages::onStored(const QString& localId)
{
    m_entries.remove(localId);
}

void UnsentMessages::onFailed(const QString& localId)
{
    const auto it = m_entries.find(localId);
    // Unknown ids and entries already failed are skipped, so failed() is emitted once per attempt;
    // retry() clears the flag for the next one.
    if (it == m_entries.end() || it->failed)
        return;
    it->failed = true;
    it->copy = markedFailed(it->copy, true);
    Q_EMIT failed(it->accountId, it->communityId, it->copy);
}

void UnsentMessages::track(const QString& accountId, const QString& localId, const Send& send,
                           const QVariantMap& copy)
{
    // Each kind in Send needs a communityId, all of one type, or the visit does not compile.
    const QString communityId = std::visit([](const auto& kind) { return kind.communityId; }, send);
    m_entries.insert(localId, {accountId, communityId, send, markedFailed(copy, false), false});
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
    // A send on its way again has `failed` false, so a second retry is not handed the same
    // message. The entry stays for the next outcome.
    if (it == m_entries.end() || !it->failed || it->accountId != accountId)
        return std::nullopt;
    it->failed = false;
    it->copy = markedFailed(it->copy, false);
    return Unsent{it->send, it->copy};
}

bool UnsentMessages::remove(const QString& accountId, const QString& localId)
{
    const auto it = m_entries.constFind(localId);
    // An entry whose send is still on its way stays, as onFailed() needs it.
    if (it == m_entries.cend() || !it->failed || it->accountId != accountId)
        return false;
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
