/*
 * Builds the table of payout countries from Qt's locale data and answers lookups on it. The table
 * is made at the first request: buildTable collects English currency names, then walks the
 * territories, picks one locale for each and drops those without a two-letter code or a currency.
 * The sorted result is kept for the rest of the run, and both the lookup by code and the search
 * return indexes into it. Those indexes hold as long as the program runs, because the list is
 * constant once built. countryMap turns one entry into the map the views read.
 */
#include "features/earnings/country_table.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvantis::earnings {

namespace {

// English names of the currencies that no English locale of the locale data uses (from the ISO
// 4217 list).
constexpr std::pair<const char*, const char*> IsoCurrencyNames[] = {
    {"AFN", "Afghani"},
    {"ALL", "Lek"},
    {"AMD", "Armenian Dram"},
    {"AOA", "Kwanza"},
    {"ARS", "Argentine Peso"},
    {"AWG", "Aruban Florin"},
    {"AZN", "Azerbaijan Manat"},
    {"BAM", "Convertible Mark"},
    {"BDT", "Taka"},
    {"BGN", "Bulgarian Lev"},
    {"BHD", "Bahraini Dinar"},
    {"BND", "Brunei Dollar"},
    {"BOB", "Boliviano"},
    {"BRL", "Brazilian Real"},
    {"BTN", "Ngultrum"},
    {"BYN", "Belarusian Ruble"},
    {"CDF", "Congolese Franc"},
    {"CLP", "Chilean Peso"},
    {"CNY", "Yuan Renminbi"},
    {"COP", "Colombian Peso"},
    {"CRC", "Costa Rican Colon"},
    {"CUP", "Cuban Peso"},
    {"CVE", "Cabo Verde Escudo"},
    {"CZK", "Czech Koruna"},
    {"DJF", "Djibouti Franc"},
    {"DOP", "Dominican Peso"},
    {"DZD", "Algerian Dinar"},
    {"EGP", "Egyptian Pound"},
    {"ETB", "Ethiopian Birr"},
    {"GEL", "Lari"},
    {"GNF", "Guinean Franc"},
    {"GTQ", "Quetzal"},
    {"HNL", "Lempira"},
    {"HRK", "Kuna"},
    {"HTG", "Gourde"},
    {"HUF", "Forint"},
    {"IDR", "Rupiah"},
    {"IQD", "Iraqi Dinar"},
    {"IRR", "Iranian Rial"},
    {"ISK", "Iceland Krona"},
    {"JOD", "Jordanian Dinar"},
    {"JPY", "Yen"},
    {"KGS", "Som"},
    {"KHR", "Riel"},
    {"KMF", "Comorian Franc"},
    {"KPW", "North Korean Won"},
    {"KRW", "Won"},
    {"KWD", "Kuwaiti Dinar"},
    {"KZT", "Tenge"},
    {"LAK", "Lao Kip"},
    {"LBP", "Lebanese Pound"},
    {"LKR", "Sri Lanka Rupee"},
    {"LYD", "Libyan Dinar"},
    {"MAD", "Moroccan Dirham"},
    {"MDL", "Moldovan Leu"},
    {"MKD", "Denar"},
    {"MMK", "Kyat"},
    {"MNT", "Tugrik"},
    {"MRU", "Ouguiya"},
    {"MXN", "Mexican Peso"},
    {"MZN", "Mozambique Metical"},
    {"NIO", "Cordoba Oro"},
    {"NOK", "Norwegian Krone"},
    {"NPR", "Nepalese Rupee"},
    {"OMR", "Rial Omani"},
    {"PAB", "Balboa"},
    {"PEN", "Sol"},
    {"PLN", "Zloty"},
    {"PYG", "Guarani"},
    {"QAR", "Qatari Rial"},
    {"RON", "Romanian Leu"},
    {"RSD", "Serbian Dinar"},
    {"RUB", "Russian Ruble"},
    {"SAR", "Saudi Riyal"},
    {"SOS", "Somali Shilling"},
    {"SRD", "Surinam Dollar"},
    {"STN", "Dobra"},
    {"SYP", "Syrian Pound"},
    {"THB", "Baht"},
    {"TJS", "Somoni"},
    {"TMT", "Turkmenistan New Manat"},
    {"TND", "Tunisian Dinar"},
    {"TRY", "Turkish Lira"},
    {"TWD", "New Taiwan Dollar"},
    {"UAH", "Hryvnia"},
    {"UYU", "Peso Uruguayo"},
    {"UZS", "Uzbekistan Sum"},
    {"VES", "Bolívar Soberano"},
    {"VND", "Dong"},
    {"XOF", "CFA Franc BCEAO"},
    {"XPF", "CFP Franc"},
    {"YER", "Yemeni Rial"},
};

// A linear scan is enough, since this is called only while the table is built. A code that is not
// listed comes back unchanged, so the caller gets some text for every non-empty code.
QString isoCurrencyName(const QString& code)
{
    for (const auto& [iso, name] : IsoCurrencyNames) {
        // The codes are plain ASCII, but a name may not be ("Bolívar Soberano"), hence UTF-8 for
        // the name below.
        if (code == QLatin1String(iso))
            return QString::fromUtf8(name);
    }
    return code;
}

// The flag emoji of a two-letter code: its letters as regional indicator symbols.
QString flagOf(const QString& iso2)
{
    // Expects capitals A to Z, as each letter's distance from 'A' is added to the first indicator
    // symbol, U+1F1E6. For "US", U is 20 and S is 18 places on, giving U+1F1FA and U+1F1F8, which
    // fonts with flags draw as one.
    QString flag;
    for (const QChar letter : iso2) {
        const char32_t symbol = 0x1F1E6 + (letter.unicode() - u'A');
        flag += QString::fromUcs4(&symbol, 1);
    }
    return flag;
}

// Keeps out territories that are regions rather than countries, whose codes are digits ("001" for
// the world). The size is tested first, so at(0) and at(1) are not reached on an empty or shorter
// code.
bool isCountryCode(const QString& code)
{
    return code.size() == 2 && code.at(0).isUpper() && code.at(1).isUpper() &&
           code.at(0).isLetter() && code.at(1).isLetter();
}

QList<CountryEntry> buildTable()
{
    // English currency names, from every English locale: a territory without one of its own
    // still gets its currency's English name when another English locale uses it.
    QHash<QString, QString> englishNames;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
        const QString name = locale.currencySymbol(QLocale::CurrencyDisplayName);
        // The first locale to name a currency wins; later ones do not replace it.
        if (!code.isEmpty() && !name.isEmpty() && !englishNames.contains(code))
            englishNames.insert(code, name);
    }

