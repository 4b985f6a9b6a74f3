import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "DROP. LOCK. EARN.": the drawer the drop tab opens over the whole chat. A tap on the dimmed
// area closes it; "BROWSE" and "TEXT OR LINK" are the two ways into a drop. Screen readers see
// it as a dialog over nothing else: the chat under it leaves their tree while it shows. It holds
// the keys while it shows: Tab goes round its two buttons and Escape closes it.
FocusScope {
    id: drawer

    signal dismissed()
    signal browse()
    signal textOrLink()
    // What it covers (null: the whole window).
    property Item coveredScope: null

    objectName: "dropDrawer"
    Accessible.role: Accessible.Dialog
    Accessible.name: heading.text

    readonly property KeysWhileShown _keys: KeysWhileShown {
        holder: drawer
        first: browseButton
    }
    Keys.onEscapePressed: drawer.dismissed()

    ReaderCover {
        overlay: drawer
        scope: drawer.coveredScope
        active: drawer.visible
    }

    // The dimmed backdrop is no control for readers.
    Rectangle {
        anchors.fill: parent
        color: Theme.dropDrawerScrim
        Accessible.ignored: true
        TapHandler { onTapped: drawer.dismissed() }
    }

    Rectangle {
        id: panel
        objectName: "dropDrawerPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(drawer.height * 0.54, content.implicitHeight + 40)
        color: Theme.dropDrawerPanel
        radius: 28
        clip: true
        // Square bottom corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 28
            color: parent.color
        }
        // A faint top border.
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: "transparent"
            border.width: 1
            border.color: Theme.onDarkHairline
        }
        // Taps on the panel stay on the panel.
        TapHandler {}

        // The animations are made only while the drawer shows, and play while it is in use.
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            width: drawer.width * 1.28
            height: Math.min(width * 0.75, drawer.height * 0.62)
            opacity: 0.38
            active: drawer.visible
            sourceComponent: LoopingAnimation {
                source: "qrc:/korvantis/assets/animations/Falling_Shapes.json"
                shown: !UserActivity.resting
            }
        }

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            anchors.topMargin: 10
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 42
                height: 4
                radius: 2
                color: Theme.onDarkFillStrong
            }
            Loader {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 232
                Layout.preferredHeight: 126
                active: drawer.visible
                sourceComponent: LoopingAnimation {
                    source: "qrc:/korvantis/assets/animations/Kaleidoscope.json"
                    shown: !UserActivity.resting
                }
            }
            ReadingText {
                id: heading
                Layout.fillWidth: true
                text: "DROP. LOCK. EARN."
                horizontalAlignment: Text.AlignHCenter
                font.family: "Oswald"
                font.bold: true
                font.pixelSize: 29
                color: Theme.inkOnDark
            }
            ReadingText {
                Layout.fillWidth: true
                text: "Drop any file into this community and turn it into a locked earning moment."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.onDarkTextBody
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 12
                FilledButton {
                    id: browseButton
                    objectName: "dropBrowse"
                    KeyNavigation.tab: textOrLinkButton
                    KeyNavigation.backtab: textOrLinkButton
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 50
                    leftPadding: 8
                    rightPadding: 8
                    text: "BROWSE"
                    fill: Theme.dropBrowseButton
                    ink: Theme.inkOnLight
                    radius: 14
                    fontWeight: Font.Bold
                    onClicked: drawer.browse()
                }
                FilledButton {
                    id: textOrLinkButton
                    objectName: "dropTextOrLink"
                    KeyNavigation.tab: browseButton
                    KeyNavigation.backtab: browseButton
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 50
                    leftPadding: 8
                    rightPadding: 8
                    text: "TEXT OR LINK"
                    fill: "transparent"
                    outline: Theme.inkOnDark
                    outlineWidth: 1.5
                    ink: Theme.inkOnDark
                    radius: 14
                    fontWeight: Font.Bold
                    onClicked: drawer.textOrLink()
                }
            }
        }
    }
}
