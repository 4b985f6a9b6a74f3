#pragma once

#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <supabase/error.h>

namespace supabase {
struct PostgresChangesFilter;
}

namespace korvantis {

// The tables behind the inbox: both notification tables, pending follow requests and the
// profiles and communities that give names their pictures. Every answer is a supabase::Result,
// so a failed read differs from "no rows". Names go into filters as list values, which the
// client quotes, so a name cannot change a query.
class InboxRepository
{
public:
    static constexpr qint64 NotificationLimit = 100;

    // The realtime channel of the user's inbox and its two insert bindings.
    static QString channelName(const QString& userId);
    static QList<supabase::PostgresChangesFilter> bindings(const QString& userId);

    explicit InboxRepository(ServicesContext services = {}) : m_services(std::move(services)) {}

    bool hasBackend() const { return m_services.backend() != nullptr; }
    // The signed-in backend user's id, or "" without one.
    QString authUserId() const;

    // The profile's username; none when the profile has no row or no username.
    QCoro::Task<supabase::Result<std::optional<QString>>> username(QString userId);
    // The newest 100 rows of each table for the user.
    QCoro::Task<supabase::Result<QVariantList>> notifierRows(QString userId);
    QCoro::Task<supabase::Result<QVariantList>> notificationRows(QString userId);
    // Pending requests to follow the user (id, follower_id, created_at), newest first.
    QCoro::Task<supabase::Result<QVariantList>> pendingFollowRequests(QString userId);
    // Profiles (id, username, avatar_url, profile_url, profile_platform) by id.
    QCoro::Task<supabase::Result<QVariantList>> profilesById(QStringList ids);
    // Profiles (username, avatar_url, profile_url) and communities (name, avatar_url) by exact
    // name.
    QCoro::Task<supabase::Result<QVariantList>> profilesByUsername(QStringList usernames);
    QCoro::Task<supabase::Result<QVariantList>> communitiesByName(QStringList names);

    // Read marks and deletes of a row of `table` (communities_notifier or notifications). A
    // write that matches no row (gone, or not the user's) is an error.
    QCoro::Task<supabase::Result<void>> setRead(QString table, QString id);
    QCoro::Task<supabase::Result<void>> setReadAt(QString id, QString isoTime);
    QCoro::Task<supabase::Result<void>> remove(QString table, QString id);

    // Accepts or removes a follow request.
    QCoro::Task<supabase::Result<void>> acceptFollowRequest(QString id);
    QCoro::Task<supabase::Result<void>> removeFollowRequest(QString id);

private:
    ServicesContext m_services;
};

} // namespace korvantis