    QList<CountryEntry> table;
    // Starts at 1 because 0 is AnyTerritory, which would match every locale.
    for (int value = 1; value <= int(QLocale::LastTerritory); ++value) {
        const auto territory = QLocale::Territory(value);
        const QString iso2 = QLocale::territoryToCode(territory);
        if (!isCountryCode(iso2))
            continue;
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, territory);
        // The English locale of the country when there is one, else its first locale.
        const auto english = std::find_if(locales.cbegin(), locales.cend(), [](const QLocale& l) {
            return l.language() == QLocale::English;
        });
        const QLocale* chosen = english != locales.cend() ? &*english : nullptr;
        // Without an English locale, the first one that states a currency code is taken, so a
        // locale lacking one does not cost the country its place. The pointer refers into locales
        // and is good for this round of the loop only.
        if (!chosen) {
            for (const QLocale& locale : locales) {
                if (!locale.currencySymbol(QLocale::CurrencyIsoCode).isEmpty()) {
                    chosen = &locale;
                    break;
                }
            }
        }
        if (!chosen)
            continue;
        const QString currency = chosen->currencySymbol(QLocale::CurrencyIsoCode);
        if (currency.isEmpty())
            continue;
        const QString symbol = chosen->currencySymbol(QLocale::CurrencySymbol);
        // The currency name is looked for in englishNames, then in the ISO list, and ends as the
        // bare code. Were PLN absent from englishNames, the list would give "Zloty". A currency
        // without a symbol shows its code instead.
        table.append({QLocale::territoryToString(territory), flagOf(iso2), iso2, currency,
                      englishNames.value(currency, isoCurrencyName(currency)),
                      symbol.isEmpty() ? currency : symbol});
    }
    // The order follows the collation rules in force when the table is built. It is not sorted
    // again later, which keeps the indexes handed out valid.
    std::sort(table.begin(), table.end(), [](const CountryEntry& a, const CountryEntry& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return table;
}

} // namespace

// The local static is initialised once, at the first call, even when several threads ask together.
// Callers share the one list by reference.
const QList<CountryEntry>& countryTable()
{
    static const QList<CountryEntry> table = buildTable();
    return table;
}

// The comparison is exact and the table holds capitals only, so "US" can be found while "us" gives
// -1.
int countryIndex(const QString& iso2)
{
    const QList<CountryEntry>& table = countryTable();
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).iso2 == iso2)
            return i;
    }
    return -1;
}

// The name matches on any part, the two codes only as a whole: "in" finds China by its name and
// India by its code IN as well. The currency's name is not searched. The query is trimmed first,
// so one of blanks only counts as empty and lists the whole table.
QList<int> searchCountries(const QString& query)
{
    const QString wanted = query.trimmed();
    const QList<CountryEntry>& table = countryTable();
    QList<int> found;
    for (int i = 0; i < table.size(); ++i) {
        const CountryEntry& entry = table.at(i);
        if (wanted.isEmpty() || entry.name.contains(wanted, Qt::CaseInsensitive) ||
            entry.iso2.compare(wanted, Qt::CaseInsensitive) == 0 ||
            entry.currency.compare(wanted, Qt::CaseInsensitive) == 0)
            found.append(i);
    }
    return found;
}

QVariantMap countryMap(const CountryEntry& entry)
{
    return {{u"name"_s, entry.name},
            {u"flag"_s, entry.flag},
            {u"iso2"_s, entry.iso2},
            {u"currency"_s, entry.currency},
            {u"currencyName"_s, entry.currencyName},
            {u"currencySymbol"_s, entry.currencySymbol}};
}

} // namespace korvantis::earnings
