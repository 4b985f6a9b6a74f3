/*
 * Sends picked files, media bundles and voice notes: upload, insert of a message row, then the
 * stored row in place of the local copy. Files and bundles are tracked in SendQueue before their
 * upload starts; a voice note is tracked after its upload has ended. The deliver functions are
 * static coroutines that work from a SendContext and a QPointer, because the sender can be
 * destroyed while they wait. They serve both the first try and a retry, skipping an upload already
 * done. On failure the updated send goes back to SendQueue under the same local id.
 */
#include "features/chat/composer/attachment_sender.h"

#include "data/chat_lookup_repository.h"
#include "data/chat_media_service.h"
#include "data/keyed_insert.h"
#include "data/message_repository.h"
#include "data/storage_repository.h"
#include "features/chat/attachments/recent_files.h"
#include "features/chat/chat_logging.h"
#include "features/chat/composer/composer_state.h"
#include "features/chat/composer/message_sender.h"
#include "features/chat/composer/send_queue.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/chat/timeline/chat_timeline.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <supabase/client.h>
#include <supabase/storage.h>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

QString isoUtc(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

void removeFile(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

// --- Storage ---------------------------------------------------------------------------------

QCoro::Task<VoiceUpload> uploadVoiceNote(std::shared_ptr<StorageRepository> storage,
                                         QString objectPath, QString localFile)
{
    QList<StoragePlace> places;
    for (const QString& bucket : VoiceNoteBuckets)
        places.append({bucket, objectPath});
    supabase::FileOptions options;
    options.contentType = u"audio/mp4"_s;
    options.cacheControl = u"3600"_s;
    // With upsert off, an object that already exists at this path is not overwritten; the upload
    // to that bucket fails instead.
    options.upsert = false;
    const auto stored = co_await storage->uploadFileToFirst(places, localFile, options);
    if (!stored.ok()) {
        qCWarning(lcChat).noquote()
            << u"[VoiceNote] Every bucket refused the upload, the last: "_s +
                   stored.error().toString();
        co_return VoiceUpload{};
    }
    const StoragePlace place = stored.value();
    const auto signedUrl =
        co_await storage->signedUrl(place.bucket, place.path, VoiceNoteUrlSeconds);
    // The note is already stored at this point, so a failed signing does not fail the upload; it
    // falls back to the bucket's public URL.
    const QString url = signedUrl.ok() ? signedUrl.value().toString()
                                       : storage->publicUrl(place.bucket, place.path);
    qCInfo(lcChat).noquote() << u"[VoiceNote] Uploaded voice file to bucket \"%1\""_s.arg(
        place.bucket);
    co_return VoiceUpload{url, place.bucket};
}

// --- Sender ----------------------------------------------------------------------------------

AttachmentSender::AttachmentSender(QString communityId, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_deps(std::move(dependencies))
{
}

AttachmentSender::~AttachmentSender()
{
    close();
}

// Stops no running send: the coroutines look at this flag before they show a copy, a row or a
// snack, and carry on storing without them.
void AttachmentSender::close()
{
    m_closed = true;
}

void AttachmentSender::setRunning(int delta)
{
    m_running += delta;
    Q_EMIT runningChanged();
}

void AttachmentSender::showRow(const QVariantMap& row, const QString& replaceLocalId)
{
    if (m_closed || !m_deps.timeline)
        return;
    m_deps.timeline->appendOrReplace(row, replaceLocalId);
    Q_EMIT m_deps.timeline->newestRowsAdded();
}

void AttachmentSender::showCopy(const QVariantMap& copy)
{
    // Named as its own replacement: a local copy is shown also beside a stored row of the
    // same sender and text (an earlier note or picture).
    if (!m_closed && m_deps.timeline)
        m_deps.timeline->showOwnCopy(copy, textOf(copy.value(u"id"_s)));
}

QString AttachmentSender::replyToId() const
{
    return m_deps.composer ? textOf(m_deps.composer->replyingTo().value(u"id"_s)) : QString();
}

void AttachmentSender::clearReply()
{
    if (m_deps.composer)
        m_deps.composer->clearReply();
}

// Drops the returned task: a QCoro coroutine starts at once and runs on without its task object,
// so the sends do not depend on the caller waiting.
void AttachmentSender::sendFiles(const QStringList& paths, const QString& caption)
{
    sendFilesNow(paths, caption);
}

QCoro::Task<void> AttachmentSender::sendFilesNow(QStringList paths, QString caption)
{
    if (paths.isEmpty())
        co_return;
    // Every file of the pick goes out, also when the chat closes on the way.
    QPointer<AttachmentSender> self(this);
    // Taken once, before the first wait, so that the whole pick goes out with the same sender and
    // community, and so that `this` is not read afterwards.
    const SendContext context = sendContext();
    if (paths.size() == 1) {
        co_await sendFile(self, context, paths.first(), caption);
        co_return;
    }
    const SendPlan plan = planSends(paths);
    QString captionLeft = caption;
    // Each send is awaited before the next starts, which keeps the messages in order.
    // std::exchange hands the caption to the first one and leaves an empty string: with caption
    // "Trip", two bundles and one single, the first bundle carries "Trip" and the other two
    // messages nothing; without bundles the first single gets it.
    for (const QStringList& bundle : plan.bundles)
        co_await sendBundle(self, context, bundle, std::exchange(captionLeft, QString()));
    for (const QString& path : plan.singles)
        co_await sendFile(self, context, path, std::exchange(captionLeft, QString()));
}

QCoro::Task<void> AttachmentSender::sendCommunityFile(QString path, QString caption)
{
    return sendFile(this, sendContext(), std::move(path), std::move(caption));
}

QCoro::Task<void> AttachmentSender::sendCommunityMediaBundle(QStringList paths, QString caption)
{
    return sendBundle(this, sendContext(), std::move(paths), std::move(caption));
}

QCoro::Task<void> AttachmentSender::sendFile(QPointer<AttachmentSender> self, SendContext context,
                                             QString path, QString caption)
{
    if (context.me.isEmpty())
        co_return;
    const QFileInfo file(path);
    if (!file.isFile()) {
        // The file went away after it was picked: nothing is shown or stored.
        qCWarning(lcChat).noquote() << "[CommunityMessages] send file failed: no file at" << path;
        if (self && self->shown())
            Q_EMIT self->snackRequested(u"File could not be sent"_s, true, 4000);
        co_return;
    }
    // The reply target goes with the first file that finds it; the chat forgets it then.
    const bool shown = self && self->shown();
    // Built before clearReply below, which would otherwise empty the reply target first. The row
    // id is made here once and travels in `send`, so that a retry inserts under the same id.
    const FileSend send{context.communityId,
                        context.me,
                        path,
                        file.fileName(),
                        attachmentKindForFile(path),
                        file.size(),
                        caption.trimmed(),
                        shown ? self->replyToId() : QString(),
                        newRowId(),
                        {}};
    const QDateTime now = context.services.now();
    const QString localId = localFileMessageId(send.messageType, now.toMSecsSinceEpoch(),
                                               int(QRandomGenerator::global()->bounded(9999)));
    const QVariantMap copy = pendingFileCopy(send, localId, isoUtc(now));
    // Tracked before the first wait and also when the chat is closed, because deliverFile reports
    // its outcome to the queue under this local id.
    SendQueue::of(context.services)->track(send.senderId, localId, send, copy);
    if (shown) {
        self->clearReply();
        self->showCopy(copy);
    }
    co_await deliverFile(self, context, send, localId);
}

// Runs in two steps that a retry can enter at either point: upload while `send.uploaded` is empty,
// insert once it is filled. If the upload works and the insert fails, markFailed gets the `send`
// with its upload result, and the next try goes straight to the insert.
QCoro::Task<void> AttachmentSender::deliverFile(QPointer<AttachmentSender> self,
                                                SendContext context, FileSend send, QString localId)
{
    if (self)
        self->setRunning(+1);
    QString error;
    QString notice = u"File could not be sent"_s;
    std::optional<QVariantMap> stored;
    // The local file matters only while nothing has gone up; after an upload the send no longer
    // needs it. On a retry it may be long gone, which gets its own notice.
    if (send.uploaded.isEmpty() && !QFileInfo(send.localPath).isFile()) {
        error = u"no file at "_s + send.localPath;
        notice = u"%1 is no longer on this device, so it cannot be sent again. Delete it or pick "
                 "the file anew."_s.arg(send.fileName);
    } else if (send.uploaded.isEmpty()) {
        ChatMediaService media(context.services);
        const auto uploaded = co_await media.sendMedia(send.localPath);
        if (uploaded)
            send.uploaded = *uploaded;
        else
            error = u"Upload failed"_s;
    }
    if (!send.uploaded.isEmpty()) {
        const QVariantMap row = fileInsertRow(send);
        const auto inserted = co_await MessageSender::of(context.services)
                                  ->insertRow(context.repositories.messages, row);
        if (inserted.ok())
            stored = inserted.value();
        else
            error = inserted.error().toString();
    }
    if (self)
        self->setRunning(-1);
    SendQueue* unsent = SendQueue::of(context.services);
    if (!stored) {
        // The copy stays, marked not sent, with the file (or what went up) kept for a retry.
        qCWarning(lcChat).noquote() << "[CommunityMessages] send file failed:" << error;
        // markFailed stands first in the condition so that it runs even when the sender is gone;
        // the checks after it decide only about the snack.
        if (unsent->markFailed(localId, send) && self && self->shown())
            Q_EMIT self->snackRequested(notice, true, 4000);
        co_return;
    }
    // Settled before the check for an open chat, so that a stored file is not left waiting in the
    // queue after the chat has closed.
    unsent->markStored(localId);
    if (!self || !self->shown())
        co_return;
    self->showRow(*stored, localId);
    MessageSender::of(context.services)->fanOut(context.repositories, context.push, *stored);
}

// Takes no reply target and leaves the composer's in place, so that a single file sent after the
// bundles can still carry it.
QCoro::Task<void> AttachmentSender::sendBundle(QPointer<AttachmentSender> self, SendContext context,
                                               QStringList paths, QString caption)
{
    if (context.me.isEmpty() || paths.isEmpty())
        co_return;
    const BundleSend send{context.communityId, context.me, paths,
                          caption.trimmed(),   newRowId(), {}};
    const QDateTime now = context.services.now();
    // The clock gives milliseconds and the local id is made from microseconds: 1700000000123 ms
    // goes in as 1700000000123000.
    const QString localId = localLibraryMessageId(
        u"bundle"_s,
        MessageSender::of(context.services)->nextLocalMicros(now.toMSecsSinceEpoch() * 1000));
    const QVariantMap copy = pendingBundleCopy(send, localId, isoUtc(now));
    SendQueue::of(context.services)->track(send.senderId, localId, send, copy);
    if (self && self->shown())
        self->showCopy(copy);
    co_await deliverBundle(self, context, send, localId);
}

// Uploads the files one after another and goes on past those that fail, then inserts one row for
// what went up. Of five files, one gone from the device and one refused, neither giving a URL,
// `missing` ends at 1, `skipped` at 2 and three items are sent, with the snack "2 of 5 files could
// not be uploaded".
QCoro::Task<void> AttachmentSender::deliverBundle(QPointer<AttachmentSender> self,
                                                  SendContext context, BundleSend send,
                                                  QString localId)
{
    if (self)
        self->setRunning(+1);
    // planSends keeps bundles within MaxBundleItems; a longer list still sends all it holds.
    int skipped = 0;
    int missing = 0;
    QString error;
    // Items from an earlier try mean that only the insert failed, so the whole upload loop is
    // skipped.
    if (send.items.isEmpty()) {
        ChatMediaService media(context.services);
        for (const QString& path : std::as_const(send.localPaths)) {
            if (!QFileInfo(path).isFile())
                ++missing;
            const auto uploaded = co_await media.sendMedia(path);
            QString url = uploaded ? uploadedUrl(*uploaded) : QString();
            // An upload that answers without a URL is still usable through its r2_key; a file is
            // skipped when both are empty.
            if (url.isEmpty() && uploaded)
                url = uploaded->value(u"r2_key"_s);
            if (url.isEmpty()) {
                ++skipped;
                continue;
            }
            send.items.append(bundleItem(url, QFileInfo(path).fileName()));
        }
        // With every upload failed nothing is inserted and `stored` stays empty. The message
        // blames the device only if all files are gone: 3 of 3 missing does, 2 missing and 1
        // refused gives the general text.
        if (send.items.isEmpty())
            error = missing == send.localPaths.size()
                        ? u"the files are no longer on this device"_s
                        : u"Exception: No media files could be uploaded"_s;
    }
    std::optional<QVariantMap> stored;
    if (!send.items.isEmpty()) {
        const QVariantMap row = bundleInsertRow(send);
        const auto inserted = co_await MessageSender::of(context.services)
                                  ->insertRow(context.repositories.messages, row);
        if (inserted.ok())
            stored = inserted.value();
        else
            error = inserted.error().toString();
    }
    if (self)
        self->setRunning(-1);
    SendQueue* unsent = SendQueue::of(context.services);
    if (!stored) {
        qCWarning(lcChat).noquote() << "[CommunityMessages] send media bundle failed:" << error;
        if (unsent->markFailed(localId, send) && self && self->shown())
            Q_EMIT self->snackRequested(u"Could not send media bundle: "_s + error, true, 4000);
        co_return;
    }
    unsent->markStored(localId);
    if (!self || !self->shown())
        co_return;
    self->showRow(*stored, localId);
    if (skipped > 0)
        // Files left out of a bundle are never dropped silently.
        Q_EMIT self->snackRequested(
            u"%1 of %2 files could not be uploaded"_s.arg(skipped).arg(send.localPaths.size()),
            true);
}

// Reads the user and push callbacks now and copies the results, so that a running send keeps them
// after the sender is gone. An unset callback gives an empty user or push context.
AttachmentSender::SendContext AttachmentSender::sendContext() const
{
    return {m_deps.repositories, m_deps.services, m_deps.push ? m_deps.push() : PushContext{},
            m_communityId, m_deps.me ? m_deps.me() : QString()};
}

QCoro::Task<void> AttachmentSender::uploadAndSendRecording(QString path, QString replyToId,
                                                           int durationSeconds, qint64 sizeBytes)
{
    const QString me = m_deps.me ? m_deps.me() : QString();
    if (me.isEmpty()) {
        qCWarning(lcChat) << "[VoiceNote] Cannot send voice message: user ID is null";
        co_return;
    }
    // One row id for every try, so that a retry after a lost answer stores no second note.
    const VoiceSend send{m_communityId, me,        {},         durationSeconds,
                         sizeBytes,     replyToId, newRowId(), path};
    const QPointer<AttachmentSender> self(this);
    const SendContext context = sendContext();
    co_await deliverVoice(self, context, send, QString());
}

// Goes upload, copy, insert, so that a first copy can already carry the URL it is broadcast with.
// `running` counts the upload and the insert as two steps and drops back between them.
QCoro::Task<void> AttachmentSender::deliverVoice(QPointer<AttachmentSender> self,
                                                 SendContext context, VoiceSend send,
                                                 QString localId)
{
    // Everything the send needs is in `context`: the chat may close meanwhile, and the note is
    // still stored and announced then.
    MessageSender* sender = MessageSender::of(context.services);
    SendQueue* unsent = SendQueue::of(context.services);
    if (send.url.isEmpty()) {
        if (self)
            self->setRunning(+1);
        const auto storage = std::make_shared<StorageRepository>(context.services);
        const QString objectPath = voiceNoteObjectPath(
            send.communityId, send.senderId,
            sender->nextLocalMicros(context.services.now().toMSecsSinceEpoch() * 1000));
        const VoiceUpload upload = co_await uploadVoiceNote(storage, objectPath, send.localPath);
        if (self)
            self->setRunning(-1);
        send.url = upload.url;
    }
    // Runs also after a failed upload, so that the queue has an entry for markFailed below. A
    // retry brings its local id and therefore neither makes a second copy nor clears the
    // composer's reply again.
    if (localId.isEmpty()) {
        // The first try: its copy shows (and, once uploaded, goes to the others) now.
        const QDateTime now = context.services.now();
        const QVariantMap copy = pendingVoiceCopy(
            send, sender->nextLocalMicros(now.toMSecsSinceEpoch() * 1000), isoUtc(now));
        localId = textOf(copy.value(u"id"_s));
        unsent->track(send.senderId, localId, send, copy);
        if (self && self->shown()) {
            self->clearReply();
            self->showCopy(copy);
            if (!send.url.isEmpty() && self->m_deps.realtime)
                self->m_deps.realtime->broadcastNewMessage(copy);
        }
    }
    if (send.url.isEmpty()) {
        const QString error = u"Exception: Voice upload failed across all storage buckets"_s;
        qCWarning(lcChat).noquote() << "[VoiceNote] Error sending voice message:" << error;
        if (unsent->markFailed(localId, send) && self && self->shown())
            Q_EMIT self->snackRequested(u"Failed to send voice: "_s + error, true);
        co_return;
    }
    if (self)
        self->setRunning(+1);
    const QVariantMap row = voiceInsertRow(send, isoUtc(context.services.now()));
    const auto inserted = co_await sender->insertRow(context.repositories.messages, row);
    if (self)
        self->setRunning(-1);
    if (!inserted.ok()) {
        // The copy stays, marked not sent, with the recording kept for a retry.
        const QString error = inserted.error().toString();
        qCWarning(lcChat).noquote() << "[VoiceNote] Error sending voice message:" << error;
        if (unsent->markFailed(localId, send) && self && self->shown())
            Q_EMIT self->snackRequested(u"Failed to send voice: "_s + error, true);
        co_return;
    }
    unsent->markStored(localId);
    // Deleted only once the row is stored; both failure paths return earlier and leave the
    // recording for the retry.
    removeFile(send.localPath);
    if (self)
        self->showRow(inserted.value(), localId);
    // The note is stored: its members hear of it also when the chat has closed.
    sender->fanOut(context.repositories, context.push, inserted.value());
}

// The context is taken afresh, but the row is built from `send`, so it keeps the sender and row id
// of the first try. deliverFile copies both arguments into its coroutine, so the caller's
// references may end once this returns.
void AttachmentSender::retry(const FileSend& send, const QString& localId)
{
    if (!m_closed)
        deliverFile(this, sendContext(), send, localId);
}

void AttachmentSender::retry(const BundleSend& send, const QString& localId)
{
    if (!m_closed)
        deliverBundle(this, sendContext(), send, localId);
}

void AttachmentSender::retry(const VoiceSend& send, const QString& localId)
{
    if (!m_closed)
        deliverVoice(this, sendContext(), send, localId);
}

} // namespace korvantis::chat
