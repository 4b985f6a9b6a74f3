#pragma once

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The pure rules of the thoughts strip: what a note carries, which picture it shows, how a
// pending note becomes a row, and the strip's geometry and labels.
namespace korvantis::thoughts {

// The first value that is present and, trimmed, neither empty nor "null" (any case); "" else.
QString firstNonEmpty(const QVariantList& values);
// The given type (trimmed, lower case) when set; else guessed from the URL; "" when unknown.
// giphyHost is the host name of GIPHY's media URLs.
QString inferMediaType(const QString& type, const QString& url, const QString& giphyHost);
bool isVisualMedia(const QString& type, const QString& url, const QString& giphyHost);
// The media type of a hydrated note, and the URL its picture shows (the animated file for a
// GIF, else the preview).
QString noteMediaType(const QVariantMap& note, const QString& giphyHost);
QString noteVisualUrl(const QVariantMap& note, const QString& giphyHost);

// A media row of either media table with media_url, preview_url and media_type filled in.
QVariantMap normalizeMediaRow(const QVariantMap& row, const QString& giphyHost);
// Per note id, its first visual media row, else its first row with a URL.
QHash<QString, QVariantMap> chooseMediaRows(const QVariantList& rows, const QString& giphyHost);
// The notes rows joined with their authors' profiles (by id) and chosen media rows, in order.
QVariantList hydrate(const QVariantList& notes, const QHash<QString, QVariantMap>& profiles,
                     const QHash<QString, QVariantMap>& media, const QString& giphyHost);

// "name - artist" with the empty parts dropped.
QString songLine(const QVariantMap& song);
// The text a shared note carries.
QString noteContent(const QString& text, const QVariantMap& song, bool hasLocation,
                    const QString& mediaUrl, const QString& mediaKind);
// The note's type: the media kind, else "audio" with a song, "location", else "text".
QString noteType(const QString& mediaKind, bool hasSong, bool hasLocation);
// Radians to whole degrees, halves away from zero.
int rotationDegrees(double radians);
// "48.8584, 2.2945".
QString locationLabel(double latitude, double longitude);
// "3d", "1h", "59m" (negative for a time ahead of now).
QString ageLabel(const QVariant& createdAt, const QDateTime& now);

// The strip item's box: 88 wide with a picture, else 76; 92, 74 or 56 high.
QSizeF bubbleSize(bool visual, bool hasText);

// The uploaded photo's extension (lower case) when the file name ends in one of png, jpg, jpeg,
// webp or gif; none otherwise.
std::optional<QString> photoExtension(const QString& fileName);
// notes/<user or "unknown">/<epoch ms>.<extension>
QString photoPath(const QString& userId, qint64 epochMs, const QString& extension);

// The pending note's media kind: the stored kind, else one inferred from the URL.
QString mediaKind(const QString& kind, const QString& url, const QString& giphyHost);

// The music picker's song search at the iTunes host: the term as typed, percent-encoded (a space
// as %20), then media=music and limit=30.
QUrl songSearchUrl(const QString& host, const QString& term);

} // namespace korvantis::thoughts
