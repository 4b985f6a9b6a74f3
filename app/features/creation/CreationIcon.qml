import QtQuick
import QtQuick.Shapes
import Korvantis

// The icons of the editor's sheets, by name, in the size and colour given.
PathIcon {
    id: icon

    property string name

    path: icon._paths[icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    readonly property var _paths: ({
        "link": "M10.6 13.4a1 1 0 0 1 0-1.4l3.5-3.5a1 1 0 1 1 1.4 1.4L12 13.4a1 1 0 0 1-1.4 0zM7 17a3 3 0 0 1 0-4.2l2.1-2.1 1.4 1.4-2.1 2.1a1 1 0 1 0 1.4 1.4l2.1-2.1 1.4 1.4-2.1 2.1A3 3 0 0 1 7 17zM13.5 9.9l-1.4-1.4 2.1-2.1a3 3 0 0 1 4.2 4.2l-2.1 2.1-1.4-1.4 2.1-2.1a1 1 0 1 0-1.4-1.4z",
        "help": "M12 2a10 10 0 1 0 .01 0zM12 4a8 8 0 1 1-.01 0zM11 16h2v2h-2zM12 6a4 4 0 0 0-4 4h2a2 2 0 1 1 3 1.7c-1.2.7-2 1.5-2 3.3h2c0-1 .4-1.4 1-1.8A4 4 0 0 0 12 6z",
        "bold": "M7 4h6a4 4 0 0 1 2.9 6.8A4.5 4.5 0 0 1 13.5 20H7zM10 7v4h3a2 2 0 0 0 0-4zM10 14v3h3.5a1.5 1.5 0 0 0 0-3z",
        "gif": "M3 5h18v14H3zM5 7v10h14V7zM7 9h3v1.5H8.5v3H9V12h1v3H7zM11 9h1.5v6H11zM13.5 9H17v1.5h-2v1h1.5V13H15v2h-1.5z",
        "close": "M6.4 5L12 10.6 17.6 5 19 6.4 13.4 12 19 17.6 17.6 19 12 13.4 6.4 19 5 17.6 10.6 12 5 6.4z",
        "search": "M10 3a7 7 0 0 1 5.6 11.2l5.1 5.1-1.4 1.4-5.1-5.1A7 7 0 1 1 10 3zM10 5a5 5 0 1 0 0 10 5 5 0 0 0 0-10z",
        "brokenImage": "M3 4h18v7l-3-3-4 4-4-4-4 4-3-3zM3 14l3 3 4-4 4 4 4-4 3 3v4H3z",
        "addPhoto": "M4 6h3l2-2h6l2 2h3v6h-2V8h-4l-2-2h-2L9 8H6v10h7v2H4zM12 9a4 4 0 1 1 0 8 4 4 0 0 1 0-8zM12 11a2 2 0 1 0 0 4 2 2 0 0 0 0-4zM19 14h2v3h3v2h-3v3h-2v-3h-3v-2h3z",
        "playCircle": "M12 2a10 10 0 1 0 .01 0zM12 4a8 8 0 1 1-.01 0zM10 8l6 4-6 4z"
    })
}
