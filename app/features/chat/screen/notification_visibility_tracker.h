#pragma once

#include "data/saved_account_lookup.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

Q_MOC_INCLUDE("platform/native_channels.h")

namespace supabase {
class Client;
}

namespace korvantis {

class NativeChannels;

// Which community chat is open here: told to the host (active chat id) and written to the
// user's `user_presence` row, refreshed by a heartbeat while the chat is open in the foreground.
// Two screens of one community may overlap (a tab made anew, a page turned into a tab): the
// screen that set the chat last is the one whose clear counts.
class NotificationVisibilityTracker : public QObject
{
    Q_OBJECT

public:
    enum class LifecycleState { Resumed, Inactive, Paused, Hidden, Detached };

    // The backend, host channels and clock of `services`; the saved-account lookup (none: the
    // installation's first saved account).
    struct Dependencies
    {
        ServicesContext services;
        SavedAccountLookup savedAccountId;
        std::chrono::milliseconds heartbeatInterval{25000};
    };

    explicit NotificationVisibilityTracker(Dependencies dependencies, QObject* parent = nullptr);

    // Follows the running program's lifecycle (the application's tracker does).
    void followApplicationState();

    // `holder`: the screen that shows the chat, compared only; none stands for any screen.
    void setActiveCommunityChat(const QString& communityId, const void* holder = nullptr);
    void clearActiveCommunityChat(const QString& communityId, const void* holder = nullptr);
    void didChangeAppLifecycleState(LifecycleState state);

    std::optional<QString> activeCommunityId() const { return m_activeCommunityId; }
    bool heartbeatRunning() const { return m_heartbeat.isActive(); }

    static LifecycleState lifecycleStateFor(Qt::ApplicationState state);

Q_SIGNALS:
    // A presence write finished (ok or logged failure); for tests and diagnostics.
    void presenceWritten();

private:
    void notifyNative(const std::optional<QString>& chatId);
    // Writes run one at a time and the latest request wins, so a heartbeat still on its way
    // can never land after the offline write that followed it.
    void upsertPresence(std::optional<QString> chatId, bool online);
    QCoro::Task<void> writePendingPresence();
    QCoro::Task<void> writePresence(std::optional<QString> chatId, bool online);
    void startHeartbeat();
    QCoro::Task<QString> resolveUserId();

    struct PresenceRequest
    {
        std::optional<QString> chatId;
        bool online = false;
    };

    Dependencies m_deps;
    std::optional<QString> m_activeCommunityId;
    const void* m_holder = nullptr;
    // The first saved account found, for writes without a session or a held account.
    QString m_savedAccountId;
    QTimer m_heartbeat;
    std::optional<PresenceRequest> m_pendingPresence;
    bool m_writingPresence = false;
};

} // namespace korvantis
