pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One poll of the chat (a poll view of CommunityPollService): the question, the options with
// their shares and the user's choice, and the vote count. A tap on an option emits tapped();
// the chat decides what it does.
Item {
    id: card

    objectName: "pollCard"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The poll view: {poll: {question, creator_id, options: [{id, text, votes, percentage}]},
    // total_votes, user_voted_option_id}.
    property var pollView: ({})
    // The window's width; the bars are sized from it.
    property real windowWidth: Window.width > 0 ? Window.width : 390

    signal tapped()

    readonly property color _accent: Theme.chatViolet
    readonly property color _text: Theme.panelText
    readonly property color _muted: Theme.pollTextMuted

    implicitWidth: pollState.hasPoll ? 320 : 0
    implicitHeight: pollState.hasPoll ? panel.implicitHeight : 0
    visible: pollState.hasPoll

    PollCardState {
        id: pollState
        services: card.services
        data: card.pollView
    }

    Rectangle {
        id: panel
        width: parent.width
        implicitHeight: body.implicitHeight + 28
        radius: 16
        color: Theme.pollCard
        border.width: 1
        border.color: Theme.pollCardBorder

        ColumnLayout {
            id: body
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    Layout.preferredWidth: 28; Layout.preferredHeight: 28
                    radius: 8
                    color: Theme.chatVioletSoft
                    Text {
                        anchors.centerIn: parent
                        text: "▤"
                        color: card._accent
                        font.pixelSize: 15
                    }
                }
                Label {
                    objectName: "pollQuestion"
                    Layout.fillWidth: true
                    text: pollState.question
                    color: card._text
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: "Poppins"
                    font.pixelSize: 15
                    font.bold: true
                }
                Item {
                    objectName: "creatorBadge"
                    visible: pollState.badge !== ""
                    Layout.preferredWidth: 32; Layout.preferredHeight: 32
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: card._accent
                        visible: pollState.badge === "initial" || avatar.status === Image.Error
                        Text {
                            anchors.centerIn: parent
                            text: avatar.status === Image.Error ? "◉" : pollState.creatorInitial
                            color: Theme.inkOnDark
                            font.family: "Poppins"
                            font.bold: true
                            font.pixelSize: 14
                        }
                    }
                    Image {
                        id: avatar
                        anchors.fill: parent
                        visible: pollState.badge === "avatar" && status !== Image.Error
                        source: pollState.badge === "avatar" ? pollState.creatorAvatarUrl : ""
                        sourceSize.width: 32
                        sourceSize.height: 32
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                }
            }

            Repeater {
                model: pollState.visibleOptions
                delegate: ColumnLayout {
                    id: optionRow
                    required property var modelData
                    required property int index
                    objectName: "pollOption" + index
                    Layout.fillWidth: true
                    spacing: 6

                    Accessible.role: Accessible.Button
                    activeFocusOnTab: true
                    Accessible.name: modelData.text + ", " + pollState.percentText(modelData.percentage)
                    // The option of the person's vote is checked.
                    Accessible.checkable: true
                    Accessible.checked: modelData.voted === true
                    Accessible.onPressAction: card.tapped()

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Text {
                            visible: optionRow.modelData.voted
                            text: "✓"
                            color: card._accent
                            font.pixelSize: 14
                        }
                        Label {
                            Layout.fillWidth: true
                            text: optionRow.modelData.text
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: optionRow.modelData.voted ? card._accent : card._text
                            font.family: "Poppins"
                            font.pixelSize: 14
                            font.bold: optionRow.modelData.voted
                        }
                        Label {
                            objectName: "percent"
                            text: pollState.percentText(optionRow.modelData.percentage)
                            color: card._muted
                            font.family: "Poppins"
                            font.pixelSize: 13
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 6
                        radius: 3
                        color: Theme.pollBarTrack
                        Rectangle {
                            height: parent.height
                            radius: 3
                            color: card._accent
                            width: Math.min(parent.width,
                                            pollState.barWidth(optionRow.modelData.percentage,
                                                                   card.windowWidth))
                        }
                    }
                    TapHandler {
                        onTapped: card.tapped()
                    }
                }
            }

            Label {
                objectName: "viewAllOptions"
                visible: pollState.showsViewAll
                text: "View all " + pollState.optionCount + " options  ⌄"
                color: card._accent
                font.family: "Poppins"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Button
                activeFocusOnTab: true
                Accessible.name: "View all " + pollState.optionCount + " options"
                Accessible.onPressAction: pollState.showAllOptions()
                TapHandler {
                    onTapped: pollState.showAllOptions()
                }
            }

            Label {
                objectName: "pollFooter"
                Layout.alignment: Qt.AlignHCenter
                text: pollState.footerText
                color: card._muted
                font.family: "Poppins"
                font.pixelSize: 12
            }
        }
    }
}
