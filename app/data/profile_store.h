#pragma once

#include "data/profile_repository.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/client.h>
#include <supabase/error.h>

namespace korvantis {

// The profiles one account has seen, by id, for every screen: a profile is read from the backend
// once and then answered from memory. The store lives as a child of the account's backend client,
// so a test's client has its own, and it forgets every row when the session's user changes. A
// failed read and a missing row are never kept. Repositories that write a profile tell the store
// to forget it.
class ProfileStore : public QObject
{
    Q_OBJECT

public:
    // The store of this client, made on first use; null without a client.
    static ProfileStore* of(supabase::Client* client);

    // The profile (ProfileRepository::Columns); none when there is no such row. A positive
    // `timeout` caps the read when the row is not kept.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>>
    profile(QString id, std::chrono::milliseconds timeout = {});
    // The rows of the ids that exist, in the order asked, reading only those not yet kept in one
    // request.
    QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids);
    // The kept row, without a read.
    std::optional<QVariantMap> cached(const QString& id) const;

    // The next read of the profile goes to the backend (its row was written).
    void forget(const QString& id);
    void clear();

private:
    explicit ProfileStore(supabase::Client* client);

    ProfileRepository m_repository;
    QHash<QString, QVariantMap> m_rows;
    // Bumped by clear(): a read that started before keeps nothing.
    quint64 m_generation = 0;
};

} // namespace korvantis
