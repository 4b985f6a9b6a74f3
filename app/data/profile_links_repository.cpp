#include "data/profile_links_repository.h"

#include "data/keyed_insert.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QString LinksTable = u"profile_links"_s;

supabase::Result<void> changedOne(const supabase::Result<QVariantList>& rows)
{
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty())
        return supabase::Error::make(supabase::ErrorKind::Unauthorized,
                                     u"The link could not be changed"_s);
    return {};
}

const QStringList LinkOwnerColumns{u"user_id"_s};

} // namespace

const QString ProfileLinksRepository::Columns = u"id,title,url,sort_order"_s;

QCoro::Task<supabase::Result<QVariantList>> ProfileLinksRepository::links(QString profileId) const
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            co_return rowsFrom(
                co_await client->from(LinksTable)
                    .select(Columns)
                    .eq(u"user_id"_s, profileId)
                    .order(u"sort_order"_s, supabase::Order::Descending, supabase::Nulls::Last)
                    .limit(LinkLimit)
                    .execute());
        });
}

QCoro::Task<supabase::Result<void>>
ProfileLinksRepository::addLink(QString profileId, QString title, QString url, int sortOrder) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject row;
        row.insert(u"user_id"_s, profileId);
        row.insert(u"title"_s, title);
        row.insert(u"url"_s, url);
        row.insert(u"sort_order"_s, sortOrder);
        co_return doneFrom(co_await insertUnderId(client, LinksTable, row.toVariantMap(), QString(),
                                                  LinkOwnerColumns));
    });
}

QCoro::Task<supabase::Result<void>> ProfileLinksRepository::updateLink(QString id, QString title,
                                                                       QString url) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject values;
        values.insert(u"title"_s, title);
        values.insert(u"url"_s, url);
        co_return changedOne(rowsFrom(co_await client->from(LinksTable)
                                          .update(values)
                                          .eq(u"id"_s, id)
                                          .select(u"id"_s)
                                          .execute()));
    });
}

QCoro::Task<supabase::Result<void>> ProfileLinksRepository::removeLink(QString id) const
{
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        co_return changedOne(rowsFrom(
            co_await client->from(LinksTable).remove().eq(u"id"_s, id).select(u"id"_s).execute()));
    });
}

} // namespace korvantis
