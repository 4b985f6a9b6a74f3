/*
 * Holds the reactions of each message as last read from the repository and shapes them for pills,
 * the details view and the picker. Requests gather in m_requested until a 0 ms timer runs
 * flushRequested(), which passes them to load(); load() folds the rows, stores them and reports
 * the messages that changed. A toggle writes first and then reads the message again, so
 * m_reactions is filled from reads and not from guesses. m_inFlight and m_readAgain hold back
 * requests for a message already being read, and m_messageOfReaction leads from a removed reaction
 * back to its message.
 */
#include "features/chat/reactions/reaction_store.h"

#include "data/reaction_repository.h"
#include "features/chat/chat_logging.h"
#include "features/chat/timeline/chat_rows.h"

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

constexpr int PillLimit = 4;

// The pointer leads into the list passed in, so it is good only while that list lives unchanged.
const EmojiReactions* findEmoji(const MessageReactions& reactions, const QString& emoji)
{
    for (const EmojiReactions& entry : reactions) {
        if (entry.emoji == emoji)
            return &entry;
    }
    return nullptr;
}

bool reactedWith(const MessageReactions& reactions, const QString& emoji, const QString& user)
{
    const EmojiReactions* entry = findEmoji(reactions, emoji);
    return !user.isEmpty() && entry && entry->users.contains(user);
}

} // namespace

QStringList quickReactionEmojis()
{
    return {u"❤️"_s, u"😂"_s, u"😮"_s, u"😢"_s, u"🔥"_s, u"👍"_s};
}

QStringList pickerReactionEmojis()
{
    return quickReactionEmojis() +
           QStringList{u"🙏"_s,    u"😍"_s,    u"👏"_s,    u"🎉"_s, u"🙌"_s,    u"✨"_s, u"💯"_s,
                       u"🤩"_s, u"🤔"_s, u"🥳"_s, u"💩"_s, u"😎"_s,    u"💀"_s, u"👀"_s,
                       u"⚡"_s,    u"👑"_s,    u"🚀"_s,    u"💡"_s, u"⭐"_s,    u"🏆"_s, u"😭"_s,
                       u"😡"_s,    u"🤮"_s, u"🤡"_s, u"💪"_s, u"🤝"_s, u"🍕"_s, u"🎮"_s,
                       u"⚽"_s,    u"🎶"_s,    u"💔"_s,    u"😴"_s, u"🙈"_s,    u"🎯"_s};
}

// Messages are kept apart by id, and the emojis of each stand in the order of their first row.
// Rows without a message id or an emoji are skipped.
QHash<QString, MessageReactions> foldReactions(const QVariantList& rows)
{
    // Linear in the rows: each emoji and each user is found through a hash, never a scan.
    struct Folding
    {
        MessageReactions reactions;
        QHash<QString, qsizetype> emojiIndex;
        QList<QSet<QString>> usersSeen; // per emoji, beside reactions
    };
    QHash<QString, Folding> folding;
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        const QString messageId = textOf(row.value(u"message_id"_s));
        const QString emoji = textOf(row.value(u"emoji"_s));
        if (messageId.isEmpty() || emoji.isEmpty())
            continue;
        Folding& message = folding[messageId];
        // The hash gives the emoji's place in reactions, and usersSeen has the same length and
        // order. A new emoji must therefore be added to all three together.
        qsizetype index = message.emojiIndex.value(emoji, -1);
        if (index < 0) {
            index = message.reactions.size();
            message.emojiIndex.insert(emoji, index);
            message.reactions.append({emoji, 0, {}});
            message.usersSeen.append(QSet<QString>());
        }
        EmojiReactions& entry = message.reactions[index];
        // The count rises with each row, while users takes a user once and skips empty ids. Two
        // rows of user a and one without a user give count 3 and users [a].
        ++entry.count;
        const QString userId = textOf(row.value(u"user_id"_s));
        if (!userId.isEmpty() && !message.usersSeen[index].contains(userId)) {
            message.usersSeen[index].insert(userId);
            entry.users.append(userId);
        }
    }
    QHash<QString, MessageReactions> out;
    out.reserve(folding.size());
    for (auto it = folding.begin(); it != folding.end(); ++it)
        out.insert(it.key(), std::move(it->reactions));
    return out;
}

QVariantList reactionPills(const MessageReactions& reactions, const QString& me)
{
    QVariantList out;
    int shown = 0;
    int counted = 0;
    for (const EmojiReactions& entry : reactions) {
        if (entry.count <= 0)
            continue;
        // Counting goes on past the limit because the summary needs the full number: 6 emojis give
        // 4 pills and a fifth entry "+2 more".
        ++counted;
        if (shown == PillLimit)
            continue;
        ++shown;
        out.append(QVariantMap{{u"emoji"_s, entry.emoji},
                               {u"count"_s, entry.count},
                               {u"mine"_s, !me.isEmpty() && entry.users.contains(me)},
                               {u"summary"_s, false},
                               {u"label"_s, QString::number(entry.count)}});
    }
    if (counted > PillLimit)
        out.append(QVariantMap{{u"emoji"_s, QString()},
                               {u"count"_s, counted - PillLimit},
                               {u"mine"_s, false},
                               {u"summary"_s, true},
                               {u"label"_s, u"+%1 more"_s.arg(counted - PillLimit)}});
    return out;
}

