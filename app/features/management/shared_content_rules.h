#pragma once

#include <QString>
#include <QVariantList>

// What a community's recent messages shared: pictures and videos, GIFs and stickers, and web
// links, each list once per item, newest message first.
namespace korvantis::shared_content {

// Each item is a map with "id" (its de-duplication key) and "url"; a Media item also has
// "isPicture" (false for a video, which is never decoded as a picture), a GIFs item "type"
// ("gif" or "sticker").
struct Lists
{
    QVariantList media;
    QVariantList links;
    QVariantList gifs;
};

// Walks the message rows once, newest first. Drops (a "moment" kind, or an attachment kind that
// names a moment) give only their links. The same address may stand in Media twice: once as an
// image or video message and once by its file ending.
Lists classify(const QVariantList& rows);

// Every http(s) link in `text`, in order, up to the next white space (trailing punctuation
// kept); letter case is ignored when finding them.
QStringList linksIn(const QString& text);

// The link's host without its first "www.", else the whole link (no host, or it does not parse).
QString linkHost(const QString& link);

// The link cut to its first 120 characters followed by "…" when it is longer.
QString shortLink(const QString& link);

} // namespace korvantis::shared_content
