#include "notification_visibility_tracker.h"

#include "data/presence_repository.h"
#include "platform/native_channels.h"
#include "utils/logging.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <supabase/client.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// A host call whose answer nobody waits for.
QCoro::Task<void> notifyHost(QPointer<NativeChannels> channels, QString method, QVariant argument)
{
    if (channels)
        co_await channels->invokeMethod(channels::Notifications, method, argument);
}

// Built outside the coroutine: GCC 12 cannot keep initializer lists in coroutine frames.
QJsonObject presenceRow(const QString& userId, const std::optional<QString>& chatId, bool online,
                        const QDateTime& now)
{
    return {
        {u"user_id"_s, userId},
        {u"online"_s, online},
        {u"current_chat_id"_s, chatId ? QJsonValue(*chatId) : QJsonValue(QJsonValue::Null)},
        {u"last_seen"_s, now.toUTC().toString(Qt::ISODateWithMs)},
    };
}

} // namespace

NotificationVisibilityTracker::NotificationVisibilityTracker(Dependencies dependencies,
                                                             QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (!m_deps.savedAccountId)
        m_deps.savedAccountId = [services = m_deps.services] {
            return firstSavedAccountId(services);
        };
    m_heartbeat.setInterval(m_deps.heartbeatInterval);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        if (m_activeCommunityId)
            upsertPresence(m_activeCommunityId, true);
    });
}

void NotificationVisibilityTracker::followApplicationState()
{
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    didChangeAppLifecycleState(lifecycleStateFor(state));
                });
    }
}

NotificationVisibilityTracker::LifecycleState
NotificationVisibilityTracker::lifecycleStateFor(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return LifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return LifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return LifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return LifecycleState::Paused;
    }
    return LifecycleState::Inactive;
}

void NotificationVisibilityTracker::setActiveCommunityChat(const QString& communityId,
                                                           const void* holder)
{
    m_activeCommunityId = communityId;
    m_holder = holder;
    notifyNative(communityId);
    upsertPresence(communityId, true);
    startHeartbeat();
}

void NotificationVisibilityTracker::clearActiveCommunityChat(const QString& communityId,
                                                             const void* holder)
{
    if (m_activeCommunityId != communityId || (holder && m_holder && holder != m_holder))
        return;
    m_activeCommunityId.reset();
    m_holder = nullptr;
    m_heartbeat.stop();
    notifyNative(std::nullopt);
    upsertPresence(std::nullopt, false);
}

void NotificationVisibilityTracker::didChangeAppLifecycleState(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Resumed:
        if (m_activeCommunityId) {
            upsertPresence(m_activeCommunityId, true);
            startHeartbeat();
        }
        break;
    case LifecycleState::Inactive:
        break;
    case LifecycleState::Paused:
    case LifecycleState::Hidden:
    case LifecycleState::Detached:
        m_heartbeat.stop();
        upsertPresence(std::nullopt, false);
        break;
    }
}

void NotificationVisibilityTracker::startHeartbeat()
{
    m_heartbeat.start(); // restarts a running one
}

void NotificationVisibilityTracker::notifyNative(const std::optional<QString>& chatId)
{
    if (chatId)
        notifyHost(m_deps.services.nativeChannels(), u"setActiveChatId"_s,
                   QVariantMap{{u"chatId"_s, *chatId}});
    else
        notifyHost(m_deps.services.nativeChannels(), u"clearActiveChatId"_s, QVariant());
}

QCoro::Task<QString> NotificationVisibilityTracker::resolveUserId()
{
    // Asked at every write: the window's accounts each hold their own session or none, and a
    // row written under another account's id than the session's is refused.
    const QString session = sessionUserId(m_deps.services.backend());
    if (!session.isEmpty())
        co_return session;
    const QString held = heldAccountId(m_deps.services.backend());
    if (!held.isEmpty())
        co_return held;
    // Copies: GCC 12 moves from a member named in co_return.
    if (!m_savedAccountId.isEmpty())
        co_return QString(m_savedAccountId);
    QPointer<NotificationVisibilityTracker> self = this;
    SavedAccountLookup lookup = m_deps.savedAccountId;
    const QString saved = co_await lookup();
    if (!self)
        co_return QString();
    if (m_savedAccountId.isEmpty())
        m_savedAccountId = saved;
    co_return QString(m_savedAccountId);
}

void NotificationVisibilityTracker::upsertPresence(std::optional<QString> chatId, bool online)
{
    m_pendingPresence = PresenceRequest{std::move(chatId), online};
    if (!m_writingPresence)
        writePendingPresence();
}

QCoro::Task<void> NotificationVisibilityTracker::writePendingPresence()
{
    QPointer<NotificationVisibilityTracker> self = this;
    m_writingPresence = true;
    while (self && m_pendingPresence) {
        const PresenceRequest next = *std::exchange(m_pendingPresence, std::nullopt);
        co_await writePresence(next.chatId, next.online);
    }
    if (self)
        m_writingPresence = false;
}

QCoro::Task<void> NotificationVisibilityTracker::writePresence(std::optional<QString> chatId,
                                                               bool online)
{
    QPointer<NotificationVisibilityTracker> self = this;
    const QString userId = co_await resolveUserId();
    if (!self)
        co_return;
    QPointer<supabase::Client> backend = m_deps.services.backend();
    if (userId.isEmpty() || !backend) {
        if (!userId.isEmpty())
            qCWarning(lcNotifications).noquote() << "[Presence] upsert failed: no backend client";
        Q_EMIT presenceWritten();
        co_return;
    }
    const QJsonObject row = presenceRow(userId, chatId, online, m_deps.services.now());
    const auto written = co_await PresenceRepository(backend).upsert(row);
    if (!self)
        co_return;
    if (!written.ok())
        qCWarning(lcNotifications).noquote()
            << "[Presence] upsert failed:" << written.error().toString();
    Q_EMIT presenceWritten();
}

} // namespace korvantis
