import QtQuick

// A text a person reads (a heading, a notice, an empty state): a plain Text is left out of what
// screen readers see, this one stands in it as static text named by its words, markup taken out.
// A text inside a control that is already named stays a plain Text.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: textFormat === Text.PlainText ? text
                   : textFormat === Text.MarkdownText
                     ? text.replace(/\[([^\]]*)\]\([^)]*\)/g, "$1").replace(/[*_`#>~]/g, "")
                     : text.replace(/<[^>]*>/g, "")
}
