#include "features/chat/attachments/attachment_payloads.h"

#include "data/storage_repository.h"
#include "features/chat/attachments/recent_files.h"
#include "features/chat/timeline/chat_rows.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

const QStringList VoiceNoteBuckets{QString::fromLatin1(buckets::VoiceMessages),
                                   QString::fromLatin1(buckets::Attachments),
                                   QString::fromLatin1(buckets::PublicFiles)};

namespace {

QVariant idOrNull(const QString& id)
{
    return id.isEmpty() ? QVariant() : QVariant(id);
}

} // namespace

QString voiceNoteObjectPath(const QString& communityId, const QString& senderId, qint64 micros)
{
    return communityId + u'/' + senderId + u'/' + QString::number(micros) + u".m4a"_s;
}

int voiceNoteDuration(qint64 elapsedMs)
{
    return int(std::clamp<qint64>(elapsedMs / 1000, 0, MaxVoiceNoteSeconds));
}

QString voiceRecordingPath(const QString& folder, qint64 millis)
{
    return QDir(folder).filePath(u"com_"_s + QString::number(millis) + u".m4a"_s);
}

QVariantMap pendingVoiceCopy(const VoiceSend& send, qint64 micros, const QString& createdAtUtc)
{
    return {
        {u"id"_s, localVoiceNoteId(micros)},
        {u"community_id"_s, send.communityId},
        {u"sender_id"_s, send.senderId},
        {u"message_text"_s, u"Voice message"_s},
        {u"message_type"_s, u"voice_note"_s},
        {u"media_url"_s, send.url.isEmpty() ? send.localPath : send.url},
        {u"file_url"_s, send.url.isEmpty() ? QVariant() : QVariant(send.url)},
        {u"media_duration"_s, send.durationSeconds},
        {u"media_size"_s, send.sizeBytes},
        {u"reply_to_message_id"_s, idOrNull(send.replyToId)},
        {u"deleted_for_user_ids"_s, QVariantList()},
        {u"created_at"_s, createdAtUtc},
        {u"__pending"_s, true},
    };
}

QVariantMap voiceInsertRow(const VoiceSend& send, const QString& createdAtUtc)
{
    QVariantMap row{
        {u"community_id"_s, send.communityId},
        {u"sender_id"_s, send.senderId},
        {u"message_text"_s, u"Voice message"_s},
        {u"message_type"_s, u"voice_note"_s},
        {u"media_url"_s, send.url},
        {u"file_url"_s, send.url},
        {u"media_duration"_s, send.durationSeconds},
        {u"media_size"_s, send.sizeBytes},
        {u"created_at"_s, createdAtUtc},
    };
    if (!send.replyToId.isEmpty())
        row.insert(u"reply_to_message_id"_s, send.replyToId);
    if (!send.rowId.isEmpty())
        row.insert(u"id"_s, send.rowId);
    return row;
}

QString fileMessageText(const FileSend& send)
{
    if (!send.caption.isEmpty())
        return send.caption;
    return send.messageType == u"file" ? send.fileName : QString();
}

QVariantMap fileMetadata(const FileSend& send)
{
    QVariantMap metadata{{u"filename"_s, send.fileName}, {u"size"_s, send.sizeBytes}};
    if (!send.caption.isEmpty())
        metadata.insert(u"caption"_s, send.caption);
    return metadata;
}

QVariantMap pendingFileCopy(const FileSend& send, const QString& localId,
                            const QString& createdAtUtc)
{
    return {
        {u"id"_s, localId},
        {u"community_id"_s, send.communityId},
        {u"sender_id"_s, send.senderId},
        {u"message_text"_s, fileMessageText(send)},
        {u"message_type"_s, send.messageType},
        {u"media_url"_s, send.localPath},
        {u"file_url"_s, QVariant()},
        {u"media_size"_s, send.sizeBytes},
        {u"attachment_metadata"_s, fileMetadata(send)},
        {u"reply_to_message_id"_s, idOrNull(send.replyToId)},
        {u"created_at"_s, createdAtUtc},
        {u"__pending"_s, true},
    };
}

