/*
 * Keeps follow relations in one table, where a row joins a follower to the account followed and
 * carries a status. The list and the count look at accepted rows from either side of the relation,
 * chosen by a flag, while the status lookup, the insert and the removal address one exact pair.
 * Queries run through onBackend and failures come back in the Result, except in viewerId, which
 * falls back to another id. Storing a relation and announcing it are separate calls, so follow
 * sends no push by itself.
 */
#include "data/follow_repository.h"

#include "data/keyed_insert.h"
#include "data/profile_repository.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString FollowersTable = u"followers"_s;
const QString FollowerColumn = u"follower_id"_s;
const QString FollowingColumn = u"following_id"_s;

// Built from the two constants above, which must stay defined before it: constants in one file are
// initialised in order, and a list placed earlier would copy empty strings.
const QStringList FollowKey{FollowerColumn, FollowingColumn};
// A row under the key with another status is an earlier follow, not this one.
const QStringList FollowOwnerColumns{u"status"_s};

} // namespace

QCoro::Task<QString> FollowRepository::viewerId() const
{
    const QString uid = sessionUserId();
    if (uid.isEmpty())
        co_return QString();
    // The temporary repository lives until the whole co_await expression ends, so it outlasts the
    // suspended lookup.
    const auto profileId = co_await ProfileRepository(services()).profileIdFor(uid);
    // A failed lookup and an empty profile id are treated alike, so a signed-in caller gets a
    // non-empty id either way and cannot tell which kind it is.
    co_return profileId.ok() && !profileId.value().isEmpty() ? profileId.value() : uid;
}

QCoro::Task<supabase::Result<QStringList>> FollowRepository::acceptedIds(QString subjectId,
                                                                         bool following) const
{
    // The subject is matched in one column and the other is returned. With rows A to B and A to C,
    // asking for A with `following` set filters follower_id by A and lists B and C; asking for B
    // without it filters following_id by B and lists A.
    const QString filtered = following ? FollowerColumn : FollowingColumn;
    const QString listed = following ? FollowingColumn : FollowerColumn;
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<QStringList>> {
        const auto rows = rowsFrom(co_await client->from(FollowersTable)
                                       .select(listed)
                                       .eq(filtered, subjectId)
                                       .eq(u"status"_s, u"accepted"_s)
                                       .execute());
        if (!rows)
            co_return rows.error();
        QStringList ids;
        for (const QVariant& row : rows.value()) {
            const QString id = textOf(row.toMap(), listed);
            if (!id.isEmpty())
                ids.append(id);
        }
        co_return ids;
    });
}

QCoro::Task<supabase::Result<int>> FollowRepository::acceptedCount(QString subjectId,
                                                                   bool following) const
{
    // Picks the side as acceptedIds does. The two can differ for the same subject, since
    // acceptedIds drops rows with an empty id and this count does not look at them.
    const QString filtered = following ? FollowerColumn : FollowingColumn;
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<int>> {
        co_return rowCountOf(co_await client->from(FollowersTable)
                                 .select(u"id"_s)
                                 .eq(filtered, subjectId)
                                 .eq(u"status"_s, u"accepted"_s)
                                 .execute());
    });
}

QCoro::Task<supabase::Result<std::optional<QString>>>
FollowRepository::status(QString followerId, QString followingId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<std::optional<QString>>> {
            const auto row = singleRowFrom(co_await client->from(FollowersTable)
                                               .select(u"status"_s)
                                               .eq(FollowerColumn, followerId)
                                               .eq(FollowingColumn, followingId)
                                               .maybeSingle()
                                               .execute());
            if (!row)
                co_return row.error();
            // Three outcomes stay apart: an error, none for a pair without a row, and a string for
            // an existing row, which may be empty.
            if (!row.value())
                co_return std::optional<QString>();
            co_return std::optional<QString>(textOf(*row.value(), u"status"_s));
        });
}

QCoro::Task<supabase::Result<void>>
FollowRepository::follow(QString followerId, QString followingId, QString status) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject row;
        row.insert(FollowerColumn, followerId);
        row.insert(FollowingColumn, followingId);
        row.insert(u"status"_s, status);
        // The follower and followed ids together form the key, and the status is what tells a
        // repeat of this insert from a relation that was there before.
        co_return co_await insertUniqueByKey(client, FollowersTable, row.toVariantMap(), FollowKey,
                                             FollowOwnerColumns);
    });
}

QCoro::Task<supabase::Result<void>> FollowRepository::unfollow(QString followerId,
                                                               QString followingId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        // Both filters are needed: with only the follower's, the delete would match each relation
        // that account has to others. Direction matters too, so the reverse follow stays in place.
        co_return doneFrom(co_await client->from(FollowersTable)
                               .remove()
                               .eq(FollowerColumn, followerId)
                               .eq(FollowingColumn, followingId)
                               .execute());
    });
}

QCoro::Task<supabase::Result<void>> FollowRepository::notify(QString type, QString toUserId,
                                                             QString fromUserId) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject body;
        body.insert(u"type"_s, type);
        body.insert(u"toUserId"_s, toUserId);
        body.insert(u"fromUserId"_s, fromUserId);
        // The reference is the followed account again, the same id as toUserId, not the id of a
        // follow row.
        body.insert(u"referenceId"_s, toUserId);
        co_return doneFrom(co_await client->functions().invoke(u"push-notification"_s, body));
    });
}

} // namespace korvantis
