import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Korvantis

// Moves a community into Important or out of it. Its one button confirms; there is no cancel
// button (dismissing the sheet answers nothing).
EdgeDrawer {
    id: sheet

    objectName: "importantSheet"

    // The community row the sheet is about.
    property var community: null

    signal confirmed()

    readonly property bool _important: community !== null && community !== undefined
                                       && community.is_important === true
    readonly property string _name: community && community.name !== undefined
                                    && community.name !== null
                                    ? String(community.name) : "This community"
    readonly property color _main: Theme.text

    heightFactor: 1
    bodyHeight: content.implicitHeight + 48
    fill: Theme.panelBackground
    Overlay.modal: Rectangle { color: Theme.scrimLight }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 12

        // The star: outlined while the community is important, filled otherwise.
        ShapeHost {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            sourceComponent: Shape {
                objectName: "importantStar"
                ShapePath {
                    scale: Qt.size(40 / 24, 40 / 24)
                    fillColor: sheet._important ? "transparent" : Theme.communityImportantStar
                    strokeColor: Theme.communityImportantStar
                    strokeWidth: sheet._important ? 1.6 : 0
                    joinStyle: ShapePath.RoundJoin
                    PathSvg {
                        path: "M12 17.27L18.18 21l-1.64-4.73L22 9.24l-7.19-.61L12 2 9.19 8.63 2 9.24l5.46 4.73L5.82 21z"
                    }
                }
            }
        }
        Label {
            objectName: "importantTitle"
            Layout.fillWidth: true
            text: sheet._important ? "Remove from Important" : "Move to Important"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            font.bold: true
            color: sheet._main
        }
        Label {
            Layout.fillWidth: true
            text: sheet._name
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: 14
            color: sheet._main
            opacity: 0.7
        }
        FilledButton {
            objectName: "confirmButton"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: sheet._important ? "Remove" : "Move to Important"
            fill: sheet._main
            ink: Theme.textInverse
            radius: 12
            fontSize: 16
            fontWeight: Font.Normal
            onClicked: {
                sheet.close();
                sheet.confirmed();
            }
        }
    }
}
