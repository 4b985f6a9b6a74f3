/*
 * Loads a user's notifications and pending follow requests, lays them out in two keyed models for
 * QML and writes read marks, deletes and request answers back. Start-up resolves the user, loads
 * once and then opens the realtime channel, whose rows pass through the same enrichment as loaded
 * ones. m_notifications is the full list; the notification model shows it without the ids in
 * m_deleting, grouped by age as of m_now. Both models read m_now through a pointer, so it has to
 * be set before rows are laid out or recomputed. Operations are coroutines that can outlive the
 * page, hence the QPointer checks after suspensions and the local repository copies.
 */
#include "features/inbox/inbox_screen.h"

#include "data/account_session.h"
#include "data/community_repository.h"
#include "features/inbox/inbox_rules.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QHash>
#include <algorithm>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The smallest unit an age shows is the minute, so a tick each minute is enough to keep the texts
// current.
constexpr std::chrono::seconds AgeRefreshInterval{60};

QString idOf(const QVariant& row)
{
    return textOf(row.toMap(), u"id"_s);
}

// isMissing alone decides on the fallback. The body field below differs: it tests its text for
// emptiness.
QString orDefault(const QVariantMap& row, const QString& key, const QString& fallback)
{
    const QVariant value = row.value(key);
    return isMissing(value) ? fallback : textValue(value);
}

// Group and age read the time the list was last laid out (`now`), so that every tile of one
// layout agrees; the rest come from the row alone.
QList<KeyedRowModel::Field> notificationFields(const QDateTime* now)
{
    // The fields keep the pointer and not the time, so they follow later changes of m_now. The
    // pointed-to time must therefore live as long as the model does.
    return {
        {"group",
         [now](const QVariantMap& row) {
             return inbox::groupFor(textOf(row, u"created_at"_s), *now);
         }},
        {"age",
         [now](const QVariantMap& row) {
             return inbox::shortAge(textOf(row, u"created_at"_s), *now);
         }},
        {"badge", [](const QVariantMap& row) { return inbox::badgeKind(textOf(row, u"title"_s)); }},
        {"viewPill",
         [](const QVariantMap& row) { return inbox::showsViewPill(textOf(row, u"title"_s)); }},
        {"isRead", [](const QVariantMap& row) { return isTrue(row.value(u"is_read"_s)); }},
        {"senderName",
         [](const QVariantMap& row) { return orDefault(row, u"sender_name"_s, u"Community"_s); }},
        {"communityName",
         [](const QVariantMap& row) {
             return orDefault(row, u"community_name"_s, u"Korvantis Community"_s);
         }},
        {"body",
         [](const QVariantMap& row) {
             const QString message = textOf(row, u"message"_s);
             return message.isEmpty() ? textOf(row, u"title"_s) : message;
         }},
    };
}

QList<KeyedRowModel::Field> requestFields(const QDateTime* now)
{
    // The profile is a nested map that _loadInboxMessages puts into the request row. Without one
    // this gives an empty map, and the card falls back to "Someone", no picture and "communities".
    const auto profileOf = [](const QVariantMap& row) { return row.value(u"profile"_s).toMap(); };
    return {
        {"username",
         [profileOf](const QVariantMap& row) {
             return orDefault(profileOf(row), u"username"_s, u"Someone"_s);
         }},
        {"picture",
         [profileOf](const QVariantMap& row) {
             const QVariantMap profile = profileOf(row);
             const QString url = textOf(profile, u"profile_url"_s);
             return url.isEmpty() ? textOf(profile, u"avatar_url"_s) : url;
         }},
        {"platform",
         [profileOf](const QVariantMap& row) {
             return inbox::platformLabel(profileOf(row).value(u"profile_platform"_s));
         }},
        {"age",
         [now](const QVariantMap& row) {
             return inbox::shortAge(textOf(row, u"created_at"_s), *now);
         }},
    };
}

} // namespace

// Member order in the class matters here: m_services is built before the repository that is made
// from it, and m_now before the models whose fields hold its address. The age timer is only set
// up; the first layout starts it.
InboxScreenState::InboxScreenState(QObject* parent)
    : ServicesUser(parent), m_repository(std::make_unique<NotificationRepository>(m_services)),
      m_notificationModel(notificationFields(&m_now)), m_requestModel(requestFields(&m_now))
{
    m_ageTimer.setInterval(AgeRefreshInterval);
    connect(&m_ageTimer, &QTimer::timeout, this, [this] {
        // Ages move on in place; a row that changes group is laid out again.
        rebuildNotificationModel();
        // Has to follow the rebuild, which moves m_now on. In the other order request ages would
        // lag one tick, a minute, behind the notification ages.
        m_requestModel.recompute();
    });
}

