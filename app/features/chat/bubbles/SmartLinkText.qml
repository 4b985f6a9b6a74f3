import QtQuick
import QtQuick.Layouts
import Korvantis

// A message text whose web links and @mentions are tappable, with a chip above it naming the
// site of the first link. Links open outside the program; a mention emits mentionTapped.
ColumnLayout {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string text: ""
    // Base style of the whole text.
    property font font: Qt.font({ family: "Poppins", pixelSize: 14 })
    property color color: Theme.text
    property int textAlign: Text.AlignLeft
    // Style of mention spans.
    property color mentionColor: root.linkColor
    property int mentionWeight: Font.DemiBold
    property color chipBackgroundColor: Theme.linkChip
    property color chipBorderColor: Theme.linkChipBorder
    // The address line of the chip.
    property color linkColor: Theme.chatLink

    // A mention was tapped: the username without "@".
    signal mentionTapped(string username)

    readonly property color _linkBlue: Theme.chatLink

    spacing: 6

    SmartLinkTextState {
        id: linkState
        services: root.services
        text: root.text
        mentionColor: root.mentionColor
        mentionWeight: root.mentionWeight
        onMentionTapped: username => root.mentionTapped(username)
    }

    Rectangle {
        id: chip
        objectName: "linkChip"
        visible: linkState.chipUrl !== ""
        Layout.alignment: Qt.AlignLeft
        Layout.maximumWidth: root.width > 0 ? root.width : 320
        implicitWidth: chipRow.implicitWidth + 20
        implicitHeight: chipRow.implicitHeight + 16
        radius: 12
        color: root.chipBackgroundColor
        border.width: 1
        border.color: root.chipBorderColor

        Accessible.role: Accessible.Link
        activeFocusOnTab: true
        Accessible.name: "Open " + linkState.chipLabel.toLowerCase()
        Accessible.onPressAction: linkState.openUrl(linkState.chipUrl)

        RowLayout {
            id: chipRow
            anchors.fill: parent
            anchors.margins: 8
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 10

            // Globe: a tinted circle with a meridian and the equator.
            Rectangle {
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                radius: 15
                color: Theme.linkPressed
                Rectangle {
                    anchors.centerIn: parent
                    width: 16; height: 16; radius: 8
                    color: "transparent"
                    border.color: root._linkBlue
                    border.width: 1.5
                    Rectangle {
                        anchors.centerIn: parent
                        width: 7; height: 16; radius: 4
                        color: "transparent"
                        border.color: root._linkBlue
                        border.width: 1.2
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: 16; height: 1.2
                        color: root._linkBlue
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "chipLabel"
                    text: linkState.chipLabel
                    color: root._linkBlue
                    font.family: "Poppins"
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 1.2
                }
                Text {
                    objectName: "chipUrl"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 240
                    text: linkState.chipUrl
                    color: root.linkColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: "Poppins"
                    font.pixelSize: 12
                }
            }
            Text {
                // Open in new.
                text: "➚"
                color: root._linkBlue
                font.pixelSize: 16
            }
        }

        TapHandler {
            onTapped: linkState.openUrl(linkState.chipUrl)
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Text {
        id: body
        objectName: "smartText"
        Layout.fillWidth: true
        text: linkState.richText
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        horizontalAlignment: root.textAlign
        font: root.font
        color: root.color
        linkColor: root._linkBlue
        Accessible.name: root.text
        onLinkActivated: link => linkState.activate(link)

        HoverHandler {
            cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
