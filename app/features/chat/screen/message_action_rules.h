#pragma once

#include "features/chat/timeline/chat_rows.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The rules of the message actions on plain values: which entries the actions sheet shows for a
// row, its header, the Translate answer, the information drawer's lines, the bulk deletion
// chooser and summaries, the rows and payloads that deleting, saving and forwarding write, and
// the texts a copy joins.
namespace korvantis::chat {

// --- The actions sheet -------------------------------------------------------------------------

// What the sheet decides from a row when it opens.
struct SheetFlags
{
    QString messageId;
    bool own = false;         // sender_id equals the current user (lower-cased; missing is "")
    bool canModerate = false; // own, or the role is "admin" or "owner"
    bool hasText = false;
    bool hasMedia = false;
    bool voiceKind = false; // message_type "voice", "audio" or "voice_note"
    bool pinned = false;
};
SheetFlags sheetFlags(const QVariantMap& row, const QString& me, const QString& role);

struct SheetEntry
{
    QString section; // "Main actions", "Smart actions", "Person" or "Danger"
    QString key;     // what the entry runs: "reply", "copy", "forward", "save", "translate",
                     // "select", "info", "openMedia", "download", "playbackSpeed", "transcribe",
                     // "mention", "dm", "report", "deleteForMe", "pin", "deleteForEveryone"
    QString title;
    QString subtitle; // "" for none
    bool danger = false;
};
// The sections in the sheet's order; each label shows even when none of its entries does.
QStringList sheetSections();
// The entries the flags allow, in the sheet's order.
QList<SheetEntry> sheetEntries(const SheetFlags& flags);
// The answer of the entries whose flows do not exist in this program ("" for the others).
QString unavailableEntryText(const QString& key);

// The header's name: "You" when sender_id equals `me` exactly, else the row's sender_name, its
// sender, the profile's username (`profileName`), the sender id.
QString headerName(const QVariantMap& row, const QString& me, const QString& profileName);
// The header's second line: the trimmed text, else "Message actions".
QString headerLine(const QVariantMap& row);

// The media locator of a row: media_url, or file_url only when media_url is missing; trimmed.
QString mediaUrlOf(const QVariantMap& row);

// --- Translate ---------------------------------------------------------------------------------

inline constexpr int TranslateMinimumAgeDays = 30;
// Whole days (fraction dropped) from the profile's created_at to now; none when it is missing or
// does not parse.
std::optional<qint64> accountAgeDays(const QVariant& createdAt, const ChatClock& clock);
// The Translate entry's snack bar for the row and the account age (none: the rule is skipped).
QString translateAnswer(const QVariantMap& row, std::optional<qint64> ageDays);

// --- Information drawer ------------------------------------------------------------------------

struct InfoLine
{
    QString label;
    QString value;
};
// "Message ID", "Type", "Sent at", "Edited" (edited rows only), "Delivery Status" ("Not sent
// yet" for a copy the backend has not confirmed) and "Seen Status".
QList<InfoLine> infoLines(const QVariantMap& row, const ChatClock& clock,
                          const QLocale& locale = QLocale());

// A link card's label: its title, else its url, else "".
QString linkLabel(const QVariantMap& link);

// --- Deleting ----------------------------------------------------------------------------------

// A moderator (admin or owner) deletes a message that is not their own.
bool deletedByAdmin(const QVariantMap& row, const QString& me, const QString& role);
// The columns a deletion for everyone writes to the message row.
QJsonObject deleteForEveryoneUpdate(bool byAdmin, const QString& nowIso);
// The columns it writes to the announced drop row.
QJsonObject dropDeleteUpdate(bool byAdmin, const QString& nowIso);
// The broadcast payload, which also replaces the row in the timeline.
QVariantMap deletedForEveryoneRow(const QVariantMap& row, const QString& communityId, bool byAdmin);
// The stored hidden-for list with `me` appended when it is not in it (as exact text).
QVariantList hiddenForWith(const QVariant& stored, const QString& me);

// The rows whose id is selected, in timeline order.
QList<QVariantMap> selectedRows(const QList<QVariantMap>& timeline, const QSet<QString>& ids);
// The chooser offers deletion for everyone: at least one row, and every row own or the user a
// moderator.
bool canDeleteAllForEveryone(const QList<QVariantMap>& rows, const QString& me,
                             const QString& role);
// "Delete 1 message?", "Delete 3 messages?".
QString bulkDeleteTitle(int count);
// `allText` when every one succeeded, else "2 of 3 messages deleted".
QString bulkSummary(int succeeded, int total, const QString& allText);

// --- Saving, forwarding, copying ---------------------------------------------------------------

struct CommunityFacts
{
    QString id;
    QString name;
    QVariant slug; // null when the chat has none
};
// Saved rows go under the id the saved-messages list reads: the session's auth user, else the
// chat's user.
QString saverId(const QString& sessionUserId, const QString& me);
// The saved_community_resources row of a message.
QJsonObject savedRow(const QVariantMap& row, const QString& userId, const CommunityFacts& facts,
                     const QString& nowIso);

// The MIME type a forward announces for a row's media locator: video/mp4, image/* or
// application/octet-stream, by its kind (message_type, else attachment_type when that is missing
// or null) and the locator's ending.
QString forwardMimeType(const QVariantMap& row, const QString& mediaUrl);
// The forward screen's payload for one message; empty when it has neither text nor media.
QVariantMap forwardPayload(const QVariantMap& row);
// The payload of a bulk forward: the texts joined, the first media locator, no MIME type.
QVariantMap bulkForwardPayload(const QList<QVariantMap>& rows);
// The non-empty trimmed texts of the rows, in order.
QStringList textsOf(const QList<QVariantMap>& rows);
// Texts joined with a blank line between them.
QString joinedTexts(const QStringList& texts);

} // namespace korvantis::chat
