/*
 * Holds the profile's own communities, the public ones and the mini-chats, and feeds two row
 * models with what the filter, the search and the hidden ids leave of them. Loads, realtime events
 * and finished writes all hand their lists to setLists(), which rebuilds the models and then
 * signals. start() makes the first load, opens both channels and starts the refresh timer; from
 * then on a change of profile loads and subscribes anew. Coroutines note the profile id before
 * they wait and compare it afterwards, so that an answer for another profile does not reach the
 * lists. A write that finishes during a load queues one more pass of that load.
 */
#include "community_content.h"

#include "data/community_repository.h"
#include "data/member_repository.h"
#include "data/message_repository.h"
#include "features/home/home_rules.h"
#include "utils/logging.h"
#include "utils/row_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// The keys newDots() answers for. "all" and "games" have no branch of their own in hasNewFor() and
// take its last test, while "public" never gets a dot.
const QStringList ChipKeys{u"all"_s,       u"public"_s, u"unread"_s,
                           u"important"_s, u"mini"_s,   u"games"_s};

QString isoNow(const QDateTime& now)
{
    // Converted to UTC first, so the text ends in Z whatever time zone `now` carries.
    return now.toUTC().toString(Qt::ISODateWithMs);
}

// The list with the row of that id (as text) replaced by `change` applied to a copy of it.
template <typename Change>
QVariantList withRowChanged(const QVariantList& rows, const QString& id, Change change)
{
    // The caller's list stays as it was: the loop works on this copy. toMap() also gives a copy,
    // so a changed row has to be assigned back to its entry. With no matching id the result equals
    // the input.
    QVariantList out = rows;
    for (QVariant& entry : out) {
        QVariantMap row = entry.toMap();
        if (textOf(row, u"id"_s) != id)
            continue;
        change(row);
        entry = row;
    }
    return out;
}

void logStatus(const QString& prefix, supabase::ChannelStatus status, const QString& error)
{
    qCInfo(lcHome).noquote() << prefix + supabase::statusName(status) + u" error="_s +
                                    (error.isEmpty() ? u"none"_s : error);
}

} // namespace

CommunityContentState::CommunityContentState(QObject* parent)
    : ServicesUser(parent),
      m_visibleCommunities(
          {{"communityId", [](const QVariantMap& row) { return textOf(row, u"id"_s); }},
           {"opensPreview",
            [this](const QVariantMap& row) { return QVariant(opensPreview(m_filter, row)); }}}),
      m_visibleMiniChats(
          {{"chatId", [](const QVariantMap& row) { return textOf(row, u"id"_s); }},
           {"username",
            [this](const QVariantMap& row) { return miniChatFields(row).value(u"username"_s); }},
           {"avatarUrl",
            [this](const QVariantMap& row) { return miniChatFields(row).value(u"avatarUrl"_s); }},
           {"preview", [](const QVariantMap& row) { return QVariant(miniChatPreview(row)); }},
           {"hasUnread",
            [](const QVariantMap& row) { return QVariant(isTrue(row.value(u"has_unread"_s))); }},
           {"tappable",
            [this](const QVariantMap& row) {
                // Both ids are needed, since drawerArgs passes both on; without either one the row
                // cannot be tapped.
                return QVariant(!textOf(row, u"other_user_id"_s).isEmpty() &&
                                !m_profileId.isEmpty());
            }},
           {"drawerArgs", [this](const QVariantMap& row) {
                const QVariantMap fields = miniChatFields(row);
                const QString id = textOf(row, u"id"_s);
                // A row without an id gives a null initialChatId rather than an empty text.
                return QVariant(QVariantMap{
                    {u"profileId"_s, m_profileId},
                    {u"avatarUrl"_s, fields.value(u"avatarUrl"_s)},
                    {u"otherUserId"_s, textOf(row, u"other_user_id"_s)},
                    {u"username"_s, fields.value(u"username"_s)},
                    {u"initialChatId"_s, id.isEmpty() ? QVariant() : id},
                });
            }}})
{
    // Gives the object repositories from the start, so that m_repository and m_miniChatRepository
    // are not null even before the owner sets its services.
    setServices(ServicesContext());
    m_miniChatRefreshTimer.setInterval(MiniChatRefreshInterval);
    connect(&m_miniChatRefreshTimer, &QTimer::timeout, this, [this] { _refreshMiniChats(); });
}

CommunityContentState::~CommunityContentState()
{
    m_miniChatRefreshTimer.stop();
    m_miniChatChannel.close();
    m_communityChannel.close();
}

void CommunityContentState::setServices(ServicesContext services)
{
    setServices(std::move(services), nullptr, nullptr);
}

