#include "saved_account_lookup.h"

#include "data/auth_service.h"

#include <QVariantMap>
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

} // namespace korvantis
