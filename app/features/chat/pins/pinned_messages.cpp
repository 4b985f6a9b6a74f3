/*
 * Keeps the list of pinned messages drawn from the timeline, turns a carousel through it and
 * writes pin changes. Both ways of refreshing, refresh() over the whole timeline and
 * scheduleRefresh() with refreshChanged() over a few rows, filter and sort through pinnedRows()
 * and end in apply(), the one place where m_rows, m_ids and the model change. togglePin() and
 * pinOnly() store first, then change the timeline row and refresh, so the list is still derived
 * from the timeline. After close() both timers stay off, and a write still on its way changes
 * nothing here when it returns.
 */
#include "features/chat/pins/pinned_messages.h"

#include "data/message_repository.h"
#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"
#include "features/chat/timeline/chat_timeline.h"

#include <QJsonObject>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

bool mayPin(const QVariantMap& row, const QString& me, const QString& myRole)
{
    if (myRole == u"admin" || myRole == u"owner")
        return true;
    const QString sender = textOf(row.value(u"sender_id"_s)).toLower();
    // Without the empty check, a row with no sender would match a chat with no current user.
    return !sender.isEmpty() && sender == me.toLower();
}

bool isPinned(const QVariantMap& row)
{
    const QVariant value = row.value(u"is_pinned"_s);
    // toBool() alone would also accept the number 1 or the text "true"; the type check keeps those
    // out.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QList<QVariantMap> pinnedRows(const QList<QVariantMap>& timelineRows, const QString& me)
{
    QList<QVariantMap> out;
    for (const QVariantMap& row : timelineRows) {
        if (isPinned(row) && !isDeletedForMe(row, me))
            out.append(row);
    }
    // Comparing text gives the order in time as long as the stamps share one format, as those of
    // nowText() do. The sort is stable, so equal or missing stamps keep the order of the rows
    // passed in.
    std::stable_sort(out.begin(), out.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return textOf(a.value(u"pinned_at"_s)) > textOf(b.value(u"pinned_at"_s));
    });
    return out;
}

QVariantMap pinnedCardOf(const QVariantMap& row)
{
    const QString username = textOf(row.value(u"username"_s));
    const QString text = textOf(row.value(u"message_text"_s));
    // Fixed words stand in for what is missing, so a pin with only media reads "Pinned message"
    // here and "Media attachment" in pinnedPreviewOf().
    return {{u"heading"_s, username.isEmpty() ? u"Pinned"_s : username},
            {u"text"_s, text.isEmpty() ? u"Pinned message"_s : text},
            {u"avatarUrl"_s, textOf(row.value(u"avatar_url"_s))}};
}

QVariantMap pinnedPreviewOf(const QVariantMap& row)
{
    // Text of only spaces counts as none and lets the media locators decide, media_url before
    // file_url.
    const QString text = textOf(row.value(u"message_text"_s)).trimmed();
    if (!text.isEmpty())
        return {{u"text"_s, text}, {u"media"_s, false}};
    QString locator = textOf(row.value(u"media_url"_s)).trimmed();
    if (locator.isEmpty())
        locator = textOf(row.value(u"file_url"_s)).trimmed();
    if (!locator.isEmpty())
        return {{u"text"_s, u"Media attachment"_s}, {u"media"_s, true}};
    return {{u"text"_s, QString()}, {u"media"_s, false}};
}

