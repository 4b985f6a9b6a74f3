#pragma once

#include "data/saved_account_lookup.h"
#include "services_context.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>
#include <variant>

namespace korvantis {

// A community chat's polls: the poll view (poll row, options with their counts and shares, the
// voter's choice), votes, new polls with their options, and the creators' profiles.
//
// A vote replaces the voter's earlier one through the backend procedure
// replace_community_poll_vote in one statement; only a backend without it gets the delete and
// insert in two requests.
class CommunityPollService
{
public:
    static constexpr int MinOptions = 2;
    static constexpr int MaxOptions = 12;

    // What a new poll is made of, once checked.
    struct Draft
    {
        QString question;
        std::optional<QString> description; // none when blank
        QStringList options;                // trimmed, blanks left out, in entry order
    };

    // The saved-account lookup is the voter fallback behind the session; empty: the first saved
    // account.
    explicit CommunityPollService(ServicesContext services = {},
                                  SavedAccountLookup savedAccount = {});

    // The poll view, or none when the poll does not exist or a read fails. `voterId` is whose
    // vote user_voted_option_id shows; empty: the session's user, else the first saved account.
    QCoro::Task<std::optional<QVariantMap>> getPoll(QString pollId, QString voterId = {}) const;
    // Stores `voterId`'s (or the fallback's) vote for the option, replacing an earlier one.
    QCoro::Task<supabase::Result<void>> votePoll(QString optionId, QString pollId,
                                                 QString voterId = {}) const;
    // Writes the poll and its options; the new poll's id. A poll whose options could not be
    // written is deleted again, so that a retry leaves no empty poll behind.
    QCoro::Task<supabase::Result<QString>> createPoll(QString communityId, Draft draft) const;
    // The creator's profile (id, avatar_url, display_name, username), from the account's
    // session; none when there is no such row or the read fails.
    QCoro::Task<std::optional<QVariantMap>> creatorProfile(QString creatorId) const;

    // The id votes are stored and looked up under: the given one, else the session's user,
    // else the first saved account; empty when there is none.
    QCoro::Task<QString> _getEffectiveUserId(QString voterId) const;

    // Rules on plain values.
    // The question and options as typed, checked: the error text for the sheet, or the draft.
    static std::variant<QString, Draft>
    checkDraft(const QString& question, const QString& description, const QStringList& options);
    // The poll view from the poll row, its option rows (in position order), its vote rows and
    // the voter's option id (null for none).
    static QVariantMap pollView(const QVariantMap& poll, const QVariantList& options,
                                const QVariantList& votes, const QVariant& userOptionId);

private:
    ServicesContext m_services;
    SavedAccountLookup m_savedAccount;
};

} // namespace korvantis
