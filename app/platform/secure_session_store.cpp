/*
 * Moves session JSON between two entries of the secure store: one holds the current session, the
 * other a JSON object of parked sessions keyed by user id. Saving loads the current entry first
 * and parks it when the user changes. Parking and taking back both read the whole parked object,
 * change it in memory and write it back, and they stop if the read fails.
 */
#include "secure_session_store.h"

#include "utils/logging.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString key()
{
    return QString::fromLatin1(SecureSessionStore::Key);
}

QString parkedKey()
{
    return QString::fromLatin1(SecureSessionStore::ParkedKey);
}

// Gives an empty id when the bytes do not parse as a session, which park() takes as a refusal.
QString userIdOf(const QByteArray& session)
{
    const std::optional<supabase::Session> parsed =
        supabase::Session::fromJson(QJsonDocument::fromJson(session).object());
    return parsed ? parsed->user.id : QString();
}

// The parked sessions by user id; unreadable contents count as none.
QCoro::Task<std::optional<QJsonObject>> readParked(SecureStore& store)
{
    const SecureStore::Reply reply = co_await store.get(parkedKey());
    // A failed read stays distinct from an absent entry, which gives an empty object: callers stop
    // here, since writing back from an empty start would wipe the sessions already parked.
    if (!reply.ok) {
        qCWarning(lcSession).noquote() << "cannot read the parked sessions:" << reply.error;
        co_return std::nullopt;
    }
    co_return reply.value ? QJsonDocument::fromJson(reply.value->toUtf8()).object() : QJsonObject();
}

QCoro::Task<bool> writeParked(SecureStore& store, QJsonObject parked)
{
    // Plain statements: g++ 12 mishandles a co_await inside a conditional expression.
    SecureStore::Reply reply;
    // Taking the last parked session removes the entry instead of storing an empty object.
    if (parked.isEmpty()) {
        reply = co_await store.remove(parkedKey());
    } else {
        const QString text =
            QString::fromUtf8(QJsonDocument(parked).toJson(QJsonDocument::Compact));
        reply = co_await store.set(parkedKey(), text);
    }
    if (!reply.ok)
        qCWarning(lcSession).noquote() << "cannot write the parked sessions:" << reply.error;
    co_return reply.ok;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> SecureSessionStore::load()
{
    const SecureStore::Reply reply = co_await m_store.get(key());
    if (!reply.ok) {
        qCWarning(lcSession).noquote() << "cannot read the saved session:" << reply.error;
        co_return std::nullopt;
    }
    // An absent session and a failed read look the same to the caller; only the failure is logged.
    if (!reply.value)
        co_return std::nullopt;
    co_return reply.value->toUtf8();
}

QCoro::Task<bool> SecureSessionStore::save(QByteArray session)
{
    const std::optional<QByteArray> held = co_await load();
    // With A stored, saving a renewed session of A just overwrites it, while saving one of B parks
    // A first. This must come before the set below, which replaces the only stored copy of A.
    if (held && userIdOf(*held) != userIdOf(session))
        co_await park(m_store, *held);
    const SecureStore::Reply reply = co_await m_store.set(key(), QString::fromUtf8(session));
    if (!reply.ok)
        qCWarning(lcSession).noquote() << "cannot save the session:" << reply.error;
    co_return reply.ok;
}

QCoro::Task<bool> SecureSessionStore::clear()
{
    // Only the current session goes; the parked ones stay until taken or forgotten.
    const SecureStore::Reply reply = co_await m_store.remove(key());
    if (!reply.ok)
        qCWarning(lcSession).noquote() << "cannot clear the saved session:" << reply.error;
    co_return reply.ok;
}

QCoro::Task<bool> SecureSessionStore::park(SecureStore& store, QByteArray session)
{
    const QString userId = userIdOf(session);
    if (userId.isEmpty())
        co_return false;
    std::optional<QJsonObject> parked = co_await readParked(store);
    if (!parked)
        co_return false;
    parked->insert(userId, QJsonDocument::fromJson(session).object());
    co_return co_await writeParked(store, std::move(*parked));
}

QCoro::Task<std::optional<QByteArray>> SecureSessionStore::takeParked(SecureStore& store,
                                                                      QStringList userIds)
{
    std::optional<QJsonObject> parked = co_await readParked(store);
    if (!parked)
        co_return std::nullopt;
    // The order of the ids decides: with b and c parked, asking for c, then b returns c and leaves
    // b parked.
    for (const QString& userId : userIds) {
        if (userId.isEmpty() || !parked->value(userId).isObject())
            continue;
        const QByteArray session =
            QJsonDocument(parked->take(userId).toObject()).toJson(QJsonDocument::Compact);
        // The session is handed out only once its removal is stored, so a failed write returns
        // nothing and the caller does not get a session that may still be parked.
        if (!co_await writeParked(store, std::move(*parked)))
            co_return std::nullopt;
        co_return session;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SecureSessionStore::forgetParked(SecureStore& store)
{
    // Drops the whole entry without reading it, so this works on unreadable contents too.
    const SecureStore::Reply reply = co_await store.remove(parkedKey());
    if (!reply.ok)
        qCWarning(lcSession).noquote() << "cannot forget the parked sessions:" << reply.error;
    co_return reply.ok;
}

} // namespace korvantis