QString initialReactionTab(const MessageReactions& reactions, const QString& initialEmoji)
{
    // The given emoji is taken without checking that the message has it. For one it lacks,
    // reactionDetails() selects no tab and lists no users.
    if (!initialEmoji.isEmpty())
        return initialEmoji;
    return reactions.isEmpty() ? QString::fromLatin1(ReactionStore::AllTab)
                               : reactions.first().emoji;
}

QVariantMap reactionDetails(const MessageReactions& reactions, const QString& selected,
                            const QString& me)
{
    const QString all = QString::fromLatin1(ReactionStore::AllTab);
    // Adds up the users of each emoji, so someone who used two emojis counts twice here. The list
    // under this tab names each user once: a with two emojis and b with one give the number 3 and
    // two lines.
    int entries = 0;
    for (const EmojiReactions& entry : reactions)
        entries += int(entry.users.size());
    QVariantList tabs{QVariantMap{{u"key"_s, all},
                                  {u"label"_s, QString(all + u" "_s + QString::number(entries))},
                                  {u"selected"_s, selected == all}}};
    for (const EmojiReactions& entry : reactions)
        tabs.append(QVariantMap{
            {u"key"_s, entry.emoji},
            {u"label"_s, QString(entry.emoji + u" "_s + QString::number(entry.users.size()))},
            {u"selected"_s, selected == entry.emoji}});

    QVariantList users;
    const auto line = [&](const QString& userId, const QString& emoji) {
        users.append(QVariantMap{{u"userId"_s, userId},
                                 {u"emoji"_s, emoji},
                                 {u"isMe"_s, !me.isEmpty() && userId == me}});
    };
    if (selected == all) {
        QSet<QString> seen;
        for (const EmojiReactions& entry : reactions) {
            for (const QString& userId : entry.users) {
                // The first emoji that lists a user is the one shown beside them.
                if (!seen.contains(userId)) {
                    seen.insert(userId);
                    line(userId, entry.emoji);
                }
            }
        }
    } else if (const EmojiReactions* entry = findEmoji(reactions, selected)) {
        for (const QString& userId : entry->users)
            line(userId, entry->emoji);
    }
    return {{u"tabs"_s, tabs}, {u"users"_s, users}};
}

// Turns the reactions into plain variants that can travel in a signal; reactionsFromSnapshot()
// reads the same three keys back, so the two must change together.
QVariantList reactionsSnapshot(const MessageReactions& reactions)
{
    QVariantList out;
    for (const EmojiReactions& entry : reactions)
        out.append(QVariantMap{
            {u"emoji"_s, entry.emoji}, {u"count"_s, entry.count}, {u"users"_s, entry.users}});
    return out;
}

MessageReactions reactionsFromSnapshot(const QVariantList& snapshot)
{
    MessageReactions out;
    for (const QVariant& value : snapshot) {
        const QVariantMap entry = value.toMap();
        out.append({textOf(entry.value(u"emoji"_s)), entry.value(u"count"_s).toInt(),
                    entry.value(u"users"_s).toStringList()});
    }
    return out;
}

ReactionStore::ReactionStore(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    connect(&m_flush, &QTimer::timeout, this, &ReactionStore::flushRequested);
}

MessageReactions ReactionStore::reactionsOf(const QString& messageId) const
{
    return m_reactions.value(messageId);
}

