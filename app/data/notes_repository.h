#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// A note as the composer shares it (empty texts and unset numbers are stored as null).
struct NewNote
{
    QString userId;
    QString content;
    QString emoji;
    int emojiRotationDegrees = 0;
    QString noteType;
    std::optional<double> latitude;
    std::optional<double> longitude;
    QString locationLabel;
    QString mediaUrl;
    QString mediaPreviewUrl;
    QString mediaType;
    QString expiresAt; // ISO-8601 UTC
};

// The picture of a shared note.
struct NewNoteMedia
{
    QString noteId;
    QString mediaType;
    QString mediaUrl;
    QString previewUrl;
    QString provider;
    QVariantMap metadata;
};

// The thoughts strip's tables: the 24-hour notes and their media rows, which live in one of two
// tables of the same shape (the first choice first).
class NotesRepository : public Repository
{
public:
    using Repository::Repository;

    // All columns of the notes created at or after `since` (ISO-8601 UTC), newest first, with no
    // limit.
    QCoro::Task<supabase::Result<QVariantList>> notesSince(QString since) const;
    // The media rows of these notes from the first media table that answers any; none from
    // either is an empty list. No ids: no call.
    QCoro::Task<QVariantList> mediaRows(QStringList noteIds) const;
    // Inserts the note, shared with followers; the stored row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> insertNote(NewNote note) const;
    // The user's note made at `expiresAt` with this content, if the backend stored one (the
    // check before a retried insert).
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    findNote(QString userId, QString expiresAt, QString content) const;
    // Inserts the media row into the first table, else the second when the first surely stored
    // nothing (one row per note: a repeat stores nothing); false when neither stored it.
    QCoro::Task<bool> insertMedia(NewNoteMedia media) const;
    // Removes the note's media rows from both tables (failures ignored), then the note itself.
    QCoro::Task<supabase::Result<void>> deleteNote(QString noteId) const;
};

} // namespace korvantis
