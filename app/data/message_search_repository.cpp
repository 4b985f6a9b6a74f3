/*
 * Queries one community's messages for two lists outside the chat timeline: text search hits and
 * shared content. Both methods read the same table, drop deleted rows and ask for the newest
 * first, so the row limit cuts off the oldest matches. They only read, and the rows or the error
 * go back to the caller through rowsFrom.
 */
#include "data/message_search_repository.h"

#include "data/like_pattern.h"
#include "data/message_tables.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

const QString MessageSearchRepository::SearchColumns = u"id, message_text, sender_id, created_at"_s;
const QString MessageSearchRepository::SharedContentColumns =
    u"id, community_id, message_text, message_type, media_url, file_url, attachment_type, "
    "attachment_metadata, created_at, sender_id"_s;

QCoro::Task<supabase::Result<QVariantList>>
MessageSearchRepository::searchMessages(QString communityId, QString text)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // The flags and the text are matched before the limit, so deleted and system rows
            // never use up any of the 40 places.
            co_return rowsFrom(co_await client->from(tables::Messages)
                                   .select(SearchColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"is_deleted"_s, false)
                                   .eq(u"is_system_event"_s, false)
                                   .ilike(u"message_text"_s, likeContains(text))
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(SearchLimit)
                                   .execute());
        });
}

QCoro::Task<supabase::Result<QVariantList>>
MessageSearchRepository::sharedContentRows(QString communityId)
{
    co_return co_await onBackend(
        [&](Backend client) -> QCoro::Task<supabase::Result<QVariantList>> {
            // Unlike the search, this keeps system rows and does not filter by message type. The
            // limit therefore counts messages, not attachments: 250 plain texts would fill the
            // whole answer.
            co_return rowsFrom(co_await client->from(tables::Messages)
                                   .select(SharedContentColumns)
                                   .eq(u"community_id"_s, communityId)
                                   .eq(u"is_deleted"_s, false)
                                   .order(u"created_at"_s, supabase::Order::Descending)
                                   .limit(SharedContentLimit)
                                   .execute());
        });
}

} // namespace korvantis
