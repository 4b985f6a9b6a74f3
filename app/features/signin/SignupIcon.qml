import QtQuick
import Korvantis

// A single-colour vector icon of the sign-in and sign-up screens, drawn on a 24 x 24 grid and
// scaled to `size`.
PathIcon {
    id: icon

    // A name from Icons: "back", "mark_email_read", "photo_camera", "edit".
    property string name

    path: Icons[icon.name] ?? ""

}
