/*
 * Turns backend rows and payout form fields into numbers, display text and yes/no decisions,
 * keeping no state between calls. Row values pass through one tolerant number reader that gives 0
 * for whatever it cannot read, so the monetisation tests and sums can compare and add without
 * checks of their own. Amounts share one formatter, and the callers add the sign, symbol or
 * currency code around it. The payout functions take text as typed: the amount is parsed first,
 * then the filled form is checked.
 */
#include "features/earnings/earnings_rules.h"

#include "utils/row_values.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace korvantis::earnings {

// The type is looked at first so that a boolean does not count as 1: it goes through text, "true"
// does not parse, and the result is 0. Text is read with "." as the decimal mark and no grouping,
// so " 12.5 " gives 12.5 and "1,234" gives 0.
double number(const QVariant& value)
{
    if (isMissing(value))
        return 0;
    bool ok = false;
    double result = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        result = value.toDouble(&ok);
        break;
    default:
        result = value.toString().trimmed().toDouble(&ok);
    }
    // Text such as "inf" or "nan" parses successfully, so the finite check is what keeps it out of
    // sums and comparisons.
    return ok && std::isfinite(result) ? result : 0;
}

// The locale is fixed, so the text is the same whatever language the device uses.
QString plainAmount(double amount)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(amount, 'f', 2);
}

// The sign goes before the symbol: -12.5 becomes "-$12.50". Formatting the negative number
// directly would put the minus after the "$".
QString money(const QVariant& value)
{
    const double amount = number(value);
    return amount < 0 ? u"-$"_s + plainAmount(-amount) : u"$"_s + plainAmount(amount);
}

// The match is exact and case-sensitive, so "eur" and an empty code both get "$".
QString currencySymbol(const QString& currencyCode)
{
    if (currencyCode == u"EUR")
        return u"€"_s;
    if (currencyCode == u"GBP")
        return u"£"_s;
    if (currencyCode == u"JPY")
        return u"¥"_s;
    if (currencyCode == u"INR")
        return u"₹"_s;
    return u"$"_s;
}

QString amountIn(const QString& currencyCode, double amount)
{
    return currencySymbol(currencyCode) + plainAmount(amount);
}

QString resolveCreatorId(const std::optional<QString>& openerId, const QString& sessionUserId,
                         const QString& firstSavedAccountId)
{
    // A blank opener id does not fall back to the session's user: "  " trims to nothing and goes
    // straight to the saved account.
    QString id = openerId ? openerId->trimmed() : sessionUserId;
    if (id.isEmpty())
        id = firstSavedAccountId.trimmed();
    return id;
}

bool monetizationUnlocked(const QVariantMap& partner, const QVariantMap& score,
                          const QVariantMap& wallet)
{
    const QVariant unlocked = partner.value(u"monetization_unlocked"_s);
    if (unlocked.typeId() == QMetaType::Bool && unlocked.toBool())
        return true;
    // One of these is enough. A current score of 10 with a lifetime score of 60 unlocks, and a
    // settlement counts by being present, whatever it holds.
    return number(score.value(u"current_zap_score"_s)) >= MonetizationZaps ||
           number(score.value(u"lifetime_zap_score"_s)) >= MonetizationZaps ||
           number(wallet.value(u"lifetime_earnings"_s)) > 0 ||
           number(wallet.value(u"wallet_balance_usd"_s)) > 0 ||
           !isMissing(wallet.value(u"last_settlement"_s));
}

namespace {
bool isBooleanTrue(const QVariant& value)
{
    // QVariant::toBool alone would also accept the number 1 or text such as "yes"; the type check
    // lets only a real boolean verify a creator.
    return value.typeId() == QMetaType::Bool && value.toBool();
}
} // namespace

bool identityVerified(const QVariantMap& profile, const QVariantMap& partner)
{
    return isBooleanTrue(profile.value(u"is_verified"_s)) ||
           isBooleanTrue(partner.value(u"verified_badge"_s));
}

bool showsVerifiedMark(const QVariantMap& profile, const QVariantMap& partner,
                       bool monetizationUnlocked)
{
    return monetizationUnlocked || identityVerified(profile, partner);
}

int zapsNeeded(int score)
{
    // A score of 12 leaves 38. A score of 70 gives -20, held at 0, and a negative score is held at
    // 50.
    return std::clamp(MonetizationZaps - score, 0, MonetizationZaps);
}

