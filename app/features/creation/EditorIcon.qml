import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour icon of the text-drop editor, drawn on a 24 x 24 grid and scaled to `size`.
PathIcon {
    id: icon

    // One of the keys of _paths.
    property string name

    path: icon._paths[icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    readonly property var _paths: ({
        "back": "M20 11H7.8l5.6-5.6L12 4l-8 8 8 8 1.4-1.4L7.8 13H20z",
        "forward": "M4 11h12.2l-5.6-5.6L12 4l8 8-8 8-1.4-1.4 5.6-5.6H4z",
        "brush": "M7 14c-1.7 0-3 1.3-3 3 0 1.3-1.2 2-2 2 .9 1.2 2.5 2 4 2 2.2 0 4-1.8 4-4 0-1.7-1.3-3-3-3zM20.7 4.6l-1.3-1.3a1 1 0 0 0-1.4 0L9 12.3l2.7 2.7 9-9a1 1 0 0 0 0-1.4z",
        "brush_outline": "M7 14c-1.7 0-3 1.3-3 3 0 1.3-1.2 2-2 2 .9 1.2 2.5 2 4 2 2.2 0 4-1.8 4-4 0-1.7-1.3-3-3-3zM7 19.4c-.7 0-1.4-.2-2-.5.6-.5 1-1.2 1-1.9 0-.6.4-1 1-1s1 .4 1 1.4c0 1.1-.4 2-1 2zM20.7 4.6l-1.3-1.3a1 1 0 0 0-1.4 0L9 12.3l2.7 2.7 9-9a1 1 0 0 0 0-1.4zM11.7 12.2l-.3-.3 7.3-7.3.3.3z",
        "eraser": "M15.1 3.6l5.3 5.3a2 2 0 0 1 0 2.8L11.1 21H19v2H6.9l-4.3-4.3a2 2 0 0 1 0-2.8L12.3 3.6a2 2 0 0 1 2.8 0zM4 17.3l3.7 3.7h.6l3.8-3.8-4.5-4.5z",
        "undo": "M12.5 8c-2.6 0-5 1-6.9 2.6L2 7v9h9l-3.6-3.6c1.4-1.2 3.2-1.9 5.1-1.9 3.5 0 6.5 2.3 7.6 5.5l2.4-.8C21 11.5 17.1 8 12.5 8z",
        "text_fields": "M2.5 4v3h5v12h3V7h5V4zM21.5 9h-9v3h3v7h3v-7h3z",
        "font": "M9.9 4L4 20h2.6l1.5-4.2h6.6L16.2 20h2.6L13 4zM8.9 13.6l2.5-6.9 2.5 6.9z",
        "palette": "M12 3a9 9 0 0 0 0 18c.8 0 1.5-.7 1.5-1.5 0-.4-.1-.7-.4-1-.2-.3-.4-.6-.4-1 0-.8.7-1.5 1.5-1.5H16a5 5 0 0 0 5-5c0-4.4-4-8-9-8zM6.5 13a1.5 1.5 0 1 1 0-3 1.5 1.5 0 0 1 0 3zM9.5 9a1.5 1.5 0 1 1 0-3 1.5 1.5 0 0 1 0 3zM14.5 9a1.5 1.5 0 1 1 0-3 1.5 1.5 0 0 1 0 3zM17.5 13a1.5 1.5 0 1 1 0-3 1.5 1.5 0 0 1 0 3z",
        "gif": "M3 5h18v14H3zM5 7v10h14V7zM6.5 9.5h3v1h-2v3h1v-1H8v-1h1.5V14.5h-3zM11 9.5h1.2v5H11zM13.5 9.5h3.5v1h-2.3v1h1.8v1h-1.8v2h-1.2z",
        "music": "M12 3v10.6A4 4 0 1 0 14 17V7h4V3z",
        "menu": "M3 6h18v2H3zM3 11h18v2H3zM3 16h18v2H3z",
        "delete": "M6 19a2 2 0 0 0 2 2h8a2 2 0 0 0 2-2V7H6zM19 4h-3.5l-1-1h-5l-1 1H5v2h14z",
        "close": "M19 6.4L17.6 5 12 10.6 6.4 5 5 6.4 10.6 12 5 17.6 6.4 19 12 13.4 17.6 19 19 17.6 13.4 12z",
        "touch": "M9 11.2V5.5a1.5 1.5 0 0 1 3 0v6.2l4.3 1c.9.2 1.7 1.1 1.7 2.1v.4L17 21H9.6L5.8 17.2l.9-.9a1.2 1.2 0 0 1 1.1-.3L9 16.3z",
        "hourglass": "M6 2h12v6l-4 4 4 4v6H6v-6l4-4-4-4zM8 4v3.2l4 4 4-4V4zM12 12.8l-4 4V20h8v-3.2z",
        "play": "M8 5v14l11-7z",
        "fullscreen": "M4 4h6v2H6v4H4zM14 4h6v6h-2V6h-4zM4 14h2v4h4v2H4zM18 14h2v6h-6v-2h4z",
        "fullscreen_exit": "M8 4h2v6H4V8h4zM14 4h2v4h4v2h-6zM4 14h6v6H8v-4H4zM14 14h6v2h-4v4h-2z",
        "pause": "M6 5h4v14H6zM14 5h4v14h-4z"
    })
}
