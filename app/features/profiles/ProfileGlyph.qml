import QtQuick
import Korvantis

// The profile and help-centre screens' icons, drawn as paths so they keep the text colour.
PathIcon {
    id: glyph

    property string name

    readonly property var _paths: ({
        verified: "M9 16.2 4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z",
        lock: "M6 10h12v11H6z M8 10V7a4 4 0 0 1 8 0v3h-2V7a2 2 0 0 0-4 0v3z",
        support: "M12 3a8 8 0 0 0-8 8v6a2 2 0 0 0 2 2h2v-7H6v-1a6 6 0 0 1 12 0v1h-2v7h2a2 2 0 0 0 2-2v-6a8 8 0 0 0-8-8z",
        backup: "M12 4 7 9h3v6h4V9h3z M5 18h14v2H5z",
        link: "M10.6 13.4a1 1 0 0 0 1.4 0l4.6-4.6a1 1 0 1 0-1.4-1.4L10.6 12a1 1 0 0 0 0 1.4z M13 6l1-1a4 4 0 0 1 5.7 5.7l-2.5 2.5-1.4-1.4 2.5-2.5a2 2 0 0 0-2.9-2.9l-1 1z M11 18l-1 1a4 4 0 0 1-5.7-5.7l2.5-2.5 1.4 1.4-2.5 2.5a2 2 0 0 0 2.9 2.9l1-1z",
        play: "M8 5v14l11-7z",
        pause: "M6 5h4v14H6z M14 5h4v14h-4z",
        note: "M12 3v10.6A4 4 0 1 0 14 17V7h4V3z"
    })

    path: _paths[name] ?? ""
}
