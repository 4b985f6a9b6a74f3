#pragma once

#include "secure_store.h"

namespace korvantis {

// The secure store where no keyring answers: one JSON object in a file only its owner may read
// or write (0600, in a 0700 directory). Each change rewrites the file atomically.
class FileSecureStore final : public SecureStore
{
public:
    explicit FileSecureStore(QString path);

    QCoro::Task<Reply> get(QString key) override;
    QCoro::Task<Reply> set(QString key, QString value) override;
    QCoro::Task<Reply> remove(QString key) override;

    const QString& path() const { return m_path; }

private:
    void ensureLoaded();
    QString save(); // the error text, empty on success

    QString m_path;
    bool m_loaded = false;
    QHash<QString, QString> m_values;
};

} // namespace korvantis
