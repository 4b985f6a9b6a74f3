#pragma once

#include <QString>

// ILIKE patterns for text a user typed: the typed characters match only themselves.
namespace korvantis {

// `text` as a pattern that matches exactly it: "\", "%" and "_" are escaped. The wire format reads
// "*" as "%" and has no escape for it, so a typed "*" becomes "_" and matches any one character,
// itself included.
QString likeLiteral(const QString& text);

// `text` anywhere in the value: likeLiteral between two "%".
QString likeContains(const QString& text);

} // namespace korvantis
