/*
 * Loads the inbox, listens for new rows in it and changes single rows by id. The reads filter by
 * the user's id, each table with its own column for it, and openInboxChannel() uses the same two
 * columns for its live filters. The writes take only a row id and ask for the changed ids back, so
 * that changedSomething() can turn an empty answer into an error. Where the caller names the
 * table, isInboxTable() checks the name before a request is built.
 */
#include "data/notification_repository.h"

#include "data/account_session.h"
#include "features/inbox/inbox_rules.h"
#include "utils/row_values.h"

#include <QJsonObject>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// A write that returns its rows: none means nothing was changed.
supabase::Result<void> changedSomething(const supabase::Result<QVariantList>& rows)
{
    // A failed request keeps its own error; NotFound is kept for requests that succeeded and
    // matched nothing.
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty())
        return supabase::Error::make(supabase::ErrorKind::NotFound, u"no row was changed"_s);
    return {};
}

// The table name comes from the caller and goes straight into the query, so this list keeps
// setRead() and remove() to the two inbox tables. A call with followers, for example, ends in a
// Validation error without a request.
bool isInboxTable(const QString& table)
{
    return table == inbox::NotifierSource || table == inbox::NotificationsSource;
}

} // namespace

// The id is part of the name, so two accounts do not share a channel: user 42 gets
// inbox_realtime_42.
QString NotificationRepository::channelName(const QString& userId)
{
    return u"inbox_realtime_"_s + userId;
}

LiveChannel NotificationRepository::openInboxChannel(
    const QString& userId, supabase::RealtimeChannel::ChangeCallback rowInserted) const
{
    LiveChannel channel = openChannel(channelName(userId));
    // Without a channel the empty value is handed back, so the caller has to test it before use.
    if (!channel)
        return channel;
    // The filter has the form column=eq.value, for example creator_id=eq.42, so inserts for other
    // users do not reach the callback.
    channel->onPostgresChanges(
        {u"INSERT"_s, u"public"_s, inbox::NotifierSource, u"creator_id=eq."_s + userId},
        rowInserted);
    // The callback is moved only at this last use. Moving it in the call above could leave this
    // registration with an empty one.
    channel->onPostgresChanges(
        {u"INSERT"_s, u"public"_s, inbox::NotificationsSource, u"receiver_id=eq."_s + userId},
        std::move(rowInserted));
    return channel;
}

// There are three outcomes: an error when there is no session or the profile read fails, an empty
// optional when there is no name, and otherwise the name.
QCoro::Task<supabase::Result<std::optional<QString>>>
NotificationRepository::username(QString userId)
{
    QPointer<AccountSession> session = AccountSession::of(backend());
    if (!session)
        co_return noBackendError();
    const auto row = co_await session->profile(userId);
    if (!row.ok())
        co_return row.error();
    // The row is tested first, since the second half dereferences it.
    if (!row.value() || isMissing(row.value()->value(u"username"_s)))
        co_return std::optional<QString>();
    co_return std::optional<QString>(textOf(*row.value(), u"username"_s));
}

// In this table creator_id holds the user being notified, as the live filter also assumes. Of 130
// rows the newest 100 are returned.
QCoro::Task<supabase::Result<QVariantList>> NotificationRepository::notifierRows(QString userId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(inbox::NotifierSource)
                                   .select(u"*"_s)
                                   .eq(u"creator_id"_s, userId)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(NotificationLimit)
                                   .execute());
        });
}

// The limit counts for this table alone, so together with notifierRows() the caller may hold up to
// 200 rows, not yet merged by time.
QCoro::Task<supabase::Result<QVariantList>> NotificationRepository::notificationRows(QString userId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(inbox::NotificationsSource)
                                   .select(u"*"_s)
                                   .eq(u"receiver_id"_s, userId)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(NotificationLimit)
                                   .execute());
        });
}

// The user is in following_id and the one asking in follower_id. The id of each row is what
// acceptFollowRequest() and removeFollowRequest() take. No limit is set.
QCoro::Task<supabase::Result<QVariantList>>
NotificationRepository::pendingFollowRequests(QString userId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(u"followers"_s)
                                   .select(u"id, follower_id, created_at"_s)
                                   .eq(u"following_id"_s, userId)
                                   .eq(u"status"_s, u"pending"_s)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<void>> NotificationRepository::setRead(QString table, QString id)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        if (!isInboxTable(table))
            co_return supabase::Error::make(supabase::ErrorKind::Validation,
                                            u"not an inbox table: "_s + table);
        QJsonObject values;
        values.insert(u"is_read"_s, true);
        // Selecting the id makes the backend return the rows it changed; without it, an update
        // that matched none would look like success. A row already read still matches, so marking
        // it twice is no error.
        co_return changedSomething(rowsFrom(
            co_await client->from(table).update(values).eq(u"id"_s, id).select(u"id"_s).execute()));
    });
}

// Takes no table, as the time is written only to the notifications table. It leaves is_read alone,
// and setRead() leaves read_at alone.
QCoro::Task<supabase::Result<void>> NotificationRepository::setReadAt(QString id, QString isoTime)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"read_at"_s, isoTime);
        co_return changedSomething(rowsFrom(co_await client->from(inbox::NotificationsSource)
                                                .update(values)
                                                .eq(u"id"_s, id)
                                                .select(u"id"_s)
                                                .execute()));
    });
}

// Removing the same row twice gives NotFound the second time, because the delete then returns no
// id.
QCoro::Task<supabase::Result<void>> NotificationRepository::remove(QString table, QString id)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        if (!isInboxTable(table))
            co_return supabase::Error::make(supabase::ErrorKind::Validation,
                                            u"not an inbox table: "_s + table);
        co_return changedSomething(rowsFrom(
            co_await client->from(table).remove().eq(u"id"_s, id).select(u"id"_s).execute()));
    });
}

// The row is matched by id only, not by its pending status, so accepting a request twice succeeds
// both times.
QCoro::Task<supabase::Result<void>> NotificationRepository::acceptFollowRequest(QString id)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"status"_s, u"accepted"_s);
        co_return changedSomething(rowsFrom(co_await client->from(u"followers"_s)
                                                .update(values)
                                                .eq(u"id"_s, id)
                                                .select(u"id"_s)
                                                .execute()));
    });
}

// Accepted follows stay in this same table, and the status is not checked: the id of an accepted
// row would end that follow.
QCoro::Task<supabase::Result<void>> NotificationRepository::removeFollowRequest(QString id)
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return changedSomething(rowsFrom(co_await client->from(u"followers"_s)
                                                .remove()
                                                .eq(u"id"_s, id)
                                                .select(u"id"_s)
                                                .execute()));
    });
}

} // namespace korvantis
