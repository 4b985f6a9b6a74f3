/*
 * Carries a drop through its server writes, awaiting each step before the next. Both paths settle
 * on a user id, write the moment, store an unlock limit if one is set, then add the assets and
 * finally the community message, whose returned row becomes the outcome. Once a moment exists, a
 * failing step passes the ids written so far to withdraw() before reporting. The push follows a
 * stored message, and its result does not change the outcome.
 */
#include "features/creation/drop_publisher.h"

#include "data/chat_media_service.h"
#include "data/message_repository.h"
#include "data/moment_repository.h"
#include "data/saved_account_lookup.h"
#include "features/moments/moment_monetization_service.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString Tag = u"[CommunityMomentShare]"_s;

QString nowIso(const ServicesContext& services)
{
    // Converting to UTC keeps the written time independent of the device's time zone.
    return services.now().toUTC().toString(Qt::ISODateWithMs);
}

// Built outside the coroutines: GCC miscompiles braced aggregates in their returns.
DropPublisher::Outcome failure(const QString& message)
{
    DropPublisher::Outcome outcome;
    outcome.userMessage = message;
    return outcome;
}

// A set message marks success; userMessage stays empty.
DropPublisher::Outcome success(const QVariantMap& row)
{
    DropPublisher::Outcome outcome;
    outcome.message = row;
    return outcome;
}

// Both parameters are copies because announce() does not wait for this task and returns while the
// push may still be running. An error is logged and goes no further.
QCoro::Task<void> sendPush(ServicesContext services, QJsonObject body)
{
    const auto answer = co_await MessageRepository(services).invokePush(body);
    if (!answer.ok())
        qWarning().noquote() << Tag << "push notification error:" << answer.error().toString();
}

} // namespace

const QString DropPublisher::NoUserMessage = u"Please log in to share drops"_s;
const QString DropPublisher::NoUploadMessage = u"Failed to upload drop files"_s;
const QString DropPublisher::LockNotStoredMessage =
    u"Could not store the unlock limit. Sign in again, or turn off Monetize Drop."_s;
const QString DropPublisher::PublishFailedMessage =
    u"The drop could not be published. Please try again."_s;

// The copy into m_services must happen before the move. Members are initialised in declaration
// order, so m_services has to stay declared ahead of m_uploads.
DropPublisher::DropPublisher(ServicesContext services)
    : m_services(services), m_uploads(std::move(services))
{
}

QCoro::Task<std::optional<QString>>
DropPublisher::resolveUserId(std::optional<QString> profileId) const
{
    // A profile id of spaces counts as absent and falls through to the session. The saved accounts
    // are read last, when neither earlier source gave an id.
    if (profileId && !profileId->trimmed().isEmpty())
        co_return profileId->trimmed();
    const QString session = sessionUserId(m_services.backend()).trimmed();
    if (!session.isEmpty())
        co_return session;
    const QString saved = co_await firstSavedAccountId(m_services);
    if (!saved.isEmpty())
        co_return saved;
    co_return std::nullopt;
}

// An empty result covers no file chosen, a failed upload and an answer without a usable key alike.
// The callers go on in each case, so a thumbnail problem does not stop the drop.
QCoro::Task<QString> DropPublisher::uploadThumbnail(QString path) const
{
    if (path.isEmpty())
        co_return QString();
    ChatMediaService media(m_services);
    const auto answer = co_await media.sendMedia(path);
    if (!answer) {
        qWarning().noquote() << Tag << "custom thumbnail upload error: no answer";
        co_return QString();
    }
    // The order is the preference: with file_url empty and both url and r2_key filled, url is
    // returned.
    for (const QString& key : {u"file_url"_s, u"url"_s, u"r2_key"_s}) {
        if (!answer->value(key).isEmpty())
            co_return answer->value(key);
    }
    co_return QString();
}

QCoro::Task<bool> DropPublisher::storeUnlockLimit(QString momentId, int limit,
                                                  QString posterId) const
{
    MomentMonetizationService* service = MomentMonetizationService::of(m_services);
    // A null service gives false without evaluating the await, which the callers treat like a
    // refused write.
    co_return service&& co_await service->setMomentUnlockLimit(momentId, limit, posterId);
}

