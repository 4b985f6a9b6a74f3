import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The card of one document attachment: a tile naming the file's kind, the name, size and kind,
// and OPEN (INSTALL for Android packages) and SAVE, which download into the downloads folder.
Rectangle {
    id: card

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The message row (an empty map when there is none).
    required property var message
    // Null when not given (the row decides).
    property var isMine: null
    property string url
    property string filename

    // The card's state (tests read it).
    readonly property FileMessageState fileState: file

    implicitWidth: 270
    implicitHeight: column.implicitHeight
    radius: 16
    color: file.mine ? Theme.audioCardMineDark : Theme.audioCardTheirsDark
    border.width: 1
    border.color: file.mine ? Theme.fileCardMineBorder : Theme.onDarkHover

    FileMessageState {
        id: file
        services: card.services
        message: card.message || ({})
        isMine: card.isMine
        url: card.url
        filename: card.filename
        onSnackRequested: (text, actionLabel, actionPath, durationMs) =>
                          snackBar.show(text, actionLabel, actionPath, durationMs)
        onNoAppDialogRequested: extension => noAppDialog.showFor(extension)
        onUnsafeFileWarningRequested: path => unsafeDialog.warn(path)
    }

    component KindTile: Rectangle {
        property real tileSize: 52
        width: tileSize
        height: tileSize
        radius: tileSize * 0.25
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: file.gradientStart }
            GradientStop { position: 1; color: file.gradientEnd }
        }
        ContentIcon {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -parent.tileSize * 0.08
            name: file.typeIcon
            size: parent.tileSize * 0.5
        }
    }

    component Action: AbstractButton {
        id: action
        property string iconName
        property bool busy
        property color tint: Theme.inkOnDark
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        enabled: !busy
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 6
                visible: !action.busy
                ContentIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: action.iconName
                    color: action.tint
                    size: 18
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: action.text
                    color: action.tint
                    font.bold: true
                    font.pixelSize: 13
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: action.busy
                running: visible
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12

            KindTile {
                Label {
                    objectName: "fileKindBadge"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 3
                    leftPadding: 4
                    rightPadding: 4
                    text: file.typeLabel
                    color: Theme.inkOnDark
                    font.bold: true
                    font.pixelSize: 9
                    background: Rectangle {
                        radius: 4
                        color: Theme.fileIconShade
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "fileName"
                    Layout.fillWidth: true
                    text: file.fileName
                    color: Theme.inkOnDark
                    font.bold: true
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "fileMeta"
                    Layout.fillWidth: true
                    text: file.metaLine
                    color: Theme.onDarkTextSecondary
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.onDarkFill
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            Action {
                objectName: "fileOpenButton"
                text: file.installable ? qsTr("INSTALL") : qsTr("OPEN")
                Accessible.name: text
                iconName: file.installable ? "install" : "open"
                tint: Theme.fileActionBlue
                busy: file.opening
                onClicked: file.open()
            }
            Rectangle {
                Layout.preferredWidth: 1
                Layout.preferredHeight: 28
                color: Theme.onDarkFill
            }
            Action {
                objectName: "fileSaveButton"
                text: qsTr("SAVE")
                Accessible.name: text
                iconName: "download"
                busy: file.saving
                onClicked: file.save()
            }
        }
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
        closePolicy: Popup.CloseOnEscape
        dismissible: true
        onActionTriggered: path => file.openSaved(path)
    }

    UnsafeFileDialog {
        id: unsafeDialog
        onShowInFolderRequested: path => file.showInFolder(path)
    }

    DialogCard {
        id: noAppDialog
        objectName: "noAppDialog"

        property string extension

        function showFor(ext: string) {
            extension = ext;
            open();
        }

        maxWidth: 340
        fill: Theme.audioCardTheirsDark

        contentItem: ColumnLayout {
            spacing: 14
            KindTile {
                Layout.alignment: Qt.AlignHCenter
                tileSize: 64
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("No Supported App Found")
                color: Theme.inkOnDark
                font.bold: true
                font.pixelSize: 17
            }
            Label {
                objectName: "noAppText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Your device doesn't have an app that can open ." + noAppDialog.extension
                      + " files."
                color: Theme.onDarkTextMuted
                font.pixelSize: 13
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: tip.implicitHeight + 20
                radius: 12
                color: Theme.fileCardRow
                RowLayout {
                    id: tip
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    ContentIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "lightbulb"
                        color: Theme.chatYellow
                        size: 18
                    }
                    Label {
                        objectName: "noAppTip"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "Try installing:\n" + file.suggestedApp(
                                  noAppDialog.extension)
                        color: Theme.onDarkTextLabel
                        font.pixelSize: 12
                    }
                }
            }
            Button {
                Layout.fillWidth: true
                text: qsTr("Close")
                Accessible.name: text
                highlighted: true
                onClicked: noAppDialog.close()
            }
        }
    }
}
