#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The rows of the chat's file, media-bundle and voice-note sends: plain functions of their
// inputs, so that every column is fixed here.
namespace korvantis::chat {

// --- Voice notes -----------------------------------------------------------------------------

// The buckets a voice note is offered to, in this order.
extern const QStringList VoiceNoteBuckets;
constexpr qint64 VoiceNoteUrlSeconds = 31536000; // readers of the row rely on a year
constexpr int MaxVoiceNoteSeconds = 86400;

struct VoiceSend
{
    QString communityId;
    QString senderId;
    QString url;
    int durationSeconds = 0;
    qint64 sizeBytes = 0;
    QString replyToId; // "" for none
    QString rowId;     // the stored row's id, kept across retries ("": made at the insert)
    QString localPath; // the recording: ours, deleted once the note is stored or forgotten

    friend bool operator==(const VoiceSend&, const VoiceSend&) = default;
};

// "<community>/<sender>/<epoch µs>.m4a".
QString voiceNoteObjectPath(const QString& communityId, const QString& senderId, qint64 micros);
// Whole seconds of `elapsedMs`, cut toward zero, held to 0 .. MaxVoiceNoteSeconds.
int voiceNoteDuration(qint64 elapsedMs);
// "com_<epoch ms>.m4a" in `folder`.
QString voiceRecordingPath(const QString& folder, qint64 millis);
// The copy shown and broadcast at once: "voice_" + `micros`, `__pending` true; before the
// upload its media is the recording.
QVariantMap pendingVoiceCopy(const VoiceSend& send, qint64 micros, const QString& createdAtUtc);
// The row to insert; reply_to_message_id only when replying, id only when the send has one.
QVariantMap voiceInsertRow(const VoiceSend& send, const QString& createdAtUtc);

// --- Single files ----------------------------------------------------------------------------

// What the upload answered: file_url else url; the key r2_key, else r2Key, else key, else the URL.
using UploadAnswer = QMap<QString, QString>;

struct FileSend
{
    QString communityId;
    QString senderId;
    QString localPath;
    QString fileName;
    QString messageType; // "image", "video", "audio" or "file"
    qint64 sizeBytes = 0;
    QString caption; // trimmed
    QString replyToId;
    QString rowId;         // as VoiceSend::rowId
    UploadAnswer uploaded; // empty until the upload went through; a retry then only inserts

    friend bool operator==(const FileSend&, const FileSend&) = default;
};

// The caption; without one the base name for a plain file, else "".
QString fileMessageText(const FileSend& send);
// filename, size and (only when there is one) caption.
QVariantMap fileMetadata(const FileSend& send);
QVariantMap pendingFileCopy(const FileSend& send, const QString& localId,
                            const QString& createdAtUtc);

QString uploadedUrl(const UploadAnswer& answer);
QString uploadedKey(const UploadAnswer& answer);
// The row to insert for `send.uploaded`; id only when the send has one.
QVariantMap fileInsertRow(const FileSend& send);

// --- Media bundles ---------------------------------------------------------------------------

constexpr int MaxBundleItems = 10;

// {url, filename, moment_type}: "video" for a video file, else "image".
QVariantMap bundleItem(const QString& url, const QString& fileName);

struct BundleSend
{
    QString communityId;
    QString senderId;
    QStringList localPaths;
    QString caption; // trimmed
    QString rowId;   // as VoiceSend::rowId
    // The uploaded items (bundleItem); empty until an upload went through, a retry then only
    // inserts.
    QVariantList items;

    friend bool operator==(const BundleSend&, const BundleSend&) = default;
};

// message_text is the caption, else "<n> photos and videos"; type and media_url from the first
// item; id only when the send has one.
QVariantMap bundleInsertRow(const BundleSend& send);
// The copy shown while the bundle goes out, its items the local files: `__pending` true.
QVariantMap pendingBundleCopy(const BundleSend& send, const QString& localId,
                              const QString& createdAtUtc);

// How one pick goes out: pictures and videos in bundles of at most MaxBundleItems (a lone one
// as a single file), every other file as a single file; nothing is dropped.
struct SendPlan
{
    QList<QStringList> bundles;
    QStringList singles;
};
SendPlan planSends(const QStringList& paths);

} // namespace korvantis::chat
