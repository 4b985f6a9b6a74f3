#pragma once

#include "features/chat/attachments/attachment_payloads.h"
#include "features/chat/composer/message_payloads.h"
#include "features/chat/composer/message_sender.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("features/chat/timeline/chat_realtime.h")
Q_MOC_INCLUDE("data/chat_lookup_repository.h")
Q_MOC_INCLUDE("data/message_repository.h")
Q_MOC_INCLUDE("features/chat/timeline/chat_timeline.h")
Q_MOC_INCLUDE("features/chat/composer/composer_state.h")

namespace supabase {
class Client;
}

namespace korvantis {
class StorageRepository;
} // namespace korvantis

namespace korvantis::chat {

class ChatRealtime;
class ChatTimeline;
class ComposerState;

struct VoiceUpload
{
    QString url;    // "" when every bucket refused
    QString bucket; // the one that took the note
};

// Offers the note to each of VoiceNoteBuckets in turn, one after another, and answers the first
// that takes it with its signed URL (else its public URL).
QCoro::Task<VoiceUpload> uploadVoiceNote(std::shared_ptr<StorageRepository> storage,
                                         QString objectPath, QString localFile);

// The chat's sends of picked files, media bundles and voice notes: the upload, the pending copy,
// the insert, the stored row in the copy's place and the push. A send started goes on when the
// chat closes: its row is stored, but nothing more is shown. A failed one waits in
// SendQueue with its local files and what went up already.
class AttachmentSender : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    struct Dependencies
    {
        SendRepositories repositories;
        ServicesContext services; // clock and backend (file uploads, voice notes)
        ChatTimeline* timeline = nullptr;
        ComposerState* composer = nullptr; // the reply target
        ChatRealtime* realtime = nullptr;  // the voice note's broadcast
        std::function<QString()> me;
        std::function<PushContext()> push;
    };

    AttachmentSender(QString communityId, Dependencies dependencies, QObject* parent = nullptr);
    ~AttachmentSender() override;

    // The pre-send screen's outcome: every file goes out (SendPlan); the caption goes with the
    // first message, the reply target with the first single file.
    Q_INVOKABLE void sendFiles(const QStringList& paths, const QString& caption);
    QCoro::Task<void> sendFilesNow(QStringList paths, QString caption);

    QCoro::Task<void> sendCommunityFile(QString path, QString caption);
    QCoro::Task<void> sendCommunityMediaBundle(QStringList paths, QString caption);
    // Uploads a recorded note and sends it; a failed one keeps its copy "not sent" (and the
    // recording) until it is retried or deleted.
    QCoro::Task<void> uploadAndSendRecording(QString path, QString replyToId, int durationSeconds,
                                             qint64 sizeBytes);
    // Sends a failed one again under its copy's local id and its row id: what went up already is
    // only inserted, the rest goes up again from the kept local files.
    void retry(const FileSend& send, const QString& localId);
    void retry(const BundleSend& send, const QString& localId);
    void retry(const VoiceSend& send, const QString& localId);

    // Sends still running (their uploads and inserts), for tests.
    int running() const { return m_running; }
    // Nothing more is shown.
    void close();

Q_SIGNALS:
    void snackRequested(const QString& text, bool isError, int durationMs = 3000);
    void runningChanged();

private:
    // What a send keeps once it has started, so that it ends also after the chat closed.
    struct SendContext
    {
        SendRepositories repositories;
        ServicesContext services;
        PushContext push;
        QString communityId;
        QString me;
    };
    SendContext sendContext() const;
    static QCoro::Task<void> sendFile(QPointer<AttachmentSender> self, SendContext context,
                                      QString path, QString caption);
    static QCoro::Task<void> sendBundle(QPointer<AttachmentSender> self, SendContext context,
                                        QStringList paths, QString caption);
    static QCoro::Task<void> deliverFile(QPointer<AttachmentSender> self, SendContext context,
                                         FileSend send, QString localId);
    static QCoro::Task<void> deliverBundle(QPointer<AttachmentSender> self, SendContext context,
                                           BundleSend send, QString localId);
    // Uploads the note unless it went up already, then inserts it; an empty `localId` is the
    // first try, which makes and shows the copy.
    static QCoro::Task<void> deliverVoice(QPointer<AttachmentSender> self, SendContext context,
                                          VoiceSend send, QString localId);
    bool shown() const { return !m_closed; }
    void showRow(const QVariantMap& row, const QString& replaceLocalId = {});
    void showCopy(const QVariantMap& copy);
    QString replyToId() const;
    void clearReply();
    void setRunning(int delta);

    QString m_communityId;
    Dependencies m_deps;
    int m_running = 0;
    bool m_closed = false;
};

} // namespace korvantis::chat