void CommunityContentState::setServices(ServicesContext services,
                                        std::unique_ptr<CommunityRepository> repository,
                                        std::unique_ptr<MiniChatRepository> miniChats)
{
    // Stored before the repositories are made, because the default ones are built from m_services.
    // Nothing is loaded or subscribed again here, so a change after start() leaves the open
    // channels as they are.
    m_services = std::move(services);
    // Shared ownership lets a running coroutine hold on to the repository after this object has
    // gone or has been given another one; _writeImportant() does so.
    m_repository = repository ? std::shared_ptr<CommunityRepository>(std::move(repository))
                              : std::make_shared<CommunityRepository>(m_services);
    m_miniChatRepository = miniChats ? std::shared_ptr<MiniChatRepository>(std::move(miniChats))
                                     : std::make_shared<MiniChatRepository>(m_services);
}

void CommunityContentState::setMiniChatRefreshInterval(std::chrono::milliseconds interval)
{
    m_miniChatRefreshTimer.setInterval(interval);
}

// --- Properties ----------------------------------------------------------------------------------

void CommunityContentState::setAccount(const QVariant& account)
{
    const QString profileId = home::profileIdOf(account);
    // Compared before m_profileId is overwritten. New account data for the same profile is stored
    // and signalled, but loads nothing.
    const bool switched = profileId != m_profileId;
    m_account = account;
    m_profileId = profileId;
    Q_EMIT accountChanged();
    if (!switched)
        return;
    rebuildVisible();
    // Before start() the new profile is just remembered, and start() loads for it. The calls below
    // read m_profileId, so it has to be set by now.
    if (m_started) {
        _loadCommunities();
        _subscribeToMiniChats();
        _subscribeToCommunityMessages();
    }
}

void CommunityContentState::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    rebuildVisible();
}

void CommunityContentState::setSectionQuery(const QString& query)
{
    if (query == m_sectionQuery)
        return;
    m_sectionQuery = query;
    Q_EMIT sectionQueryChanged();
    rebuildVisible();
}

QVariantMap CommunityContentState::newDots() const
{
    QVariantMap dots;
    // Works on the full lists, not the visible ones, so the chosen filter and the search text do
    // not change the dots.
    for (const QString& key : ChipKeys)
        dots.insert(key, hasNewFor(key, m_myCommunities, m_miniChats));
    return dots;
}

// --- Rules ---------------------------------------------------------------------------------------

QString CommunityContentState::communityMessagePreview(const QVariantMap& message)
{
    const QString text = textOf(message, u"message_text"_s).trimmed();
    if (!text.isEmpty())
        return text;
    const QVariant typeValue = message.value(u"message_type"_s);
    // A missing type counts as "text", which matches no branch below, so a message with neither
    // text nor type reads "New community message".
    const QString type = isMissing(typeValue) ? u"text"_s : textValue(typeValue);
    if (type == "image"_L1 || type == "photo"_L1)
        return u"Sent a photo"_s;
    if (type == "video"_L1)
        return u"Sent a video"_s;
    if (type == "audio"_L1 || type == "voice"_L1)
        return u"Sent a voice message"_s;
    if (type == "drop"_L1)
        return u"Shared a Drop"_s;
    return u"New community message"_s;
}

QString CommunityContentState::miniChatPreview(const QVariantMap& miniChat)
{
    // Text made of spaces alone counts as none, and the type then decides. An unknown or absent
    // type gives "Mini-chat".
    const QString text = textOf(miniChat, u"last_message"_s).trimmed();
    if (!text.isEmpty())
        return text;
    static const QHash<QString, QString> byType{
        {u"photo"_s, u"Sent a photo"_s},     {u"gif"_s, u"Sent a GIF"_s},
        {u"sticker"_s, u"Sent a sticker"_s}, {u"meme"_s, u"Sent a meme"_s},
        {u"music"_s, u"Sent music"_s},       {u"audio"_s, u"Sent an audio message"_s},
    };
    return byType.value(textOf(miniChat, u"last_message_type"_s), u"Mini-chat"_s);
}

QVariantList CommunityContentState::filteredCommunities(const QString& filter,
                                                        const QVariantList& mine,
                                                        const QVariantList& publicRows)
{
    if (filter == "public"_L1)
        return publicRows;
    // Filters without a rule here, such as "all", "mini" and "games", show the profile's own
    // communities unchanged.
    if (filter != "unread"_L1 && filter != "important"_L1)
        return mine;
    QVariantList rows;
    for (const QVariant& entry : mine) {
        const QVariantMap row = entry.toMap();
        const bool keep = filter == "unread"_L1 ? countOf(row.value(u"unread_count"_s)) > 0
                                                : isTrue(row.value(u"is_important"_s));
        if (keep)
            rows.append(entry);
    }
    return rows;
}

