pragma Singleton
import QtQuick

// The member list's icons as paths on a 24 x 24 grid (drawn for this project; see PathIcon).
QtObject {
    readonly property string star: "M12 2l3 7h7l-5.5 4.5 2 7.5-6.5-4.5-6.5 4.5 2-7.5L2 9h7z"
    readonly property string shield: "M12 2l8 3v6c0 5-3.5 9.5-8 11-4.5-1.5-8-6-8-11V5z"
    readonly property string person: "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zm0 2c-4 0-8 2-8 5v1h16v-1c0-3-4-5-8-5z"
    readonly property string dots: "M5 10a2 2 0 1 0 0 4 2 2 0 0 0 0-4zm7 0a2 2 0 1 0 0 4 2 2 0 0 0 0-4zm7 0a2 2 0 1 0 0 4 2 2 0 0 0 0-4z"
    readonly property string plus: "M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z"
    readonly property string addPerson: "M9 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zm0 2c-4 0-8 2-8 5v1h16v-1c0-3-4-5-8-5zM19 7h2v3h3v2h-3v3h-2v-3h-3v-2h3z"
    readonly property string qr: "M3 3h8v8H3zm2 2v4h4V5zM13 3h8v8h-8zm2 2v4h4V5zM3 13h8v8H3zm2 2v4h4v-4zM13 13h3v3h-3zm5 0h3v3h-3zm-5 5h3v3h-3zm5 0h3v3h-3z"
    readonly property string exit: "M10 3h9v18h-9v-2h7V5h-7zM8 8l-4 4 4 4v-3h7v-2H8z"
    readonly property string edit: "M4 17l10-10 3 3-10 10H4zM15 6l2-2 3 3-2 2z"
    readonly property string mute: "M4 9h4l5-4v14l-5-4H4zM15.6 9.4l1.4-1.4 2 2 2-2 1.4 1.4-2 2 2 2-1.4 1.4-2-2-2 2-1.4-1.4 2-2z"
    readonly property string unmute: "M4 9h4l5-4v14l-5-4H4zM15 8a5 5 0 0 1 0 8v-2a3 3 0 0 0 0-4z"
    readonly property string kick: "M9 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zm0 2c-4 0-8 2-8 5v1h16v-1c0-3-4-5-8-5zM16 10h8v2h-8z"
    readonly property string verified: "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm-1.5 14.5L6 12l1.5-1.5 3 3 6-6L18 9z"

    function forRole(icon) {
        return icon === "star" ? star : icon === "shield" ? shield : person;
    }
}
