/*
 * Tracks who else is typing in a community and announces the user's own typing, both over one
 * realtime channel. Received broadcasts pass through typingSignalFrom() into handleTyping(), which
 * updates m_flags, m_lastSeenMs and m_order; recompute() derives from them m_typingUserIds, the
 * list sentence() and avatars() read. expire() and sweep() take out people whose switch-off never
 * arrived. In the other direction, composerChanged() and the idle timer decide when sendTyping()
 * reports a change. The channel is opened by subscribe() or lent through attach(), and close()
 * ends both directions for good.
 */
#include "features/chat/composer/typing_indicator.h"

#include "data/message_repository.h"
#include "features/chat/composer/message_payloads.h"
#include "features/chat/timeline/chat_rows.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

// Accepts both key spellings, userId or user_id and isTyping or is_typing; where both are present
// the first wins. A message in which broadcastRow() finds no row gives no signal.
std::optional<TypingSignal> typingSignalFrom(const QJsonObject& message)
{
    const auto row = broadcastRow(message.toVariantMap());
    if (!row)
        return std::nullopt;
    const QVariant user =
        row->contains(u"userId"_s) ? row->value(u"userId"_s) : row->value(u"user_id"_s);
    const QVariant flag =
        row->contains(u"isTyping"_s) ? row->value(u"isTyping"_s) : row->value(u"is_typing"_s);
    return TypingSignal{textOf(user), isTrueFlag(flag)};
}

QString typingSentence(const QStringList& names, int count)
{
    // `count` decides the wording and `names` only fills it, so a missing name becomes "Someone".
    // A count of 2 names both people, 5 ends in "3 others", and 6 gives "6+ people are typing!".
    const auto name = [&](int i) { return i < names.size() ? names.at(i) : u"Someone"_s; };
    if (count <= 0)
        return {};
    if (count == 1)
        return name(0) + u" is typing..."_s;
    if (count == 2)
        return name(0) + u" and "_s + name(1) + u" are typing..."_s;
    if (count <= 5)
        return u"%1, %2 and %3 others are typing..."_s.arg(name(0), name(1)).arg(count - 2);
    return u"%1+ people are typing!"_s.arg(count);
}

TypingIndicator::TypingIndicator(QString communityId, Dependencies dependencies, QObject* parent)
    : TypingIndicator(std::move(communityId), std::move(dependencies), Options{}, parent)
{
}

TypingIndicator::TypingIndicator(QString communityId, Dependencies dependencies, Options options,
                                 QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_deps(std::move(dependencies)),
      m_options(std::move(options))
{
    // Only subscribe() starts this timer. With a channel from attach(), a lost switch-off is
    // handled by expire(), if an expiry is set.
    m_sweepTimer.setInterval(SweepInterval);
    connect(&m_sweepTimer, &QTimer::timeout, this, &TypingIndicator::sweep);
    m_expiryTimer.setSingleShot(true);
    connect(&m_expiryTimer, &QTimer::timeout, this, &TypingIndicator::expire);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_options.idle);
    // composerChanged() restarts this timer at each change with content, so it fires after a
    // pause. With m_isTyping cleared, the next change with content announces typing again.
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_isTyping) {
            m_isTyping = false;
            sendTyping(false);
        }
    });
}

TypingIndicator::~TypingIndicator()
{
    close();
}