bool CommunityContentState::hasNewFor(const QString& filter, const QVariantList& mine,
                                      const QVariantList& miniChats)
{
    const auto any = [](const QVariantList& rows, auto test) {
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const QVariant& row) { return test(row.toMap()); });
    };
    if (filter == "public"_L1)
        return false;
    if (filter == "mini"_L1)
        return any(miniChats,
                   [](const QVariantMap& row) { return isTrue(row.value(u"has_unread"_s)); });
    if (filter == "unread"_L1)
        return any(
            mine, [](const QVariantMap& row) { return countOf(row.value(u"unread_count"_s)) > 0; });
    // Asks for is_new, not for unread messages: an important row with unread_count 3 and is_new
    // false lights "all" and "unread" but not "important".
    if (filter == "important"_L1)
        return any(mine, [](const QVariantMap& row) {
            return isTrue(row.value(u"is_new"_s)) && isTrue(row.value(u"is_important"_s));
        });
    return any(mine, [](const QVariantMap& row) {
        return countOf(row.value(u"unread_count"_s)) > 0 || isTrue(row.value(u"is_new"_s));
    });
}

bool CommunityContentState::opensPreview(const QString& filter, const QVariantMap& community)
{
    // Either sign of membership is enough to skip the preview: a row with is_member false but
    // membership_status "active" does not open it. Under any filter but "public" the answer is
    // false.
    return filter == "public"_L1 && !isTrue(community.value(u"is_member"_s)) &&
           textOf(community, u"membership_status"_s) != "active"_L1;
}

QVariantMap CommunityContentState::miniChatFields(const QVariantMap& row) const
{
    const QVariantMap profile = row.value(u"other_profile"_s).toMap();
    const QVariant username = profile.value(u"username"_s);
    QVariant avatar = profile.value(u"avatar_url"_s);
    // profile_url is the second choice, read when avatar_url is missing.
    if (isMissing(avatar))
        avatar = profile.value(u"profile_url"_s);
    return {{u"username"_s, isMissing(username) ? u"user"_s : textValue(username)},
            {u"avatarUrl"_s, textValue(avatar)}};
}

// --- Lists ---------------------------------------------------------------------------------------

void CommunityContentState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

// An argument left out (nullopt) keeps that list, whereas an empty list replaces it with nothing.
// Callers coming back from a wait must first check that the profile is still the active one,
// because the lists are stamped with the current m_profileId.
void CommunityContentState::setLists(std::optional<QVariantList> mine,
                                     std::optional<QVariantList> publicRows,
                                     std::optional<QVariantList> miniChats)
{
    if (mine) {
        m_myCommunities = std::move(*mine);
        // Tells runLoads() whose rows are shown, so that after a failed read it can keep this
        // profile's rows and clear another's. The public list has no such stamp, as it is read
        // without a profile id.
        m_listsProfileId = m_profileId;
    }
    if (publicRows)
        m_publicCommunities = std::move(*publicRows);
    if (miniChats) {
        m_miniChats = std::move(*miniChats);
        m_miniChatsProfileId = m_profileId;
    }
    // The models are rebuilt before the signal, so a listener finds them up to date.
    rebuildVisible();
    Q_EMIT listsChanged();
}

void CommunityContentState::rebuildVisible()
{
    // Both sides are lowered and the query is trimmed, so " Chess " finds "chess club". A match in
    // either the name or the description is enough, and an empty query lets every row through.
    const QString query = m_sectionQuery.trimmed().toLower();
    QVariantList communities;
    for (const QVariant& entry :
         filteredCommunities(m_filter, m_myCommunities, m_publicCommunities)) {
        const QVariantMap row = entry.toMap();
        const QString id = textOf(row, u"id"_s);
        // Hidden rows stay in m_myCommunities and are left out here, so taking an id out of the
        // hidden set and rebuilding brings the row back without a load.
        if (!id.isEmpty() && m_hiddenCommunityIds.contains(id))
            continue;
        if (!query.isEmpty() && !textOf(row, u"name"_s).toLower().contains(query) &&
            !textOf(row, u"description"_s).toLower().contains(query))
            continue;
        communities.append(entry);
    }
    m_visibleCommunities.setRows(communities);

    // The search text and the filter do not touch the mini-chats; only hidden ones are left out.
    QVariantList miniChats;
    for (const QVariant& entry : std::as_const(m_miniChats)) {
        if (!m_hiddenMiniChatIds.contains(textOf(entry.toMap(), u"id"_s)))
            miniChats.append(entry);
    }
    m_visibleMiniChats.setRows(miniChats);
}

// --- Lifecycle -----------------------------------------------------------------------------------

void CommunityContentState::start()
{
    // A second call would open the channels and load again, so it does nothing.
    if (m_started)
        return;
    m_started = true;
    _loadCommunities();
    _subscribeToMiniChats();
    _subscribeToCommunityMessages();
    m_miniChatRefreshTimer.start();
}

void CommunityContentState::reload()
{
    _loadCommunities();
}

// --- Loads ---------------------------------------------------------------------------------------

void CommunityContentState::_loadCommunities(bool showSkeleton)
{
    // Raised even when a load is already running, so that a reload asked for by the user shows at
    // once; runLoads() lowers it at the end. Calls with false refresh quietly behind the rows
    // shown.
    if (showSkeleton)
        setLoading(true);
    // However many requests come in during a run, they share one flag and cost one more pass.
    if (m_loadRunning) {
        m_loadQueued = true;
        return;
    }
    runLoads();
}

