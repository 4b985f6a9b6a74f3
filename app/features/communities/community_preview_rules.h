#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The preview page's rules: how a membership row reads, when its rejoin delay ends, how the
// join procedure's answer is taken, and the page's texts built from numbers.
namespace korvantis::preview {

// Used where a left row has no rejoin time of its own.
inline constexpr qint64 RejoinDelaySeconds = 600;

enum class Relation {
    Member, // status empty, missing or "active"
    Left,   // "left": a former member, maybe in the rejoin delay
    None,   // anything else ("removed", "banned", ...)
};
Relation relationOf(const QVariant& status);

// End of the rejoin delay of a "left" row: rejoin_after, else left_at (a null one counts as
// absent), else updated_at, plus the delay; none when nothing parses. Times without an offset
// are local.
std::optional<QDateTime> rejoinAfterOf(const QVariantMap& row);

// The whole seconds from `now` until `end`, rounded up so that a delay still running never
// reads 0; 0 once it is over.
qint64 secondsUntil(const QDateTime& end, const QDateTime& now);

// "25m 30s": whole minutes, then the seconds left over.
QString minutesSeconds(qint64 seconds);

// The join button's count during the delay: "6m", the whole minutes left held to the delay's
// ten (a backend's longer delay still reads 10m) and to 1 while any time is left.
QString cooldownLabel(const QDateTime& end, const QDateTime& now);

// The member count as the page shows it: 999, 1.5k, 2.3m. A count that rounds to 1000.0k reads
// as the million form.
QString compactMembers(qint64 count);

// The join procedure's answer.
struct JoinAnswer
{
    enum Kind { Joined, Requested, Cooldown, Unexpected };
    Kind kind = Unexpected;
    // As sent; empty when the answer is not an object or has none.
    QString status;
    std::optional<QDateTime> rejoinAfter;
    std::optional<qint64> secondsRemaining;
    // The answer as compact JSON text.
    QString raw;
};
JoinAnswer readJoinAnswer(const QJsonValue& answer);

// The error dialog's text for a "rejoin_cooldown" answer.
QString cooldownMessage(const JoinAnswer& answer);
// The error dialog's text when the join button is pressed with `seconds` of the delay left: the
// minutes held to the delay's ten, as the button shows them, and the seconds beyond whole minutes.
QString cooldownMessage(qint64 seconds);
// The error dialog's text for an answer with another status.
QString unexpectedMessage(const JoinAnswer& answer);

} // namespace korvantis::preview
