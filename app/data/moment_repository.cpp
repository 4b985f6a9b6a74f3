#include "data/moment_repository.h"

#include "data/backend_results.h"

#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString SettingsTable = u"moment_unlock_settings"_s;
const QString UnlocksTable = u"moment_viewer_unlocks"_s;
const QString RewardEventsTable = u"zap_score_events"_s;

} // namespace

const QString MomentRepository::MonetizeProcedure = u"record_moment_monetize"_s;

const QStringList MomentRepository::MomentProjections = {
    u"user_id, media_url, feed_url, hd_url, thumb_url, moment_music, music_label_position, "
    "monetize_to_watch_limit, moment_overlays, moment_text_overlays, moment_sticker_overlays, "
    "moment_drawing_overlays, moment_crop, moment_type, media_type, drop_type, caption, "
    "inline_text, downloads_allowed, external_open_allowed, external_title, in_drop_title, "
    "attachment_metadata, editor_metadata, metadata, bg_style"_s,
    u"user_id, media_url, feed_url, hd_url, thumb_url, moment_music, music_label_position, "
    "monetize_to_watch_limit, moment_type, media_type, drop_type, caption, downloads_allowed, "
    "external_open_allowed, external_title, in_drop_title, attachment_metadata, "
    "editor_metadata, metadata, bg_style"_s,
    u"user_id, media_url, moment_type, media_type, drop_type, caption, downloads_allowed, "
    "external_open_allowed, external_title, in_drop_title, attachment_metadata, "
    "editor_metadata, metadata, bg_style"_s,
    u"user_id, media_url, attachment_metadata, editor_metadata, metadata, bg_style"_s,
};

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
MomentRepository::moment(QString id, QString projection) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(u"moments"_s)
                                        .select(projection)
                                        .eq(u"id"_s, id)
                                        .limit(1)
                                        .maybeSingle()
                                        .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>> MomentRepository::assets(QString momentId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(u"moment_assets"_s)
                                   .select()
                                   .eq(u"moment_id"_s, momentId)
                                   .order(u"layer_index"_s)
                                   .limit(20)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
MomentRepository::unlockSettings(QString momentId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(
                co_await client->from(SettingsTable)
                    .select(u"required_count, max_required_count, unlock_mode"_s)
                    .eq(u"moment_id"_s, momentId)
                    .maybeSingle()
                    .execute());
        });
}

QCoro::Task<supabase::Result<void>> MomentRepository::upsertUnlockSettings(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(SettingsTable).upsert(row).execute());
    });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
MomentRepository::viewerUnlock(QString momentId, QString viewerId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(
                co_await client->from(UnlocksTable)
                    .select(u"monetize_count, unlock_required_count, unlocked_at"_s)
                    .eq(u"moment_id"_s, momentId)
                    .eq(u"viewer_id"_s, viewerId)
                    .maybeSingle()
                    .execute());
        });
}

QCoro::Task<supabase::Result<void>> MomentRepository::upsertViewerUnlock(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->from(UnlocksTable).upsert(row, u"moment_id,viewer_id"_s).execute());
    });
}

QCoro::Task<supabase::Result<void>> MomentRepository::recordMonetize(QString procedure,
                                                                     QJsonObject arguments) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->rpc(procedure, arguments).execute());
    });
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
MomentRepository::rewardEvent(QString rewardId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            co_return singleRowFrom(co_await client->from(RewardEventsTable)
                                        .select(u"id"_s)
                                        .eq(u"reward_id"_s, rewardId)
                                        .maybeSingle()
                                        .execute());
        });
}

QCoro::Task<supabase::Result<void>> MomentRepository::insertRewardEvent(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(RewardEventsTable).insert(row).execute());
    });
}

QCoro::Task<supabase::Result<void>> MomentRepository::updateMoment(QString id,
                                                                   QJsonObject update) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->from(u"moments"_s).update(update).eq(u"id"_s, id).execute());
    });
}

QCoro::Task<supabase::Result<QString>> MomentRepository::insertMoment(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QString>> {
        const auto stored = singleRowFrom(
            co_await client->from(u"moments"_s).insert(row).select(u"id"_s).single().execute());
        if (!stored.ok())
            co_return stored.error();
        const QString id = stored.value() ? stored.value()->value(u"id"_s).toString() : QString();
        if (id.isEmpty())
            co_return supabase::Error::make(supabase::ErrorKind::Server,
                                            u"the insert returned no id"_s);
        co_return id;
    });
}

QCoro::Task<supabase::Result<void>> MomentRepository::insertAssets(QJsonArray rows) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(u"moment_assets"_s).insert(rows).execute());
    });
}

QCoro::Task<supabase::Result<int>>
MomentRepository::withdrawUnpublished(QStringList momentIds) const
{
    QJsonObject arguments;
    arguments.insert(u"p_moment_ids"_s, QJsonArray::fromStringList(momentIds));
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const auto answer =
            co_await client->rpc(u"withdraw_unpublished_drop"_s, arguments).execute();
        if (!answer.ok())
            co_return answer.error();
        co_return answer.value().data.toInt();
    });
}

} // namespace korvantis
