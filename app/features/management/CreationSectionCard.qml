import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A bordered card of the details and invite steps: an accent icon and the title, then the
// content given as children.
Rectangle {
    id: card

    required property string title
    required property string icon
    default property alias content: body.data

    implicitHeight: body.implicitHeight + 72
    radius: 18
    color: Theme.creationSurface
    border.width: 1
    border.color: Theme.creationBorder

    RowLayout {
        x: 16
        y: 16
        width: card.width - 32
        spacing: 10
        WizardIcon {
            size: 20
            name: card.icon
            color: Theme.creationAccent
        }
        Label {
            Layout.fillWidth: true
            text: card.title
            color: Theme.creationText
            font.pixelSize: 16
            font.bold: true
            Accessible.role: Accessible.Heading
        }
    }

    ColumnLayout {
        id: body
        x: 16
        y: 56
        width: card.width - 32
        spacing: 12
    }
}
