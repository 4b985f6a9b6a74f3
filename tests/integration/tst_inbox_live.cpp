#include "features/inbox/inbox_screen.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

QStringList column(const QVariantList& rows, const QString& key)
{
    QStringList values;
    for (const QVariant& row : rows)
        values.append(row.toMap().value(key).toString());
    return values;
}

QVariantMap rowWithId(const QVariantList& rows, const QString& id)
{
    for (const QVariant& row : rows) {
        if (row.toMap().value(u"id"_s).toString() == id)
            return row.toMap();
    }
    return {};
}

// SQL text literal that no value can end.
QString literal(const QString& value)
{
    return u"$v$"_s + value + u"$v$"_s;
}

} // namespace

// The inbox against the local backend: both notification tables merged with names and pictures,
// live inserts, read marks and deletes that persist in the row's own table, and follow requests.
class TestInboxLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<supabase::Client> m_client;

    std::unique_ptr<InboxScreenState> open(const QString& profileId)
    {
        auto state = std::make_unique<InboxScreenState>();
        state->setServices(ServicesContext(m_client.get()));
        state->setProfileId(profileId);
        QCoro::waitFor(state->_init());
        return state;
    }

    // A new notifications row for the user; its id.
    QString notify(const QString& userId, const QString& message, const QString& age = u"0"_s)
    {
        return m_backend->sqlOrWarn(
            u"INSERT INTO public.notifications (receiver_id, type, message, created_at) "
            "VALUES ('%1', 'community_message', %2, now() - interval '%3 hours') RETURNING id"_s
                .arg(userId, literal(message), age));
    }

    QString notice(const QString& userId, const QString& title, const QString& age = u"0"_s)
    {
        return m_backend->sqlOrWarn(
            u"INSERT INTO public.communities_notifier (creator_id, title, message, created_at) "
            "VALUES ('%1', %2, 'text', now() - interval '%3 hours') RETURNING id"_s.arg(
                userId, literal(title), age));
    }

    QString sqlValue(const QString& query) { return m_backend->sqlOrWarn(query); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_client = m_backend->makeClient();
    }

    // Both tables merged newest first, names and pictures found by name (names with commas,
    // parentheses and quotes stay values of the filter), pending requests with their profiles.
    void loadMergesAndEnriches()
    {
        QString username;
        const QString me = m_backend->createProfileOrWarn(&username);
        const QString other = m_backend->createProfileOrWarn();
        const QString suffix = uniqueSuffix();
        const QString sender = u"Sm,ith (Jr) \"Q\" %1"_s.arg(suffix);
        const QString community = u"Owls (night), \"club\" %1"_s.arg(suffix);
        const QString senderId = sqlValue(
            u"INSERT INTO public.profiles (username, profile_url, profile_platform) "
            "VALUES (%1, 'https://pics/sender.png', 'both') RETURNING id"_s.arg(literal(sender)));
        CommunitySeed(community)
            .set(u"avatar_url"_s, u"https://pics/owls.png"_s)
            .create(*m_backend);
        const QString noticeId = sqlValue(
            u"INSERT INTO public.communities_notifier (creator_id, title, message, sender_name, "
            "community_name, created_at) VALUES ('%1', 'Joined', 'hello', %2, %3, "
            "now() - interval '1 hour') RETURNING id"_s.arg(me, literal(sender),
                                                            literal(community)));
        const QString directId = notify(me, sender + u": hi there"_s, u"48"_s);
        notify(other, u"ben: not yours"_s);
        sqlValue(u"INSERT INTO public.followers (follower_id, following_id, status) VALUES "
                 "('%1', '%2', 'pending'), ('%3', '%2', 'accepted')"_s.arg(senderId, me, other));

        const auto state = open(me);
        QCOMPARE(state->isLoading(), false);
        QCOMPARE(state->username(), username);
        const QVariantList rows = state->notifications();
        QCOMPARE(column(rows, u"id"_s), (QStringList{noticeId, directId}));
        QCOMPARE(column(rows, u"_source"_s),
                 (QStringList{u"communities_notifier"_s, u"notifications"_s}));
        QCOMPARE(column(rows, u"sender_name"_s), (QStringList{sender, sender}));
        QCOMPARE(column(rows, u"sender_avatar"_s),
                 (QStringList{u"https://pics/sender.png"_s, u"https://pics/sender.png"_s}));
        QCOMPARE(column(rows, u"community_avatar"_s),
                 (QStringList{u"https://pics/owls.png"_s, u""_s}));
        QCOMPARE(column(rows, u"title"_s), (QStringList{u"Joined"_s, u"community message"_s}));
        QCOMPARE(state->notificationModel()->count(), 2);
        QCOMPARE(state->notificationModel()->value(0, "group").toString(), u"Today"_s);
        QCOMPARE(state->notificationModel()->value(1, "group").toString(), u"This week"_s);
        QCOMPARE(state->notificationModel()->value(1, "age").toString(), u"2d"_s);
        // Derived values are roles, never written into the row.
        QVERIFY(!state->notificationModel()->get(0).contains(u"_group"_s));

        const QVariantList requests = state->followRequests();
        QCOMPARE(requests.size(), 1);
        const QVariantMap profile = requests.first().toMap().value(u"profile"_s).toMap();
        QCOMPARE(profile.value(u"username"_s).toString(), sender);
        QCOMPARE(profile.value(u"profile_platform"_s).toString(), u"both"_s);
    }

    // Rows the backend inserts for the user come to the top of an open inbox, from either table;
    // another user's rows do not.
    void realtimeInsertsAppear()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString other = m_backend->createProfileOrWarn();
        const QString older = notify(me, u"ava: older"_s, u"1"_s);
        const auto state = open(me);
        QVERIFY(state->realtimeChannel());
        QTRY_VERIFY_WITH_TIMEOUT(state->realtimeChannel()->isJoined(), 10000);
        QSignalSpy inserted(state.get(), &InboxScreenState::realtimeRowInserted);
        KeyedRowModel* model = state->notificationModel();
        QSignalSpy rowsInserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);

        notify(other, u"ben: not for me"_s);
        const QString direct = notify(me, u"chloe: fresh"_s, u"30"_s);
        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 1, 10000);
        QCOMPARE(state->notifications().first().toMap().value(u"id"_s).toString(), direct);
        QCOMPARE(state->notifications().first().toMap().value(u"sender_name"_s).toString(),
                 u"chloe"_s);

        const QString fromNotifier = notice(me, u"New drop in Lounge"_s);
        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 2, 10000);
        const QVariantMap top = state->notifications().first().toMap();
        QCOMPARE(top.value(u"id"_s).toString(), fromNotifier);
        QCOMPARE(top.value(u"_source"_s).toString(), u"communities_notifier"_s);
        QCOMPARE(top.value(u"community_name"_s).toString(), u"Lounge"_s);
        QCOMPARE(state->notifications().size(), 3);
        // Each arrival is one row put in at the top of its group (the direct one is 30 hours
        // old); nothing else moves.
        QCOMPARE(rowsInserted.size(), 2);
        QCOMPARE(model->keys(), (QStringList{fromNotifier, older, direct}));
        QCOMPARE(reset.size() + moved.size(), 0);

        // A row already listed (same id and table) is replaced and moves to the top.
        QVariantMap again = rowWithId(state->notifications(), direct);
        again.insert(u"message"_s, u"chloe: edited"_s);
        QCoro::waitFor(state->_insertRealtimeNotification(again));
        QCOMPARE(state->notifications().size(), 3);
        QCOMPARE(state->notifications().first().toMap().value(u"message"_s).toString(),
                 u"chloe: edited"_s);
    }

    // Read marks and deletes go to the row's own table and stay after a reload.
    void readAndDeletePersist()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString fromNotifier = notice(me, u"Joined"_s);
        const QString direct = notify(me, u"ben: hi"_s);
        const auto state = open(me);
        QVERIFY(state->hasUnread());

        // A read mark changes that tile's read role and row, nothing else.
        QSignalSpy changed(state->notificationModel(), &QAbstractItemModel::dataChanged);
        QVERIFY(QCoro::waitFor(state->_markAsRead(fromNotifier)));
        QCOMPARE(changed.size(), 1);
        const int readRow = state->notificationModel()->indexOf(fromNotifier);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), readRow);
        QVERIFY(changed.first().at(2).value<QList<int>>().contains(
            state->notificationModel()->roleNames().key("isRead")));
        QVERIFY(state->notificationModel()->value(readRow, "isRead").toBool());
        QVERIFY(QCoro::waitFor(state->_markAsRead(direct)));
        QCOMPARE(sqlValue(u"SELECT is_read FROM public.communities_notifier WHERE id = '%1'"_s.arg(
                     fromNotifier)),
                 u"t"_s);
        QCOMPARE(
            sqlValue(u"SELECT is_read FROM public.notifications WHERE id = '%1'"_s.arg(direct)),
            u"t"_s);
        QVERIFY(!state->hasUnread());

        QVERIFY(QCoro::waitFor(state->_deleteNotification(direct)));
        QCOMPARE(column(state->notifications(), u"id"_s), QStringList{fromNotifier});
        QCOMPARE(
            sqlValue(u"SELECT count(*) FROM public.notifications WHERE id = '%1'"_s.arg(direct)),
            u"0"_s);
        QVERIFY(QCoro::waitFor(state->_deleteNotification(fromNotifier)));
        QCOMPARE(sqlValue(u"SELECT count(*) FROM public.communities_notifier WHERE id = '%1'"_s.arg(
                     fromNotifier)),
                 u"0"_s);

        // A delete that finds no row (gone meanwhile) fails and the tile comes back.
        const QString gone = notify(me, u"dev: soon gone"_s);
        QCoro::waitFor(state->_loadInboxMessages());
        sqlValue(u"DELETE FROM public.notifications WHERE id = '%1'"_s.arg(gone));
        QVERIFY(!QCoro::waitFor(state->_deleteNotification(gone)));
        QCOMPARE(column(state->notifications(), u"id"_s), QStringList{gone});
        QCOMPARE(state->notificationModel()->count(), 1);
    }

    // "Mark all as read" marks only the rows whose write succeeded and says how many failed.
    void markAllReportsFailures()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString first = notify(me, u"ava: one"_s, u"1"_s);
        const QString second = notice(me, u"Joined"_s, u"2"_s);
        const QString vanished = notice(me, u"Left"_s, u"3"_s);
        const auto state = open(me);
        sqlValue(u"DELETE FROM public.communities_notifier WHERE id = '%1'"_s.arg(vanished));
        QSignalSpy notices(state.get(), &InboxScreenState::notice);

        QCOMPARE(QCoro::waitFor(state->_markAllAsRead()), 1);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(),
                 u"1 notification could not be marked as read"_s);
        const QVariantList rows = state->notifications();
        QCOMPARE(rowWithId(rows, first).value(u"is_read"_s).toBool(), true);
        QCOMPARE(rowWithId(rows, second).value(u"is_read"_s).toBool(), true);
        QCOMPARE(rowWithId(rows, vanished).value(u"is_read"_s).toBool(), false);
        QCOMPARE(sqlValue(u"SELECT is_read FROM public.notifications WHERE id = '%1'"_s.arg(first)),
                 u"t"_s);
        QVERIFY(state->hasUnread());

        // With every row read there is nothing to write.
        sqlValue(u"DELETE FROM public.communities_notifier WHERE id = '%1'"_s.arg(second));
        QCoro::waitFor(state->_loadInboxMessages());
        QCOMPARE(QCoro::waitFor(state->_markAllAsRead()), 0);
        QCOMPARE(notices.count(), 1);
    }

    // Accepting sets the request's status, removing deletes it; either takes the card away.
    void followRequests()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QString fan = m_backend->createProfileOrWarn();
        const QString stranger = m_backend->createProfileOrWarn();
        const QString accepted =
            sqlValue(u"INSERT INTO public.followers (follower_id, following_id, status) VALUES "
                     "('%1', '%2', 'pending') RETURNING id"_s.arg(fan, me));
        const QString removed = sqlValue(
            u"INSERT INTO public.followers (follower_id, following_id, status, created_at) VALUES "
            "('%1', '%2', 'pending', now() - interval '1 day') RETURNING id"_s.arg(stranger, me));
        const auto state = open(me);
        QCOMPARE(column(state->followRequests(), u"id"_s), (QStringList{accepted, removed}));
        QCOMPARE(state->followRequestModel()->count(), 2);

        // A write the backend refuses (an id it cannot read) answers false and keeps every card.
        QVERIFY(!QCoro::waitFor(state->_resolveFollowRequest(u"not-an-id"_s, true)));
        QVERIFY(!QCoro::waitFor(state->_resolveFollowRequest(u"not-an-id"_s, false)));
        QCOMPARE(state->followRequestModel()->count(), 2);

        QVERIFY(QCoro::waitFor(state->_resolveFollowRequest(accepted, true)));
        QCOMPARE(sqlValue(u"SELECT status FROM public.followers WHERE id = '%1'"_s.arg(accepted)),
                 u"accepted"_s);
        QVERIFY(QCoro::waitFor(state->_resolveFollowRequest(removed, false)));
        QCOMPARE(sqlValue(u"SELECT count(*) FROM public.followers WHERE id = '%1'"_s.arg(removed)),
                 u"0"_s);
        QVERIFY(state->followRequests().isEmpty());
        QCOMPARE(state->followRequestModel()->count(), 0);
        QCOMPARE(sqlValue(u"SELECT followers_count FROM public.profiles WHERE id = '%1'"_s.arg(me)),
                 u"1"_s);
    }

    // Without a profile id and without a signed-in user there is nothing to load.
    void noUser()
    {
        const auto state = open(QString());
        QCOMPARE(state->isLoading(), false);
        QVERIFY(state->notifications().isEmpty());
        QVERIFY(!state->realtimeChannel());
    }
};

QTEST_GUILESS_MAIN(TestInboxLive)
#include "tst_inbox_live.moc"
