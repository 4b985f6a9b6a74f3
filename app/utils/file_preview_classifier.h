#pragma once

#include <QString>

namespace korvantis {

// The preview kind of a file, from its name's ending.
class FilePreviewClassifier
{
public:
    FilePreviewClassifier() = delete;

    // One of "pdf", "text", "image", "archive", "other".
    static QString detect(const QString& fileName);
};

} // namespace korvantis
