#include "data/thread_repository.h"

#include "data/keyed_insert.h"
#include "data/message_tables.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString ThreadsTable = u"message_threads"_s;

const QStringList CommentOwnerColumns{u"message_id"_s, u"sender_id"_s};

} // namespace

QCoro::Task<supabase::Result<QVariantList>> ThreadRepository::threadComments(QString messageId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(co_await client->from(ThreadsTable)
                                   .select(u"*, profiles:sender_id(username, avatar_url)"_s)
                                   .eq(u"message_id"_s, messageId)
                                   .order(u"created_at"_s, supabase::Order::Ascending)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<void>> ThreadRepository::insertThreadComment(QJsonObject row)
{
    co_return doneFrom(co_await insertUnderId(backend(), ThreadsTable, row.toVariantMap(),
                                              QString(), CommentOwnerColumns));
}

QCoro::Task<supabase::Result<QVariantList>> ThreadRepository::markThread(QString messageId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            const QJsonObject mark{{u"has_thread"_s, true}};
            co_return rowsFrom(co_await client->from(tables::Messages)
                                   .update(mark)
                                   .eq(u"id"_s, messageId)
                                   .select(u"id"_s)
                                   .execute());
        });
}

} // namespace korvantis
