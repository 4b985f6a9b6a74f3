/*
 * Interprets chat message rows, held as loosely typed QVariantMaps: when a row was made, whether
 * it is shown, which bubble it gets and what words describe it. textOf, isTrueFlag and objectOf
 * settle how a missing or oddly typed value reads, and the other functions build on them.
 * Time-dependent functions take a ChatClock instead of asking the system, so the same arguments
 * give the same answer. visibleTimelineRows joins the deletion rules with the time keys to produce
 * the ordered list. The functions that make local ids and isClientMadeId, which recognises them,
 * depend on the same id shapes and must change together.
 */
#include "features/chat/timeline/chat_rows.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

constexpr qint64 MicrosPerSecond = 1000000;
// How far ahead of the clock a time may lie, in seconds, before parseTimestamp suspects a wrong
// zone.
constexpr qint64 FutureToleranceSeconds = 120;

// Days from 1970-01-01 to a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Counts years from March, so January and February belong to the year before and the leap day
    // comes last, where it shifts no other month.
    y -= m <= 2 ? 1 : 0;
    // Floors toward minus infinity, as plain division would not: January of year 0 gives y = -1,
    // era -1 and yoe 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + qint64(doe) - 719468;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table; parseIso tests the month before it calls this.
int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits at `pos`.
bool readDigits(QStringView s, qsizetype& pos, int count, int& out)
{
    // On failure neither pos nor out changes. Only ASCII digits pass, not the other digits Unicode
    // knows.
    if (pos + count > s.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    pos += count;
    out = value;
    return true;
}

// Steps over c only when it stands at pos, so a caller can use it both to demand a character and
// to skip an optional one.
bool readChar(QStringView s, qsizetype& pos, char c)
{
    if (pos < s.size() && s[pos] == QLatin1Char(c)) {
        ++pos;
        return true;
    }
    return false;
}

// YYYY-MM-DD[(T| )HH:MM[:SS[(.|,)fraction]]][ ][Z|(+|-)HH[[:]MM]], as UTC microseconds.
std::optional<qint64> parseIso(QStringView s, int localOffsetSeconds)
{
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    qint64 fraction = 0;
    if (!readDigits(s, pos, 4, year) || !readChar(s, pos, '-') || !readDigits(s, pos, 2, month) ||
        !readChar(s, pos, '-') || !readDigits(s, pos, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    // Stays empty when the text names no zone; the local offset is then used. A date alone means
    // local midnight.
    std::optional<int> offset;
    if (pos < s.size()) {
        const QChar sep = s[pos];
        if (sep != u'T' && sep != u't' && sep != u' ')
            return std::nullopt;
        ++pos;
        if (!readDigits(s, pos, 2, hour) || !readChar(s, pos, ':') ||
            !readDigits(s, pos, 2, minute))
            return std::nullopt;
        if (readChar(s, pos, ':')) {
            if (!readDigits(s, pos, 2, second))
                return std::nullopt;
            if (readChar(s, pos, '.') || readChar(s, pos, ',')) {
                int digits = 0;
                while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9') {
                    // Digits past the sixth are read but dropped, so ".1234567" gives 123456
                    // microseconds; the loop below pads short fractions, so ".5" becomes 500000.
                    if (digits < 6)
                        fraction = fraction * 10 + (s[pos].unicode() - '0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0)
                    return std::nullopt;
                for (int i = digits; i < 6; ++i)
                    fraction *= 10;
            }
        }
        // Second 60 is refused too, so a leap second doesn't parse.
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        readChar(s, pos, ' ');
        if (readChar(s, pos, 'Z') || readChar(s, pos, 'z')) {
            offset = 0;
        } else if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
            const int sign = s[pos] == u'-' ? -1 : 1;
            ++pos;
            int oh = 0, om = 0;
            if (!readDigits(s, pos, 2, oh))
                return std::nullopt;
            if (pos < s.size()) {
                // The colon is optional but the minutes after it are not: "+0530", "+05:30" and
                // "+05" pass, "+05:" fails.
                readChar(s, pos, ':');
                if (!readDigits(s, pos, 2, om))
                    return std::nullopt;
            }
            if (oh > 23 || om > 59)
                return std::nullopt;
            // Seconds east of UTC, subtracted below: "+05:30" gives 19800, so 00:00 there is 18:30
            // UTC of the day before.
            offset = sign * (oh * 3600 + om * 60);
        }
        // Anything left over makes the whole text invalid rather than being ignored.
        if (pos != s.size())
            return std::nullopt;
    }
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 +
                           hour * 3600 + minute * 60 + second - offset.value_or(localOffsetSeconds);
    return seconds * MicrosPerSecond + fraction;
}

QVariant firstPresent(const QVariant& a, const QVariant& b)
{
    // Only null gives way to b; an empty string in a is kept.
    return a.isNull() ? b : a;
}

QString lowerTextOf(const QVariantMap& row, const QString& key)
{
    return textOf(row.value(key)).toLower();
}

// Reads the id from its end, because the type part may itself contain underscores. With a random
// tail, "my_file_1700000000000_42" loses 42, then 1700000000000, and leaves "my_file". Without
// one, the same id leaves "my_file_1700000000000", whose digits fail the letter test, so each
// shape needs its own call.
bool isIdForm(const QString& id, bool withRandomTail)
{
    // <letters and underscores>_<digits>[_<digits>]
    const qsizetype first = id.indexOf(u'_');
    // Rejects ids without an underscore, such as UUIDs, and those that begin with one.
    if (first <= 0)
        return false;
    qsizetype pos = id.size();
    // Moves pos back over the digits that end there and tells whether there was at least one.
    const auto digitRun = [&]() {
        const qsizetype end = pos;
        while (pos > 0 && id[pos - 1].unicode() >= '0' && id[pos - 1].unicode() <= '9')
            --pos;
        return pos < end;
    };
    if (!digitRun())
        return false;
    if (withRandomTail) {
        if (pos == 0 || id[pos - 1] != u'_')
            return false;
        --pos;
        if (!digitRun())
            return false;
    }
    if (pos == 0 || id[pos - 1] != u'_')
        return false;
    const QStringView type = QStringView(id).first(pos - 1);
    return !type.isEmpty() && std::all_of(type.begin(), type.end(), [](QChar c) {
        return (c.unicode() >= 'a' && c.unicode() <= 'z') ||
               (c.unicode() >= 'A' && c.unicode() <= 'Z') || c == u'_';
    });
}

} // namespace

ChatClock ChatClock::system()
{
    // Instant and offset come from one reading, so they can't fall on different sides of a clock
    // change.
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toMSecsSinceEpoch(), now.offsetFromUtc()};
}

QString textOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    return value.toString();
}

