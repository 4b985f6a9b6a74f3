import QtQuick
import QtQuick.Controls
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
                        GradientStop { position: 1; color: Theme.momentGradientGreen }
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

    Dialog {
        id: unlocked
        objectName: "momentUnlockedDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: "Moment unlocked"
        background: Rectangle { color: Theme.momentUnlockedSheet; radius: 18 }
        header: Label {
            text: unlocked.title
            padding: 20
            bottomPadding: 4
            color: Theme.inkOnDark
            font.pixelSize: 18
            font.bold: true
        }
        contentItem: Label {
            text: "You unlocked this moment successfully."
            color: Theme.momentUnlockedText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            background: null
            Button {
                text: "OK"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "unlockSnack"
    }
}
