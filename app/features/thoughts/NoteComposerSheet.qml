pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The composer of a new thought: a live preview of the pending note, the emoji, music, GIF,
// photo and location actions, the text field and "Share". Every close reloads the strip.
DialogCard {
    id: sheet

    objectName: "noteComposer"

    property ThoughtsManagerState state
    property ServicesContextHolder services

    function openComposer() {
        state.resetComposer();
        field.text = "";
        open();
    }

    // The whole window when narrow; a centred column in a wide one, so the field and Share
    // stay together.
    width: parent ? Math.min(parent.width, Ui.w(600)) : 0
    height: parent ? parent.height : 0
    padding: 0
    radius: 24
    fill: Theme.pageBackground
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.scrimDark }

    onOpened: field.forceActiveFocus()
    onClosed: state.reload()

    Connections {
        target: sheet.state
        function onShared() { sheet.close(); }
    }

    Item {
        anchors.fill: parent
        ThoughtsToolButton {
            objectName: "composerCloseButton"
            x: 8
            y: 8
            Accessible.name: "Close"
            onClicked: sheet.close()
            contentItem: ThoughtsIcon { name: "close"; size: 24; color: Theme.text }
        }
        Label {
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: 18
            text: "Thoughts"
            font.family: "Poppins"
            font.pixelSize: 14
            font.bold: true
            color: Theme.text
        }

        ColumnLayout {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -40
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Math.min(previewColumn.implicitWidth, sheet.width * 0.7) + 28
                implicitHeight: previewColumn.implicitHeight + 20
                radius: 18
                color: Theme.sheetBackground
                border.width: 1
                border.color: Theme.sheetBorder
                // The thought's trail hangs under the bubble's own corner, however wide it is.
                Row {
                    x: 12
                    y: parent.height + 2
                    spacing: 4
                    Rectangle { width: 10; height: 10; radius: 5; color: Theme.sheetBorder }
                    Rectangle { y: 8; width: 6; height: 6; radius: 3; color: Theme.sheetBorder }
                }
                ColumnLayout {
                    id: previewColumn
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, sheet.width * 0.7)
                    spacing: 2
                    Label {
                        visible: sheet.state.previewIsSong
                        Layout.alignment: Qt.AlignHCenter
                        text: "Now vibing"
                        font.family: "Poppins"
                        font.pixelSize: 12
                        font.bold: true
                        color: Theme.text
                    }
                    Label {
                        objectName: "composerPreviewText"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: sheet.width * 0.7
                        text: sheet.state.previewText
                        font.family: "Poppins"
                        font.pixelSize: 14
                        color: Theme.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }

            Item {
                id: pictureBox
                Layout.topMargin: 32
                Layout.alignment: Qt.AlignHCenter
                readonly property string picture: (sheet.state.mediaPreviewUrl || sheet.state.mediaUrl).trim()
                implicitWidth: picture !== "" ? 138 : 116
                implicitHeight: implicitWidth

                Rectangle {
                    id: mediaTile
                    visible: pictureBox.picture !== ""
                    anchors.fill: parent
                    radius: 22
                    clip: true
                    color: Theme.sheetBackground
                    AnimatedImage {
                        objectName: "composerMedia"
                        anchors.fill: parent
                        source: mediaTile.visible ? pictureBox.picture : ""
                        fillMode: sheet.state.mediaKind === "sticker" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                        asynchronous: true
                        playing: sheet.visible && status === AnimatedImage.Ready
                    }
                }
                RoundButton {
                    objectName: "composerRemoveMedia"
                    visible: mediaTile.visible
                    x: -8
                    y: -8
                    width: 28
                    height: 28
                    Accessible.name: "Remove media"
                    onClicked: sheet.state.clearMedia()
                    contentItem: ThoughtsIcon { name: "close"; size: 16; color: Theme.textInverse }
                }

                Item {
                    visible: !mediaTile.visible
                    anchors.fill: parent
                    DashedRing {
                        anchors.fill: parent
                        color: Theme.withAlpha(Theme.text, 0.4)
                    }
                    Avatar {
                        anchors.centerIn: parent
                        size: 104
                        source: sheet.state.myAvatarUrl
                        iconPath: Icons.person_thoughts
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 30
                        height: 30
                        radius: 15
                        color: Theme.sheetBackground
                        ThoughtsIcon { anchors.centerIn: parent; name: "pencil"; size: 16; color: Theme.text }
                    }
                }

                Text {
                    objectName: "composerEmoji"
                    visible: sheet.state.emoji !== ""
                    text: sheet.state.emoji
                    font.pixelSize: mediaTile.visible ? 24 : 22
                    x: parent.width - width + (mediaTile.visible ? 8 : 4)
                    y: mediaTile.visible ? -8 : -6
                    rotation: sheet.state.emojiRotation * 180 / Math.PI
                }
            }

            Rectangle {
                visible: sheet.state.locationLabel !== ""
                Layout.topMargin: 8
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: placeRow.implicitWidth + 20
                implicitHeight: 26
                radius: 13
                color: Theme.sheetBackground
                Row {
                    id: placeRow
                    anchors.centerIn: parent
                    spacing: 4
                    ThoughtsIcon { name: "place"; size: 14; color: Theme.text }
                    Label {
                        objectName: "composerPlace"
                        text: sheet.state.locationLabel
                        font.family: "Poppins"
                        font.pixelSize: 11
                        font.bold: true
                        color: Theme.text
                    }
                }
            }

            Row {
                Layout.topMargin: 14
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                Repeater {
                    model: [
                        // Each ring's two colours at 55 %.
                        { key: "emoji", icon: "smile", label: "Emoji", a: Theme.thoughtsRingPurple, b: Theme.thoughtsRingPink },
                        { key: "music", icon: "music", label: "Music", a: Theme.thoughtsRingCyan, b: Theme.thoughtsRingBlue },
                        { key: "gif", icon: "gif", label: "GIF or sticker", a: Theme.thoughtsRingGreen, b: Theme.thoughtsRingTeal },
                        { key: "photo", icon: "photo", label: "Photo", a: Theme.thoughtsRingAmber, b: Theme.thoughtsRingDeepOrange },
                        { key: "place", icon: "place", label: "Location", a: Theme.thoughtsRingOrange, b: Theme.thoughtsRingRed }
                    ]
                    delegate: AbstractButton {
                        id: action
                        required property var modelData
                        objectName: "composerAction_" + modelData.key
                        width: 50
                        height: 50
                        Accessible.name: modelData.label
                        readonly property bool busy: modelData.key === "photo" && sheet.state.uploadingPhoto
                        onClicked: {
                            if (busy)
                                return;
                            switch (modelData.key) {
                            case "emoji": emojiSheet.open(); break;
                            case "music": musicSheet.openPicker(); break;
                            case "gif": giphySheet.openPicker(); break;
                            case "photo": sheet.state.pickPhoto(); break;
                            case "place": sheet.state.setLocation(); break;
                            }
                        }
                        background: Rectangle {
                            radius: 25
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: action.modelData.a }
                                GradientStop { position: 1; color: action.modelData.b }
                            }
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 1.8
                                radius: width / 2
                                color: Theme.pageBackground
                            }
                        }
                        contentItem: Item {
                            ThoughtsIcon {
                                anchors.centerIn: parent
                                visible: !action.busy
                                name: action.modelData.icon
                                size: 22
                                color: Theme.text
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 30
                                height: 30
                                visible: action.busy
                                running: visible
                            }
                        }
                    }
                }
            }
        }

        // Without a backend session a thought cannot be stored: said in place of the field and
        // Share.
        EmailSignInCard {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            visible: sheet.state.needsSignIn
            services: sheet.services
            what: "Thoughts"
        }

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            spacing: 12
            visible: !sheet.state.needsSignIn
            TextArea {
                id: field
                objectName: "noteTextField"
                Layout.fillWidth: true
                Layout.maximumHeight: 60
                placeholderText: "Share with friends"
                Accessible.name: placeholderText
                wrapMode: TextEdit.Wrap
                color: Theme.text
                font.family: "Poppins"
                background: null
                onTextChanged: sheet.state.noteText = text
            }
            AbstractButton {
                objectName: "shareNoteButton"
                Accessible.name: "Share"
                enabled: !sheet.state.sharing
                onClicked: sheet.state.share()
                contentItem: Label {
                    text: "Share"
                    font.family: "Poppins"
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.pickerBlue
                }
            }
        }
    }

    NoteEmojiSheet {
        id: emojiSheet
        state: sheet.state
    }
    NoteGiphySheet {
        id: giphySheet
        state: sheet.state
    }
    NoteMusicSheet {
        id: musicSheet
        state: sheet.state
    }
}
