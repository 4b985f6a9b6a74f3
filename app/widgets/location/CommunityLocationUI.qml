pragma Singleton
import QtQuick
import QtQuick.Controls
import Korvantis

// The chat's two ways into the location views. Both return at once.
QtObject {
    id: ui

    // Opens the location sheet over the window of `context`; onSubmit(place) runs at most once,
    // after the sheet has closed, and never when the sheet is dismissed.
    function showLocationCreationDrawer(context, onSubmit) {
        const sheet = _sheet.createObject(_host(context));
        sheet.submitted.connect(place => onSubmit(place));
        sheet.closed.connect(() => sheet.destroy());
        sheet.open();
        return sheet;
    }

    // Shows the full-screen map of one place, fading in over 260 ms.
    function showLocationViewer(context, address, title, latitude, longitude) {
        const location = {
            "title": title,
            "name": title,
            "address": address,
            "latitude": latitude,
            "longitude": longitude
        };
        const page = _page.createObject(_host(context), { "location": location });
        page.closed.connect(() => page.destroy());
        page.open();
        return page;
    }

    function _host(context) {
        return context && context.Window.window ? context.Window.window.contentItem : context;
    }

    readonly property Component _sheet: Component {
        LocationSheet {}
    }

    readonly property Component _page: Component {
        Popup {
            id: page
            required property var location
            x: 0
            y: 0
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            padding: 0
            modal: true
            closePolicy: Popup.CloseOnEscape
            enter: Transition {
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 260
                    easing.type: Easing.OutCubic
                }
            }
            contentItem: LocationMapViewer {
                location: page.location
                onCloseRequested: page.close()
            }
        }
    }
}
