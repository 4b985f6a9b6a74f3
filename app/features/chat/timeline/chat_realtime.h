#pragma once

#include "data/live_channel.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("data/message_repository.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_timeline.h")

namespace korvantis {
class MessageRepository;
}

namespace korvantis::chat {

class ChatTimeline;

// What the chat's live channel brings: the pending copies other chats broadcast, the
// deleted-for-everyone hint, the changes of the community's message rows and of the reactions
// of its newest messages, each folded into the timeline; changes of the community's member rows
// and of its own row are announced (membershipChanged). A broadcast copy is a preview that no
// stored row's place is given to, and it leaves again unless a stored row confirms it in time;
// after a lost connection one sync catches up.
class ChatRealtime : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds UnconfirmedCopyLifetime{15000};
    // Reactions are heard for the newest messages the timeline holds (a filter of the channel,
    // so that other communities' reactions never reach this chat), updated at most this often.
    static constexpr qsizetype ReactionWatchLimit = 100;
    static constexpr std::chrono::milliseconds ReactionWatchInterval{2000};

    struct Dependencies
    {
        std::shared_ptr<MessageRepository> repository;
        ChatTimeline* timeline = nullptr;
        std::function<QString()> me; // the chat's current user
        std::chrono::milliseconds unconfirmedCopyLifetime = UnconfirmedCopyLifetime;
        std::chrono::milliseconds reactionWatchInterval = ReactionWatchInterval;
    };

    ChatRealtime(QString communityId, Dependencies dependencies, QObject* parent = nullptr);
    ~ChatRealtime() override;

    // Opens the channel through the repository, adds the broadcasts and joins it (once).
    void subscribe();
    // Leaves and drops the channel; later events are ignored.
    void close();
    bool isJoined() const;
    // The messages whose reactions the channel hears now (newest first).
    QStringList watchedMessageIds() const { return m_watchedMessageIds; }

    // Announces a pending copy ("new_message") when the channel is joined; never awaited, a
    // failure is ignored (the insert event or the sync brings the row to the others).
    void broadcastNewMessage(const QVariantMap& copy);
    // Tells the other chats at once that a message was deleted for everyone
    // ("message_deleted_everyone"); sent the same way, never awaited.
    void broadcastDeletedForEveryone(const QVariantMap& row);

    // The handlers, public for the rules suite. A broadcast gets the transport's whole message.
    void handleNewMessageBroadcast(const QJsonObject& message);
    void handleDeleteBroadcast(const QJsonObject& message);
    void handleMessageChange(const supabase::ChangeEvent& event);
    void handleReactionChange(const supabase::ChangeEvent& event);
    void handleCommunityChange(const supabase::ChangeEvent& event);

Q_SIGNALS:
    // The reaction counts of this message want reloading.
    void reactionsChanged(const QString& messageId);
    // A reaction row removed whose event carries only the row's id (row security).
    void reactionRowRemoved(const QString& reactionId);
    // The pinned messages want refreshing.
    void pinsChanged();
    void statusChanged(const QString& status);
    // A deleted-for-everyone hint was checked against the stored row; for tests.
    void deleteHintChecked(const QString& messageId);
    // A meme row arrived live (not deleted for everyone): its sound, media_url else file_url.
    void memeArrived(const QString& source);
    // A member row of the community or the community's own row changed: roles, mutes, removals,
    // new members, the rules of who may send.
    void membershipChanged();
    // The community's row as stored now (its name and picture may have changed).
    void communityChanged(const QVariantMap& row);
    // The backend refused the channel to this account (it may no longer read the community);
    // the channel keeps trying until closed.
    void accessRefused(const QString& reason);
    // The channel is back after a lost connection (the timeline's sync has been asked for).
    void reconnected();

private:
    // Catches up once the channel is joined after an outage (or after opening during one).
    void noteStatus(supabase::ChannelStatus status);
    QVariantMap shownForm(const QVariantMap& row) const;
    QStringList newestMessageIds() const;
    void scheduleReactionWatch();
    void updateReactionWatch();
    void expireUnconfirmed(const QString& localId);
    QString me() const { return m_deps.me ? m_deps.me() : QString(); }

    QString m_communityId;
    Dependencies m_deps;
    LiveChannel m_channel;
    bool m_closed = false;
    bool m_joined = false;           // the channel has been joined once
    bool m_lost = false;             // the channel failed since it was last joined
    bool m_caughtUp = false;         // a catch-up ran for the rejoin being reported
    QStringList m_watchedMessageIds; // as last sent to the channel
    QString m_sendRules;             // of the community row last heard
    QTimer m_reactionWatchTimer;
};

} // namespace korvantis::chat
