/*
 * Keeps one chat's rows in memory and fills them from the cache, page reads, a timer-driven sync
 * and single rows handed in by callers. Each change moves m_rows into a merge function and passes
 * the result to apply, which puts the rows back and replays the edits on the model. The reads are
 * coroutines, so the object may be closed or destroyed while they wait, and they test for both
 * before they touch the rows again. Paging rests on a cursor, the created_at text of the oldest
 * row reached so far. Once close() has run, later calls and late answers leave the rows as they
 * are.
 */
#include "features/chat/timeline/chat_timeline.h"

#include "features/chat/chat_logging.h"
#include "features/chat/timeline/timeline_cache.h"
#include "platform/preferences_store.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// Entries that are not maps are dropped, so the result can be shorter than the answer; the tests
// for a full page count the answer itself, not this list.
QList<QVariantMap> rowMaps(const QVariantList& rows)
{
    QList<QVariantMap> out;
    out.reserve(rows.size());
    for (const QVariant& row : rows) {
        if (row.typeId() == QMetaType::QVariantMap)
            out.append(row.toMap());
    }
    return out;
}

QString createdAtOf(const QVariantMap& row)
{
    return textOf(row.value(u"created_at"_s));
}

} // namespace

ChatTimeline::ChatTimeline(QString communityId, Dependencies dependencies, QObject* parent)
    : QObject(parent), m_communityId(std::move(communityId)), m_deps(std::move(dependencies))
{
    // An empty predicate counts as permission. A tick that finds a sync still waiting does
    // nothing, because syncLatest returns at once while m_syncRunning is set.
    connect(&m_syncTimer, &QTimer::timeout, this, [this] {
        if (!m_syncAllowed || m_syncAllowed())
            syncLatest();
    });
}

ChatClock ChatTimeline::clock() const
{
    return m_deps.clock ? m_deps.clock() : ChatClock::system();
}

// The timeline and the model each hold the rows. m_rows is set first, so a slot reached from the
// model's signals already reads the new rows. The edits must be replayed in full and in order, or
// the two copies drift apart.
void ChatTimeline::apply(MergeResult result)
{
    m_rows = std::move(result.rows);
    m_model.applyEdits(result.edits);
}

void ChatTimeline::writeCache()
{
    if (m_deps.preferences)
        TimelineCache(*m_deps.preferences).write(m_communityId, m_rows);
}

void ChatTimeline::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

// The three values change together under one signal, which also fires when only the cursor
// differs.
void ChatTimeline::setPaging(bool loadingOlder, bool hasMoreOlder, const QString& cursor)
{
    if (m_loadingOlder == loadingOlder && m_hasMoreOlder == hasMoreOlder && m_olderCursor == cursor)
        return;
    m_loadingOlder = loadingOlder;
    m_hasMoreOlder = hasMoreOlder;
    m_olderCursor = cursor;
    Q_EMIT pagingChanged();
}

void ChatTimeline::paintCached()
{
    if (m_closed || !m_deps.preferences)
        return;
    const ChatClock now = clock();
    const QList<QVariantMap> painted =
        visibleTimelineRows(TimelineCache(*m_deps.preferences).read(m_communityId), me(), now);
    if (painted.isEmpty() || !m_rows.isEmpty())
        return;
    apply(replaceTimeline(std::move(m_rows), painted, now));
    setLoading(false);
    // The cache cannot tell whether older rows exist, so paging is left open from the oldest
    // painted row; a first page that succeeds sets the flag from its own size.
    setPaging(m_loadingOlder, true, createdAtOf(painted.first()));
    Q_EMIT positionAtNewestEnd();
    Q_EMIT rowsShown(painted);
}

QCoro::Task<void> ChatTimeline::loadFirstPage()
{
    if (m_closed)
        co_return;
    // The guard turns null if the timeline is destroyed during the wait, and the local shared_ptr
    // keeps the repository alive until the answer is in.
    QPointer<ChatTimeline> self(this);
    if (m_rows.isEmpty())
        setLoading(true);
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    const auto answer =
        co_await repository->latestMessages(m_communityId, MessageRepository::FirstPageSize);
    // self is tested first, since m_closed may be read only while the object exists. A closed
    // timeline leaves here without firstPageFinished.
    if (!self || m_closed)
        co_return;
    if (!answer.ok()) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] Load failed:" << answer.error().toString();
        m_firstPageFailed = true;
        setLoading(false);
        Q_EMIT firstPageFinished();
        co_return;
    }
    const ChatClock now = clock();
    const QList<QVariantMap> visible = visibleTimelineRows(rowMaps(answer.value()), me(), now);
    apply(replaceTimeline(std::move(m_rows), visible, now));
    m_firstPageFailed = false;
    setLoading(false);
    // An answer shorter than the page size means that nothing older is left. The size is taken
    // before filtering, so hidden rows cannot make a full page look like the last one.
    const bool full = answer.value().size() >= MessageRepository::FirstPageSize;
    // m_loadingOlder passes through unchanged, because an older page may still be on its way.
    setPaging(m_loadingOlder, full,
              visible.isEmpty() ? m_olderCursor : createdAtOf(visible.first()));
    writeCache();
    Q_EMIT rowsShown(visible);
    Q_EMIT positionAtNewestEnd();
    Q_EMIT firstPageFinished();
}

