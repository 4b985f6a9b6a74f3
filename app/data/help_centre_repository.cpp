/*
 * Turns a filled-in help request into one table row and supplies the e-mail address of the current
 * session. The submit coroutine builds the row inside a callback that onBackend runs with a
 * client, then passes it to insertUnderId and reduces the answer to success or an error. The
 * session lookup is synchronous and gives an empty string when there is no client or no session.
 */
#include "data/help_centre_repository.h"

#include "data/keyed_insert.h"

#include <QJsonObject>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

const QStringList RequestOwnerColumns{u"user_id"_s};

} // namespace

QString HelpCentreRepository::sessionEmail() const
{
    supabase::Client* client = backend();
    if (!client)
        return QString();
    const std::optional<supabase::Session> session = client->auth().currentSession();
    return session ? session->user.email : QString();
}

QCoro::Task<supabase::Result<void>> HelpCentreRepository::submit(HelpRequest request) const
{
    // Capturing by reference works because request lives in this coroutine's frame, which stays
    // suspended until the callback's task has finished.
    co_return co_await onBackend([&](Backend client) -> QCoro::Task<supabase::Result<void>> {
        QJsonObject metadata;
        // The email key is present in either case; a default QJsonValue is JSON null.
        metadata.insert(u"email"_s,
                        request.email.isEmpty() ? QJsonValue() : QJsonValue(request.email));
        metadata.insert(u"created_from"_s, u"Velto Help Centre"_s);
        QJsonObject row;
        row.insert(u"user_id"_s, request.userId);
        row.insert(u"category"_s, request.category);
        row.insert(u"subject"_s, request.subject);
        row.insert(u"problem_text"_s, request.problemText);
        row.insert(u"requested_backup"_s, request.requestedBackup);
        row.insert(u"status"_s, u"open"_s);
        row.insert(u"priority"_s, request.priority);
        row.insert(u"source"_s, u"app_settings"_s);
        row.insert(u"metadata"_s, metadata);
        co_return doneFrom(co_await insertUnderId(client, u"velto_help_centre_requests"_s,
                                                  row.toVariantMap(), QString(),
                                                  RequestOwnerColumns));
    });
}

} // namespace korvantis
