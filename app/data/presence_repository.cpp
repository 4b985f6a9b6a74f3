#include "data/presence_repository.h"

#include "data/backend_results.h"

#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

QCoro::Task<supabase::Result<void>> PresenceRepository::upsert(QJsonObject row) const
{
    QPointer<supabase::Client> client = m_client;
    if (!client)
        co_return noBackendError();
    co_return doneFrom(
        co_await client->from(u"user_presence"_s).upsert(row, u"user_id"_s).execute());
}

} // namespace korvantis