qint64 TypingIndicator::nowMs() const
{
    return m_deps.nowMs ? m_deps.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QString TypingIndicator::sentence() const
{
    QStringList names;
    for (int i = 0; i < std::min<qsizetype>(2, m_typingUserIds.size()); ++i) {
        const QString full = m_deps.nameFor ? m_deps.nameFor(m_typingUserIds.at(i)) : QString();
        const QString first = full.section(u' ', 0, 0);
        names.append(first.isEmpty() ? u"Someone"_s : first);
    }
    return typingSentence(names, int(m_typingUserIds.size()));
}

QVariantList TypingIndicator::avatars() const
{
    // Five people get five avatars, but six get only four.
    const int shown = m_typingUserIds.size() > 5 ? 4 : int(m_typingUserIds.size());
    QVariantList out;
    for (int i = 0; i < shown; ++i) {
        const QString id = m_typingUserIds.at(i);
        out.append(QVariantMap{{u"id"_s, id},
                               {u"avatar"_s, m_deps.avatarFor ? m_deps.avatarFor(id) : QString()}});
    }
    return out;
}

void TypingIndicator::subscribe(const MessageRepository& repository)
{
    if (m_channel || m_closed || me().isEmpty())
        return;
    LiveChannel channel = repository.openTypingChannel(m_communityId);
    if (!channel)
        return;
    m_sweepTimer.start();
    QPointer<TypingIndicator> self(this);
    // The handler is set before subscribe() so that no early broadcast finds it missing. The
    // QPointer covers a broadcast delivered after this object is gone.
    channel->onBroadcast(MessageRepository::typingEvent(), [self](const QJsonObject& message) {
        if (self)
            self->handleTyping(message);
    });
    channel->subscribe();
    m_channel = channel.get();
    m_ownChannel = std::move(channel);
}

void TypingIndicator::attach(supabase::RealtimeChannel* channel)
{
    // The channel stays its owner's: subscribing is left to the owner, and close() only lets go of
    // the pointer. The handler remains registered, but handleTyping() ignores messages once
    // m_closed is set.
    if (m_closed || !channel)
        return;
    QPointer<TypingIndicator> self(this);
    channel->onBroadcast(MessageRepository::typingEvent(), [self](const QJsonObject& message) {
        if (self)
            self->handleTyping(message);
    });
    m_channel = channel;
}

bool TypingIndicator::isJoined() const
{
    return m_channel && m_channel->isJoined();
}

void TypingIndicator::close()
{
    m_closed = true;
    m_sweepTimer.stop();
    m_idleTimer.stop();
    m_expiryTimer.stop();
    m_ownChannel.close();
    m_channel = nullptr;
}

void TypingIndicator::setTimes(std::chrono::milliseconds idle, std::chrono::milliseconds expiry)
{
    m_idleTimer.setInterval(idle);
    m_options.idle = idle;
    m_options.expiry = expiry;
}

void TypingIndicator::composerChanged(const QString& text)
{
    if (m_closed)
        return;
    const bool content = m_options.ignoreBlankText ? !text.trimmed().isEmpty() : !text.isEmpty();
    // The second case repeats the "on" while typing continues: with resendOn at 3000 ms and the
    // last one sent at 1000, a change at 3500 stays silent and one at 4000 sends again. Zero turns
    // repeats off.
    if (!m_isTyping && content) {
        m_isTyping = true;
        sendTyping(true);
    } else if (m_isTyping && content && m_options.resendOn.count() > 0 &&
               nowMs() - m_onSentMs >= m_options.resendOn.count()) {
        sendTyping(true);
    } else if (!content && m_isTyping) {
        m_isTyping = false;
        sendTyping(false);
    }
    // Without content nothing is left to switch off.
    if (content)
        m_idleTimer.start();
    else
        m_idleTimer.stop();
}

void TypingIndicator::sendTyping(bool typing)
{
    const QString user = me();
    if (user.isEmpty())
        return;
    if (typing)
        m_onSentMs = nowMs();
    // Goes out even when the channel is not joined; only the broadcast depends on that.
    Q_EMIT ownTypingSent(typing);
    if (!m_channel || !m_channel->isJoined())
        return;
    QJsonObject flag{{u"user_id"_s, user}, {u"is_typing"_s, typing}};
    if (m_options.stampTime)
        flag.insert(u"timestamp"_s, QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    m_channel->sendBroadcast(MessageRepository::typingEvent(), flag);
}

void TypingIndicator::handleTyping(const QJsonObject& message)
{
    const auto signal = typingSignalFrom(message);
    if (m_closed || !signal || signal->userId.isEmpty() || signal->userId == me())
        return;
    if (m_options.onlyUser && signal->userId != m_options.onlyUser())
        return;
    // A person keeps the place of their first signal, through later switching off and on, until
    // expire() or sweep() drops the id.
    if (!m_flags.contains(signal->userId))
        m_order.append(signal->userId);
    m_flags.insert(signal->userId, signal->typing);
    if (signal->typing)
        m_lastSeenMs.insert(signal->userId, nowMs());
    else
        m_lastSeenMs.remove(signal->userId);
    recompute();
    if (m_options.expiry.count() > 0)
        expire();
}

void TypingIndicator::expire()
{
    const qint64 now = nowMs();
    const qint64 expiry = m_options.expiry.count();
    QStringList lapsed;
    qint64 next = -1;
    // With an expiry of 5000 ms and people last seen at 1000 and 3000, a run at 6000 drops the
    // first and arms the timer for the 2000 ms left to the second. Ids are collected first because
    // removing them here would disturb the iteration.
    for (auto it = m_lastSeenMs.cbegin(); it != m_lastSeenMs.cend(); ++it) {
        const qint64 due = it.value() + expiry;
        if (due <= now)
            lapsed.append(it.key());
        else if (next < 0 || due < next)
            next = due;
    }
    for (const QString& id : std::as_const(lapsed)) {
        m_flags.remove(id);
        m_lastSeenMs.remove(id);
        m_order.removeAll(id);
    }
    // A timer may fire a little early: it is armed again for what is left.
    if (next >= 0)
        m_expiryTimer.start(std::chrono::milliseconds(next - now));
    else
        m_expiryTimer.stop();
    if (!lapsed.isEmpty())
        recompute();
}

void TypingIndicator::sweep()
{
    const qint64 now = nowMs();
    QStringList stale;
    for (auto it = m_lastSeenMs.cbegin(); it != m_lastSeenMs.cend(); ++it) {
        // Whole seconds are compared: an age of StaleSeconds plus 999 ms still counts as
        // StaleSeconds and stays.
        if ((now - it.value()) / 1000 > StaleSeconds)
            stale.append(it.key());
    }
    if (stale.isEmpty())
        return;
    for (const QString& id : std::as_const(stale)) {
        m_flags.remove(id);
        m_lastSeenMs.remove(id);
        m_order.removeAll(id);
    }
    recompute();
}

void TypingIndicator::recompute()
{
    QStringList typing;
    for (const QString& id : std::as_const(m_order)) {
        if (m_flags.value(id))
            typing.append(id);
    }
    // A repeated "on" from someone already listed refreshes their time but leaves the list equal,
    // so no signal goes out.
    if (typing == m_typingUserIds)
        return;
    m_typingUserIds = typing;
    Q_EMIT typingChanged();
}

} // namespace korvantis::chat
