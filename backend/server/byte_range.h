#pragma once

#include <QByteArray>

// The part of a stored object a GET's Range header asks for. One range of bytes is served as
// asked; several ranges, another unit or a malformed header get the whole object, as a server
// may answer them; a range that starts past the end cannot be served.
struct ByteRange
{
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    qint64 first = 0;
    qint64 length = 0;

    // The Content-Range value of a part, or of a refusal ("bytes */size").
    QByteArray contentRange(qint64 size) const;
};

ByteRange requestedRange(const QByteArray& header, qint64 size);
