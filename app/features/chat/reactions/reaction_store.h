#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

Q_MOC_INCLUDE("data/reaction_repository.h")

namespace korvantis {
class ReactionRepository;
}

namespace korvantis::chat {

// One emoji on one message: how many reaction rows it has and who gave them (distinct,
// non-empty ids in order of first occurrence; a row without a user counts but names nobody).
struct EmojiReactions
{
    QString emoji;
    int count = 0;
    QStringList users;

    bool operator==(const EmojiReactions&) const = default;
};

// A message's emojis in the order of their first row.
using MessageReactions = QList<EmojiReactions>;

// The six of the quick row and the forty of the picker (the quick ones first). The heart is
// U+2764 U+FE0F in both, so both count as one emoji.
QStringList quickReactionEmojis();
QStringList pickerReactionEmojis();

// Folds reaction rows (message_id, emoji, user_id) in the order received; rows without a
// message id or an emoji are skipped.
QHash<QString, MessageReactions> foldReactions(const QVariantList& rows);

// The pill row under a bubble: the first four emojis with a count above 0, each
// {emoji, count, mine, label}; with more, a summary pill {summary: true, label: "+n more"}.
QVariantList reactionPills(const MessageReactions& reactions, const QString& me);

// The details sheet for the emoji-to-users map taken when it opened, with `selected` ("All" or
// an emoji): {tabs: [{key, label, selected}], users: [{userId, emoji, isMe}]}. "All" counts
// every entry of every user list and names each user once, with their first emoji.
QVariantMap reactionDetails(const MessageReactions& reactions, const QString& selected,
                            const QString& me);
// The tab the sheet opens on: `initialEmoji` when given, else the first emoji, else "All".
QString initialReactionTab(const MessageReactions& reactions, const QString& initialEmoji);

// The reactions of one chat's messages. Loads replace the entries of the messages they asked
// for, whole (an empty answer clears them); a toggle writes, then reads the message back, so
// the view shows only what the backend holds. Answers that arrive after close() are dropped.
class ReactionStore : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QStringList quickEmojis READ quickEmojis CONSTANT)
    Q_PROPERTY(QStringList pickerEmojis READ pickerEmojis CONSTANT)

public:
    static constexpr const char* AllTab = "All";

    struct Dependencies
    {
        std::shared_ptr<ReactionRepository> repository;
        std::function<QString()> me; // the chat's current user ("" for none)
    };

    explicit ReactionStore(Dependencies dependencies, QObject* parent = nullptr);

    QStringList quickEmojis() const { return quickReactionEmojis(); }
    QStringList pickerEmojis() const { return pickerReactionEmojis(); }

    MessageReactions reactionsOf(const QString& messageId) const;

    // Reads the reactions of these messages in one request and replaces their entries.
    QCoro::Task<void> load(QStringList messageIds);
    // Gathers ids asked for in the same turn of the event loop into one load; a message whose
    // read is on its way is read once more after it instead.
    void requestLoad(const QStringList& messageIds);
    // A reaction row removed live: under row security the event names only the row's id, so
    // its message is found among the rows this store has read.
    void reactionRowRemoved(const QString& reactionId);
    // Adds or takes back the current user's reaction with this emoji, then reloads the message.
    QCoro::Task<void> toggleReaction(QString messageId, QString emoji);

    Q_INVOKABLE void toggle(const QString& messageId, const QString& emoji);
    Q_INVOKABLE QVariantList pills(const QString& messageId) const;
    Q_INVOKABLE bool hasReacted(const QString& messageId, const QString& emoji) const;
    // The details sheet of a message, opened on `initialEmoji` ("" for the default tab); does
    // nothing for a message without reactions.
    Q_INVOKABLE void showDetails(const QString& messageId, const QString& initialEmoji = {});
    // The emoji picker for a message (the actions sheet's add button).
    Q_INVOKABLE void showPicker(const QString& messageId);
    // The open sheet's view of a map taken when it opened (see reactionDetails).
    Q_INVOKABLE QVariantMap details(const QVariantList& snapshot, const QString& selected) const;

    void close();

Q_SIGNALS:
    // The reactions of these messages were read and differ from what was shown.
    void reactionsChanged(const QStringList& messageIds);
    // A toggle wrote and read back (or failed and read back).
    void toggleFinished(const QString& messageId, const QString& emoji);
    // For the screen's sheets: the map as it is now, and the tab to start on.
    void detailsRequested(const QString& messageId, const QVariantList& snapshot,
                          const QString& initialTab);
    void pickerRequested(const QString& messageId);

private:
    QString me() const { return m_deps.me ? m_deps.me() : QString(); }
    void flushRequested();

    Dependencies m_deps;
    QHash<QString, MessageReactions> m_reactions;
    QHash<QString, QString> m_messageOfReaction; // reaction row id -> message id
    QSet<QString> m_inFlight;                    // messages whose read is on its way
    QSet<QString> m_readAgain;                   // changed while being read
    QStringList m_requested;
    QSet<QString> m_requestedSet;
    QTimer m_flush;
    bool m_closed = false;
};

// The sheet's snapshot form and back: [{emoji, count, users}].
QVariantList reactionsSnapshot(const MessageReactions& reactions);
MessageReactions reactionsFromSnapshot(const QVariantList& snapshot);

} // namespace korvantis::chat
