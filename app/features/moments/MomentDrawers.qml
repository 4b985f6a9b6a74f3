import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The viewer's reading surfaces: the caption sheet, the full-text dialog, the story reader and
// the link sheet, which asks before a shared link is opened. Each takes the keyboard while open,
// so that Escape closes it and leaves the viewer under it.
Item {
    id: root

    required property MomentWatchController controller

    signal snackRequested(string text)
    // A sheet or dialog closed: the keyboard goes back to the viewer.
    signal dismissed()

    function showCaption(text) {
        if (text.trim() === "")
            return;
        caption.text = text.trim();
        caption.open();
    }
    function showFullText(family, text) {
        reader.mode = "text";
        reader.family = family;
        reader.title = "Full Text";
        reader.body = text;
        reader.open();
    }
    function showStory(body, family, title) {
        reader.mode = "story";
        reader.family = family;
        reader.title = title !== "" ? title : "Story";
        reader.body = body;
        reader.open();
    }
    function showLink(link) {
        const data = link || {};
        linkSheet.url = String(data.url || "").trim();
        linkSheet.title = String(data.title || linkSheet.url);
        linkSheet.description = String(data.description || "");
        linkSheet.image = String(data.image || "");
        linkSheet.open();
    }

    // Puts text on the clipboard.
    TextEdit {
        id: clipboard
        visible: false
        function copy(text) {
            clipboard.text = text;
            clipboard.selectAll();
            clipboard.copy();
        }
    }

    // A modal card like the kit's dialog, but across the window's foot.
    DialogCard {
        id: caption
        objectName: "momentCaptionDrawer"
        property string text
        width: parent ? parent.width : 360
        y: parent ? parent.height - height : 0
        onClosed: root.dismissed()
        padding: 0
        radius: 24
        fill: Theme.momentCaptionSheet
        contentItem: ColumnLayout {
            spacing: 0
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 18
                width: 42
                height: 4
                radius: 2
                color: Theme.onDarkBorder
            }
            Text {
                Layout.topMargin: 18
                Layout.leftMargin: 18
                text: "Caption"
                color: Theme.inkOnDark
                font.family: "Poppins"
                font.pixelSize: 16
                font.weight: Font.ExtraBold
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.margins: 18
                Layout.topMargin: 16
                Layout.bottomMargin: 24
                implicitHeight: captionText.implicitHeight + 32
                radius: 18
                color: Theme.momentDrawerHandle
                border.color: Theme.onDarkHover
                Text {
                    id: captionText
                    anchors.fill: parent
                    anchors.margins: 16
                    text: caption.text
                    wrapMode: Text.Wrap
                    lineHeight: 1.5
                    color: Theme.inkOnDark
                    font.family: "Poppins"
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
            }
        }
    }

    OverlayPage {
        id: reader
        objectName: "momentReader"
        property string mode: "text"
        property string family
        property string title
        property string body
        onClosed: root.dismissed()
        fill: Theme.nearBlack
        contentItem: ColumnLayout {
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 56
                color: Theme.momentDrawerField
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 8
                    IconButton {
                        objectName: "momentReaderClose"
                        padding: 6
                        size: 36
                        Accessible.name: "Close the reader"
                        ToolTip.text: "Close"
                        ToolTip.visible: hovered
                        contentItem: MomentIcon { name: "close" }
                        onClicked: reader.close()
                    }
                    Text {
                        Layout.fillWidth: true
                        text: reader.title
                        elide: Text.ElideRight
                        color: Theme.inkOnDark
                        font.pixelSize: 17
                        font.weight: Font.Bold
                    }
                    IconButton {
                        objectName: "momentReaderCopy"
                        padding: 6
                        size: 36
                        readonly property string label: reader.mode === "story" ? "Copy Story"
                                                                                 : "Copy Text"
                        Accessible.name: label
                        ToolTip.text: label
                        ToolTip.visible: hovered
                        contentItem: MomentIcon { name: "copy"; color: Theme.onDarkTextMuted }
                        onClicked: {
                            clipboard.copy(reader.body);
                            root.snackRequested(reader.mode === "story" ? "Story copied to clipboard!"
                                                                        : "Text copied to clipboard!");
                        }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.onDarkFill
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea {
                    objectName: "momentReaderBody"
                    readOnly: true
                    selectByMouse: true
                    padding: 20
                    wrapMode: TextEdit.Wrap
                    text: reader.mode === "story" && reader.body === "" ? "This story is empty."
                                                                        : reader.body
                    color: Theme.onDarkTextStrong
                    font.pixelSize: 16
                    font.family: reader.family !== "" ? reader.family : Qt.application.font.family
                    background: null
                }
            }
            Rectangle {
                visible: reader.mode === "text"
                Layout.fillWidth: true
                implicitHeight: 48
                color: Theme.darkPanel
                Text {
                    objectName: "momentReaderCount"
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: reader.body.length + " / 50,000 characters"
                    color: Theme.onDarkTextFaint
                    font.pixelSize: 12
                }
                IconButton {
                    padding: 6
                    // No body: as big as its label.
                    size: 0
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Copy"
                    contentItem: Row {
                        spacing: 6
                        MomentIcon { name: "copy"; size: 16; color: Theme.systemBlue }
                        Text { text: "COPY"; color: Theme.systemBlue; font.weight: Font.Bold }
                    }
                    onClicked: {
                        clipboard.copy(reader.body);
                        root.snackRequested("Copied!");
                    }
                }
            }
        }
    }

    // A modal card like the kit's dialog, floating over the window's foot; its edge is drawn.
    DialogCard {
        id: linkSheet
        objectName: "momentLinkDrawer"
        property string url
        property string title
        property string description
        property string image
        readonly property string host: root.controller.linkHost(url)
        x: 12
        width: parent ? parent.width - 24 : 336
        y: parent ? parent.height - height - 24 : 0
        onClosed: root.dismissed()
        padding: 0
        radius: 28
        fill: Theme.momentDrawerCard
        outline: Theme.onDarkFill
        contentItem: ColumnLayout {
            spacing: 0
            Image {
                Layout.fillWidth: true
                Layout.preferredHeight: linkSheet.image !== "" && status !== Image.Error ? 180 : 0
                visible: linkSheet.image !== ""
                source: linkSheet.image
                fillMode: Image.PreserveAspectCrop
                clip: true
                asynchronous: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 20
                spacing: 8
                RowLayout {
                    spacing: 8
                    MomentIcon { name: "link"; size: 18; color: Theme.onDarkIconMuted }
                    Text {
                        Layout.fillWidth: true
                        text: linkSheet.host
                        elide: Text.ElideRight
                        color: Theme.onDarkIconMuted
                        font.pixelSize: 12
                    }
                }
                Text {
                    Layout.fillWidth: true
                    visible: linkSheet.title !== "" && linkSheet.title !== linkSheet.url
                    text: linkSheet.title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.inkOnDark
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                Text {
                    Layout.fillWidth: true
                    visible: linkSheet.description !== ""
                    text: linkSheet.description
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.onDarkTextSecondary
                    font.pixelSize: 13
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: warning.implicitHeight + 24
                    radius: 12
                    color: Theme.momentWarningSoft
                    border.color: Theme.momentWarningBorder
                    RowLayout {
                        id: warning
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        MomentIcon { name: "warning"; size: 18; color: Theme.momentWarning }
                        Text {
                            Layout.fillWidth: true
                            text: "This link was shared by another user. Only open links you trust."
                            wrapMode: Text.Wrap
                            color: Theme.momentWarning
                            font.pixelSize: 12
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 12
                    Button {
                        objectName: "momentLinkCancel"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "Cancel"
                        onClicked: linkSheet.close()
                    }
                    Button {
                        objectName: "momentLinkOpen"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        text: "Open Anyway"
                        highlighted: true
                        onClicked: {
                            linkSheet.close();
                            if (linkSheet.url !== "" && !root.controller.openLink(linkSheet.url))
                                root.snackRequested("Could not open link: " + linkSheet.url);
                        }
                    }
                }
            }
        }
    }
}
