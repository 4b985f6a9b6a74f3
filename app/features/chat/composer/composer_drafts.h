#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace korvantis {
class ServicesContext;
}

namespace korvantis::chat {

// A composer's unsent work: the text and the reply target.
struct ComposerDraft
{
    QString text;
    QVariantMap replyingTo;

    // Nothing worth giving back: blank text and no reply target.
    bool isEmpty() const { return text.trimmed().isEmpty() && replyingTo.isEmpty(); }
};

// Where a draft belongs: the account that wrote it, the conversation it was written in (a
// community chat's community id) and, for a thread's composer, the thread's parent message.
struct DraftKey
{
    QString account;
    QString conversation;
    QString thread = {}; // "" for the conversation's own composer

    bool isValid() const { return !account.isEmpty() && !conversation.isEmpty(); }
    friend bool operator==(const DraftKey&, const DraftKey&) = default;
};

inline size_t qHash(const DraftKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.account, key.conversation, key.thread);
}

// The unsent drafts of the process, so that closing a chat or switching accounts loses nothing
// typed. Kept in memory only: a draft does not outlive the process, and one account never reads
// another's.
class ComposerDrafts
{
public:
    // The drafts the chats of this context share; none for a detached context.
    static ComposerDrafts* of(const ServicesContext& services);

    // The key's draft; an empty one when none is kept.
    ComposerDraft draft(const DraftKey& key) const { return m_drafts.value(key); }
    // Keeps `draft` under the key; an empty draft (or an invalid key) keeps nothing.
    void keep(const DraftKey& key, const ComposerDraft& draft);

private:
    QHash<DraftKey, ComposerDraft> m_drafts;
};

} // namespace korvantis::chat
