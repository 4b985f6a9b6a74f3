import QtQuick
import QtQuick.Shapes
import Korvantis

// A single-colour icon of the message attachments (cards, video player, media viewer), drawn on
// a 24 x 24 grid and scaled to `size`. Holes are cut with the even-odd rule.
PathIcon {
    id: icon

    // One of the keys of _paths.
    property string name

    path: icon._paths[icon.name] ?? ""
    fillRule: ShapePath.OddEvenFill

    readonly property var _paths: ({
        "play": "M8 5v14l11-7z",
        "pause": "M6 5h4v14H6zM14 5h4v14h-4z",
        "download": "M11 4h2v9l3.5-3.5 1.4 1.4L12 16.8 6.1 10.9l1.4-1.4L11 13zM5 18h14v2H5z",
        "open": "M5 5h6v2H7v10h10v-4h2v6H5zM13 5h6v6h-2V8.4l-6.3 6.3-1.4-1.4L15.6 7H13z",
        "install": "M12 4a8 8 0 1 0 8 8h-2a6 6 0 1 1-6-6v3l4-4-4-4z",
        "file": "M6 2h8l6 6v14H6zM8 4v16h10V9h-5V4z",
        "pdf": "M6 2h8l6 6v14H6zM8 11h8v2H8zM8 15h8v2H8zM8 7h4v2H8z",
        "doc": "M6 2h8l6 6v14H6zM8 10h8v1.5H8zM8 13h8v1.5H8zM8 16h6v1.5H8z",
        "android": "M6 10a6 6 0 0 1 12 0zM6 11h12v8H6zM9 7h1v1H9zM14 7h1v1h-1z",
        "table": "M4 4h16v4H4zM4 10h7v4H4zM13 10h7v4h-7zM4 16h7v4H4zM13 16h7v4h-7z",
        "slides": "M3 5h18v11H3zM11 16h2v3h-2zM8 19h8v2H8z",
        "archive": "M3 4h18v4H3zM4 9h16v11H4zM10 11h4v2h-4z",
        "reply": "M10 9V5l-7 7 7 7v-4.1c5 0 8.5 1.6 11 5.1-1-5-4-10-11-11z",
        "forward": "M14 9V5l7 7-7 7v-4.1c-5 0-8.5 1.6-11 5.1 1-5 4-10 11-11z",
        "pin": "M9 3h6v2l-1 1v5l3 3v2h-4v6h-2v-6H7v-2l3-3V6L9 5z",
        "back": "M20 11H7.8l5.6-5.6L12 4l-8 8 8 8 1.4-1.4L7.8 13H20z",
        // A picture crossed out: a frame with a landscape and a slash through both.
        "hide_image": "M3 5h18v14H3zM5 7v10h14V7zM7 15l3-4 2.5 3 1.5-2 3 3zM3.7 2.3l18 18-1.4 1.4-18-18z",
        "flame": "M12 2c1 3 5 5.5 5 10.5A5 5 0 0 1 7 12.5c0-2 1-3.5 2-4.5 0 2 1 3 2 3.5C11 8 11.5 5 12 2zM12 14c-1 1.5-2 2.5-2 4a2 2 0 0 0 4 0c0-1.5-1-2.5-2-4z",
        "broken_image": "M3 3h18v8l-3-3-4 4-4-4-4 4-3-3zM3 14l3 3 4-4 4 4 4-4 3 3v4H3z",
        "videocam": "M3 6h12v12H3zM16 10l5-3v10l-5-3z",
        "error": "M12 2a10 10 0 1 0 .01 0zM11 7h2v6h-2zM11 15h2v2h-2z",
        "refresh": "M17.6 6.4A8 8 0 1 0 19.7 14h-2.1A6 6 0 1 1 12 6c1.7 0 3.1.7 4.2 1.8L13 11h7V4z",
        "fullscreen": "M4 4h6v2H6v4H4zM14 4h6v6h-2V6h-4zM4 14h2v4h4v2H4zM18 14h2v6h-6v-2h4z",
        "fullscreen_exit": "M8 4h2v6H4V8h4zM14 4h2v4h4v2h-6zM4 14h6v6H8v-4H4zM14 14h6v2h-4v4h-2z",
        "play_circle": "M12 2a10 10 0 1 0 .01 0zM12 4a8 8 0 1 1-.01 0zM10 8v8l6-4z",
        "lightbulb": "M9 21h6v-2H9zM12 2a7 7 0 0 0-4 12.7V18h8v-3.3A7 7 0 0 0 12 2z",
        "warning": "M12 2L1 21h22zM11 9h2v6h-2zM11 16h2v2h-2z"
    })
}
