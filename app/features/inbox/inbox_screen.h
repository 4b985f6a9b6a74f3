#pragma once

#include "data/notification_repository.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <supabase/client.h>
#include <supabase/realtime.h>

namespace korvantis {

// The state of InboxScreen: the user's notifications from both notification tables with names
// and pictures filled in, grouped by age, the pending follow requests, and the writes behind the
// tiles and cards. The list stays live through the inbox channel from the end of the first load
// until the page closes.
//
// The user is `profileId` when given, else the signed-in backend user. Read marks and deletes go
// to the table the row came from; a row counts as read or deleted only once its write succeeded.
class InboxScreenState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The opener's profile id; read once when the page starts.
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileIdChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString username READ username NOTIFY usernameChanged)
    // Whether any listed notification is unread (the "Mark all as read" button).
    Q_PROPERTY(bool hasUnread READ hasUnread NOTIFY notificationsChanged)
    Q_PROPERTY(bool hasNotifications READ hasNotifications NOTIFY notificationsChanged)
    // Tiles in group order, changed a row at a time. Roles: row, key, group, age, badge ("drop",
    // "join", "leave", "alert" or ""), viewPill, isRead, senderName, communityName, body.
    Q_PROPERTY(korvantis::KeyedRowModel* notifications READ notificationModel CONSTANT)
    // Pending requests. Roles: row, key, username, picture, platform, age.
    Q_PROPERTY(korvantis::KeyedRowModel* followRequests READ followRequestModel CONSTANT)

public:
    explicit InboxScreenState(QObject* parent = nullptr);
    ~InboxScreenState() override;

    // What the state reaches the backend and the clock through; the application's unless set.
    void setServices(ServicesContext services) override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    QString profileId() const { return m_profileId; }
    void setProfileId(const QString& profileId);
    bool isLoading() const { return m_isLoading; }
    QString username() const { return m_username; }
    bool hasUnread() const;
    bool hasNotifications() const { return !visibleRows().isEmpty(); }
    KeyedRowModel* notificationModel() { return &m_notificationModel; }
    KeyedRowModel* followRequestModel() { return &m_requestModel; }

    QVariantList notifications() const { return m_notifications; }
    QVariantList followRequests() const { return m_followRequests; }
    QString currentUserId() const { return m_currentUserId; }
    // The inbox channel while subscribed (null otherwise).
    supabase::RealtimeChannel* realtimeChannel() const { return m_channel.get(); }

    // Starts the page once: resolves the user, loads, subscribes.
    Q_INVOKABLE void start();
    // Pull-to-refresh, the refresh button and the header card.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void markAsRead(const QString& id);
    Q_INVOKABLE void markAllAsRead();
    // Hides the tile at once; it comes back when the delete fails.
    Q_INVOKABLE void deleteNotification(const QString& id);
    Q_INVOKABLE void resolveFollowRequest(const QString& id, bool accept);

    // The operations behind the above; public so that tests can await them.
    QCoro::Task<void> _init();
    QCoro::Task<void> _loadInboxMessages();
    QCoro::Task<QVariantList> _enrichNotificationRows(QVariantList rows);
    QCoro::Task<bool> _markAsRead(QString id);
    // The number of rows whose read mark failed.
    QCoro::Task<int> _markAllAsRead();
    QCoro::Task<bool> _deleteNotification(QString id);
    QCoro::Task<bool> _resolveFollowRequest(QString id, bool accept);
    QCoro::Task<void> _insertRealtimeNotification(QVariantMap row);
    void _subscribeRealtime();
    // A change event's new row from one of the two tables.
    void _receiveRealtimeRow(const QString& table, const QVariantMap& row);

Q_SIGNALS:
    void profileIdChanged();
    void isLoadingChanged();
    void usernameChanged();
    void notificationsChanged();
    // A load ended (with or without success).
    void loadFinished();
    // A realtime row was put at the top.
    void realtimeRowInserted();
    // A short text for the page's snack bar.
    void notice(const QString& text);

private:
    QVariantList visibleRows() const;
    std::optional<QVariantMap> rowById(const QString& id) const;
    void setLoading(bool loading);
    void setNotifications(QVariantList rows);
    void setFollowRequests(QVariantList rows);
    // Lays the visible rows out in their groups (a load, the age tick, a failed delete).
    void rebuildNotificationModel();
    // Where a new row goes: first in its group.
    int groupStart(const QVariantMap& row) const;
    void unsubscribe();

    ServicesContext m_services;
    std::unique_ptr<NotificationRepository> m_repository;
    QString m_profileId;
    QString m_currentUserId;
    QString m_username = QStringLiteral("you");
    bool m_started = false;
    bool m_isLoading = true;
    QVariantList m_notifications;
    QVariantList m_followRequests;
    // The time the lists' groups and ages were last worked out at; the models' fields read it.
    QDateTime m_now;
    // Ids whose delete is running: their tiles are hidden meanwhile.
    QSet<QString> m_deleting;
    KeyedRowModel m_notificationModel;
    KeyedRowModel m_requestModel;
    LiveChannel m_channel;
    // Ages and groups move on with the clock.
    QTimer m_ageTimer;
};

} // namespace korvantis
