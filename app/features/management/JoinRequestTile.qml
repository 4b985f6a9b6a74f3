import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One pending join request: the requester, the request's age and note, Decline and Approve.
Rectangle {
    id: tile

    property string requestId
    property string username
    property string picture
    property string letter
    property string age
    property string message

    signal approveRequested(string id)
    signal declineRequested(string id)

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + Ui.h(24)
    radius: Ui.r(16)
    color: Theme.background
    border.width: 1
    border.color: Theme.divider

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Ui.w(12)
        spacing: Ui.h(10)

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(12)
            Avatar {
                size: Ui.w(48)
                source: tile.picture
                letter: tile.letter
                Accessible.role: Accessible.Graphic
                Accessible.name: tile.username
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Ui.h(2)
                RowLayout {
                    Layout.fillWidth: true
                    ReadingText {
                        objectName: "requestName"
                        Layout.fillWidth: true
                        text: tile.username
                        color: Theme.ink
                        font.pixelSize: Ui.sp(15)
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    ReadingText {
                        visible: tile.age !== ""
                        text: tile.age
                        color: Theme.inkMuted
                        font.pixelSize: Ui.sp(11)
                    }
                }
                ReadingText {
                    Layout.fillWidth: true
                    visible: tile.message !== ""
                    text: tile.message
                    color: Theme.inkMuted
                    font.pixelSize: Ui.sp(13)
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(10)
            FilledButton {
                objectName: "declineRequest"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                text: "Decline"
                Accessible.name: "Decline " + tile.username
                fill: "transparent"
                outline: Theme.inkMuted
                ink: Theme.ink
                radius: Ui.r(12)
                fontSize: Ui.sp(14)
                onClicked: {
                    if (tile.requestId !== "")
                        tile.declineRequested(tile.requestId);
                }
            }
            FilledButton {
                objectName: "approveRequest"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                text: "Approve"
                Accessible.name: "Approve " + tile.username
                fill: Theme.accent
                ink: Theme.inkOnDark
                radius: Ui.r(12)
                fontSize: Ui.sp(14)
                onClicked: {
                    if (tile.requestId !== "")
                        tile.approveRequested(tile.requestId);
                }
            }
        }
    }
}
