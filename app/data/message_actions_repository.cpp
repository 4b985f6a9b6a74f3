/*
 * Carries out single message actions as coroutines on the client that the services context hands
 * out; without a client they end in noBackendError. Hiding a message takes up to three steps:
 * hideForUser calls the backend procedure, a missing procedure leads to hideByReadAndWrite, and
 * that ends in updateMessage, whose answer becomes the result. No state changes here between
 * calls, so the actions need no set order.
 */
#include "data/message_actions_repository.h"

#include "data/backend_results.h"
#include "data/profile_store.h"
#include "features/chat/message_action_rules.h"

#include <QJsonArray>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

const QString MessagesTable = u"community_messages"_s;

// An older backend without the procedure.
bool isMissingProcedure(const supabase::Error& error)
{
    // PGRST202 is PostgREST finding no such function in its schema cache, 42883 is PostgreSQL's
    // undefined function; either layer may be the one that answers.
    return error.code == u"PGRST202"_s || error.code == u"42883"_s;
}

} // namespace

const QString MessageActionsRepository::HideProcedure = u"hide_community_message_for_me"_s;

QCoro::Task<supabase::Result<bool>> MessageActionsRepository::updateMessage(QString messageId,
                                                                            QJsonObject update)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // An update whose filter matches nothing is still a success for the backend, so the ids of the
    // changed rows are asked back: one id gives true, an empty list gives false.
    const auto rows = rowsFrom(co_await client->from(MessagesTable)
                                   .update(update)
                                   .eq(u"id"_s, messageId)
                                   .select(u"id"_s)
                                   .execute());
    if (!rows.ok())
        co_return rows.error();
    co_return !rows.value().isEmpty();
}

QCoro::Task<supabase::Result<void>> MessageActionsRepository::updateDrop(QString dropId,
                                                                         QJsonObject update)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(
        co_await client->from(u"moments"_s).update(update).eq(u"id"_s, dropId).execute());
}

QCoro::Task<supabase::Result<bool>> MessageActionsRepository::hideForUser(QString messageId,
                                                                          QString userId)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    QJsonObject arguments;
    // PostgREST finds a function by its argument names as well, so a renamed key here would also
    // look like a missing procedure.
    arguments.insert(u"p_message_id"_s, messageId);
    arguments.insert(u"p_user_id"_s, userId);
    const auto answer = co_await client->rpc(HideProcedure, arguments).execute();
    if (answer.ok())
        co_return answer.value().data.toBool(false);
    // Only a missing procedure leads to the fallback; a refusal or a network failure goes to the
    // caller as it is.
    if (!isMissingProcedure(answer.error()))
        co_return answer.error();
    co_return co_await hideByReadAndWrite(messageId, userId);
}

QCoro::Task<supabase::Result<bool>> MessageActionsRepository::hideByReadAndWrite(QString messageId,
                                                                                 QString userId)
{
    const auto stored = co_await singleRowWhere(m_services.backend(), MessagesTable,
                                                u"deleted_for_user_ids"_s, u"id"_s, messageId);
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return false;
    QJsonObject update;
    // The column is replaced whole, which is why the stored list is read first: ["a"] with user
    // "b" is written back as ["a", "b"].
    update.insert(u"deleted_for_user_ids"_s,
                  QJsonArray::fromVariantList(
                      hiddenForWith(stored.value()->value(u"deleted_for_user_ids"_s), userId)));
    co_return co_await updateMessage(messageId, update);
}

QCoro::Task<supabase::Result<void>> MessageActionsRepository::saveMessage(QJsonObject row)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    // A second save by the same user of the same message updates the existing row; the conflict
    // target needs a unique constraint over both columns.
    co_return doneFrom(co_await client->from(u"saved_community_resources"_s)
                           .upsert(row, u"user_id, message_id"_s)
                           .execute());
}

QCoro::Task<supabase::Result<QVariant>>
MessageActionsRepository::profileCreatedAt(QString profileId)
{
    QPointer<ProfileStore> store = ProfileStore::of(m_services.backend());
    if (!store)
        co_return noBackendError();
    const auto profile = co_await store->profile(profileId);
    if (!profile.ok())
        co_return profile.error();
    co_return profile.value() ? profile.value()->value(u"created_at"_s) : QVariant();
}

QCoro::Task<supabase::Result<void>> MessageActionsRepository::insertReport(QJsonObject row)
{
    supabase::Client* client = m_services.backend();
    if (!client)
        co_return noBackendError();
    co_return doneFrom(co_await client->from(u"user_reports"_s).insert(row).execute());
}

} // namespace korvantis::chat
