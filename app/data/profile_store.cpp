/*
 * Answers profile reads from a map of rows keyed by id and asks the repository only for ids the
 * map lacks. Both reads note m_generation before they suspend and store what came back only if it
 * is unchanged, so an answer begun before clear() cannot refill the emptied map. After the wait a
 * guarded pointer tells them whether the store still exists.
 */
#include "data/profile_store.h"

#include "utils/row_values.h"

#include <QPointer>
#include <QSet>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

ProfileStore* ProfileStore::of(supabase::Client* client)
{
    if (!client)
        return nullptr;
    // The constructor makes the client the store's parent, so a later call finds the same store
    // here and the client deletes it.
    if (auto* store = client->findChild<ProfileStore*>(QString(), Qt::FindDirectChildrenOnly))
        return store;
    return new ProfileStore(client);
}

ProfileStore::ProfileStore(supabase::Client* client) : QObject(client), m_repository(client)
{
    // Rows read for one account are not shown to the next: a sign-in or sign-out starts afresh.
    connect(&client->auth(), &supabase::Auth::authStateChanged, this,
            [this](supabase::AuthChangeEvent event) {
                // Other auth events leave the rows in place.
                if (event == supabase::AuthChangeEvent::SignedIn ||
                    event == supabase::AuthChangeEvent::SignedOut)
                    clear();
            });
}

std::optional<QVariantMap> ProfileStore::cached(const QString& id) const
{
    const auto found = m_rows.constFind(id);
    if (found == m_rows.cend())
        return std::nullopt;
    return *found;
}

void ProfileStore::forget(const QString& id)
{
    m_rows.remove(id);
}

void ProfileStore::clear()
{
    m_rows.clear();
    ++m_generation;
}

QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
ProfileStore::profile(QString id, std::chrono::milliseconds timeout)
{
    if (const auto row = cached(id))
        co_return row;
    QPointer<ProfileStore> self(this);
    const quint64 generation = m_generation;
    // A copy in the coroutine's own frame, so the running read does not depend on a store that may
    // be destroyed meanwhile.
    const ProfileRepository repository = m_repository;
    auto answer = co_await repository.profile(id, timeout);
    if (self && answer.ok() && answer.value() && self->m_generation == generation)
        self->m_rows.insert(id, *answer.value());
    co_return answer;
}

QCoro::Task<supabase::Result<QVariantList>> ProfileStore::profiles(QStringList ids)
{
    QStringList missing;
    QSet<QString> asked;
    for (const QString& id : std::as_const(ids)) {
        // With b already kept, the ids a, b, a and an empty one ask the backend for a alone.
        if (!id.isEmpty() && !m_rows.contains(id) && !asked.contains(id)) {
            asked.insert(id);
            missing.append(id);
        }
    }
    QHash<QString, QVariantMap> read;
    if (!missing.isEmpty()) {
        QPointer<ProfileStore> self(this);
        const quint64 generation = m_generation;
        const ProfileRepository repository = m_repository;
        const auto answer = co_await repository.profiles(missing);
        if (!answer.ok())
            co_return answer.error();
        for (const QVariant& entry : answer.value()) {
            const QVariantMap row = entry.toMap();
            read.insert(textOf(row, u"id"_s), row);
        }
        // The code below reads m_rows, so it cannot go on once the store is gone.
        if (!self)
            co_return supabase::Error::make(supabase::ErrorKind::Network, u"store gone"_s);
        if (self->m_generation == generation) {
            for (auto it = read.cbegin(); it != read.cend(); ++it)
                self->m_rows.insert(it.key(), it.value());
        }
    }
    QVariantList rows;
    QSet<QString> seen;
    for (const QString& id : std::as_const(ids)) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // Fresh rows are looked up first: they are returned even when a clear() kept them out of
        // m_rows. An id found in neither place is skipped.
        if (const auto found = read.constFind(id); found != read.cend())
            rows.append(*found);
        else if (const auto kept = m_rows.constFind(id); kept != m_rows.cend())
            rows.append(*kept);
    }
    co_return rows;
}

} // namespace korvantis
