import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Warns before a downloaded file that is not a document, picture, audio or video is shown in
// its folder instead of being opened (programs, scripts, packages and the like).
DialogCard {
    id: dialog

    // Run when the user chooses to see the file in its folder.
    signal showInFolderRequested(string path)

    property string path
    readonly property string title: qsTr("File not opened")

    function warn(filePath: string) {
        path = filePath;
        open();
    }

    radius: 16
    fill: Theme.fileDialogBackground

    contentItem: ColumnLayout {
        spacing: 14

        ContentIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "warning"
            color: Theme.fileWarning
            size: 40
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.inkOnDark
            font.bold: true
            font.pixelSize: 16
            text: dialog.title
        }
        Label {
            objectName: "unsafeFileText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.onDarkTextMuted
            font.pixelSize: 13
            text: qsTr("%1 can run programs on this computer, so it is not opened from the chat. "
                       + "Only open it if you trust the sender.").arg(
                      dialog.path.substring(dialog.path.lastIndexOf("/") + 1))
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button {
                Layout.fillWidth: true
                text: qsTr("Cancel")
                Accessible.name: text
                onClicked: dialog.close()
            }
            Button {
                objectName: "showInFolderButton"
                Layout.fillWidth: true
                text: qsTr("Show in folder")
                Accessible.name: text
                highlighted: true
                onClicked: {
                    dialog.close();
                    dialog.showInFolderRequested(dialog.path);
                }
            }
        }
    }
}
