pragma ComponentBehavior: Bound
import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The six quick emojis and an add button, for the top of the message actions sheet. An emoji
// says `picked`, the add button `morePicked`: the sheet closes first and then acts. An emoji the
// user already gave is tinted with the accent colour.
RowLayout {
    id: quickRow

    property var store: null
    property string messageId

    signal picked(string emoji)
    signal morePicked()

    property int _revision: 0
    readonly property color accent: Theme.link

    objectName: "reactionQuickRow"
    spacing: 0

    Connections {
        target: quickRow.store
        function onReactionsChanged(ids) {
            if (ids.indexOf(quickRow.messageId) >= 0)
                quickRow._revision++;
        }
    }

    Repeater {
        model: quickRow.store ? quickRow.store.quickEmojis : []
        delegate: Item {
            id: cell
            required property string modelData
            readonly property bool reacted: {
                quickRow._revision;
                return !!quickRow.store && quickRow.store.hasReacted(quickRow.messageId,
                                                                            modelData);
            }
            Layout.fillWidth: true
            implicitWidth: 48
            implicitHeight: 48
            AbstractButton {
                objectName: "quickReaction"
                text: cell.modelData
                // Says to assistive technology which emojis the user already gave.
                checked: cell.reacted
                anchors.centerIn: parent
                width: 42
                height: 42
                Accessible.role: Accessible.Button
                Accessible.name: "React with " + cell.modelData
                background: Rectangle {
                    radius: width / 2
                    color: cell.reacted ? Theme.reactionChosen
                                        : (Theme.reactionHover)
                    border.width: cell.reacted ? 1.5 : 0
                    border.color: quickRow.accent
                }
                contentItem: Text {
                    text: cell.modelData
                    font.pixelSize: 22
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: quickRow.picked(cell.modelData)
            }
        }
    }

    Item {
        Layout.fillWidth: true
        implicitWidth: 48
        implicitHeight: 48
        AbstractButton {
            objectName: "quickReactionMore"
            anchors.centerIn: parent
            width: 42
            height: 42
            Accessible.role: Accessible.Button
            Accessible.name: "More reactions"
            background: Rectangle {
                radius: width / 2
                color: Theme.reactionHover
            }
            contentItem: Text {
                text: "+"
                font.pixelSize: 24
                color: Theme.ink
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: quickRow.morePicked()
        }
    }
}
