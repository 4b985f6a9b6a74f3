import QtQuick
import QtQuick.Shapes
import Korvantis

// The moment viewer's own single-colour icons on a 24 x 24 grid, scaled to `size`.
Item {
    id: icon

    property string name
    property color color: Theme.inkOnDark
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    readonly property var _paths: ({
        "close": "M6.4 5 12 10.6 17.6 5 19 6.4 13.4 12 19 17.6 17.6 19 12 13.4 6.4 19 5 17.6 10.6 12 5 6.4z",
        "next": "M4 11h12.2l-5.6-5.6L12 4l8 8-8 8-1.4-1.4 5.6-5.6H4z",
        "chevron_up": "M12 8l6 6-1.4 1.4-4.6-4.6-4.6 4.6L6 14z",
        "chevron_right": "M9.4 6 8 7.4l4.6 4.6L8 16.6 9.4 18l6-6z",
        "link": "M10.6 13.4a1 1 0 0 1 0-1.4l3.5-3.5a3 3 0 0 1 4.2 4.2l-2 2-1.4-1.4 2-2a1 1 0 0 0-1.4-1.4L12 13.4a1 1 0 0 1-1.4 0zM13.4 10.6a1 1 0 0 1 0 1.4l-3.5 3.5a3 3 0 0 1-4.2-4.2l2-2 1.4 1.4-2 2a1 1 0 0 0 1.4 1.4l3.5-3.5a1 1 0 0 1 1.4 0z",
        "copy": "M8 3h11v13h-2V5H8zM5 7h10v14H5zM7 9v10h6V9z",
        "music": "M12 3v10.6A4 4 0 1 0 14 17V7h4V3z",
        "story": "M5 4h6a3 3 0 0 1 1 .2A3 3 0 0 1 13 4h6v15h-6a2 2 0 0 0-1 .3 2 2 0 0 0-1-.3H5zM7 6v11h4V6zM13 6v11h4V6z",
        "expand": "M4 4h6v2H7.4l3.3 3.3-1.4 1.4L6 7.4V10H4zM20 20h-6v-2h2.6l-3.3-3.3 1.4-1.4 3.3 3.3V14h2z",
        "send": "M3 20V4l19 8zM5 17l11.8-5L5 7v3.5l6 1.5-6 1.5z",
        "eye": "M12 5c5 0 9 4.5 10 7-1 2.5-5 7-10 7S3 14.5 2 12c1-2.5 5-7 10-7zM12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8zM12 10a2 2 0 1 1 0 4 2 2 0 0 1 0-4z",
        "article": "M5 3h14v18H5zM7 6v2h10V6zM7 10v2h10v-2zM7 14v2h7v-2z",
        "word": "M5 3h14v18H5zM7 7l1.5 10h1.7L12 10l1.8 7h1.7L17 7h-1.7l-.9 6.5L12.7 7h-1.4l-1.7 6.5L8.7 7z",
        "warning": "M12 2 1 21h22zM11 9h2v6h-2zM11 17h2v2h-2z",
        "lock": "M7 10V7a5 5 0 0 1 10 0v3h1.5A1.5 1.5 0 0 1 20 11.5v8a1.5 1.5 0 0 1-1.5 1.5h-13A1.5 1.5 0 0 1 4 19.5v-8A1.5 1.5 0 0 1 5.5 10zM9 10h6V7a3 3 0 0 0-6 0zM11 14v4h2v-4z",
        "bolt": "M13 2 4 14h6.5L9.5 22 20 9h-6.6z",
        "verified": "M12 1.5l2.6 1.9 3.2-.1 1 3 2.6 1.9-1 3.1 1 3.1-2.6 1.9-1 3-3.2-.1L12 22.5l-2.6-1.9-3.2.1-1-3-2.6-1.9 1-3.1-1-3.1 2.6-1.9 1-3 3.2.1zM10.6 13.2 8.2 10.8 6.8 12.2l3.8 3.8 6.6-6.6-1.4-1.4z",
        "check_circle": "M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM10.6 13.2 8.2 10.8 6.8 12.2l3.8 3.8 6.6-6.6-1.4-1.4z",
        "error_outline": "M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM12 4a8 8 0 1 0 0 16 8 8 0 0 0 0-16zM11 7h2v6h-2zM11 15h2v2h-2z"
    })

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true

        ShapePath {
            fillColor: icon.color
            strokeWidth: -1
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                path: icon._paths[icon.name] || ""
            }
        }
    }
}
