pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Korvantis

// Who else is typing: the avatars, the typing animation and one line naming them. Shown only
// while somebody types; it grows and shrinks over 180 ms.
Item {
    id: strip

    required property var typing
    property color pageColor: Theme.paper

    readonly property var _ids: typing !== null ? typing.typingUserIds : []
    readonly property int _count: _ids.length

    objectName: "typingStrip"
    clip: true
    implicitHeight: _count > 0 ? 44 : 0
    Behavior on implicitHeight { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    // Said by screen readers as it appears, like the mini chat's typing line.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: sentence.text
    Accessible.ignored: _count === 0

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 6

        Item {
            readonly property var people: strip.typing !== null ? strip.typing.avatars : []
            readonly property bool badge: strip._count > 5
            implicitWidth: people.length > 0 ? 28 + 16 * (people.length - 1 + (badge ? 1 : 0)) : 0
            implicitHeight: 28

            Repeater {
                model: parent.people
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    x: index * 16
                    width: 28; height: 28; radius: 14
                    color: Theme.typingDot
                    border.width: strip._count > 1 ? 2 : 0
                    border.color: strip.pageColor
                    clip: true
                    Image {
                        anchors.fill: parent
                        anchors.margins: parent.border.width
                        visible: String(entry.modelData.avatar).startsWith("http")
                        source: visible ? entry.modelData.avatar : ""
                        sourceSize.width: 28
                        sourceSize.height: 28
                        fillMode: Image.PreserveAspectCrop
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: !String(entry.modelData.avatar).startsWith("http")
                        text: "\ud83d\udc64"
                        font.pixelSize: 13
                    }
                }
            }
            Rectangle {
                visible: parent.badge
                x: parent.people.length * 16
                width: 28; height: 28; radius: 14
                color: Theme.chatSendBlue
                border.width: 2
                border.color: strip.pageColor
                Text {
                    anchors.centerIn: parent
                    text: strip._count + "+"
                    color: Theme.inkOnDark
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }

        // Three dots that rise in turn. They move in steps a few times a second, not in a
        // smooth animation: each frame redraws the whole window, and a frame every vsync for as
        // long as someone types cost half a core.
        Item {
            id: dots
            objectName: "typingDots"
            implicitWidth: 70
            implicitHeight: 36
            // 0-2: that dot is up; 3: all rest (the timer's later ticks change nothing).
            property int step: 0
            readonly property bool shown: strip.visible && strip._count > 0
                                          && Window.visibility !== Window.Hidden
                                          && Window.visibility !== Window.Minimized
            Timer {
                interval: 200
                repeat: true
                running: dots.shown
                property int tick: 0
                onRunningChanged: {
                    tick = 0;
                    dots.step = 0;
                }
                onTriggered: {
                    tick = (tick + 1) % 6;
                    dots.step = Math.min(tick, 3);
                }
            }
            Row {
                anchors.centerIn: parent
                spacing: 6
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.chatTextMuted
                        y: dots.step === index ? -4 : 0
                    }
                }
            }
        }

        Text {
            id: sentence
            objectName: "typingSentence"
            Layout.fillWidth: true
            text: strip.typing !== null ? strip.typing.sentence : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: Theme.composerTextSecondary
        }
    }
}
