#pragma once

#include "data/backend_results.h"
#include "data/live_channel.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <supabase/client.h>
#include <type_traits>

namespace korvantis {

// What every repository shares: the account context it reads the backend client from (asked on
// each call, so a client made after the screen is still found) and the one place that answers
// noBackendError() when the program runs without a client.
class Repository
{
public:
    using Backend = QPointer<supabase::Client>;

    explicit Repository(ServicesContext services = {}) : m_services(std::move(services)) {}
    // A context of this client alone (tests, and callers holding only the client).
    explicit Repository(supabase::Client* client) : m_services(client) {}
    virtual ~Repository() = default;

    virtual bool hasBackend() const { return backend() != nullptr; }
    // The auth user id of the backend's session ("" without a client or a session).
    virtual QString sessionUserId() const;

protected:
    supabase::Client* backend() const { return m_services.backend(); }
    const ServicesContext& services() const { return m_services; }

    // Runs `call` with the backend client; without one the answer is noBackendError() and `call`
    // does not run. The client is a guarded pointer: a call that awaits more than once checks it
    // again before using it.
    template <typename Call> auto onBackend(Call call) const -> std::invoke_result_t<Call&, Backend>
    {
        Backend client = backend();
        if (!client)
            co_return noBackendError();
        co_return co_await call(client);
    }

    // The row of `table` whose column equals value; none when there is no such row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    singleRowWhere(QString table, QString columns, QString column, QString value) const;
    // Calls a procedure whose answer carries nothing the caller reads.
    QCoro::Task<supabase::Result<void>> callProcedure(QString name, QJsonObject arguments) const;
    // The realtime channel `name`, not joined yet; empty without a client.
    LiveChannel openChannel(const QString& name) const;

private:
    ServicesContext m_services;
};

} // namespace korvantis