bool isTrueFlag(const QVariant& value)
{
    // Strict on purpose of type: the number 1 or the text "true" doesn't count as set.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QVariantMap objectOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    case QMetaType::QJsonObject:
        return value.toJsonObject().toVariantMap();
    // A column may hold its object as JSON text. Blank text, broken JSON and JSON that isn't an
    // object, such as an array, all give an empty map.
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        return doc.isObject() ? doc.object().toVariantMap() : QVariantMap{};
    }
    default:
        return {};
    }
}

std::optional<qint64> parseTimestamp(const QString& text, const ChatClock& clock)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<qint64> parsed =
        parseIso(QStringView(text).trimmed(), clock.zoneOffsetSeconds);
    if (!parsed)
        return std::nullopt;
    // The clock is in milliseconds and the parsed time in microseconds, hence the factor 1000.
    const qint64 limit = clock.nowMs * 1000 + FutureToleranceSeconds * MicrosPerSecond;
    if (*parsed <= limit)
        return parsed;
    // A time too far ahead is retried as local time that was labelled UTC. At 12:00 UTC with an
    // offset of 19800, "17:30Z" lies 5.5 hours ahead; less the offset it is 12:00 and is accepted.
    // If the retry is still ahead, as with a negative offset, the first reading stands.
    const qint64 corrected = *parsed - qint64(clock.zoneOffsetSeconds) * MicrosPerSecond;
    return corrected <= limit ? corrected : *parsed;
}

TimeKey timeKeyOf(const QVariantMap& row, const ChatClock& clock)
{
    const QString text = textOf(row.value(u"created_at"_s));
    // A missing time and an unreadable one get different keys, so the ordering can tell them
    // apart.
    if (text.isEmpty())
        return {};
    const std::optional<qint64> micros = parseTimestamp(text, clock);
    if (!micros)
        return {TimeKey::Unparsable, 0};
    return {TimeKey::Parsed, *micros};
}

