#pragma once

#include "features/chat/composer/composer_drafts.h"
#include "features/chat/screen/notification_visibility_tracker.h"
#include "services_context.h"
#include "services_user.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

Q_MOC_INCLUDE("features/chat/composer/attachment_sender.h")
Q_MOC_INCLUDE("features/chat/attachments/chat_audio.h")
Q_MOC_INCLUDE("features/chat/attachments/recent_files.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_realtime.h")
Q_MOC_INCLUDE("data/chat_lookup_repository.h")
Q_MOC_INCLUDE("data/message_repository.h")
Q_MOC_INCLUDE("features/chat/bubbles/chat_sound_players.h")
Q_MOC_INCLUDE("features/chat/drops/drop_onboarding.h")
Q_MOC_INCLUDE("features/chat/composer/rich_sends.h")
Q_MOC_INCLUDE("features/chat/composer/composer_state.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_timeline.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_timeline_model.h")
Q_MOC_INCLUDE("features/chat/screen/message_actions.h")
Q_MOC_INCLUDE("features/chat/timeline/sender_directory.h")
Q_MOC_INCLUDE("features/chat/composer/send_permission_loader.h")
Q_MOC_INCLUDE("features/chat/composer/typing_indicator.h")
Q_MOC_INCLUDE("features/chat/reactions/reaction_store.h")
Q_MOC_INCLUDE("features/chat/pins/pinned_messages.h")

namespace korvantis {

class ChatLookupRepository;
class MessageRepository;

namespace chat {
class AttachmentSender;
class AudioRecorder;
class RecentFiles;
class VoiceNoteRecorder;
class ChatRealtime;
class ChatSoundPlayers;
class DropOnboarding;
class RichSends;
class ComposerState;
class ChatTimeline;
class ChatTimelineModel;
class MessageActions;
class SenderDirectory;
class SendPermissionLoader;
class TypingIndicator;
class SendQueue;
struct TextSend;
class ReactionStore;
class PinnedMessages;
} // namespace chat

// The state of one open community chat: the seven values its opener gives, the current user,
// and the pieces that hold the timeline, the senders' profiles and the send permission. It
// starts them in a fixed order when QML has set its values and ends them in a fixed order when it
// goes; an answer that arrives later is dropped.
class CommunityMessagesScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QString communityName MEMBER m_communityName NOTIFY openerChanged)
    Q_PROPERTY(int memberCount MEMBER m_memberCount NOTIFY openerChanged)
    Q_PROPERTY(QString communityId MEMBER m_communityId NOTIFY openerChanged)
    Q_PROPERTY(QVariant communitySlug MEMBER m_communitySlug NOTIFY openerChanged)
    Q_PROPERTY(QVariant avatarUrl MEMBER m_avatarUrl NOTIFY openerChanged)
    Q_PROPERTY(QVariant cardAsset MEMBER m_cardAsset NOTIFY openerChanged)
    Q_PROPERTY(QVariant profileId MEMBER m_profileId NOTIFY openerChanged)

    // The chat's current user ("" for none).
    Q_PROPERTY(QString me READ me NOTIFY openerChanged)
    // Whether the chat is on screen (a tab kept while the window is narrow is not): presence
    // names this chat only while it is.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    // The pieces, made by start().
    Q_PROPERTY(korvantis::chat::ChatTimeline* timeline READ timeline NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::ChatTimelineModel* messages READ messages NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::SenderDirectory* senders READ senders NOTIFY startedChanged)
    Q_PROPERTY(
        korvantis::chat::SendPermissionLoader* permission READ permission NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::ComposerState* composer READ composer NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::TypingIndicator* typing READ typing NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::ReactionStore* reactions READ reactions NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::PinnedMessages* pins READ pins NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::MessageActions* actions READ actions NOTIFY startedChanged)
    Q_PROPERTY(
        korvantis::chat::AttachmentSender* attachments READ attachments NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::VoiceNoteRecorder* voice READ voice NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::RecentFiles* recentFiles READ recentFiles NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::ChatSoundPlayers* players READ players NOTIFY startedChanged)
    Q_PROPERTY(korvantis::chat::RichSends* sends READ sends NOTIFY startedChanged)
    Q_PROPERTY(
        korvantis::chat::DropOnboarding* dropOnboarding READ dropOnboarding NOTIFY startedChanged)

    // The app bar's second line: handle, " • ", the member count, " members".
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    static constexpr int PermissionRecheckMs = 900;
    // Member and community changes that come together (a leave writes several rows) are read
    // once.
    static constexpr int MembershipRefreshMs = 150;

    explicit CommunityMessagesScreenState(QObject* parent = nullptr);
    ~CommunityMessagesScreenState() override;

    // What the chat reaches the outside through (the application's unless set before start),
    // the message repository (one on `services` unless given; the other repositories are always
    // on `services`) and the presence tracker (the process's unless given).
    void setServices(ServicesContext services) override;
    // A null repository: one over the context.
    void setServices(ServicesContext services, std::shared_ptr<MessageRepository> repository);
    void setTracker(NotificationVisibilityTracker* tracker) { m_tracker = tracker; }
    // The microphone the voice notes use (Qt Multimedia's unless set before start).
    void setAudioRecorder(std::shared_ptr<chat::AudioRecorder> recorder)
    {
        m_audioRecorder = std::move(recorder);
    }

    void classBegin() override {}
    void componentComplete() override { start(); }

    // The chat's current user: the opener's profile id, trimmed, else the session's user id.
    QString me() const;
    QString communityId() const { return m_communityId; }
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    chat::ChatTimeline* timeline() const { return m_timeline; }
    chat::ChatTimelineModel* messages() const;
    chat::SenderDirectory* senders() const { return m_senders; }
    chat::SendPermissionLoader* permission() const { return m_permission; }
    chat::ComposerState* composer() const { return m_composer; }
    chat::ChatRealtime* realtime() const { return m_realtime; }
    chat::TypingIndicator* typing() const { return m_typing; }
    chat::ReactionStore* reactions() const { return m_reactions; }
    chat::PinnedMessages* pins() const { return m_pins; }
    chat::MessageActions* actions() const { return m_actions; }
    chat::AttachmentSender* attachments() const { return m_attachments; }
    chat::VoiceNoteRecorder* voice() const { return m_voice; }
    chat::RecentFiles* recentFiles() const { return m_recentFiles; }
    chat::ChatSoundPlayers* players() const { return m_players; }
    chat::RichSends* sends() const { return m_sends; }
    chat::DropOnboarding* dropOnboarding() const { return m_dropOnboarding; }

    // Sends the composer's text: the pending copy at once, its broadcast, then the insert in the
    // background (it finishes when the chat closes meanwhile).
    Q_INVOKABLE void sendMessage();
    // A failed send of the current account, shown marked not sent: sent again under the row id
    // it first went out with, or forgotten.
    Q_INVOKABLE void retryUnsent(const QString& localId);
    Q_INVOKABLE void deleteUnsent(const QString& localId);

    QString subtitle() const;
    bool selectionMode() const;
    int selectedCount() const;
    Q_INVOKABLE void clearSelection();

    // Starts the chat (once): presence, profiles, permission, timeline, sync.
    Q_INVOKABLE void start();
    // Ends it (once; the destructor does it too): presence, timers, late answers dropped.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void openerChanged();
    void shownChanged();
    void startedChanged();
    void subtitleChanged();
    void selectionChanged();
    // A text for the chat's snack bar.
    void snackRequested(const QString& text, bool isError, int durationMs = 3000);
    // This account is no longer a member (removed while the chat was open, or refused the
    // community's channel): the chat has ended and its opener closes it, showing `message`.
    void communityClosed(const QString& message);

