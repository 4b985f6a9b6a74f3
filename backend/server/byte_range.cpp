/*
 * Turns a Range header into the bytes to send, and such a part into Content-Range text. Ends
 * beyond the object are clamped, so a returned part lies inside it.
 */
#include "byte_range.h"

#include <QStringBuilder>
#include <algorithm>
#include <optional>

namespace {

// A non-negative decimal number: digits only, no sign or blanks.
std::optional<qint64> decimal(QByteArrayView text)
{
    // Any 18 digits fit into qint64, so the conversion cannot overflow.
    if (text.isEmpty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

QByteArray ByteRange::contentRange(qint64 size) const
{
    if (kind != Kind::Part)
        return "bytes */" + QByteArray::number(size);
    // The end is inclusive: first 0, length 100, size 500 gives "bytes 0-99/500".
    return "bytes " + QByteArray::number(first) + '-' + QByteArray::number(first + length - 1) +
           '/' + QByteArray::number(size);
}

ByteRange requestedRange(const QByteArray& header, qint64 size)
{
    const QByteArray value = header.trimmed();
    constexpr QByteArrayView unit = "bytes=";
    if (!value.toLower().startsWith(unit) || value.contains(','))
        return {};
    const QByteArrayView range = QByteArrayView(value).sliced(unit.size()).trimmed();
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return {};
    const std::optional<qint64> from = decimal(range.first(dash));
    const std::optional<qint64> to = decimal(range.sliced(dash + 1));
    const ByteRange unsatisfiable{ByteRange::Kind::Unsatisfiable};
    if (!from) { // "-n": the last n bytes
        if (!to || dash != 0)
            return {};
        if (*to == 0 || size == 0)
            return unsatisfiable;
        // "-500" of 200 bytes gives all 200, from 0.
        const qint64 length = std::min(*to, size);
        return {ByteRange::Kind::Part, size - length, length};
    }
    // "5-" is open-ended, but "5-x" and "5-3" count as malformed.
    if (dash + 1 < range.size() && (!to || *to < *from))
        return {};
    if (*from >= size)
        return unsatisfiable;
    // "900-2000" of 1000 bytes ends at 999, length 100.
    const qint64 last = to ? std::min(*to, size - 1) : size - 1;
    return {ByteRange::Kind::Part, *from, last - *from + 1};
}
