#include "keychain_secure_store.h"

#include "supabase/signal_wait.h"
#include "utils/logging.h"

#include <QCoro/QCoroSignal>
#include <QUuid>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Runs a configured job to its end (or the timeout) and answers its outcome. The job is deleted
// later, never inside its own signal; a job that timed out deletes itself when done.
QCoro::Task<SecureStore::Reply> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout,
                                       bool missingIsAnswer)
{
    job->setAutoDelete(false);
    job->start();
    const auto finished = co_await supabase::signalWithin(job, &QKeychain::Job::finished, timeout);
    if (!finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return SecureStore::failure(u"the keyring did not answer"_s);
    }
    job->deleteLater();
    if (missingIsAnswer && job->error() == QKeychain::EntryNotFound)
        co_return SecureStore::Reply{};
    if (job->error() != QKeychain::NoError)
        co_return SecureStore::failure(job->errorString());
    co_return SecureStore::Reply{};
}

constexpr std::chrono::milliseconds OperationTimeout = std::chrono::seconds(30);
} // namespace

// --- QtKeychain ----------------------------------------------------------------------------------

QtKeychainKeyring::QtKeychainKeyring(QString service) : m_service(std::move(service)) {}

QCoro::Task<SecureStore::Reply> QtKeychainKeyring::read(QString key,
                                                        std::chrono::milliseconds timeout)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    SecureStore::Reply reply = co_await runJob(job, timeout, true);
    if (reply.ok && job->error() == QKeychain::NoError)
        reply.value = job->textData();
    co_return reply;
}

QCoro::Task<SecureStore::Reply> QtKeychainKeyring::write(QString key, QString value,
                                                         std::chrono::milliseconds timeout)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await runJob(job, timeout, false);
}

QCoro::Task<SecureStore::Reply> QtKeychainKeyring::erase(QString key,
                                                         std::chrono::milliseconds timeout)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_return co_await runJob(job, timeout, true);
}

// --- The store -----------------------------------------------------------------------------------

KeychainSecureStore::KeychainSecureStore(QString service, QString fallbackPath,
                                         std::chrono::milliseconds probeTimeout, QObject* parent)
    : KeychainSecureStore(std::make_unique<QtKeychainKeyring>(std::move(service)),
                          std::move(fallbackPath), probeTimeout, parent)
{
}

KeychainSecureStore::KeychainSecureStore(std::unique_ptr<Keyring> keyring, QString fallbackPath,
                                         std::chrono::milliseconds probeTimeout, QObject* parent)
    : QObject(parent), m_keyring(std::move(keyring)), m_probeTimeout(probeTimeout),
      m_fallback(std::move(fallbackPath))
{
}

QCoro::Task<QString> KeychainSecureStore::probe()
{
    // A read alone proves nothing: a keyring without a default collection answers "not found"
    // for every key and then fails (or prompts again) on each write.
    const QString key = QString::fromLatin1(ProbeKey);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Reply written = co_await m_keyring->write(key, token, m_probeTimeout);
    if (!written.ok)
        co_return written.error;
    const Reply read = co_await m_keyring->read(key, m_probeTimeout);
    co_await m_keyring->erase(key, m_probeTimeout);
    if (!read.ok)
        co_return read.error;
    if (read.value != token)
        co_return u"the keyring did not keep a stored value"_s;
    co_return QString();
}

QCoro::Task<void> KeychainSecureStore::ensureProbed()
{
    if (m_backend == Backend::Keyring || m_backend == Backend::File)
        co_return;
    if (m_backend == Backend::Probing) {
        co_await qCoro(this, &KeychainSecureStore::probeFinished);
        co_return;
    }
    m_backend = Backend::Probing;
    const QString reason = co_await probe();
    if (reason.isEmpty()) {
        m_backend = Backend::Keyring;
    } else {
        m_backend = Backend::File;
        qCWarning(lcSecureStore).noquote()
            << u"no usable keyring (%1); secrets are kept in the owner-only file %2"_s.arg(
                   reason, m_fallback.path());
    }
    Q_EMIT probeFinished();
}

QCoro::Task<SecureStore::Reply> KeychainSecureStore::get(QString key)
{
    co_await ensureProbed();
    if (m_backend == Backend::File)
        co_return co_await m_fallback.get(key);
    co_return co_await m_keyring->read(key, OperationTimeout);
}

QCoro::Task<SecureStore::Reply> KeychainSecureStore::set(QString key, QString value)
{
    co_await ensureProbed();
    if (m_backend == Backend::File)
        co_return co_await m_fallback.set(key, value);
    co_return co_await m_keyring->write(key, value, OperationTimeout);
}

QCoro::Task<SecureStore::Reply> KeychainSecureStore::remove(QString key)
{
    co_await ensureProbed();
    if (m_backend == Backend::File)
        co_return co_await m_fallback.remove(key);
    co_return co_await m_keyring->erase(key, OperationTimeout);
}

} // namespace korvantis
