#pragma once

#include <QString>

namespace korvantis {

class UrlOpener;

// Hands a downloaded attachment to the desktop. Only documents, pictures, audio and video are
// opened with their default program; anything else (programs, scripts, desktop entries,
// packages, archives, web pages) is shown in its folder instead, after the card has warned.
class AttachmentOpener
{
public:
    enum class Outcome { Opened, NotAllowed, Failed };

    // The MIME type of the file as the desktop will see it: by its name, and by its content when
    // the name says nothing.
    static QString mimeTypeOf(const QString& path);
    // Whether a file of that MIME type may be opened with its default program.
    static bool isOpenableType(const QString& mimeType);
    // Whether the file may be opened: its type by name is allow-listed and its content is not a
    // program or script under a harmless name.
    static bool isSafeToOpen(const QString& path);

    // Opens the file with its default program through the opener (which starts programs with an
    // argument list), only when it is safe to. A null opener fails.
    static Outcome open(UrlOpener* opener, const QString& path);
    // Opens the file's folder.
    static bool showInFolder(UrlOpener* opener, const QString& path);
};

} // namespace korvantis
