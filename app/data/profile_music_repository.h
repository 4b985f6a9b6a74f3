#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// A profile's song (profile_music): at most one active row per profile.
class ProfileMusicRepository : public Repository
{
public:
    static const QString Columns;

    using Repository::Repository;

    // The active row (song_title, song_artist, song_cover_url, song_preview_url); none without.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> activeSong(QString profileId) const;
    // Makes the picked song (id, title, artist, cover, preview_url) the active one. One procedure
    // replaces the old row, so a failed write keeps the previous song.
    QCoro::Task<supabase::Result<void>> setActiveSong(QString profileId, QVariantMap song) const;
};

} // namespace korvantis
