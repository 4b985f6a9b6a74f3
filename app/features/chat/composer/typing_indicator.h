#pragma once

#include "data/live_channel.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

namespace korvantis {
class MessageRepository;
}

namespace korvantis::chat {

// One "typing" broadcast as received: the person (userId, else user_id) and the flag (isTyping,
// else is_typing; only the boolean true counts). None when the message is not a map.
struct TypingSignal
{
    QString userId;
    bool typing = false;
};
std::optional<TypingSignal> typingSignalFrom(const QJsonObject& message);
// "Ava is typing...", "Ava and Ben are typing...", "Ava, Ben and 2 others are typing...",
// "7+ people are typing!" for `count` people whose first names come first in `names`.
QString typingSentence(const QStringList& names, int count);

// Who else is typing in this community (the chat's typing channel), dropped when not
// refreshed within 4 s, and the own typing state sent when it starts, when the field empties and
// after 2 s without a change. A one-to-one chat uses it on its own channel (attach()) with
// Options that count only the peer and let an "on" lapse exactly after its expiry.
class TypingIndicator : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QStringList typingUserIds READ typingUserIds NOTIFY typingChanged)
    // One line naming the typists ("" when nobody types).
    Q_PROPERTY(QString sentence READ sentence NOTIFY typingChanged)
    // The people whose avatars show: all up to five, else the first four.
    Q_PROPERTY(QVariantList avatars READ avatars NOTIFY typingChanged)

public:
    static constexpr std::chrono::milliseconds SweepInterval{2000};
    static constexpr std::chrono::milliseconds IdleInterval{2000};
    static constexpr qint64 StaleSeconds = 4;

    struct Dependencies
    {
        std::function<QString()> me;
        // The shown name and avatar of a person ("" for unknown).
        std::function<QString(const QString&)> nameFor;
        std::function<QString(const QString&)> avatarFor;
        std::function<qint64()> nowMs; // none: the system's clock
    };

    struct Options
    {
        // Own typing starts with the first text that is not blank (else: any text).
        bool ignoreBlankText = false;
        // Sent flags carry the sending time.
        bool stampTime = true;
        // Only the flags of the person this names count (none: everyone's but the current
        // user's).
        std::function<QString()> onlyUser;
        // An "on" lapses exactly this long after it arrived; zero: the periodic sweep drops
        // people not refreshed for more than StaleSeconds whole seconds.
        std::chrono::milliseconds expiry{0};
        std::chrono::milliseconds idle = IdleInterval;
        // While typing goes on, "on" is sent again once this long has passed since the last
        // one, so that a receiver's expiry does not drop a person still typing (zero: "on"
        // goes out once).
        std::chrono::milliseconds resendOn{0};
    };

    TypingIndicator(QString communityId, Dependencies dependencies, QObject* parent = nullptr);
    TypingIndicator(QString communityId, Dependencies dependencies, Options options,
                    QObject* parent = nullptr);
    ~TypingIndicator() override;

    QStringList typingUserIds() const { return m_typingUserIds; }
    QString sentence() const;
    QVariantList avatars() const;
    bool isTyping() const { return m_isTyping; }
    bool isJoined() const;

    // Opens the community's typing channel, joins it and starts the sweep (nothing without a
    // current user).
    void subscribe(const MessageRepository& repository);
    // Listens for "typing" on a channel its owner joins and leaves, and sends through it; a
    // later call moves to the new channel. Call before the channel subscribes.
    void attach(supabase::RealtimeChannel* channel);
    // Stops the timers and leaves the channel (an attached one stays); no final flag is sent.
    void close();
    // Shorter times for tests.
    void setTimes(std::chrono::milliseconds idle, std::chrono::milliseconds expiry);

    // The composer changed (text or cursor).
    void composerChanged(const QString& text);
    // A received "typing" broadcast (the transport's whole message).
    void handleTyping(const QJsonObject& message);
    // Drops the people not refreshed for more than StaleSeconds whole seconds.
    void sweep();
    // Names or avatars may have arrived.
    void refreshNames() { Q_EMIT typingChanged(); }

Q_SIGNALS:
    void typingChanged();
    // The own state as it was sent (for tests).
    void ownTypingSent(bool typing);

private:
    void sendTyping(bool typing);
    void recompute();
    qint64 nowMs() const;
    // Drops people whose "on" has lapsed and arms the expiry for the next one.
    void expire();
    QString me() const { return m_deps.me ? m_deps.me() : QString(); }

    QString m_communityId;
    Dependencies m_deps;
    Options m_options;
    LiveChannel m_ownChannel;                      // the community's; none when attached
    QPointer<supabase::RealtimeChannel> m_channel; // the one listened on and sent through
    QStringList m_order;                           // people in the order they were first heard
    QHash<QString, bool> m_flags;
    QHash<QString, qint64> m_lastSeenMs;
    QStringList m_typingUserIds;
    bool m_isTyping = false;
    qint64 m_onSentMs = 0;
    QTimer m_sweepTimer;
    QTimer m_idleTimer;
    QTimer m_expiryTimer;
    bool m_closed = false;
};

} // namespace korvantis::chat