InboxScreenState::~InboxScreenState()
{
    // The channel's callback is guarded by a QPointer, which is cleared only in the QObject base
    // destructor. Closing here stops the events while the members still exist.
    unsubscribe();
}

void InboxScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    // Coroutines that are already running finish on the repository copy they took; later calls use
    // the new one.
    m_repository = std::make_unique<NotificationRepository>(m_services);
}

void InboxScreenState::setProfileId(const QString& profileId)
{
    if (profileId == m_profileId)
        return;
    m_profileId = profileId;
    Q_EMIT profileIdChanged();
}

bool InboxScreenState::hasUnread() const
{
    // Rows whose delete is running do not count, so deleting the last unread row turns this false
    // at once and a failed delete turns it true again.
    const QVariantList rows = visibleRows();
    return std::any_of(rows.cbegin(), rows.cend(), [](const QVariant& row) {
        return !isTrue(row.toMap().value(u"is_read"_s));
    });
}

void InboxScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The returned task is dropped; the coroutine goes on by itself and reports its end through
    // loadFinished.
    _init();
}

void InboxScreenState::reload()
{
    // Uses the user id that _init resolved. While that is still empty the load ends at once with a
    // warning and loadFinished. The realtime channel is left as it is.
    _loadInboxMessages();
}

void InboxScreenState::markAsRead(const QString& id)
{
    _markAsRead(id);
}

void InboxScreenState::markAllAsRead()
{
    _markAllAsRead();
}

void InboxScreenState::deleteNotification(const QString& id)
{
    _deleteNotification(id);
}

void InboxScreenState::resolveFollowRequest(const QString& id, bool accept)
{
    _resolveFollowRequest(id, accept);
}

// --- Loading ------------------------------------------------------------------------------------

QCoro::Task<void> InboxScreenState::_init()
{
    // Set here as well as in start(), because _init can be awaited directly and a later start()
    // must then do nothing.
    m_started = true;
    QPointer<InboxScreenState> self(this);
    // A profile id of nothing but spaces counts as not given; any other is used untrimmed.
    m_currentUserId = m_profileId.trimmed().isEmpty() ? m_repository->sessionUserId() : m_profileId;
    // Nothing to load without a user, or when the program runs without a backend.
    if (m_currentUserId.isEmpty() || !m_repository->hasBackend()) {
        setLoading(false);
        Q_EMIT loadFinished();
        co_return;
    }
    const auto name = co_await m_repository->username(m_currentUserId);
    if (!self)
        co_return;
    // A failed lookup or a user without a name is no reason to stop: m_username keeps its default
    // "you" and the load goes on.
    if (name.ok() && name.value()) {
        m_username = *name.value();
        Q_EMIT usernameChanged();
    }
    // The channel opens after the load because setNotifications replaces the whole list and would
    // drop a row inserted live during it. A failed load still leads to the subscription, since the
    // task carries no result.
    co_await _loadInboxMessages();
    if (self)
        _subscribeRealtime();
}

