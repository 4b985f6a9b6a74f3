import QtQuick
import QtQuick.Layouts
import Korvantis

// A shared place: a pin, the place's name and address, and its coordinates. A tap asks for the
// full-screen map.
Rectangle {
    id: root

    property bool isLight: true
    required property var row

    readonly property var _meta: {
        const meta = row.attachment_metadata;
        if (meta && typeof meta === "object")
            return meta;
        try {
            return typeof meta === "string" ? JSON.parse(meta) : ({});
        } catch (e) {
            return ({});
        }
    }
    readonly property var _latitude: typeof _meta.latitude === "number" ? _meta.latitude : null
    readonly property var _longitude: typeof _meta.longitude === "number" ? _meta.longitude : null
    readonly property string _name: String(_meta.placeName || _meta.place_name || "")
    readonly property string _address: String(_meta.address || "")

    signal locationRequested(var location)

    implicitWidth: 260
    implicitHeight: column.implicitHeight + 20
    radius: 16
    color: isLight ? "white" : "#1a1d24"
    border.width: isLight ? 1 : 0
    border.color: "#e5e7eb"
    Accessible.role: Accessible.Button
    Accessible.name: "Location: " + (_name !== "" ? _name : _address)

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 4
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 110
            radius: 10
            color: root.isLight ? "#e0ecf7" : "#12202e"
            MapGlyph {
                anchors.centerIn: parent
                name: "pin"
                size: 36
                color: "#ef4444"
            }
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: root._name
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: root.isLight ? "#111318" : "white"
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: root._address
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: "#8a8f98"
        }
        Text {
            visible: root._latitude !== null && root._longitude !== null
            text: root._latitude !== null && root._longitude !== null
                  ? root._latitude.toFixed(5) + ", " + root._longitude.toFixed(5) : ""
            font.pixelSize: 11
            color: "#8a8f98"
        }
    }

    TapHandler {
        enabled: root._latitude !== null && root._longitude !== null
        onTapped: root.locationRequested({ title: root._name, address: root._address,
                                           latitude: root._latitude, longitude: root._longitude })
    }
}
