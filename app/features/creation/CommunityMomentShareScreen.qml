pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Korvantis

// The drop share page: the form of one drop for one community (titles, quotation, files,
// links, poll, lock, permissions, thumbnail) and its Drop button. Opened by the chat (files)
// or by the text-drop editor (its payload). finished(rows) hands back the community_messages
// rows it inserted (a list), or null when the user went back.
Page {
    id: page

    objectName: "communityMomentShareScreen"
    Accessible.name: "Drop to " + communityName

    property string communityId
    property string communityName
    property var profileId: null
    // The context of the screen that made this.
    property ServicesContextHolder services
    // The text-drop editor's canvas when it opened this page; null otherwise.
    property var editorPayload: null

    signal finished(var rows)

    function close(rows) {
        finished(rows);
        Routes.back(StackView.view);
    }

    readonly property MomentShareScreenState shareState: share

    background: Rectangle { color: Theme.creationBackground }

    MomentShareScreenState {
        id: share
        services: page.services
        communityId: page.communityId
        communityName: page.communityName
        profileId: page.profileId
        editorPayload: page.editorPayload
        files: carousel.files
        onPublished: rows => page.close(rows)
        onFailed: message => snack.showError(message, 4000)
    }

    component CardFrame: Rectangle {
        default property alias content: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 28
        radius: 16
        color: Theme.creationSurface
        border.width: 1
        border.color: Theme.creationBorder
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10
        }
    }

    // A small action of the form: accent text on a faint accent pill.
    component PillButton: FilledButton {
        id: pill
        implicitHeight: 34
        padding: 6
        leftPadding: 8
        rightPadding: 8
        radius: 10
        fill: Theme.withAlpha(Theme.creationAccent, pill.down ? 0.26 : 0.14)
        ink: pill.enabled ? Theme.creationAccent : Theme.creationTextMuted
        fontSize: 16
        fontWeight: Font.Bold
    }

    // A text glyph as an icon button's face.
    component GlyphLabel: Label {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    component Heading: Label {
        Layout.fillWidth: true
        font.pixelSize: 15
        font.bold: true
        color: Theme.creationText
        elide: Text.ElideRight
    }

    component SwitchRow: RowLayout {
        id: row
        property alias text: title.text
        property string subtitle
        property alias checked: toggle.checked
        property string objectNamePrefix
        signal toggled(bool on)
        Layout.fillWidth: true
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                id: title
                Layout.fillWidth: true
                font.pixelSize: 14
                font.bold: true
                color: Theme.creationText
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                font.pixelSize: 12
                color: Theme.creationTextMuted
                wrapMode: Text.Wrap
            }
        }
        Switch {
            id: toggle
            objectName: row.objectNamePrefix + "Switch"
            enabled: !share.isUploading
            Accessible.name: title.text
            onToggled: row.toggled(checked)
            // The accent track tells on from off at a glance in both themes.
            indicator: Rectangle {
                implicitWidth: 44
                implicitHeight: 24
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: height / 2
                opacity: toggle.enabled ? 1 : 0.5
                color: toggle.checked ? Theme.creationAccent : Theme.creationSurfaceHigh
                border.width: 1
                border.color: toggle.checked ? Theme.creationAccent : Theme.creationBorder
                Rectangle {
                    x: toggle.checked ? parent.width - width - 3 : 3
                    y: 3
                    width: parent.height - 6
                    height: width
                    radius: width / 2
                    color: Theme.creationText
                    Behavior on x {
                        NumberAnimation { duration: 120 }
                    }
                }
            }
        }
    }

    // A single field of the form with an information button whose dialog explains it.
    component TitleField: RowLayout {
        id: field
        property alias placeholder: input.placeholderText
        property alias text: input.text
        property string info
        property int lines: 2
        property string fieldName
        Layout.fillWidth: true
        spacing: 8
        InputArea {
            id: input
            objectName: field.fieldName
            Layout.fillWidth: true
            Layout.maximumHeight: field.lines * 22 + 20
            wrapMode: TextEdit.Wrap
            color: Theme.creationText
            placeholderTextColor: Theme.creationTextMuted
            Accessible.name: placeholderText
            fill: Theme.creationSurface
            outline: Theme.creationBorder
            focusOutline: Theme.creationAccent
        }
        IconButton {
            size: 36
            padding: 6
            font.pixelSize: 18
            contentItem: GlyphLabel {
                text: "\u24D8"
                color: Theme.creationTextMuted
            }
            Accessible.name: "About " + input.placeholderText
            onClicked: {
                infoDialog.title = input.placeholderText;
                infoDialog.text = field.info;
                infoDialog.open();
            }
        }
    }

    header: ToolBar {
        background: Rectangle { color: Theme.creationBackground }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 8
            IconButton {
                objectName: "momentShareClose"
                padding: 6
                font.pixelSize: 20
                contentItem: GlyphLabel {
                    text: "\u2190"
                    color: Theme.creationText
                }
                Accessible.name: "Back"
                onClicked: page.close(null)
            }
            Label {
                Layout.fillWidth: true
                text: "Drop to " + page.communityName
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.creationText
            }
            PillButton {
                objectName: "momentShareAddFiles"
                text: "+ Add Files"
                Accessible.name: "Add Files"
                enabled: !share.isUploading
                onClicked: carousel.pickFiles()
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.bottomMargin: dropBar.height
        contentHeight: form.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: 16
            y: 12
            width: scroller.width - 32
            spacing: 14

            // External title: shown in the feed; edited in its own sheet.
            AbstractButton {
                id: titleCard
                objectName: "externalTitleCard"
                Layout.fillWidth: true
                implicitHeight: 64
                readonly property bool empty: share.externalTitle.trim().length === 0
                readonly property string shownText: empty ? "External title (shows in feed)" : share.externalTitle.trim()
                Accessible.name: "External title"
                Accessible.description: shownText
                onClicked: titleSheet.openWith(share.externalTitle)
                background: Rectangle {
                    radius: 16
                    color: Theme.creationSurface
                    border.width: 1
                    border.color: Theme.creationBorder
                }
                contentItem: RowLayout {
                    spacing: 10
                    Label {
                        text: "T"
                        font.bold: true
                        font.pixelSize: 18
                        color: Theme.creationAccent
                        Layout.leftMargin: 14
                    }
                    Label {
                        Layout.fillWidth: true
                        text: titleCard.shownText
                        color: titleCard.empty ? Theme.creationTextMuted : Theme.creationText
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                    Label {
                        text: "\u270E"
                        color: Theme.creationTextMuted
                        Layout.rightMargin: 14
                    }
                }
            }

            TitleField {
                fieldName: "inDropTitleField"
                placeholder: "In-drop title (inside moment view)"
                info: "This title is shown only inside the moment view after opening."
                lines: 2
                onTextChanged: share.inDropTitle = text
            }

            TitleField {
                fieldName: "quoteField"
                placeholder: "Add quotation block (optional highlight text)"
                info: "Appears as a styled quotation box inside the drop message bubble."
                lines: 3
                onTextChanged: share.quote = text
            }

            DropFilesCarousel {
                id: carousel
                Layout.fillWidth: true
                services: page.services
                dropping: share.isUploading
                onRefused: message => snack.showError(message, 4000)
            }

            CardFrame {
                RowLayout {
                    Layout.fillWidth: true
                    Heading { text: "Attach External Links" }
                    Label {
                        objectName: "linkCounter"
                        text: share.links.count + "/12"
                        color: Theme.creationTextMuted
                    }
                }
                Repeater {
                    model: share.links
                    delegate: Rectangle {
                        id: linkEntry
                        required property int index
                        required property string title
                        required property string url
                        Layout.fillWidth: true
                        implicitHeight: linkColumn.implicitHeight + 16
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.creationBorder
                        ColumnLayout {
                            id: linkColumn
                            anchors.fill: parent
                            anchors.margins: 8
                            RowLayout {
                                Layout.fillWidth: true
                                TextField {
                                    Layout.fillWidth: true
                                    text: linkEntry.title
                                    placeholderText: "Link Title (e.g. Website / Video)"
                                    Accessible.name: placeholderText
                                    onTextEdited: share.setLinkTitle(linkEntry.index, text)
                                }
                                IconButton {
                                    size: 36
                                    padding: 6
                                    contentItem: GlyphLabel {
                                        text: "\u2715"
                                        color: Theme.alert
                                    }
                                    Accessible.name: "Remove link " + (linkEntry.index + 1)
                                    onClicked: share.removeLink(linkEntry.index)
                                }
                            }
                            TextField {
                                Layout.fillWidth: true
                                text: linkEntry.url
                                placeholderText: "https://example.com"
                                Accessible.name: "Link address"
                                inputMethodHints: Qt.ImhUrlCharactersOnly
                                onTextEdited: share.setLinkUrl(linkEntry.index, text)
                            }
                        }
                    }
                }
                PillButton {
                    objectName: "addLinkButton"
                    visible: share.canAddLink
                    text: "+ Add Link"
                    Accessible.name: "Add Link"
                    onClicked: share.addLink()
                }
            }

            CardFrame {
                SwitchRow {
                    objectNamePrefix: "poll"
                    text: "Embed Poll in Drop"
                    checked: share.pollEnabled
                    onToggled: on => share.pollEnabled = on
                }
                TextField {
                    Layout.fillWidth: true
                    visible: share.pollEnabled
                    placeholderText: "Poll Question (e.g. Rate this drop?)"
                    Accessible.name: placeholderText
                    onTextEdited: share.pollQuestion = text
                }
                Repeater {
                    model: share.pollEnabled ? share.pollOptions.length : 0
                    delegate: TextField {
                        required property int index
                        Layout.fillWidth: true
                        text: share.pollOptions[index] ?? ""
                        placeholderText: "Option " + (index + 1)
                        Accessible.name: placeholderText
                        onTextEdited: share.setPollOption(index, text)
                    }
                }
                PillButton {
                    visible: share.pollEnabled && share.pollOptions.length < 4
                    text: "+ Add Option"
                    Accessible.name: "Add Option"
                    onClicked: share.addPollOption()
                }
            }

            CardFrame {
                SwitchRow {
                    objectNamePrefix: "monetize"
                    text: "Monetize Drop"
                    checked: share.monetizeEnabled
                    onToggled: on => share.monetizeEnabled = on
                }
                Label {
                    visible: share.monetizeEnabled
                    text: "Unlock Limit Count"
                    color: Theme.creationTextMuted
                }
                RowLayout {
                    visible: share.monetizeEnabled
                    spacing: 8
                    Repeater {
                        model: 5
                        delegate: AbstractButton {
                            id: choice
                            required property int index
                            readonly property int count: index + 1
                            readonly property bool chosen: share.unlockLimit === count
                            objectName: "unlockChoice" + count
                            implicitWidth: 44
                            implicitHeight: 36
                            enabled: !share.isUploading
                            checkable: true
                            checked: chosen
                            Accessible.name: "Unlock limit " + count
                            onClicked: share.unlockLimit = count
                            background: Rectangle {
                                radius: 10
                                color: choice.chosen ? Theme.creationAccent : "transparent"
                                border.width: 1
                                border.color: choice.chosen ? Theme.creationAccent : Theme.creationBorder
                            }
                            contentItem: Label {
                                text: choice.count
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.bold: true
                                color: choice.chosen ? Theme.textInverse : Theme.creationText
                            }
                        }
                    }
                }
            }

            CardFrame {
                SwitchRow {
                    objectNamePrefix: "thread"
                    text: "Enable Conversation Thread"
                    subtitle: "Allows users/members to comment on this drop."
                    checked: share.hasThread
                    onToggled: on => share.hasThread = on
                }
                SwitchRow {
                    visible: share.hasThread
                    objectNamePrefix: "adminThread"
                    text: "Admin Only Thread"
                    subtitle: "Only group admins can post comments in this thread."
                    checked: share.threadAdminOnly
                    onToggled: on => share.threadAdminOnly = on
                }
                SwitchRow {
                    objectNamePrefix: "downloads"
                    text: "Allow downloads"
                    checked: share.downloadsAllowed
                    onToggled: on => share.downloadsAllowed = on
                }
                SwitchRow {
                    objectNamePrefix: "openWith"
                    text: "Allow open with apps"
                    checked: share.externalOpenAllowed
                    onToggled: on => share.externalOpenAllowed = on
                }
            }

            CardFrame {
                Heading { text: "Drop Thumbnail" }
                Label {
                    Layout.fillWidth: true
                    text: "Select default drop UI or pick a custom 16:9 thumbnail for this drop."
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.creationTextMuted
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: ["Default Drop UI", "Custom Thumbnail"]
                        delegate: AbstractButton {
                            id: thumbChoice
                            required property int index
                            required property string modelData
                            readonly property bool chosen: share.useCustomThumbnail === (index === 1)
                            Layout.fillWidth: true
                            implicitHeight: 38
                            checkable: true
                            checked: chosen
                            Accessible.name: modelData
                            onClicked: {
                                share.useCustomThumbnail = index === 1;
                                if (index === 1 && share.customThumbnailFile.length === 0)
                                    thumbnailChooser.open();
                            }
                            background: Rectangle {
                                radius: 10
                                color: thumbChoice.chosen ? Theme.withAlpha(Theme.creationAccent, 0.16) : "transparent"
                                border.width: 1
                                border.color: thumbChoice.chosen ? Theme.creationAccent : Theme.creationBorder
                            }
                            contentItem: Label {
                                text: thumbChoice.modelData
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: Theme.creationText
                            }
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: width * 9 / 16
                    radius: 12
                    clip: true
                    color: Theme.creationSurfaceHigh
                    border.width: 1
                    border.color: Theme.creationBorder

                    Label {
                        visible: !share.useCustomThumbnail
                        x: 10
                        y: 8
                        text: "DROP (DEFAULT UI)"
                        font.bold: true
                        font.pixelSize: 11
                        color: Theme.creationTextMuted
                    }
                    LoopingAnimation {
                        visible: !share.useCustomThumbnail || share.customThumbnailFile.length > 0
                        readonly property bool badge: share.useCustomThumbnail
                        width: badge ? 40 : 96
                        height: width
                        x: badge ? parent.width - width - 8 : (parent.width - width) / 2
                        y: badge ? 8 : (parent.height - height) / 2
                        z: 1
                        source: "qrc:/korvantis/assets/animations/Fire.json"
                        shown: visible && page.visible && Window.visibility !== Window.Hidden
                    }
                    Image {
                        anchors.fill: parent
                        visible: share.useCustomThumbnail && share.customThumbnailFile.length > 0
                        source: visible ? "file://" + share.customThumbnailFile : ""
                        // A camera picture is decoded at the preview's size, not whole.
                        sourceSize.width: width * 2
                        sourceSize.height: height * 2
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    AbstractButton {
                        anchors.fill: parent
                        visible: share.useCustomThumbnail && share.customThumbnailFile.length === 0
                        Accessible.name: "Tap to select 16:9 thumbnail image"
                        onClicked: thumbnailChooser.open()
                        contentItem: Label {
                            text: "Tap to select 16:9 thumbnail image"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.Wrap
                            color: Theme.creationTextMuted
                        }
                    }
                    PillButton {
                        visible: share.useCustomThumbnail && share.customThumbnailFile.length > 0
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        text: "Change"
                        Accessible.name: "Change thumbnail"
                        onClicked: thumbnailChooser.open()
                    }
                }
            }
        }
    }

    // The Drop button stays below the scrolling form.
    Rectangle {
        id: dropBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 84
        color: Theme.creationBackground

        ProgressBar {
            objectName: "dropProgress"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            visible: share.isUploading && share.uploadingIndex >= 0
            value: share.uploadProgress
            Accessible.name: "Upload progress of file " + (share.uploadingIndex + 1)
        }

        Button {
            id: dropButton
            objectName: "momentShareDrop"
            anchors.fill: parent
            anchors.margins: 16
            anchors.topMargin: 14
            enabled: share.canDrop
            opacity: enabled || share.isUploading ? 1 : 0.45
            text: share.dropLabel
            Accessible.name: share.dropLabel.trim()
            onClicked: share.drop()
            background: Rectangle {
                radius: 14
                color: Theme.creationAccent
            }
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    visible: share.isUploading
                    running: visible
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                }
                Label {
                    visible: !share.isUploading
                    text: "\u27A4"
                    color: Theme.textInverse
                }
                Label {
                    text: share.dropLabel
                    font.bold: true
                    font.pixelSize: 16
                    color: Theme.textInverse
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    FileChooser {
        id: thumbnailChooser
        objectName: "thumbnailChooser"
        services: page.services
        startIn: "pictures"
        title: "Choose a thumbnail"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.gif)"]
        onAccepted: {
            share.useCustomThumbnail = true;
            share.customThumbnailFile = String(selectedFile).replace(/^file:\/\//, "");
        }
    }

    Dialog {
        id: infoDialog
        property string text
        anchors.centerIn: Overlay.overlay
        modal: true
        width: Math.min(page.width - 48, 360)
        Label {
            width: parent.width
            text: infoDialog.text
            wrapMode: Text.Wrap
        }
        footer: Item {
            implicitHeight: gotIt.implicitHeight + 16
            Button {
                id: gotIt
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Got it"
                Accessible.name: "Got it"
                onClicked: infoDialog.close()
            }
        }
    }

    // The external title's editor: "Done" keeps the text, closing otherwise changes nothing.
    BottomSheet {
        id: titleSheet
        objectName: "externalTitleSheet"
        heightFactor: 0.75
        bodyHeight: sheetColumn.implicitHeight + 24

        function openWith(text) {
            titleEditor.text = text;
            open();
            titleEditor.forceActiveFocus();
        }

        ColumnLayout {
            id: sheetColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "\u270E External Title & Caption"
                    font.bold: true
                    font.pixelSize: 16
                    color: Theme.ink
                }
                IconButton {
                    size: 36
                    padding: 6
                    contentItem: GlyphLabel {
                        text: "\u2715"
                        color: Theme.ink
                    }
                    Accessible.name: "Close"
                    onClicked: titleSheet.close()
                }
            }
            TextArea {
                id: titleEditor
                objectName: "externalTitleEditor"
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                placeholderText: "Start typing..."
                wrapMode: TextEdit.Wrap
                Accessible.name: "External title"
            }
            Button {
                objectName: "externalTitleDone"
                Layout.fillWidth: true
                text: "Done"
                Accessible.name: "Done"
                onClicked: {
                    share.externalTitle = titleEditor.text;
                    titleSheet.close();
                }
            }
        }
    }

    SnackBar {
        id: snack
    }
}