QString uploadedUrl(const UploadAnswer& answer)
{
    const QString url = answer.value(u"file_url"_s);
    return url.isEmpty() ? answer.value(u"url"_s) : url;
}

QString uploadedKey(const UploadAnswer& answer)
{
    for (const QString& name : {u"r2_key"_s, u"r2Key"_s, u"key"_s}) {
        const QString key = answer.value(name);
        if (!key.isEmpty())
            return key;
    }
    return uploadedUrl(answer);
}

QVariantMap fileInsertRow(const FileSend& send)
{
    const QString url = uploadedUrl(send.uploaded);
    QVariantMap row{
        {u"community_id"_s, send.communityId},
        {u"sender_id"_s, send.senderId},
        {u"message_text"_s, fileMessageText(send)},
        {u"message_type"_s, send.messageType},
        {u"media_url"_s, url.isEmpty() ? uploadedKey(send.uploaded) : url},
        {u"file_url"_s, url.isEmpty() ? QVariant() : QVariant(url)},
        {u"media_size"_s, send.sizeBytes},
        {u"attachment_metadata"_s, fileMetadata(send)},
    };
    if (!send.replyToId.isEmpty())
        row.insert(u"reply_to_message_id"_s, send.replyToId);
    if (!send.rowId.isEmpty())
        row.insert(u"id"_s, send.rowId);
    return row;
}

QVariantMap bundleItem(const QString& url, const QString& fileName)
{
    return {
        {u"url"_s, url},
        {u"filename"_s, fileName},
        {u"moment_type"_s, attachmentKindForFile(fileName) == u"video" ? u"video"_s : u"image"_s}};
}

QVariantMap bundleInsertRow(const BundleSend& send)
{
    const QVariantMap first = send.items.value(0).toMap();
    QVariantMap metadata{{u"items"_s, send.items}, {u"media_bundle"_s, send.items}};
    if (!send.caption.isEmpty())
        metadata.insert(u"caption"_s, send.caption);
    QVariantMap row{
        {u"community_id"_s, send.communityId},
        {u"sender_id"_s, send.senderId},
        {u"message_text"_s, send.caption.isEmpty()
                                ? QString::number(send.items.size()) + u" photos and videos"_s
                                : send.caption},
        {u"message_type"_s, first.value(u"moment_type"_s)},
        {u"media_url"_s, first.value(u"url"_s)},
        {u"attachment_metadata"_s, metadata},
    };
    if (!send.rowId.isEmpty())
        row.insert(u"id"_s, send.rowId);
    return row;
}

QVariantMap pendingBundleCopy(const BundleSend& send, const QString& localId,
                              const QString& createdAtUtc)
{
    BundleSend local = send;
    local.rowId.clear();
    local.items.clear();
    for (const QString& path : send.localPaths)
        local.items.append(bundleItem(path, QFileInfo(path).fileName()));
    QVariantMap copy = bundleInsertRow(local);
    copy.insert(u"id"_s, localId);
    copy.insert(u"reply_to_message_id"_s, QVariant());
    copy.insert(u"created_at"_s, createdAtUtc);
    copy.insert(u"__pending"_s, true);
    return copy;
}

SendPlan planSends(const QStringList& paths)
{
    SendPlan plan;
    QStringList media;
    for (const QString& path : paths) {
        const QString kind = attachmentKindForFile(path);
        if (kind == u"image" || kind == u"video")
            media.append(path);
        else
            plan.singles.append(path);
    }
    for (qsizetype start = 0; start < media.size(); start += MaxBundleItems) {
        const QStringList chunk = media.mid(start, MaxBundleItems);
        if (chunk.size() == 1)
            plan.singles.prepend(chunk.first());
        else
            plan.bundles.append(chunk);
    }
    return plan;
}

} // namespace korvantis::chat
