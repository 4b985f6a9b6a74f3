pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// What a view shows of its drop downloads: the snack bars when a file is saved (with "Open") or
// fails, and, where the desktop has no notification server, one progress row per file.
ColumnLayout {
    id: rows

    property MomentDownloadService service
    // A download of this view is still running (its row shows progress).
    readonly property bool running: service !== null && service.downloading

    spacing: 8

    function open(path: string) {
        if (!service || path === "")
            return;
        if (service.openFile(path) === "notAllowed")
            unsafeDialog.warn(path);
    }

    Repeater {
        model: rows.service ? rows.service.progressRows : null

        delegate: Rectangle {
            id: row
            required property int rowId
            required property string title
            required property string body
            required property bool inProgress
            required property int progress
            required property string openTarget
            objectName: "downloadRow"
            Layout.fillWidth: true
            implicitHeight: rowContent.implicitHeight + 20
            radius: 12
            color: Theme.fileDialogBackground

            ColumnLayout {
                id: rowContent
                anchors { fill: parent; margins: 10 }
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: row.title
                        color: Theme.inkOnDark
                        font.weight: Font.DemiBold
                        elide: Text.ElideMiddle
                    }
                    Button {
                        objectName: "downloadRowOpen"
                        visible: row.openTarget !== ""
                        flat: true
                        text: qsTr("Open")
                        Accessible.name: qsTr("Open %1").arg(row.title)
                        palette.buttonText: Theme.snackAction
                        onClicked: rows.open(row.openTarget)
                    }
                    IconButton {
                        objectName: "downloadRowDismiss"
                        visible: !row.inProgress
                        // As small as its glyph: the row keeps its height.
                        padding: 6
                        size: 0
                        Accessible.name: qsTr("Dismiss")
                        contentItem: Text {
                            text: "\u2715"
                            color: Theme.inkOnDark
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: rows.service.dismissRow(row.rowId)
                    }
                }
                Label {
                    objectName: "downloadRowStatus"
                    Layout.fillWidth: true
                    text: row.body
                    color: Theme.onDarkTextMuted
                    elide: Text.ElideMiddle
                }
                ProgressBar {
                    Layout.fillWidth: true
                    visible: row.inProgress
                    from: 0
                    to: 100
                    value: row.progress
                    Accessible.name: qsTr("Download progress")
                }
            }
        }
    }

    Connections {
        target: rows.service
        // With "Open" the snack bar stays until it is used or dismissed.
        function onSaved(message, openTarget) {
            snackBar.show(message, openTarget !== "" ? qsTr("Open") : "", openTarget, 4000);
        }
        function onFailed(message) {
            snackBar.showError(message, 4000);
        }
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
        closePolicy: Popup.CloseOnEscape
        dismissible: true
        objectName: "downloadSnackBar"
        onActionTriggered: value => rows.open(value)
    }

    UnsafeFileDialog {
        id: unsafeDialog
        onShowInFolderRequested: path => rows.service.showInFolder(path)
    }
}
