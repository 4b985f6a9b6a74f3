import QtQuick
import QtQuick.Controls
import Korvantis

// What the rewarded unlock shows over the viewer: the "monetizing the moment" dialog while an ad
// is prepared, the "Moment unlocked" dialog, and the styled snack bar of its outcomes.
Item {
    id: dialogs

    property MomentUnlockController unlock: null

    function showSnack(text, error) {
        snackText.text = text;
        snack.error = error === true;
        snack.visible = true;
        snackTimer.restart();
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

    Popup {
        id: loading
        objectName: "monetizingDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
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
        background: Rectangle {
            implicitWidth: 272
            radius: 30
            color: Theme.momentDialogCard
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
            color: "white"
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

    // The styled snack bar: a tinted icon tile and bold white text, 3 s.
    Rectangle {
        id: snack
        objectName: "unlockSnack"
        property bool error: false
        readonly property color accent: error ? Theme.alert : Theme.momentRingIndigo
        visible: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        height: Math.max(36, snackText.implicitHeight) + 24
        radius: 18
        color: Theme.momentSnack
        Accessible.role: Accessible.AlertMessage
        Accessible.name: snackText.text

        Rectangle {
            id: tile
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 10
            color: Theme.withAlpha(snack.accent, 0.14)
            MomentIcon {
                anchors.centerIn: parent
                name: snack.error ? "error_outline" : "check_circle"
                size: 20
                color: snack.accent
            }
        }
        Text {
            id: snackText
            anchors.left: tile.right
            anchors.right: parent.right
            anchors.leftMargin: 12
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 14
            font.bold: true
        }
        Timer {
            id: snackTimer
            interval: 3000
            onTriggered: snack.visible = false
        }
    }
}
