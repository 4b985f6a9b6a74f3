#include "features/earnings/withdraw_lock.h"

#include "platform/secure_store.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <crypt.h>

using namespace Qt::StringLiterals;

namespace korvantis::withdraw_lock {

namespace {

constexpr int BcryptCost = 11;

bool isHash(const QString& stored)
{
    return stored.startsWith(u"$2b$"_s) || stored.startsWith(u"$2y$"_s);
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char x = i < a.size() ? a[i] : 0;
        const char y = i < b.size() ? b[i] : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

} // namespace

QString storageKey(const QString& profileId)
{
    return u"withdraw_flow_lock_secret_"_s + profileId.trimmed();
}

QString hash(const QString& password)
{
    char* salt = crypt_gensalt_ra("$2b$", BcryptCost, nullptr, 0);
    if (!salt)
        return {};
    crypt_data data{};
    const char* hashed = crypt_r(password.toUtf8().constData(), salt, &data);
    free(salt);
    if (!hashed || hashed[0] == '*')
        return {};
    return QString::fromLatin1(hashed);
}

bool matches(const QString& password, const QString& stored, bool* legacy)
{
    if (legacy)
        *legacy = false;
    if (stored.isEmpty())
        return false;
    if (!isHash(stored)) {
        if (legacy)
            *legacy = true;
        return equalInConstantTime(password.toUtf8(), stored.toUtf8());
    }
    crypt_data data{};
    const QByteArray setting = stored.toLatin1();
    const char* hashed = crypt_r(password.toUtf8().constData(), setting.constData(), &data);
    if (!hashed || hashed[0] == '*')
        return false;
    return equalInConstantTime(QByteArray(hashed), setting);
}

QCoro::Task<bool> exists(SecureStore* store, QString profileId)
{
    if (!store)
        co_return false;
    const SecureStore::Reply reply = co_await store->get(storageKey(profileId));
    co_return reply.ok&& reply.value && !reply.value->isEmpty();
}

QCoro::Task<bool> verify(SecureStore* store, QString profileId, QString password)
{
    if (!store)
        co_return false;
    const SecureStore::Reply reply = co_await store->get(storageKey(profileId));
    if (!reply.ok || !reply.value || reply.value->isEmpty())
        co_return false;
    const QString stored = *reply.value;
    bool legacy = false;
    QFuture<bool> check = QtConcurrent::run(
        [password, stored, &legacy] { return matches(password, stored, &legacy); });
    const bool ok = co_await check;
    if (ok && legacy)
        co_await save(store, profileId, password);
    co_return ok;
}

QCoro::Task<bool> save(SecureStore* store, QString profileId, QString password)
{
    if (!store)
        co_return false;
    QFuture<QString> hashing = QtConcurrent::run([password] { return hash(password); });
    const QString hashed = co_await hashing;
    if (hashed.isEmpty())
        co_return false;
    const SecureStore::Reply reply = co_await store->set(storageKey(profileId), hashed);
    co_return reply.ok;
}

} // namespace korvantis::withdraw_lock
