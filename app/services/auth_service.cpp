/*
 * Keeps an installation id in secure storage and passes it to the backend procedures for launcher
 * accounts and sign-in requests. These methods first await getInstallationId(), which reads the
 * stored id or creates one behind a gate shared by all callers. Failures to get the id are
 * returned as errors, while failures of the remote calls are only logged. Signing out ends the
 * session and then removes the id.
 */
#include "auth_service.h"

#include "platform/secure_store.h"
#include "platform/uuid.h"
#include "services/services_context.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Serialises getInstallationId so that concurrent first calls make exactly one id: a caller
// waits while another one holds the gate.
class InstallationIdGate : public QObject
{
    Q_OBJECT
public:
    bool busy = false;
Q_SIGNALS:
    void released();
};

// A single gate for the process, created on first use, so callers in different places wait for
// each other.
InstallationIdGate& installationIdGate()
{
    static InstallationIdGate gate;
    return gate;
}

// Holds the gate for a scope; releasing also happens when the coroutine frame is destroyed.
class GateHold
{
public:
    GateHold() { installationIdGate().busy = true; }
    ~GateHold()
    {
        // Freed before the signal is sent, because waiters resumed by released() test busy again
        // straight away.
        installationIdGate().busy = false;
        Q_EMIT installationIdGate().released();
    }
    // A copy would free the gate a second time, possibly while another caller holds it.
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;
};

supabase::Error storeError(const QString& message)
{
    return supabase::Error::make(supabase::ErrorKind::Server,
                                 u"Secure storage failed: "_s + message, 0, u"secure_store"_s);
}

supabase::Error noClientError()
{
    return supabase::Error::make(supabase::ErrorKind::Network, u"No backend client"_s);
}

supabase::Client* backend()
{
    return ServicesContext::ofApplication().backend();
}

void logFailure(const QString& prefix, const supabase::Error& error)
{
    qCWarning(lcBackend).noquote() << prefix + error.toString();
}

// Calls a procedure whose result is not read; a failure is logged with the prefix and swallowed.
QCoro::Task<void> callAndSwallow(QString function, QJsonObject params, QString prefix)
{
    supabase::Client* client = backend();
    if (!client) {
        logFailure(prefix, noClientError());
        co_return;
    }
    const auto result = co_await client->rpc(function, params).execute();
    if (!result.ok())
        logFailure(prefix, result.error());
}

} // namespace

// Returns the stored id, or makes and stores one on first use.
QCoro::Task<supabase::Result<QString>> AuthService::getInstallationId()
{
    // Asked again after each wait: the store goes with the application.
    const ServicesContext services = ServicesContext::ofApplication();
    if (!services.secureStore())
        co_return storeError(u"no application"_s);

    InstallationIdGate& gate = installationIdGate();
    // A loop, since one release can wake several waiters. If B and C wait for A, B takes the gate
    // first and C finds it busy again and goes on waiting.
    while (gate.busy)
        co_await qCoro(&gate, &InstallationIdGate::released);
    // No wait lies between the last test of busy and this line, so another coroutine on the same
    // thread cannot slip in. The hold lasts through reading and writing, and ends on each return
    // below.
    const GateHold hold;

    if (!services.secureStore())
        co_return storeError(u"no application"_s);
    const SecureStore::Reply stored =
        co_await services.secureStore()->get(QString::fromLatin1(InstallationIdKey));
    if (!services.secureStore())
        co_return storeError(u"no application"_s);
    if (!stored.ok)
        co_return storeError(stored.error);
    // An empty stored value counts as missing and is replaced by a new id.
    if (stored.value && !stored.value->isEmpty())
        co_return *stored.value;

    const QString id = makeUuidV4();
    // The id is returned only once the store has accepted it; a failed write gives an error, not
    // an id that the next call would fail to find.
    const SecureStore::Reply written =
        co_await services.secureStore()->set(QString::fromLatin1(InstallationIdKey), id);
    if (!services.secureStore())
        co_return storeError(u"no application"_s);
    if (!written.ok)
        co_return storeError(written.error);
    co_return id;
}