QCoro::Task<void> DropPublisher::withdraw(QStringList momentIds) const
{
    if (momentIds.isEmpty())
        co_return;
    // A failed withdrawal is only logged, so the caller still reports the error that led to it.
    const auto removed = co_await MomentRepository(m_services).withdrawUnpublished(momentIds);
    if (!removed.ok())
        qWarning().noquote() << Tag << "withdrawing the unpublished drop failed:"
                             << removed.error().toString();
}

void DropPublisher::announce(const Target& target, const QVariantMap& row) const
{
    // The opener's profile as given, else the session's user; nobody, no push.
    QString sender = target.profileId.value_or(QString());
    // Only an absent profile id falls back to the session; one given as an empty string stays
    // empty and ends without a push.
    if (!target.profileId)
        sender = sessionUserId(m_services.backend());
    if (sender.isEmpty())
        return;
    sendPush(m_services, droprows::pushBody(sender, target.communityId, target.communityName, row));
}

// The arguments are taken by value so they last across the awaits. The publisher itself is used
// after each of them and must outlive the task.
QCoro::Task<DropPublisher::Outcome>
DropPublisher::publishFiles(Target target, droprows::PublishedValues values,
                            QList<PickedFile> files, QString thumbnailFile, FileProgress progress,
                            FileFailed failed)
{
    const auto userId = co_await resolveUserId(target.profileId);
    if (!userId) {
        qWarning().noquote() << Tag << "_dropMoments failed: No user ID";
        co_return failure(NoUserMessage);
    }

    QList<droprows::UploadedFile> uploaded;
    QString lastError;
    for (int i = 0; i < files.size(); ++i) {
        const PickedFile& file = files[i];
        // The fallback title goes to the upload alone; stored.caption below keeps the file's own
        // caption, even when empty.
        const QString caption = file.caption.isEmpty() ? values.externalTitle : file.caption;
        StoryUploadClient::Progress onProgress;
        // The wrapper copies the callback and the index, so each report names its file. Without a
        // callback it stays empty.
        if (progress)
            onProgress = [progress, i](qint64 sent, qint64 total) { progress(i, sent, total); };
        const StoryUploadResult result =
            co_await m_uploads.uploadFileMoment(caption, file.path, *userId, onProgress);
        // A success without a moment id counts as a failure, since the later steps need the id to
        // complete or withdraw the row. The loop goes on: if the second of three files fails,
        // failed(1) is called and the other two are still published.
        if (!result.success || result.momentId.isEmpty()) {
            lastError = result.error;
            if (failed)
                failed(i);
            continue;
        }
        droprows::UploadedFile stored;
        stored.momentId = result.momentId;
        stored.url = result.url;
        stored.fileName = result.fileName;
        stored.mimeType = result.mimeType;
        stored.mediaKind = result.momentType;
        stored.r2Key = result.r2Key;
        stored.size = result.fileSize;
        stored.storageProvider = result.storageProvider;
        stored.caption = file.caption;
        uploaded.append(stored);
    }
    if (uploaded.isEmpty()) {
        // The worker's own refusal (a file over its cap, say) tells more than a plain failure.
        const bool single =
            files.size() == 1 && !lastError.trimmed().isEmpty() && lastError.size() <= 200;
        // For a single file, an error of 150 characters is shown as it came, while one of 250, or
        // an error among several files, gives the general message.
        co_return failure(single ? lastError.trimmed() : NoUploadMessage);
    }

    // Each uploaded file already has its own row, so a withdrawal must name them all and not just
    // the main one.
    QStringList written;
    for (const auto& file : std::as_const(uploaded))
        written.append(file.momentId);
    // The main file is the first that uploaded, not necessarily the first picked. The list is not
    // changed after this, which keeps the reference valid across the awaits.
    const droprows::UploadedFile& main = uploaded.first();

    // The limit is stored ahead of the message, so no message announces a drop whose lock is
    // missing. Zero or less means no lock.
    if (values.unlockLimit > 0) {
        const bool stored = co_await storeUnlockLimit(main.momentId, values.unlockLimit, *userId);
        if (!stored) {
            co_await withdraw(written);
            co_return failure(LockNotStoredMessage);
        }
    }
    // This must precede the completion row and the message, as both are built from values.
    values.thumbnailUrl = co_await uploadThumbnail(thumbnailFile);

    MomentRepository moments(m_services);
    const QString caption = droprows::fileDropCaption(values, uploaded);
    const auto completed = co_await moments.updateMoment(
        main.momentId, droprows::fileDropCompletion(values, caption, main.url, main.mediaKind));
    if (!completed.ok()) {
        qWarning().noquote() << Tag << "moment update error:" << completed.error().toString();
        co_await withdraw(written);
        co_return failure(PublishFailedMessage);
    }
    const auto assets =
        co_await moments.insertAssets(droprows::fileDropAssets(main.momentId, *userId, uploaded));
    if (!assets.ok()) {
        qWarning().noquote() << Tag << "moment_assets insert error:" << assets.error().toString();
        co_await withdraw(written);
        co_return failure(PublishFailedMessage);
    }
    // The message comes last because it makes the drop known to the community; every row it relies
    // on has been written by then.
    const auto message =
        co_await MessageRepository(m_services)
            .insertMessage(droprows::fileDropMessage(target.communityId, *userId, values, uploaded,
                                                     nowIso(m_services)));
    if (!message.ok()) {
        qWarning().noquote() << Tag
                             << "community message insert error:" << message.error().toString();
        co_await withdraw(written);
        co_return failure(PublishFailedMessage);
    }
    announce(target, message.value());
    co_return success(message.value());
}

