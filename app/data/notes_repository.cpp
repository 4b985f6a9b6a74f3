/*
 * Stores, finds and deletes notes together with their media rows, which may sit in either of two
 * tables. Sharing takes two steps: insertNote() gives the stored row, whose id insertMedia() then
 * needs. Reading mirrors this, with notesSince() giving the notes and mediaRows() the media for
 * their ids. MediaTables sets the order of the tables for reads, inserts and deletes alike: a read
 * stops at the first table with rows, an insert at the first that takes the row, and a delete
 * visits both.
 */
#include "data/notes_repository.h"

#include "data/backend_results.h"
#include "data/keyed_insert.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString NotesTable = u"notes"_s;
// Both media tables have the same columns; the first is the first choice.
const QStringList MediaTables = {u"notes_media"_s, u"note_media"_s};

// Without this an unset text would be stored as an empty string, which a reader testing for null
// would take for a value.
QJsonValue orNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Tests whether a value is set, not whether it is zero: a latitude of 0.0 is sent as 0, and only
// an unset one as null.
QJsonValue orNull(std::optional<double> value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

const QStringList NoteOwnerColumns{u"user_id"_s};
const QStringList MediaKey{u"note_id"_s};
const QStringList MediaOwnerColumns{u"media_url"_s};

} // namespace

QCoro::Task<supabase::Result<QVariantList>> NotesRepository::notesSince(QString since) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(NotesTable)
                                   .select()
                                   .gte(u"created_at"_s, since)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .execute());
        });
}

// A failed read and an empty one are treated alike, and both lead on to the next table, so the
// caller cannot tell an error from no media.
QCoro::Task<QVariantList> NotesRepository::mediaRows(QStringList noteIds) const
{
    if (noteIds.isEmpty())
        co_return QVariantList();
    QVariantList ids;
    for (const QString& id : noteIds)
        ids.append(id);
    for (const QString& table : MediaTables) {
        // Fetched again for each table, because the client can go away while the previous request
        // is awaited.
        Backend client = backend();
        if (!client)
            co_return QVariantList();
        const auto rows =
            rowsFrom(co_await client->from(table).select().in(u"note_id"_s, ids).execute());
        // Rows of the two tables are not merged. If the first has media for one of three notes,
        // that one row is the answer and the second table is not asked about the other two.
        if (rows.ok() && !rows.value().isEmpty())
            co_return rows.value();
    }
    co_return QVariantList();
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
NotesRepository::insertNote(NewNote note) const
{
    // The corner and the share mode are fixed here. Content goes out as it is, even when empty,
    // while the optional fields pass through orNull(): a note without a place gets null for
    // latitude, longitude and label.
    const QJsonObject row{
        {u"user_id"_s, note.userId},
        {u"content"_s, note.content},
        {u"emoji"_s, orNull(note.emoji)},
        {u"emoji_corner"_s, u"top_right"_s},
        {u"emoji_rotation_degrees"_s, note.emojiRotationDegrees},
        {u"share_mode"_s, u"followers"_s},
        {u"note_type"_s, note.noteType},
        {u"location_lat"_s, orNull(note.latitude)},
        {u"location_lng"_s, orNull(note.longitude)},
        {u"location_label"_s, orNull(note.locationLabel)},
        {u"media_url"_s, orNull(note.mediaUrl)},
        {u"media_preview_url"_s, orNull(note.mediaPreviewUrl)},
        {u"media_type"_s, orNull(note.mediaType)},
        {u"expires_at"_s, note.expiresAt},
    };
    const auto stored =
        co_await insertUnderId(backend(), NotesTable, row.toVariantMap(), u"*"_s, NoteOwnerColumns);
    if (!stored.ok())
        co_return stored.error();
    // On success the optional is filled, as the whole stored row was asked back.
    co_return std::optional<QVariantMap>(stored.value());
}

// The three filters stand in for an id, so a retry must pass the same expiresAt and content texts
// that insertNote() was given; a newly computed expiry would find nothing.
QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
NotesRepository::findNote(QString userId, QString expiresAt, QString content) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            // Read as a list, so several matches are no error and the newest is taken.
            const auto rows = rowsFrom(co_await client->from(NotesTable)
                                           .select()
                                           .eq(u"user_id"_s, userId)
                                           .eq(u"expires_at"_s, expiresAt)
                                           .eq(u"content"_s, content)
                                           .order(u"created_at"_s, supabase::Order::Descending)
                                           .limit(1)
                                           .execute());
            if (!rows.ok())
                co_return rows.error();
            if (rows.value().isEmpty())
                co_return std::optional<QVariantMap>();
            co_return std::optional<QVariantMap>(rows.value().first().toMap());
        });
}

QCoro::Task<bool> NotesRepository::insertMedia(NewNoteMedia media) const
{
    const QJsonObject row{
        {u"note_id"_s, media.noteId},
        {u"media_type"_s, media.mediaType},
        {u"media_url"_s, media.mediaUrl},
        {u"preview_url"_s, media.previewUrl},
        {u"provider"_s, orNull(media.provider)},
        {u"metadata"_s, QJsonObject::fromVariantMap(media.metadata)},
    };
    // A note has one media row (unique by note): a repeat stores nothing. The next table is
    // tried only when this one surely stored nothing, so that no note gets a row in both.
    for (const QString& table : MediaTables) {
        const auto stored = co_await insertUniqueByKey(backend(), table, row.toVariantMap(),
                                                       MediaKey, MediaOwnerColumns);
        if (stored.ok())
            co_return true;
        // False here also covers an insert whose outcome is unknown, so it does not prove that the
        // note has no media row.
        if (mayHaveStored(stored.error()))
            co_return false;
    }
    co_return false;
}

QCoro::Task<supabase::Result<void>> NotesRepository::deleteNote(QString noteId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        for (const QString& table : MediaTables) {
            co_await client->from(table).remove().eq(u"note_id"_s, noteId).execute();
            // The client can turn null during the await. The check comes after each delete, so it
            // guards the next table and also the note's own delete below.
            if (!client)
                co_return noBackendError();
        }
        // A row the caller may not delete is left alone without an error: ask for the removed
        // row so that nothing removed is not taken for success.
        const auto removed = rowsFrom(
            co_await client->from(NotesTable).remove().eq(u"id"_s, noteId).select().execute());
        if (!removed.ok())
            co_return removed.error();
        // An id that matches no note ends here too, with the same Unauthorized error.
        if (removed.value().isEmpty())
            co_return supabase::Error::make(supabase::ErrorKind::Unauthorized,
                                            u"The note was not deleted"_s);
        co_return supabase::Result<void>();
    });
}

} // namespace korvantis