// Call it after a successful write and before patching the lists. With no load running there is
// nothing to queue, as the caller's own patch already shows the new value.
void CommunityContentState::rereadAfterWrite()
{
    // A load on its way read the lists before this write and would put the old values back:
    // read them once more after it.
    if (m_loadRunning)
        m_loadQueued = true;
}

QCoro::Task<void> CommunityContentState::runLoads()
{
    QPointer<CommunityContentState> self(this);
    // Set before the first suspension. The task runs eagerly, so the flag is already up when
    // _loadCommunities() gets control back, and a second run cannot start beside this one.
    m_loadRunning = true;
    bool failed = false;
    do {
        // Cleared before the reads start: a request that arrives while they are under way sets it
        // again and leads to another pass.
        m_loadQueued = false;
        // Reset on each pass, so the message at the end depends on the last pass alone. A failed
        // first pass followed by a good one stays silent.
        failed = false;
        // A copy to compare with later, since m_profileId can change during the waits. After
        // start() such a change also queues a load, so the `continue` for a stale answer goes to
        // the loop's condition and begins a pass for the new profile.
        const QString profileId = m_profileId;
        if (!m_repository->hasBackend()) {
            // Running without a backend (it was never configured): nothing to load.
            qCInfo(lcHome) << "no backend client: the communities page stays empty";
            // In a do-while loop this jumps to the condition. With nothing queued the loop ends,
            // and loading is still lowered and loadFinished() still emitted.
            continue;
        }
        // Started together (tasks run eagerly), then awaited in turn.
        auto mineTask = m_repository->userCommunities(profileId);
        auto publicTask = m_repository->publicCommunities();
        auto miniTask = _loadMiniChats(profileId);
        // This object may be gone after any of the three waits, so the lines down to the check of
        // `self` touch locals only.
        const supabase::Result<QVariantList> mine = co_await std::move(mineTask);
        const supabase::Result<QVariantList> publicRows = co_await std::move(publicTask);
        std::optional<QVariantList> miniChats = co_await std::move(miniTask);
        if (!self)
            co_return;
        // A load for a profile that is no longer active is dropped.
        if (profileId != m_profileId)
            continue;
        // A failed read keeps the list shown, unless that list is another profile's.
        for (const auto* answer : {&mine, &publicRows}) {
            // A failed mini-chat read is not counted here: _loadMiniChats() logs it and returns
            // nullopt, and no message is shown for it.
            if (!answer->ok()) {
                failed = true;
                qCWarning(lcHome).noquote()
                    << "community list load failed:" << answer->error().toString();
            }
        }
        // Left empty, it tells setLists() to keep the list. Example: after a switch from profile A
        // to B a failed read finds m_listsProfileId still at A and clears the rows; that call
        // stamps them with B, so a further failure for B keeps what is shown.
        std::optional<QVariantList> mineRows;
        if (mine.ok())
            mineRows = mine.value();
        else if (m_listsProfileId != profileId)
            mineRows = QVariantList{};
        // The public rows do not depend on the profile, so a failed read keeps them even after a
        // switch.
        std::optional<QVariantList> publicList;
        if (publicRows.ok())
            publicList = publicRows.value();
        if (!miniChats && m_miniChatsProfileId != profileId)
            miniChats = QVariantList{};
        setLists(std::move(mineRows), std::move(publicList), std::move(miniChats));
    } while (m_loadQueued);
    // Lowered before the signals below, so that a handler which calls reload() starts a new run
    // instead of queueing for one that has ended.
    m_loadRunning = false;
    setLoading(false);
    if (failed)
        Q_EMIT snackRequested(u"Could not refresh your communities. Check your connection."_s);
    Q_EMIT loadFinished();
}

// The id is taken by value, so that it lives in the coroutine's own frame across the wait. nullopt
// stands for a failed read and an empty list for a profile without chats; callers treat the two
// differently.
QCoro::Task<std::optional<QVariantList>> CommunityContentState::_loadMiniChats(QString profileId)
{
    // Only locals after the suspension: the page may be gone when the answer arrives.
    const supabase::Result<QVariantList> rows = co_await m_miniChatRepository->chatsOf(profileId);
    if (!rows.ok()) {
        qCWarning(lcHome).noquote() << "mini-chat load failed:" << rows.error().toString();
        co_return std::nullopt;
    }
    co_return rows.value();
}

