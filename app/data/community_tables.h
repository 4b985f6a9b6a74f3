#pragma once

#include <QDateTime>
#include <QString>

// What the community repositories share: their tables' names and the times they write.
namespace korvantis::tables {

inline const QString Communities = QStringLiteral("communities");
inline const QString Members = QStringLiteral("community_members");
inline const QString Reports = QStringLiteral("community_reports");

// Local wall-clock time without an offset; the clock has milliseconds only, so the microsecond
// digits are always zero and never written.
inline QString localTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

} // namespace korvantis::tables
