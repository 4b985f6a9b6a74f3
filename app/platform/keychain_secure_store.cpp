#include "keychain_secure_store.h"

#include "utils/logging.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Runs a configured job to its end (or the timeout) and hands it back for reading. The job is
// deleted later, never inside its own signal; a job that timed out deletes itself when done.
QCoro::Task<bool> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return false;
    }
    job->deleteLater();
    co_return true;
}

constexpr std::chrono::milliseconds OperationTimeout = std::chrono::seconds(30);
} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, QString fallbackPath,
                                         std::chrono::milliseconds probeTimeout, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_probeTimeout(probeTimeout),
      m_fallback(std::move(fallbackPath))
{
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
    auto* job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(u"keyring-probe"_s);
    const bool answered = co_await runJob(job, m_probeTimeout);
    const bool usable = answered && (job->error() == QKeychain::NoError ||
                                     job->error() == QKeychain::EntryNotFound);
    if (usable) {
        m_backend = Backend::Keyring;
    } else {
        m_backend = Backend::File;
        const QString reason = answered ? job->errorString() : u"no answer"_s;
        qCWarning(lcSecureStore).noquote()
            << u"no keyring answered (%1); secrets are kept in the owner-only file %2"_s.arg(
                   reason, m_fallback.path());
    }
    Q_EMIT probeFinished();
}

QCoro::Task<SecureStore::Reply> KeychainSecureStore::get(QString key)
{
    co_await ensureProbed();
    if (m_backend == Backend::File)
        co_return co_await m_fallback.get(key);
    auto* job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(key);
    if (!co_await runJob(job, OperationTimeout))
        co_return failure(u"the keyring did not answer"_s);
    if (job->error() == QKeychain::EntryNotFound)
        co_return Reply{};
    if (job->error() != QKeychain::NoError)
        co_return failure(job->errorString());
    co_return Reply{true, job->textData(), {}};
}

QCoro::Task<SecureStore::Reply> KeychainSecureStore::set(QString key, QString value)
{
    co_await ensureProbed();
    if (m_backend == Backend::File)
        co_return co_await m_fallback.set(key, value);
    auto* job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(key);
    job->setTextData(value);
    if (!co_await runJob(job, OperationTimeout))
        co_return failure(u"the keyring did not answer"_s);
    if (job->error() != QKeychain::NoError)
        co_return failure(job->errorString());
    co_return Reply{};
}

QCoro::Task<SecureStore::Reply> KeychainSecureStore::remove(QString key)
{
    co_await ensureProbed();
    if (m_backend == Backend::File)
        co_return co_await m_fallback.remove(key);
    auto* job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(key);
    if (!co_await runJob(job, OperationTimeout))
        co_return failure(u"the keyring did not answer"_s);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return failure(job->errorString());
    co_return Reply{};
}

} // namespace korvantis
