import QtQuick
import QtQuick.Controls
import QtMultimedia
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import Qt.labs.lottieqt
import Korvantis

// The card over a locked drop: who made it, how many rewards it still needs, its title, and the
// "Monetize" button that starts the rewarded unlock.
Rectangle {
    id: overlay

    objectName: "momentLockedOverlay"

    property MomentUnlockController unlock: null
    // The viewer's progress animation (0..1): turns the button's ring.
    property real progress: 0

    readonly property var info: unlock ? unlock.overlay : ({})
    readonly property color ink: Theme.inkStrong
    readonly property bool monetizing: unlock !== null && unlock.monetizing

    color: Theme.momentSurface
    Accessible.role: Accessible.Pane
    Accessible.name: "Locked drop"

    // Taps on the card stay on the card (the viewer's tap zones are below).
    MouseArea { anchors.fill: parent }

    // Marks drifting into place behind the card: x, y (fractions), symbol, size, one-time turn.
    Repeater {
        model: [
            [0.08, 0.12, "+", 32, false], [0.82, 0.1, "×", 28, true], [0.24, 0.22, "+", 30, false],
            [0.88, 0.28, "×", 26, false], [0.12, 0.42, "×", 28, true], [0.74, 0.48, "+", 26, false],
            [0.42, 0.58, "×", 24, false], [0.9, 0.62, "+", 30, false], [0.5, 0.18, "+", 28, false],
            [0.64, 0.36, "×", 26, true], [0.32, 0.46, "+", 24, false], [0.78, 0.74, "×", 24, false],
            [0.06, 0.7, "+", 28, false], [0.2, 0.82, "×", 22, false], [0.6, 0.86, "+", 26, false],
            [0.84, 0.88, "×", 24, false], [0.38, 0.72, "+", 22, false], [0.18, 0.32, "×", 26, false],
            [0.7, 0.2, "+", 24, false], [0.92, 0.44, "×", 22, false]
        ]
        delegate: Text {
            required property var modelData
            required property int index
            readonly property bool once: modelData[4]
            x: overlay.width * modelData[0]
            y: overlay.height * 0.78 * modelData[1]
            text: modelData[2]
            font.pixelSize: modelData[3]
            font.weight: Font.DemiBold
            color: Theme.withAlpha(overlay.ink, 46 / 255)
            Accessible.ignored: true
            NumberAnimation on rotation {
                running: true
                from: 0
                to: once ? (index % 2 === 0 ? 135 : -135) : 360
                duration: once ? 1100 : 4200 + 180 * index
                easing.type: once ? Easing.OutBack : Easing.Linear
            }
        }
    }

    LoopingAnimation {
        id: lockAnimation
        objectName: "lockAnimation"
        x: 24
        y: 22
        width: 92
        height: 92
        source: "qrc:/korvantis/assets/animations/lock.json"
        visible: status === LottieAnimation.Ready
        // Plays only while it can be seen and the program is in use.
        shown: visible && overlay.visible
               && Window.visibility !== Window.Hidden
               && Window.visibility !== Window.Minimized
               && !UserActivity.resting
    }
    MomentIcon {
        x: 24 + 22
        y: 22 + 22
        name: "lock"
        size: 48
        color: Theme.withAlpha(overlay.ink, 0.78)
        visible: lockAnimation.status === LottieAnimation.Error
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 30
        anchors.rightMargin: 30
        spacing: 14

        // The creator's picture in a dotted ring, or the first letter of the name.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 114
            height: 114

            Canvas {
                id: ring
                anchors.fill: parent
                property color tone: Theme.withAlpha(overlay.ink, 0.38)
                onToneChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    const radius = Math.min(width, height) / 2 - 3;
                    const slot = 2 * Math.PI / 34;
                    ctx.strokeStyle = tone;
                    ctx.lineWidth = 2.2;
                    ctx.lineCap = "round";
                    for (let k = 0; k < 34; k += 2) {
                        ctx.beginPath();
                        ctx.arc(width / 2, height / 2, radius, k * slot, k * slot + 0.46 * slot);
                        ctx.stroke();
                    }
                }
            }
            Rectangle {
                id: avatarClip
                anchors.fill: parent
                anchors.margins: 9
                radius: width / 2
                color: Theme.withAlpha(overlay.ink, 0.08)
                Text {
                    objectName: "lockAvatarLetter"
                    Accessible.ignored: true
                    anchors.centerIn: parent
                    visible: avatar.status !== Image.Ready
                    text: overlay.info.avatarLetter || "S"
                    color: overlay.ink
                    font.pixelSize: 34
                    font.weight: Font.Black
                }
                Image {
                    id: avatar
                    anchors.fill: parent
                    source: overlay.info.avatarUrl || ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                    // The software renderer has no masks: the picture is shown square there.
                    visible: status === Image.Ready && GraphicsInfo.api === GraphicsInfo.Software
                }
                Rectangle {
                    id: avatarMask
                    anchors.fill: parent
                    radius: width / 2
                    visible: false
                }
                Effects.OpacityMask {
                    anchors.fill: parent
                    source: avatar
                    maskSource: avatarMask
                    visible: avatar.status === Image.Ready && !avatar.visible
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Creator picture"
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            ReadingText {
                objectName: "lockCreatorName"
                width: Math.min(implicitWidth, overlay.width - 60 - (badge.visible ? 24 : 0))
                text: overlay.info.creatorName || "Creator"
                elide: Text.ElideRight
                color: Theme.withAlpha(overlay.ink, 0.68)
                font.pixelSize: 14
                font.bold: true
            }
            MomentIcon {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                name: "verified"
                size: 18
                color: Theme.momentVerifiedBadge
                visible: overlay.info.verified === true
                Accessible.name: "Verified"
            }
        }

        ReadingText {
            objectName: "lockPrompt"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: overlay.info.prompt || ""
            color: Theme.withAlpha(overlay.ink, 0.68)
            font.pixelSize: 16
            font.bold: true
        }

        // The drop's title on one line; a long one opens whole in a sheet.
        Rectangle {
            objectName: "lockTitleBox"
            width: parent.width
            visible: (overlay.info.title || "") !== ""
            height: titleColumn.implicitHeight + 24
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: Theme.withAlpha(overlay.ink, 0.16)
            Column {
                id: titleColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4
                ReadingText {
                    width: parent.width
                    text: overlay.info.title || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: overlay.ink
                    font.pixelSize: 14
                }
                AbstractButton {
                    objectName: "lockViewMore"
                    anchors.right: parent.right
                    visible: overlay.info.viewMore === true
                    padding: 0
                    Accessible.role: Accessible.Link
                    Accessible.name: "View more"
                    onClicked: titleSheet.open()
                    contentItem: Text {
                        text: "View more"
                        color: Theme.fileAccent
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
            }
        }

        // The button: a turning gradient ring around a plain surface.
        Item {
            id: button
            objectName: "monetizeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(150, label.implicitWidth + 70)
            height: 50
            Accessible.role: Accessible.Button
            activeFocusOnTab: true
            Accessible.name: overlay.monetizing ? "Preparing..." : "Monetize"
            Accessible.onPressAction: overlay.activate()

            // A sweep of violet-blue, pink, orange and violet-blue again.
            Shape {
                anchors.fill: parent
                antialiasing: true
                ShapePath {
                    strokeWidth: -1
                    fillGradient: ConicalGradient {
                        centerX: button.width / 2
                        centerY: button.height / 2
                        angle: overlay.progress * 360
                        GradientStop { position: 0; color: Theme.periwinkle }
                        GradientStop { position: 0.35; color: Theme.momentRingPink }
                        GradientStop { position: 0.7; color: Theme.momentRingOrange }
                        GradientStop { position: 1; color: Theme.periwinkle }
                    }
                    PathSvg { path: overlay.roundedRect(button.width, button.height, 18) }
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1.4
                radius: 16
                color: Theme.momentUnlockButton
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    visible: overlay.monetizing
                    running: visible
                }
                MomentIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !overlay.monetizing
                    name: "bolt"
                    size: 18
                    color: Theme.text
                }
                Text {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlay.monetizing ? "Preparing..." : "Monetize"
                    color: Theme.text
                    font.pixelSize: 15
                    font.weight: Font.Black
                }
            }
            // Takes the press for itself: a passive tap handler lets it on through the viewer's
            // popup to the drop card beneath, which opens a second viewer over this one.
            TapHandler {
                id: tap
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: overlay.activate()
            }
        }
    }

    // The tap sound: its player is made on the first tap; a sound that cannot play is skipped.
    property MediaPlayer tapSound: null
    Component {
        id: tapSoundPlayer
        MediaPlayer {
            source: "qrc:/korvantis/assets/sounds/default.mp3"
            audioOutput: AudioOutput {}
        }
    }
    Component.onDestruction: MediaPlayers.retire(tapSound)
    // "Monetize": ignored while an ad is being prepared.
    function activate() {
        if (monetizing || !unlock)
            return;
        playTapSound();
        unlock.monetize();
    }
    function playTapSound() {
        if (!tapSound)
            tapSound = tapSoundPlayer.createObject(overlay);
        if (!tapSound)
            return;
        tapSound.position = 0;
        tapSound.play();
    }

    // "Drop Title & Info": the whole title, a sheet docked at the overlay's foot with a handle
    // of its own. The viewer keeps the keyboard.
    BottomSheet {
        id: titleSheet
        objectName: "lockTitleSheet"
        parent: overlay
        docked: true
        focus: false
        padding: 20
        height: Math.min(overlay.height * 0.8, implicitHeight)
        radius: 28
        fill: overlay.color
        // Its content names no ids: the popup builds it late.
        contentItem: Column {
            spacing: 12
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Theme.withAlpha(overlay.ink, 0.25)
            }
            Item {
                width: parent.width
                height: 36
                ReadingText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Drop Title & Info"
                    color: overlay.ink
                    font.pixelSize: 17
                    font.bold: true
                }
                RoundButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    text: "×"
                    Accessible.name: "Close title and info"
                    onClicked: titleSheet.close()
                }
            }
            Flickable {
                width: parent.width
                height: Math.min(contentHeight, overlay.height * 0.6)
                contentHeight: contentItem.childrenRect.height
                clip: true
                ReadingText {
                    width: parent.width
                    text: overlay.info.title || ""
                    wrapMode: Text.Wrap
                    color: overlay.ink
                    font.pixelSize: 15
                    lineHeight: 1.5
                }
            }
        }
    }

    function roundedRect(w, h, r) {
        return "M" + r + " 0H" + (w - r) + "A" + r + " " + r + " 0 0 1 " + w + " " + r
               + "V" + (h - r) + "A" + r + " " + r + " 0 0 1 " + (w - r) + " " + h
               + "H" + r + "A" + r + " " + r + " 0 0 1 0 " + (h - r)
               + "V" + r + "A" + r + " " + r + " 0 0 1 " + r + " 0Z";
    }
}