QCoro::Task<void> CommunityContentState::_refreshMiniChats()
{
    // One refresh at a time: a call made while another is waiting for its answer returns without
    // queueing a further one and without emitting miniChatsRefreshed().
    if (m_refreshingMiniChats)
        co_return;
    m_refreshingMiniChats = true;
    QPointer<CommunityContentState> self(this);
    const QString profileId = m_profileId;
    std::optional<QVariantList> answer = co_await _loadMiniChats(profileId);
    if (!self)
        co_return;
    // Lowered before the signals, so that a handler may ask for the next refresh. It must come
    // after the check of `self`, as it is a member.
    m_refreshingMiniChats = false;
    // A failed refresh keeps what is shown; an answer for a profile no longer active is dropped.
    if (answer && profileId == m_profileId)
        setLists(std::nullopt, std::nullopt, std::move(answer));
    Q_EMIT miniChatsRefreshed();
}

// --- Channels ------------------------------------------------------------------------------------

void CommunityContentState::_subscribeToCommunityMessages()
{
    // The old channel is closed first, so that events for the former profile stop before the new
    // one is opened. If no channel can be opened, the member stays closed.
    m_communityChannel.close();
    // The handlers hold a guarded pointer, because an event may be delivered after this object has
    // gone.
    QPointer<CommunityContentState> self(this);
    CommunityRepository::HomeChannelHandlers handlers;
    handlers.messageInserted = [self](const supabase::ChangeEvent& event) {
        if (self)
            self->_applyIncomingCommunityMessage(event.newRecord.toVariantMap());
    };
    handlers.messageUpdated = [self](const supabase::ChangeEvent& event) {
        if (self)
            self->_applyCommunityMessageChange(event.newRecord.toVariantMap());
    };
    // A listed community's new name or picture shows at once.
    handlers.communityUpdated = [self](const supabase::ChangeEvent& event) {
        if (self)
            self->applyCommunityRowChange(event.newRecord.toVariantMap());
    };
    // A community this profile was added to, approved for or removed from.
    handlers.membershipChanged = [self](const supabase::ChangeEvent&) {
        // The event carries no complete community row to show, so the lists are read again,
        // without the loading state.
        if (self)
            self->_loadCommunities(false);
    };
    LiveChannel channel = m_repository->openHomeChannel(m_profileId, std::move(handlers));
    if (!channel)
        return;
    // Back after a lost connection: rows may have changed meanwhile, and a load made during the
    // outage failed.
    connect(channel.get(), &supabase::RealtimeChannel::rejoined, this,
            [this] { _loadCommunities(false); });
    // Called after the handler for `rejoined` is connected, so that no rejoin can be missed.
    channel->subscribe([](supabase::ChannelStatus status, const QString& error) {
        logStatus(u"community realtime status="_s, status, error);
    });
    m_communityChannel = std::move(channel);
}

void CommunityContentState::_subscribeToMiniChats()
{
    m_miniChatChannel.close();
    QPointer<CommunityContentState> self(this);
    LiveChannel channel = m_miniChatRepository->openHomeChannel(
        m_profileId,
        [self](const supabase::ChangeEvent& event) {
            if (self)
                self->_applyIncomingMiniChatMessage(event.newRecord.toVariantMap());
        },
        [self](const supabase::ChangeEvent& event) {
            // A deletion has no new record, so the old one is passed on to identify the chat.
            if (self)
                self->_applyMiniChatChange(event.newRecord.isEmpty()
                                               ? event.oldRecord.toVariantMap()
                                               : event.newRecord.toVariantMap());
        });
    if (!channel)
        return;
    channel->subscribe([self](supabase::ChannelStatus status, const QString& error) {
        logStatus(u"mini-chat realtime status="_s, status, error);
        // Reads the chats again once the channel is live, which picks up messages that came in
        // between the last read and the subscription.
        if (self && status == supabase::ChannelStatus::Subscribed)
            self->_refreshMiniChats();
    });
    m_miniChatChannel = std::move(channel);
}

// --- Live updates --------------------------------------------------------------------------------