// Reads the sources one after the other and publishes only at the end, so a load that fails keeps
// the lists shown before. Notifier rows, follow requests and follower profiles are required; a
// failure of the `notifications` table only costs its own rows.
QCoro::Task<void> InboxScreenState::_loadInboxMessages()
{
    QPointer<InboxScreenState> self(this);
    setLoading(true);
    // These copies live in the coroutine's frame, so the reads can go on after the page is gone or
    // its services were replaced.
    const QString userId = m_currentUserId;
    NotificationRepository repository = *m_repository;
    const ServicesContext services = m_services;
    // Ends the load the same way as success does, so whoever waits for loadFinished is released.
    // The reference captures hold because the lambda and the locals share the coroutine's frame.
    const auto fail = [&](const QString& error) {
        qCWarning(lcInbox).noquote() << "[InboxScreen] fetch error:" << error;
        if (self) {
            setLoading(false);
            Q_EMIT loadFinished();
        }
    };
    if (userId.isEmpty()) {
        fail(u"no user id"_s);
        co_return;
    }

    const auto notifier = co_await repository.notifierRows(userId);
    if (!notifier.ok()) {
        fail(notifier.error().toString());
        co_return;
    }
    QVariantList direct;
    const auto notifications = co_await repository.notificationRows(userId);
    if (notifications.ok()) {
        for (const QVariant& row : notifications.value())
            direct.append(inbox::fromNotifications(row.toMap()));
    } else {
        qCWarning(lcInbox).noquote()
            << "[InboxScreen] direct notification fetch error:" << notifications.error().toString();
    }
    const auto requests = co_await repository.pendingFollowRequests(userId);
    if (!requests.ok()) {
        fail(requests.error().toString());
        co_return;
    }
    QStringList followerIds;
    for (const QVariant& row : requests.value()) {
        const QString id = textOf(row.toMap(), u"follower_id"_s);
        // One follower may appear in several rows; each id is asked for once.
        if (!id.isEmpty() && !followerIds.contains(id))
            followerIds.append(id);
    }
    QHash<QString, QVariantMap> profiles;
    if (!followerIds.isEmpty()) {
        // Held for the read: the session goes with the account's client.
        QPointer<AccountSession> session = AccountSession::of(services.backend());
        if (!session) {
            fail(noBackendError().toString());
            co_return;
        }
        const auto found = co_await session->profiles(followerIds);
        if (!found.ok()) {
            fail(found.error().toString());
            co_return;
        }
        for (const QVariant& row : found.value())
            profiles.insert(idOf(row), row.toMap());
    }

    QVariantList combined;
    for (const QVariant& row : notifier.value())
        combined.append(inbox::fromNotifier(row.toMap()));
    // Appends the rows themselves, not the list as one entry. The later sort is stable, so of two
    // rows with the same created_at the notifier row stays first.
    combined.append(direct);
    if (!self)
        co_return;
    const QVariantList enriched = co_await _enrichNotificationRows(combined);
    if (!self)
        co_return;

    QVariantList entries;
    for (const QVariant& row : requests.value()) {
        QVariantMap entry = row.toMap();
        const QString followerId = textOf(entry, u"follower_id"_s);
        // A follower whose profile was not found keeps an empty value here, and the request stays
        // in the list with the fallback texts.
        entry.insert(u"profile"_s,
                     profiles.contains(followerId) ? QVariant(profiles[followerId]) : QVariant());
        entries.append(entry);
    }
    // Both lists are in place before loading ends, so the page never sees a finished load with the
    // old rows. Grouping keeps list order, which makes this sort the order within each group too.
    setNotifications(inbox::sortedNewestFirst(enriched));
    setFollowRequests(entries);
    setLoading(false);
    Q_EMIT loadFinished();
}

QCoro::Task<QVariantList> InboxScreenState::_enrichNotificationRows(QVariantList rows)
{
    if (rows.isEmpty())
        co_return rows;
    // Everything needed from this object is taken before the first suspension, and nothing of it
    // is touched afterwards. That is why there is no QPointer to the page here.
    QPointer<AccountSession> session = AccountSession::of(m_services.backend());
    CommunityRepository communityRepository(m_services);
    const QStringList senders = inbox::senderNames(rows);
    const QStringList communities = inbox::communityNames(rows);
    QHash<QString, QVariantMap> profiles;
    QHash<QString, QVariantMap> places;
    if (!senders.isEmpty()) {
        // Starts out as an error so that a missing session takes the same path as a failed read: a
        // warning, no profiles, and the rows still go through enrich.
        supabase::Result<QVariantList> found = noBackendError();
        if (session)
            found = co_await session->profilesByUsername(senders);
        if (found.ok())
            profiles = inbox::indexByLowerName(found.value(), u"username"_s);
        else
            qCWarning(lcInbox).noquote() << "[InboxScreen] notification visual enrichment failed:"
                                         << found.error().toString();
    }
    if (!communities.isEmpty()) {
        const auto found = co_await communityRepository.communitiesByName(communities);
        if (found.ok())
            places = inbox::indexByLowerName(found.value(), u"name"_s);
        else
            qCWarning(lcInbox).noquote() << "[InboxScreen] notification visual enrichment failed:"
                                         << found.error().toString();
    }
    co_return inbox::enrich(rows, profiles, places);
}

// --- Writes -------------------------------------------------------------------------------------

