import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour icon of the community creation wizard, drawn on a 24 x 24 grid and scaled to
// `size`. Holes are cut with the even-odd rule.
PathIcon {
    id: icon

    // One of the keys of _paths.
    property string name

    path: icon._paths[icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    readonly property var _paths: ({
        "close": "M6.4 5L5 6.4 10.6 12 5 17.6 6.4 19 12 13.4 17.6 19 19 17.6 13.4 12 19 6.4 17.6 5 12 10.6z",
        "back": "M20 11H7.8l5.6-5.6L12 4l-8 8 8 8 1.4-1.4L7.8 13H20z",
        "add_photo": "M3 7h4l2-2h6l2 2h4v12H3zM12 9a4 4 0 1 0 .01 0zM12 11a2 2 0 1 1-.01 0z",
        "style": "M4 6h10v15H4zM6 8v11h6V8zM16 4h4v15h-2V6h-2z",
        "badge": "M3 7h18v13H3zM5 9v9h14V9zM10 3h4v5h-4zM7 11h4v5H7zM13 11h4v1.5h-4zM13 14h3v1.5h-3z",
        "at": "M12 3a9 9 0 1 0 4.5 16.8l-1-1.7A7 7 0 1 1 19 12v1a1.5 1.5 0 0 1-3 0V8h-2v.8A4 4 0 1 0 15 15a3.5 3.5 0 0 0 6-2v-1a9 9 0 0 0-9-9zM12 10a2 2 0 1 1-.01 0z",
        "short_text": "M4 8h16v2H4zM4 13h10v2H4z",
        "shield": "M12 2l8 3v6c0 5-3.4 9.4-8 11-4.6-1.6-8-6-8-11V5z",
        "settings": "M10 2h4l.6 3 2.2 1.3 2.9-1 2 3.4-2.3 2v2.6l2.3 2-2 3.4-2.9-1-2.2 1.3-.6 3h-4l-.6-3-2.2-1.3-2.9 1-2-3.4 2.3-2v-2.6l-2.3-2 2-3.4 2.9 1L9.4 5zM12 9a3 3 0 1 0 .01 0z",
        "edit": "M4 17v3h3L17.5 9.5l-3-3zM19.7 7.3a1 1 0 0 0 0-1.4l-1.6-1.6a1 1 0 0 0-1.4 0L15.5 5.5l3 3z",
        "link": "M8 11h8v2H8zM7 7h4v2H7a3 3 0 0 0 0 6h4v2H7A5 5 0 0 1 7 7zM13 7h4a5 5 0 0 1 0 10h-4v-2h4a3 3 0 0 0 0-6h-4z",
        "person_add": "M9 4a4 4 0 1 1-.01 0zM2 19c0-3.3 3.1-6 7-6s7 2.7 7 6v1H2zM18 8h2v3h3v2h-3v3h-2v-3h-3v-2h3z",
        "check_circle": "M12 2a10 10 0 1 0 .01 0zM10.5 16.2L6 11.7l1.4-1.4 3.1 3.1 6.1-6.1L18 8.7z",
        "add_circle": "M12 2a10 10 0 1 0 .01 0zM12 4a8 8 0 1 1-.01 0zM11 7h2v4h4v2h-4v4h-2v-4H7v-2h4z",
        "groups": "M12 5a3 3 0 1 1-.01 0zM5 8a2.5 2.5 0 1 1-.01 0zM19 8a2.5 2.5 0 1 1-.01 0zM6 19c0-3 2.7-5 6-5s6 2 6 5zM.5 18c0-2.2 1.8-3.8 4.3-4a6.5 6.5 0 0 0-1.3 4zM23.5 18h-3a6.5 6.5 0 0 0-1.3-4c2.5.2 4.3 1.8 4.3 4z",
        "trending_up": "M3 17.6l6-6 4 4 5.6-5.6L16 7.5h6v6l-2.4-2.5L13 17.6l-4-4-4.6 4.6z",
        "money": "M2 6h20v12H2zM4 8v8h16V8zM12 9a3 3 0 1 1-.01 0z",
        "search": "M10 3a7 7 0 1 0 4.2 12.6l5.1 5.1 1.4-1.4-5.1-5.1A7 7 0 0 0 10 3zM10 5a5 5 0 1 1-.01 0z",
        "copy": "M8 3h11v13h-2V5H8zM4 7h11v14H4zM6 9v10h7V9z",
        "share": "M18 2a3 3 0 1 1-2.9 3.7L8.8 9.2a3 3 0 0 1 0 1.6l6.3 3.5A3 3 0 1 1 14.2 16l-6.3-3.5a3 3 0 1 1 0-3L14.2 6A3 3 0 0 1 18 2z"
    })
}
