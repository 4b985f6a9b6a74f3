import QtQuick
import QtQuick.Controls
import Korvantis

// The modal bottom sheet with the full privacy policy, "Accept & Continue" and "Cancel". It opens
// at 88 % of the window height and is dragged between 40 % and 97 %, by its top or through its
// list: a drag up grows the sheet before the list scrolls, a drag down scrolls the list back to
// its top before the sheet shrinks. A drag below 40 %, "Cancel" or a tap on the barrier closes
// it without a change. The owner opens it with open() and keeps the acceptance itself.
BottomSheet {
    id: sheet

    // "Accept & Continue" was pressed; emitted after the sheet has closed.
    signal accepted()

    // The sheet's share of the window height.
    readonly property real extent: _extent
    property real _extent: 0.88

    readonly property real minExtent: 0.40
    readonly property real maxExtent: 0.97
    readonly property real _hostHeight: parent ? parent.height : 0

    docked: true
    height: _hostHeight * _extent
    fill: Theme.signinDialog

    Overlay.modal: Rectangle {
        color: Theme.signinPolicyScrim
    }

    onAboutToShow: _extent = 0.88

    function _accept() {
        close();
        accepted();
    }

    // A drag of dy pixels (down is positive) on the list: the sheet takes it first going up,
    // the list first going down.
    function _dragListBy(dy: real) {
        if (_hostHeight <= 0)
            return;
        const maxContentY = Math.max(0, list.contentHeight - list.height);
        if (dy < 0) {
            const grow = Math.min(-dy, (maxExtent - _extent) * _hostHeight);
            _extent += grow / _hostHeight;
            list.contentY = Math.min(maxContentY, list.contentY - (dy + grow));
        } else {
            const back = Math.min(dy, list.contentY);
            list.contentY -= back;
            _extent = Math.max(0.05, _extent - (dy - back) / _hostHeight);
        }
    }

    // At the end of a drag: below the lowest stop closes, otherwise it stays within the stops.
    function _settle() {
        if (_extent < minExtent - 0.05)
            close();
        else
            _extent = Math.max(_extent, minExtent);
    }

    contentItem: Item {
        clip: true

        // The top of the sheet: the handle and the header; dragging it resizes the sheet.
        Column {
            id: header
            width: parent.width
            topPadding: 10
            Accessible.role: Accessible.Grip
            Accessible.name: "Resize the privacy policy sheet"
            spacing: 14

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Theme.outlineButtonBorder
            }

            Column {
                x: 24
                width: parent.width - 48
                spacing: 4

                Text {
                    text: PrivacyPolicy.title
                    color: Theme.textOnBackground
                    font.pixelSize: 22
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    text: PrivacyPolicy.lastUpdated
                    color: Theme.signinTextFaint
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Item { width: 1; height: 2 }

            DragHandler {
                id: resize
                target: null
                xAxis.enabled: false
                property real _startExtent: 0
                onActiveChanged: {
                    if (active)
                        _startExtent = sheet._extent;
                    else
                        sheet._settle();
                }
                onTranslationChanged: {
                    if (active && sheet._hostHeight > 0)
                        sheet._extent = Math.max(0.05, Math.min(sheet.maxExtent,
                            _startExtent - translation.y / sheet._hostHeight));
                }
            }
        }

        Flickable {
            id: list
            objectName: "policyList"
            anchors.top: header.bottom
            anchors.bottom: footer.top
            width: parent.width
            clip: true
            contentHeight: sections.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            // Drags go through the handler below, which shares them with the sheet; the wheel
            // and the scroll bar scroll the list alone.
            interactive: false
            ScrollBar.vertical: ScrollBar {}

            DragHandler {
                id: listDrag
                objectName: "policyListDrag"
                target: null
                xAxis.enabled: false
                property real _lastY: 0
                onActiveChanged: {
                    if (active) {
                        _lastY = 0;
                        return;
                    }
                    sheet._settle();
                    if (sheet.visible && sheet._extent >= sheet.maxExtent)
                        list.flick(0, centroid.velocity.y);
                }
                onTranslationChanged: {
                    if (!active)
                        return;
                    sheet._dragListBy(translation.y - _lastY);
                    _lastY = translation.y;
                }
            }

            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: event => {
                    const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y
                                                          : event.angleDelta.y / 120 * 48;
                    list.contentY = Math.max(0, Math.min(list.contentHeight - list.height,
                                                         list.contentY - step));
                }
            }

            PrivacyPolicySections {
                id: sections
                x: 24
                y: 8
                width: list.width - 48
                titleColor: Theme.textOnBackground
                bodyColor: Theme.signinPolicyBody
            }
        }

        Column {
            id: footer
            anchors.bottom: parent.bottom
            x: 24
            width: parent.width - 48
            topPadding: 12
            bottomPadding: 16
            spacing: 6

            FilledButton {
                objectName: "acceptButton"
                width: parent.width
                height: 52
                text: "Accept & Continue"
                fill: Theme.accent
                ink: Theme.accentLabel
                radius: 14
                fontSize: 16
                onClicked: sheet._accept()
            }

            TextButton {
                objectName: "cancelButton"
                width: parent.width
                height: 44
                text: "Cancel"
                ink: Theme.signinTextSecondary
                fontWeight: Font.Normal
                onClicked: sheet.close()
            }
        }
    }
}
