pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Attached Links (n)": one card per link of a message; a card with a web address opens it
// outside the program.
BottomSheet {
    id: drawer


    required property var chat
    property var links: []

    function openFor(messageLinks) {
        links = messageLinks || [];
        open();
    }

    objectName: "messageLinksDrawer"
    heightFactor: 0.6
    bodyHeight: column.implicitHeight

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 10

            RowLayout {
                Layout.leftMargin: 18
                spacing: 10
                Text { text: "\ud83d\udd17"; font.pixelSize: 18 }
                Text {
                    text: "Attached Links (" + drawer.links.length + ")"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.ink
                }
            }
            Repeater {
                model: drawer.links
                delegate: RowButton {
                    id: card
                    required property var modelData
                    readonly property string url: modelData.url ? String(modelData.url) : ""
                    readonly property string label: drawer.chat.actions !== null
                                                    ? drawer.chat.actions.linkLabel(modelData) : ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    enabled: url !== "" && BubbleRules.openable(url)
                    Accessible.name: label !== "" ? label : "Link"
                    background: Rectangle {
                        radius: 14
                        color: Theme.chatRowBackground
                    }
                    onClicked: Qt.openUrlExternally(url)
                    contentItem: RowLayout {
                        spacing: 10
                        Text { text: "\ud83c\udf10"; font.pixelSize: 16 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: card.label
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 14
                                font.bold: true
                                color: Theme.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: card.url !== "" && card.url !== card.label
                                text: card.url
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 12
                                color: Theme.chatTextMuted
                            }
                        }
                        Text { text: "\u279a"; font.pixelSize: 16; color: Theme.chatTextMuted }
                    }
                }
            }
            Item { implicitHeight: 12 }
        }
    }
}
