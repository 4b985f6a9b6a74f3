/*
 * Keeps the values in a hash; while a failure text is set, each operation returns it before
 * touching the hash, so stored values survive a simulated failure.
 */
#include "secure_store.h"

namespace korvantis {

QCoro::Task<SecureStore::Reply> MemorySecureStore::get(QString key)
{
    if (!m_failure.isEmpty())
        co_return failure(m_failure);
    const auto it = m_values.constFind(key);
    // An absent key is still a success, told apart by the missing value.
    co_return Reply{true, it == m_values.cend() ? std::nullopt : std::optional(*it), {}};
}

QCoro::Task<SecureStore::Reply> MemorySecureStore::set(QString key, QString value)
{
    if (!m_failure.isEmpty())
        co_return failure(m_failure);
    m_values.insert(key, value);
    co_return Reply{};
}

QCoro::Task<SecureStore::Reply> MemorySecureStore::remove(QString key)
{
    if (!m_failure.isEmpty())
        co_return failure(m_failure);
    m_values.remove(key);
    co_return Reply{};
}

} // namespace korvantis
