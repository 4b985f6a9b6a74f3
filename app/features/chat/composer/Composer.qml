pragma ComponentBehavior: Bound
import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The composer's writing face: the reply preview, the mention suggestions and the input row.
// Enter sends, Shift+Enter starts a new line; the text lives in `composer` (ComposerState).
ColumnLayout {
    id: root

    required property var composer
    // The chat's AttachmentFlows (drawer, camera, voice notes); none: those entries do nothing.
    property var attachments: null
    readonly property var _voice: attachments ? attachments.voice : null

    signal send()
    // A text for the chat's snack bar.
    signal snackRequested(string text, int durationMs)
    // An "Add to messages" entry whose flow the chat screen opens ("link", "poll", "location",
    // "events", "more").
    signal flowRequested(string key)
    // The reply preview was tapped: the chat shows the message being replied to.
    signal replyJumpRequested(string messageId)
    readonly property var _screenFlows: ["link", "poll", "location", "events", "more"]

    function _runAction(key) {
        if (key === "camera") {
            if (root.attachments)
                root.attachments.quickCapture();
        } else if (key === "browse") {
            if (root.attachments)
                root.attachments.openDrawer();
        } else if (key === "ai") {
            field.forceActiveFocus();
        } else if (key === "record") {
            field.forceActiveFocus();
            root.composer.activateVoice();
            root.snackRequested("Hold the mic icon to record your message", 4000);
        } else if (key === "schedule") {
            // Closing the sheet is all it does.
        } else if (root._screenFlows.indexOf(key) >= 0) {
            root.flowRequested(key);
        }
    }

    spacing: 6

    // A glyph button drawn as the stock tool button draws its text.
    component GlyphButton: IconButton {
        id: glyphButton
        contentItem: Text {
            text: glyphButton.text
            font: glyphButton.font
            color: glyphButton.visualFocus ? glyphButton.palette.highlight : glyphButton.palette.buttonText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    function focusField() { field.forceActiveFocus(); }

    // A composer may come with text (a draft kept from an earlier opening): the field shows it,
    // cursor at its end, without taking the focus.
    function _showComposerText() {
        if (!root.composer || field.text === root.composer.text)
            return;
        field.text = root.composer.text;
        field.cursorPosition = field.length;
    }
    onComposerChanged: _showComposerText()
    Component.onCompleted: _showComposerText()

    Connections {
        target: root.composer
        function onTextReplaced(text, cursor) {
            if (field.text !== text)
                field.text = text;
            field.cursorPosition = Math.min(cursor, field.length);
            field.forceActiveFocus();
        }
    }

    // The "Add to messages" sheet is made the first time it opens and goes with the composer.
    property ComposerActionsSheet _actionsSheet: null
    function _openActions() {
        if (_actionsSheet === null)
            _actionsSheet = actionsSheetComponent.createObject(root);
        _actionsSheet.open();
    }
    Component {
        id: actionsSheetComponent
        ComposerActionsSheet {
            parent: Overlay.overlay
            hasCamera: root.attachments !== null && root.attachments.hasCamera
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
    }
    Timer {
        id: delayed
        property string key
        interval: 350
        onTriggered: root._runAction(key)
    }

    // Reply preview; a tap shows the replied message.
    Rectangle {
        id: replyPreview
        objectName: "replyPreview"
        readonly property string messageId: root.composer !== null
                                            ? String(root.composer.replyingTo.id ?? "") : ""
        function jump() {
            if (messageId !== "")
                root.replyJumpRequested(messageId);
        }
        visible: root.composer !== null && root.composer.replyLabel !== ""
        Layout.fillWidth: true
        implicitHeight: replyRow.implicitHeight + 12
        radius: 10
        color: Theme.chatFieldBackground
        Accessible.role: Accessible.Button
        activeFocusOnTab: true
        Accessible.name: "Show the message you are replying to"
        Accessible.description: root.composer !== null ? root.composer.replyLabel : ""
        Accessible.onPressAction: jump()

        // Under the row, so that the close button keeps its own clicks.
        MouseArea {
            objectName: "replyPreviewArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: replyPreview.jump()
        }

        RowLayout {
            id: replyRow
            anchors.fill: parent
            anchors.margins: 6
            spacing: 8
            Rectangle { width: 3; Layout.fillHeight: true; radius: 2; color: Theme.chatSendBlue }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    text: "Replying"
                    font.pixelSize: 11
                    font.bold: true
                    color: Theme.chatSendBlue
                }
                Text {
                    objectName: "replyLabel"
                    Layout.fillWidth: true
                    text: root.composer !== null ? root.composer.replyLabel : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Theme.composerTextSecondary
                }
            }
            GlyphButton {
                objectName: "replyClose"
                text: "\u2715"
                Accessible.name: "Cancel reply"
                size: 28
                hoverTint: Theme.text
                onClicked: root.composer.clearReply()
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
        color: Theme.composerField
        border.width: 1
        border.color: Theme.chatDivider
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
                color: Theme.chatTextMuted
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
            ListView {
                Layout.fillWidth: true
                implicitHeight: Math.min(contentHeight, 180)
                clip: true
                model: parent.parent.suggestions
                delegate: RowButton {
                    id: suggestion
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
                            color: Theme.typingDot
                            clip: true
                            Image {
                                anchors.fill: parent
                                visible: (suggestion.modelData.avatar_url ?? "") !== ""
                                source: visible && String(suggestion.modelData.avatar_url).startsWith("http")
                                        ? suggestion.modelData.avatar_url : ""
                                sourceSize.width: 26
                                sourceSize.height: 26
                                fillMode: Image.PreserveAspectCrop
                            }
                            Text {
                                anchors.centerIn: parent
                                visible: (suggestion.modelData.avatar_url ?? "") === ""
                                text: "\ud83d\udc64"
                                font.pixelSize: 13
                            }
                        }
                        ColumnLayout {
                            spacing: 0
                            Text {
                                text: suggestion.username !== "" ? suggestion.username : "User"
                                font.bold: true
                                font.pixelSize: 13
                                color: Theme.ink
                            }
                            Text {
                                visible: suggestion.username !== ""
                                text: "@" + suggestion.username
                                font.pixelSize: 11
                                color: Theme.chatTextMuted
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
            color: Theme.chatFieldBackground

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 6

                GlyphButton {
                    objectName: "composerCamera"
                    visible: root.attachments !== null && root.attachments.hasCamera
                    size: 36
                    fill: Theme.chatSendBlue
                    text: "\ud83d\udcf7"
                    Accessible.name: "Camera (quick send)"
                    onClicked: root.attachments.quickCapture()
                }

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
                        color: Theme.ink
                        onActiveFocusChanged: if (activeFocus && root.attachments) root.attachments.probeCamera()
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
                GlyphButton {
                    objectName: "composerMic"
                    readonly property bool recording: root._voice !== null && root._voice.isRecording
                    visible: root._voice !== null
                    text: recording ? "\u25a0" : "\ud83c\udf99"
                    scale: recording ? 1.1 : 1
                    Behavior on scale { NumberAnimation { duration: 120 } }
                    palette.buttonText: recording ? Theme.warmRed : (Theme.ink)
                    Accessible.name: recording ? "Stop recording" : "Record voice message"
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    size: 36
                    hoverTint: Theme.text
                    onClicked: recording ? root._voice.stopRecordingAndSend()
                                         : root._voice.startRecording()
                }
                GlyphButton {
                    objectName: "composerActions"
                    visible: root.composer !== null && !root.composer.hasText && !root.composer.voiceActive
                    text: "\u2630"
                    Accessible.name: "Add to messages"
                    onClicked: {
                        if (root.attachments)
                            root.attachments.probeCamera();
                        root._openActions();
                    }
                    size: 36
                    hoverTint: Theme.text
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