QCoro::Task<DropPublisher::Outcome>
DropPublisher::publishEditorDrop(Target target, droprows::PublishedValues values,
                                 QVariantMap payload, QString thumbnailFile)
{
    const auto userId = co_await resolveUserId(target.profileId);
    if (!userId) {
        qWarning().noquote() << Tag
                             << "_dropTextOrLinkMoment failed: No user ID or payload missing";
        // The empty text leaves the caller nothing to show, unlike the same case in
        // publishFiles().
        co_return failure(QString());
    }
    const droprows::EditorDrop drop = droprows::EditorDrop::fromPayload(payload);
    // Uploaded before the insert, so the new row can carry the thumbnail's URL from the start.
    values.thumbnailUrl = co_await uploadThumbnail(thumbnailFile);

    MomentRepository moments(m_services);
    const auto inserted =
        co_await moments.insertMoment(droprows::textDropMoment(*userId, values, drop));
    // No row of this publish exists yet, so there is nothing to withdraw.
    if (!inserted.ok()) {
        qWarning().noquote() << Tag << "moment insert error:" << inserted.error().toString();
        co_return failure(PublishFailedMessage);
    }
    const QString momentId = inserted.value();
    const QStringList written{momentId};
    // From here on the moment row exists, and every failing step has to withdraw it before
    // returning.
    if (values.unlockLimit > 0) {
        const bool stored = co_await storeUnlockLimit(momentId, values.unlockLimit, *userId);
        if (!stored) {
            co_await withdraw(written);
            co_return failure(LockNotStoredMessage);
        }
    }
    QJsonArray assetRows;
    assetRows.append(droprows::textDropAsset(momentId, *userId, values, drop));
    const auto asset = co_await moments.insertAssets(assetRows);
    if (!asset.ok()) {
        qWarning().noquote() << Tag << "moment_assets insert error:" << asset.error().toString();
        co_await withdraw(written);
        co_return failure(PublishFailedMessage);
    }
    const auto message =
        co_await MessageRepository(m_services)
            .insertMessage(droprows::textDropMessage(target.communityId, *userId, momentId, values,
                                                     drop, nowIso(m_services)));
    if (!message.ok()) {
        qWarning().noquote() << Tag
                             << "community message insert error:" << message.error().toString();
        co_await withdraw(written);
        co_return failure(PublishFailedMessage);
    }
    announce(target, message.value());
    co_return success(message.value());
}

} // namespace korvantis
