import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Pdf
import Korvantis

// A drop's file shown full screen from its local copy, by extension: PDF pages, a zoomable
// picture, text and source, Markdown, the text of a DOCX document, a ZIP entry list; notices for
// video and audio; every other type offers to open the file in another application.
Rectangle {
    id: screen

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property string filePath
    property string fileName

    signal closeRequested()

    readonly property FileViewerState viewerState: fileState

    color: Theme.shade

    FileViewerState {
        id: fileState
        services: screen.services
        filePath: screen.filePath
        fileName: screen.fileName
    }

    // Reading starts once the page is laid out, like the first frame of the page.
    Component.onCompleted: Qt.callLater(fileState.reload)

    function close() {
        closeRequested();
        if (StackView.view)
            Routes.back(StackView.view);
    }

    function openExternally(fromPdfPanel) {
        const outcome = fileState.openExternally();
        if (outcome === "opened")
            return;
        if (outcome === "notAllowed")
            snackBar.show(qsTr("This file type is not opened from the app."), "", "", 4000);
        else if (fromPdfPanel)
            snackBar.show(qsTr("External open failed: %1").arg(screen.fileName), "", "", 4000);
        else
            snackBar.show(qsTr("Unable to open file externally"), "", "", 4000);
    }

    Rectangle {
        id: topBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: Theme.shade

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 16
            spacing: 8

            IconButton {
                objectName: "fileViewerBack"
                Accessible.name: qsTr("Back")
                padding: 6
                fill: hovered ? Theme.onDarkHover : "transparent"
                contentItem: Label {
                    text: "\u2190"
                    color: Theme.inkOnDark
                    font.pixelSize: 22
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: screen.close()
            }
            Label {
                objectName: "fileViewerTitle"
                Layout.fillWidth: true
                text: screen.fileName
                color: Theme.inkOnDark
                font.family: "Poppins"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // Only the start of a large file is read; the page says so.
    Label {
        id: partial
        objectName: "fileViewerPartial"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom }
        visible: !fileState.loading && fileState.notice !== ""
        height: visible ? implicitHeight : 0
        padding: 10
        leftPadding: 16
        text: fileState.notice
        color: Theme.onDarkTextMuted
        font.pixelSize: 13
        background: Rectangle { color: Theme.onDarkHairline }
    }

    Loader {
        id: body
        objectName: "fileViewerBody"
        anchors { left: parent.left; right: parent.right; top: partial.bottom; bottom: parent.bottom }
        sourceComponent: {
            if (fileState.loading)
                return progress;
            switch (fileState.bodyKind) {
            case "pdf": return pdfBody;
            case "image": return imageBody;
            case "video": return notice;
            case "audio": return notice;
            case "text":
            case "docx": return fileState.error !== "" ? failure : textBody;
            case "zip": return fileState.error !== "" ? failure : zipBody;
            case "markdown": return fileState.error !== "" ? failure : markdownBody;
            default: return externalOpen;
            }
        }
    }

    Component {
        id: progress
        Item {
            BusyIndicator {
                objectName: "fileViewerProgress"
                anchors.centerIn: parent
                running: true
                palette.dark: Theme.inkOnDark
            }
        }
    }

    Component {
        id: failure
        Item {
            Label {
                objectName: "fileViewerError"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: fileState.error
                color: Theme.inkOnDark
            }
        }
    }

    Component {
        id: notice
        Item {
            Label {
                objectName: "fileViewerNotice"
                anchors.centerIn: parent
                text: fileState.bodyKind === "video"
                      ? qsTr("Video player integration can be enabled next.")
                      : qsTr("Audio player integration can be enabled next.")
                color: Theme.inkOnDark
            }
        }
    }

    Component {
        id: textBody
        ScrollView {
            objectName: "fileViewerText"
            contentWidth: availableWidth
            TextEdit {
                width: parent.width
                padding: 16
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: fileState.text
                color: Theme.inkOnDark
                selectionColor: Theme.fileTextSelection
                font.pixelSize: 14
                Accessible.name: screen.fileName
            }
        }
    }

    Component {
        id: markdownBody
        ScrollView {
            objectName: "fileViewerMarkdown"
            contentWidth: availableWidth
            Text {
                width: parent.width
                padding: 16
                wrapMode: Text.Wrap
                textFormat: Text.MarkdownText
                text: fileState.text
                color: Theme.inkOnDark
                linkColor: Theme.fileLink
                font.pixelSize: 15
                lineHeight: 1.5
                Accessible.name: screen.fileName
            }
        }
    }

    Component {
        id: zipBody
        ListView {
            objectName: "fileViewerEntries"
            clip: true
            spacing: 8
            topMargin: 16
            bottomMargin: 16
            model: fileState.entries
            delegate: Rectangle {
                id: entryRow
                required property string display
                x: 16
                width: ListView.view.width - 32
                height: entryName.implicitHeight + 24
                radius: 12
                color: Theme.onDarkHairline
                Label {
                    id: entryName
                    anchors { fill: parent; margins: 12 }
                    text: entryRow.display
                    color: Theme.inkOnDark
                    wrapMode: Text.WrapAnywhere
                }
            }
        }
    }

    Component {
        id: imageBody
        Item {
            clip: true
            Image {
                id: picture
                objectName: "fileViewerImage"
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                source: fileState.fileUrl
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                Accessible.name: screen.fileName

                PinchHandler {
                    minimumScale: 1.0
                    maximumScale: 4.0
                    minimumRotation: 0
                    maximumRotation: 0
                }
                DragHandler {
                    enabled: picture.scale > 1.0
                }
                WheelHandler {
                    acceptedModifiers: Qt.NoModifier
                    onWheel: event => picture.scale = Math.max(1.0, Math.min(4.0,
                        picture.scale * (event.angleDelta.y > 0 ? 1.1 : 1 / 1.1)))
                }
            }
            IconButton {
                objectName: "fileViewerReply"
                anchors { right: parent.right; bottom: parent.bottom; rightMargin: 12; bottomMargin: 18 }
                width: 38
                height: 38
                padding: 6
                Accessible.name: qsTr("Reply")
                contentItem: ContentIcon { name: "reply"; color: Theme.inkOnDark; size: 30 }
                onClicked: snackBar.show(qsTr("Reply composer is unavailable in the file viewer."),
                                         "", "", 4000)
            }
        }
    }

    Component {
        id: pdfBody
        Item {
            PdfDocument {
                id: document
                source: fileState.fileUrl
                onStatusChanged: {
                    if (document.status === PdfDocument.Error)
                        console.warn("PDF controller init failed:", error, "for", fileState.filePath);
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: document.status === PdfDocument.Loading || document.status === PdfDocument.Null
                visible: running
                palette.dark: Theme.inkOnDark
            }
            PdfMultiPageView {
                objectName: "fileViewerPdf"
                anchors.fill: parent
                visible: document.status === PdfDocument.Ready
                document: document
            }
            ColumnLayout {
                objectName: "fileViewerPdfFailed"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 420)
                visible: document.status === PdfDocument.Error
                spacing: 0
                ContentIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "pdf"
                    color: Theme.onDarkBorder
                    size: 72
                }
                Item { implicitHeight: 16 }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("PDF preview failed")
                    color: Theme.inkOnDark
                    font.family: "Space Grotesk"
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                }
                Item { implicitHeight: 8 }
                // A short reason only; the details go to the log.
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Rendering error: %1").arg(qsTr("the file is not a readable PDF"))
                    color: Theme.onDarkTextMuted
                    font.pixelSize: 12
                }
                Item { implicitHeight: 12 }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 12
                    Button {
                        objectName: "pdfOpenExternally"
                        text: qsTr("Open externally")
                        Accessible.name: text
                        onClicked: screen.openExternally(true)
                    }
                    FilledButton {
                        objectName: "pdfBack"
                        text: qsTr("Back")
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        padding: 6
                        leftPadding: 8
                        rightPadding: 8
                        radius: 16
                        fill: "transparent"
                        outline: Theme.onDarkBorder
                        ink: Theme.inkOnDark
                        fontWeight: Font.Normal
                        fontSize: 16
                        onClicked: screen.close()
                    }
                }
            }
        }
    }

    Component {
        id: externalOpen
        Item {
            ColumnLayout {
                objectName: "fileViewerExternal"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 460)
                spacing: 0
                ContentIcon {
                    objectName: "fileViewerExternalIcon"
                    Layout.alignment: Qt.AlignHCenter
                    name: fileState.iconName
                    color: Theme.inkOnDark
                    size: 64
                }
                Item { implicitHeight: 24 }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Open file")
                    color: Theme.inkOnDark
                    font.family: "Space Grotesk"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Item { implicitHeight: 12 }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("This file type is not rendered in-app yet. You can still open it in another app or try the system picker.")
                    color: Theme.onDarkTextMuted
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    lineHeight: 1.5
                }
                Item { implicitHeight: 24 }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 12
                    FilledButton {
                        objectName: "externalOpenButton"
                        text: qsTr("Open externally")
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        leftPadding: 24
                        rightPadding: 24
                        topPadding: 16
                        bottomPadding: 16
                        radius: 16
                        fill: Theme.inkOnDark
                        ink: Theme.shade
                        fontWeight: Font.Normal
                        fontSize: 16
                        onClicked: screen.openExternally(false)
                    }
                    FilledButton {
                        objectName: "externalBackButton"
                        text: qsTr("Back")
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        leftPadding: 20
                        rightPadding: 20
                        topPadding: 16
                        bottomPadding: 16
                        radius: 16
                        fill: "transparent"
                        outline: Theme.onDarkBorder
                        ink: Theme.inkOnDark
                        fontWeight: Font.Normal
                        fontSize: 16
                        onClicked: screen.close()
                    }
                }
            }
        }
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
        closePolicy: Popup.CloseOnEscape
        dismissible: true
        objectName: "fileViewerSnackBar"
    }
}
