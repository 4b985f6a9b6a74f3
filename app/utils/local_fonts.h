#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace korvantis {

// A text style whose unset parts leave the surrounding style in force.
struct TextStyle
{
    std::optional<QString> family;
    std::optional<QColor> color;
    std::optional<qreal> fontSize; // logical pixels
    std::optional<QFont::Style> fontStyle;
    std::optional<QFont::Weight> fontWeight;
    std::optional<qreal> height;        // line height as a multiple of the font size
    std::optional<qreal> letterSpacing; // logical pixels

    // The base font with the set parts applied.
    QFont font(QFont base = QFont()) const;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The program's named text styles over its bundled fonts.
class LocalFonts
{
public:
    struct Options
    {
        std::optional<QColor> color;
        std::optional<qreal> fontSize;
        std::optional<QFont::Style> fontStyle;
        std::optional<QFont::Weight> fontWeight;
        std::optional<qreal> height;
        std::optional<qreal> letterSpacing;
    };

    LocalFonts() = delete;

    static TextStyle poppins(const Options& options = {});
    // Poppins as well: the program ships no Inter.
    static TextStyle inter(qreal fontSize, const Options& options = {});
    static TextStyle oswald(const QColor& color, QFont::Weight fontWeight, qreal fontSize,
                            const Options& options = {});
    // The theme's default family.
    static TextStyle roboto(const Options& options = {});
    // Poppins in white.
    static TextStyle spaceGrotesk(QFont::Weight fontWeight, qreal fontSize);
};

} // namespace korvantis
