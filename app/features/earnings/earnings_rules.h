#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The earnings pages' rules without the backend: numbers and amounts, which creator a page
// shows, monetisation and identity, withdrawal rows, payout checks and settlement sums.
namespace korvantis::earnings {

inline constexpr int MonetizationZaps = 50;

// A number of a row: numbers as they are, text parsed, anything else (and bad text) 0.
double number(const QVariant& value);
// "$1,234.50": US-English currency with two decimals.
QString money(const QVariant& value);
// "1,234.50" without a symbol.
QString plainAmount(double amount);
// The symbol of a currency code ("$" for any code not listed).
QString currencySymbol(const QString& currencyCode);
// "₹1,234.50": an amount in a currency, by its symbol and two decimals.
QString amountIn(const QString& currencyCode, double amount);

// The creator a page shows: the opener's id trimmed when it gave one (even a blank one), else
// the session's user, and when that leaves nothing, the first saved account.
QString resolveCreatorId(const std::optional<QString>& openerId, const QString& sessionUserId,
                         const QString& firstSavedAccountId);

// The backend's numbers for monetisation: the programme says unlocked (the boolean true only),
// or the score, the lifetime score, the wallet's earnings, its balance or a settlement say the
// creator earned it.
bool monetizationUnlocked(const QVariantMap& partner, const QVariantMap& score,
                          const QVariantMap& wallet);
// Verified only by the backend: the profile's is_verified or the programme's verified_badge.
bool identityVerified(const QVariantMap& profile, const QVariantMap& partner);
// The mark beside the creator's name: identity verified, or monetisation unlocked.
bool showsVerifiedMark(const QVariantMap& profile, const QVariantMap& partner,
                       bool monetizationUnlocked);

// Zaps still needed for monetisation, within 0..50.
int zapsNeeded(int score);
// above_name, username, name (each trimmed), else "Creator".
QString displayName(const QVariantMap& profile);

// A withdrawal row as the list shows it.
QString withdrawalAmount(const QVariantMap& row);
QString withdrawalDestination(const QVariantMap& row);
QString statusLabel(const QString& status);
// The chip's tone: "pending", "review", "failed", "paid", "suspicious" or "other".
QString statusTone(const QString& status);

// The payout form's amount: "," read as ".", blanks around ignored; 0 when it is no number.
double parseAmount(const QString& text);
// The first failing check of a payout request as its message, none when all pass.
struct PayoutForm
{
    double amount = 0;
    double availableBalance = 0;
    QString holderName;
    QString bankName;
    QString accountNumber;
    QString bankIdentifier;
    QString bankAddress;
    QString currencyCode = QStringLiteral("USD"); // of the payout, which every amount names
};
std::optional<QString> payoutError(const PayoutForm& form);
// Every digit followed by four more digits becomes "*".
QString maskAccountNumber(const QString& accountNumber);
// The last four ASCII letters or digits (all of them when fewer).
QString last4(const QString& accountNumber);
// What one payout request is, for its idempotency key: a new key when it changes.
QString payoutFingerprint(const PayoutForm& form);

// Sums over the settlement runs.
struct SettlementTotals
{
    double earned = 0;
    qint64 zaps = 0;
};
SettlementTotals settlementTotals(const QVariantList& runs);

} // namespace korvantis::earnings
