pragma ComponentBehavior: Bound
import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The sheet a poll card opens. For a loaded poll: the question and each option with its share,
// a bar and its votes; a tap on an option closes the sheet and asks for the vote. For a poll
// that could not be loaded: that news and a way to load it again (its options name no real
// option, so they take no vote).
BottomSheet {
    id: sheet

    objectName: "pollSheet"

    property var pollView: ({})
    property bool failed: false

    signal voteRequested(string optionId)
    signal reloadRequested()

    readonly property var _poll: pollView && pollView.poll ? pollView.poll : ({})
    readonly property string _question: _poll.question !== undefined && _poll.question !== null
                                        ? String(_poll.question) : "Poll"
    readonly property var _options: Array.isArray(_poll.options) ? _poll.options : []
    readonly property color _ink: Theme.ink
    readonly property color _muted: Theme.pollTextMuted

    // Centred and at most 560 wide.
    docked: true
    fill: Theme.pollSheetOption
    width: parent ? Math.min(parent.width, 560) : 0
    x: parent ? (parent.width - width) / 2 : 0
    height: parent ? Math.min(implicitHeight, parent.height * 0.85) : implicitHeight
    padding: 20
    onClosed: destroy()

    contentItem: Flickable {
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            width: parent.width
            spacing: 10

            Text {
                objectName: "pollSheetQuestion"
                Layout.fillWidth: true
                text: sheet._question
                wrapMode: Text.Wrap
                font.pixelSize: 17
                font.bold: true
                color: sheet._ink
            }

            ReadingText {
                objectName: "pollLoadFailed"
                visible: sheet.failed
                Layout.fillWidth: true
                text: "This poll could not be loaded."
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: sheet._muted
            }
            Button {
                objectName: "pollLoadAgain"
                visible: sheet.failed
                text: "Load again"
                onClicked: {
                    sheet.close();
                    sheet.reloadRequested();
                }
            }

            Repeater {
                model: sheet.failed ? [] : sheet._options
                delegate: AbstractButton {
                    id: option
                    required property var modelData
                    required property int index
                    readonly property var _option: modelData !== null && typeof modelData === "object"
                                                   ? modelData : ({})
                    readonly property real _share: Number(_option.percentage) || 0
                    readonly property int _votes: Number(_option.votes) || 0
                    objectName: "pollSheetOption" + index
                    Layout.fillWidth: true
                    padding: 12
                    text: _option.text !== undefined && _option.text !== null ? String(_option.text) : ""
                    Accessible.name: text + ", " + _share.toFixed(1) + "%, " + _votes + " votes"
                    background: Rectangle {
                        radius: 12
                        color: !Theme.isDark ? (option.down ? Theme.pollOptionPressedLight : Theme.paper)
                                             : (option.down ? Theme.pollOptionPressedDark : Theme.pollOptionDark)
                    }
                    contentItem: ColumnLayout {
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                Layout.fillWidth: true
                                text: option.text
                                wrapMode: Text.Wrap
                                font.pixelSize: 14
                                color: sheet._ink
                            }
                            Text {
                                objectName: "pollSheetPercent"
                                text: option._share.toFixed(1) + "%"
                                font.pixelSize: 13
                                color: sheet._muted
                            }
                        }
                        ProgressBar {
                            Layout.fillWidth: true
                            from: 0
                            to: 1
                            value: option._share / 100
                        }
                        Text {
                            objectName: "pollSheetVotes"
                            text: option._votes + " votes"
                            font.pixelSize: 12
                            color: sheet._muted
                        }
                    }
                    onClicked: {
                        const id = String(option._option.id ?? "");
                        sheet.close();
                        sheet.voteRequested(id);
                    }
                }
            }
        }
    }
}
