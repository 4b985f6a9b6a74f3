#pragma once

#include <QStringList>
#include <QVariantList>

// The share form's rules on plain values.
namespace korvantis::sharerules {

inline constexpr int MaxLinks = 12;
inline constexpr int MaxPollOptions = 4;

// 0 when the drop is not monetised, else the count clamped to 1..5.
int effectiveUnlockLimit(bool monetize, int count);

// The link entries ({title, url} maps) as published: entries without a URL left out, the title
// falling back to the URL, "https://" before a URL that does not begin with "http".
QVariantList publishedLinks(const QVariantList& entries);

// The option texts trimmed, empty ones left out, in order.
QStringList publishedPollOptions(const QStringList& options);

// "Drop", with the number of picked files in brackets when there are any; "Dropping..." while
// a publish runs.
QString dropLabel(int fileCount, bool uploading);

} // namespace korvantis::sharerules
