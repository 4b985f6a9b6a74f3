#pragma once

#include "file_secure_store.h"
#include "secure_store.h"

#include <QObject>
#include <chrono>

namespace korvantis {

// The secure store over the desktop keyring (QtKeychain). The keyring is probed once, on first
// use; where none answers, a FileSecureStore takes over for the rest of the process and one
// warning says so.
class KeychainSecureStore final : public QObject, public SecureStore
{
    Q_OBJECT

public:
    KeychainSecureStore(QString service, QString fallbackPath,
                        std::chrono::milliseconds probeTimeout = std::chrono::seconds(5),
                        QObject* parent = nullptr);

    QCoro::Task<Reply> get(QString key) override;
    QCoro::Task<Reply> set(QString key, QString value) override;
    QCoro::Task<Reply> remove(QString key) override;

    // True once the probe found no keyring.
    bool usesFileFallback() const { return m_backend == Backend::File; }

Q_SIGNALS:
    void probeFinished();

private:
    enum class Backend { Unknown, Probing, Keyring, File };

    QCoro::Task<void> ensureProbed();

    QString m_service;
    std::chrono::milliseconds m_probeTimeout;
    Backend m_backend = Backend::Unknown;
    FileSecureStore m_fallback;
};

} // namespace korvantis
