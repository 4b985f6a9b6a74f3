/*
 * Keeps an installation id in the secure store and uses it to list, request and bind accounts
 * through AuthRepository. Those three operations fetch the id first and stop if that fails; later
 * backend failures are logged and hidden from the caller. Id creation is serialised by one
 * process-wide gate. holdSessionOf swaps the client's session with one parked in the store, and
 * signOutLauncher clears the parked sessions and then the id, once the backend has accepted the
 * sign-out.
 */
#include "auth_service.h"

#include "data/account_session.h"
#include "data/auth_repository.h"
#include "data/backend_results.h"
#include "platform/secure_session_store.h"
#include "platform/secure_store.h"
#include "platform/uuid.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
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
    // An ordinary flag is enough for coroutines sharing one thread, as they switch only at a
    // co_await; it gives no protection between threads.
    bool busy = false;
Q_SIGNALS:
    // Declaring a signal in a .cpp file is what makes the auth_service.moc include at the end
    // necessary.
    void released();
};

// One gate for the whole process, built on first use, so callers with different contexts still
// wait for each other.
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
        // The flag must be cleared before the signal: a waiter may resume inside the emit and test
        // it at once. In the other order it would see the gate still held and wait for a signal
        // that had already gone by.
        installationIdGate().busy = false;
        Q_EMIT installationIdGate().released();
    }
    // A copy would open the gate a second time when destroyed, possibly while another caller holds
    // it.
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;
};

// The kind is Server, as for some backend errors, so the code "secure_store" is what tells a
// storage failure apart.
supabase::Error storeError(const QString& message)
{
    return supabase::Error::make(supabase::ErrorKind::Server,
                                 u"Secure storage failed: "_s + message, 0, u"secure_store"_s);
}

void logFailure(const QString& prefix, const supabase::Error& error)
{
    qCWarning(lcBackend).noquote() << prefix + error.toString();
}

} // namespace

QCoro::Task<supabase::Result<QString>> AuthService::getInstallationId(ServicesContext services)
{
    // Asked again after each wait: the application's store goes with the application.
    if (!services.secureStore())
        co_return storeError(u"no secure store"_s);

    InstallationIdGate& gate = installationIdGate();
    // A loop, because one signal can wake several waiters. If B and C both wait for A, B may take
    // the gate first; C then finds it busy again and goes back to waiting.
    while (gate.busy)
        co_await qCoro(&gate, &InstallationIdGate::released);
    // Nothing is awaited between the last test of busy and this line, so no other coroutine on the
    // thread can slip in. The hold lasts through the read and the write, and each early return
    // releases it.
    const GateHold hold;

    if (!services.secureStore())
        co_return storeError(u"no secure store"_s);
    const SecureStore::Reply stored =
        co_await services.secureStore()->get(QString::fromLatin1(InstallationIdKey));
    if (!services.secureStore())
        co_return storeError(u"no secure store"_s);
    if (!stored.ok)
        co_return storeError(stored.error);
    // A caller that waited at the gate normally leaves here with the id the first caller stored.
    if (stored.value && !stored.value->isEmpty())
        co_return *stored.value;

    const QString id = makeUuidV4();
    const SecureStore::Reply written =
        co_await services.secureStore()->set(QString::fromLatin1(InstallationIdKey), id);
    if (!services.secureStore())
        co_return storeError(u"no secure store"_s);
    // The new id is handed out only once it is stored; otherwise accounts could be bound to an id
    // that the next start would not know.
    if (!written.ok)
        co_return storeError(written.error);
    co_return id;
}

QCoro::Task<QString> AuthService::getDeviceName()
{
    co_return u"Unknown Device"_s;
}

QCoro::Task<supabase::Result<QVariantList>>
AuthService::checkLauncherAccounts(ServicesContext services, std::chrono::milliseconds timeout)
{
    const QString prefix = u"RPC Error checking launcher accounts: "_s;
    const auto installationId = co_await getInstallationId(services);
    if (!installationId.ok())
        co_return installationId.error();

    const auto answer =
        co_await AuthRepository(services).launcherAccounts(installationId.value(), timeout);
    if (!answer.ok()) {
        logFailure(prefix, answer.error());
        co_return QVariantList{};
    }
    // An answer that is not a list, such as null, gives an empty list without a log entry.
    if (!answer.value().isArray())
        co_return QVariantList{};
    // An unusable row costs the whole answer: the list comes back empty, not shortened, and this
    // case is logged.
    std::optional<QVariantList> accounts = rowsOf(answer.value());
    if (!accounts) {
        logFailure(prefix, supabase::Error::make(supabase::ErrorKind::Server,
                                                 u"an account row is not an object"_s));
        co_return QVariantList{};
    }
    co_return std::move(*accounts);
}