QCoro::Task<bool> InboxScreenState::_markAsRead(QString id)
{
    QPointer<InboxScreenState> self(this);
    NotificationRepository repository = *m_repository;
    // Looked up before the first suspension, while the list is sure to be there. An id that is not
    // listed goes to communities_notifier.
    const QString table = inbox::tableFor(rowById(id));
    auto written = co_await repository.setRead(table, id);
    // A `notifications` row counts as read by either is_read or read_at, so when the flag cannot
    // be written the time is tried instead. The second result replaces the first and decides the
    // outcome.
    if (!written.ok() && table == inbox::NotificationsSource) {
        const QString now = (self ? m_services.now() : QDateTime::currentDateTimeUtc())
                                .toUTC()
                                .toString(Qt::ISODateWithMs);
        written = co_await repository.setReadAt(id, now);
    }
    if (!written.ok()) {
        qCWarning(lcInbox).noquote()
            << "[InboxScreen] markAsRead error:" << written.error().toString();
        co_return false;
    }
    // The write succeeded even though the page is gone, so the answer is still true.
    if (!self)
        co_return true;
    for (QVariant& entry : m_notifications) {
        if (idOf(entry) == id) {
            // The variant holds the map by value: the changed copy has to be stored back, and the
            // model gets the same row so that tile and list agree.
            QVariantMap row = entry.toMap();
            row.insert(u"is_read"_s, true);
            entry = row;
            m_notificationModel.updateKeyedRow(id, row);
            break;
        }
    }
    Q_EMIT notificationsChanged();
    co_return true;
}

