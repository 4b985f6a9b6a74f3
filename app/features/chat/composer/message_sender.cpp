/*
 * Runs the chats' inserts as coroutines and reports each outcome by signal, under the local id the
 * caller gave. Texts and attachments follow one path: insert the row, announce it, then fan out
 * pushes to the members. Structured sends stop after the announcement, and insertRow hands its
 * result straight back to the caller. Two counters are shared by these coroutines: m_inFlight for
 * inserts, which settle polls before a session ends, and m_fanOuts for the pushes that follow.
 */
#include "features/chat/composer/message_sender.h"

#include "data/chat_lookup_repository.h"
#include "data/message_repository.h"
#include "features/chat/chat_logging.h"
#include "services_context.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

MessageSender* MessageSender::of(const ServicesContext& services)
{
    return services.shared<MessageSender>([] { return std::make_unique<MessageSender>(); });
}

// The result is strictly increasing even if the clock stands still or steps back. After 5000, a
// clock of 5000 gives 5001, then a clock of 4000 gives 5002, and a clock of 9000 gives 9000.
qint64 MessageSender::nextLocalMicros(qint64 nowMicros)
{
    m_lastMicros = std::max(nowMicros, m_lastMicros + 1);
    return m_lastMicros;
}

// Arguments are taken by value because the coroutine outlives the call: its frame keeps the copies
// across each co_await, where references to the caller's objects could dangle.
QCoro::Task<void> MessageSender::insertText(SendRepositories repositories, TextSend send,
                                            QString localId, QString createdAtUtc, PushContext push)
{
    ++m_inFlight;
    const auto stored =
        co_await repositories.messages->insertMessage(textInsertRow(send, createdAtUtc));
    // Lowered as soon as the insert answers, before the signals, so a slot that reads inFlight()
    // no longer counts this send, and settle does not wait for its pushes.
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
    // Announced before the fan-out, so the chat does not wait for PushDelay and the push calls to
    // learn that its message is stored.
    Q_EMIT textStored(send.communityId, localId, stored.value());
    co_await fanOut(std::move(repositories), std::move(push), stored.value());
}

// Emits no signal and starts no fan-out; the caller handles the result, failures included.
QCoro::Task<supabase::Result<QVariantMap>>
MessageSender::insertRow(std::shared_ptr<MessageRepository> repository, QVariantMap row)
{
    ++m_inFlight;
    auto stored = co_await repository->insertMessage(std::move(row));
    --m_inFlight;
    co_return stored;
}

QCoro::Task<void> MessageSender::fanOut(SendRepositories repositories, PushContext context,
                                        QVariantMap storedRow, std::function<QDateTime()> now)
{
    // Without a sender the member query could not leave them out. This exit comes before the
    // counter is raised, so fanOutFinished is not emitted for it.
    if (context.senderId.isEmpty())
        co_return;
    ++m_fanOuts;
    int pushed = 0;
    // Each exit below must call this once, or fanOutsRunning() stays too high. The references it
    // captures point into the coroutine's frame and stay valid across the awaits.
    const auto finish = [&] {
        --m_fanOuts;
        Q_EMIT fanOutFinished(context.communityId, pushed);
    };
    MemberQuery query;
    query.excluding = context.senderId;
    const auto members = co_await repositories.lookups->members(context.communityId, query);
    if (!members.ok()) {
        qCWarning(lcChat).noquote()
            << "[CommunityPush] notification failed:" << members.error().toString();
        finish();
        co_return;
    }
    const QStringList recipients = pushRecipients(members.value());
    if (recipients.isEmpty()) {
        finish();
        co_return;
    }
    // Gives members reading the chat time to refresh their presence rows. The chat may close
    // meanwhile: the stored message is still announced.
    co_await QCoro::sleepFor(PushDelay);
    // The clock is read after the delay, so the window counts back from the moment of the check:
    // at 12:00:30 UTC, presence rows since 11:59:30 are asked for.
    const QDateTime since =
        (now ? now() : QDateTime::currentDateTimeUtc()).toUTC().addSecs(-PresenceWindow.count());
    const auto presence = co_await repositories.lookups->recentPresence(
        recipients, since.toString(Qt::ISODateWithMs));
    // If the presence read fails, nobody is suppressed: a needless push is accepted rather than a
    // missed one.
    const QSet<QString> suppressed =
        presence.ok() ? suppressedRecipients(presence.value(), context.communityId)
                      : QSet<QString>();
    QStringList targets;
    for (const QString& id : recipients) {
        if (!suppressed.contains(id))
            targets.append(id);
    }
    if (targets.isEmpty()) {
        qCInfo(lcChat).noquote() << u"[CommunityPush] All %1 recipients active — FCM suppressed ✅"_s
                                        .arg(recipients.size());
        finish();
        co_return;
    }
    qCInfo(lcChat).noquote() << u"[CommunityPush] FCM → %1 recipient(s) | suppressed: %2"_s
                                    .arg(targets.size())
                                    .arg(suppressed.size());

    // Workers take the next target until none is left; a failed call is logged once and the
    // other recipients are still told.
    struct Queue
    {
        QStringList targets;
        // The test and the increment run with no co_await between them, so workers on one thread
        // cannot take the same target. Nothing locks this index, so the workers must stay on that
        // thread.
        int next = 0;
        bool failed = false;
    };
    auto queue = std::make_shared<Queue>(Queue{targets});
    // Everything is passed as a parameter rather than captured, since a coroutine copies its
    // parameters into its frame but leaves captures in the lambda object.
    const auto worker = [](std::shared_ptr<MessageRepository> repository, PushContext context,
                           QVariantMap row, std::shared_ptr<Queue> queue) -> QCoro::Task<int> {
        int done = 0;
        while (queue->next < queue->targets.size()) {
            const QString target = queue->targets.at(queue->next++);
            const auto answer = co_await repository->invokePush(pushBody(context, target, row));
            if (!answer.ok()) {
                if (!queue->failed)
                    qCWarning(lcChat).noquote()
                        << "[CommunityPush] notification failed:" << answer.error().toString();
                queue->failed = true;
                continue;
            }
            ++done;
        }
        co_return done;
    };
    std::vector<QCoro::Task<int>> workers;
    // A QCoro task starts running when it is created, so this loop sets the calls going side by
    // side. 40 targets get 16 workers, 3 targets get 3.
    for (int i = 0; i < std::min(PushConcurrency, int(targets.size())); ++i)
        workers.push_back(worker(repositories.messages, context, storedRow, queue));
    // Awaiting in order only collects the counts; the workers are already running. `pushed` ends
    // up as the number of calls that succeeded.
    for (QCoro::Task<int>& task : workers)
        pushed += co_await task;
    finish();
}

