pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The add-text sheet of the text-drop editor: a text (or a story with its title) in a font,
// colour and weight of its own, and a link preview for the first web address in the text.
// "Add" emits added(answer) and closes; every other way of closing answers nothing. Each
// opening starts afresh from the editor's current font and colour, which it never changes.
BottomSheet {
    id: sheet

    objectName: "addTextSheet"

    property var fontFamilies: ["Inter", "Poppins", "Oswald", "InstagramSans", "Billabong",
        "Pacifico", "FjallaOne", "LolytaScript"]
    // The editor's current choice, the starting point of each opening.
    property string selectedFont: "Oswald"
    property color selectedColor: "white"
    // The link detection, reachable for tests.
    readonly property AddTextSheetState linkState: links

    // answer: text (untrimmed), detectLinks, font, color, bold, showLinkBg, customLinkName
    // (untrimmed), storyMode, storyTitle (trimmed).
    signal added(var answer)

    readonly property int maxLength: 50000

    // The working state of one opening.
    property string textFont: selectedFont
    property color textColor: selectedColor
    property bool bold: false
    property bool showLinkBg: true
    property string customLinkName: ""
    property bool storyMode: false
    property string storyTitle: ""

    readonly property bool _titleMissing: storyMode && storyTitle.trim() === ""
    readonly property bool _linkShown: links.detectLinks && !!links.linkPreview
    readonly property color _ink: Theme.editorInk

    function _add() {
        const answer = {
            text: mainText.text,
            detectLinks: links.detectLinks,
            font: sheet.textFont,
            color: sheet.textColor,
            bold: sheet.bold,
            showLinkBg: sheet.showLinkBg,
            customLinkName: sheet.customLinkName,
            storyMode: sheet.storyMode,
            storyTitle: sheet.storyTitle.trim()
        };
        sheet.close();
        sheet.added(answer);
    }

    heightFactor: 0.9
    bodyHeight: Ui.windowHeight
    radius: 28
    fill: Theme.editorSheet
    outline: "transparent"

    onAboutToShow: {
        textFont = selectedFont;
        textColor = selectedColor;
        bold = false;
        showLinkBg = true;
        customLinkName = "";
        storyMode = false;
        storyTitle = "";
        mainText.clear();
        titleField.clear();
        customName.clear();
        links.reset();
    }
    onClosed: links.close()

    AddTextSheetState {
        id: links
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                text: "Story mode"
                color: sheet._ink
                font.pixelSize: 18
                font.bold: true
            }
            IconButton {
                id: helpButton
                objectName: "storyHelpButton"
                Accessible.name: "About story mode"
                onClicked: helpDialog.open()
                size: 36
                padding: 6
                fill: Theme.withAlpha(sheet._ink, helpButton.down ? 0.24 : helpButton.hovered ? 0.12 : 0)
                contentItem: CreationIcon {
                    name: "help"
                    size: 18
                    color: Theme.withAlpha(sheet._ink, 0.54)
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                implicitWidth: storyRow.implicitWidth + 16
                implicitHeight: storyRow.implicitHeight + 4
                radius: height / 2
                color: Theme.editorPill
                RowLayout {
                    id: storyRow
                    anchors.centerIn: parent
                    spacing: 2
                    Switch {
                        id: storySwitch
                        objectName: "storySwitch"
                        Accessible.name: "Story"
                        checked: sheet.storyMode
                        palette.highlight: Theme.editorStory
                        onToggled: sheet.storyMode = checked
                    }
                    Label {
                        text: "Story"
                        color: sheet._ink
                        font.pixelSize: 12
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: sheet.storyMode
            spacing: 4
            InputField {
                id: titleField
                objectName: "storyTitleField"
                Layout.fillWidth: true
                Accessible.name: "Story title"
                placeholderText: "Story title (required)"
                placeholderTextColor: Theme.withAlpha(sheet._ink, 0.54)
                color: sheet._ink
                font.pixelSize: 15
                radius: 14
                fill: Theme.withAlpha(sheet._ink, 0.05)
                onTextChanged: sheet.storyTitle = text
            }
            Label {
                objectName: "storyTitleError"
                visible: sheet._titleMissing
                text: "Story title is required"
                color: Theme.editorError
                font.pixelSize: 12
            }
        }

        Flickable {
            id: middle
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: middleColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: middleColumn
                width: middle.width
                spacing: 0

                InputArea {
                    id: mainText
                    objectName: "mainTextField"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 120
                    Accessible.name: "Text or link"
                    placeholderText: "Enter text or paste a link (max 50,000 chars)"
                    placeholderTextColor: Theme.withAlpha(sheet._ink, 0.54)
                    wrapMode: TextEdit.Wrap
                    color: sheet.textColor
                    font.family: sheet.textFont
                    font.pixelSize: 18
                    font.weight: sheet.bold ? Font.Bold : Font.Normal
                    radius: 16
                    fill: Theme.withAlpha(sheet._ink, 0.05)
                    // Input past the limit is refused: what was just put in before the cursor
                    // goes again.
                    onTextChanged: {
                        if (length > sheet.maxLength) {
                            const excess = length - sheet.maxLength;
                            const end = Math.max(cursorPosition, excess);
                            remove(end - excess, end);
                            return;
                        }
                        links.textEdited(text);
                    }
                }
                Label {
                    objectName: "characterCounter"
                    Layout.alignment: Qt.AlignRight
                    text: mainText.length + "/" + sheet.maxLength
                    color: Theme.withAlpha(sheet._ink, 0.6)
                    font.pixelSize: 11
                }

                Flickable {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    Layout.preferredHeight: styleRow.implicitHeight
                    contentWidth: styleRow.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: styleRow
                        spacing: 12
                        IconButton {
                            id: boldButton
                            objectName: "boldButton"
                            Accessible.name: "Bold"
                            checkable: true
                            checked: sheet.bold
                            onToggled: sheet.bold = checked
                            size: 36
                            padding: 6
                            fill: Theme.withAlpha(sheet._ink, boldButton.down ? 0.24 : boldButton.hovered ? 0.12 : 0)
                            contentItem: CreationIcon {
                                name: "bold"
                                color: sheet.bold ? sheet._ink : Theme.withAlpha(sheet._ink, 0.54)
                            }
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 1
                            height: 24
                            color: Theme.withAlpha(sheet._ink, 0.24)
                        }
                        Repeater {
                            model: sheet.fontFamilies
                            delegate: AbstractButton {
                                id: chip
                                required property string modelData
                                objectName: "fontChip"
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.name: "Font " + modelData
                                implicitWidth: 52
                                implicitHeight: 40
                                onClicked: sheet.textFont = modelData
                                contentItem: Text {
                                    text: "Aa"
                                    font.family: chip.modelData
                                    font.pixelSize: 16
                                    color: sheet._ink
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                                background: Rectangle {
                                    radius: 12
                                    readonly property bool current: sheet.textFont === chip.modelData
                                    color: current ? Theme.withAlpha(sheet._ink, 0.24) : "transparent"
                                    border.width: 1
                                    border.color: current ? sheet._ink : Theme.withAlpha(sheet._ink, 0.24)
                                }
                            }
                        }
                    }
                }

                Flickable {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.preferredHeight: 36
                    contentWidth: colorRow.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: colorRow
                        spacing: 12
                        Repeater {
                            model: EditorPalette.textColors
                            delegate: AbstractButton {
                                id: swatch
                                required property var modelData
                                objectName: "colorSwatch"
                                Accessible.name: "Colour " + modelData.name
                                implicitWidth: 36
                                implicitHeight: 36
                                onClicked: sheet.textColor = modelData.value
                                background: Rectangle {
                                    readonly property bool current: Qt.colorEqual(sheet.textColor, swatch.modelData.value)
                                    radius: 18
                                    color: swatch.modelData.value
                                    border.width: current ? 3 : 1
                                    border.color: current ? sheet._ink : Theme.withAlpha(sheet._ink, 0.24)
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    objectName: "fetchingRow"
                    Layout.topMargin: 16
                    visible: links.fetching
                    spacing: 12
                    BusyIndicator {
                        implicitWidth: 16
                        implicitHeight: 16
                        running: parent.visible
                        palette.dark: Theme.editorLink
                    }
                    Label {
                        text: "Fetching link data..."
                        color: Theme.withAlpha(sheet._ink, 0.7)
                        font.pixelSize: 14
                    }
                }

                Rectangle {
                    objectName: "linkPreviewCard"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: !links.fetching && sheet._linkShown
                    implicitHeight: cardRow.implicitHeight + 24
                    radius: 12
                    color: Theme.withAlpha(Theme.editorLink, 0.1)
                    border.color: Theme.withAlpha(Theme.editorLink, 0.3)
                    RowLayout {
                        id: cardRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12
                        CreationIcon {
                            name: "link"
                            color: Theme.editorLink
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "linkPreviewTitle"
                                Layout.fillWidth: true
                                readonly property var preview: links.linkPreview ?? {}
                                text: preview.title || preview.domain || "Link Detected"
                                color: sheet._ink
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                objectName: "linkPreviewDescription"
                                Layout.fillWidth: true
                                readonly property string description: links.linkPreview?.description ?? ""
                                visible: description !== ""
                                text: description
                                color: Theme.withAlpha(sheet._ink, 0.6)
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }

                InputField {
                    id: customName
                    objectName: "customLinkNameField"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    visible: sheet._linkShown
                    Accessible.name: "Custom link display name"
                    placeholderText: "Custom Link Display Name (optional)"
                    placeholderTextColor: Theme.withAlpha(sheet._ink, 0.54)
                    color: sheet._ink
                    font.pixelSize: 14
                    fill: Theme.withAlpha(sheet._ink, 0.05)
                    onTextChanged: sheet.customLinkName = text
                }
                RowLayout {
                    Layout.topMargin: 12
                    visible: sheet._linkShown
                    Switch {
                        objectName: "linkBackgroundSwitch"
                        Accessible.name: "Enable Link Background"
                        checked: sheet.showLinkBg
                        palette.highlight: Theme.editorLink
                        onToggled: sheet.showLinkBg = checked
                    }
                    Label {
                        text: "Enable Link Background"
                        color: Theme.withAlpha(sheet._ink, 0.7)
                        font.pixelSize: 14
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Switch {
                objectName: "detectLinkSwitch"
                Accessible.name: "Detect Link"
                checked: links.detectLinks
                palette.highlight: Theme.editorLink
                onToggled: links.detectLinks = checked
            }
            Label {
                Layout.fillWidth: true
                text: "Detect Link"
                color: Theme.withAlpha(sheet._ink, 0.7)
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                flat: true
                onClicked: sheet.close()
                contentItem: Label {
                    text: "Cancel"
                    color: Theme.withAlpha(sheet._ink, 0.6)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            FilledButton {
                objectName: "addButton"
                text: "Add"
                enabled: !sheet._titleMissing
                onClicked: sheet._add()
                implicitWidth: Math.max(72, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: 40
                padding: 6
                leftPadding: 8
                rightPadding: 8
                radius: 12
                fill: Theme.editorLink
                ink: Theme.editorInk
                fontSize: 16
                fontWeight: Font.Bold
            }
        }
    }

    DialogCard {
        id: helpDialog
        objectName: "storyHelpDialog"
        maxWidth: 360
        radius: 18
        fill: Theme.editorDialog
        padding: 12
        topPadding: 20
        bottomPadding: 0
        accessibleName: "Story mode"

        contentItem: ColumnLayout {
            spacing: 12
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: "Story mode"
                color: sheet._ink
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                text: "Use this mode for a compact story or prompt card that opens later in a full-screen reader."
                color: Theme.withAlpha(sheet._ink, 0.7)
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "storyHelpClose"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 12
                Layout.bottomMargin: 8
                text: "Close"
                flat: true
                onClicked: helpDialog.close()
                contentItem: Label {
                    text: "Close"
                    color: Theme.editorLink
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
