pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The card design sheet: the six cards, three to a row; a tap chooses one and closes the sheet.
BottomSheet {
    id: sheet

    objectName: "cardSelectionSheet"

    required property CommunityCreationScreenState creation

    heightFactor: 0.9
    bodyHeight: header.height + grid.contentHeight + 56
    fill: Theme.creationSurface
    outline: Theme.creationBorder

    RowLayout {
        id: header
        x: 20
        width: parent.width - 40
        height: 44
        Label {
            Layout.fillWidth: true
            text: "Choose Card Design"
            color: Theme.creationText
            font.pixelSize: 18
            font.bold: true
            Accessible.role: Accessible.Heading
        }
        IconButton {
            objectName: "cardSheetClose"
            size: 36
            Accessible.name: "Close"
            onClicked: sheet.close()
            contentItem: Item {
                implicitWidth: 24
                implicitHeight: 24
                WizardIcon {
                    anchors.centerIn: parent
                    name: "close"
                    color: Theme.creationText
                }
            }
        }
    }

    GridView {
        id: grid
        objectName: "cardGrid"
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        x: 20
        width: Math.min(parent.width - 40, 560)
        cellWidth: width / 3
        cellHeight: cellWidth
        clip: true
        model: sheet.creation.cardAssets
        delegate: Item {
            id: cell
            required property string modelData
            required property int index
            readonly property bool chosen: sheet.creation.selectedCardAsset === modelData
            width: grid.cellWidth
            height: grid.cellHeight

            Rectangle {
                objectName: "cardChoice_" + cell.index
                anchors.fill: parent
                anchors.margins: 6
                radius: 14
                color: Theme.creationSurfaceHigh
                border.width: cell.chosen ? 3 : 1
                border.color: cell.chosen ? Theme.creationAccentLight : Theme.creationBorder
                Accessible.role: Accessible.RadioButton
                activeFocusOnTab: true
                Accessible.name: "Card design " + (cell.index + 1)
                Accessible.checkable: true
                Accessible.checked: cell.chosen
                Accessible.onPressAction: cell.choose()

                Image {
                    anchors.fill: parent
                    anchors.margins: 4
                    source: SafeImages.assetImage(cell.modelData)
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                TapHandler {
                    onTapped: cell.choose()
                }
            }

            function choose() {
                sheet.creation.selectedCardAsset = cell.modelData;
                sheet.close();
            }
        }
    }
}