void CommunityContentState::_applyIncomingCommunityMessage(const QVariantMap& message)
{
    const QString communityId = textOf(message, u"community_id"_s);
    // A new message brings a hidden community back. remove() tells whether the id was hidden, so
    // the models are rebuilt only when something changes.
    if (!communityId.isEmpty() && m_hiddenCommunityIds.remove(communityId))
        rebuildVisible();
    if (communityId.isEmpty() || m_profileId.isEmpty())
        return;

    const auto found =
        std::find_if(m_myCommunities.cbegin(), m_myCommunities.cend(), [&](const QVariant& row) {
            return textOf(row.toMap(), u"id"_s) == communityId;
        });
    // A message alone holds neither the name nor the picture of a community, so an unknown one is
    // fetched with the lists instead of being made up here.
    if (found == m_myCommunities.cend()) {
        _loadCommunities(false);
        return;
    }

    // This account left it (here or elsewhere): the list no longer holds it.
    if (textOf(message, u"event_type"_s) == u"member_left"_s &&
        textOf(message, u"sender_id"_s) == m_profileId) {
        _loadCommunities(false);
        return;
    }

    const bool fromOther = textOf(message, u"sender_id"_s) != m_profileId;
    const bool reading = communityId == m_readingCommunityId;
    // One's own messages and those of the chat now open are not new. With unread_count 2, a
    // message from someone else in a closed chat gives 3 and is_new true; one's own message leaves
    // 2 and sets is_new false.
    const bool isNew = fromOther && !reading;
    QVariantMap row = found->toMap();
    row.insert(u"last_message"_s, communityMessagePreview(message));
    const QVariant createdAt = message.value(u"created_at"_s);
    row.insert(u"last_activity_at"_s, isMissing(createdAt) ? QVariant(isoNow(now())) : createdAt);
    row.insert(u"unread_count"_s, countOf(row.value(u"unread_count"_s)) + (isNew ? 1 : 0));
    row.insert(u"is_new"_s, isNew);

    QVariantList mine = m_myCommunities;
    // `found` points into m_myCommunities, which is unchanged until setLists(), so its distance
    // from the start is also the right index in the copy. After setLists() the iterator must not
    // be used; `row` is a copy and stays valid.
    mine.removeAt(found - m_myCommunities.cbegin());
    mine.prepend(row);
    setLists(std::move(mine), std::nullopt, std::nullopt);
    if (isNew)
        Q_EMIT incomingMessageFeedback();
    // The read mark follows, so that the next load does not count it either.
    if (fromOther && reading)
        _markRead(row);
}

void CommunityContentState::applyCommunityRowChange(const QVariantMap& row)
{
    const QString id = textOf(row, u"id"_s);
    if (id.isEmpty())
        return;
    // Every message moves the row's counters too: only what the card and the tab show counts.
    static const QStringList shown{u"name"_s, u"avatar_url"_s, u"card_asset"_s};
    // Gathers the columns that differ in either list, so that communityRowChanged() carries just
    // these and the id.
    QVariantMap changed;
    const auto patch = [&](QVariantList& list) {
        bool any = false;
        for (QVariant& entry : list) {
            QVariantMap listed = entry.toMap();
            if (textOf(listed, u"id"_s) != id)
                continue;
            for (const QString& key : shown) {
                const QVariant now = row.value(key);
                const QVariant was = listed.value(key);
                // A record without the column leaves the listed value alone, and two missing
                // values count as equal even when they are stored differently. Without these tests
                // a partial record would wipe names and pictures.
                if (!row.contains(key) || (isMissing(now) && isMissing(was)) || now == was)
                    continue;
                listed.insert(key, now);
                changed.insert(key, now);
                any = true;
            }
            entry = listed;
        }
        return any;
    };
    QVariantList mine = m_myCommunities;
    QVariantList publicRows = m_publicCommunities;
    // Both lists are patched in separate statements, because joining the calls with || would skip
    // the public list whenever the first one changed.
    const bool mineChanged = patch(mine);
    const bool publicChanged = patch(publicRows);
    // Updates that move nothing but counters end here, without rebuilding the models or emitting a
    // signal.
    if (!mineChanged && !publicChanged)
        return;
    setLists(mineChanged ? std::optional(std::move(mine)) : std::nullopt,
             publicChanged ? std::optional(std::move(publicRows)) : std::nullopt, std::nullopt);
    changed.insert(u"id"_s, id);
    Q_EMIT communityRowChanged(changed);
}

void CommunityContentState::_applyCommunityMessageChange(const QVariantMap& message)
{
    // Edits are ignored; a deletion matters because it can change the last message and the unread
    // count. Neither can be worked out from the deleted row alone, so the lists are read again.
    if (m_profileId.isEmpty() || !(isTrue(message.value(u"is_deleted_for_everyone"_s)) ||
                                   isTrue(message.value(u"is_deleted"_s))))
        return;
    const QString communityId = textOf(message, u"community_id"_s);
    const bool listed =
        std::any_of(m_myCommunities.cbegin(), m_myCommunities.cend(), [&](const QVariant& row) {
            return textOf(row.toMap(), u"id"_s) == communityId;
        });
    if (listed)
        _loadCommunities(false);
}

void CommunityContentState::setReadingCommunityId(const QString& id)
{
    if (id == m_readingCommunityId)
        return;
    // Stored before the signal and the search below, as _applyIncomingCommunityMessage() reads it
    // to decide whether a message counts as unread.
    m_readingCommunityId = id;
    Q_EMIT readingCommunityIdChanged();
    // A chat opened other than by its card (a tab brought back, a search) is read all the same.
    const auto found =
        std::find_if(m_myCommunities.cbegin(), m_myCommunities.cend(),
                     [&](const QVariant& row) { return textOf(row.toMap(), u"id"_s) == id; });
    // An empty id means that no chat is open any more, so there is nothing to load or to mark as
    // read.
    if (id.isEmpty())
        return;
    // Not listed yet: a community just joined or made in that tab.
    if (found == m_myCommunities.cend())
        _loadCommunities(false);
    else if (countOf(found->toMap().value(u"unread_count"_s)) > 0)
        _markRead(found->toMap());
}