private:
    void connectReactionsAndPins();
    void onTextStored(const QString& communityId, const QString& localId, const QVariantMap& row);
    void onSendFailed(const QString& accountId, const QString& communityId,
                      const QVariantMap& copy);
    void insertText(const chat::TextSend& send, const QString& localId);
    // The current account's failed copies in the timeline (another account's taken out).
    void showUnsent();
    // The pieces' snack bars (text and error flag) shown for the default time.
    void relaySnack(const QString& text, bool isError);
    void onPermissionChecked();
    // Presence names this chat while it is started, not closed and shown.
    void followPresence();
    // The composer's draft is this chat's as the current account: (re)shown when the account
    // changes, kept on every change of the text or reply target.
    chat::DraftKey draftKey() const { return {me(), m_communityId}; }
    void showDraft();
    // Says the way to the backend is open again (with Retry when a send waits for it).
    void sayConnectionIsBack();
    void keepDraft();

    ServicesContext m_services;
    std::shared_ptr<MessageRepository> m_repository;
    std::shared_ptr<ChatLookupRepository> m_lookups;
    QPointer<NotificationVisibilityTracker> m_tracker;

    QString m_communityName = QStringLiteral("Community");
    int m_memberCount = 1;
    QString m_communityId;
    QVariant m_communitySlug;
    QVariant m_avatarUrl;
    QVariant m_cardAsset;
    QVariant m_profileId;

    chat::ChatTimeline* m_timeline = nullptr;
    chat::SenderDirectory* m_senders = nullptr;
    chat::SendPermissionLoader* m_permission = nullptr;
    chat::ComposerState* m_composer = nullptr;
    chat::ChatRealtime* m_realtime = nullptr;
    chat::TypingIndicator* m_typing = nullptr;
    chat::ReactionStore* m_reactions = nullptr;
    chat::PinnedMessages* m_pins = nullptr;
    chat::MessageActions* m_actions = nullptr;
    chat::AttachmentSender* m_attachments = nullptr;
    chat::VoiceNoteRecorder* m_voice = nullptr;
    chat::RecentFiles* m_recentFiles = nullptr;
    std::shared_ptr<chat::AudioRecorder> m_audioRecorder;
    chat::ChatSoundPlayers* m_players = nullptr;
    chat::RichSends* m_sends = nullptr;
    chat::DropOnboarding* m_dropOnboarding = nullptr;
    chat::ComposerDrafts* m_drafts = nullptr;
    chat::DraftKey m_draftKey; // the draft the composer shows; none while it changes hands
    QSet<QString> m_ownSends;  // local ids of the sends this chat is waiting for
    chat::SendQueue* m_unsent = nullptr; // the process's, shared by the chats
    QString m_unsentAccount;             // whose failed copies the timeline shows
    QTimer m_permissionRecheck;
    QTimer m_membershipRefresh;
    bool m_wasMember = false;     // a check found this account's member row
    bool m_accessRefused = false; // the backend refused the community's channel
    bool m_started = false;
    bool m_shown = true;
    bool m_presenceSet = false;
    bool m_closed = false;
    bool m_backendFailing = false; // a send or a sync failed since the backend last answered
};

} // namespace korvantis