QString displayName(const QVariantMap& profile)
{
    for (const auto* key : {"above_name", "username", "name"}) {
        const QString name = textOf(profile, QString::fromLatin1(key)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return u"Creator"_s;
}

QString withdrawalAmount(const QVariantMap& row)
{
    QVariant amount = row.value(u"amount_requested"_s);
    if (isMissing(amount))
        amount = row.value(u"amount"_s);
    const QString currency = textOf(row, u"currency_requested"_s);
    // The currency is written as its code after the number, as in "1,234.50 EUR", so it needs no
    // entry in the symbol list.
    return plainAmount(number(amount)) + u' ' + (currency.isEmpty() ? u"USD"_s : currency);
}

QString withdrawalDestination(const QVariantMap& row)
{
    const QString summary = textOf(row, u"destination_summary"_s);
    const QString last4 = textOf(row, u"destination_last4"_s);
    if (summary.isEmpty())
        return u"Bank •••"_s + last4;
    // Our own requests store the masked account number in the summary ("Bank • ****4821"):
    // its last digits are said once.
    if (!last4.isEmpty() && summary.endsWith(last4))
        return summary;
    return summary + u" •••"_s + last4;
}

QString statusLabel(const QString& status)
{
    return QString(status).replace(u'_', u' ').toUpper();
}

QString statusTone(const QString& status)
{
    // The first tone found inside the status wins, so the list order decides when two fit:
    // "pending_review" is "pending". "PAYMENT_FAILED" is "failed".
    const QString lower = status.toLower();
    for (const auto* tone : {"pending", "review", "failed", "paid", "suspicious"}) {
        if (lower.contains(QLatin1StringView(tone)))
            return QString::fromLatin1(tone);
    }
    return u"other"_s;
}

double parseAmount(const QString& text)
{
    bool ok = false;
    // Each comma becomes a point, so "12,50" is 12.5, while "1,234.50" turns into "1.234.50",
    // which is no number and gives 0. payoutError then refuses that 0.
    const double value = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

std::optional<QString> payoutError(const PayoutForm& form)
{
    // Written as a negated comparison so that NaN, which is not greater than 0, is refused too.
    if (!(form.amount > 0))
        return u"Enter a valid amount."_s;
    if (!(form.availableBalance > 0))
        return u"No available balance to withdraw."_s;
    // An amount equal to the balance passes, so the whole balance can be withdrawn.
    if (form.amount > form.availableBalance)
        return u"Amount requested cannot exceed available balance ("_s +
               amountIn(form.currencyCode, form.availableBalance) + u")."_s;
    // Names must hold text: a blank holder or bank name would reach the bank as nobody.
    if (form.holderName.trimmed().isEmpty() || form.bankName.trimmed().isEmpty() ||
        form.accountNumber.trimmed().isEmpty() || form.bankIdentifier.trimmed().isEmpty() ||
        form.bankAddress.trimmed().isEmpty())
        return u"Complete all bank details."_s;
    return std::nullopt;
}

QString maskAccountNumber(const QString& accountNumber)
{
    // The lookahead consumes nothing, so each digit is tested by itself: "1234567890" becomes
    // "******7890".
    static const QRegularExpression digitBeforeFour(u"\\d(?=\\d{4})"_s);
    return QString(accountNumber).replace(digitBeforeFour, u"*"_s);
}

QString last4(const QString& accountNumber)
{
    QString kept;
    for (const QChar c : accountNumber) {
        // Separators are dropped before counting, so "12-34 56" gives "3456".
        if (c.unicode() < 128 && c.isLetterOrNumber())
            kept.append(c);
    }
    return kept.size() > 4 ? kept.right(4) : kept;
}

QString payoutFingerprint(const PayoutForm& form)
{
    // Seventeen significant digits tell any two different doubles apart, and the line breaks keep
    // neighbouring fields from running together. Blanks around a field do not change the result.
    return QString::number(form.amount, 'g', 17) + u'\n' + form.bankName.trimmed() + u'\n' +
           form.accountNumber.trimmed() + u'\n' + form.bankIdentifier.trimmed();
}

SettlementTotals settlementTotals(const QVariantList& runs)
{
    SettlementTotals totals;
    for (const QVariant& run : runs) {
        const QVariantMap row = run.toMap();
        totals.earned += number(row.value(u"earning"_s));
        // Each run is cut to whole zaps before adding: two runs of 2.7 give 4, not 5.
        totals.zaps += qint64(std::trunc(number(row.value(u"total_zaps"_s))));
    }
    return totals;
}

} // namespace korvantis::earnings
