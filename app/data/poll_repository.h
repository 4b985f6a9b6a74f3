#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <supabase/error.h>

namespace korvantis {

// The tables behind a community chat's polls: the poll row, its options and its votes.
class PollRepository : public Repository
{
public:
    // Replaces a voter's vote in one statement.
    static const QString VoteProcedure;

    using Repository::Repository;

    // The poll row; none when there is no such poll.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> poll(QString pollId) const;
    // id, option_text and position of the poll's options, in position order.
    QCoro::Task<supabase::Result<QVariantList>> options(QString pollId) const;
    // The option_id of every vote of the poll.
    QCoro::Task<supabase::Result<QVariantList>> votes(QString pollId) const;
    // The voter's vote (option_id); none when the voter has not voted.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> voteOf(QString pollId,
                                                                     QString userId) const;
    // The vote through VoteProcedure; a backend without it answers PGRST202 or 42883.
    QCoro::Task<supabase::Result<void>> replaceVote(QString pollId, QString optionId,
                                                    QString userId) const;
    QCoro::Task<supabase::Result<void>> removeVote(QString pollId, QString userId) const;
    QCoro::Task<supabase::Result<void>> insertVote(QString pollId, QString optionId,
                                                   QString userId) const;
    // Inserts the poll row; the stored row.
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> insertPoll(QJsonObject row) const;
    QCoro::Task<supabase::Result<void>> insertOptions(QJsonArray rows) const;
    QCoro::Task<supabase::Result<void>> removePoll(QString pollId) const;
};

} // namespace korvantis
