#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <compare>
#include <functional>
#include <optional>

// Readers of community message rows (string-keyed maps under the backend's column names): time
// parsing and ordering, deletion visibility, kinds, metadata, reference labels, system-event
// lines and the ids the client makes for its pending copies. Plain functions; time comes from an
// injected clock so that tests can fix it.
namespace korvantis::chat {

// The current instant and the local zone's current offset from UTC.
struct ChatClock
{
    qint64 nowMs = 0;
    int zoneOffsetSeconds = 0;

    static ChatClock system();
};

// --- Values ------------------------------------------------------------------------------------

// A value as text: missing and null read as "", numbers and flags in their text form.
QString textOf(const QVariant& value);
// A flag counts only when it is the boolean true.
bool isTrueFlag(const QVariant& value);
// A map as it is, or JSON text of an object decoded; anything else an empty map.
QVariantMap objectOf(const QVariant& value);

// --- Time and order ----------------------------------------------------------------------------

// An ISO-8601 date-time ("T" or a blank between date and time, optional fraction of any length,
// optional "Z" or numeric offset; without either it is local time) as microseconds since the
// epoch, trimmed first. A time that lies more than 120 s in the future is moved back by the
// zone offset when that brings it within the limit (local wall-clock time stored as UTC).
std::optional<qint64> parseTimestamp(const QString& text, const ChatClock& clock);

// Where a row sorts in the timeline: rows without created_at, then rows whose time does not
// parse, then the rest by instant.
struct TimeKey
{
    enum Tier : qint8 { Missing = 0, Unparsable = 1, Parsed = 2 };
    Tier tier = Missing;
    qint64 micros = 0;

    auto operator<=>(const TimeKey&) const = default;
    bool hasTime() const { return tier == Parsed; }
};
TimeKey timeKeyOf(const QVariantMap& row, const ChatClock& clock);

// The timeline order of two rows (-1, 0, 1); rows without a usable time come first.
int compareMessagesByCreatedAt(const QVariantMap& a, const QVariantMap& b, const ChatClock& clock);

// --- Deletion ----------------------------------------------------------------------------------

inline const QString DeletedForEveryoneText = QStringLiteral("🚫 Message deleted for everyone");
inline const QString DeletedByAdminText = QStringLiteral("🚫 Message deleted for everyone by admin");

// deleted_for_user_ids is a list holding userId (both trimmed and lower-cased).
bool isDeletedForMe(const QVariantMap& row, const QString& userId);
bool isDeletedForEveryone(const QVariantMap& row);
// The withdrawn placeholder: the fixed text, and no media, file or drop.
QVariantMap formatDeletedForEveryoneMessage(const QVariantMap& row);
// The rows `me` may see, withdrawn ones rewritten, in timeline order (stable).
QList<QVariantMap> visibleTimelineRows(const QList<QVariantMap>& rows, const QString& me,
                                       const ChatClock& clock);

// --- Kinds and labels --------------------------------------------------------------------------

// attachment_metadata as a map (never fails).
QVariantMap metadataFor(const QVariantMap& row);
bool isPollMessage(const QVariantMap& row);
bool isCommunityEventMessage(const QVariantMap& row);
bool isMomentAttachmentMessage(const QVariantMap& row);
bool isCommunityAiMessageType(const QString& type);
bool isLocationMessage(const QVariantMap& row);

// The renderer a row takes, in the bubble's order: "system", "deleted", "poll", "event",
// "moment", "ai", "location", "media" or "text".
QString bubbleKind(const QVariantMap& row);

// The short text that stands for a row where it is quoted; "" for none.
QString messageReferenceLabel(const std::optional<QVariantMap>& row);
// The reply chip's text: "" when the row answers nothing, "Original message" when the answered
// row is not loaded (`loadedRow` finds a loaded row by id).
QString communityReplyPreview(
    const QVariantMap& row,
    const std::function<std::optional<QVariantMap>(const QString& id)>& loadedRow);

// --- System events -----------------------------------------------------------------------------

struct SystemEventLine
{
    QString text;
    QString icon; // "warning", "shield", "person_remove", "block", "edit", "image",
                  // "description" or "info"
};
SystemEventLine systemEventLine(const QVariantMap& row);

// --- Member count ------------------------------------------------------------------------------

// 999 -> "999", 12345 -> "12.3K", 2500000 -> "2.5M".
QString compactMembers(qint64 count);
// The count with its noun: "1 member", "2 members", "12.3K members".
QString membersLine(qint64 count);

// --- Ids the client makes ----------------------------------------------------------------------

QString localTextMessageId(qint64 micros);
QString localVoiceNoteId(qint64 micros);
// GIF, sticker, meme and music copies: the type, "_", microseconds.
QString localLibraryMessageId(const QString& messageType, qint64 micros);
// Single files: the type, "_", milliseconds, "_", a random number 0 to 9998.
QString localFileMessageId(const QString& messageType, qint64 millis, int random);

// The pending copies that other clients receive by broadcast ("local_" and "voice_" ids).
bool isBroadcastLocalId(const QString& id);
// Any id form above, or a row marked pending: a copy the backend has not confirmed.
bool isClientMadeId(const QString& id);
bool isClientMadeRow(const QVariantMap& row);

// --- Broadcasts --------------------------------------------------------------------------------

// A broadcast's row: its "payload" when that is present, else the message itself; no map: none.
std::optional<QVariantMap> broadcastRow(const QVariantMap& message);

} // namespace korvantis::chat
