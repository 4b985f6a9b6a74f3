#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The forward screen's rules on plain values: what the chat hands over, which memberships may
// receive a forward, the search, and the rows a forward inserts.
namespace korvantis::forward {

// What the chat hands to the forward screen.
struct IncomingSharePayload
{
    // MIME type of the first file, when known.
    std::optional<QString> mimeType;
    QString messageText;
    // File paths or media URLs; only the first is forwarded.
    QStringList files;
    // The source message's own type when the chat knows it ("voice_note", "audio", "file",
    // "image", "video", ...); "" otherwise.
    QString messageType;
    // The attachment's shown name when the chat knows it.
    QString fileName;
    // Who forwards: the chat's current user (a profile id); "" leaves it to the backend session.
    QString profileId;
};

// The payload of a QML map: mimeType, messageText, files, and optionally messageType, fileName
// and profileId.
IncomingSharePayload payloadFrom(const QVariantMap& map);

// The first file, or "" when there is none.
QString mediaOf(const IncomingSharePayload& payload);

// A community entry (id, name, slug, avatar_url) for a membership row with its embedded
// `communities` row, or none when the user may not send there: no community, can_send_messages
// false, or the chat's send-permission rule refuses (left, removed, banned, admins only, chat
// off).
std::optional<QVariantMap> targetFrom(const QVariantMap& membership, const QString& userId);

// The entries whose lower-cased name or slug contains the query (already trimmed and
// lower-cased); all of them for an empty query. Order kept.
QVariantList filtered(const QVariantList& entries, const QString& query);

// The kind of a forwarded row for a MIME type: video/* "video", audio/* "audio", image/*
// "image", anything else "file".
QString kindForMime(const QString& mimeType);

struct ForwardedKind
{
    QString messageType; // "text" without media
    QString fileName;    // set for files
};
// The type of the forwarded row: the payload's own type when given, else by MIME type (from the
// file's name when the payload has none).
ForwardedKind forwardedKind(const IncomingSharePayload& payload);

// The community_messages row forwarded to one community; a file's name goes where the chat reads
// it, attachment_metadata.filename.
QJsonObject forwardedRow(const QString& communityId, const QString& senderId,
                         const IncomingSharePayload& payload);

// The banner's text: up to 80 characters, longer ones cut with "…".
QString bannerText(const QString& text);
// "1 community" / "3 communities".
QString communityCount(int count);
// The snack bar after a forward of `succeeded` of `attempted` rows; "" when nothing went.
QString resultText(int succeeded, int attempted);

} // namespace korvantis::forward
