import QtQuick
import QtQuick.Layouts
import Korvantis

// A community event: a header strip, the title and description, the start, end, place and
// coordinates, and, for an event with coordinates, a still map; a tap then opens the maps site's
// search for the point. Without coordinates the card takes no tap.
Rectangle {
    id: root

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var row
    required property bool mine

    readonly property var _view: PlaceRules.eventView(row)
    readonly property color _ink: Theme.ink
    readonly property color _muted: Theme.inkMuted
    readonly property Gradient _headerGradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.eventGradientStart }
        GradientStop { position: 1; color: Theme.eventGradientEnd }
    }

    component InfoRow: RowLayout {
        id: info
        property string glyph
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 10
        Rectangle {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            radius: 8
            color: Theme.eventDateBox
            Text {
                anchors.centerIn: parent
                text: info.glyph
                font.pixelSize: 15
                color: Theme.eventGradientStart
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            ReadingText {
                text: info.label.toUpperCase()
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 0.8
                color: root._muted
            }
            ReadingText {
                objectName: "eventInfo_" + info.label
                Layout.fillWidth: true
                text: info.value
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: root._ink
            }
        }
    }

    implicitWidth: 300
    implicitHeight: column.implicitHeight
    radius: 16
    clip: true
    color: mine ? (Theme.eventBubbleMine) : (Theme.eventBubbleTheirs)
    border.width: 1
    border.color: Theme.eventBubbleBorder
    Accessible.role: _view.hasCoordinates ? Accessible.Button : Accessible.StaticText
    Accessible.name: "Event: " + _view.title

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            radius: root.radius
            gradient: root._headerGradient
            // Square lower corners under the card's rounded upper ones.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.radius
                gradient: root._headerGradient
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Rectangle {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    radius: 12
                    color: Theme.eventBadge
                    Text {
                        anchors.centerIn: parent
                        text: "\u{1f4c5}"
                        font.pixelSize: 12
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "EVENT"
                    font.family: "Oswald"
                    font.bold: true
                    font.letterSpacing: 2
                    font.pixelSize: 13
                    color: Theme.inkOnDark
                }
                Text {
                    text: "\u279a"
                    font.pixelSize: 16
                    color: Theme.inkOnDark
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            Text {
                objectName: "eventTitle"
                Layout.fillWidth: true
                text: root._view.title
                wrapMode: Text.Wrap
                font.family: "Oswald"
                font.bold: true
                font.pixelSize: 19
                color: root._ink
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: root._view.description
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.eventText
            }
            InfoRow { glyph: "\u{1f4c5}"; label: "Starts"; value: root._view.starts }
            InfoRow {
                visible: root._view.ends !== ""
                glyph: "\u2705"
                label: "Ends"
                value: root._view.ends
            }
            InfoRow {
                visible: root._view.placeText !== ""
                glyph: "\u{1f4cd}"
                label: "Location"
                value: root._view.placeText
            }
            InfoRow {
                visible: root._view.hasCoordinates
                glyph: "\u{1f4cc}"
                label: "Coordinates"
                value: root._view.coordinates
            }
            Loader {
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 140 : 0
                active: root._view.hasCoordinates
                sourceComponent: StaticMap {
                    services: root.services
                    radius: 12
                    latitude: root._view.latitude
                    longitude: root._view.longitude
                    markerSize: 36
                    pinSize: 36
                }
            }
        }
    }

    TapHandler {
        enabled: root._view.hasCoordinates
        onTapped: PlaceRules.openMapsSearch(root.services, root._view.latitude, root._view.longitude)
    }
}
