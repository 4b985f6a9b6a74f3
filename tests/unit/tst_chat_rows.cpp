/*
 * Checks how raw chat rows are read for the timeline: parsing and ordering by time, hiding and
 * withdrawing messages, choosing the bubble kind, and wording reply previews, system lines and
 * member counts. It also tells ids made on the client from those of the backend. Rows are loose
 * QVariantMaps, so many cases feed wrong types, blanks or other letter case and pin down which of
 * them are accepted. Time is never read from the system: each call that needs it gets a ChatClock
 * with a fixed moment and zone offset, which keeps the results the same on every machine.
 */
#include "chat_demo_rows.h"
#include "features/chat/timeline/chat_rows.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::chat;

namespace {

// The moment is 10:00 UTC, not twelve o'clock. It serves both as the clock's present and as the
// expected value of many rows.
const QDateTime Noon = QDateTime({2026, 3, 1}, {10, 0}, Qt::UTC);

// Times are compared in microseconds, but QDateTime stops at milliseconds, so finer digits have to
// be added by hand to the result.
qint64 micros(const QDateTime& time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

// The clock takes the present in milliseconds and the offset in seconds, positive for zones ahead
// of UTC, whereas parsed times are in microseconds.
ChatClock clockAt(const QDateTime& now, int offsetSeconds)
{
    return {now.toMSecsSinceEpoch(), offsetSeconds};
}

// An invalid createdAt leaves the key out, which gives a row with no time at all as opposed to one
// with an unreadable time.
QVariantMap withTime(const QString& id, const QVariant& createdAt)
{
    QVariantMap row{{u"id"_s, id}};
    if (createdAt.isValid())
        row.insert(u"created_at"_s, createdAt);
    return row;
}

} // namespace

class TstChatRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseTimestamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        // The test turns an empty optional into -1, so no valid row may expect that value.
        QTest::addColumn<qint64>("expected"); // -1: none