QCoro::Task<int> InboxScreenState::_markAllAsRead()
{
    QPointer<InboxScreenState> self(this);
    // The ids are gathered before any mark starts, because the marks change m_notifications as
    // they finish.
    QStringList ids;
    for (const QVariant& row : visibleRows()) {
        const QString id = idOf(row);
        if (!isTrue(row.toMap().value(u"is_read"_s)) && !id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        co_return 0;
    // Tasks start at once, so the marks run together; each updates its own row.
    std::vector<QCoro::Task<bool>> marks;
    marks.reserve(size_t(ids.size()));
    for (const QString& id : ids)
        marks.push_back(_markAsRead(id));
    int failed = 0;
    for (QCoro::Task<bool>& mark : marks) {
        // Every mark is awaited, even after a failure, so the count is complete: with five marks
        // and two failures this returns 2 and the notice names 2. Awaiting in order does not make
        // the writes sequential, as they are already running.
        if (!co_await mark)
            ++failed;
    }
    if (failed > 0 && self)
        Q_EMIT notice(failed == 1 ? u"1 notification could not be marked as read"_s
                                  : u"%1 notifications could not be marked as read"_s.arg(failed));
    co_return failed;
}

QCoro::Task<bool> InboxScreenState::_deleteNotification(QString id)
{
    QPointer<InboxScreenState> self(this);
    NotificationRepository repository = *m_repository;
    const QString table = inbox::tableFor(rowById(id));
    // Marked before the tile goes, so that a reload or age tick during the delete does not bring
    // it back.
    m_deleting.insert(id);
    // Repeats until no tile has this id, since rows of the two tables can share one.
    while (m_notificationModel.removeKeyedRow(id)) {
    }
    Q_EMIT notificationsChanged();
    const auto removed = co_await repository.remove(table, id);
    if (!removed.ok())
        qCWarning(lcInbox).noquote() << "[InboxScreen] delete error:" << removed.error().toString();
    if (!self)
        co_return removed.ok();
    // Has to come before the rebuild below: visibleRows leaves out ids still in the set, so the
    // tile would stay hidden after a failed delete.
    m_deleting.remove(id);
    if (removed.ok()) {
        m_notifications.removeIf([&id](const QVariant& row) { return idOf(row) == id; });
        Q_EMIT notificationsChanged();
    } else {
        // The tile comes back where it stood.
        rebuildNotificationModel();
    }
    co_return removed.ok();
}

QCoro::Task<bool> InboxScreenState::_resolveFollowRequest(QString id, bool accept)
{
    QPointer<InboxScreenState> self(this);
    NotificationRepository repository = *m_repository;
    supabase::Result<void> written;
    if (accept)
        written = co_await repository.acceptFollowRequest(id);
    else
        written = co_await repository.removeFollowRequest(id);
    // After a failed write the card stays. If only the page is gone, the write's success is still
    // reported.
    if (!written.ok() || !self)
        co_return written.ok();
    m_followRequests.removeIf([&id](const QVariant& row) { return idOf(row) == id; });
    m_requestModel.removeKeyedRow(id);
    co_return true;
}

// --- Realtime -----------------------------------------------------------------------------------

void InboxScreenState::_subscribeRealtime()
{
    // Closes an earlier channel first, so that a second call does not deliver each event twice.
    unsubscribe();
    if (m_currentUserId.isEmpty())
        return;
    QPointer<InboxScreenState> self(this);
    LiveChannel channel =
        m_repository->openInboxChannel(m_currentUserId, [self](const supabase::ChangeEvent& event) {
            if (self)
                self->_receiveRealtimeRow(event.table, event.newRecord.toVariantMap());
        });
    if (!channel)
        return;
    channel->subscribe([](supabase::ChannelStatus status, const QString& error) {
        qCDebug(lcInbox).noquote()
            << "[InboxScreen] realtime status=" << supabase::statusName(status) << error;
    });
    m_channel = std::move(channel);
}

void InboxScreenState::_receiveRealtimeRow(const QString& table, const QVariantMap& row)
{
    // An event without a new record has nothing to show.
    if (row.isEmpty())
        return;
    if (table == inbox::NotificationsSource)
        _insertRealtimeNotification(inbox::fromNotifications(row));
    else if (table == inbox::NotifierSource)
        _insertRealtimeNotification(inbox::fromNotifier(row));
}

QCoro::Task<void> InboxScreenState::_insertRealtimeNotification(QVariantMap row)
{
    QPointer<InboxScreenState> self(this);
    // Built outside the co_await: GCC 12 cannot keep an initializer list across a suspension.
    QVariantList single;
    single.append(row);
    const QVariantList enriched = co_await _enrichNotificationRows(single);
    if (!self || enriched.isEmpty())
        co_return;
    const QVariantMap fresh = enriched.first().toMap();
    const QString id = idOf(fresh);
    const QString source = textOf(fresh, u"_source"_s);
    // An id is unique only within its table, so the source is compared as well.
    const auto sameRow = [&](const QVariant& entry) {
        return idOf(entry) == id && textOf(entry.toMap(), u"_source"_s) == source;
    };
    if (m_notifications.removeIf(sameRow) > 0) {
        const int shown = m_notificationModel.indexOf(id);
        // indexOf goes by id alone, so the tile found may belong to the other table's row; that
        // one must stay.
        if (shown >= 0 && sameRow(m_notificationModel.get(shown)))
            m_notificationModel.removeKeyedRow(id);
    }
    // Stored even while its id is being deleted, so that a failed delete can show it again. Being
    // first in the list also keeps it first in its group at the next rebuild, where groupStart
    // puts it now.
    m_notifications.prepend(fresh);
    if (!m_deleting.contains(id))
        m_notificationModel.insertKeyedRow(groupStart(fresh), fresh);
    Q_EMIT notificationsChanged();
    Q_EMIT realtimeRowInserted();
}

void InboxScreenState::unsubscribe()
{
    m_channel.close();
}

// --- Lists --------------------------------------------------------------------------------------

QVariantList InboxScreenState::visibleRows() const
{
    if (m_deleting.isEmpty())
        return m_notifications;
    QVariantList rows;
    for (const QVariant& row : m_notifications) {
        if (!m_deleting.contains(idOf(row)))
            rows.append(row);
    }
    return rows;
}

std::optional<QVariantMap> InboxScreenState::rowById(const QString& id) const
{
    // Searches the full list, including rows hidden by a running delete; the first match wins.
    for (const QVariant& row : m_notifications) {
        if (idOf(row) == id)
            return row.toMap();
    }
    return std::nullopt;
}

void InboxScreenState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void InboxScreenState::setNotifications(QVariantList rows)
{
    m_notifications = std::move(rows);
    rebuildNotificationModel();
}

void InboxScreenState::rebuildNotificationModel()
{
    // Set before grouping and before setRows, so the groups made here and the model's "group"
    // values come from the same time.
    m_now = m_services.now();
    QVariantList display;
    for (const auto& [heading, rows] : inbox::grouped(visibleRows(), m_now))
        display.append(rows);
    // Rows that stay keep their tiles; only roles whose values moved on are reported.
    m_notificationModel.setRows(display);
    // The check keeps frequent rebuilds from restarting the interval and putting off the next
    // tick.
    if (!m_ageTimer.isActive())
        m_ageTimer.start();
    Q_EMIT notificationsChanged();
}

int InboxScreenState::groupStart(const QVariantMap& row) const
{
    const QStringList headings = inbox::groupHeadings();
    // Uses m_now and not the current time, because the groups of the tiles it is compared with
    // were worked out at m_now.
    const qsizetype group = headings.indexOf(inbox::groupFor(textOf(row, u"created_at"_s), m_now));
    int index = 0;
    // Skips the tiles of earlier groups, relying on the model being in heading order. For a row of
    // group 1 and tiles in groups 0, 0, 1, 2 it stops at index 2; in an empty model it gives 0.
    while (index < m_notificationModel.count() &&
           headings.indexOf(m_notificationModel.value(index, "group").toString()) < group)
        ++index;
    return index;
}

void InboxScreenState::setFollowRequests(QVariantList rows)
{
    m_followRequests = std::move(rows);
    // The request ages are computed from m_now, so it is renewed before the rows go in.
    m_now = m_services.now();
    m_requestModel.setRows(m_followRequests);
}

} // namespace korvantis
