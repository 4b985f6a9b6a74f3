/*
 * Reads and changes the rows shown in the inbox and supplies the names for its realtime
 * subscription. The reads go either to a table query through the client or to the shared profile
 * store, and each returns a result that keeps a failure apart from an empty list. The writes ask
 * the backend to return the ids of the rows they touched, and a common helper turns an empty list
 * into an error. All calls fetch the client from the stored services context and stop with an
 * error, or an empty id, when there is none.
 */
#include "data/inbox_repository.h"

#include "data/backend_results.h"
#include "data/profile_store.h"
#include "features/inbox/inbox_rules.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Wraps each name in a QVariant for the in filter, keeping order and duplicates. An empty list
// stays empty.
QVariantList listOf(const QStringList& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString& value : values)
        list.append(value);
    return list;
}

// A write that returns its rows: none means nothing was changed.
supabase::Result<void> changedSomething(const supabase::Result<QVariantList>& rows)
{
    // The backend's own error is passed on first, since value() is meant for a successful result.
    // An update or delete that matches nothing is no failure to the backend, so the empty list is
    // the only sign of it.
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty())
        return supabase::Error::make(supabase::ErrorKind::NotFound, u"no row was changed"_s);
    return {};
}

// The table name comes from the caller as text, so setRead and remove use this list of two to keep
// other tables out of their writes.
bool isInboxTable(const QString& table)
{
    return table == inbox::NotifierSource || table == inbox::NotificationsSource;
}

} // namespace

// The user id is part of the name, so each user gets a separate channel: "u1" gives
// "inbox_realtime_u1".
QString InboxRepository::channelName(const QString& userId)
{
    return u"inbox_realtime_"_s + userId;
}

// The two tables name the recipient differently, creator_id in one and receiver_id in the other,
// matching the filters in notifierRows and notificationRows. For user "u1" the first filter is
// "creator_id=eq.u1". Only inserts are bound, so updates and deletes do not arrive through these
// bindings.
QList<supabase::PostgresChangesFilter> InboxRepository::bindings(const QString& userId)
{
    return {
        {u"INSERT"_s, u"public"_s, inbox::NotifierSource, u"creator_id=eq."_s + userId},
        {u"INSERT"_s, u"public"_s, inbox::NotificationsSource, u"receiver_id=eq."_s + userId},
    };
}

QString InboxRepository::authUserId() const
{
    supabase::Client* client = m_services.backend();
    if (!client)
        return {};
    const auto user = client->auth().currentUser();
    return user ? user->id : QString();
}

QCoro::Task<supabase::Result<std::optional<QString>>> InboxRepository::username(QString userId)
{
    QPointer<ProfileStore> store = ProfileStore::of(m_services.backend());
    if (!store)
        co_return noBackendError();
    // Three outcomes are kept apart below: a failed read returns its error, an absent row or
    // username returns an empty optional, and otherwise the text is returned.
    const auto row = co_await store->profile(userId);
    if (!row.ok())
        co_return row.error();
    if (!row.value() || isMissing(row.value()->value(u"username"_s)))
        co_return std::optional<QString>();
    co_return std::optional<QString>(textOf(*row.value(), u"username"_s));
}

