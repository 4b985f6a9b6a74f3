/*
 * Runs one chat's message actions against the timeline, the backend and the clipboard. Wording,
 * columns and payloads come from plain rule functions; the methods here feed them the current
 * user, role, time and rows, and report back through signals. The coroutines take their arguments
 * by value and, after a wait, check a QPointer to this before using members, because the object
 * may be destroyed meanwhile. close() leaves the object alive and sets a flag that later steps
 * consult. Bulk actions start from the shared list of selected ids and end the selection when
 * done.
 */
#include "features/chat/screen/message_actions.h"

#include "data/chat_lookup_repository.h"
#include "data/message_repository.h"
#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"
#include "platform/clipboard.h"
#include "supabase/signal_wait.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

// How long a jump waits for an older page already on its way before it gives up.
constexpr std::chrono::seconds OlderPageWait{30};

// Log lines are written outside the coroutines: the logging macros' function names do not
// survive GCC's coroutine transform.
void logWarning(const QString& text)
{
    qCWarning(lcChat).noquote() << text;
}

// The section is left out because sheet() already groups the entries by it.
QVariantMap entryMap(const SheetEntry& entry)
{
    return {{u"key"_s, entry.key},
            {u"title"_s, entry.title},
            {u"subtitle"_s, entry.subtitle},
            {u"danger"_s, entry.danger}};
}

} // namespace

MessageActions::MessageActions(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(HighlightDuration);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] {
        if (m_closed || m_highlightedId.isEmpty())
            return;
        // Cleared before the signal, so that bindings reading highlightedId on it get the empty
        // value.
        m_highlightedId.clear();
        Q_EMIT highlightChanged();
    });
}

MessageActions::~MessageActions() = default;

// Cancels nothing: a backend call under way still finishes, and a deletion for everyone is still
// broadcast. What stops is the snack bars, the timeline changes after a deletion and the end of a
// pending jump.
void MessageActions::close()
{
    m_closed = true;
    m_highlightTimer.stop();
}

