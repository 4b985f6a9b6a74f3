import QtQuick
import Korvantis

// A picture cropped to the disc it fills, centred, decoded at the size it is shown. Invisible
// until the picture is loaded (so the owner's fallback shows).
PictureDisc {
    visible: ready
}
