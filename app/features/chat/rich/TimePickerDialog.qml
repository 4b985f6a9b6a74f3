import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Hour (0 to 23) and minute fields with steppers; the wheel and the arrow keys step too. picked(hour, minute) on "OK"; cancelled() when closed any
// other way.
DialogCard {
    id: picker

    objectName: "timePicker"

    property int hour: 0
    property int minute: 0

    signal picked(int hour, int minute)
    signal cancelled()

    property bool _answered: false
    readonly property color _accent: Theme.chatViolet
    readonly property color _text: Theme.panelText

    function _two(n) { return n < 10 ? "0" + n : "" + n; }

    // As wide as the fields.
    width: implicitWidth
    padding: 16
    onAboutToShow: {
        _answered = false;
        hours.value = hour;
        minutes.value = minute;
    }
    onClosed: if (!_answered) cancelled()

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
            SpinBox {
                id: hours
                objectName: "hourSpinBox"
                from: 0
                to: 23
                wrap: true
                editable: true
                Accessible.name: "Hour"
                textFromValue: (value, locale) => picker._two(value)
                valueFromText: (text, locale) => parseInt(text, 10) || 0
                font.family: "Poppins"
                font.pixelSize: 20
                palette.text: picker._text
                palette.base: Theme.panelField
            }
            Label {
                text: ":"
                color: picker._text
                font.pixelSize: 22
            }
            SpinBox {
                id: minutes
                objectName: "minuteSpinBox"
                from: 0
                to: 59
                wrap: true
                editable: true
                Accessible.name: "Minute"
                textFromValue: (value, locale) => picker._two(value)
                valueFromText: (text, locale) => parseInt(text, 10) || 0
                font.family: "Poppins"
                font.pixelSize: 20
                palette.text: picker._text
                palette.base: Theme.panelField
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "cancelTime"
                text: "Cancel"
                flat: true
                palette.buttonText: picker._accent
                palette.windowText: picker._accent
                onClicked: picker.close()
            }
            Button {
                objectName: "okTime"
                text: "OK"
                flat: true
                palette.buttonText: picker._accent
                palette.windowText: picker._accent
                onClicked: {
                    picker._answered = true;
                    picker.close();
                    picker.picked(hours.value, minutes.value);
                }
            }
        }
    }
}
