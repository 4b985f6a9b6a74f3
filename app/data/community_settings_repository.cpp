/*
 * Reads and changes the settings side of a community's row, in two ways: directly on the
 * communities table, or through backend procedures called with a JSON argument object. The direct
 * writes build a small change object and share writeRow(), which reports how many rows were
 * changed, so a refusal shows up as 0 and not as an error. The procedures take an editor or actor
 * id that becomes JSON null when empty. Nothing is kept between calls: what a method needs comes
 * in as arguments, and failures travel back in the Result.
 */
#include "data/community_settings_repository.h"

#include "data/community_tables.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// An empty id becomes JSON null, so the argument keeps its key in the call but carries no value,
// and the backend never receives "" where it expects an id.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
CommunitySettingsRepository::settingsDetails(QString communityId, QString actorId) const
{
    // The lambda captures the parameters by reference. That holds because they live in this
    // coroutine's frame, which stays suspended at the co_await until the inner task has finished.
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
            const auto row = singleRowFrom(
                co_await client->from(tables::Communities)
                    .select(u"description, share_link, settings, owner_id, is_public, is_verified, "
                            "in_community_monetization_enabled"_s)
                    .eq(u"id"_s, communityId)
                    .maybeSingle()
                    .execute());
            // A failed read and a missing row both go back unchanged, and the lock is not asked
            // for in either case.
            if (!row.ok() || !row.value())
                co_return row;
            // The lock is told to members only, apart from the settings everyone reads; a
            // caller it is not told to sees the settings without it.
            const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                        {u"p_actor_id"_s, textOrNull(actorId)}};
            const auto lock = co_await client->rpc(u"community_lock_state"_s, arguments).execute();
            // A failed lock call does not fail the read: the row already fetched is returned as it
            // is, so callers cannot tell "not told" from "could not ask".
            if (!lock.ok() || !lock.value().data.isObject())
                co_return row;
            QVariantMap details = *row.value();
            const QVariant stored = details.value(u"settings"_s);
            // The column can hold text or null as well as an object. The lock's keys need a map to
            // go into, so anything but an object is replaced by an empty map here, in the returned
            // copy only.
            QVariantMap settings =
                stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
            // Inserting a whole map overwrites equal keys, so the procedure's lock values win over
            // the same keys in the stored settings, while the other settings stay.
            settings.insert(lock.value().data.toObject().toVariantMap());
            details.insert(u"settings"_s, settings);
            co_return std::optional<QVariantMap>(details);
        });
}

QCoro::Task<supabase::Result<QVariant>>
CommunitySettingsRepository::storedSettings(QString communityId) const
{
    const auto row =
        co_await singleRowWhere(tables::Communities, u"settings"_s, u"id"_s, communityId);
    if (!row.ok())
        co_return row.error();
    // A null value stands both for a missing row and for a row whose settings are null; only a
    // failed read is an error.
    co_return row.value() ? row.value()->value(u"settings"_s) : QVariant();
}

QCoro::Task<supabase::Result<QJsonValue>>
CommunitySettingsRepository::updateSettingsByProcedure(QString communityId, QVariantMap patch,
                                                       QString editorId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QJsonValue>> {
        const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                    {u"p_patch"_s, QJsonObject::fromVariantMap(patch)},
                                    {u"p_editor_id"_s, textOrNull(editorId)}};
        const auto answer =
            co_await client->rpc(u"community_update_settings"_s, arguments).execute();
        if (!answer)
            co_return answer.error();
        // The answer is passed on without checking its shape, so the caller has to test for an
        // object before reading from it.
        co_return answer.value().data;
    });
}

QCoro::Task<supabase::Result<int>> CommunitySettingsRepository::writeRow(QString communityId,
                                                                         QJsonObject change) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        // Selecting the id after the update makes the backend return the rows it touched, and
        // these are what is counted. An id that matches nothing gives 0 with no error.
        co_return rowCountOf(co_await client->from(tables::Communities)
                                 .update(change)
                                 .eq(u"id"_s, communityId)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<int>>
CommunitySettingsRepository::writeSettings(QString communityId, QVariantMap settings,
                                           QString updatedAt) const
{
    // This replaces the column as a whole, unlike the merging procedure: a key missing from
    // `settings` is gone from the row afterwards.
    const QJsonObject change{{u"settings"_s, QJsonObject::fromVariantMap(settings)},
                             {u"updated_at"_s, updatedAt}};
    co_return co_await writeRow(communityId, change);
}

QCoro::Task<supabase::Result<int>>
CommunitySettingsRepository::writeVisibility(QString communityId, bool isPublic,
                                             QString updatedAt) const
{
    const QJsonObject change{{u"is_public"_s, isPublic}, {u"updated_at"_s, updatedAt}};
    co_return co_await writeRow(communityId, change);
}

QCoro::Task<supabase::Result<int>>
CommunitySettingsRepository::writeDropsColumn(QString communityId, bool allowed) const
{
    // Only this one column changes; updated_at and the settings object keep their values, so
    // keeping the mirrored setting in step takes a separate write.
    const QJsonObject change{{u"members_can_send_drops"_s, allowed}};
    co_return co_await writeRow(communityId, change);
}

QCoro::Task<supabase::Result<void>> CommunitySettingsRepository::setLock(QString communityId,
                                                                         QString lockType,
                                                                         QString secret,
                                                                         QString editorId) const
{
    // Only the editor id goes through textOrNull(); an empty lock type or secret is sent as an
    // empty string, not as null.
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_lock_type"_s, lockType},
                                {u"p_secret"_s, secret},
                                {u"p_editor_id"_s, textOrNull(editorId)}};
    co_return co_await callProcedure(u"community_set_lock"_s, arguments);
}

QCoro::Task<supabase::Result<void>> CommunitySettingsRepository::removeLock(QString communityId,
                                                                            QString editorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_editor_id"_s, textOrNull(editorId)}};
    co_return co_await callProcedure(u"community_remove_lock"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
CommunitySettingsRepository::setMonetization(QString communityId, bool enabled,
                                             QString editorId) const
{
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_enabled"_s, enabled},
                                {u"p_editor_id"_s, textOrNull(editorId)}};
    co_return co_await callProcedure(u"community_set_monetization"_s, arguments);
}

} // namespace korvantis