        const qint64 noon = micros(Noon);
        // 5 h 30 min ahead of UTC, which is 19800 seconds.
        const int india = 5 * 3600 + 1800;
        QTest::newRow("utc with T") << u"2026-03-01T10:00:00Z"_s << 0 << noon;
        QTest::newRow("blank separator") << u"2026-03-01 10:00:00Z"_s << 0 << noon;
        QTest::newRow("spaces around") << u"  2026-03-01T10:00:00Z \n"_s << 0 << noon;
        // 09:59:59.123456 is written as 10:00:00 less one second plus 123456 microseconds.
        QTest::newRow("postgres form")
            << u"2026-03-01 09:59:59.123456+00:00"_s << 0 << noon - 1000000 + 123456;
        // The seventh digit is cut off, not rounded; rounding .1234567 would give 123457.
        QTest::newRow("fraction beyond micros")
            << u"2026-03-01T09:59:59.1234567Z"_s << 0 << noon - 1000000 + 123456;
        // The offset is subtracted: 12:30 at +02:30 is 10:00 UTC. The next two rows do the same
        // for the forms without a colon and with hours alone.
        QTest::newRow("offset") << u"2026-03-01T12:30:00+02:30"_s << 0 << noon;
        QTest::newRow("offset without colon") << u"2026-03-01T05:00:00-0500"_s << 0 << noon;
        QTest::newRow("hour offset") << u"2026-03-01T11:00:00+01"_s << 0 << noon;
        // Text without an offset is taken in the clock's zone, so 11:00 less 3600 seconds is 10:00
        // UTC.
        QTest::newRow("no offset is local") << u"2026-03-01T11:00:00"_s << 3600 << noon;
        QTest::newRow("date only is local midnight")
            << u"2026-03-01"_s << 0 << micros(QDateTime({2026, 3, 1}, {0, 0}, Qt::UTC));
        QTest::newRow("minutes only") << u"2026-03-01T10:00Z"_s << 0 << noon;
        // Local wall-clock time stored as UTC lies ahead by the zone offset: moved back.
        QTest::newRow("ahead by the zone offset")
            << u"2026-03-01T15:30:00+00:00"_s << india << noon;
        // A time 119 seconds ahead is kept as it is, although the zone offset is positive; small
        // clock differences must not shift a message by hours.
        QTest::newRow("within the 120 s tolerance")
            << u"2026-03-01T10:01:59Z"_s << india << noon + 119 * 1000000LL;
        // Taking 5 h 30 min off would still leave this a year ahead, so the zone offset does not
        // explain it and the time is left alone.
        QTest::newRow("a year ahead stays") << u"2027-03-01T10:00:00Z"_s << india
                                            << micros(QDateTime({2027, 3, 1}, {10, 0}, Qt::UTC));
        // 15:00Z is five hours ahead, the size of the offset, but the offset is negative, so
        // nothing is moved.
        QTest::newRow("zone behind utc: no correction")
            << u"2026-03-01T15:00:00Z"_s << -5 * 3600 << noon + 5 * 3600 * 1000000LL;
        QTest::newRow("leap day") << u"2024-02-29T00:00:00Z"_s << 0
                                  << micros(QDateTime({2024, 2, 29}, {0, 0}, Qt::UTC));
        QTest::newRow("empty") << QString() << 0 << -1LL;
        QTest::newRow("words") << u"yesterday"_s << 0 << -1LL;
        QTest::newRow("month 13") << u"2026-13-01T10:00:00Z"_s << 0 << -1LL;
        // A day the month lacks is refused, not carried over into March; the leap day above shows
        // that the year is taken into account.
        QTest::newRow("february 30") << u"2026-02-30T10:00:00Z"_s << 0 << -1LL;
        // The whole text has to match; a valid start is not enough.
        QTest::newRow("trailing junk") << u"2026-03-01T10:00:00Zjunk"_s << 0 << -1LL;
        // A dot must be followed by at least one digit.
        QTest::newRow("empty fraction") << u"2026-03-01T10:00:00.Z"_s << 0 << -1LL;
    }
    void parseTimestamp()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(qint64, expected);
        // The full name is needed because this slot has the same name and would hide the free
        // function.
        const std::optional<qint64> parsed =
            korvantis::chat::parseTimestamp(text, clockAt(Noon, offset));
        QCOMPARE(parsed.value_or(-1), expected);
    }

    void orderPutsRowsWithoutTimeFirst()
    {
        const ChatClock clock = clockAt(Noon, 0);
        const QVariantMap missing = withTime(u"missing"_s, {});
        const QVariantMap broken = withTime(u"broken"_s, u"soon"_s);
        const QVariantMap early = withTime(u"early"_s, u"2026-03-01 08:00:00+00:00"_s);
        const QVariantMap late = withTime(u"late"_s, u"2026-03-01T09:00:00Z"_s);
        // A missing time and an unreadable one rank equal here, and both come before any readable
        // time.
        QCOMPARE(compareMessagesByCreatedAt(missing, broken, clock), 0);
        QCOMPARE(compareMessagesByCreatedAt(broken, early, clock), -1);
        QCOMPARE(compareMessagesByCreatedAt(late, missing, clock), 1);
        QCOMPARE(compareMessagesByCreatedAt(early, late, clock), -1);
        // The sort key is finer than the comparison above: it puts a missing time before an
        // unreadable one.
        QVERIFY(timeKeyOf(missing, clock) < timeKeyOf(broken, clock));

        // The input is in reverse order, with broken ahead of missing. A stable sort by the
        // comparison alone would leave those two as they are, so the expected result needs the
        // finer key.
        const QList<QVariantMap> sorted =
            visibleTimelineRows({late, early, broken, missing}, u"me"_s, clock);
        QStringList ids;
        for (const QVariantMap& row : sorted)
            ids.append(textOf(row.value(u"id"_s)));
        QCOMPARE(ids, QStringList({u"missing"_s, u"broken"_s, u"early"_s, u"late"_s}));
    }

    void deletedForMe_data()
    {
        QTest::addColumn<QVariant>("ids");
        QTest::addColumn<QString>("me");
        QTest::addColumn<bool>("hidden");
        // Ids are trimmed and compared without regard to case, so "  ME-1 " hides the row for
        // "me-1".
        QTest::newRow("list, other case and spaces")
            << QVariant(QVariantList{u"x"_s, u"  ME-1 "_s}) << u"me-1"_s << true;
        QTest::newRow("string list") << QVariant(QStringList{u"me-1"_s}) << u"Me-1"_s << true;
        QTest::newRow("not in list") << QVariant(QVariantList{u"x"_s}) << u"me-1"_s << false;
        // Only real lists count: text is not split at commas, and in the next row the keys of an
        // object are not searched.
        QTest::newRow("comma text") << QVariant(u"x,me-1"_s) << u"me-1"_s << false;
        QTest::newRow("object") << QVariant(QVariantMap{{u"me-1"_s, true}}) << u"me-1"_s << false;
        // An empty user id must not match an empty list entry, or such rows would vanish while
        // nobody is signed in.
        QTest::newRow("nobody signed in")
            << QVariant(QVariantList{QString()}) << QString() << false;
        QTest::newRow("null") << QVariant() << u"me-1"_s << false;
    }
    void deletedForMe()
    {
        QFETCH(QVariant, ids);
        QFETCH(QString, me);
        QFETCH(bool, hidden);
        QCOMPARE(isDeletedForMe({{u"deleted_for_user_ids"_s, ids}}, me), hidden);
    }

    void deletedForEveryone()
    {
        using namespace chat_fixture;
        const QVariantMap photo = loungeRows().at(3);
        QVariantMap byAdmin = photo;
        byAdmin.insert(u"is_deleted_for_everyone"_s, true);
        byAdmin.insert(u"deleted_by_admin"_s, true);
        // Added so that there is a value for the formatting to clear.
        byAdmin.insert(u"moment_id"_s, u"m1"_s);
        QVERIFY(isDeletedForEveryone(byAdmin));
        const QVariantMap shown = formatDeletedForEveryoneMessage(byAdmin);
        QCOMPARE(shown.value(u"message_text"_s).toString(), DeletedByAdminText);
        for (const QString& key : {u"media_url"_s, u"file_url"_s, u"moment_id"_s}) {
            // The keys stay in the row with null values; the contains check is needed because a
            // missing key would also read as null.
            QVERIFY(shown.contains(key));
            QVERIFY(shown.value(key).isNull());
        }
        // The attachment metadata is not cleared and must equal that of the untouched row.
        QCOMPARE(shown.value(u"attachment_metadata"_s), photo.value(u"attachment_metadata"_s));

        // The placeholder text alone marks a row; a flag counts only as the boolean true.
        QVERIFY(isDeletedForEveryone({{u"message_text"_s, DeletedForEveryoneText}}));
        QVERIFY(!isDeletedForEveryone({{u"is_deleted_for_everyone"_s, u"true"_s}}));
        // The admin wording needs the boolean too; the text "true" gives the general placeholder.
        QCOMPARE(formatDeletedForEveryoneMessage({{u"deleted_by_admin"_s, u"true"_s}})
                     .value(u"message_text"_s)
                     .toString(),
                 DeletedForEveryoneText);

        // Hidden rows go; withdrawn ones stay as placeholders.
        QList<QVariantMap> rows = loungeRows();
        // The id is stored in capitals, so this also checks that the timeline ignores case when it
        // hides a row.
        rows[0].insert(u"deleted_for_user_ids"_s, QVariantList{Ben.toUpper()});
        rows[1].insert(u"is_deleted_for_everyone"_s, true);
        const QList<QVariantMap> visible = visibleTimelineRows(rows, Ben, {});
        QCOMPARE(visible.size(), rows.size() - 1);
        // Row 0 is hidden for this reader, so the withdrawn row 1 moves to the front and shows the
        // placeholder.
        QCOMPARE(visible.first().value(u"message_text"_s).toString(), DeletedForEveryoneText);
    }

    void metadataFor_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap poll{{u"poll_id"_s, u"p1"_s}};
        QTest::newRow("object") << QVariant(poll) << poll;
        // Metadata may arrive as JSON text, which is parsed with blanks around it allowed.
        QTest::newRow("json text of an object") << QVariant(u" {\"poll_id\": \"p1\"} "_s) << poll;
        // From here on each value gives an empty map: valid JSON that is no object, blank or
        // broken text, a real list and a missing value. Callers can therefore look up keys without
        // checking first.
        QTest::newRow("json text of a list") << QVariant(u"[1, 2]"_s) << QVariantMap();
        QTest::newRow("json number") << QVariant(u"3"_s) << QVariantMap();
        QTest::newRow("blank") << QVariant(u"   "_s) << QVariantMap();
        QTest::newRow("broken json") << QVariant(u"{\"a\":"_s) << QVariantMap();
        QTest::newRow("list") << QVariant(QVariantList{poll}) << QVariantMap();
        QTest::newRow("missing") << QVariant() << QVariantMap();
    }
    void metadataFor()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariantMap, expected);
        QCOMPARE(korvantis::chat::metadataFor({{u"attachment_metadata"_s, value}}), expected);
    }

    void kinds_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("kind");
        // Wraps the JSON as text, so the rows using it also go through the parsing of metadata.
        const auto meta = [](const QString& json) { return QVariant(json); };
        QTest::newRow("text") << QVariantMap{{u"message_type"_s, u"text"_s}} << u"text"_s;
        QTest::newRow("poll by metadata id")
            << QVariantMap{{u"message_type"_s, u"text"_s},
                           {u"attachment_metadata"_s, meta(u"{\"poll_id\":\"p1\"}"_s)}}
            << u"poll"_s;
        // A poll question outweighs the message type, which alone would make this a moment.
        QTest::newRow("poll by row question")
            << QVariantMap{{u"message_type"_s, u"moment"_s}, {u"poll_question"_s, u"Tea?"_s}}
            << u"poll"_s;
        QTest::newRow("event any case")
            << QVariantMap{{u"message_type"_s, u"Event"_s}} << u"event"_s;
        // The attachment type is matched in any case, and an event wins over a moment_id in the
        // same row.
        QTest::newRow("event attachment")
            << QVariantMap{{u"attachment_type"_s, u"EVENT"_s}, {u"moment_id"_s, u"m"_s}}
            << u"event"_s;
        // An attachment type turns even a plain text row into a moment, but location in the next
        // row keeps a kind of its own.
        QTest::newRow("drop by attachment type")
            << QVariantMap{{u"message_type"_s, u"text"_s}, {u"attachment_type"_s, u"image"_s}}
            << u"moment"_s;
        QTest::newRow("location attachment is no drop")
            << QVariantMap{{u"message_type"_s, u"text"_s}, {u"attachment_type"_s, u"location"_s}}
            << u"location"_s;
        QTest::newRow("pdf card") << QVariantMap{{u"message_type"_s, u"pdf"_s}} << u"moment"_s;
        QTest::newRow("link card") << QVariantMap{{u"message_type"_s, u"link"_s}} << u"moment"_s;
        QTest::newRow("voice note is media") << QVariantMap{{u"message_type"_s, u"voice_note"_s},
                                                            {u"media_url"_s, u"http://a/v.mp3"_s}}
                                             << u"media"_s;
        QTest::newRow("gif is media")
            << QVariantMap{{u"message_type"_s, u"gif"_s}, {u"media_url"_s, u"http://a/g.gif"_s}}
            << u"media"_s;
        // An empty media_url does not count, so the file_url decides.
        QTest::newRow("file url alone is media")
            << QVariantMap{{u"message_type"_s, u"image"_s},
                           {u"media_url"_s, QString()},
                           {u"file_url"_s, u"http://a/i.png"_s}}
            << u"media"_s;
        QTest::newRow("assistant") << QVariantMap{{u"message_type"_s, u"AI_TEXT"_s}} << u"ai"_s;
        // The order of the checks matters: system comes before deleted, and deleted before the
        // kind of content, as the last row shows with a poll.
        QTest::newRow("system before deleted")
            << QVariantMap{{u"is_system_event"_s, true}, {u"is_deleted_for_everyone"_s, true}}
            << u"system"_s;
        // The flag counts only as a boolean; as text it leaves an ordinary text row.
        QTest::newRow("system flag as text is no system")
            << QVariantMap{{u"is_system_event"_s, u"true"_s}} << u"text"_s;
        QTest::newRow("deleted poll")
            << QVariantMap{{u"message_type"_s, u"poll"_s}, {u"is_deleted_for_everyone"_s, true}}
            << u"deleted"_s;
    }
    void kinds()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, kind);
        QCOMPARE(bubbleKind(row), kind);
    }

    void referenceLabels_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("trimmed text") << QVariantMap{{u"message_text"_s, u"  hi  "_s}} << u"hi"_s;
        // Text made of blanks is treated as none, and the label then comes from the message type,
        // matched in any case.
        QTest::newRow("blank photo")
            << QVariantMap{{u"message_text"_s, u"  "_s}, {u"message_type"_s, u"IMAGE"_s}}
            << u"Photo"_s;
        QTest::newRow("gif") << QVariantMap{{u"message_type"_s, u"gif"_s}} << u"GIF"_s;
        // Types without a label of their own end in "Attachment", as does a row with no type.
        QTest::newRow("empty voice note")
            << QVariantMap{{u"message_type"_s, u"voice_note"_s}} << u"Attachment"_s;
        QTest::newRow("no type") << QVariantMap() << u"Attachment"_s;
    }
    void referenceLabels()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, label);
        QCOMPARE(messageReferenceLabel(row), label);
    }

    void replyPreview()
    {
        const QList<QVariantMap> rows = chat_fixture::loungeRows();
        // Stands in for the lookup of loaded messages: a linear search by id that returns a copy,
        // or nothing if the id is not among the rows.
        const auto loaded = [&rows](const QString& id) -> std::optional<QVariantMap> {
            for (const QVariantMap& row : rows) {
                if (textOf(row.value(u"id"_s)) == id)
                    return row;
            }
            return std::nullopt;
        };
        QCOMPARE(communityReplyPreview(rows.at(1), loaded), u"Welcome to the Lounge! Say hi 👋"_s);
        // An empty text means the row is no reply, while the next check expects "Original message"
        // for a reply whose target is not loaded.
        QCOMPARE(communityReplyPreview(rows.at(0), loaded), QString());
        QCOMPARE(communityReplyPreview({{u"reply_to_message_id"_s, u"gone"_s}}, loaded),
                 u"Original message"_s);
        // No row at all gives an empty label, unlike an empty row, which gives "Attachment".
        QCOMPARE(messageReferenceLabel(std::nullopt), QString());
    }

    void systemEvents_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("metadata");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        const QVariantMap names{{u"actor_username"_s, u"ava"_s}, {u"target_username"_s, u"ben"_s}};
        QVariantMap promoted = names;
        promoted.insert(u"action"_s, u"promoted"_s);
        promoted.insert(u"new_role"_s, u"admin"_s);
        QVariantMap demoted = promoted;
        demoted.insert(u"action"_s, u"demoted"_s);
        QVariantMap noRole = names;
        noRole.insert(u"action"_s, u"demoted"_s);
        // The role is put in capitals for display: "admin" becomes "ADMIN".
        QTest::newRow("promoted") << u"role_changed"_s << QVariant(promoted)
                                  << u"ava made ben community ADMIN"_s << u"warning"_s;
        // Any action other than "promoted" takes the wording for a removed role, as the row
        // without a role also shows.
        QTest::newRow("other action") << u"role_changed"_s << QVariant(demoted)
                                      << u"ava removed ben from ADMIN"_s << u"shield"_s;
        // With no role the sentence simply stops after "from ", and the trailing blank belongs to
        // the expected text.
        QTest::newRow("no role") << u"role_changed"_s << QVariant(noRole)
                                 << u"ava removed ben from "_s << u"shield"_s;
        // Event metadata given as JSON text is not parsed, unlike attachment metadata. The
        // "promoted" inside it has no effect, and the names fall back to "Admin" and "User".
        QTest::newRow("metadata as json text")
            << u"role_changed"_s << QVariant(u"{\"action\":\"promoted\"}"_s)
            << u"Admin removed User from "_s << u"shield"_s;
        QTest::newRow("removed") << u"member_removed"_s << QVariant(names)
                                 << u"ava removed ben from the community"_s << u"person_remove"_s;
        QTest::newRow("banned") << u"member_banned"_s << QVariant(names) << u"ava banned ben"_s
                                << u"block"_s;
        QTest::newRow("renamed without name")
            << u"community_renamed"_s << QVariant(names)
            << u"ava renamed the community to \"Community\""_s << u"edit"_s;
        QTest::newRow("avatar") << u"community_avatar_updated"_s << QVariant()
                                << u"Admin updated the community avatar"_s << u"image"_s;
        QTest::newRow("description")
            << u"community_description_updated"_s << QVariant()
            << u"Admin updated the community description"_s << u"description"_s;
        // An event type without its own wording gets the general line and icon, even if names are
        // present.
        QTest::newRow("member left")
            << u"member_left"_s << QVariant(names) << u"Community update"_s << u"info"_s;
        // Event types are matched by exact case, unlike message types.
        QTest::newRow("capitals") << u"ROLE_CHANGED"_s << QVariant(promoted)
                                  << u"Community update"_s << u"info"_s;
    }
    void systemEvents()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, metadata);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        const SystemEventLine line = systemEventLine({{u"is_system_event"_s, true},
                                                      {u"event_type"_s, type},
                                                      {u"event_metadata"_s, metadata}});
        QCOMPARE(line.text, text);
        QCOMPARE(line.icon, icon);
    }

    void compactMembers_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("0") << 0LL << u"0"_s << u"0 members"_s;
        // The singular is used for exactly one; zero takes the plural.
        QTest::newRow("1") << 1LL << u"1"_s << u"1 member"_s;
        QTest::newRow("999") << 999LL << u"999"_s << u"999 members"_s;
        QTest::newRow("1000") << 1000LL << u"1.0K"_s << u"1.0K members"_s;
        // One decimal is kept: 12345 / 1000 = 12.345, shown as 12.3K.
        QTest::newRow("12345") << 12345LL << u"12.3K"_s << u"12.3K members"_s;
        // The unit is chosen before rounding: 999999 is below a million, so it is divided by 1000,
        // and 999.999 rounds to 1000.0K instead of becoming 1.0M.
        QTest::newRow("999999") << 999999LL << u"1000.0K"_s << u"1000.0K members"_s;
        QTest::newRow("2500000") << 2500000LL << u"2.5M"_s << u"2.5M members"_s;
    }
    void compactMembers()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(korvantis::chat::compactMembers(count), text);
        QCOMPARE(korvantis::chat::membersLine(count), line);
    }

    void clientMadeIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<bool>("clientMade");
        // Text and voice copies count both as broadcast ids and as client-made ones; the library
        // and file copies below are client-made only.
        QTest::newRow("text copy") << localTextMessageId(1741946400000000) << true << true;
        QTest::newRow("voice copy") << localVoiceNoteId(1741946400000000) << true << true;
        QTest::newRow("gif copy") << localLibraryMessageId(u"gif"_s, 1741946400000000) << false
                                  << true;
        // File ids carry two numbers after the kind, as in "file_17_5" for 17 and 5.
        QTest::newRow("file copy")
            << localFileMessageId(u"image"_s, 1741946400000, 9998) << false << true;
        QTest::newRow("backend uuid") << chat_fixture::demoId(101) << false << false;
        QTest::newRow("empty") << QString() << false << false;
        // The bare kind with no number after it is not taken for a client-made id.
        QTest::newRow("word") << u"gif"_s << false << false;
    }
    void clientMadeIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, broadcast);
        QFETCH(bool, clientMade);
        QCOMPARE(isBroadcastLocalId(id), broadcast);
        QCOMPARE(isClientMadeId(id), clientMade);
        QCOMPARE(localFileMessageId(u"file"_s, 17, 5), u"file_17_5"_s);
        // The pending flag alone marks a row as client-made, whatever its id looks like.
        QVERIFY(isClientMadeRow({{u"id"_s, u"anything"_s}, {u"__pending"_s, true}}));
    }
};

// A core application is enough, as these checks need neither windows nor a display.
QTEST_GUILESS_MAIN(TstChatRows)
#include "tst_chat_rows.moc"