void CommunityContentState::_applyIncomingMiniChatMessage(const QVariantMap& message)
{
    const QString chatId = textOf(message, u"chat_id"_s);
    // As with communities, a new message makes a hidden chat visible again.
    if (!chatId.isEmpty() && m_hiddenMiniChatIds.remove(chatId))
        rebuildVisible();
    if (chatId.isEmpty() || m_profileId.isEmpty())
        return;
    // The server filters by party; this keeps a stray row out all the same.
    if (textOf(message, u"sender_id"_s) != m_profileId &&
        textOf(message, u"receiver_id"_s) != m_profileId)
        return;

    const auto found =
        std::find_if(m_miniChats.cbegin(), m_miniChats.cend(),
                     [&](const QVariant& row) { return textOf(row.toMap(), u"id"_s) == chatId; });
    // A listed chat is patched and moved to the front at once, ahead of the server's answer. A
    // chat not listed yet appears with the refresh at the end, which runs in both cases.
    if (found != m_miniChats.cend()) {
        QVariantMap row = found->toMap();
        const QVariant type = message.value(u"message_type"_s);
        const QVariant createdAt = message.value(u"created_at"_s);
        row.insert(u"last_message"_s, textOf(message, u"message_text"_s));
        row.insert(u"last_message_type"_s, isMissing(type) ? QVariant(u"text"_s) : type);
        row.insert(u"last_message_at"_s,
                   isMissing(createdAt) ? QVariant(isoNow(now())) : createdAt);
        row.insert(u"last_sender_id"_s, message.value(u"sender_id"_s));
        // A message this profile sent leaves has_unread as it was; it neither sets nor clears the
        // mark.
        if (textOf(message, u"receiver_id"_s) == m_profileId)
            row.insert(u"has_unread"_s, true);
        QVariantList chats = m_miniChats;
        chats.removeAt(found - m_miniChats.cbegin());
        chats.prepend(row);
        setLists(std::nullopt, std::nullopt, std::move(chats));
    }
    _refreshMiniChats();
}

void CommunityContentState::_applyMiniChatChange(const QVariantMap& record)
{
    if (m_profileId.isEmpty())
        return;
    const QString id = textOf(record, u"id"_s);
    // The record of a deleted chat may hold little more than its id, in which case the participant
    // columns below cannot match. Looking the id up in the list still catches it.
    const bool listed = !id.isEmpty() && std::any_of(m_miniChats.cbegin(), m_miniChats.cend(),
                                                     [&](const QVariant& row) {
                                                         return textOf(row.toMap(), u"id"_s) == id;
                                                     });
    if (listed || textOf(record, u"participant_low"_s) == m_profileId ||
        textOf(record, u"participant_high"_s) == m_profileId)
        _refreshMiniChats();
}

// --- Card and sheet actions ----------------------------------------------------------------------

void CommunityContentState::markRead(const QVariantMap& community)
{
    // The returned task is dropped here. A QCoro task runs on without being awaited, so the write
    // still finishes and updates the lists.
    _markRead(community);
}

void CommunityContentState::toggleSave(const QVariantMap& community)
{
    answerSave(community);
}

void CommunityContentState::confirmImportant(const QVariantMap& community)
{
    reportImportant(community);
}

void CommunityContentState::hideCommunity(const QVariantMap& community)
{
    const QString id = textOf(community, u"id"_s);
    if (id.isEmpty())
        return;
    // Kept in memory by this object and not written anywhere; the next message in the community
    // takes the id out again.
    m_hiddenCommunityIds.insert(id);
    rebuildVisible();
}

void CommunityContentState::hideMiniChat(const QVariantMap& miniChat)
{
    const QString id = textOf(miniChat, u"id"_s);
    if (id.isEmpty())
        return;
    m_hiddenMiniChatIds.insert(id);
    rebuildVisible();
}

// The row is taken by value, since the caller's reference may be gone by the time the answer
// arrives. A failed write is logged and leaves the count as it was.
QCoro::Task<void> CommunityContentState::_markRead(QVariantMap community)
{
    const QString id = textOf(community, u"id"_s);
    const QString profileId = m_profileId;
    if (id.isEmpty() || profileId.isEmpty())
        co_return;
    QPointer<CommunityContentState> self(this);
    const auto result = co_await m_repository->markRead(id, profileId);
    if (!result.ok()) {
        qCWarning(lcHome).noquote() << "mark_community_read failed:" << result.error().toString();
        co_return;
    }
    // `self` is tested first, because reading m_profileId needs a living object. After a switch of
    // profile the list belongs to someone else and is left alone.
    if (!self || profileId != self->m_profileId)
        co_return;
    rereadAfterWrite();
    // Starts from the list as it is now, not as it was before the wait, so changes made meanwhile
    // are kept. Only the count is reset, not is_new.
    setLists(withRowChanged(m_myCommunities, id,
                            [](QVariantMap& row) { row.insert(u"unread_count"_s, 0); }),
             std::nullopt, std::nullopt);
}

