#pragma once

#include "platform/account_files.h"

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

// The drafts of every account on this installation, so that closing a chat, switching accounts
// or quitting loses nothing typed. Each account's drafts are written to their own file in
// `folder` as they change (owner-only, replaced whole, so a write cut short leaves the last
// one) and read back when the store is made; one account never reads another's.
class ComposerDrafts
{
public:
    // The drafts the chats of this context share, kept in the context's data folder (in memory
    // without one); none for a detached context.
    static ComposerDrafts* of(const ServicesContext& services);
    // Drafts kept in `folder` (made when missing); an empty folder keeps them in memory only.
    explicit ComposerDrafts(QString folder);

    // The key's draft; an empty one when none is kept.
    ComposerDraft draft(const DraftKey& key) const { return m_drafts.value(key); }
    // Keeps `draft` under the key; an empty draft (or an invalid key) keeps nothing.
    void keep(const DraftKey& key, const ComposerDraft& draft);
    // Drops every draft of `account`, its file too (the account signed out).
    void forgetAccount(const QString& account);

private:
    void write(const QString& account) const;

    AccountFiles m_files;
    QHash<DraftKey, ComposerDraft> m_drafts;
};

} // namespace korvantis::chat