QCoro::Task<supabase::Result<void>> AuthService::createAuthRequest(ServicesContext services,
                                                                   QString nonce)
{
    const auto installationId = co_await getInstallationId(services);
    if (!installationId.ok())
        co_return installationId.error();
    const QString deviceName = co_await getDeviceName();
    const auto stored = co_await AuthRepository(services).createAuthRequest(installationId.value(),
                                                                            nonce, deviceName);
    // A failed call is not the caller's concern: the sign-in goes on and its poll finds nothing.
    if (!stored.ok())
        logFailure(u"RPC Error creating auth request: "_s, stored.error());
    co_return supabase::Result<void>();
}

QCoro::Task<supabase::Result<void>>
AuthService::registerGoogleAccount(ServicesContext services, QString authUserId, QString profileId)
{
    const auto installationId = co_await getInstallationId(services);
    if (!installationId.ok())
        co_return installationId.error();
    const QString deviceName = co_await getDeviceName();
    const auto bound = co_await AuthRepository(services).registerGoogleAccount(
        installationId.value(), profileId, authUserId, deviceName);
    // The caller gets success even if the binding failed; the log is the only trace.
    if (!bound.ok())
        logFailure(u"RPC Error registering Google account: "_s, bound.error());
    co_return supabase::Result<void>();
}

QCoro::Task<void> AuthService::holdSessionOf(ServicesContext services, QVariantMap account)
{
    supabase::Client* client = services.backend();
    SecureStore* store = services.secureStore();
    if (!client)
        co_return;
    // Done before the first wait and before the early returns below, so the account is named as
    // held even when no session ends up being switched.
    if (AccountSession* session = AccountSession::of(client))
        session->setHeldProfileId(textValue(account.value(u"profile_id"_s)));
    if (!store)
        co_return;
    // The client can be destroyed while this coroutine is suspended, so the guard is tested after
    // each wait that is followed by another use of the raw pointer.
    QPointer<supabase::Client> guard(client);
    QStringList ids;
    // The session's user id may match either key. Blank values are left out, so " a1 " with an
    // empty profile_id gives just {"a1"}.
    for (const QString& key : {u"auth_user_id"_s, u"profile_id"_s}) {
        const QString id = textValue(account.value(key)).trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    const std::optional<supabase::Session> held = client->auth().currentSession();
    // The client already holds this account's session, so nothing is parked or replaced.
    if (held && ids.contains(held->user.id))
        co_return;

    std::optional<supabase::Session> own;
    const std::optional<QByteArray> parked = co_await SecureSessionStore::takeParked(*store, ids);
    if (parked)
        own = supabase::Session::fromJson(QJsonDocument::fromJson(*parked).object());
    if (!guard)
        co_return;
    // Nothing parked for the account and nothing held: there is no session to swap.
    if (!own && !client->auth().currentSession())
        co_return;
    // Asked again instead of using `held`, which was read before the wait and may be out of date.
    if (const auto current = client->auth().currentSession(); current) {
        const QByteArray session = QJsonDocument(current->toJson()).toJson(QJsonDocument::Compact);
        const bool kept = co_await SecureSessionStore::park(*store, session);
        if (!kept)
            qCWarning(lcSession) << "the held session could not be parked; it is dropped";
        if (!guard)
            co_return;
    }
    // `own` may be empty, and that is intended: if the client holds u1 and the account u2 has
    // nothing parked, u1's session is parked and the client is set to no session.
    const auto taken = co_await client->auth().setSession(own);
    if (!taken.ok())
        qCInfo(lcSession).noquote()
            << "the account's parked session could not be taken up:" << taken.error().toString();
}

QCoro::Task<supabase::Result<void>> AuthService::signOutLauncher(ServicesContext services)
{
    supabase::Client* client = services.backend();
    if (!client)
        co_return noBackendError();
    const auto signedOut = co_await AuthRepository(client).signOut();
    // Stopping here keeps both the parked sessions and the installation id, so the sign-out can be
    // tried again.
    if (!signedOut.ok())
        co_return signedOut.error();
    // The store is looked at only now, so this error can come back although the backend session
    // has already ended.
    if (!services.secureStore())
        co_return storeError(u"no secure store"_s);
    co_await SecureSessionStore::forgetParked(*services.secureStore());
    const SecureStore::Reply removed =
        co_await services.secureStore()->remove(QString::fromLatin1(InstallationIdKey));
    if (!removed.ok)
        co_return storeError(removed.error);
    co_return supabase::Result<void>();
}

} // namespace korvantis

#include "auth_service.moc"
