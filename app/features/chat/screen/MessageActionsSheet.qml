pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The actions of one message: the header, the quick reactions, and the entries of the four
// sections as the message allows them. Every entry closes the sheet first and runs 60 ms later.
// The sheet keeps the row and the entries it was opened with.
BottomSheet {
    id: sheet


    required property var chat
    property var row: ({})
    property var _sheet: ({})

    readonly property var _actions: chat.actions
    readonly property string _senderId: row.sender_id !== undefined && row.sender_id !== null
                                        ? String(row.sender_id) : ""
    readonly property var _glyphs: ({
        reply: "\u21b6", copy: "\u2398", forward: "\u21b7", save: "\u2605", translate: "\u6587",
        select: "\u2611", info: "\u24d8", openMedia: "\ud83d\uddbc", download: "\u2b07",
        playbackSpeed: "\u23e9", transcribe: "\u270e", mention: "@", dm: "\u2709",
        report: "\u2691", deleteForMe: "\ud83d\udc64", pin: "\ud83d\udccc",
        deleteForEveryone: "\ud83d\uddd1"
    })

    signal replyRequested(var row)
    signal mentionRequested(var row)
    signal forwardRequested(var payload)
    signal infoRequested(var row)
    signal mediaRequested(var row)
    // Entries whose flows live elsewhere in the chat.
    signal reactRequested(string messageId, string emoji)
    signal reactPickerRequested(string messageId)
    signal pinRequested(string messageId)
    signal reportRequested(var row)

    // Opens the sheet for a row; a row without id opens nothing. Answers whether it opened.
    function openFor(messageRow) {
        if (_actions === null)
            return false;
        const made = _actions.sheet(messageRow);
        if (made.messageId === undefined)
            return false;
        row = messageRow;
        _sheet = made;
        // The sheet is reused: each message's actions start at the header, not where the last
        // one was left scrolled to.
        body.contentY = 0;
        open();
        return true;
    }

    function _closeAndRun(run, delay) {
        close();
        runLater.run = run;
        runLater.interval = delay;
        runLater.restart();
    }

    function _run(key) {
        const message = sheet.row;
        const actions = sheet._actions;
        const unavailable = actions.unavailableText(key);
        if (unavailable !== "") {
            sheet.chat.snackRequested(unavailable, false);
            return;
        }
        switch (key) {
        case "reply": sheet.replyRequested(message); break;
        case "copy": actions.copy(message); break;
        case "forward": {
            const payload = actions.forwardPayload(message);
            if (payload.messageText !== undefined)
                sheet.forwardRequested(payload);
            break;
        }
        case "save": actions.save(message); break;
        case "translate": actions.translate(message); break;
        case "select": actions.startSelection(sheet._sheet.messageId); break;
        case "info": sheet.infoRequested(message); break;
        case "openMedia": sheet.mediaRequested(message); break;
        case "mention": sheet.mentionRequested(message); break;
        case "report": sheet.reportRequested(message); break;
        case "deleteForMe": actions.deleteForMe(sheet._sheet.messageId); break;
        case "pin": sheet.pinRequested(sheet._sheet.messageId); break;
        case "deleteForEveryone": actions.deleteForEveryone(message); break;
        }
    }

    objectName: "messageActionsSheet"
    heightFactor: 0.78
    bodyHeight: column.implicitHeight

    Timer {
        id: runLater
        property var run: null
        onTriggered: if (run) run()
    }

    Flickable {
        id: body
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 2

            // Header: the sender and the message.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                spacing: 12
                Rectangle {
                    implicitWidth: 46
                    implicitHeight: 46
                    radius: 23
                    clip: true
                    color: Theme.chatIconMuted
                    Text {
                        anchors.centerIn: parent
                        visible: avatar.status !== Image.Ready
                        text: "\u{1f464}"
                        font.pixelSize: 20
                        color: Theme.inkOnDark
                    }
                    Image {
                        id: avatar
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        sourceSize: Qt.size(92, 92)
                        asynchronous: true
                        source: {
                            const senders = sheet.chat.senders;
                            const fromRow = sheet.row.sender_avatar || sheet.row.sender_profile_url || "";
                            if (fromRow !== "" || senders === null || sheet._senderId === "")
                                return BubbleRules.loadable(String(fromRow), false);
                            senders.revision;
                            return BubbleRules.loadable(senders.avatarFor(sheet._senderId), false);
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "sheetHeaderName"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.bold: true
                        color: Theme.ink
                        text: {
                            const senders = sheet.chat.senders;
                            let profileName = "";
                            if (senders !== null && sheet._senderId !== "") {
                                senders.revision;
                                profileName = senders.displayNameFor(sheet._senderId, "");
                            }
                            return sheet._actions !== null
                                   ? sheet._actions.headerName(sheet.row, profileName) : "";
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: Theme.chatTextMuted
                        text: sheet._actions !== null ? sheet._actions.headerLine(sheet.row) : ""
                    }
                }
            }

            ReactionQuickRow {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 6
                store: sheet.chat.reactions
                messageId: sheet._sheet.messageId || ""
                onPicked: emoji => {
                    const id = sheet._sheet.messageId;
                    sheet._closeAndRun(() => sheet.reactRequested(id, emoji), 60);
                }
                onMorePicked: {
                    const id = sheet._sheet.messageId;
                    sheet._closeAndRun(() => sheet.reactPickerRequested(id), 100);
                }
            }

            Repeater {
                model: sheet._sheet.sections || []
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.leftMargin: 18
                        Layout.topMargin: 10
                        Layout.bottomMargin: 4
                        text: section.modelData.label.toUpperCase()
                        font.pixelSize: 11
                        font.bold: true
                        font.letterSpacing: 1.2
                        color: Theme.chatTextMuted
                    }
                    Repeater {
                        model: section.modelData.entries
                        delegate: PremiumListAction {
                            required property var modelData
                            objectName: "messageAction_" + modelData.key
                            Layout.fillWidth: true
                            glyph: sheet._glyphs[modelData.key] || "\u2022"
                            title: modelData.title
                            subtitle: modelData.subtitle
                            danger: modelData.danger
                            onClicked: {
                                const key = modelData.key;
                                sheet._closeAndRun(() => sheet._run(key), 60);
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 10 }
        }
    }
}