QString MessageActions::nowIso() const
{
    // UTC with milliseconds: a clock at 0 gives 1970-01-01T00:00:00.000Z.
    return QDateTime::fromMSecsSinceEpoch(clock().nowMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QList<QVariantMap> MessageActions::timelineRows() const
{
    return m_deps.timeline ? m_deps.timeline->rows().rows() : QList<QVariantMap>();
}

void MessageActions::setClipboardText(const QString& text)
{
    if (m_deps.clipboard) {
        m_deps.clipboard->setText(text);
        return;
    }
    Clipboard system;
    system.setText(text);
}

void MessageActions::snack(const QString& text, bool isError)
{
    // The one gate for closed chats, so coroutines that end in a snack bar need no check of their
    // own.
    if (!m_closed)
        Q_EMIT snackRequested(text, isError);
}

// --- The sheet ---------------------------------------------------------------------------------

QVariantMap MessageActions::sheet(const QVariantMap& row) const
{
    const SheetFlags flags = sheetFlags(row, me(), role());
    if (flags.messageId.isEmpty())
        return {};
    const QList<SheetEntry> entries = sheetEntries(flags);
    QVariantList sections;
    // Walks the labels rather than the entries, so a section without entries still comes out with
    // an empty list. An entry whose section is not among the labels would be dropped.
    for (const QString& label : sheetSections()) {
        QVariantList shown;
        for (const SheetEntry& entry : entries) {
            if (entry.section == label)
                shown.append(entryMap(entry));
        }
        sections.append(QVariantMap{{u"label"_s, label}, {u"entries"_s, shown}});
    }
    return {{u"messageId"_s, flags.messageId}, {u"own"_s, flags.own}, {u"sections"_s, sections}};
}

QString MessageActions::headerName(const QVariantMap& row, const QString& profileName) const
{
    // The chat:: prefix is needed here and in the like-named methods below: inside the class the
    // bare name finds the member, which hides the free function.
    return chat::headerName(row, me(), profileName);
}

QString MessageActions::headerLine(const QVariantMap& row) const
{
    return chat::headerLine(row);
}

QVariantList MessageActions::infoLines(const QVariantMap& row) const
{
    QVariantList out;
    for (const InfoLine& line : chat::infoLines(row, clock()))
        out.append(QVariantMap{{u"label"_s, line.label}, {u"value"_s, line.value}});
    return out;
}

QString MessageActions::linkLabel(const QVariantMap& link) const
{
    return chat::linkLabel(link);
}

QString MessageActions::unavailableText(const QString& key) const
{
    return unavailableEntryText(key);
}

void MessageActions::copy(const QVariantMap& row)
{
    // Unlike bulkCopy(), this does not ask whether there is any text, and it shows no snack bar.
    setClipboardText(textOf(row.value(u"message_text"_s)));
}

QCoro::Task<void> MessageActions::translateMessage(QVariantMap row)
{
    QPointer<MessageActions> self(this);
    std::optional<qint64> age;
    const QString user = me();
    if (!user.isEmpty() && m_deps.lookups) {
        // The local copy keeps the repository alive during the wait, even if this object and its
        // dependencies go away.
        std::shared_ptr<ChatLookupRepository> lookups = m_deps.lookups;
        const auto createdAt = co_await lookups->profileCreatedAt(user);
        if (!self)
            co_return;
        // An unreadable creation time skips the age rule.
        if (createdAt.ok())
            age = accountAgeDays(createdAt.value(), clock());
    }
    snack(translateAnswer(row, age));
}

// --- Selection ---------------------------------------------------------------------------------

void MessageActions::startSelection(const QString& messageId)
{
    // In selection mode, an empty or already selected id changes nothing and sends no signal.
    // Outside it, an empty id still turns the mode on, with a count of 0.
    const bool add = !messageId.isEmpty() && !m_selected.contains(messageId);
    if (m_selectionMode && !add)
        return;
    m_selectionMode = true;
    if (add)
        m_selected.append(messageId);
    Q_EMIT selectionChanged();
}

void MessageActions::toggleSelection(const QString& messageId)
{
    if (messageId.isEmpty())
        return;
    // removeOne() tells whether the id was there, so one call decides the direction and no id is
    // held twice. With a and b selected, toggling a leaves b; toggling b then empties the list and
    // ends the mode.
    if (!m_selected.removeOne(messageId))
        m_selected.append(messageId);
    if (m_selected.isEmpty())
        m_selectionMode = false;
    Q_EMIT selectionChanged();
}

void MessageActions::clearSelection()
{
    // Both are checked because the mode can be on with nothing selected, after startSelection()
    // with an empty id.
    if (!m_selectionMode && m_selected.isEmpty())
        return;
    endSelection();
}

// Mode and ids change together before the single signal, so a listener does not see one without
// the other.
void MessageActions::endSelection()
{
    m_selectionMode = false;
    m_selected.clear();
    Q_EMIT selectionChanged();
}

bool MessageActions::isSelected(const QString& messageId) const
{
    return m_selected.contains(messageId);
}

// --- Deleting ----------------------------------------------------------------------------------

QCoro::Task<bool> MessageActions::deleteForEveryoneTask(QVariantMap row, bool showFeedback)
{
    const QString id = textOf(row.value(u"id"_s));
    if (id.isEmpty() || !m_deps.repository)
        co_return false;
    QPointer<MessageActions> self(this);
    // Decided once before the first wait, so that the message row, the drop and the broadcast
    // agree even if the role changes meanwhile.
    const bool byAdmin = deletedByAdmin(row, me(), role());
    const QString dropId = textOf(row.value(u"moment_id"_s)).trimmed();
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    std::shared_ptr<ChatLookupRepository> lookups = m_deps.lookups;
    const auto updated =
        co_await repository->updateMessage(id, deleteForEveryoneUpdate(byAdmin, nowIso()));
    if (!self)
        co_return false;
    // A request can succeed and still change no row; that counts as a failure too, and the
    // timeline keeps the message.
    if (!updated.ok() || !updated.value()) {
        logWarning(u"[DeleteForEveryone] error: "_s + (updated.ok()
                                                           ? u"the message row was not changed"_s
                                                           : updated.error().toString()));
        if (showFeedback)
            snack(u"Could not delete message on server"_s, true);
        co_return false;
    }
    // The message row is already deleted here, so a failing drop update is only logged and the
    // result stays true.
    if (!dropId.isEmpty() && lookups) {
        const auto dropped =
            co_await lookups->updateDrop(dropId, dropDeleteUpdate(byAdmin, nowIso()));
        if (!self)
            co_return true;
        if (!dropped.ok())
            logWarning(u"[DeleteForEveryone] moments update error: "_s +
                       dropped.error().toString());
    }
    const CommunityFacts community = m_deps.community ? m_deps.community() : CommunityFacts{};
    const QVariantMap shown = deletedForEveryoneRow(row, community.id, byAdmin);
    // Sent before the check for a closed chat, so that the deletion is announced even when the
    // user has left.
    if (m_deps.realtime)
        m_deps.realtime->broadcastDeletedForEveryone(shown);
    if (m_closed || !m_deps.timeline)
        co_return true;
    // A message the timeline does not hold is not put into it by its deletion.
    if (m_deps.timeline->rows().indexOfId(id) >= 0)
        m_deps.timeline->appendOrReplace(shown);
    Q_EMIT pinsChanged();
    if (showFeedback)
        snack(textOf(shown.value(u"message_text"_s)));
    co_return true;
}

QCoro::Task<bool> MessageActions::deleteForMeTask(QString messageId, bool showFeedback)
{
    const QString user = me();
    if (user.isEmpty() || messageId.isEmpty() || !m_deps.repository)
        co_return false;
    QPointer<MessageActions> self(this);
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    const auto hidden = co_await repository->hideForUser(messageId, user);
    if (!self)
        co_return false;
    if (!hidden.ok() || !hidden.value()) {
        logWarning(u"[DeleteMessageForMe] error: "_s + (hidden.ok()
                                                            ? u"the message row was not changed"_s
                                                            : hidden.error().toString()));
        if (showFeedback)
            snack(u"Could not delete message"_s, true);
        co_return false;
    }
    // The message is hidden in the backend by now, so the answer is true even when there is no
    // open timeline to update.
    if (m_closed || !m_deps.timeline)
        co_return true;
    m_deps.timeline->removeMessage(messageId);
    Q_EMIT pinsChanged();
    if (showFeedback)
        snack(u"Message deleted for you"_s);
    co_return true;
}

QVariantMap MessageActions::bulkDeleteChoice() const
{
    if (m_selected.isEmpty())
        return {};
    // Counts the rows found in the timeline, not the ids: with three selected and two of them
    // loaded, the title asks about 2 messages.
    const QList<QVariantMap> rows =
        selectedRows(timelineRows(), QSet<QString>(m_selected.cbegin(), m_selected.cend()));
    return {{u"title"_s, bulkDeleteTitle(int(rows.size()))},
            {u"forEveryone"_s, canDeleteAllForEveryone(rows, me(), role())}};
}

QCoro::Task<void> MessageActions::bulkDeleteTask(QString choice)
{
    if (m_selected.isEmpty())
        co_return;
    QPointer<MessageActions> self(this);
    // A copy, because the user can change the selection while the deletions run.
    const QStringList ids = m_selected;
    int succeeded = 0;
    int total = 0;
    QString allText;
    if (choice == u"me"_s) {
        total = int(ids.size());
        allText = u"Messages deleted for you"_s;
        // Works from the ids alone, so messages no longer loaded are included. Each deletion is
        // awaited before the next, a failure does not stop the rest, and their own snack bars are
        // off in favour of one summary.
        for (const QString& id : ids) {
            const bool done = co_await deleteForMeTask(id, false);
            if (!self)
                co_return;
            succeeded += done ? 1 : 0;
        }
    } else if (choice == u"everyone"_s) {
        // This branch needs whole rows, since the sender and the drop id are read from them;
        // selected ids without a loaded row are not part of the total.
        const QList<QVariantMap> rows =
            selectedRows(timelineRows(), QSet<QString>(ids.cbegin(), ids.cend()));
        total = int(rows.size());
        allText = u"Messages deleted for everyone"_s;
        for (const QVariantMap& row : rows) {
            const bool done = co_await deleteForEveryoneTask(row, false);
            if (!self)
                co_return;
            succeeded += done ? 1 : 0;
        }
    } else {
        co_return;
    }
    if (m_closed)
        co_return;
    endSelection();
    // With two of three deleted the text is "2 of 3 messages deleted", shown as an error because 2
    // < 3.
    snack(bulkSummary(succeeded, total, allText), succeeded < total);
}

// --- Saving, forwarding, copying ---------------------------------------------------------------

QCoro::Task<void> MessageActions::saveTask(QVariantMap row)
{
    const QString id = textOf(row.value(u"id"_s));
    const QString saver = saverId(m_deps.sessionUserId ? m_deps.sessionUserId() : QString(), me());
    if (saver.isEmpty() || id.isEmpty() || !m_deps.repository)
        co_return;
    QPointer<MessageActions> self(this);
    const CommunityFacts community = m_deps.community ? m_deps.community() : CommunityFacts{};
    std::shared_ptr<MessageRepository> repository = m_deps.repository;
    const auto saved = co_await repository->saveMessage(savedRow(row, saver, community, nowIso()));
    if (!self)
        co_return;
    if (!saved.ok()) {
        logWarning(u"[SaveMessage] error: "_s + saved.error().toString());
        snack(u"Could not save the message."_s, true);
        co_return;
    }
    snack(u"Message saved to Saved items"_s);
}

QVariantMap MessageActions::forwardPayload(const QVariantMap& row) const
{
    QVariantMap payload = chat::forwardPayload(row);
    // Forwarded as the chat's own user, also for an account without a backend session.
    if (!payload.isEmpty())
        payload.insert(u"profileId"_s, me());
    return payload;
}

void MessageActions::bulkCopy()
{
    if (m_selected.isEmpty())
        return;
    const QStringList texts = textsOf(
        selectedRows(timelineRows(), QSet<QString>(m_selected.cbegin(), m_selected.cend())));
    // The count is of texts: two texts and a photo without one give "Copied 2 messages". With no
    // text at all the clipboard is left alone, but the selection still ends.
    if (!texts.isEmpty()) {
        setClipboardText(joinedTexts(texts));
        snack(u"Copied %1 messages"_s.arg(texts.size()));
    }
    endSelection();
}

void MessageActions::bulkSave()
{
    if (m_selected.isEmpty())
        return;
    const QList<QVariantMap> rows =
        selectedRows(timelineRows(), QSet<QString>(m_selected.cbegin(), m_selected.cend()));
    // The saves are not awaited: they overlap, each holds its own copy of the row, and each
    // reports its own outcome after the selection has ended.
    for (const QVariantMap& row : rows)
        saveTask(row);
    endSelection();
}

QVariantMap MessageActions::bulkForward()
{
    if (m_selected.isEmpty())
        return {};
    // Built before endSelection(), which clears the ids it reads.
    QVariantMap payload = bulkForwardPayload(
        selectedRows(timelineRows(), QSet<QString>(m_selected.cbegin(), m_selected.cend())));
    payload.insert(u"profileId"_s, me());
    endSelection();
    return payload;
}

// --- Jumping -----------------------------------------------------------------------------------

QCoro::Task<bool> MessageActions::jumpTask(QString messageId)
{
    const QString id = messageId.trimmed();
    if (id.isEmpty() || !m_deps.timeline)
        co_return false;
    QPointer<MessageActions> self(this);
    QPointer<ChatTimeline> timeline(m_deps.timeline);
    // Each turn waits for a running page, loads one itself or gives up, then looks for the id
    // again. The timeline has its own QPointer because it can go away separately from this object.
    while (timeline && timeline->rows().indexOfId(id) < 0) {
        if (timeline->loadingOlder()) {
            // A page is on its way (the list's own paging): wait for it, then look again.
            co_await supabase::signalWithin(timeline.data(), &ChatTimeline::olderPageFinished,
                                            OlderPageWait);
        } else if (timeline->hasMoreOlder() && !timeline->olderCursor().isEmpty()) {
            const QString cursor = timeline->olderCursor();
            co_await timeline->loadOlder();
            // A failed page leaves the cursor where it was: the message counts as not found
            // rather than asking for the same page forever.
            if (timeline && timeline->hasMoreOlder() && timeline->olderCursor() == cursor)
                break;
        } else {
            break;
        }
        if (!self || m_closed)
            co_return false;
    }
    // The loop ends both on success and on giving up, and is skipped for a message already loaded,
    // so everything is checked here once more.
    if (!self || m_closed || !timeline || timeline->rows().indexOfId(id) < 0)
        co_return false;
    // Stopped first, so that the timeout of an earlier jump cannot clear the new highlight.
    // Jumping to the same message after 2000 ms sends no highlight signal but restarts the 3000
    // ms, so it stays lit until 5000 ms.
    m_highlightTimer.stop();
    if (m_highlightedId != id) {
        m_highlightedId = id;
        Q_EMIT highlightChanged();
    }
    Q_EMIT scrollToMessage(id);
    m_highlightTimer.start();
    co_return true;
}

} // namespace korvantis::chat
