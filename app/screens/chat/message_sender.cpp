/*
 * Runs text inserts for the chats and announces each outcome by signal. insertText counts itself
 * as in flight while it awaits the repository, then emits textStored or textFailed with the
 * community id and the local id.
 */
#include "screens/chat/message_sender.h"

#include "screens/chat/chat_logging.h"
#include "screens/chat/chat_repository.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korvantis::chat {

MessageSender& MessageSender::instance()
{
    static MessageSender sender;
    return sender;
}

qint64 MessageSender::nextLocalMicros(qint64 nowMicros)
{
    // After 1000 was handed out, another call at 1000 gives 1001, and so does one after the clock
    // was set back, so the values strictly rise.
    m_lastMicros = std::max(nowMicros, m_lastMicros + 1);
    return m_lastMicros;
}

QCoro::Task<void> MessageSender::insertText(std::shared_ptr<ChatRepository> repository,
                                            TextSend send, QString localId, QString createdAtUtc)
{
    ++m_inFlight;
    const auto stored =
        co_await repository->insertMessage(textInsertRow(send, createdAtUtc), SentMessageColumns);
    // Lowered before either signal, so a slot that reads inFlight no longer counts this insert.
    --m_inFlight;
    if (!stored.ok()) {
        const QString error = stored.error().toString();
        qCWarning(lcChat).noquote() << "[CommunityMessages] Send failed:" << error;
        Q_EMIT textFailed(send.communityId, localId, error);
        co_return;
    }
    qCDebug(lcChat).noquote() << "[CommunityMessages] sendMessage inserted row:"
                              << QJsonDocument(QJsonObject::fromVariantMap(stored.value()))
                                     .toJson(QJsonDocument::Compact);
    Q_EMIT textStored(send.communityId, localId, stored.value());
}

} // namespace korvantis::chat
