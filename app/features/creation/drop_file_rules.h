#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvantis::dropfiles {

inline constexpr int MaxImages = 10;
inline constexpr int MaxVideos = 3;

enum class Kind { Image, Video, Document };

// A file's kind by the MIME type of its name's extension: "image/..." and "video/..." types,
// anything else (audio included) is a document.
Kind kindOf(const QString& path);
QString kindName(Kind kind); // "image", "video", "document"

// The document icon by the name's ending, letter case ignored: "pdf", "archive", "android",
// "text", "table" or "file".
QString iconOf(const QString& fileName);

// One pick laid over the files already held: which of the picked paths are kept, in their
// order, and the snack bar text of each refused one. Blank paths are skipped silently.
struct PickOutcome
{
    QStringList kept;
    QStringList refusals;
};
PickOutcome applyPick(const QList<Kind>& held, const QStringList& picked);

} // namespace korvantis::dropfiles
