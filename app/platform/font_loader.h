#pragma once

#include <QString>

namespace korvantis {

// Registers the bundled families the first screens use (Poppins, Oswald) and maps the family
// names the views use but the bundle cannot carry to bundled ones. Answers how many font files
// were loaded. The other bundled families wait for ensureBundledFont(). Every family present,
// bundled or the host's, draws emoji from the host's colour emoji font when it has one.
int loadStartupFonts();

// Registers the bundled family `family` (or the one it is mapped to) the first time it is asked
// for. True when the family is bundled and registered, now or before.
bool ensureBundledFont(const QString& family);

} // namespace korvantis
