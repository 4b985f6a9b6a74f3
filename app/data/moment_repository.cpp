/*
 * Turns each call about a moment into one Supabase request and its answer into a supabase::Result.
 * Reads, updates, upserts and procedure calls run as a lambda inside onBackend(), and
 * singleRowFrom(), rowsFrom() or doneFrom() shape the answer. New moments and assets go through
 * the keyed insert helpers instead, which get the id and owner columns needed to recognise a
 * repeat. No state is kept between calls, so falling back to another projection or procedure is
 * left to the caller.
 */
#include "data/moment_repository.h"

#include "data/backend_results.h"
#include "data/keyed_insert.h"

#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString SettingsTable = u"moment_unlock_settings"_s;
const QString UnlocksTable = u"moment_viewer_unlocks"_s;
const QString RewardEventsTable = u"zap_score_events"_s;
// Used by insertMoment() only: moment() and updateMoment() spell the same table name themselves,
// so a rename has to touch all three.
const QString MomentsTable = u"moments"_s;
const QString AssetsTable = u"moment_assets"_s;
// Whose a row read back under its id is: a drop's rows name their maker, an asset its drop too.
const QStringList MomentOwnerColumns{u"user_id"_s};
const QStringList AssetOwnerColumns{u"moment_id"_s, u"user_id"_s};

} // namespace

// recordMonetize() does not reach for this name by itself; the caller passes it in as `procedure`.
const QString MomentRepository::MonetizeProcedure = u"record_moment_monetize"_s;

// Each list is a subset of the one before it. The second drops the four overlay columns,
// moment_crop and inline_text; the third also drops the feed, hd and thumb addresses, the music
// columns and the watch limit. The last keeps six columns, user_id, media_url, the three metadata
// columns and bg_style, which stand in all four lists. A new column belongs only in the lists
// whose backends have it, since one unknown column makes the whole select fail.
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

// Tries just the one projection it is given. A refused column comes back as an error and a missing
// row as an empty optional, so the caller can tell when to step on to the next list.
QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
MomentRepository::moment(QString id, QString projection) const
{
    // The lambda captures by reference, which holds because the parameters are taken by value into
    // this coroutine's frame and the lambda is awaited in the same expression. Returning the task
    // unawaited would leave the references dangling.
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

// The order is applied before the limit, so a moment with 25 assets gives its first 20 layers and
// no error about the other five.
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

// Sets no limit, unlike moment(), and so counts on one settings row per moment.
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

// Names no conflict columns, so an existing row is matched by the table's primary key.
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

// The conflict columns make the pair the key: writing monetize_count 2 and then 3 for the same
// moment and viewer leaves one row holding 3. The count is stored as sent, not added to the old
// one, and `row` must carry both key columns.
QCoro::Task<supabase::Result<void>> MomentRepository::upsertViewerUnlock(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(
            co_await client->from(UnlocksTable).upsert(row, u"moment_id,viewer_id"_s).execute());
    });
}

// The procedure's own return value is dropped; the caller learns only success or the error, whose
// code tells a missing procedure from other failures.
QCoro::Task<supabase::Result<void>> MomentRepository::recordMonetize(QString procedure,
                                                                     QJsonObject arguments) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->rpc(procedure, arguments).execute());
    });
}

// Only the id is selected, because the question is whether a row exists for this reward.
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

// A plain insert without the id and owner check of insertMoment(), so a repeat is not recognised
// here.
QCoro::Task<supabase::Result<void>> MomentRepository::insertRewardEvent(QJsonObject row) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->from(RewardEventsTable).insert(row).execute());
    });
}

// No rows are asked back, so success means the request went through, even when the id matched
// nothing.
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
    // Only the id column is asked back, as nothing else of the stored row is used below.
    const auto stored = co_await insertUnderId(backend(), MomentsTable, row.toVariantMap(), u"id"_s,
                                               MomentOwnerColumns);
    if (!stored.ok())
        co_return stored.error();
    co_return stored.value().value(u"id"_s).toString();
}

QCoro::Task<supabase::Result<void>> MomentRepository::insertAssets(QJsonArray rows) const
{
    QList<QVariantMap> assets;
    // std::as_const picks the const iterators, so the by-value array is not detached. An element
    // that is not an object becomes an empty map instead of being skipped.
    for (const QJsonValue& row : std::as_const(rows))
        assets.append(row.toObject().toVariantMap());
    co_return co_await insertRowsUnderIds(backend(), AssetsTable, assets, AssetOwnerColumns);
}

QCoro::Task<supabase::Result<int>>
MomentRepository::withdrawUnpublished(QStringList momentIds) const
{
    QJsonObject arguments;
    // An empty list is still sent, as an empty array.
    arguments.insert(u"p_moment_ids"_s, QJsonArray::fromStringList(momentIds));
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const auto answer =
            co_await client->rpc(u"withdraw_unpublished_drop"_s, arguments).execute();
        if (!answer.ok())
            co_return answer.error();
        // A value that cannot be read as a number gives 0, the same as nothing withdrawn.
        co_return answer.value().data.toInt();
    });
}

} // namespace korvantis