int compareMessagesByCreatedAt(const QVariantMap& a, const QVariantMap& b, const ChatClock& clock)
{
    const TimeKey ka = timeKeyOf(a, clock);
    const TimeKey kb = timeKeyOf(b, clock);
    // A row without a usable time comes before one that has it, and two such rows compare as
    // equal.
    if (!ka.hasTime() || !kb.hasTime())
        return ka.hasTime() == kb.hasTime() ? 0 : (ka.hasTime() ? 1 : -1);
    return ka.micros < kb.micros ? -1 : (ka.micros > kb.micros ? 1 : 0);
}

bool isDeletedForMe(const QVariantMap& row, const QString& userId)
{
    const QString me = userId.trimmed().toLower();
    const QVariant ids = row.value(u"deleted_for_user_ids"_s);
    const int type = ids.typeId();
    // An empty user id must never match, or a blank entry in the list would hide the message from
    // a chat without a user.
    if (me.isEmpty() || (type != QMetaType::QVariantList && type != QMetaType::QStringList &&
                         type != QMetaType::QJsonArray))
        return false;
    const QVariantList list = ids.toList();
    return std::any_of(list.begin(), list.end(),
                       [&](const QVariant& id) { return textOf(id).trimmed().toLower() == me; });
}

bool isDeletedForEveryone(const QVariantMap& row)
{
    // The text is tested as well as the flag, so a row that carries only the marker text still
    // counts.
    return isTrueFlag(row.value(u"is_deleted_for_everyone"_s)) ||
           textOf(row.value(u"message_text"_s)).startsWith(DeletedForEveryoneText);
}

QVariantMap formatDeletedForEveryoneMessage(const QVariantMap& row)
{
    QVariantMap copy = row;
    // Set even if only the text told of the deletion: the admin wording may replace that text
    // below, and the flag keeps the result recognisable.
    copy.insert(u"is_deleted_for_everyone"_s, true);
    copy.insert(u"message_text"_s, isTrueFlag(row.value(u"deleted_by_admin"_s))
                                       ? DeletedByAdminText
                                       : DeletedForEveryoneText);
    // The keys stay in the row with null values, so bubbles and previews find no media or moment
    // left to show.
    copy.insert(u"media_url"_s, QVariant());
    copy.insert(u"file_url"_s, QVariant());
    copy.insert(u"moment_id"_s, QVariant());
    return copy;
}

QList<QVariantMap> visibleTimelineRows(const QList<QVariantMap>& rows, const QString& me,
                                       const ChatClock& clock)
{
    QList<std::pair<TimeKey, QVariantMap>> keyed;
    keyed.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        if (isDeletedForMe(row, me))
            continue;
        QVariantMap shown = isDeletedForEveryone(row) ? formatDeletedForEveryoneMessage(row) : row;
        // The key is worked out once per row here, so sorting doesn't parse the timestamps again
        // at each comparison.
        keyed.append({timeKeyOf(shown, clock), std::move(shown)});
    }
    // Stable, so rows with equal keys keep the order in which they came.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QVariantMap> result;
    result.reserve(keyed.size());
    for (auto& [key, row] : keyed)
        result.append(std::move(row));
    return result;
}

QVariantMap metadataFor(const QVariantMap& row)
{
    return objectOf(row.value(u"attachment_metadata"_s));
}

bool isPollMessage(const QVariantMap& row)
{
    if (lowerTextOf(row, u"message_type"_s) == u"poll"_s ||
        lowerTextOf(row, u"attachment_type"_s) == u"poll"_s)
        return true;
    const QVariantMap meta = metadataFor(row);
    // The metadata's value goes before the row's own column, here and for the question below.
    if (!textOf(firstPresent(meta.value(u"poll_id"_s), row.value(u"poll_id"_s))).isEmpty())
        return true;
    const QVariant question =
        firstPresent(firstPresent(meta.value(u"poll_question"_s), meta.value(u"question"_s)),
                     row.value(u"poll_question"_s));
    return !textOf(question).isEmpty();
}