QCoro::Task<QString> AuthService::getDeviceName()
{
    co_return u"Unknown Device"_s;
}

// An error result means that the installation id could not be obtained. A missing backend, a
// failed call or unusable data gives an empty list instead, so callers cannot tell these from
// having no accounts.
QCoro::Task<supabase::Result<QVariantList>> AuthService::checkLauncherAccounts()
{
    const QString prefix = u"RPC Error checking launcher accounts: "_s;
    const auto installationId = co_await getInstallationId();
    if (!installationId.ok())
        co_return installationId.error();

    // Looked up after the wait, as the application and its client may have gone in the meantime.
    supabase::Client* client = backend();
    if (!client) {
        logFailure(prefix, noClientError());
        co_return QVariantList{};
    }
    // Built outside the co_await: GCC 12 cannot keep an initializer list across a suspension.
    QJsonObject params;
    params.insert(u"p_installation_id"_s, installationId.value());
    const auto result = co_await client->rpc(u"check_launcher_accounts"_s, params).execute();
    if (!result.ok()) {
        logFailure(prefix, result.error());
        co_return QVariantList{};
    }
    // Anything but an array is treated as no accounts, without a log entry; a malformed row inside
    // an array is logged below.
    if (!result.value().data.isArray())
        co_return QVariantList{};
    std::optional<QVariantList> accounts = rowsOf(result.value().data);
    if (!accounts) {
        logFailure(prefix, supabase::Error::make(supabase::ErrorKind::Server,
                                                 u"an account row is not an object"_s));
        co_return QVariantList{};
    }
    co_return std::move(*accounts);
}

// Success means only that an installation id was available and the call was attempted. A rejected
// request shows up in the log, not in the result.
QCoro::Task<supabase::Result<void>> AuthService::createAuthRequest(QString nonce)
{
    const auto installationId = co_await getInstallationId();
    if (!installationId.ok())
        co_return installationId.error();
    const QString deviceName = co_await getDeviceName();
    QJsonObject params;
    params.insert(u"p_installation_id"_s, installationId.value());
    params.insert(u"p_nonce"_s, nonce);
    params.insert(u"p_device_name"_s, deviceName);
    co_await callAndSwallow(u"create_launcher_auth_request"_s, params,
                            u"RPC Error creating auth request: "_s);
    co_return supabase::Result<void>();
}

// Both ids are plain strings, so the compiler cannot catch a swap: the auth user id comes first
// and the profile id second. The result has the same limited meaning as in createAuthRequest().
QCoro::Task<supabase::Result<void>> AuthService::registerGoogleAccount(QString authUserId,
                                                                       QString profileId)
{
    const auto installationId = co_await getInstallationId();
    if (!installationId.ok())
        co_return installationId.error();
    const QString deviceName = co_await getDeviceName();
    QJsonObject params;
    params.insert(u"p_installation_id"_s, installationId.value());
    params.insert(u"p_profile_id"_s, profileId);
    params.insert(u"p_auth_user_id"_s, authUserId);
    params.insert(u"p_device_name"_s, deviceName);
    co_await callAndSwallow(u"register_google_launcher_account"_s, params,
                            u"RPC Error registering Google account: "_s);
    co_return supabase::Result<void>();
}

QCoro::Task<supabase::Result<void>> AuthService::signOutLauncher()
{
    const ServicesContext services = ServicesContext::ofApplication();
    supabase::Client* client = services.backend();
    if (!client)
        co_return noClientError();
    // The session ends first; if that fails, the installation id stays in place and the error is
    // returned.
    const auto signedOut = co_await client->auth().signOut();
    if (!signedOut.ok())
        co_return signedOut.error();
    if (!services.secureStore())
        co_return storeError(u"no application"_s);
    // With the id gone, the next getInstallationId() creates a new one, so the backend sees this
    // launcher as a different installation.
    const SecureStore::Reply removed =
        co_await services.secureStore()->remove(QString::fromLatin1(InstallationIdKey));
    if (!removed.ok)
        co_return storeError(removed.error);
    co_return supabase::Result<void>();
}

} // namespace korvantis

#include "auth_service.moc"
