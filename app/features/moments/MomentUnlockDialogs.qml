import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// What the rewarded unlock shows over the viewer: the "monetizing the moment" dialog while an ad
// is prepared, the "Moment unlocked" dialog, and the snack bar of its outcomes.
Item {
    id: dialogs

    property MomentUnlockController unlock: null

    function showSnack(text, error) {
        if (error === true)
            snack.showError(text, 3000);
        else
            snack.show(text, "", "", 3000);
    }

    Connections {
        target: dialogs.unlock
        function onLoadingDialogRequested(visible) {
            if (visible)
                loading.open();
            else
                loading.close();
        }
        function onUnlockedDialogRequested() { unlocked.open(); }
        function onSnackRequested(text) { dialogs.showSnack(text, false); }
    }

    DialogCard {
        id: loading
        objectName: "monetizingDialog"
        width: 272
        // The viewer keeps the keyboard: Escape still closes it while the ad is prepared.
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        radius: 30
        fill: Theme.momentDialogCard
        onOpened: if (dialogs.unlock) dialogs.unlock.setLoadingDialogVisible(true)
        onClosed: if (dialogs.unlock) dialogs.unlock.setLoadingDialogVisible(false)
        Overlay.modal: Rectangle {
            color: Theme.momentDialogScrim
            Accessible.role: Accessible.Pane
            Accessible.name: "Preparing your reward"
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 180; easing.type: Easing.OutCubic }
        }
        contentItem: Column {
            width: 272
            topPadding: 26
            bottomPadding: 26
            spacing: 12
            // A bar whose colours turn once per cycle while the dialog is open.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 112
                height: 3
                clip: true
                Rectangle {
                    anchors.centerIn: parent
                    width: 112
                    height: 112
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.fileAccent }
                        GradientStop { position: 0.33; color: Theme.momentGradientPink }
                        GradientStop { position: 0.66; color: Theme.momentGradientYellow }
                        GradientStop { position: 1; color: Theme.freshGreen }
                    }
                    RotationAnimation on rotation {
                        running: loading.visible
                        from: 0
                        to: 360
                        duration: 1250
                        loops: Animation.Infinite
                    }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "monetizing the moment"
                color: Theme.momentDialogText
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Preparing your reward..."
                color: Theme.momentDialogTextMuted
                font.pixelSize: 12
            }
        }
    }

    DialogCard {
        id: unlocked
        objectName: "momentUnlockedDialog"
        width: Math.min(implicitWidth, parent ? parent.width - 48 : implicitWidth)
        radius: 18
        fill: Theme.darkCard
        padding: 12
        topPadding: 20
        bottomPadding: 0
        accessibleName: "Moment unlocked"

        contentItem: ColumnLayout {
            spacing: 4
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.bottomMargin: 8
                text: "Moment unlocked"
                color: Theme.inkOnDark
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                text: "You unlocked this moment successfully."
                color: Theme.paleGrey
                wrapMode: Text.Wrap
            }
            Button {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 14
                Layout.bottomMargin: 6
                text: "OK"
                flat: true
                Accessible.name: text
                onClicked: unlocked.close()
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "unlockSnack"
    }
}
