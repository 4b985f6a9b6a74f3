import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The wizard's profile step: the community's picture, its card design, name, handle and
// description. Clearing the handle completely refills it from the name.
Flickable {
    id: step

    objectName: "creationProfileStep"

    required property real columnWidth
    required property CommunityCreationScreenState creation

    // The card tile was tapped: the page opens the card sheet.
    signal chooseCard()

    contentWidth: width
    contentHeight: content.height + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: content
        x: (step.width - width) / 2
        y: 16
        width: step.columnWidth
        spacing: 14

        Label {
            text: "Your Profile."
            color: Theme.creationText
            font.pixelSize: 26
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: "Set up your community identity."
            wrapMode: Text.WordWrap
            color: Theme.creationTextMuted
            font.pixelSize: 15
        }

        // The picture tile.
        Rectangle {
            id: pictureTile
            objectName: "avatarTile"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.preferredWidth: 120
            Layout.preferredHeight: 120
            radius: 28
            color: Theme.creationSurfaceHigh
            border.width: 1
            border.color: Theme.creationBorder
            clip: true
            Accessible.role: Accessible.Button
            activeFocusOnTab: true
            Accessible.name: String(step.creation.avatarSource).length > 0
                             ? "Change community picture" : "Add Photo"
            Accessible.onPressAction: step.creation.pickAvatar()

            Image {
                anchors.fill: parent
                visible: String(source).length > 0
                source: step.creation.avatarSource
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: 240
                sourceSize.height: 240
            }
            Column {
                anchors.centerIn: parent
                spacing: 6
                visible: String(step.creation.avatarSource).length === 0
                WizardIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 32
                    name: "add_photo"
                    color: Theme.creationTextMuted
                }
                Label {
                    text: "Add Photo"
                    color: Theme.creationTextMuted
                    font.pixelSize: 13
                }
            }
            TapHandler {
                onTapped: step.creation.pickAvatar()
            }
        }

        Label {
            Layout.topMargin: 8
            text: "Choose a Card Design"
            color: Theme.creationText
            font.pixelSize: 16
            font.bold: true
        }
        // The card tile: the chosen card, or the invitation to choose one.
        Rectangle {
            objectName: "cardTile"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 200
            Layout.preferredHeight: 200
            radius: 20
            color: Theme.creationSurfaceHigh
            border.width: step.creation.selectedCardAsset.length > 0 ? 2 : 1
            border.color: step.creation.selectedCardAsset.length > 0 ? Theme.creationAccentLight
                                                                      : Theme.creationBorder
            Accessible.role: Accessible.Button
            activeFocusOnTab: true
            Accessible.name: step.creation.selectedCardAsset.length > 0
                             ? "Change card design" : "Tap to Choose Card"
            Accessible.onPressAction: step.chooseCard()

            Image {
                anchors.fill: parent
                anchors.margins: 6
                visible: step.creation.selectedCardAsset.length > 0
                source: SafeImages.assetImage(step.creation.selectedCardAsset)
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Column {
                anchors.centerIn: parent
                spacing: 6
                visible: step.creation.selectedCardAsset.length === 0
                WizardIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 32
                    name: "style"
                    color: Theme.creationTextMuted
                }
                Label {
                    text: "Tap to Choose Card"
                    color: Theme.creationTextMuted
                    font.pixelSize: 13
                }
            }
            TapHandler {
                onTapped: step.chooseCard()
            }
        }

        CreationInputField {
            objectName: "nameField"
            Layout.fillWidth: true
            Layout.topMargin: 8
            hint: "Community Name"
            icon: "badge"
            text: step.creation.name
            onEdited: text => step.creation.name = text
        }
        CreationInputField {
            id: handleField
            objectName: "handleField"
            Layout.fillWidth: true
            hint: "Handle"
            icon: "at"
            prefix: "@"
            text: step.creation.handle
            onEdited: text => {
                if (text.length > 0) {
                    step.creation.handle = text;
                    return;
                }
                // Cleared: the name's handle takes its place.
                const generated = step.creation.generateHandle(step.creation.name);
                step.creation.handle = generated;
                handleField.input.text = generated;
            }
        }
        CreationInputField {
            objectName: "descriptionField"
            Layout.fillWidth: true
            hint: "What is your community about?"
            icon: "short_text"
            maxLines: 4
            text: step.creation.description
            onEdited: text => step.creation.description = text
        }
    }
}
