import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Korvantis

// The pinned messages, one at a time, turning every 4 s: the avatar, a heading and two lines of
// text, and a dot per pin on the right. Tapping it asks to jump to the shown message. Nothing
// pinned: no card and no space. It turns only while it can be seen and the program is in use.
AbstractButton {
    id: carousel

    property var pins: null

    signal jumpRequested(string messageId)

    readonly property int _count: pins ? pins.count : 0
    readonly property var _row: pins ? pins.current : ({})
    readonly property var _card: !!pins && _count > 0 ? pins.card(_row)
                                                              : ({ heading: "", text: "", avatarUrl: "" })
    readonly property string _avatar: String(BubbleRules.loadable(_card.avatarUrl, false))

    objectName: "pinnedCarousel"
    visible: _count > 0
    implicitHeight: 64
    padding: 10
    leftPadding: 12
    rightPadding: 12
    Accessible.role: Accessible.Button
    Accessible.name: "Pinned message: " + _card.text

    Binding {
        target: carousel.pins
        when: carousel.pins !== null
        property: "carouselShown"
        value: carousel.visible && !UserActivity.resting
               && carousel.Window.visibility !== Window.Hidden
               && carousel.Window.visibility !== Window.Minimized
    }

    onClicked: {
        const id = carousel._row.id !== undefined && carousel._row.id !== null
                   ? String(carousel._row.id) : "";
        if (id !== "")
            carousel.jumpRequested(id);
    }

    background: Rectangle {
        color: Theme.pinnedCarousel
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.chatDivider
        }
    }

    contentItem: RowLayout {
        spacing: 10
        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: Theme.chatGrey700
            Text {
                anchors.centerIn: parent
                visible: carousel._avatar === ""
                text: "\u{1f464}"
                font.pixelSize: 16
                color: Theme.inkOnDark
            }
            RoundPicture {
                anchors.fill: parent
                visible: carousel._avatar !== ""
                source: carousel._avatar
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "pinnedHeading"
                Layout.fillWidth: true
                text: carousel._card.heading
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.link
            }
            Text {
                objectName: "pinnedText"
                Layout.fillWidth: true
                text: carousel._card.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: Theme.ink
            }
        }
        Column {
            spacing: 3
            Repeater {
                model: carousel._count
                delegate: Rectangle {
                    required property int index
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Theme.ink
                    opacity: !!carousel.pins && index === carousel.pins.carouselIndex
                             % Math.max(1, carousel._count) ? 1 : 0.3
                }
            }
        }
    }
}