bool isCommunityEventMessage(const QVariantMap& row)
{
    return lowerTextOf(row, u"message_type"_s) == u"event"_s ||
           lowerTextOf(row, u"attachment_type"_s) == u"event"_s;
}

bool isMomentAttachmentMessage(const QVariantMap& row)
{
    const QString type = lowerTextOf(row, u"message_type"_s);
    const QString attachment = lowerTextOf(row, u"attachment_type"_s);
    // Comes before the event test, so an event row with a moment_id is still a moment here;
    // bubbleKind asks about events first.
    if (type == u"moment"_s || !textOf(row.value(u"moment_id"_s)).isEmpty())
        return true;
    if (type == u"event"_s || attachment == u"event"_s)
        return false;
    // An attachment type other than event, location or poll is enough, whatever the message type
    // says.
    if (!attachment.isEmpty() && attachment != u"location"_s && attachment != u"poll"_s)
        return true;
    static const QStringList cardTypes = {u"document"_s, u"file"_s,  u"zip"_s,  u"apk"_s,
                                          u"code"_s,     u"audio"_s, u"link"_s, u"pdf"_s};
    return cardTypes.contains(type);
}

bool isCommunityAiMessageType(const QString& type)
{
    const QString lower = type.toLower();
    return lower == u"ai_text"_s || lower == u"ai_image"_s;
}

bool isLocationMessage(const QVariantMap& row)
{
    return lowerTextOf(row, u"message_type"_s) == u"location"_s ||
           lowerTextOf(row, u"attachment_type"_s) == u"location"_s;
}

// The order of the tests decides, as a row can pass several. Deleted goes before poll because
// formatDeletedForEveryoneMessage leaves the poll metadata in place, and event before moment
// because an event row may carry a moment_id.
QString bubbleKind(const QVariantMap& row)
{
    if (isTrueFlag(row.value(u"is_system_event"_s)))
        return u"system"_s;
    if (isDeletedForEveryone(row))
        return u"deleted"_s;
    if (isPollMessage(row))
        return u"poll"_s;
    if (isCommunityEventMessage(row))
        return u"event"_s;
    if (isMomentAttachmentMessage(row))
        return u"moment"_s;
    if (isCommunityAiMessageType(textOf(row.value(u"message_type"_s))))
        return u"ai"_s;
    if (isLocationMessage(row))
        return u"location"_s;
    // An empty media_url falls back to file_url, as the media bubble reads it.
    QString media = textOf(row.value(u"media_url"_s)).trimmed();
    if (media.isEmpty())
        media = textOf(row.value(u"file_url"_s)).trimmed();
    return media.isEmpty() ? u"text"_s : u"media"_s;
}

QString messageReferenceLabel(const std::optional<QVariantMap>& row)
{
    if (!row)
        return {};
    // The message's own words win, so a photo with a caption is quoted by its caption; a type
    // outside the table reads "Attachment".
    const QString text = textOf(row->value(u"message_text"_s)).trimmed();
    if (!text.isEmpty())
        return text;
    static const QHash<QString, QString> labels = {
        {u"gif"_s, u"GIF"_s},     {u"sticker"_s, u"Sticker"_s}, {u"music"_s, u"Music"_s},
        {u"meme"_s, u"Meme"_s},   {u"image"_s, u"Photo"_s},     {u"video"_s, u"Video"_s},
        {u"audio"_s, u"Audio"_s},
    };
    return labels.value(lowerTextOf(*row, u"message_type"_s), u"Attachment"_s);
}

QString
communityReplyPreview(const QVariantMap& row,
                      const std::function<std::optional<QVariantMap>(const QString& id)>& loadedRow)
{
    // loadedRow is called only for a row that answers another, and must then hold a callable. An
    // empty result means no reply, whereas a reply to a row that isn't loaded gets a general
    // label.
    const QString answered = textOf(row.value(u"reply_to_message_id"_s));
    if (answered.isEmpty())
        return {};
    const std::optional<QVariantMap> found = loadedRow(answered);
    return found ? messageReferenceLabel(found) : u"Original message"_s;
}

