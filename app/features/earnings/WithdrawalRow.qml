import QtQuick
import QtQuick.Controls
import Korvantis

// One payout request: amount and destination, its status chip and its message button.
Item {
    id: row

    required property string amountText
    required property string destination
    required property string statusLabel
    required property string statusTone
    required property string message

    signal openMessage(string text)

    readonly property color toneColor: ({
        "pending": Theme.warning,
        "review": Theme.earnAmber,
        "failed": Theme.badgeRed,
        "paid": Theme.earnGreen,
        "suspicious": Theme.earnPurple
    })[statusTone] ?? Theme.link

    implicitHeight: Ui.w(48)

    Column {
        width: parent.width * 0.5
        anchors.verticalCenter: parent.verticalCenter
        Label {
            text: row.amountText
            color: Theme.text
            font.pixelSize: Ui.w(14)
            font.bold: true
        }
        Label {
            width: parent.width
            text: row.destination
            color: Theme.earnTextMuted
            font.pixelSize: Ui.w(11)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Rectangle {
        objectName: "statusChip"
        x: parent.width * 0.75 - width
        anchors.verticalCenter: parent.verticalCenter
        width: chipLabel.implicitWidth + Ui.w(12)
        height: Ui.w(22)
        radius: height / 2
        color: Theme.withAlpha(row.toneColor, 0.18)
        Label {
            id: chipLabel
            anchors.centerIn: parent
            text: row.statusLabel
            color: row.toneColor
            font.pixelSize: Ui.w(10)
            font.bold: true
        }
    }

    IconButton {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        padding: 10
        enabled: row.message.length > 0
        Accessible.name: "Withdrawal message"
        onClicked: row.openMessage(row.message)
        contentItem: EarnIcon {
            name: "inbox"
            size: Ui.w(20)
            color: row.message.length > 0 ? Theme.earnAccent : Theme.earnTextMuted
            opacity: row.message.length > 0 ? 1 : 0.5
        }
    }
}
