/*
 * Changes community members and files reports about communities. Role, mute, removal and nickname
 * changes go to backend procedures that also receive the id of the acting user, and they answer
 * only success or an error. writeMemberNickname instead updates the member table directly, and
 * reportCommunity inserts a row under its own id.
 */
#include "data/moderation_repository.h"

#include "data/community_tables.h"
#include "data/keyed_insert.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Goes to insertUnderId along with the report row. Both names are columns that reportCommunity
// fills, so keep them in step with that row.
const QStringList ReportOwnerColumns{u"reporter_id"_s, u"community_id"_s};

} // namespace

QCoro::Task<supabase::Result<void>> ModerationRepository::setMemberRole(QString communityId,
                                                                        QString userId,
                                                                        QString role,
                                                                        QString actorId) const
{
    // The backend matches procedure arguments by name, not by position. These keys must equal the
    // procedure's parameter names, or the call finds no matching procedure.
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_role"_s, role},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(u"community_set_member_role"_s, arguments);
}

QCoro::Task<supabase::Result<void>> ModerationRepository::setMemberMuted(QString communityId,
                                                                         QString userId, bool muted,
                                                                         QString actorId) const
{
    // One procedure serves both directions: p_muted true mutes the member and false lifts the
    // mute.
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_muted"_s, muted},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(u"community_set_member_muted"_s, arguments);
}

QCoro::Task<supabase::Result<void>>
ModerationRepository::removeMember(QString communityId, QString userId, QString actorId) const
{
    const QJsonObject arguments{
        {u"p_community_id"_s, communityId}, {u"p_user_id"_s, userId}, {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(u"community_remove_member"_s, arguments);
}

QCoro::Task<supabase::Result<void>> ModerationRepository::setMemberNickname(QString communityId,
                                                                            QString userId,
                                                                            QString nickname,
                                                                            QString actorId) const
{
    // Carries the acting user's id, which the direct write in writeMemberNickname has no place
    // for.
    const QJsonObject arguments{{u"p_community_id"_s, communityId},
                                {u"p_user_id"_s, userId},
                                {u"p_nickname"_s, nickname},
                                {u"p_actor_id"_s, actorId}};
    co_return co_await callProcedure(u"community_set_member_nickname"_s, arguments);
}

QCoro::Task<supabase::Result<int>> ModerationRepository::writeMemberNickname(QString communityId,
                                                                             QString userId,
                                                                             QString nickname) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        const QJsonObject values{{u"nickname"_s, nickname}};
        // An update that matches no row is not an error, so the count is what tells the caller
        // whether anything changed. Selecting the id makes the backend send back the rows it
        // updated, and rowCountOf counts them: 1 for a member with one row, 0 for a user who is
        // not in the community.
        co_return rowCountOf(co_await client->from(tables::Members)
                                 .update(values)
                                 .eq(u"community_id"_s, communityId)
                                 .eq(u"user_id"_s, userId)
                                 .select(u"id"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<void>>
ModerationRepository::reportCommunity(QString communityId, QString reporterId, QString reason) const
{
    // An empty reporter id is stored as null, not as empty text. The explicit QJsonValue gives
    // both branches of the choice a common type.
    const QJsonObject row{
        {u"community_id"_s, communityId},
        {u"reporter_id"_s, reporterId.isEmpty() ? QJsonValue(QJsonValue::Null) : reporterId},
        {u"reason"_s, reason}};
    // The caller learns only whether the insert worked, because doneFrom reduces the result to
    // success or an error.
    co_return doneFrom(co_await insertUnderId(backend(), tables::Reports, row.toVariantMap(),
                                              QString(), ReportOwnerColumns));
}

} // namespace korvantis