SystemEventLine systemEventLine(const QVariantMap& row)
{
    const QVariant raw = row.value(u"event_metadata"_s);
    // Only a real map is read here; unlike metadataFor, JSON text counts as no metadata and the
    // fallback names appear.
    const QVariantMap meta = raw.typeId() == QMetaType::QVariantMap ? raw.toMap() : QVariantMap{};
    const auto read = [&meta](const QString& key, const QString& fallback) {
        const QVariant value = meta.value(key);
        return value.isNull() ? fallback : textOf(value);
    };
    const QString actor = read(u"actor_username"_s, u"Admin"_s);
    const QString target = read(u"target_username"_s, u"User"_s);
    const QString type = textOf(row.value(u"event_type"_s));
    if (type == u"role_changed"_s) {
        const QString role = read(u"new_role"_s, {}).toUpper();
        // Any action other than "promoted" reads as a removal from the role. Actor Ana, target
        // Leo, new_role "admin" and "promoted" give "Ana made Leo community ADMIN".
        if (read(u"action"_s, {}) == u"promoted"_s)
            return {actor + u" made "_s + target + u" community "_s + role, u"warning"_s};
        return {actor + u" removed "_s + target + u" from "_s + role, u"shield"_s};
    }
    if (type == u"member_removed"_s)
        return {actor + u" removed "_s + target + u" from the community"_s, u"person_remove"_s};
    if (type == u"member_banned"_s)
        return {actor + u" banned "_s + target, u"block"_s};
    if (type == u"community_renamed"_s) {
        const QString name = read(u"new_name"_s, u"Community"_s);
        return {actor + u" renamed the community to \""_s + name + u"\""_s, u"edit"_s};
    }
    if (type == u"community_avatar_updated"_s)
        return {actor + u" updated the community avatar"_s, u"image"_s};
    if (type == u"community_description_updated"_s)
        return {actor + u" updated the community description"_s, u"description"_s};
    return {u"Community update"_s, u"info"_s};
}

// One decimal is always kept: 999 stays "999", 1000 gives "1.0K" and 1500 gives "1.5K".
QString compactMembers(qint64 count)
{
    if (count >= 1000000)
        return QString::number(double(count) / 1000000.0, 'f', 1) + u"M"_s;
    if (count >= 1000)
        return QString::number(double(count) / 1000.0, 'f', 1) + u"K"_s;
    return QString::number(count);
}

QString membersLine(qint64 count)
{
    // Only exactly 1 is singular; 0 reads "0 members".
    return compactMembers(count) + (count == 1 ? u" member"_s : u" members"_s);
}

QString localTextMessageId(qint64 micros)
{
    return u"local_"_s + QString::number(micros);
}

QString localVoiceNoteId(qint64 micros)
{
    return u"voice_"_s + QString::number(micros);
}

QString localLibraryMessageId(const QString& messageType, qint64 micros)
{
    // messageType must be letters and underscores and not begin with an underscore, or isIdForm
    // won't recognise the id: "gif" passes, "mp3" doesn't.
    return messageType + u"_"_s + QString::number(micros);
}

QString localFileMessageId(const QString& messageType, qint64 millis, int random)
{
    // random must not be negative, since a minus sign would break the digit run isIdForm looks
    // for.
    return messageType + u"_"_s + QString::number(millis) + u"_"_s + QString::number(random);
}

bool isBroadcastLocalId(const QString& id)
{
    // Only the prefix counts here; what follows it isn't checked.
    return id.startsWith(u"local_"_s) || id.startsWith(u"voice_"_s);
}

bool isClientMadeId(const QString& id)
{
    return isBroadcastLocalId(id) || isIdForm(id, false) || isIdForm(id, true);
}

bool isClientMadeRow(const QVariantMap& row)
{
    // The __pending flag is enough by itself, so a row being sent counts even if its id has
    // another shape.
    return isTrueFlag(row.value(u"__pending"_s)) || isClientMadeId(textOf(row.value(u"id"_s)));
}

std::optional<QVariantMap> broadcastRow(const QVariantMap& message)
{
    const QVariant payload = message.value(u"payload"_s);
    // Without a payload key the message itself is taken as the row. A payload that is present but
    // no map, JSON null included, is refused, so the caller can tell a malformed message from a
    // bare one.
    if (!payload.isValid())
        return message;
    if (payload.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return payload.toMap();
}

} // namespace korvantis::chat
