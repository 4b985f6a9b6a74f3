#include "data/profile_music_repository.h"

#include <QDateTime>
#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString ProfileMusicRepository::Columns =
    u"song_title,song_artist,song_cover_url,song_preview_url"_s;

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileMusicRepository::activeSong(QString profileId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(u"profile_music"_s)
                                        .select(Columns)
                                        .eq(u"user_id"_s, profileId)
                                        .eq(u"is_active"_s, true)
                                        .maybeSingle()
                                        .execute());
        });
}

QCoro::Task<supabase::Result<void>> ProfileMusicRepository::setActiveSong(QString profileId,
                                                                          QVariantMap song) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        const auto text = [&song](const QString& key) { return song.value(key).toString(); };
        QJsonObject arguments;
        arguments.insert(u"p_user_id"_s, profileId);
        arguments.insert(u"p_apple_music_id"_s, text(u"id"_s));
        arguments.insert(u"p_song_title"_s, text(u"title"_s));
        arguments.insert(u"p_song_artist"_s, text(u"artist"_s));
        arguments.insert(u"p_song_cover_url"_s, text(u"cover"_s));
        arguments.insert(u"p_song_preview_url"_s, text(u"preview_url"_s));
        arguments.insert(u"p_selected_at"_s,
                         QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        co_return doneFrom(co_await client->rpc(u"set_profile_music"_s, arguments).execute());
    });
}

} // namespace korvantis
