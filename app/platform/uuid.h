#pragma once

#include <QString>

namespace korvantis {

// A random version-4 UUID as lower-case hyphenated text without braces.
QString makeUuidV4();

} // namespace korvantis
