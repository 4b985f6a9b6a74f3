pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The sheet in which a member writes a poll: question, optional description and 2 to 12
// options. "Create Poll" writes the poll and its options, then emits created({poll_id,
// question, options}) and closes. While the writes run the sheet cannot be closed.
BottomSheet {
    id: sheet

    objectName: "pollCreationSheet"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string communityId: ""
    // Share of the window's height; the handle drags it between 50 % and 95 %.
    heightFactor: 0.9

    signal created(var poll)

    readonly property color _accent: Theme.chatViolet
    readonly property color _text: Theme.panelText
    readonly property color _muted: Theme.pollTextMuted
    readonly property color _field: Theme.panelField

    docked: true
    fill: Theme.panelBackground
    height: parent ? parent.height * heightFactor : 0
    closePolicy: pollState.creating ? Popup.NoAutoClose
                                    : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.scrimSheet }

    onAboutToShow: {
        heightFactor = 0.9;
        pollState.reset();
        // The option rows are made again even when their number stays two.
        optionRows.model = 0;
        optionRows.model = Qt.binding(() => pollState.optionCount);
        questionField.clear();
        descriptionField.clear();
    }
    onClosed: pollState.dismissed()

    PollCreationSheetState {
        id: pollState
        services: sheet.services
        communityId: sheet.communityId
        onCreated: poll => {
            sheet.created(poll);
            sheet.close();
        }
        onSnackRequested: text => snackBar.show(text)
    }

    // Over the window, outliving the sheet's close. The sheet's overlay, not the bar's own: the
    // bar starts inside the closed sheet, out of any window.
    SnackBar {
        id: snackBar
        objectName: "snackBar"
        parent: sheet.Overlay.overlay
    }

    contentItem: ColumnLayout {
        spacing: 0

        // Drag handle.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            Accessible.role: Accessible.Slider
            Accessible.name: "Resize poll sheet"
            Rectangle {
                anchors.centerIn: parent
                width: 40; height: 4; radius: 2
                color: sheet._muted
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startFactor: sheet.heightFactor
                onActiveChanged: if (active) startFactor = sheet.heightFactor
                onTranslationChanged: {
                    if (!sheet.parent || sheet.parent.height <= 0)
                        return;
                    const f = startFactor - translation.y / sheet.parent.height;
                    sheet.heightFactor = Math.max(0.5, Math.min(0.95, f));
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            spacing: 10
            Rectangle {
                Layout.preferredWidth: 32; Layout.preferredHeight: 32
                radius: 8
                color: Theme.chatVioletSoft
                Text {
                    anchors.centerIn: parent
                    text: "▤"
                    color: sheet._accent
                    font.pixelSize: 18
                }
            }
            Label {
                Layout.fillWidth: true
                text: "Create a Poll"
                color: sheet._text
                font.family: "Poppins"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "closeButton"
                text: "✕"
                enabled: !pollState.creating
                Accessible.name: "Close"
                palette.buttonText: sheet._text
                onClicked: sheet.close()
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: form.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: form
                x: 20
                y: 12
                width: flick.width - 40
                spacing: 10

                Label {
                    text: "Poll Question"
                    color: sheet._text
                    font.family: "Poppins"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                InputArea {
                    id: questionField
                    objectName: "questionField"
                    Layout.fillWidth: true
                    placeholderText: "What's your question?"
                    Accessible.name: "Poll question"
                    wrapMode: TextEdit.Wrap
                    color: sheet._text
                    placeholderTextColor: sheet._muted
                    font.family: "Poppins"
                    Layout.maximumHeight: font.pixelSize * 2 * 1.6 + topPadding + bottomPadding
                    fill: sheet._field
                    onTextChanged: pollState.question = text
                }
                Label {
                    Layout.topMargin: 6
                    text: "Description (Optional)"
                    color: sheet._text
                    font.family: "Poppins"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                InputArea {
                    id: descriptionField
                    objectName: "descriptionField"
                    Layout.fillWidth: true
                    placeholderText: "Add more context..."
                    Accessible.name: "Poll description"
                    wrapMode: TextEdit.Wrap
                    color: sheet._text
                    placeholderTextColor: sheet._muted
                    font.family: "Poppins"
                    Layout.maximumHeight: font.pixelSize * 2 * 1.6 + topPadding + bottomPadding
                    fill: sheet._field
                    onTextChanged: pollState.description = text
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    Label {
                        Layout.fillWidth: true
                        text: "Poll Options"
                        color: sheet._text
                        font.family: "Poppins"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "optionCounter"
                        text: pollState.counterText
                        color: sheet._muted
                        font.family: "Poppins"
                        font.pixelSize: 12
                    }
                }
                Repeater {
                    id: optionRows
                    objectName: "optionRows"
                    model: pollState.optionCount
                    delegate: RowLayout {
                        id: optionRow
                        required property int index
                        Layout.fillWidth: true
                        spacing: 10
                        Rectangle {
                            Layout.preferredWidth: 28; Layout.preferredHeight: 28
                            radius: 14
                            color: sheet._accent
                            Text {
                                anchors.centerIn: parent
                                text: optionRow.index + 1
                                color: Theme.inkOnDark
                                font.family: "Poppins"
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                        InputField {
                            objectName: "optionField" + optionRow.index
                            Layout.fillWidth: true
                            placeholderText: "Option " + (optionRow.index + 1)
                            Accessible.name: "Option " + (optionRow.index + 1)
                            text: pollState.optionText(optionRow.index)
                            color: sheet._text
                            placeholderTextColor: sheet._muted
                            font.family: "Poppins"
                            fill: sheet._field
                            onTextEdited: pollState.setOptionText(optionRow.index, text)
                        }
                        ToolButton {
                            objectName: "removeOption" + optionRow.index
                            visible: pollState.canRemoveOption
                            text: "−"
                            Accessible.name: "Remove option " + (optionRow.index + 1)
                            palette.buttonText: sheet._muted
                            onClicked: pollState.removeOption(optionRow.index)
                        }
                    }
                }
                Button {
                    objectName: "addOptionButton"
                    visible: pollState.canAddOption
                    flat: true
                    text: "+  Add Option"
                    Accessible.name: "Add Option"
                    palette.buttonText: sheet._accent
                    palette.windowText: sheet._accent
                    font.family: "Poppins"
                    onClicked: pollState.addOption()
                }
                FilledButton {
                    id: createButton
                    objectName: "createPollButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.preferredHeight: 50
                    text: pollState.creating ? "" : "Create Poll"
                    Accessible.name: "Create Poll"
                    radius: 14
                    fill: sheet._accent
                    ink: Theme.inkOnDark
                    fontSize: font.pixelSize
                    onClicked: pollState.createPoll()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24; height: 24
                        running: pollState.creating
                        visible: running
                    }
                }
            }
        }
    }
}
