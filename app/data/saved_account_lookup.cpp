/*
 * Finds the ids the viewer goes by, from the client's session, its AccountSession and the saved
 * accounts. A missing session or a failed lookup shows up as an empty or shorter answer, not as an
 * error.
 */
#include "saved_account_lookup.h"

#include "data/account_session.h"
#include "data/auth_repository.h"
#include "data/auth_service.h"
#include "utils/row_values.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;
#include <supabase/client.h>

namespace korvantis {

QCoro::Task<QString> firstSavedAccountId(ServicesContext services)
{
    const supabase::Result<QVariantList> accounts =
        co_await AuthService::checkLauncherAccounts(std::move(services));
    if (!accounts.ok() || accounts.value().isEmpty())
        co_return QString();
    co_return accounts.value()
        .first()
        .toMap()
        .value(QStringLiteral("profile_id"))
        .toString()
        .trimmed();
}

QString sessionUserId(supabase::Client* backend)
{
    if (!backend)
        return QString();
    const std::optional<supabase::Session> session = backend->auth().currentSession();
    return session ? session->user.id : QString();
}

bool lacksSession(supabase::Client* backend)
{
    // The client is tested first because sessionUserId() is empty for a null client too, which
    // must not count as lacking a session.
    return backend && sessionUserId(backend).isEmpty();
}

QString heldAccountId(supabase::Client* backend)
{
    const AccountSession* session = AccountSession::of(backend);
    return session ? session->heldProfileId() : QString();
}

QCoro::Task<QStringList> ownAccountIds(ServicesContext services, QString profileId,
                                       QString authUserId)
{
    QStringList ids;
    // Ids are trimmed and lowered before the comparison, so " AB1 " and "ab1" make one entry.
    const auto add = [&ids](const QVariant& value) {
        const QString id = textValue(value).trimmed().toLower();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    };
    // The given ids lead the list, whatever the read below returns.
    add(profileId);
    add(authUserId);
    const auto linked = co_await AuthRepository(services).accountsLinkedTo(profileId, authUserId);
    for (const QVariant& entry : linked.ok() ? linked.value() : QVariantList()) {
        const QVariantMap row = entry.toMap();
        // The emptiness test keeps an empty profileId from matching rows that have no profile_id.
        if (!profileId.isEmpty() && textOf(row, u"profile_id"_s) == profileId) {
            add(row.value(u"profile_id"_s));
            add(row.value(u"auth_user_id"_s));
            add(row.value(u"user_id"_s));
        }
        // A row that shares just the auth user adds its profile id alone. For p1 and u1, the row
        // (p2, u1) adds p2, while (p1, u2) adds u2 through the branch above.
        if (!authUserId.isEmpty() && textOf(row, u"auth_user_id"_s) == authUserId)
            add(row.value(u"profile_id"_s));
    }
    co_return ids;
}

} // namespace korvantis