// The canUnpin role asks canPin(), which reads the user and role at that moment. The model can't
// notice when those change, so permissionChanged() has to make it recompute.
PinnedMessages::PinnedMessages(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_model({{"messageId", [](const QVariantMap& row) { return textOf(row.value(u"id"_s)); }},
               {"previewText",
                [](const QVariantMap& row) { return pinnedPreviewOf(row).value(u"text"_s); }},
               {"previewMedia",
                [](const QVariantMap& row) { return pinnedPreviewOf(row).value(u"media"_s); }},
               {"canUnpin", [this](const QVariantMap& row) { return canPin(row); }}},
              this)
{
    m_timer.setInterval(m_deps.carouselInterval);
    connect(&m_timer, &QTimer::timeout, this, &PinnedMessages::advance);
    // A single shot of 0 ms fires once control is back in the event loop, so several
    // scheduleRefresh() calls in one turn end in one refreshChanged().
    m_refreshSoon.setSingleShot(true);
    m_refreshSoon.setInterval(0);
    connect(&m_refreshSoon, &QTimer::timeout, this, &PinnedMessages::refreshChanged);
}

QVariantMap PinnedMessages::current() const
{
    // apply() hands the new rows to the model before it resets m_index, so an old index can
    // briefly meet a shorter list. The remainder keeps the access in range: index 4 with 3 rows
    // reads row 1.
    return m_rows.isEmpty() ? QVariantMap() : m_rows.at(m_index % m_rows.size());
}

bool PinnedMessages::canPin(const QVariantMap& row) const
{
    return mayPin(row, me(), myRole());
}

bool PinnedMessages::canPinId(const QString& messageId) const
{
    const auto row = timelineRow(messageId);
    return row && canPin(*row);
}

bool PinnedMessages::isPinnedId(const QString& messageId) const
{
    const auto row = timelineRow(messageId);
    return row && isPinned(*row);
}

// Hands out a copy of the row. A caller that changes it has to give it back through
// appendOrReplace(), as the pin methods do.
std::optional<QVariantMap> PinnedMessages::timelineRow(const QString& messageId) const
{
    if (!m_deps.timeline || messageId.isEmpty())
        return std::nullopt;
    const int index = m_deps.timeline->rows().indexOfId(messageId);
    if (index < 0)
        return std::nullopt;
    return m_deps.timeline->rows().at(index).row;
}

QString PinnedMessages::nowText() const
{
    const QDateTime now = m_deps.now ? m_deps.now() : QDateTime::currentDateTimeUtc();
    return now.toUTC().toString(Qt::ISODateWithMs);
}

// Takes the id by value because the coroutine outlives the caller's reference. A refused call ends
// silently, without a snack or pinFinished.
QCoro::Task<void> PinnedMessages::togglePin(QString messageId)
{
    const QString user = me();
    const auto row = timelineRow(messageId);
    if (user.isEmpty() || m_closed || !row || !canPin(*row))
        co_return;
    // Whether to pin or unpin is settled before the write, and the same values go into the
    // timeline row afterwards, so both carry the same time stamp.
    const bool pin = !isPinned(*row);
    const QString pinnedAt = pin ? nowText() : QString();
    // Unpinning sends JSON nulls, which clear the time and the user instead of leaving the old
    // ones in place.
    QJsonObject values{{u"is_pinned"_s, pin},
                       {u"pinned_at"_s, pin ? QJsonValue(pinnedAt) : QJsonValue()},
                       {u"pinned_by"_s, pin ? QJsonValue(user) : QJsonValue()}};
    // This object may be destroyed during the write. The QPointer shows that afterwards, and the
    // shared pointer keeps the repository alive until the call is done.
    QPointer<PinnedMessages> self(this);
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    const auto stored = co_await repository->updatePin(messageId, values);
    if (!self || m_closed)
        co_return;
    if (!stored.ok()) {
        qCWarning(lcChat).noquote() << u"community pin failed: "_s + stored.error().toString();
        Q_EMIT snackRequested(u"Could not update pin"_s, true);
        Q_EMIT pinFinished(messageId, false);
        co_return;
    }
    // The row as stored now; it may have changed while the write was on its way.
    if (auto shown = timelineRow(messageId)) {
        shown->insert(u"is_pinned"_s, pin);
        shown->insert(u"pinned_at"_s, pin ? QVariant(pinnedAt) : QVariant());
        shown->insert(u"pinned_by"_s, pin ? QVariant(user) : QVariant());
        m_deps.timeline->appendOrReplace(*shown);
    }
    refresh();
    Q_EMIT snackRequested(pin ? u"Message pinned"_s : u"Message unpinned"_s, false);
    Q_EMIT pinFinished(messageId, true);
}

QCoro::Task<void> PinnedMessages::pinOnly(QString messageId)
{
    messageId = messageId.trimmed();
    const auto row = timelineRow(messageId);
    if (m_closed || !row || !canPin(*row))
        co_return;
    QPointer<PinnedMessages> self(this);
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    // Unlike togglePin(), this writes neither pinned_at nor pinned_by. The local row keeps the
    // pinned_at it had, and that decides its place in the list.
    const QJsonObject values{{u"is_pinned"_s, true}, {u"updated_at"_s, nowText()}};
    const auto stored = co_await repository->updatePin(messageId, values);
    if (!self || m_closed)
        co_return;
    if (!stored.ok()) {
        qCWarning(lcChat).noquote()
            << u"[CommunityMessages] pin failed: "_s + stored.error().toString();
        Q_EMIT snackRequested(u"Could not pin this message"_s, true);
        Q_EMIT pinFinished(messageId, false);
        co_return;
    }
    if (auto shown = timelineRow(messageId)) {
        shown->insert(u"is_pinned"_s, true);
        m_deps.timeline->appendOrReplace(*shown);
    }
    refresh();
    Q_EMIT snackRequested(u"Pinned"_s, false);
    Q_EMIT pinFinished(messageId, true);
}

void PinnedMessages::refresh()
{
    if (m_closed || !m_deps.timeline)
        return;
    // The full pass covers whatever was waiting, so the pending partial one is dropped.
    m_refreshSoon.stop();
    m_changedIds.clear();
    apply(pinnedRows(m_deps.timeline->rows().rows(), me()));
}

void PinnedMessages::scheduleRefresh(const QStringList& changedIds)
{
    if (m_closed)
        return;
    for (const QString& id : changedIds)
        m_changedIds.insert(id);
    if (!m_refreshSoon.isActive())
        m_refreshSoon.start();
}

void PinnedMessages::refreshChanged()
{
    if (m_closed || !m_deps.timeline)
        return;
    // Taking the set leaves it empty for the next round. The current pins join the candidates
    // because one may have been unpinned or removed without being listed.
    QSet<QString> ids = std::exchange(m_changedIds, {});
    for (const QString& id : std::as_const(m_ids))
        ids.insert(id);
    // The candidates still in the timeline, in its order.
    const TimelineRows& timeline = m_deps.timeline->rows();
    QList<std::pair<int, QString>> found;
    for (const QString& id : std::as_const(ids)) {
        const int index = id.isEmpty() ? -1 : timeline.indexOfId(id);
        if (index >= 0)
            found.append({index, id});
    }
    // A QSet has no useful order. Sorting by index restores the timeline's order, which
    // pinnedRows() relies on for equal stamps.
    std::sort(found.begin(), found.end());
    QList<QVariantMap> rows;
    rows.reserve(found.size());
    for (const auto& [index, id] : std::as_const(found))
        rows.append(timeline.at(index).row);
    apply(pinnedRows(rows, me()));
}

void PinnedMessages::apply(QList<QVariantMap> rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const QVariantMap& row : rows)
        ids.append(textOf(row.value(u"id"_s)));
    // The ids are compared in order, so [a, b] turning into [b, a] counts as another set and
    // restarts the carousel.
    const bool sameSet = ids == m_ids;
    if (sameSet && rows == m_rows)
        return;
    m_rows = std::move(rows);
    m_ids = std::move(ids);
    QVariantList modelRows;
    modelRows.reserve(m_rows.size());
    for (const QVariantMap& row : std::as_const(m_rows))
        modelRows.append(row);
    m_model.setRows(modelRows);
    if (sameSet) {
        // Same pins, newer contents (an edit, a deletion for everyone): the carousel goes on.
        Q_EMIT messagesChanged();
        Q_EMIT carouselIndexChanged();
        return;
    }
    // Another set: the carousel starts again at the first pin, a full interval from now.
    m_timer.stop();
    m_index = 0;
    Q_EMIT messagesChanged();
    Q_EMIT carouselIndexChanged();
    updateTimer();
}

void PinnedMessages::setCarouselShown(bool shown)
{
    if (shown == m_carouselShown)
        return;
    m_carouselShown = shown;
    updateTimer();
    Q_EMIT carouselShownChanged();
}

void PinnedMessages::updateTimer()
{
    // One pin has nowhere to turn to.
    const bool turns = !m_closed && m_carouselShown && m_rows.size() > 1;
    // A timer already running isn't started again, since that would push back the next turn.
    if (!turns)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void PinnedMessages::advance()
{
    if (m_closed || m_rows.isEmpty())
        return;
    // Wraps after the last pin: with 3 rows, index 2 goes to 0. A single row gives its own index
    // and no signal.
    const int next = (m_index + 1) % int(m_rows.size());
    if (next == m_index)
        return;
    m_index = next;
    Q_EMIT carouselIndexChanged();
}

void PinnedMessages::close()
{
    // Set for good; nothing here opens the object again.
    m_closed = true;
    m_timer.stop();
    m_refreshSoon.stop();
}

} // namespace korvantis::chat
