#pragma once

#include "moment_entry.h"

#include <QString>
#include <optional>

// Media locators of drops: local files, bare storage paths and URLs, the lock marker of the
// opener's locator, and the kind tests read from a locator's text.
namespace korvantis::moment {

// The file a locator names on this machine (a file:// URI, an absolute path, a drive path);
// none for anything else.
std::optional<QString> localFilePath(const QString& locator);
// The locator made loadable: a local file path as it stands, else the network form.
QString normalizeLocator(const QString& locator);
// What a picture or a video view loads for a locator: a local file as a file URL (a bare path
// would be taken as relative to the view), anything else as it stands.
QString loadableUrl(const QString& locator);
// The URL to play for an entry: with a moment id the resolved URL (details may be null), then
// the entry's network locator; without one the entry's own locator.
QString resolvedMediaUrl(const MomentPlaybackEntry& entry, const ResolvedMomentData* details);

bool looksLikeVideo(const QString& locator);
bool looksLikeAudio(const QString& locator);
bool looksLikeImage(const QString& locator);
// The extension of a locator's path ("" when it has none), lower-cased, with its dot.
QString pathExtension(const QString& locator);

// The opener's lock marker: the query pair mock_locked=true read as a whole parameter.
bool hasLockMarker(const QString& locator);
// The marker's limit=N parameter, read as a whole parameter; none without one.
std::optional<int> lockMarkerLimit(const QString& locator);

// A locator fit for the developer log: signed URLs carry tokens in their query.
QString loggableUrl(const QString& locator);

} // namespace korvantis::moment
