#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

namespace korvantis {

// The secure key-value store of strings (installation id, backend session, per-profile flags).
// Every operation is asynchronous and reports its own failure; callers decide whether a failure
// propagates. Keys and values are secrets and are never logged.
class SecureStore
{
public:
    struct Reply
    {
        bool ok = true;
        std::optional<QString> value; // get: the stored text, none when the key is absent
        QString error;                // when !ok
    };

    virtual ~SecureStore() = default;

    virtual QCoro::Task<Reply> get(QString key) = 0;
    virtual QCoro::Task<Reply> set(QString key, QString value) = 0;
    virtual QCoro::Task<Reply> remove(QString key) = 0;

    static Reply failure(QString error) { return {false, std::nullopt, std::move(error)}; }
};

// A store that lives in memory only: for tests and tools. It can be told to fail every call.
class MemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<Reply> get(QString key) override;
    QCoro::Task<Reply> set(QString key, QString value) override;
    QCoro::Task<Reply> remove(QString key) override;

    void setFailure(QString error) { m_failure = std::move(error); }
    const QHash<QString, QString>& values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
    QString m_failure;
};

} // namespace korvantis
