#pragma once

#include "moment_entry.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What a page of the viewer shows: the page title, the items of a multi-item drop, the view of
// one slide, and the texts of the file card.
namespace korvantis::moment {

enum class SlideView { Canvas, Audio, Document, Video, Image, File };
QString slideViewName(SlideView view);

// The view of one slide. Text and link drops are drawn on their canvas whatever their title
// says; a locator that names no picture, video, audio or document gets the file card.
SlideView chooseSlide(const QString& kind, const QString& title, const QString& url);

// The page title: in-drop title, external title, caption (details), caption (entry).
QString pageTitle(const ResolvedMomentData* details, const MomentPlaybackEntry& entry);
// The items of a drop: its details' metadata items, else the entry's.
QVariantList pageItems(const ResolvedMomentData* details, const MomentPlaybackEntry& entry);

// The extension of a file name ("" when it has none), lower-cased, with its dot.
QString fileExtension(const QString& name);
bool isTextFile(const QString& name);
QString fileLabel(const QString& name);
// An icon name of the shared icon set: "pdf", "android", "archive", "word", "sheet", "slides",
// "article" or "file".
QString fileIcon(const QString& name);
// The caption shown on the file card: a caption that is not itself a file name; "" otherwise.
QString fileCardCaption(const ResolvedMomentData* details);
// The file name shown on the file card.
QString fileCardName(const ResolvedMomentData* details, const QString& fallback);

} // namespace korvantis::moment
