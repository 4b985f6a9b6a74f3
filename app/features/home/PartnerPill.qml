import QtQuick
import QtQuick.Controls
import Korvantis

// The partner creator's capsule: the verified badge and, for its first 10 s, "Partnership status".
Rectangle {
    id: pill

    property bool collapsed: false

    signal tapped()

    height: 42
    width: collapsed ? 42 : 164
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: "Partnership status"
    Accessible.onPressAction: pill.tapped()
    radius: 21
    color: Theme.homeFloatingCard
    border.color: Theme.homeFloatingBorder
    border.width: 1
    clip: true

    Behavior on width { NumberAnimation { duration: 360; easing.type: Easing.OutCubic } }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: pill.collapsed ? parent.horizontalCenter : undefined
        x: pill.collapsed ? (pill.width - width) / 2 : 12
        spacing: 7

        Label {
            width: 20
            height: 20
            text: "\u2713"
            Accessible.name: "Verified"
            color: Theme.inkOnDark
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            background: Rectangle {
                radius: 10
                color: Theme.link
            }
        }
        Label {
            visible: !pill.collapsed
            anchors.verticalCenter: parent.verticalCenter
            text: "Partnership status"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
            maximumLineCount: 1
            color: Theme.text
        }
    }

    TapHandler {
        onTapped: pill.tapped()
    }
}
