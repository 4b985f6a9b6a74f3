import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The sheet in which a member describes a community event. It writes nothing: "Create & Share
// Event" closes it and emits submitted({title, description, location, location_text, start_at,
// start_time}) once.
BottomSheet {
    id: sheet

    objectName: "eventCreationSheet"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services


    signal submitted(var event)

    readonly property color _accent: Theme.chatViolet
    readonly property color _text: Theme.panelText
    readonly property color _muted: Theme.pollTextMuted
    readonly property color _field: Theme.panelField

    // The date picker's day, kept while the time picker is open.
    property int _pickedDay: 0

    function _pickDateTime() {
        datePicker.selectedDay = eventState.selectedDay;
        datePicker.firstDay = eventState.firstSelectableDay;
        datePicker.lastDay = eventState.lastSelectableDay;
        datePicker.open();
    }

    function _submit() {
        const event = eventState.submit(titleField.text, descriptionField.text, placeField.text);
        if (!event.title)
            return;
        close();
        submitted(event);
    }

    // At most 95% of the window tall.
    docked: true
    fill: Theme.panelBackground
    heightFactor: 0.95
    bodyHeight: content.implicitHeight + 22
    Overlay.modal: Rectangle { color: Theme.scrimSheet }

    onAboutToShow: {
        eventState.reset();
        titleField.clear();
        descriptionField.clear();
        placeField.clear();
    }
    onClosed: {
        datePicker.close();
        timePicker.close();
    }

    EventCreationSheetState {
        id: eventState
        services: sheet.services
        onSnackRequested: text => snackBar.show(text)
    }

    // Over the window, outliving the sheet's close. The sheet's overlay, not the bar's own: the
    // bar starts inside the closed sheet, out of any window.
    SnackBar {
        id: snackBar
        objectName: "snackBar"
        parent: sheet.Overlay.overlay
    }

    DatePickerDialog {
        id: datePicker
        onPicked: day => {
            if (!sheet.opened)
                return;
            sheet._pickedDay = day;
            timePicker.hour = eventState.selectedHour;
            timePicker.minute = eventState.selectedMinute;
            timePicker.open();
        }
    }

    TimePickerDialog {
        id: timePicker
        onPicked: (hour, minute) => {
            if (sheet.opened)
                eventState.pick(sheet._pickedDay, hour, minute);
        }
    }

    ColumnLayout {
        id: content
        x: 20
        width: parent.width - 40
        spacing: 12

        RowLayout {
            spacing: 10
            Text {
                text: "▦"
                color: sheet._accent
                font.pixelSize: 20
            }
            Label {
                text: "Create Community Event"
                color: sheet._text
                font.family: "Poppins"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }
        InputField {
            id: titleField
            objectName: "titleField"
            Layout.fillWidth: true
            placeholderText: "Event Title (e.g. Weekly Meetup)"
            Accessible.name: "Event title"
            color: sheet._text
            placeholderTextColor: sheet._muted
            font.family: "Poppins"
            fill: sheet._field
        }
        InputArea {
            id: descriptionField
            objectName: "descriptionField"
            Layout.fillWidth: true
            Layout.maximumHeight: font.pixelSize * 2 * 1.6 + topPadding + bottomPadding
            placeholderText: "Description (optional)"
            Accessible.name: "Event description"
            wrapMode: TextEdit.Wrap
            color: sheet._text
            placeholderTextColor: sheet._muted
            font.family: "Poppins"
            fill: sheet._field
        }
        InputField {
            id: placeField
            objectName: "placeField"
            Layout.fillWidth: true
            placeholderText: "Location / Platform (e.g. Voice Room 1)"
            Accessible.name: "Location or platform"
            color: sheet._text
            placeholderTextColor: sheet._muted
            font.family: "Poppins"
            fill: sheet._field
        }
        Rectangle {
            objectName: "dateRow"
            Layout.fillWidth: true
            implicitHeight: 48
            radius: 12
            color: sheet._field
            Accessible.role: Accessible.Button
            activeFocusOnTab: true
            Accessible.name: eventState.dateRowText
            Accessible.onPressAction: sheet._pickDateTime()
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Text {
                    text: "◷"
                    color: sheet._accent
                    font.pixelSize: 16
                }
                Label {
                    objectName: "dateRowText"
                    Layout.fillWidth: true
                    text: eventState.dateRowText
                    color: sheet._text
                    font.family: "Poppins"
                    font.pixelSize: 14
                }
                Text {
                    text: "✎"
                    color: sheet._muted
                    font.pixelSize: 16
                }
            }
            TapHandler {
                onTapped: sheet._pickDateTime()
            }
        }
        FilledButton {
            objectName: "submitEventButton"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.preferredHeight: 50
            text: "Create & Share Event"
            fill: sheet._accent
            radius: 14
            font.family: "Poppins"
            font.weight: Font.DemiBold
            // A label of its own in the stock font size: in a button's text "&" marks a
            // shortcut key.
            contentItem: Text {
                text: parent.text
                font: parent.font
                color: Theme.inkOnDark
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: sheet._submit()
        }
    }
}