QCoro::Task<supabase::Result<QVariantList>> InboxRepository::notifierRows(QString userId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // The descending order has to accompany the limit, because it decides which rows survive the
    // cut: the newest ones. The limit applies to this table alone, so together with
    // notificationRows up to 200 rows can come back.
    co_return rowsFrom(co_await client->from(inbox::NotifierSource)
                           .select(u"*"_s)
                           .eq(u"creator_id"_s, userId)
                           .order(u"created_at"_s, supabase::Order::Descending)
                           .limit(NotificationLimit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> InboxRepository::notificationRows(QString userId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // The same query shape as notifierRows, but the recipient column here is receiver_id.
    co_return rowsFrom(co_await client->from(inbox::NotificationsSource)
                           .select(u"*"_s)
                           .eq(u"receiver_id"_s, userId)
                           .order(u"created_at"_s, supabase::Order::Descending)
                           .limit(NotificationLimit)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> InboxRepository::pendingFollowRequests(QString userId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // No limit is set, unlike in the two notification reads. Accepted requests drop out because
    // their status is no longer "pending".
    co_return rowsFrom(co_await client->from(u"followers"_s)
                           .select(u"id, follower_id, created_at"_s)
                           .eq(u"following_id"_s, userId)
                           .eq(u"status"_s, u"pending"_s)
                           .order(u"created_at"_s, supabase::Order::Descending)
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> InboxRepository::profilesById(QStringList ids)
{
    QPointer<ProfileStore> store = ProfileStore::of(m_services.backend());
    if (!store)
        co_return noBackendError();
    // The store's answer is returned unchanged, including its error. Awaiting it here keeps ids
    // alive in this frame until the lookup ends.
    co_return co_await store->profiles(ids);
}

QCoro::Task<supabase::Result<QVariantList>>
InboxRepository::profilesByUsername(QStringList usernames)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // The id column is not selected, so callers have to match the rows back by username. Names
    // without a profile are simply absent from the answer.
    co_return rowsFrom(co_await client->from(u"profiles"_s)
                           .select(u"username,avatar_url,profile_url"_s)
                           .in(u"username"_s, listOf(usernames))
                           .execute());
}

QCoro::Task<supabase::Result<QVariantList>> InboxRepository::communitiesByName(QStringList names)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Rows are matched back by name, as with profilesByUsername; if several communities share a
    // name, each of them is returned.
    co_return rowsFrom(co_await client->from(u"communities"_s)
                           .select(u"name,avatar_url"_s)
                           .in(u"name"_s, listOf(names))
                           .execute());
}

QCoro::Task<supabase::Result<void>> InboxRepository::setRead(QString table, QString id)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // The check runs before any request is built, so a wrong table name costs no round trip. It
    // comes after the client check, so without a backend that error is the one reported.
    if (!isInboxTable(table))
        co_return supabase::Error::make(supabase::ErrorKind::Validation,
                                        u"not an inbox table: "_s + table);
    QJsonObject values;
    values.insert(u"is_read"_s, true);
    // The select after the update makes the backend return the changed rows; without it there
    // would be nothing for changedSomething to count. Marking a row that is already read still
    // matches it and succeeds.
    co_return changedSomething(rowsFrom(
        co_await client->from(table).update(values).eq(u"id"_s, id).select(u"id"_s).execute()));
}

// Works on the notifications table only, so it takes no table name. The time is stored as passed
// in, so the caller has to supply text the column accepts.
QCoro::Task<supabase::Result<void>> InboxRepository::setReadAt(QString id, QString isoTime)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject values;
    values.insert(u"read_at"_s, isoTime);
    co_return changedSomething(rowsFrom(co_await client->from(inbox::NotificationsSource)
                                            .update(values)
                                            .eq(u"id"_s, id)
                                            .select(u"id"_s)
                                            .execute()));
}

QCoro::Task<supabase::Result<void>> InboxRepository::remove(QString table, QString id)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    if (!isInboxTable(table))
        co_return supabase::Error::make(supabase::ErrorKind::Validation,
                                        u"not an inbox table: "_s + table);
    // The deleted row's id is returned by the delete itself. Removing the same row a second time
    // matches nothing and gives the NotFound error.
    co_return changedSomething(
        rowsFrom(co_await client->from(table).remove().eq(u"id"_s, id).select(u"id"_s).execute()));
}

QCoro::Task<supabase::Result<void>> InboxRepository::acceptFollowRequest(QString id)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject values;
    values.insert(u"status"_s, u"accepted"_s);
    // The row is found by its id alone, whatever its present status, so accepting a request twice
    // succeeds both times. Once accepted, it no longer appears in pendingFollowRequests.
    co_return changedSomething(rowsFrom(co_await client->from(u"followers"_s)
                                            .update(values)
                                            .eq(u"id"_s, id)
                                            .select(u"id"_s)
                                            .execute()));
}

QCoro::Task<supabase::Result<void>> InboxRepository::removeFollowRequest(QString id)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // Deletes the follower row outright instead of giving it another status. As the filter does
    // not look at the status, an id that has already been accepted is deleted too.
    co_return changedSomething(rowsFrom(
        co_await client->from(u"followers"_s).remove().eq(u"id"_s, id).select(u"id"_s).execute()));
}

} // namespace korvantis
