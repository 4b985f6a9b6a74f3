import QtQuick
import QtQuick.Shapes
import Korvantis

// The thoughts strip's icons, by name, on a 24 x 24 grid.
PathIcon {
    id: icon

    property string name

    path: icon._paths[icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    readonly property var _paths: ({
        "smile": "M12 2a10 10 0 1 0 .01 0zM12 4a8 8 0 1 1-.01 0zM8.5 8a1.5 1.5 0 1 1 0 3 1.5 1.5 0 0 1 0-3zM15.5 8a1.5 1.5 0 1 1 0 3 1.5 1.5 0 0 1 0-3zM7 13h2a3 3 0 0 0 6 0h2a5 5 0 0 1-10 0z",
        "music": "M9 4l11-2v13a3 3 0 1 1-2-2.8V6.4L11 7.7V17a3 3 0 1 1-2-2.8z",
        "gif": "M3 5h18v14H3zM5 7v10h14V7zM7 9h3v1.5H8.5v3H9V12h1v3H7zM11 9h1.5v6H11zM13.5 9H17v1.5h-2v1h1.5V13H15v2h-1.5z",
        "photo": "M3 5h18v14H3zM5 7v8.5l4-4 3 3 2-2 5 5V7zM15.5 8a1.5 1.5 0 1 1 0 3 1.5 1.5 0 0 1 0-3z",
        "place": "M12 2a7 7 0 0 1 7 7c0 5-7 13-7 13S5 14 5 9a7 7 0 0 1 7-7zM12 6.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5z",
        "close": "M6.4 5L12 10.6 17.6 5 19 6.4 13.4 12 19 17.6 17.6 19 12 13.4 6.4 19 5 17.6 10.6 12 5 6.4z",
        "search": "M10 3a7 7 0 0 1 5.6 11.2l5.1 5.1-1.4 1.4-5.1-5.1A7 7 0 1 1 10 3zM10 5a5 5 0 1 0 0 10 5 5 0 0 0 0-10z",
        "person": "M12 4a4 4 0 1 1 0 8 4 4 0 0 1 0-8zM4 20c0-3.3 3.6-6 8-6s8 2.7 8 6z",
        "plus": "M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z",
        "pencil": "M4 17.2V20h2.8L17 9.8 14.2 7zM18.4 8.4l1.3-1.3a1 1 0 0 0 0-1.4l-1.4-1.4a1 1 0 0 0-1.4 0l-1.3 1.3z",
        "delete": "M7 6h10l-1 14H8zM9 3h6l1 2h4v2H4V5h4z",
        "play": "M12 2a10 10 0 1 0 .01 0zM10 8l6 4-6 4z",
        "pause": "M12 2a10 10 0 1 0 .01 0zM9 8h2v8H9zM13 8h2v8h-2z",
        "chevron": "M7.4 8.6L12 13.2l4.6-4.6L18 10l-6 6-6-6z",
        "imageOff": "M3 3l18 18-1.4 1.4-2.6-2.6H3V5.8L1.6 4.4zM5 7.8V17h10.2l-3-3-1.2 1.2-3-3L5 15zM7.8 5H21v13.2l-2-2V7H9.8z"
    })
}
