import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The composer's writing face: the reply preview, the mention suggestions and the input row.
// Enter sends, Shift+Enter starts a new line; the text lives in `composer` (ComposerState).
ColumnLayout {
    id: root

    required property var composer
    property bool isLight: true

    signal send()
    // A text for the chat's snack bar.
    signal snackRequested(string text)
    // An "Add to messages" entry whose flow the chat screen opens ("link", "poll", "location",
    // "events", "more").
    signal flowRequested(string key)

    // What each "Add to messages" entry does; the flows not in this build say what they will do.
    readonly property var _plannedActions: ({
        camera: "Camera quick send will take a photo and send it at once.",
        browse: "Browse item will pick a photo, video or file to send."
    })
    readonly property var _screenFlows: ["link", "poll", "location", "events", "more"]

    function _runAction(key) {
        if (key === "ai") {
            field.forceActiveFocus();
        } else if (key === "record") {
            field.forceActiveFocus();
            root.composer.activateVoice();
            root.snackRequested("Hold the mic icon to record your message");
        } else if (key === "schedule") {
            // Closing the sheet is all it does.
        } else if (root._screenFlows.indexOf(key) >= 0) {
            root.flowRequested(key);
        } else if (root._plannedActions[key] !== undefined) {
            root.snackRequested(root._plannedActions[key]);
        }
    }

    spacing: 6

    function focusField() { field.forceActiveFocus(); }

    Connections {
        target: root.composer
        function onTextReplaced(text, cursor) {
            if (field.text !== text)
                field.text = text;
            field.cursorPosition = Math.min(cursor, field.length);
            field.forceActiveFocus();
        }
    }

    ComposerActionsSheet {
        id: actionsSheet
        parent: Overlay.overlay
        isLight: root.isLight
        // Entries that open drawers wait for the sheet to be gone first.
        onChosen: key => {
            if (["poll", "location", "schedule", "events"].indexOf(key) >= 0) {
                delayed.key = key;
                delayed.restart();
            } else {
                root._runAction(key);
            }
        }
    }
    Timer {
        id: delayed
        property string key
        interval: 350
        onTriggered: root._runAction(key)
    }

    // Reply preview.
    Rectangle {
        objectName: "replyPreview"
        visible: root.composer !== null && root.composer.replyLabel !== ""
        Layout.fillWidth: true
        implicitHeight: replyRow.implicitHeight + 12
        radius: 10
        color: root.isLight ? "#f1f3f6" : "#1b1f27"

        RowLayout {
            id: replyRow
            anchors.fill: parent
            anchors.margins: 6
            spacing: 8
            Rectangle { width: 3; Layout.fillHeight: true; radius: 2; color: "#2f6fed" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    text: "Replying"
                    font.pixelSize: 11
                    font.bold: true
                    color: "#2f6fed"
                }
                Text {
                    objectName: "replyLabel"
                    Layout.fillWidth: true
                    text: root.composer !== null ? root.composer.replyLabel : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: root.isLight ? "#4b5563" : "#c5cad3"
                }
            }
            ToolButton {
                id: replyClose
                objectName: "replyClose"
                text: "\u2715"
                Accessible.name: "Cancel reply"
                onClicked: root.composer.clearReply()
                background: Rectangle {
                    implicitWidth: 28
                    implicitHeight: 28
                    radius: width / 2
                    color: root.isLight ? "black" : "white"
                    opacity: replyClose.hovered ? 0.08 : 0
                }
            }
        }
    }

    // Mention suggestions.
    Rectangle {
        objectName: "mentionPanel"
        readonly property var suggestions: root.composer !== null ? root.composer.mentionSuggestions : []
        visible: suggestions.length > 0
        Layout.fillWidth: true
        implicitHeight: visible ? mentionColumn.implicitHeight + 8 : 0
        radius: 10
        color: root.isLight ? "white" : "#1b1f27"
        border.width: 1
        border.color: root.isLight ? "#e5e7eb" : "#2a2f3a"
        clip: true
        Behavior on implicitHeight { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

        ColumnLayout {
            id: mentionColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            spacing: 2
            Text {
                Layout.leftMargin: 8
                text: "\ud83d\udd0d " + (root.composer !== null ? root.composer.mentionHeader : "")
                font.pixelSize: 12
                color: "#8a8f98"
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: root.isLight ? "#eef0f3" : "#2a2f3a" }
            ListView {
                Layout.fillWidth: true
                implicitHeight: Math.min(contentHeight, 180)
                clip: true
                model: parent.parent.suggestions
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    readonly property string username: modelData.username ?? ""
                    Accessible.name: username !== "" ? "@" + username : "User"
                    onClicked: root.composer.applySuggestion(index)
                    contentItem: RowLayout {
                        spacing: 8
                        Rectangle {
                            width: 26; height: 26; radius: 13
                            color: "#d8dde6"
                            clip: true
                            Image {
                                anchors.fill: parent
                                visible: (modelData.avatar_url ?? "") !== ""
                                source: visible && String(modelData.avatar_url).startsWith("http")
                                        ? modelData.avatar_url : ""
                                fillMode: Image.PreserveAspectCrop
                            }
                            Text {
                                anchors.centerIn: parent
                                visible: (modelData.avatar_url ?? "") === ""
                                text: "\ud83d\udc64"
                                font.pixelSize: 13
                            }
                        }
                        ColumnLayout {
                            spacing: 0
                            Text {
                                text: username !== "" ? username : "User"
                                font.bold: true
                                font.pixelSize: 13
                                color: root.isLight ? "#111318" : "white"
                            }
                            Text {
                                visible: username !== ""
                                text: "@" + username
                                font.pixelSize: 11
                                color: "#8a8f98"
                            }
                        }
                    }
                }
            }
        }
    }

    // Input row.
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.max(52, field.implicitHeight + 16)
            radius: 26
            color: root.isLight ? "#f1f3f6" : "#1b1f27"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 6

                ScrollView {
                    Layout.fillWidth: true
                    Layout.maximumHeight: 4 * 20 + 16
                    TextArea {
                        id: field
                        objectName: "composerField"
                        placeholderText: "Message..."
                        Accessible.name: "Message"
                        wrapMode: TextEdit.Wrap
                        background: null
                        color: root.isLight ? "#111318" : "white"
                        onTextChanged: root.composer.edit(text, cursorPosition)
                        onCursorPositionChanged: root.composer.edit(text, cursorPosition)
                        Keys.onPressed: event => {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !(event.modifiers & Qt.ShiftModifier)) {
                                event.accepted = true;
                                root.send();
                            }
                        }
                    }
                }
                ToolButton {
                    id: actionsButton
                    objectName: "composerActions"
                    visible: root.composer !== null && !root.composer.hasText && !root.composer.voiceActive
                    text: "\u2630"
                    Accessible.name: "Add to messages"
                    onClicked: actionsSheet.open()
                    background: Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: width / 2
                        color: root.isLight ? "black" : "white"
                        opacity: actionsButton.hovered ? 0.08 : 0
                    }
                }
            }
        }

        Button {
            objectName: "composerSend"
            visible: root.composer !== null && root.composer.hasText
            text: "Send"
            font.bold: true
            flat: true
            Accessible.name: "Send"
            onClicked: root.send()
        }
    }
}
