#pragma once

#include "file_secure_store.h"
#include "secure_store.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace korvantis {

// The raw desktop keyring. Each call gives up after `timeout` and answers that as a failure; a
// read of a missing key answers no value.
class Keyring
{
public:
    virtual ~Keyring() = default;

    virtual QCoro::Task<SecureStore::Reply> read(QString key,
                                                 std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<SecureStore::Reply> write(QString key, QString value,
                                                  std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<SecureStore::Reply> erase(QString key,
                                                  std::chrono::milliseconds timeout) = 0;
};

// The keyring of the desktop session, through QtKeychain, under one service name.
class QtKeychainKeyring final : public Keyring
{
public:
    explicit QtKeychainKeyring(QString service);

    QCoro::Task<SecureStore::Reply> read(QString key, std::chrono::milliseconds timeout) override;
    QCoro::Task<SecureStore::Reply> write(QString key, QString value,
                                          std::chrono::milliseconds timeout) override;
    QCoro::Task<SecureStore::Reply> erase(QString key, std::chrono::milliseconds timeout) override;

private:
    QString m_service;
};

// The secure store over the desktop keyring. The keyring is probed once, on first use, by
// storing, reading back and deleting a probe value: a keyring that does not answer, or answers
// but cannot store (a session without a default collection), gives way to a FileSecureStore for
// the rest of the process, and one warning says so.
class KeychainSecureStore final : public QObject, public SecureStore
{
    Q_OBJECT

public:
    KeychainSecureStore(QString service, QString fallbackPath,
                        std::chrono::milliseconds probeTimeout = std::chrono::seconds(5),
                        QObject* parent = nullptr);
    KeychainSecureStore(std::unique_ptr<Keyring> keyring, QString fallbackPath,
                        std::chrono::milliseconds probeTimeout = std::chrono::seconds(5),
                        QObject* parent = nullptr);

    QCoro::Task<Reply> get(QString key) override;
    QCoro::Task<Reply> set(QString key, QString value) override;
    QCoro::Task<Reply> remove(QString key) override;

    // True once the probe found no usable keyring.
    bool usesFileFallback() const { return m_backend == Backend::File; }

    // The key the probe stores and deletes again.
    static constexpr auto ProbeKey = "keyring-probe";

Q_SIGNALS:
    void probeFinished();

private:
    enum class Backend { Unknown, Probing, Keyring, File };

    QCoro::Task<void> ensureProbed();
    // Why the keyring cannot keep secrets; empty when it can.
    QCoro::Task<QString> probe();

    std::unique_ptr<Keyring> m_keyring;
    std::chrono::milliseconds m_probeTimeout;
    Backend m_backend = Backend::Unknown;
    FileSecureStore m_fallback;
};

} // namespace korvantis
