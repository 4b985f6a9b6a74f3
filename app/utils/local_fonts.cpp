/*
 * Builds named text styles and applies them to a QFont. The LocalFonts functions fill a TextStyle
 * by position, so their values must follow its field order, with nullopt for a part left to the
 * surrounding style. TextStyle::font then sets the parts that have a value on a copy of the base
 * font. A QFont holds neither colour nor line height, so those two stay in the style for its user
 * to read.
 */
#include "local_fonts.h"

#include "platform/font_loader.h"

using namespace Qt::StringLiterals;

namespace korvantis {

QFont TextStyle::font(QFont base) const
{
    if (family) {
        ensureBundledFont(*family); // bundled families beyond the first screens' load on first use
        base.setFamilies({*family});
    }
    // QFont takes whole pixels, so a size of 13.5 becomes 14.
    if (fontSize)
        base.setPixelSize(qRound(*fontSize));
    if (fontStyle)
        base.setStyle(*fontStyle);
    if (fontWeight)
        base.setWeight(*fontWeight);
    if (letterSpacing)
        base.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return base;
}

TextStyle LocalFonts::poppins(const Options& o)
{
    return {u"Poppins"_s, o.color,  o.fontSize,     o.fontStyle,
            o.fontWeight, o.height, o.letterSpacing};
}

TextStyle LocalFonts::inter(qreal fontSize, const Options& o)
{
    return {u"Poppins"_s, o.color, fontSize, std::nullopt, o.fontWeight, o.height, o.letterSpacing};
}

TextStyle LocalFonts::oswald(const QColor& color, QFont::Weight fontWeight, qreal fontSize,
                             const Options& o)
{
    return {u"Oswald"_s, color, fontSize, std::nullopt, fontWeight, o.height, o.letterSpacing};
}

TextStyle LocalFonts::roboto(const Options& o)
{
    // With no family set, font() loads nothing and keeps the base font's family.
    return {std::nullopt, o.color,      o.fontSize,     std::nullopt,
            o.fontWeight, std::nullopt, o.letterSpacing};
}

TextStyle LocalFonts::spaceGrotesk(QFont::Weight fontWeight, qreal fontSize)
{
    return {u"Poppins"_s, QColor(Qt::white), fontSize,    std::nullopt,
            fontWeight,   std::nullopt,      std::nullopt};
}

} // namespace korvantis
