#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace korvantis::earnings {

// One payout country: its English name, flag, two-letter code and the currency used there.
struct CountryEntry
{
    QString name;
    QString flag;
    QString iso2;
    QString currency;
    QString currencyName;
    QString currencySymbol;
};

// Every country the locale data knows with a two-letter code and a currency, by name. Built
// once from the locale data the program carries.
const QList<CountryEntry>& countryTable();

// The table's index of the country with that two-letter code, -1 for none.
int countryIndex(const QString& iso2);

// The indexes of the entries matching a search, in table order: the trimmed query found in the
// name, or equal to the two-letter code or the currency code (letter case ignored). An empty
// query matches every entry.
QList<int> searchCountries(const QString& query);

// {name, flag, iso2, currency, currencyName, currencySymbol} for the views.
QVariantMap countryMap(const CountryEntry& entry);

} // namespace korvantis::earnings
