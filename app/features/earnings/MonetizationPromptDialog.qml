import QtQuick
import QtQuick.Controls
import Qt.labs.lottieqt
import Korvantis

// The one-time monetisation prompt: a piggy bank taking a coin, what monetisation brings and
// "Start Earning!", which closes it, as does a tap outside. The animation plays only while the
// dialog is open and its page is shown.
DialogCard {
    id: dialog

    objectName: "monetizationPromptDialog"

    // The page that opened it is shown.
    property bool shown: true

    width: Math.min(Ui.w(340), (parent ? parent.width : 360) - 40)
    padding: Ui.w(22)
    radius: Ui.w(24)
    fill: Theme.earnPromptCard

    Overlay.modal: Rectangle {
        color: Theme.scrimMedium
    }

    Column {
        width: dialog.availableWidth
        spacing: Ui.w(12)

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Ui.w(140)
            height: Ui.w(140)

            // The player paints at the file's own size (140 x 140): scale it into the box.
            LoopingAnimation {
                id: piggy
                objectName: "piggyAnimation"
                anchors.centerIn: parent
                width: 140
                height: 140
                scale: parent.width / 140
                source: "qrc:/korvantis/assets/animations/piggy.json"
                shown: dialog.opened && dialog.shown && !UserActivity.resting
                Accessible.role: Accessible.Animation
                Accessible.name: "Piggy bank"
            }
            EarnIcon {
                objectName: "piggyFallback"
                anchors.centerIn: parent
                visible: piggy.status === LottieAnimation.Error
                name: "savings"
                color: Theme.warning
                size: Ui.w(96)
            }
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Unlock Daily Earnings"
            color: Theme.text
            font.family: "Poppins"
            font.pixelSize: Ui.w(20)
            font.bold: true
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Get monetized after earning 50 vez izozu and start getting daily revenue from your community and every drop all the time."
            color: Theme.earnTextMuted
            font.family: "Poppins"
            font.pixelSize: Ui.w(13)
            lineHeight: 1.2
        }
        FilledButton {
            objectName: "startEarningButton"
            width: parent.width
            height: Math.max(Ui.w(48), 44)
            text: "Start Earning!"
            fill: Theme.link
            ink: Theme.inkOnDark
            radius: Ui.w(14)
            fontSize: Ui.w(15)
            fontWeight: Font.Bold
            onClicked: dialog.close()
        }
    }
}
