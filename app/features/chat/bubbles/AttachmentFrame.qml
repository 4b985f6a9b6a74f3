import QtQuick
import QtQuick.Layouts
import Korvantis

// One attachment with its caption: a picture (a clip's first frame with a play mark) or, for
// other kinds, a file tile with the name and its extension. A locator that may not be loaded
// shows the placeholder.
Rectangle {
    id: root

    required property var row
    required property string locator
    required property string kind
    required property string caption
    required property bool showAsMine
    property bool ownPendingCopy: false
    property real maximumWidth: 300

    readonly property bool _picture: BubbleRules.isPictureKind(kind)
    readonly property bool _clip: kind.indexOf("video") >= 0
    readonly property url _source: BubbleRules.loadable(locator, ownPendingCopy)
    readonly property string _name: BubbleRules.fileName(row, locator)
    readonly property int _widest: 280
    readonly property int _pictureHeight: 270

    signal tapped()

    implicitWidth: Math.min(maximumWidth, _widest)
    implicitHeight: column.implicitHeight
    radius: 16
    color: !Theme.isDark ? Theme.paper : (showAsMine ? Theme.attachmentMineDark : Theme.attachmentTheirsDark)
    border.width: Theme.isDark ? 0 : 1
    border.color: Theme.lightGrey
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: _picture ? (_clip ? "Video" : "Picture") : (_name !== "" ? _name : "Attachment")
    Accessible.onPressAction: tapped()
    activeFocusOnTab: true

    // Qt 6.4 has no per-corner radius: a square patch marks the sender's corner.
    Rectangle {
        width: 16
        height: 16
        radius: 4
        color: root.color
        x: root.showAsMine ? root.width - width : 0
        z: -1
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        Item {
            visible: root._picture
            Layout.fillWidth: true
            Layout.preferredHeight: root._pictureHeight
            Rectangle {
                objectName: "attachmentPlaceholder"
                anchors.fill: parent
                visible: picture.status !== Image.Ready && !poster.ready
                color: Theme.attachmentPlaceholder
                Text {
                    anchors.centerIn: parent
                    text: "\u{1f5bc}"
                    font.pixelSize: 38
                    opacity: Theme.isDark ? 0.25 : 0.5
                }
            }
            // A clip shows its first frame, taken once per address and kept.
            VideoThumbnail {
                id: poster
                objectName: "attachmentPoster"
                anchors.fill: parent
                source: root._clip ? root._source : ""
            }
            Image {
                id: picture
                anchors.fill: parent
                source: root._picture && !root._clip ? root._source : ""
                // The frame's widest size, not the live width: a width that is still
                // settling would decode the picture again at every step.
                sourceSize: Qt.size(root._widest, root._pictureHeight)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: true
            }
            Rectangle {
                visible: root._clip
                anchors.centerIn: parent
                width: 60
                height: 60
                radius: 30
                color: Theme.scrimSoft
                border.color: Theme.inkOnDark
                border.width: 2
                Text {
                    anchors.centerIn: parent
                    text: "\u25ba"
                    font.pixelSize: 26
                    color: Theme.inkOnDark
                }
            }
        }

        RowLayout {
            visible: !root._picture
            Layout.margins: 10
            spacing: 10
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 10
                color: Theme.attachmentDoneMark
                Text { anchors.centerIn: parent; text: "\u{1f4c4}"; font.pixelSize: 20 }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "attachmentName"
                    Layout.fillWidth: true
                    text: root._name !== "" ? root._name : "Attachment"
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Text {
                    objectName: "attachmentExtension"
                    text: BubbleRules.extensionLabel(root._name)
                    font.pixelSize: 11
                    color: Theme.chatTextMuted
                }
            }
        }

        Text {
            visible: root.caption !== ""
            Layout.fillWidth: true
            Layout.margins: 10
            text: root.caption
            wrapMode: Text.Wrap
            font.family: "Roboto"
            font.pixelSize: 16
            lineHeight: 1.28
            color: Theme.text
        }
    }

    TapHandler { onTapped: root.tapped() }
}
