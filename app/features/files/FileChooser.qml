import QtQuick
import QtQuick.Dialogs
import Korvantis

// The program's file dialog: it opens in the folder of the last file chosen, or in the user's
// folder for `startIn` ("pictures", "documents" or "music"), and remembers where a choice was
// made. Its colours come from the window's palette; FileChooserLook mends the parts of the
// drawn dialog that do not follow it.
FileDialog {
    id: chooser

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string startIn: "documents"

    currentFolder: folders.folder
    onAccepted: folders.remember(chooser.selectedFile)

    // Each opening starts where the last choice was made, not where this dialog was left.
    onVisibleChanged: {
        if (visible) {
            currentFolder = folders.folder;
            look.apply(chooser);
        }
    }

    readonly property FileChooserLook _look: FileChooserLook {
        id: look
    }

    readonly property FileChooserFolder _folders: FileChooserFolder {
        id: folders
        services: chooser.services
        kind: chooser.startIn
    }
}
