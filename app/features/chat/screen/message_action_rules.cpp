/*
 * Works out what the message actions show, say and write, as functions over message rows held as
 * QVariantMap that keep no state between calls. The caller passes in the row, the current user,
 * the role and the time or clock, and gets back menu entries, texts, JSON objects or changed
 * copies of rows; carrying them out is left to it. sheetFlags reduces a row to flags, and
 * sheetEntries turns only those flags into the menu. Saving, forwarding and copying trim the
 * message text, and they find media through mediaUrlOf, so a row counts as having text or media in
 * the same way in each of them.
 */
#include "features/chat/screen/message_action_rules.h"

#include <QDateTime>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// Covers both a key the row lacks, which QVariantMap::value gives back as an invalid variant, and
// a key stored as null. An empty string is neither, so it counts as a present value.
bool isMissing(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

bool isModeratorRole(const QString& role)
{
    return role == u"admin"_s || role == u"owner"_s;
}

// Ids are compared without regard to case. An empty `me` equals an empty sender text, so a caller
// for whom that matters has to rule out the empty user first, as canDeleteAllForEveryone does.
bool isOwn(const QVariantMap& row, const QString& me)
{
    return textOf(row.value(u"sender_id"_s)).toLower() == me.toLower();
}

// The order of the values is their priority. When all are empty the result is empty too, unless
// the caller ends the list with a fixed text, as savedRow does with "Member".
QString firstNonEmpty(std::initializer_list<QString> values)
{
    for (const QString& value : values) {
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Writes an absent text as JSON null instead of "", so that the saved row holds either a real
// value or none.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

// --- The actions sheet -------------------------------------------------------------------------

SheetFlags sheetFlags(const QVariantMap& row, const QString& me, const QString& role)
{
    SheetFlags flags;
    flags.messageId = textOf(row.value(u"id"_s));
    flags.own = isOwn(row, me);
    // Needs `own` to be set already. Senders get the moderator entries on their own messages
    // whatever their role, which includes pinning.
    flags.canModerate = flags.own || isModeratorRole(role);
    flags.hasText = !textOf(row.value(u"message_text"_s)).trimmed().isEmpty();
    flags.hasMedia = !mediaUrlOf(row).isEmpty();
    const QString type = textOf(row.value(u"message_type"_s)).toLower();
    flags.voiceKind = type == u"voice"_s || type == u"audio"_s || type == u"voice_note"_s;
    flags.pinned = isTrueFlag(row.value(u"is_pinned"_s));
    return flags;
}

QStringList sheetSections()
{
    return {u"Main actions"_s, u"Smart actions"_s, u"Person"_s, u"Danger"_s};
}

// Entries are appended section by section in the order of sheetSections(), and the section texts
// must stay equal to the ones there. A plain member opening someone else's text message without
// media gets eleven entries: seven main, two for the person, then report and delete for me. "Smart
// actions" has none in that case.
QList<SheetEntry> sheetEntries(const SheetFlags& flags)
{
    const QString main = u"Main actions"_s;
    const QString smart = u"Smart actions"_s;
    const QString person = u"Person"_s;
    const QString danger = u"Danger"_s;
    QList<SheetEntry> entries{
        {main, u"reply"_s, u"Reply"_s, u"Quote this message in the composer"_s},
    };
    if (flags.hasText)
        entries.append({main, u"copy"_s, u"Copy"_s, u"Copy message text or label"_s});
    entries.append({main, u"forward"_s, u"Forward"_s, u"Send this to another chat"_s});
    entries.append({main, u"save"_s, u"Save / Star"_s, u"Keep this message in saved items"_s});
    entries.append(
        {main, u"translate"_s, u"Translate"_s, u"Ask VeltoAI for a clean translation"_s});
    entries.append({main, u"select"_s, u"Select messages"_s, u"Keep selection mode active"_s});
    entries.append(
        {main, u"info"_s, u"Info / seen by"_s, u"Delivery, seen and reaction details"_s});
    if (flags.hasMedia) {
        entries.append({smart, u"openMedia"_s, u"Open media"_s, {}});
        entries.append({smart, u"download"_s, u"Save / Download"_s,
                        u"Copies or shares the media URL for device save"_s});
    }
    if (flags.voiceKind) {
        entries.append({smart, u"playbackSpeed"_s, u"Playback speed"_s, {}});
        entries.append({smart, u"transcribe"_s, u"Transcribe"_s, {}});
    }
    entries.append({person, u"mention"_s, u"Mention user"_s, {}});
    entries.append({person, u"dm"_s, u"DM user"_s, {}});
    if (!flags.own)
        entries.append({danger, u"report"_s, u"Report"_s, {}, true});
    entries.append({danger, u"deleteForMe"_s, u"Delete for me"_s, {}, true});
    if (flags.canModerate) {
        // Drawn in the normal style although it stands among the dangerous entries.
        entries.append({danger, u"pin"_s, flags.pinned ? u"Unpin message"_s : u"Pin message"_s,
                        u"Keep it visible at the top of the community"_s});
        entries.append({danger, u"deleteForEveryone"_s, u"Delete for everyone"_s,
                        u"Remove this message from the community"_s, true});
    }
    return entries;
}

// The keys are those of sheetEntries. An empty result means that the entry has no such notice.
QString unavailableEntryText(const QString& key)
{
    if (key == u"download"_s)
        return u"Download not implemented"_s;
    if (key == u"playbackSpeed"_s)
        return u"Playback speed not implemented"_s;
    if (key == u"transcribe"_s)
        return u"Transcribe not implemented"_s;
    if (key == u"dm"_s)
        return u"Download Korvantis to DM users directly"_s;
    return {};
}

// Tries the names on the row first, then the profile's name, and shows the bare sender id only
// when none of them is known.
QString headerName(const QVariantMap& row, const QString& me, const QString& profileName)
{
    const QString senderId = textOf(row.value(u"sender_id"_s));
    if (senderId == me)
        return u"You"_s;
    return firstNonEmpty({textOf(row.value(u"sender_name"_s)), textOf(row.value(u"sender"_s)),
                          profileName, senderId});
}

QString headerLine(const QVariantMap& row)
{
    const QString text = textOf(row.value(u"message_text"_s)).trimmed();
    return text.isEmpty() ? u"Message actions"_s : text;
}

QString mediaUrlOf(const QVariantMap& row)
{
    // file_url is read only when media_url is absent or null; a media_url that is present but
    // empty still decides the result.
    const QVariant media = row.value(u"media_url"_s);
    return (isMissing(media) ? textOf(row.value(u"file_url"_s)) : textOf(media)).trimmed();
}

// --- Translate ---------------------------------------------------------------------------------

std::optional<qint64> accountAgeDays(const QVariant& createdAt, const ChatClock& clock)
{
    const QString text = textOf(createdAt);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // No age is given for a creation time that is empty or can't be parsed, so callers must handle
    // nullopt apart from an age of 0.
    const std::optional<qint64> micros = parseTimestamp(text, clock);
    if (!micros)
        return std::nullopt;
    constexpr qint64 DayMs = 24LL * 60 * 60 * 1000;
    // The parsed time is in microseconds and the clock in milliseconds, hence the division by
    // 1000. An account made 60 hours ago has 216,000,000 ms, which gives 2 days; one dated 12
    // hours ahead gives 0, not -1.
    const qint64 elapsedMs = clock.nowMs - *micros / 1000;
    // Whole days, the fraction dropped (towards zero, as for a creation time in the future).
    return elapsedMs / DayMs;
}

QString translateAnswer(const QVariantMap& row, std::optional<qint64> ageDays)
{
    // The age is checked before the text, so a young account gets the age notice even on a message
    // without text. An unknown age doesn't block: the check is skipped.
    if (ageDays && *ageDays < TranslateMinimumAgeDays)
        return u"Account must be 30+ days old to use Translate (Age: %1d)"_s.arg(*ageDays);
    if (textOf(row.value(u"message_text"_s)).trimmed().isEmpty())
        return u"No text to translate in this message"_s;
    // No translation service is reachable from this program: say so rather than pretend.
    return u"Translation is not available here"_s;
}

// --- Information drawer ------------------------------------------------------------------------

QList<InfoLine> infoLines(const QVariantMap& row, const ChatClock& clock, const QLocale& locale)
{
    const QString id = textOf(row.value(u"id"_s));
    const QVariant type = row.value(u"message_type"_s);
    const QString createdAt = textOf(row.value(u"created_at"_s));
    // Stays as the stored text when the time can't be parsed, so the line still shows what the row
    // holds.
    QString sentAt = createdAt;
    if (const std::optional<qint64> micros = parseTimestamp(createdAt, clock)) {
        // Uses the offset the clock carries, not the machine's own time zone, so the same row and
        // clock give the same local time everywhere.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(*micros / 1000, Qt::OffsetFromUTC,
                                                               clock.zoneOffsetSeconds);
        sentAt = locale.toString(local, u"MMM d, yyyy · h:mm:ss AP"_s);
    }
    QList<InfoLine> lines{
        {u"Message ID"_s, id.isEmpty() ? u"Local"_s : id},
        {u"Type"_s, (isMissing(type) ? u"text"_s : textOf(type)).toUpper()},
        {u"Sent at"_s, sentAt},
    };
    // An edited message without a stored edit time shows "Yes"; otherwise the stored time is shown
    // unformatted, unlike "Sent at".
    if (isTrueFlag(row.value(u"is_edited"_s))) {
        const QString editedAt = textOf(row.value(u"edited_at"_s));
        lines.append({u"Edited"_s, editedAt.isEmpty() ? u"Yes"_s : editedAt});
    }
    lines.append({u"Delivery Status"_s,
                  isClientMadeRow(row) ? u"Not sent yet"_s : u"Delivered & Broadcasted"_s});
    lines.append({u"Seen Status"_s, u"Seen by community members"_s});
    return lines;
}

QString linkLabel(const QVariantMap& link)
{
    return firstNonEmpty({textOf(link.value(u"title"_s)), textOf(link.value(u"url"_s))});
}

// --- Deleting ----------------------------------------------------------------------------------

bool deletedByAdmin(const QVariantMap& row, const QString& me, const QString& role)
{
    // A moderator who deletes their own message counts as its sender, not as an admin, so the text
    // left behind is the sender's one.
    return isModeratorRole(role) && !isOwn(row, me);
}

// Overwrites the text and clears both media columns, since mediaUrlOf would otherwise fall back
// from the cleared media_url to file_url.
QJsonObject deleteForEveryoneUpdate(bool byAdmin, const QString& nowIso)
{
    return {
        {u"is_deleted_for_everyone"_s, true},
        {u"is_deleted"_s, true},
        {u"deleted_by_admin"_s, byAdmin},
        {u"message_text"_s, byAdmin ? DeletedByAdminText : DeletedForEveryoneText},
        {u"media_url"_s, QJsonValue::Null},
        {u"file_url"_s, QJsonValue::Null},
        {u"deleted_at"_s, nowIso},
    };
}

// Leaves the text and media columns out of the update, so it sets only the deletion marks and the
// time.
QJsonObject dropDeleteUpdate(bool byAdmin, const QString& nowIso)
{
    return {
        {u"is_deleted_for_everyone"_s, true},
        {u"is_deleted"_s, true},
        {u"deleted_by_admin"_s, byAdmin},
        {u"deleted_at"_s, nowIso},
    };
}

// The row as the chat can show it after the deletion: a copy with the same marks, text and cleared
// media as deleteForEveryoneUpdate, and with moment_id cleared as well. The other keys are kept,
// and no deleted_at is set.
QVariantMap deletedForEveryoneRow(const QVariantMap& row, const QString& communityId, bool byAdmin)
{
    QVariantMap out = row;
    out.insert(u"id"_s, textOf(row.value(u"id"_s)));
    out.insert(u"community_id"_s, communityId);
    out.insert(u"message_text"_s, byAdmin ? DeletedByAdminText : DeletedForEveryoneText);
    out.insert(u"is_deleted_for_everyone"_s, true);
    out.insert(u"is_deleted"_s, true);
    out.insert(u"deleted_by_admin"_s, byAdmin);
    for (const QString& key : {u"media_url"_s, u"file_url"_s, u"moment_id"_s})
        out.insert(key, QVariant::fromValue(nullptr));
    return out;
}

QVariantList hiddenForWith(const QVariant& stored, const QString& me)
{
    // Anything other than a QVariantList, null included, starts an empty list.
    QVariantList list =
        stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList();
    // Keeps the call repeatable: ["a"] with "b" becomes ["a", "b"], and a second call returns that
    // list unchanged.
    for (const QVariant& id : std::as_const(list)) {
        if (id.typeId() == QMetaType::QString && id.toString() == me)
            return list;
    }
    list.append(me);
    return list;
}

// Walks the timeline, not the set, so the rows come out in timeline order, which the joined texts
// then follow. Ids without a row in the timeline are dropped, so the result can be shorter than
// `ids`.
QList<QVariantMap> selectedRows(const QList<QVariantMap>& timeline, const QSet<QString>& ids)
{
    QList<QVariantMap> out;
    for (const QVariantMap& row : timeline) {
        if (ids.contains(textOf(row.value(u"id"_s))))
            out.append(row);
    }
    return out;
}

bool canDeleteAllForEveryone(const QList<QVariantMap>& rows, const QString& me, const QString& role)
{
    // Needed because std::all_of is true for an empty range, which would offer the deletion with
    // nothing selected.
    if (rows.isEmpty())
        return false;
    if (isModeratorRole(role))
        return true;
    // Without this, rows with an empty sender id would pass as the own messages of an unknown
    // user.
    if (me.isEmpty())
        return false;
    return std::all_of(rows.begin(), rows.end(),
                       [&me](const QVariantMap& row) { return isOwn(row, me); });
}

QString bulkDeleteTitle(int count)
{
    return u"Delete %1 message%2?"_s.arg(count).arg(count == 1 ? u""_s : u"s"_s);
}

// With 5 of 5 deleted the caller's `allText` is shown; with 3 of 5 it is "3 of 5 messages
// deleted".
QString bulkSummary(int succeeded, int total, const QString& allText)
{
    if (succeeded == total)
        return allText;
    return u"%1 of %2 messages deleted"_s.arg(succeeded).arg(total);
}

// --- Saving, forwarding, copying ---------------------------------------------------------------

QString saverId(const QString& sessionUserId, const QString& me)
{
    const QString session = sessionUserId.trimmed();
    return session.isEmpty() ? me : session;
}

QJsonObject savedRow(const QVariantMap& row, const QString& userId, const CommunityFacts& facts,
                     const QString& nowIso)
{
    const QString mediaUrl = mediaUrlOf(row);
    const QVariant type = row.value(u"message_type"_s);
    // A row without a type is saved as "image" when it has media and as "text" when it has none. A
    // stored type is kept as it is.
    return {
        {u"user_id"_s, userId},
        {u"community_id"_s, facts.id},
        {u"message_id"_s, textOf(row.value(u"id"_s))},
        {u"message_type"_s,
         isMissing(type) ? (mediaUrl.isEmpty() ? u"text"_s : u"image"_s) : textOf(type)},
        {u"message_text"_s, textOf(row.value(u"message_text"_s)).trimmed()},
        {u"media_url"_s, textOrNull(mediaUrl)},
        {u"sender_id"_s, textOf(row.value(u"sender_id"_s))},
        {u"sender_name"_s, firstNonEmpty({textOf(row.value(u"sender_name"_s)),
                                          textOf(row.value(u"sender"_s)), u"Member"_s})},
        {u"community_name"_s, facts.name},
        {u"community_slug"_s, textOrNull(textOf(facts.slug))},
        {u"saved_at"_s, nowIso},
    };
}

QString forwardMimeType(const QVariantMap& row, const QString& mediaUrl)
{
    const QVariant type = row.value(u"message_type"_s);
    const QString kind =
        (isMissing(type) ? textOf(row.value(u"attachment_type"_s)) : textOf(type)).toLower();
    const QString url = mediaUrl.toLower();
    const auto endsWithAny = [&url](std::initializer_list<QStringView> endings) {
        return std::any_of(endings.begin(), endings.end(),
                           [&url](QStringView ending) { return url.endsWith(ending); });
    };
    // Either the kind or the ending of the address is enough, and video is tested first: a row
    // typed "image" whose address ends in ".mp4" gives video/mp4. A voice note matches neither
    // unless its address does, and goes out as application/octet-stream.
    if (kind.contains(u"video"_s) || endsWithAny({u".mp4", u".mov", u".webm", u".m3u8"}))
        return u"video/mp4"_s;
    if (kind.contains(u"image"_s) || endsWithAny({u".jpg", u".jpeg", u".png", u".webp", u".gif"}))
        return u"image/*"_s;
    return u"application/octet-stream"_s;
}

QVariantMap forwardPayload(const QVariantMap& row)
{
    const QString text = textOf(row.value(u"message_text"_s)).trimmed();
    const QString mediaUrl = mediaUrlOf(row);
    // An empty map tells the caller that there is nothing to forward.
    if (text.isEmpty() && mediaUrl.isEmpty())
        return {};
    QVariantMap payload{
        {u"mimeType"_s, mediaUrl.isEmpty() ? u"text/plain"_s : forwardMimeType(row, mediaUrl)},
        {u"messageText"_s, text},
        {u"files"_s, mediaUrl.isEmpty() ? QStringList() : QStringList{mediaUrl}},
    };
    // The forward keeps voice notes, audio and files as what they are, under their own names.
    const QString type = textOf(row.value(u"message_type"_s)).trimmed();
    if (!type.isEmpty())
        payload.insert(u"messageType"_s, type);
    const QString fileName = textOf(metadataFor(row).value(u"filename"_s)).trimmed();
    // The name is passed on only together with a file; a forward of text alone has none.
    if (!mediaUrl.isEmpty() && !fileName.isEmpty())
        payload.insert(u"fileName"_s, fileName);
    return payload;
}

// Joins the texts of all rows but carries one file at most: the media of the first row that has
// any. Unlike forwardPayload it returns both keys even when there is nothing to send.
QVariantMap bulkForwardPayload(const QList<QVariantMap>& rows)
{
    QString firstMedia;
    for (const QVariantMap& row : rows) {
        // Assigned on every pass, so when no row has media it ends up empty.
        firstMedia = mediaUrlOf(row);
        if (!firstMedia.isEmpty())
            break;
    }
    return {
        {u"messageText"_s, joinedTexts(textsOf(rows))},
        {u"files"_s, firstMedia.isEmpty() ? QStringList() : QStringList{firstMedia}},
    };
}

// Rows without text are left out, so joinedTexts puts no empty paragraphs between the others: "a",
// blank, "b" joins to "a" and "b" with one empty line between them.
QStringList textsOf(const QList<QVariantMap>& rows)
{
    QStringList texts;
    for (const QVariantMap& row : rows) {
        const QString text = textOf(row.value(u"message_text"_s)).trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QString joinedTexts(const QStringList& texts)
{
    return texts.join(u"\n\n"_s);
}

} // namespace korvantis::chat
