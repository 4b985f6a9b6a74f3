#pragma once

#include "features/chat/composer/message_payloads.h"
#include "features/chat/composer/message_sender.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("data/chat_lookup_repository.h")
Q_MOC_INCLUDE("data/message_repository.h")
Q_MOC_INCLUDE("features/chat/bubbles/chat_sound_players.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_timeline.h")
Q_MOC_INCLUDE("features/chat/composer/composer_state.h")

namespace korvantis::chat {

class ChatSoundPlayers;
class ChatTimeline;
class ComposerState;
class SendQueue;

// The chat's sends of the "Add to messages" flows: library picks (GIF, sticker, meme, music)
// with a pending copy replaced by the stored row, and polls, events, locations and links, which
// show a copy only once they failed. Also merges the rows the drop screens hand back.
class RichSends : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        SendRepositories repositories;
        ChatTimeline* timeline = nullptr;
        ComposerState* composer = nullptr;
        ChatSoundPlayers* players = nullptr;
        std::function<QString()> me;
        std::function<PushContext()> push;
        // Whether meme sounds play by themselves in this community.
        std::function<bool()> memeAutoplay;
        std::function<QDateTime()> now;
        // The context's sends (never null).
        MessageSender* sender = nullptr;
        // Where a failed send waits for Retry or Delete (never null).
        SendQueue* unsent = nullptr;
    };

    RichSends(QString communityId, Dependencies dependencies, QObject* parent = nullptr);

    Q_INVOKABLE void sendGif(const QString& url);
    Q_INVOKABLE void sendSticker(const QString& url);
    Q_INVOKABLE void sendMeme(const QString& assetPath);
    Q_INVOKABLE void sendMusic(const QString& name, const QString& previewUrl,
                               const QString& artist);
    // Sends a failed one again under its copy's local id (and its row ids).
    void retry(const AttachmentSend& send, const QString& localId);
    void retry(const StructuredSend& send, const QString& localId);

    // The maps the creation sheets hand back.
    Q_INVOKABLE void sendPoll(const QVariantMap& poll);
    Q_INVOKABLE void sendEvent(const QVariantMap& event);
    Q_INVOKABLE void sendLocation(const QVariantMap& place);
    // Trims both; an empty URL sends nothing and answers false.
    Q_INVOKABLE bool sendLink(const QString& url, const QString& title);

    // Rows a drop screen handed back: every string-keyed map is merged, in order; the reply
    // target is cleared first when `clearReply`.
    Q_INVOKABLE void mergeReturnedRows(const QVariantList& rows, bool clearReply);

    // Late answers are dropped from now on.
    void close() { m_closed = true; }

Q_SIGNALS:
    void snackRequested(const QString& text, bool isError, int durationMs = 3000);
    void linkSent();
    void linkFailed(const QString& error);

private:
    void insertAttachment(const AttachmentSend& send, const QString& localId);
    void sendAttachment(const AttachmentSend& send);
    void sendStructured(const QVariantMap& row, const QVariantMap& eventRow);
    void insertStructured(const StructuredSend& send, const QString& localId);
    void onStructuredStored(const QString& communityId, const QString& localId,
                            const QVariantMap& row);
    void onStructuredFailed(const QString& communityId, const QString& localId,
                            const QString& error);
    void onAttachmentStored(const QString& communityId, const QString& localId,
                            const QVariantMap& row);
    void onAttachmentFailed(const QString& communityId, const QString& localId,
                            const QString& type);
    void attachmentDone(const QString& localId);

    QString m_communityId;
    Dependencies m_dependencies;
    // Local ids of the pending copies, with the meme sound to play when each send ends.
    QHash<QString, QString> m_pending;
    // Local ids of the polls, events, locations and links going out, with their type.
    QHash<QString, QString> m_structured;
    bool m_closed = false;
};

} // namespace korvantis::chat
