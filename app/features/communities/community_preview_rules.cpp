/*
 * Holds the rules behind joining, leaving and rejoining a community: it reads membership and
 * cooldown values from backend rows and answers, and words them for display. The functions keep no
 * state and take the current time as an argument, so results depend only on their input.
 */
#include "features/communities/community_preview_rules.h"

#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::preview {

namespace {

std::optional<QDateTime> parsedTime(const QVariant& value)
{
    const std::optional<QDateTime> time = timeOf(value);
    if (!time)
        return std::nullopt;
    return time->toLocalTime();
}

QString jsonText(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isNull() || value.isUndefined())
        return u"null"_s;
    return textValue(value.toVariant());
}

} // namespace

// An empty status counts as membership, and unrecognised text gives None.
Relation relationOf(const QVariant& status)
{
    const QString text = textValue(status).toLower();
    if (text.isEmpty() || text == u"active"_s)
        return Relation::Member;
    if (text == u"left"_s)
        return Relation::Left;
    return Relation::None;
}

// An explicit rejoin_after wins if it parses; otherwise the end is derived by adding the delay to
// left_at, or to updated_at when left_at is missing. A left_at that is present but unreadable
// gives nothing, without trying updated_at.
std::optional<QDateTime> rejoinAfterOf(const QVariantMap& row)
{
    if (!textOf(row, u"rejoin_after"_s).isEmpty())
        if (const auto end = parsedTime(row.value(u"rejoin_after"_s)))
            return end;
    const QString key = !isMissing(row.value(u"left_at"_s)) ? u"left_at"_s : u"updated_at"_s;
    const auto left = parsedTime(row.value(key));
    if (!left)
        return std::nullopt;
    return left->addSecs(RejoinDelaySeconds);
}

qint64 secondsUntil(const QDateTime& end, const QDateTime& now)
{
    // Rounds up so that the count reaches zero only when the time has really passed: 1 ms left
    // gives 1, 1500 ms gives 2.
    const qint64 ms = now.msecsTo(end);
    return ms <= 0 ? 0 : (ms + 999) / 1000;
}

QString minutesSeconds(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    return u"%1m %2s"_s.arg(seconds / 60).arg(seconds % 60);
}

QString cooldownLabel(const QDateTime& end, const QDateTime& now)
{
    // Rounds down, unlike secondsUntil: 150000 ms left shows "2m", while 30000 ms is raised to
    // "1m".
    const qint64 ms = now.msecsTo(end);
    // Whole minutes, but never "0m" while the delay still runs.
    const qint64 minutes = ms <= 0 ? 0 : std::clamp<qint64>(ms / 60000, 1, RejoinDelaySeconds / 60);
    return QString::number(minutes) + u'm';
}

QString compactMembers(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    // Tenths of a thousand: 999,950 and up would print as 1000.0k.
    if (count < 1000000 && std::llround(count / 100.0) < 10000)
        return QString::number(count / 1000.0, 'f', 1) + u"k"_s;
    return QString::number(count / 1000000.0, 'f', 1) + u"m"_s;
}

JoinAnswer readJoinAnswer(const QJsonValue& answer)
{
    JoinAnswer result;
    // The raw text is kept before any check, so unexpectedMessage can show even an answer that is
    // not an object.
    result.raw = jsonText(answer);
    if (!answer.isObject())
        return result;
    const QVariantMap row = answer.toObject().toVariantMap();
    result.status = textOf(row, u"status"_s);
    if (result.status == u"joined"_s || result.status == u"already_member"_s) {
        result.kind = JoinAnswer::Joined;
    } else if (result.status == u"requested"_s || result.status == u"request_pending"_s) {
        result.kind = JoinAnswer::Requested;
    } else if (result.status == u"rejoin_cooldown"_s) {
        result.kind = JoinAnswer::Cooldown;
        result.rejoinAfter = parsedTime(row.value(u"rejoin_after"_s));
        // Text that is not a whole number leaves secondsRemaining unset, and cooldownMessage then
        // uses its wording without a time.
        bool whole = false;
        const qint64 seconds = textOf(row, u"seconds_remaining"_s).toLongLong(&whole);
        if (whole)
            result.secondsRemaining = seconds;
    }
    return result;
}

QString cooldownMessage(const JoinAnswer& answer)
{
    if (!answer.secondsRemaining)
        return u"You can rejoin this community after the cooldown ends."_s;
    // The backend's own count, its minutes as they are.
    return u"You can rejoin this community after "_s + minutesSeconds(*answer.secondsRemaining) +
           u"."_s;
}

QString cooldownMessage(qint64 seconds)
{
    // A negative count reads as "0m 0s"; minutes are capped at the full delay here, unlike in the
    // overload taking an answer.
    seconds = std::max<qint64>(seconds, 0);
    const qint64 minutes = std::min<qint64>(seconds / 60, RejoinDelaySeconds / 60);
    return u"You can rejoin this community after %1m %2s."_s.arg(minutes).arg(seconds % 60);
}

QString unexpectedMessage(const JoinAnswer& answer)
{
    return u"Unexpected response: "_s + answer.status + u"\n\nRaw: "_s + answer.raw;
}

} // namespace korvantis::preview
