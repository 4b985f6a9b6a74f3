import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Hour (0 to 23) and minute wheels. picked(hour, minute) on "OK"; cancelled() when closed any
// other way.
Popup {
    id: picker

    objectName: "timePicker"

    property int hour: 0
    property int minute: 0
    readonly property bool isDark: Theme.isDark

    signal picked(int hour, int minute)
    signal cancelled()

    property bool _answered: false
    readonly property color _accent: "#7C4DFF"
    readonly property color _text: isDark ? "white" : "#111111"

    function _two(n) { return n < 10 ? "0" + n : "" + n; }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: {
        _answered = false;
        hours.currentIndex = hour;
        minutes.currentIndex = minute;
    }
    onClosed: if (!_answered) cancelled()

    background: Rectangle {
        radius: 20
        color: picker.isDark ? "#1A1D24" : "white"
    }

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            text: "Select time"
            color: picker._text
            font.family: "Poppins"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Tumbler {
                id: hours
                objectName: "hourTumbler"
                model: 24
                visibleItemCount: 5
                Accessible.name: "Hour"
                delegate: Label {
                    required property int index
                    text: picker._two(index)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: index === hours.currentIndex ? picker._accent : picker._text
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (hours.visibleItemCount / 2)
                    font.family: "Poppins"
                    font.pixelSize: 20
                }
            }
            Label {
                text: ":"
                color: picker._text
                font.pixelSize: 22
            }
            Tumbler {
                id: minutes
                objectName: "minuteTumbler"
                model: 60
                visibleItemCount: 5
                Accessible.name: "Minute"
                delegate: Label {
                    required property int index
                    text: picker._two(index)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: index === minutes.currentIndex ? picker._accent : picker._text
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (minutes.visibleItemCount / 2)
                    font.family: "Poppins"
                    font.pixelSize: 20
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "cancelTime"
                text: "Cancel"
                flat: true
                palette.buttonText: picker._accent
                onClicked: picker.close()
            }
            Button {
                objectName: "okTime"
                text: "OK"
                flat: true
                palette.buttonText: picker._accent
                onClicked: {
                    picker._answered = true;
                    picker.close();
                    picker.picked(hours.currentIndex, minutes.currentIndex);
                }
            }
        }
    }
}
