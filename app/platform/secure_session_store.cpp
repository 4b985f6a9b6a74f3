#include "secure_session_store.h"

#include "utils/logging.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString key()
{
    return QString::fromLatin1(SecureSessionStore::Key);
}
} // namespace

QCoro::Task<std::optional<QByteArray>> SecureSessionStore::load()
{
    const SecureStore::Reply reply = co_await m_store.get(key());
    if (!reply.ok) {
        qCWarning(lcSession).noquote() << "cannot read the saved session:" << reply.error;
        co_return std::nullopt;
    }
    if (!reply.value)
        co_return std::nullopt;
    co_return reply.value->toUtf8();
}

QCoro::Task<bool> SecureSessionStore::save(QByteArray session)
{
    const SecureStore::Reply reply = co_await m_store.set(key(), QString::fromUtf8(session));
    if (!reply.ok)
        qCWarning(lcSession).noquote() << "cannot save the session:" << reply.error;
    co_return reply.ok;
}

QCoro::Task<bool> SecureSessionStore::clear()
{
    const SecureStore::Reply reply = co_await m_store.remove(key());
    if (!reply.ok)
        qCWarning(lcSession).noquote() << "cannot clear the saved session:" << reply.error;
    co_return reply.ok;
}

} // namespace korvantis
