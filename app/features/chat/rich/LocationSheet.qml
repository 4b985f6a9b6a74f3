import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The sheet in which a member names a place, may add an address and may capture the current
// position. "Share Location" closes it and emits submitted(place) once, with title, name,
// placeName, place_name, address, latitude and longitude (null without a captured position).
EdgeDrawer {
    id: sheet

    objectName: "locationSheet"

    // The position service; tests and hosts with one may set another state.
    property LocationSheetState state: LocationSheetState {}

    // Called with the place after submitted(place), when set.
    property var submitCallback: null

    signal submitted(var place)

    property bool _done: false
    readonly property color _main: Theme.text
    readonly property color _panel: Theme.panelBackground

    function _submit() {
        if (_done)
            return;
        const place = state.submit(nameField.text, addressField.text);
        if (!place.title)
            return;
        _done = true;
        close();
        submitted(place);
        if (typeof submitCallback === "function")
            submitCallback(place);
    }

    // As tall as the form, whatever the window's height.
    heightFactor: 1
    bodyHeight: content.implicitHeight + 40
    fill: sheet._panel
    Overlay.modal: Rectangle { color: Theme.scrimLight }

    Connections {
        target: sheet.state
        function onSnackBar(message) { snackBar.show(message) }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 40
            height: 4
            radius: 2
            color: sheet._main
            opacity: 0.3
            Accessible.ignored: true
        }

        RowLayout {
            spacing: 10
            MapGlyph {
                name: "pin"
                size: 26
                color: Theme.markRed
            }
            Label {
                text: "Share Location"
                font.pixelSize: 20
                font.bold: true
                color: sheet._main
            }
        }

        TextField {
            id: nameField
            objectName: "locationNameField"
            Layout.fillWidth: true
            placeholderText: "Location Name (e.g. Central Park)"
            Accessible.name: placeholderText
            color: sheet._main
            onAccepted: addressField.forceActiveFocus()
        }

        TextField {
            id: addressField
            objectName: "locationAddressField"
            Layout.fillWidth: true
            placeholderText: "Address or Details (optional)"
            Accessible.name: placeholderText
            color: sheet._main
            onAccepted: sheet._submit()
        }

        FilledButton {
            id: gpsButton
            objectName: "gpsButton"
            Layout.fillWidth: true
            // As tall as its line.
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            radius: 12
            fill: "transparent"
            outline: Theme.withAlpha(sheet._main, 0.4)
            text: sheet.state.captured ? "Location Captured ✓" : "Use Current GPS Location"
            Accessible.name: text
            onClicked: {
                if (!sheet.state.locating)
                    sheet.state.captureLocation();
            }
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: true }
                Item {
                    implicitWidth: 20
                    implicitHeight: 20
                    BusyIndicator {
                        anchors.fill: parent
                        visible: sheet.state.locating
                        running: visible
                    }
                    MapGlyph {
                        anchors.centerIn: parent
                        visible: !sheet.state.locating
                        name: "myLocation"
                        size: 20
                        color: sheet._main
                    }
                }
                Label {
                    text: gpsButton.text
                    color: sheet._main
                    font.pixelSize: 15
                }
                Item { Layout.fillWidth: true }
            }
        }

        FilledButton {
            id: shareButton
            objectName: "shareLocationButton"
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: 50
            radius: 14
            fill: sheet._main
            text: "Share Location"
            Accessible.name: text
            onClicked: sheet._submit()
            contentItem: Label {
                text: shareButton.text
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textInverse
                font.pixelSize: 16
                font.bold: true
            }
        }
    }

    SnackBar {
        id: snackBar
        objectName: "locationSnackBar"
    }
}
