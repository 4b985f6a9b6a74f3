import QtQuick
import Korvantis

// A single-colour 24 x 24 icon of the inbox and forward screens, scaled to `size`.
PathIcon {
    id: glyph

    property string name

    // This set's names that the catalogue (Icons) spells otherwise.
    readonly property var _variants: ({
        "refresh": "refresh_earn",
        "delete": "trash",
        "chat": "chat_inbox",
        "forward": "forward_message",
        "search_off": "search_off_inbox"
    })

    path: Icons[glyph._variants[glyph.name] ?? glyph.name] ?? ""
}
