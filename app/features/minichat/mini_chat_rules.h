#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <utility>

// The mini chat's pure rules: the pair's order, the order of a page of rows, the near-end test,
// the header's status line and the shapes of what is sent and broadcast.
namespace korvantis::minichat {

// How far above the list's end (logical pixels) still counts as "at the end".
inline constexpr double NearEndDistance = 140.0;

// The two profile ids as (low, high), compared code unit by code unit.
std::pair<QString, QString> orderedPair(const QString& first, const QString& second);

// A row marked removed: is_deleted true, a deleted_at that is set, or deleted true.
bool isRemoved(const QVariantMap& row);

// Rows by created_at, oldest first; rows whose time does not parse come first. Stable.
QVariantList sortedByTime(QVariantList rows);

// Whether a reload should scroll: no list view yet, or at most NearEndDistance above its end.
bool isNearEnd(std::optional<double> maxExtent, double offset);

// The header's status text: "Typing…", "Active now" or "Mini-chat".
QString statusText(bool typing, bool active);
// The opacity of typing dot `index` (0..2) at animation value t (0..1).
double dotOpacity(double t, int index);

// The body of send-mini-chat-notification for an inserted row.
QJsonObject notificationBody(const QString& chatId, const QVariantMap& row, const QString& senderId,
                             const QString& receiverId);

// The data of a received broadcast: its "payload" when present and not null, else the message;
// an empty map when that is not an object.
QVariantMap broadcastData(const QVariant& message);
// The peer types only when is_typing is the boolean true.
bool peerTyping(const QVariantMap& data);
// The peer is active unless active is the boolean false.
bool peerActive(const QVariantMap& data);

// Whether a picked file may go as an audio message (by its extension, any case).
bool isAudioFile(const QString& path);

// The text a media message carries in place of a caption.
bool isCaptionWord(const QString& text);

} // namespace korvantis::minichat
