import QtQuick
import QtQuick.Layouts
import Korvantis

// A community event: its title, description, place and start time.
Rectangle {
    id: root

    property bool isLight: true
    required property var row
    required property bool mine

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
    readonly property string _title: {
        const title = String(row.message_text || _meta.title || "").trim();
        return title !== "" ? title : "Community Event";
    }
    readonly property date _start: new Date(String(_meta.start_at || ""))

    implicitWidth: 270
    implicitHeight: column.implicitHeight + 24
    radius: 16
    color: isLight ? (mine ? "#eef0ff" : "white") : (mine ? "#2a2f57" : "#1a1d24")
    border.width: isLight ? 1 : 0
    border.color: "#e5e7eb"
    Accessible.role: Accessible.StaticText
    Accessible.name: "Event: " + _title

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4
        Text {
            text: "\u{1f4c5}  EVENT"
            font.pixelSize: 11
            font.bold: true
            color: "#4e5cff"
        }
        Text {
            Layout.fillWidth: true
            text: root._title
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: root.isLight ? "#111318" : "white"
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: String(root._meta.description || "").trim()
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: root.isLight ? "#374151" : "#d1d5db"
        }
        Text {
            visible: !isNaN(root._start.getTime())
            text: isNaN(root._start.getTime()) ? "" : Qt.formatDateTime(root._start, "ddd d MMM, HH:mm")
            font.pixelSize: 12
            color: "#8a8f98"
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: String(root._meta.location_text || "").trim()
            elide: Text.ElideRight
            font.pixelSize: 12
            color: "#8a8f98"
        }
    }
}
