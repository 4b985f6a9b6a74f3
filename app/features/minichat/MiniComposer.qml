import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The composer bar. Without text it shows the camera button (when the host has a camera), the
// field, the "Add to message" menu and the microphone; with text, the camera button, the field
// and Send outside the pill. Enter sends, Shift+Enter starts a new line; each message shows its
// own progress in the list, so the next one can go at once.
Item {
    id: composer

    property bool cameraAvailable: false
    readonly property alias text: field.text
    readonly property bool hasContent: field.text.trim() !== ""

    signal send()
    signal textEdited(string text)
    signal addToMessage()
    signal audio()
    signal camera()

    function clear() {
        field.clear();
    }

    // Puts a kept draft back, the cursor at its end.
    function restore(draft) {
        field.text = draft;
        field.cursorPosition = draft.length;
    }

    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        RoundButton {
            objectName: "miniChatCamera"
            Accessible.name: qsTr("Take a photo")
            Layout.alignment: Qt.AlignBottom
            visible: composer.cameraAvailable
            text: "\u{1F4F7}"
            palette.button: Theme.miniAccent
            onClicked: composer.camera()
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            implicitHeight: pill.implicitHeight + 8
            radius: 24
            color: Theme.miniComposerField
            border.width: 1
            border.color: Theme.miniComposerBorder
            Behavior on implicitHeight { NumberAnimation { duration: 220 } }

            RowLayout {
                id: pill
                anchors.fill: parent
                anchors.margins: 4
                anchors.leftMargin: 14
                spacing: 4

                ScrollView {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    // 1 to 4 lines.
                    Layout.preferredHeight: Math.min(field.implicitHeight,
                                                     4 * field.font.pixelSize * 1.4 + 16)
                    TextArea {
                        id: field
                        objectName: "miniChatField"
                        Accessible.name: qsTr("Message")
                        placeholderText: qsTr("Message...")
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 15
                        color: Theme.miniText
                        background: null
                        onTextChanged: composer.textEdited(text)
                        Keys.onPressed: event => {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !(event.modifiers & Qt.ShiftModifier)) {
                                event.accepted = true;
                                composer.send();
                            }
                        }
                    }
                }

                RoundButton {
                    objectName: "miniChatMenu"
                    Accessible.name: qsTr("Add to message")
                    visible: !composer.hasContent
                    flat: true
                    text: "+"
                    font.pixelSize: 20
                    onClicked: composer.addToMessage()
                }
                RoundButton {
                    objectName: "miniChatMic"
                    Accessible.name: qsTr("Send audio")
                    visible: !composer.hasContent
                    flat: true
                    text: "\u{1F3A4}"
                    onClicked: composer.audio()
                }
            }
        }

        Button {
            objectName: "miniChatSend"
            Accessible.name: qsTr("Send")
            Layout.alignment: Qt.AlignBottom | Qt.AlignVCenter
            visible: composer.hasContent
            flat: true
            contentItem: Item {
                implicitWidth: Math.max(sendLabel.implicitWidth, 24)
                implicitHeight: 32
                Text {
                    id: sendLabel
                    anchors.centerIn: parent
                    text: qsTr("Send")
                    color: Theme.miniAccent
                    font.bold: true
                    font.pixelSize: 15
                }
            }
            onClicked: composer.send()
        }
    }
}