QCoro::Task<bool> CommunityContentState::_toggleSave(QVariantMap community)
{
    const QString id = textOf(community, u"id"_s);
    const QString profileId = m_profileId;
    // The answer when nothing was written: on missing ids or a failed call the caller gets the
    // state the row already had.
    const bool wasSaved = isTrue(community.value(u"is_saved"_s));
    if (id.isEmpty() || profileId.isEmpty())
        co_return wasSaved;
    QPointer<CommunityContentState> self(this);
    const auto result = co_await m_repository->toggleSave(id, profileId);
    if (!result.ok()) {
        qCWarning(lcHome).noquote() << "toggle_save_community failed:" << result.error().toString();
        co_return wasSaved;
    }
    const bool saved = result.value();
    // The write has succeeded by now, so its new state is returned even though the lists are no
    // longer this profile's to change.
    if (!self || profileId != self->m_profileId)
        co_return saved;
    rereadAfterWrite();
    // Example: with A unsaved, B saved and C unsaved, saving C first sets its flag and the
    // partition then gives B, C, A.
    QVariantList mine = withRowChanged(
        m_myCommunities, id, [saved](QVariantMap& row) { row.insert(u"is_saved"_s, saved); });
    // Saved first; each group keeps its order.
    std::stable_partition(mine.begin(), mine.end(), [](const QVariant& row) {
        return isTrue(row.toMap().value(u"is_saved"_s));
    });
    setLists(std::move(mine), std::nullopt, std::nullopt);
    co_return saved;
}

QCoro::Task<void> CommunityContentState::answerSave(QVariantMap community)
{
    QPointer<CommunityContentState> self(this);
    // Read before the row is moved into _toggleSave(), as it is empty or unspecified afterwards.
    // The signal is also emitted after a failure, with the old state, so that whoever waits for it
    // gets an answer.
    const QString id = textOf(community, u"id"_s);
    const bool saved = co_await _toggleSave(std::move(community));
    if (self)
        Q_EMIT self->saveAnswered(id, saved);
}

// Flips the Important mark and tells how it went: Skipped when an id is missing, Failed when there
// is no backend or a call fails, Refused when the profile is neither a member nor the owner,
// Written otherwise. The waits here can outlast the page, so page members are read before the
// first one or behind a check of `self`.
QCoro::Task<CommunityContentState::ImportantResult>
CommunityContentState::_writeImportant(QVariantMap community)
{
    const QString id = textOf(community, u"id"_s);
    const QString profileId = m_profileId;
    if (id.isEmpty() || profileId.isEmpty())
        co_return ImportantResult::Skipped;
    if (!backend())
        co_return ImportantResult::Failed;
    QPointer<CommunityContentState> self(this);
    // Held here so that a confirmed write finishes even when the page closes meanwhile.
    const std::shared_ptr<CommunityRepository> repository = m_repository;
    const MemberRepository members(m_services);
    // The new value is the opposite of the row passed in, not of the stored one, so it follows
    // what the card showed when it was pressed.
    const bool important = !isTrue(community.value(u"is_important"_s));

    const auto updated = co_await members.setImportant(id, profileId, important);
    if (!updated.ok())
        co_return ImportantResult::Failed;
    // An update that matches no row is a success with count 0, not an error, so the case has to be
    // told apart by its value.
    if (updated.value() == 0) {
        // No membership row: only the community's owner gets one made here, as its owner; the
        // owner is read from the backend, not from the row the page holds.
        const auto owner = co_await repository->ownerOf(id);
        if (!owner.ok())
            co_return ImportantResult::Failed;
        if (owner.value() != profileId)
            co_return ImportantResult::Refused;
        const auto inserted = co_await members.addOwnerMembership(id, profileId, important);
        if (!inserted.ok())
            co_return ImportantResult::Failed;
    }

    // The list is patched only while the page lives and shows the same profile. The result is
    // Written either way, as the backend already holds the change.
    if (self && profileId == self->m_profileId) {
        self->rereadAfterWrite();
        self->setLists(withRowChanged(self->m_myCommunities, id,
                                      [important](QVariantMap& row) {
                                          row.insert(u"is_important"_s, important);
                                      }),
                       std::nullopt, std::nullopt);
    }
    co_return ImportantResult::Written;
}

QCoro::Task<void> CommunityContentState::reportImportant(QVariantMap community)
{
    QPointer<CommunityContentState> self(this);
    const ImportantResult result = co_await _writeImportant(std::move(community));
    if (!self)
        co_return;
    // Written and Skipped show no message: the first is visible in the list, and the second had
    // nothing to write.
    if (result == ImportantResult::Refused)
        Q_EMIT self->snackRequested(u"Only members can mark a community as Important."_s);
    else if (result == ImportantResult::Failed)
        Q_EMIT self->snackRequested(u"Could not update Important. Try again."_s);
}

} // namespace korvantis
