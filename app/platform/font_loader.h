#pragma once

namespace korvantis {

// Registers the bundled font families with the font database and maps the families the bundle
// cannot carry to bundled ones. Answers how many font files were loaded.
int loadBundledFonts();

} // namespace korvantis