// Reads the given messages in one call and replaces what is held for them. After a failed read the
// old reactions stay.
QCoro::Task<void> ReactionStore::load(QStringList messageIds)
{
    QStringList ids;
    QSet<QString> seen;
    for (const QString& id : messageIds) {
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    if (ids.isEmpty() || m_closed)
        co_return;
    QPointer<ReactionStore> self(this);
    std::shared_ptr<ReactionRepository> repository = m_deps.repository;
    // Marked before the wait, so that flushRequested() can see during the read which messages are
    // taken.
    for (const QString& id : std::as_const(ids))
        m_inFlight.insert(id);
    const auto answer = co_await repository->reactionsOf(ids);
    if (!self)
        co_return;
    // Changes heard while this read was on its way are read once more, after it.
    QStringList again;
    // The marks are cleared before the answer is looked at. Otherwise a failed read would leave
    // its messages in flight, and later requests for them would only be parked.
    for (const QString& id : std::as_const(ids)) {
        m_inFlight.remove(id);
        if (m_readAgain.remove(id))
            again.append(id);
    }
    // This only queues the ids and starts the timer, so the answer at hand is applied before the
    // next read begins.
    if (!again.isEmpty())
        requestLoad(again);
    if (m_closed)
        co_return;
    if (!answer.ok()) {
        qCWarning(lcChat).noquote()
            << u"[CommunityMessages] Reaction count load failed: "_s + answer.error().toString();
        co_return;
    }
    // Remembers the message of each reaction row, because reactionRowRemoved() is given nothing
    // but the reaction's id.
    for (const QVariant& value : answer.value()) {
        const QVariantMap row = value.toMap();
        const QString reactionId = textOf(row.value(u"id"_s));
        if (!reactionId.isEmpty())
            m_messageOfReaction.insert(reactionId, textOf(row.value(u"message_id"_s)));
    }
    const QHash<QString, MessageReactions> folded = foldReactions(answer.value());
    QStringList changed;
    for (const QString& id : std::as_const(ids)) {
        // A message without rows in the answer gets an empty list, which is how its last reaction
        // disappears. On its first read it is reported as changed too, since nothing was held for
        // it before.
        const MessageReactions found = folded.value(id);
        const auto current = m_reactions.constFind(id);
        if (current != m_reactions.constEnd() && *current == found)
            continue;
        m_reactions.insert(id, found);
        changed.append(id);
    }
    if (!changed.isEmpty())
        Q_EMIT reactionsChanged(changed);
}

void ReactionStore::reactionRowRemoved(const QString& reactionId)
{
    // take() also forgets the id, so a second report of the same removal, or one for a reaction
    // never read, does nothing.
    const QString messageId = m_messageOfReaction.take(reactionId);
    if (!messageId.isEmpty())
        requestLoad({messageId});
}

void ReactionStore::requestLoad(const QStringList& messageIds)
{
    // Without a backend (a chat showing its cache only) there is nothing to ask.
    if (m_closed || !m_deps.repository || !m_deps.repository->hasBackend())
        return;
    for (const QString& id : messageIds) {
        // The list keeps the order of the requests and the set keeps out duplicates; both have to
        // be filled and emptied together.
        if (!id.isEmpty() && !m_requestedSet.contains(id)) {
            m_requestedSet.insert(id);
            m_requested.append(id);
        }
    }
    if (!m_requested.isEmpty() && !m_flush.isActive())
        m_flush.start();
}

void ReactionStore::flushRequested()
{
    // A message being read waits for that read: one read of it on its way at a time, so a
    // flood of changes costs at most one more read per message.
    QStringList ids;
    for (const QString& id : std::exchange(m_requested, {})) {
        if (m_inFlight.contains(id))
            m_readAgain.insert(id);
        else
            ids.append(id);
    }
    // Ids left in the set would make requestLoad() ignore later changes to those messages.
    m_requestedSet.clear();
    // A QCoro task starts running at once, so load() has marked its ids in flight by the time this
    // returns.
    if (!ids.isEmpty())
        load(std::move(ids));
}

QCoro::Task<void> ReactionStore::toggleReaction(QString messageId, QString emoji)
{
    const QString user = me();
    if (user.isEmpty() || messageId.isEmpty() || emoji.isEmpty() || m_closed)
        co_return;
    QPointer<ReactionStore> self(this);
    std::shared_ptr<ReactionRepository> repository = m_deps.repository;
    // Decided from what is shown now: a second tap before the reload lands decides the same.
    const bool reacted = reactedWith(m_reactions.value(messageId), emoji, user);
    // The outcome decides only whether a warning is logged. The message is read again either way,
    // so what is shown follows the stored rows even after a failed write.
    supabase::Result<void> written;
    if (reacted)
        written = co_await repository->removeReaction(messageId, user, emoji);
    else
        written = co_await repository->addReaction(messageId, user, emoji);
    if (!self)
        co_return;
    if (!written.ok())
        qCWarning(lcChat).noquote()
            << u"[CommunityMessages] Reaction toggle failed: "_s + written.error().toString();
    const QStringList reread{messageId};
    co_await load(reread);
    // Comes after the reload, and also when the write failed or the store was closed meanwhile.
    if (self)
        Q_EMIT toggleFinished(messageId, emoji);
}

void ReactionStore::toggle(const QString& messageId, const QString& emoji)
{
    toggleReaction(messageId, emoji);
}

QVariantList ReactionStore::pills(const QString& messageId) const
{
    return reactionPills(m_reactions.value(messageId), me());
}

bool ReactionStore::hasReacted(const QString& messageId, const QString& emoji) const
{
    return reactedWith(m_reactions.value(messageId), emoji, me());
}

void ReactionStore::showDetails(const QString& messageId, const QString& initialEmoji)
{
    const MessageReactions reactions = m_reactions.value(messageId);
    if (reactions.isEmpty())
        return;
    // The receiver gets a copy made now. details() works from that copy, so an open view keeps its
    // contents while m_reactions moves on.
    Q_EMIT detailsRequested(messageId, reactionsSnapshot(reactions),
                            initialReactionTab(reactions, initialEmoji));
}

void ReactionStore::showPicker(const QString& messageId)
{
    if (!messageId.isEmpty())
        Q_EMIT pickerRequested(messageId);
}

QVariantMap ReactionStore::details(const QVariantList& snapshot, const QString& selected) const
{
    return reactionDetails(reactionsFromSnapshot(snapshot), selected, me());
}

void ReactionStore::close()
{
    // From here on requests are ignored, and a read still on its way is dropped when it returns.
    m_closed = true;
    m_flush.stop();
}

} // namespace korvantis::chat
