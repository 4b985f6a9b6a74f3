import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A month grid to pick one day between firstDay and lastDay. Days are yyyymmdd numbers.
// picked(day) on "OK"; cancelled() when closed any other way.
DialogCard {
    id: picker

    objectName: "datePicker"

    // Today until set.
    property int selectedDay: {
        const today = new Date();
        return today.getFullYear() * 10000 + (today.getMonth() + 1) * 100 + today.getDate();
    }
    property int firstDay: 0
    property int lastDay: 99991231

    signal picked(int day)
    signal cancelled()

    property int _shownYear: Math.floor(selectedDay / 10000)
    property int _shownMonth: Math.floor(selectedDay / 100) % 100 - 1 // 0-based, as MonthGrid
    property int _chosen: selectedDay
    property bool _answered: false

    readonly property color _accent: Theme.chatViolet
    readonly property color _text: Theme.panelText
    readonly property var _monthNames: ["January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December"]

    function _key(year, month0, day) { return year * 10000 + (month0 + 1) * 100 + day; }
    function _monthKey(year, month0) { return year * 100 + month0 + 1; }
    function _step(delta) {
        let m = _shownMonth + delta;
        let y = _shownYear;
        if (m < 0) { m = 11; y -= 1; }
        if (m > 11) { m = 0; y += 1; }
        _shownMonth = m;
        _shownYear = y;
    }

    // As wide as the month grid.
    width: implicitWidth
    padding: 16
    onAboutToShow: {
        _answered = false;
        _chosen = selectedDay;
        _shownYear = Math.floor(selectedDay / 10000);
        _shownMonth = Math.floor(selectedDay / 100) % 100 - 1;
    }
    onClosed: if (!_answered) cancelled()

    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "previousMonth"
                text: "‹"
                Accessible.name: "Previous month"
                enabled: picker._monthKey(picker._shownYear, picker._shownMonth)
                         > Math.floor(picker.firstDay / 100)
                palette.buttonText: picker._text
                onClicked: picker._step(-1)
            }
            Label {
                objectName: "monthTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: picker._monthNames[picker._shownMonth] + " " + picker._shownYear
                color: picker._text
                font.family: "Poppins"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "nextMonth"
                text: "›"
                Accessible.name: "Next month"
                enabled: picker._monthKey(picker._shownYear, picker._shownMonth)
                         < Math.floor(picker.lastDay / 100)
                palette.buttonText: picker._text
                onClicked: picker._step(1)
            }
        }

        DayOfWeekRow {
            Layout.fillWidth: true
            locale: grid.locale
            delegate: Label {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                color: picker._text
                opacity: 0.6
                font.family: "Poppins"
                font.pixelSize: 12
            }
        }

        MonthGrid {
            id: grid
            objectName: "monthGrid"
            Layout.fillWidth: true
            Layout.preferredWidth: 7 * 40
            year: picker._shownYear
            month: picker._shownMonth
            delegate: Item {
                id: cell
                required property int day
                required property int month
                required property int year
                readonly property int key: picker._key(year, month, day)
                readonly property bool inMonth: month === grid.month
                readonly property bool selectable: inMonth && key >= picker.firstDay
                                                   && key <= picker.lastDay
                implicitWidth: 40
                implicitHeight: 36
                Accessible.role: Accessible.Button
                activeFocusOnTab: true
                Accessible.name: day + " " + picker._monthNames[month] + " " + year
                Accessible.onPressAction: if (selectable) picker._chosen = key
                Rectangle {
                    anchors.centerIn: parent
                    width: 34; height: 34; radius: 17
                    color: cell.key === picker._chosen && cell.inMonth ? picker._accent
                                                                          : "transparent"
                }
                TapHandler {
                    onTapped: if (cell.selectable) picker._chosen = cell.key
                }
                Text {
                    anchors.centerIn: parent
                    text: cell.inMonth ? cell.day : ""
                    color: cell.key === picker._chosen ? Theme.inkOnDark : picker._text
                    opacity: cell.selectable ? 1 : 0.3
                    font.family: "Poppins"
                    font.pixelSize: 14
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "cancelDate"
                text: "Cancel"
                flat: true
                palette.buttonText: picker._accent
                palette.windowText: picker._accent
                onClicked: picker.close()
            }
            Button {
                objectName: "okDate"
                text: "OK"
                flat: true
                palette.buttonText: picker._accent
                palette.windowText: picker._accent
                onClicked: {
                    picker._answered = true;
                    picker.close();
                    picker.picked(picker._chosen);
                }
            }
        }
    }
}