// Follows the same steps as insertText, but the failure signal also names the attachment's type.
QCoro::Task<void> MessageSender::insertAttachment(SendRepositories repositories,
                                                  AttachmentSend send, QString localId,
                                                  PushContext push)
{
    ++m_inFlight;
    const auto stored = co_await repositories.messages->insertMessage(attachmentInsertRow(send));
    --m_inFlight;
    if (!stored.ok()) {
        const QString error = stored.error().toString();
        qCWarning(lcChat).noquote() << "[CommunityMessages] Attachment send failed:" << error;
        Q_EMIT attachmentFailed(send.communityId, localId, send.type, error);
        co_return;
    }
    Q_EMIT attachmentStored(send.communityId, localId, stored.value());
    co_await fanOut(std::move(repositories), std::move(push), stored.value());
}

QCoro::Task<void> MessageSender::insertStructured(std::shared_ptr<MessageRepository> repository,
                                                  StructuredSend send, QString localId)
{
    // The count covers both inserts, so settle also waits for an event's calendar row. The stored
    // signal likewise comes only after that second insert has answered.
    ++m_inFlight;
    const auto stored = co_await repository->insertMessage(send.row);
    // The calendar row is tried only once the message is stored, so a failed message leaves no
    // calendar entry without one.
    if (stored.ok() && !send.eventRow.isEmpty()) {
        // The message is what members see; a missing calendar row is only logged.
        const auto event = co_await repository->insertCommunityEvent(send.eventRow);
        if (!event.ok())
            qCWarning(lcChat).noquote() << "[CommunityMessages] community_events insert failed:"
                                        << event.error().toString();
    }
    --m_inFlight;
    if (!stored.ok()) {
        const QString error = stored.error().toString();
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] Error sending" << structuredType(send) << "message:" << error;
        Q_EMIT structuredFailed(send.communityId, localId, error);
        co_return;
    }
    Q_EMIT structuredStored(send.communityId, localId, stored.value());
}

// Static and given a QPointer because the sender may be destroyed during a sleep; the pointer is
// tested again on each round before it is used.
QCoro::Task<void> MessageSender::settle(QPointer<MessageSender> sender,
                                        std::chrono::milliseconds limit,
                                        std::function<void(int)> waiting)
{
    // The steady clock keeps the limit right when the system time is changed. The deadline is
    // looked at once per round, so the wait can overrun it by about one 100 ms sleep.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (sender && sender->inFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
        if (waiting)
            waiting(sender->inFlight());
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
    // The 0 means that the waiting is over, not that each send went through: it is also told when
    // the limit passed or the sender is gone.
    if (waiting)
        waiting(0);
}

} // namespace korvantis::chat