QCoro::Task<void> ChatTimeline::loadOlder()
{
    if (m_closed || m_loadingOlder || !m_hasMoreOlder || m_olderCursor.isEmpty())
        co_return;
    QPointer<ChatTimeline> self(this);
    // Setting the flag before the wait is what turns a second call away until this one ends.
    setPaging(true, m_hasMoreOlder, m_olderCursor);
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    const auto answer = co_await repository->olderMessages(m_communityId, m_olderCursor,
                                                           MessageRepository::OlderPageSize);
    if (!self || m_closed)
        co_return;
    if (!answer.ok()) {
        // The cursor stays, so the next trigger asks for the same page again.
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] Older load failed:" << answer.error().toString();
        setPaging(false, m_hasMoreOlder, m_olderCursor);
        Q_EMIT olderPageFinished();
        co_return;
    }
    const QList<QVariantMap> fetched = rowMaps(answer.value());
    const bool full = answer.value().size() >= MessageRepository::OlderPageSize;
    // The page's oldest row, hidden ones included, so that a page of rows hidden from this
    // person moves the cursor past them.
    const QString cursor = fetched.isEmpty() ? m_olderCursor : createdAtOf(fetched.last());
    const ChatClock now = clock();
    const QList<QVariantMap> visible = visibleTimelineRows(fetched, me(), now);
    if (!visible.isEmpty()) {
        MergeResult merged = addOlderPage(std::move(m_rows), visible, now);
        // Only rows the merge inserted are announced, not those it merely updated. They are copied
        // out here because apply takes the merge result away.
        QList<QVariantMap> fresh;
        for (const TimelineEdit& edit : std::as_const(merged.edits)) {
            if (edit.kind == TimelineEdit::Kind::Insert) {
                for (const TimelineEntry& entry : edit.entries)
                    fresh.append(entry.row);
            }
        }
        apply(std::move(merged));
        if (!fresh.isEmpty()) {
            writeCache();
            Q_EMIT rowsShown(fresh);
        }
    }
    setPaging(false, full, cursor);
    Q_EMIT olderPageFinished();
}

QCoro::Task<void> ChatTimeline::syncLatest()
{
    if (m_closed || m_syncRunning)
        co_return;
    QPointer<ChatTimeline> self(this);
    m_syncRunning = true;
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    const auto answer =
        co_await repository->latestMessages(m_communityId, MessageRepository::FirstPageSize);
    if (!self)
        co_return;
    // Cleared as soon as the object is known to exist and ahead of the other exits, so a failed
    // read does not block the syncs after it.
    m_syncRunning = false;
    if (m_closed)
        co_return;
    m_lastSyncFailed = !answer.ok();
    if (!answer.ok()) {
        qCWarning(lcChat).noquote()
            << "[CommunityMessages] realtime fallback sync failed:" << answer.error().toString();
        Q_EMIT syncFinished();
        co_return;
    }
    const ChatClock now = clock();
    const QList<QVariantMap> fetched = visibleTimelineRows(rowMaps(answer.value()), me(), now);
    // Leaves before m_rows is moved away. An empty answer against a timeline that holds rows still
    // goes through the merge.
    if (fetched.isEmpty() && m_rows.isEmpty()) {
        Q_EMIT syncFinished();
        co_return;
    }
    MergeResult merged = syncLatestMessages(std::move(m_rows), fetched, now);
    // Both flags are read before apply consumes the edits. Updates alone give changed without
    // added: the cache is written, but the list is not told to follow.
    const bool added = insertedCount(merged.edits) > 0;
    const bool changed = !merged.edits.isEmpty();
    apply(std::move(merged));
    if (changed)
        writeCache();
    Q_EMIT rowsShown(fetched);
    if (added)
        Q_EMIT newestRowsAdded();
    Q_EMIT syncFinished();
}

void ChatTimeline::appendOrReplace(const QVariantMap& row, const QString& replaceLocalId)
{
    if (m_closed)
        return;
    MergeResult merged = appendOrReplaceMessage(std::move(m_rows), row, replaceLocalId, clock());
    const bool changed = !merged.edits.isEmpty();
    apply(std::move(merged));
    // Sent even when the merge changed nothing, whereas the cache is written only after a change.
    Q_EMIT rowsShown({row});
    if (changed)
        writeCache();
}

void ChatTimeline::showOwnCopy(const QVariantMap& copy, const QString& replaceLocalId)
{
    if (m_closed)
        return;
    // The copy has to be in the model before the two signals that move the list towards it.
    appendOrReplace(copy, replaceLocalId);
    Q_EMIT newestRowsAdded();
    Q_EMIT ownCopyShown();
}

bool ChatTimeline::removeMessage(const QString& id)
{
    if (m_closed || id.isEmpty())
        return false;
    MergeResult result = removeMessageById(std::move(m_rows), id);
    const bool removed = !result.edits.isEmpty();
    apply(std::move(result));
    if (removed)
        writeCache();
    return removed;
}

// A second call replaces the predicate and restarts the timer. The first sync comes one interval
// later, not at once.
void ChatTimeline::startSync(std::function<bool()> allowed, std::chrono::milliseconds interval)
{
    if (m_closed)
        return;
    m_syncAllowed = std::move(allowed);
    m_syncTimer.start(interval);
}

// Reads on their way are not cancelled; they find the flag set when they resume and return.
void ChatTimeline::close()
{
    m_closed = true;
    m_syncTimer.stop();
}

} // namespace korvantis::chat
