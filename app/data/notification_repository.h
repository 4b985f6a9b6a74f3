#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The notifications: both notification tables and pending follow requests. Every answer is a
// supabase::Result, so a failed read differs from "no rows".
class NotificationRepository : public Repository
{
public:
    static constexpr qint64 NotificationLimit = 100;

    // The user's inbox channel: the rows inserted into either table for the user.
    static QString channelName(const QString& userId);
    LiveChannel openInboxChannel(const QString& userId,
                                 supabase::RealtimeChannel::ChangeCallback rowInserted) const;

    using Repository::Repository;

    // The profile's username (through the account's session); none when the profile has no
    // row or no username.
    QCoro::Task<supabase::Result<std::optional<QString>>> username(QString userId);
    // The newest 100 rows of each table for the user.
    QCoro::Task<supabase::Result<QVariantList>> notifierRows(QString userId);
    QCoro::Task<supabase::Result<QVariantList>> notificationRows(QString userId);
    // Pending requests to follow the user, newest first.
    QCoro::Task<supabase::Result<QVariantList>> pendingFollowRequests(QString userId);

    // Read marks and deletes of a row of `table` (communities_notifier or notifications). A
    // write that matches no row (gone, or not the user's) is an error.
    QCoro::Task<supabase::Result<void>> setRead(QString table, QString id);
    QCoro::Task<supabase::Result<void>> setReadAt(QString id, QString isoTime);
    QCoro::Task<supabase::Result<void>> remove(QString table, QString id);

    // Accepts or removes a follow request.
    QCoro::Task<supabase::Result<void>> acceptFollowRequest(QString id);
    QCoro::Task<supabase::Result<void>> removeFollowRequest(QString id);
};

} // namespace korvantis
