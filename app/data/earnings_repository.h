#pragma once

#include "data/repository.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace korvantis {

// A creator's earnings: the Vez izozu, the wallet, the partner programme, the daily settlement
// runs, payout requests and their bank accounts, and the partner hub's requests (the profile
// itself comes from the AccountSession). The wallet, the score, the programme's flags and the
// requests are the backend's: this repository only reads them; payouts go through
// request_withdrawal.
class EarningsRepository : public Repository
{
public:
    using Repository::Repository;
    using Row = supabase::Result<std::optional<QVariantMap>>;
    using Rows = supabase::Result<QVariantList>;
    // No time-out when zero.
    using Timeout = std::chrono::milliseconds;

    static const QString ScoreColumns;
    static const QString PartnerColumns;
    static const QString WithdrawalColumns;

    // All columns of the creator's wallet.
    QCoro::Task<Row> wallet(QString creatorId, Timeout timeout = {}) const;
    QCoro::Task<Row> zapScore(QString creatorId, Timeout timeout = {}) const;
    QCoro::Task<Row> partnerProgram(QString creatorId, Timeout timeout = {}) const;
    // The creator's payout requests, newest first, at most 50.
    QCoro::Task<Rows> withdrawals(QString creatorId, Timeout timeout = {}) const;
    // The settlement runs, latest date first, all of them.
    QCoro::Task<Rows> dailyEarnings(QString creatorId, Timeout timeout = {}) const;

    // The id of the user's saved bank account with these details; none when there is none.
    QCoro::Task<supabase::Result<std::optional<QString>>>
    findBankAccount(QString userId, QString bankName, QString accountNumber,
                    QString bankIdentifier) const;
    // Inserts the account row under an id of the client's (a repeat stores nothing); that id.
    QCoro::Task<supabase::Result<QString>> insertBankAccount(QJsonObject row) const;
    // request_withdrawal with its parameters; the answer object, or none when it is not one.
    QCoro::Task<supabase::Result<std::optional<QJsonObject>>>
    requestWithdrawal(QJsonObject params) const;

    // The partner hub's requests of the creator, newest first.
    QCoro::Task<Rows> connectRequests(QString creatorId) const;
    // Adds a pending request under an id of the client's: a repeat stores nothing.
    QCoro::Task<supabase::Result<void>>
    insertConnectRequest(QString creatorId, QString type, QString message,
                         std::optional<QString> itemDetails) const;

private:
    QCoro::Task<Row> oneRow(QString table, QString columns, QString creatorId,
                            Timeout timeout) const;
};

} // namespace korvantis
