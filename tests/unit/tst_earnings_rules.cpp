/*
 * Feeds fixed inputs to free functions and compares their answers with expected values. Qt Test
 * pairs slots by name: a slot ending in _data declares columns and adds rows, then the slot
 * without the suffix runs once per row and fetches each column by name. A column's name and type
 * must therefore agree with its QFETCH, which is checked only at run time. Server records are
 * written as JSON text and parsed in place, so no request is sent. The class holds no fields, so
 * no slot depends on what another left behind.
 */
#include "data/identity_verification_api.h"
#include "features/earnings/country_table.h"
#include "features/earnings/earnings_rules.h"
#include "features/earnings/withdraw_lock.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// Parses a JSON object into the map type the rules take. Text that does not parse gives an empty
// map rather than an error, so a typo in a row's JSON looks like a record with no fields. JSON
// types survive the conversion: "50" stays a string and true stays a bool, which several rows rely
// on.
QVariantMap row(const char* json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

} // namespace

// The earnings pages' rules: creator ids, monetisation and identity, rows as shown, payout
// checks and keys, settlement sums, the identity API's answers and the withdrawal lock.
class TestEarningsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void creatorId_data()
    {
        QTest::addColumn<QVariant>("opener");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("firstAccount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("opener trimmed") << QVariant(u" p1 "_s) << u"s"_s << u"a"_s << u"p1"_s;
        QTest::newRow("no opener: session") << QVariant() << u"s"_s << u"a"_s << u"s"_s;
        // An opener that is present but blank goes straight to the first account: "a" is expected
        // here although the session holds "s". Only an absent opener lets the session answer.
        QTest::newRow("blank opener skips the session")
            << QVariant(u"  "_s) << u"s"_s << u"a"_s << u"a"_s;
        QTest::newRow("nothing: first account") << QVariant() << QString() << u" a "_s << u"a"_s;
        QTest::newRow("none at all") << QVariant() << QString() << QString() << QString();
    }
    void creatorId()
    {
        QFETCH(QVariant, opener);
        QFETCH(QString, session);
        QFETCH(QString, firstAccount);
        QFETCH(QString, expected);
        // An invalid QVariant stands for "no opener" and becomes nullopt, while a blank string
        // stays a present value. Turning both into an empty string would erase the difference
        // between the session row and the blank opener row.
        const std::optional<QString> given =
            opener.isValid() ? std::optional<QString>(opener.toString()) : std::nullopt;
        QCOMPARE(earnings::resolveCreatorId(given, session, firstAccount), expected);
    }

    void monetisationAndIdentity_data()
    {
        QTest::addColumn<QVariantMap>("partner");
        QTest::addColumn<QVariantMap>("score");
        QTest::addColumn<QVariantMap>("wallet");
        QTest::addColumn<bool>("unlocked");
        // Both scores sit one below the threshold of 50. The row also shows that they are not
        // added together, since 49 + 49 would pass it.
        QTest::newRow("49 and 49, nothing else")
            << QVariantMap() << row(R"({"current_zap_score":49,"lifetime_zap_score":49})")
            << QVariantMap() << false;
        QTest::newRow("current 50")
            << QVariantMap() << row(R"({"current_zap_score":50})") << QVariantMap() << true;
        QTest::newRow("lifetime 50 as text")
            << QVariantMap() << row(R"({"lifetime_zap_score":"50"})") << QVariantMap() << true;
        // The balance has no threshold like the score's 50: one cent is enough to unlock, even
        // with an empty score.
        QTest::newRow("balance 0.01")
            << QVariantMap() << QVariantMap() << row(R"({"wallet_balance_usd":0.01})") << true;
        QTest::newRow("a settlement")
            << QVariantMap() << QVariantMap()
            << row(R"({"last_settlement":"2026-01-01T00:00:00Z"})") << true;
        QTest::newRow("programme says so")
            << row(R"({"monetization_unlocked":true})") << QVariantMap() << QVariantMap() << true;
        // The programme's flag must be a JSON bool. A numeric score is accepted as text, as in the
        // "50" row above, but the text "true" does not unlock.
        QTest::newRow("programme's text true is not") << row(R"({"monetization_unlocked":"true"})")
                                                      << QVariantMap() << QVariantMap() << false;
    }
    void monetisationAndIdentity()
    {
        QFETCH(QVariantMap, partner);
        QFETCH(QVariantMap, score);
        QFETCH(QVariantMap, wallet);
        QFETCH(bool, unlocked);
        QCOMPARE(earnings::monetizationUnlocked(partner, score, wallet), unlocked);
        // Identity never follows monetisation: only the backend's two flags verify.
        QVERIFY(!earnings::identityVerified({}, partner));
    }

    // The mark beside the name: identity verified or monetised, each alone enough.
    void verifiedMark_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("monetised");
        QTest::addColumn<bool>("shown");
        // A plain string literal streamed into a row is stored as a QString, which is why the JSON
        // columns here are declared as QString and not as const char*.
        QTest::newRow("nothing") << "{}"
                                 << "{}" << false << false;
        QTest::newRow("monetised, not verified") << "{}"
                                                 << "{}" << true << true;
        QTest::newRow("profile verified") << R"({"is_verified":true})"
                                          << "{}" << false << true;
        QTest::newRow("badge") << "{}"
                               << R"({"verified_badge":true})" << false << true;
        QTest::newRow("texts are not flags") << R"({"is_verified":"true"})"
                                             << R"({"verified_badge":"true"})" << false << false;
    }

    void verifiedMark()
    {
        QFETCH(QString, profile);
        QFETCH(QString, partner);
        QFETCH(bool, monetised);
        QFETCH(bool, shown);
        // row() wants a char pointer, so each text is converted to UTF-8 first. The temporary byte
        // arrays live until the whole expression ends, which keeps the pointers valid while row()
        // parses them.
        QCOMPARE(earnings::showsVerifiedMark(row(profile.toUtf8().constData()),
                                             row(partner.toUtf8().constData()), monetised),
                 shown);
    }

    // The payout countries come from the locale data: every country, with its own currency.
    void countryTable_data()
    {
        QTest::addColumn<QString>("iso2");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("India") << "IN"
                               << "India"
                               << "INR" << u"\u20B9"_s;
        QTest::newRow("United States") << "US"
                                       << "United States"
                                       << "USD"
                                       << "$";
        QTest::newRow("Germany") << "DE"
                                 << "Germany"
                                 << "EUR" << u"\u20AC"_s;
        QTest::newRow("United Kingdom") << "GB"
                                        << "United Kingdom"
                                        << "GBP" << u"\u00A3"_s;
        QTest::newRow("Kenya") << "KE"
                               << "Kenya"
                               << "KES"
                               << "Ksh";
    }

    void countryTable()
    {
        QFETCH(QString, iso2);
        QFETCH(QString, name);
        QFETCH(QString, currency);
        QFETCH(QString, symbol);
        // A lower bound rather than an exact count, so the test survives countries being added to
        // or dropped from the locale data but still notices a table that is largely missing.
        QVERIFY(earnings::countryTable().size() > 150);
        const int index = earnings::countryIndex(iso2);
        // A failed QVERIFY leaves the function, so a negative index never reaches at(), which
        // requires an index within the list.
        QVERIFY(index >= 0);
        const earnings::CountryEntry& entry = earnings::countryTable().at(index);
        QCOMPARE(entry.name, name);
        QCOMPARE(entry.currency, currency);
        QCOMPARE(entry.currencySymbol, symbol);
        QVERIFY(!entry.currencyName.isEmpty());
        // The flag is the code's two regional indicator letters.
        const QList<uint> flag = entry.flag.toUcs4();
        // Each indicator lies outside the 16-bit range and takes two UTF-16 units, so the flag is
        // counted in UCS-4 code points. Counting the QString's own units would give 4.
        QCOMPARE(flag.size(), 2);
        QCOMPARE(flag.at(0), 0x1F1E6u + (iso2.at(0).unicode() - u'A'));
        QCOMPARE(flag.at(1), 0x1F1E6u + (iso2.at(1).unicode() - u'A'));
    }

    void countrySearch()
    {
        // The search returns positions in the country table, not entries, so each one is looked up
        // again to compare by name.
        const auto names = [](const QString& query) {
            QStringList found;
            for (const int index : earnings::searchCountries(query))
                found.append(earnings::countryTable().at(index).name);
            return found;
        };
        // A query of blanks counts as no filter and returns the whole table, whereas a query that
        // matches nothing returns an empty list.
        QCOMPARE(names(u"  "_s).size(), earnings::countryTable().size());
        QVERIFY(names(u" gerMAN "_s).contains(u"Germany"_s));
        // "eur" does not occur in "France", so this match has to come from something other than
        // the name, such as the euro currency.
        QVERIFY(names(u"eur"_s).contains(u"France"_s));
        QCOMPARE(names(u"in"_s).contains(u"India"_s), true);
        QVERIFY(names(u"zzzz"_s).isEmpty());
    }

    void identityOnlyFromBackendFlags()
    {
        QVERIFY(earnings::identityVerified(row(R"({"is_verified":true})"), {}));
        QVERIFY(earnings::identityVerified({}, row(R"({"verified_badge":true})")));
        QVERIFY(!earnings::identityVerified(row(R"({"is_verified":"true"})"),
                                            row(R"({"verified_badge":false})")));
    }

    void shownValues()
    {
        // Amounts get thousands separators and two decimals. Text that is no number and an invalid
        // variant both show as $0.00 instead of failing.
        QCOMPARE(earnings::money(1234.5), u"$1,234.50"_s);
        QCOMPARE(earnings::money(u"abc"_s), u"$0.00"_s);
        QCOMPARE(earnings::money(QVariant()), u"$0.00"_s);
        // Counts what is left up to 50 and stays between 0 and 50. A score of -7 counts as 0 and
        // needs 50, not 57; 12 needs 50 - 12 = 38; 80 is past the goal and needs 0.
        QCOMPARE(earnings::zapsNeeded(-7), 50);
        QCOMPARE(earnings::zapsNeeded(12), 38);
        QCOMPARE(earnings::zapsNeeded(80), 0);
        // A blank above_name is passed over as if absent, and the username used in its place is
        // trimmed. With neither, the name falls back to "Creator".
        QCOMPARE(earnings::displayName(row(R"({"above_name":" ","username":" ava "})")), u"ava"_s);
        QCOMPARE(earnings::displayName({}), u"Creator"_s);
        QCOMPARE(earnings::withdrawalAmount(row(R"({"amount":25})")), u"25.00 USD"_s);
        // The requested amount and currency win over the plain amount: 1234.5 EUR is shown, not 1.
        // Without them, the row above falls back to the amount in USD.
        QCOMPARE(earnings::withdrawalAmount(
                     row(R"({"amount":1,"amount_requested":1234.5,"currency_requested":"EUR"})")),
                 u"1,234.50 EUR"_s);
        QCOMPARE(earnings::withdrawalDestination({}), u"Bank •••"_s);
        QCOMPARE(earnings::withdrawalDestination(
                     row(R"({"destination_summary":"Harbor","destination_last4":"4821"})")),
                 u"Harbor •••4821"_s);
        // This summary already carries the last four digits, so they are not appended again. The
        // "Harbor" summary above does not contain 4821 and gets it added.
        QCOMPARE(earnings::withdrawalDestination(row(
                     R"({"destination_summary":"Harbor • ****4821","destination_last4":"4821"})")),
                 u"Harbor • ****4821"_s);
    }

    void statusChip_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        // A status can contain more than one known word, so the order of the checks decides the
        // tone: pending wins over review here, and review wins over failed in the next row.
        QTest::newRow("pending before review")
            << u"pending_review"_s << u"PENDING REVIEW"_s << u"pending"_s;
        QTest::newRow("review before failed")
            << u"review_failed"_s << u"REVIEW FAILED"_s << u"review"_s;
        QTest::newRow("paid") << u"Paid"_s << u"PAID"_s << u"paid"_s;
        QTest::newRow("suspicious") << u"suspicious"_s << u"SUSPICIOUS"_s << u"suspicious"_s;
        // An unknown status still gets a readable label, with underscores turned into spaces and
        // letters into capitals. Only its tone falls back to "other".
        QTest::newRow("other") << u"sent_to_bank"_s << u"SENT TO BANK"_s << u"other"_s;
    }
    void statusChip()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, tone);
        QCOMPARE(earnings::statusLabel(status), label);
        QCOMPARE(earnings::statusTone(status), tone);
    }

    void payoutChecks_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        const QString details = u"Complete all bank details."_s;
        // A single comma is read as the decimal separator, so 12,50 means 12.5 and fits the
        // balance of 20.
        QTest::newRow("12,50 is 12.5")
            << u"12,50"_s << 20.0 << u"Ann"_s << u"1 Road"_s << QString();
        // The balance of 5000 would cover 1234.50, so the refusal can only come from the way the
        // amount is written: grouping separators are not accepted.
        QTest::newRow("1,234.50 is no number")
            << u"1,234.50"_s << 5000.0 << u"Ann"_s << u"1 Road"_s << u"Enter a valid amount."_s;
        QTest::newRow("empty") << QString() << 20.0 << u"Ann"_s << u"1 Road"_s
                               << u"Enter a valid amount."_s;
        QTest::newRow("negative") << u"-3"_s << 20.0 << u"Ann"_s << u"1 Road"_s
                                  << u"Enter a valid amount."_s;
        // An amount of 5 also exceeds a balance of 0, so this row fixes the order of the checks:
        // the empty balance is reported before the comparison with the amount.
        QTest::newRow("no balance")
            << u"5"_s << 0.0 << u"Ann"_s << u"1 Road"_s << u"No available balance to withdraw."_s;
        // The limit is inclusive. Withdrawing 20 from a balance of 20 passes, while 20.01 in the
        // next row is refused.
        QTest::newRow("all of it") << u"20"_s << 20.0 << u"Ann"_s << u"1 Road"_s << QString();
        QTest::newRow("a cent over")
            << u"20.01"_s << 20.0 << u"Ann"_s << u"1 Road"_s
            << u"Amount requested cannot exceed available balance ($20.00)."_s;
        QTest::newRow("blank holder") << u"5"_s << 20.0 << u"   "_s << u"1 Road"_s << details;
        QTest::newRow("blank address") << u"5"_s << 20.0 << u"Ann"_s << u"  "_s << details;
    }
    void payoutChecks()
    {
        QFETCH(QString, amount);
        QFETCH(double, balance);
        QFETCH(QString, holder);
        QFETCH(QString, address);
        QFETCH(QString, error);
        // The form is filled by position: amount, balance, holder, bank, account number, bank
        // code, address. The last five are all strings, so swapping two of them would still
        // compile and only change which check fails.
        const earnings::PayoutForm form{earnings::parseAmount(amount),
                                        balance,
                                        holder,
                                        u"Harbor"_s,
                                        u"12345678"_s,
                                        u"HARB"_s,
                                        address};
        // No error is nullopt, which becomes an empty string to match the rows that expect none.
        QCOMPARE(earnings::payoutError(form).value_or(QString()), error);
    }

    // The balance in the message names the payout's currency, as the balance shown above it does.
    void payoutCheckNamesTheCurrency_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("balance");
        QTest::newRow("USD") << u"USD"_s << u"$1,020.00"_s;
        QTest::newRow("INR") << u"INR"_s << u"₹1,020.00"_s;
        QTest::newRow("EUR") << u"EUR"_s << u"€1,020.00"_s;
    }
    void payoutCheckNamesTheCurrency()
    {
        QFETCH(QString, currency);
        QFETCH(QString, balance);
        // 1500 is more than the balance of 1020, so the form reaches the one message that prints
        // the balance.
        earnings::PayoutForm form{1500,          1020,      u"Ann"_s,   u"Harbor"_s,
                                  u"12345678"_s, u"HARB"_s, u"1 Road"_s};
        // The currency is not among the seven positional values and is set by name. Forms that
        // leave it alone, as in payoutChecks, get their balance in dollars.
        form.currencyCode = currency;
        QCOMPARE(earnings::amountIn(currency, 1020), balance);
        QCOMPARE(earnings::payoutError(form).value_or(QString()),
                 u"Amount requested cannot exceed available balance ("_s + balance + u")."_s);
    }

    void accountNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QString>("last4");
        // Masking works on each run of digits and keeps the run's last four. The 14 digits at the
        // end become ten asterisks and 6819, while the short run 29 after GB is left alone.
        QTest::newRow("IBAN") << u"GB29NWBK60161331926819"_s << u"GB29NWBK**********6819"_s
                              << u"6819"_s;
        // Twelve digits in total, but no run is longer than four, so nothing is masked. The spaces
        // split the number into separate runs.
        QTest::newRow("short runs stay") << u"1234 5678 9012"_s << u"1234 5678 9012"_s << u"9012"_s;
        // The last digits are picked after separators are dropped, so "12-3" gives "123". With
        // fewer than four digits, all of them are returned without padding.
        QTest::newRow("three left") << u"12-3"_s << u"12-3"_s << u"123"_s;
    }
    void accountNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, masked);
        QFETCH(QString, last4);
        QCOMPARE(earnings::maskAccountNumber(number), masked);
        QCOMPARE(earnings::last4(number), last4);
    }

    // The idempotency key follows the request: the same request keeps it, a new amount or
    // destination does not.
    void payoutFingerprint()
    {
        const earnings::PayoutForm form{5, 20, u"Ann"_s, u"Harbor"_s, u"123"_s, u"HARB"_s, u"x"_s};
        earnings::PayoutForm sameWithBlanks = form;
        sameWithBlanks.bankName = u" Harbor "_s;
        // The holder's name is changed outright, not just padded, and the fingerprint must still
        // match: the name takes no part in it. The bank name does get trimmed, as the line above
        // checks.
        sameWithBlanks.holderName = u"Ann Lee"_s;
        earnings::PayoutForm otherAmount = form;
        otherAmount.amount = 6;
        earnings::PayoutForm otherAccount = form;
        otherAccount.accountNumber = u"124"_s;
        QCOMPARE(earnings::payoutFingerprint(sameWithBlanks), earnings::payoutFingerprint(form));
        QVERIFY(earnings::payoutFingerprint(otherAmount) != earnings::payoutFingerprint(form));
        QVERIFY(earnings::payoutFingerprint(otherAccount) != earnings::payoutFingerprint(form));
    }

    void settlementSums()
    {
        const auto totals =
            earnings::settlementTotals({row(R"({"earning":1.5,"total_zaps":10.9})"),
                                        row(R"({"earning":"2.25"})"), row(R"({"total_zaps":3})")});
        // Earnings given as numbers or as text add up: 1.5 + 2.25 = 3.75, and the row without an
        // earning counts as 0.
        QCOMPARE(totals.earned, 3.75);
        // The fraction of 10.9 is dropped, not rounded, so together with 3 the sum is 13 and not
        // 14. The row without zaps adds nothing.
        QCOMPARE(totals.zaps, 13);
        QCOMPARE(earnings::settlementTotals({}).earned, 0.0);
    }

    void identityStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("review");
        QTest::addColumn<QString>("reason");
        // A body without a status is read as NOT_STARTED, so an empty answer still gives a usable
        // state.
        QTest::newRow("empty object")
            << QByteArray("{}") << u"NOT_STARTED"_s << false << false << QString();
        // The verified flag is read on its own and not worked out from the state. It can be true
        // while the status still says IN_PROGRESS, just as the review flag can be in the last row.
        QTest::newRow("in progress but verified")
            << QByteArray(R"({"status":"IN_PROGRESS","is_identity_verified":true})")
            << u"IN_PROGRESS"_s << true << false << QString();
        QTest::newRow("refused")
            << QByteArray(R"({"status":"VERIFICATION_FAILED","failure_reason_display":"Blurry"})")
            << u"VERIFICATION_FAILED"_s << false << false << u"Blurry"_s;
        QTest::newRow("under review")
            << QByteArray(R"({"status":"IN_PROGRESS","is_under_review":true})") << u"IN_PROGRESS"_s
            << false << true << QString();
    }
    void identityStatus()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(bool, verified);
        QFETCH(bool, review);
        QFETCH(QString, reason);
        const auto status = identity_api::readStatus(QJsonDocument::fromJson(body).object());
        QCOMPARE(status.state, state);
        QCOMPARE(status.verified, verified);
        QCOMPARE(status.underReview, review);
        QCOMPARE(status.failureReason.value_or(QString()), reason);
    }

    void identitySessionAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 with token")
            << 200 << QByteArray(R"({"session_token":"t"})") << true << QString() << QString();
        // Only status 200 opens a session. This body holds a token as well, so the row fails if
        // the token's presence alone is taken as success.
        QTest::newRow("201 with token is not")
            << 201 << QByteArray(R"({"session_token":"t","error":"odd"})") << false << u"failed"_s
            << u"odd"_s;
        // This refusal and the next are told apart by kind and carry no message, unlike the
        // general "failed" ones.
        QTest::newRow("already verified") << 400 << QByteArray(R"({"error":"already_verified"})")
                                          << false << u"already_verified"_s << QString();
        QTest::newRow("active") << 409 << QByteArray(R"({"error":"verification_already_active"})")
                                << false << u"already_active"_s << QString();
        QTest::newRow("schema")
            << 503 << QByteArray(R"({"error":"kyc_schema_not_ready"})") << false << u"unavailable"_s
            << u"Verification is temporarily unavailable. Please try again later."_s;
        // The message is built from the parts present: the error, then a detail after a colon, or
        // a status in brackets as in the next row. With no parts at all, the last row expects a
        // fixed sentence.
        QTest::newRow("detail") << 400 << QByteArray(R"({"error":"bad","detail":"why"})") << false
                                << u"failed"_s << u"bad: why"_s;
        QTest::newRow("didit status") << 400 << QByteArray(R"({"error":"bad","status":"Expired"})")
                                      << false << u"failed"_s << u"bad (Didit status: Expired)"_s;
        QTest::newRow("nothing") << 500 << QByteArray("{}") << false << u"failed"_s
                                 << u"Could not start verification"_s;
    }
    void identitySessionAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, opened);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const identity_api::Answer answer{status, QJsonDocument::fromJson(body).object(), {}};
        QCOMPARE(identity_api::sessionToken(answer).has_value(), opened);
        // A refusal is read only when no token was given, so the kind and message columns are
        // ignored for the row that opens. The body is set for every row above, which is what
        // allows it to be dereferenced.
        if (!opened) {
            const auto refusal = identity_api::readRefusal(*answer.body);
            QCOMPARE(refusal.kind, kind);
            QCOMPARE(refusal.message, message);
        }
    }

    void lockHashing()
    {
        const QString stored = withdraw_lock::hash(u"secret1"_s);
        // $2b$ is the prefix of a bcrypt hash. Such a string carries its own cost and salt, so
        // matches() needs only the password and the stored text.
        QVERIFY(stored.startsWith(u"$2b$"_s));
        QVERIFY(!stored.contains(u"secret1"_s));
        // Salted: the same password hashes differently each time.
        QVERIFY(withdraw_lock::hash(u"secret1"_s) != stored);
        // Starts as true so that the check after matches() proves the call wrote false to it.
        // Starting from false, the check would pass even if the flag were never touched.
        bool legacy = true;
        QVERIFY(withdraw_lock::matches(u"secret1"_s, stored, &legacy));
        QVERIFY(!legacy);
        QVERIFY(!withdraw_lock::matches(u"secret2"_s, stored));
        // An empty stored value matches no password, so a lock that was never set cannot be opened
        // by typing one.
        QVERIFY(!withdraw_lock::matches(u"secret1"_s, QString()));
        // A value kept in the clear by an older build matches once and says so.
        QVERIFY(withdraw_lock::matches(u"plain12"_s, u"plain12"_s, &legacy));
        QVERIFY(legacy);
        // The whole value has to be equal: "plain1" is only the beginning of "plain12" and is
        // refused.
        QVERIFY(!withdraw_lock::matches(u"plain1"_s, u"plain12"_s));
        // Each creator id has its own storage key, so one creator's lock is not read for another
        // on the same installation.
        QVERIFY(withdraw_lock::storageKey(u" p1 "_s) != withdraw_lock::storageKey(u"p2"_s));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEarningsRules)
#include "tst_earnings_rules.moc"
