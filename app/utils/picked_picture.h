#pragma once

#include <QByteArray>

namespace korvantis {

// How far a picked picture is reduced before it is uploaded: the largest width and height
// (0 for no bound) and the quality a lossy format is written at.
struct PictureLimit
{
    int maxWidth = 0;
    int maxHeight = 0;
    int quality = 85;
};

// A picked file's bytes reduced to the limit, in the file's own format so its name and
// content type stay right: a larger picture is scaled down to fit (keeping its proportions)
// and a JPEG or WebP one is written again at the limit's quality when that makes it smaller.
// Animated pictures, pictures that cannot be read or written, and pictures already within the
// limit in a lossless format are given back as they are.
QByteArray reducedPicture(const QByteArray& bytes, const PictureLimit& limit);

} // namespace korvantis
