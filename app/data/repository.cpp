/*
 * Gives repositories their common backend calls. Row reads and procedure calls run through
 * onBackend and so report a missing client as an error, while the session id and the channel come
 * back empty instead.
 */
#include "data/repository.h"

#include "data/saved_account_lookup.h"

namespace korvantis {

QString Repository::sessionUserId() const
{
    // The qualified name is needed: a plain sessionUserId would find this member, which takes no
    // argument.
    return korvantis::sessionUserId(backend());
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
Repository::singleRowWhere(QString table, QString columns, QString column, QString value) const
{
    // Capturing by reference works because the parameters live in this coroutine's frame, which
    // waits until the call has finished.
    co_return co_await onBackend([&](Backend client)
                                     -> QCoro::Task<supabase::Result<std::optional<QVariantMap>>> {
        co_return singleRowFrom(
            co_await client->from(table).select(columns).eq(column, value).maybeSingle().execute());
    });
}

QCoro::Task<supabase::Result<void>> Repository::callProcedure(QString name,
                                                              QJsonObject arguments) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return doneFrom(co_await client->rpc(name, arguments).execute());
    });
}

LiveChannel Repository::openChannel(const QString& name) const
{
    supabase::Client* client = backend();
    if (!client)
        return {};
    return LiveChannel(client->realtime(), name);
}

} // namespace korvantis
