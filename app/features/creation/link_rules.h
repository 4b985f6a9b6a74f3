#pragma once

#include <QHostAddress>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace korvantis::links {

// The first thing in `text` (trimmed) that looks like a web address: a http(s) URL up to the
// next white space, or a dotted host name with an ending of two letters or more and an optional
// path. Empty when there is none.
QString findLink(const QString& text);

// The address to fetch for a found link: "https://" in front unless it already begins with
// "http" (letter case counts, so "HTTP://x" gets the prefix too).
QString withHttpsPrefix(const QString& link);

// findLink() with the prefix rule; empty when nothing looks like a link.
QString detectLinkUrl(const QString& text);

// Undoes the five entity forms pages most often use in titles, in one fixed order ("&amp;"
// first, so "&amp;lt;" ends as "<"); every other reference stays as it is.
QString unescapeHtml(QString text);

// The link metadata map of a fetched page: url, title, description, image and domain (the host
// of `url`). The page values are null when the page lacks them.
QVariantMap parseLinkMetadata(const QString& url, const QString& html);

// The page text in the character set the content type names (ISO-8859-1 when it names none);
// nothing when the set is unknown or the bytes are not valid in it.
std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType);

// Whether an address may be fetched from the open web: not loopback, private, link-local,
// carrier-grade NAT, multicast, reserved or unspecified (IPv4-mapped IPv6 judged as IPv4).
bool isPublicAddress(const QHostAddress& address);

} // namespace korvantis::links
