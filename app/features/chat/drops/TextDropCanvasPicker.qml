pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Choose canvas": the base style of a text or link drop. A tap on an option emits chosen(value)
// (1, 2 or 3) and closes the sheet; dismissing it emits nothing.
BottomSheet {
    id: picker

    signal chosen(int value)

    readonly property color _panel: Theme.dropPickerPanel
    readonly property color _text: Theme.dropPickerText
    readonly property color _muted: Theme.withAlpha(_text, 0.62)
    readonly property var options: [
        { value: 1, title: "Premium dark grey", subtitle: "Deep app-surface canvas for rich text drops.",
          colours: [Theme.momentBackdropDarkTop, Theme.momentBackdropDarkMiddle, Theme.momentBackdropDarkBottom] },
        { value: 2, title: "Soft clean white", subtitle: "Minimal bright canvas that follows light UI.",
          colours: [Theme.paper, Theme.momentBackdropSoftMiddle, Theme.momentBackdropSoftBottom] },
        { value: 3, title: "Colorful gradient", subtitle: "Vibrant gradient canvas for expressive drops.",
          colours: [Theme.momentBackdropVividTop, Theme.momentBackdropVividMiddle,
                    Theme.momentBackdropVividBottom] }
    ]

    objectName: "textDropCanvasPicker"
    // Centred, at most 560 wide, as tall as its options, over a dimmed chat.
    width: parent ? Math.min(parent.width - 20, 560) : 360
    height: implicitHeight
    x: parent ? (parent.width - width) / 2 : 10
    dim: true
    Overlay.modal: Rectangle { color: Theme.scrimFirm }
    fill: _panel
    radius: 32
    outline: "transparent"

    contentItem: ColumnLayout {
        spacing: 10
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            width: 42
            height: 5
            radius: 2.5
            color: Theme.withAlpha(picker._text, 0.25)
        }
        Text {
            Layout.leftMargin: 20
            text: "Choose canvas"
            font.pixelSize: 20
            font.bold: true
            color: picker._text
        }
        Text {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            text: "Pick the base style for this text or link drop."
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: picker._muted
        }
        Repeater {
            model: picker.options
            delegate: RowButton {
                required property var modelData
                id: option
                objectName: "canvasOption" + modelData.value
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Accessible.name: modelData.title
                onClicked: {
                    picker.close();
                    picker.chosen(modelData.value);
                }
                background: Rectangle {
                    radius: 20
                    color: option.hovered ? Theme.withAlpha(picker._text, 0.06)
                                          : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 14
                    DiagonalGradient {
                        Layout.preferredWidth: 82
                        Layout.preferredHeight: 112
                        radius: 18
                        start: option.modelData.colours[0]
                        end: option.modelData.colours[2]
                        middle: option.modelData.colours[1]
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: option.modelData.title
                            font.pixelSize: 15
                            font.bold: true
                            color: picker._text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: option.modelData.subtitle
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: picker._muted
                        }
                    }
                    Text { text: "\u203a"; font.pixelSize: 24; color: picker._muted }
                }
            }
        }
        Item { implicitHeight: 12 }
    }
}
