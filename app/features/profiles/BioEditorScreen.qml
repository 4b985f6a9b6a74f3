pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The bio editor: the stored bio in a field of at most 180 characters, accounts proposed while
// an "@" word is typed, a live preview and the links found in the text. Save writes the trimmed
// text and closes the page; back writes nothing, and asks first when the text was changed.
Page {
    id: screen

    objectName: "bioEditorScreen"
    Accessible.name: "Edit bio"

    property ServicesContextHolder services
    property string profileId

    // The page closed (saved or not).
    signal finished()

    background: Rectangle { color: Theme.settingsPage }

    function _close() {
        screen.finished();
        if (screen.StackView.view)
            Routes.back(screen.StackView.view);
    }

    // Back: typed text is not dropped without asking.
    function leave() {
        if (!editor.loading && field.text !== editor.storedBio)
            discardDialog.open();
        else
            screen._close();
    }

    BioEditorState {
        id: editor
        services: screen.services
        profileId: screen.profileId
        onLoadingChanged: {
            if (!loading) {
                field._accepted = storedBio;
                field.text = storedBio;
                field.cursorPosition = field.length;
                field.forceActiveFocus();
            }
        }
        onSaved: screen._close()
        onNotice: text => snackBar.show(text)
    }

    header: ToolBar {
        background: Rectangle { color: Theme.settingsPage }
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "bioEditorBack"
                Accessible.name: "Back"
                padding: 6
                size: 34
                contentItem: ProfileGlyph { name: "back"; size: 22; color: Theme.inkStrong }
                onClicked: screen.leave()
            }
            Label {
                Layout.fillWidth: true
                text: "Edit bio"
                color: Theme.inkStrong
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            TextButton {
                id: saveButton
                objectName: "bioSaveButton"
                text: "Save"
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                padding: 6
                horizontalPadding: 6
                ink: Theme.inkStrong
                fontSize: 16
                Accessible.name: "Save"
                // Saving before the stored bio is in would erase it.
                enabled: !editor.loading && !editor.saving
                onClicked: editor.save(field.text)
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: editor.loading
        running: visible
        Accessible.name: "Loading"
    }

    Flickable {
        anchors.fill: parent
        visible: !editor.loading
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Label {
                text: "Make your profile memorable"
                color: Theme.inkStrong
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Label {
                Layout.fillWidth: true
                text: "Use @ to mention people, # for topics, and paste links."
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 220
                InputArea {
                    id: field
                    objectName: "bioField"
                    Accessible.name: "Bio"
                    placeholderText: "Write something about yourself..."
                    wrapMode: TextEdit.Wrap
                    color: Theme.inkStrong
                    radius: 14
                    fill: Theme.panelSurface
                    outline: Theme.settingsDivider
                    // Typing stops at the limit and a paste keeps what fits; text set by the
                    // page is not cut.
                    property string _accepted
                    onTextChanged: {
                        if (length > editor.maxLength && length > _accepted.length) {
                            const edit = BioRules.limitedEdit(_accepted, text, cursorPosition,
                                                              editor.maxLength);
                            _accepted = edit.text;
                            text = edit.text;
                            cursorPosition = edit.cursor;
                            return;
                        }
                        _accepted = text;
                        editor.textEdited(text, cursorPosition);
                    }
                    onCursorPositionChanged: editor.textEdited(text, cursorPosition)
                }
            }
            Label {
                Layout.alignment: Qt.AlignRight
                objectName: "bioCounter"
                text: field.length + "/" + editor.maxLength
                color: Theme.textSecondary
                font.pixelSize: 12
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: suggestionList.contentHeight
                visible: editor.suggestions.count > 0
                radius: 14
                color: Theme.panelSurface
                clip: true

                ListView {
                    id: suggestionList
                    anchors.fill: parent
                    interactive: false
                    model: editor.suggestions
                    delegate: RowButton {
                        id: suggestion
                        required property string username
                        required property string picture
                        required property string bio
                        width: ListView.view.width
                        objectName: "mentionSuggestion_" + username
                        Accessible.name: "@" + username
                        contentItem: RowLayout {
                            spacing: 10
                            // Without a picture the disc stays empty.
                            Avatar {
                                size: 36
                                source: suggestion.picture
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    text: "@" + suggestion.username
                                    color: Theme.inkStrong
                                    font.weight: Font.DemiBold
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: suggestion.bio
                                    color: Theme.textSecondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }
                        onClicked: {
                            const edit = editor.insertMention(field.text, field.cursorPosition,
                                                              suggestion.username);
                            field._accepted = edit.text;
                            field.text = edit.text;
                            field.cursorPosition = edit.cursor;
                            field.forceActiveFocus();
                        }
                    }
                }
            }

            Label {
                text: "Preview"
                color: Theme.settingsLabel
                font.pixelSize: 12
                font.weight: Font.Bold
            }
            BioText {
                objectName: "bioPreview"
                Layout.fillWidth: true
                look: "preview"
                text: field.text
            }

            FilledButton {
                id: viewLinks
                objectName: "viewLinksButton"
                Layout.fillWidth: true
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                leftPadding: 8
                rightPadding: 8
                text: "View links"
                Accessible.name: "View links"
                // Outlined: a filled face would hide the light label.
                fill: viewLinks.down ? Theme.settingsDivider : "transparent"
                outline: Theme.textSecondary
                radius: 12
                contentItem: Row {
                    spacing: 8
                    ProfileGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "link"
                        size: 18
                        color: Theme.inkStrong
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: viewLinks.text
                        color: Theme.inkStrong
                        font: viewLinks.font
                    }
                }
                onClicked: linksSheet.open()
            }
        }
    }

    BottomSheet {
        id: linksSheet
        readonly property var links: opened ? BioRules.linksIn(field.text) : []
        bodyHeight: linksColumn.implicitHeight + 16

        Column {
            id: linksColumn
            width: parent.width
            Label {
                leftPadding: 20
                topPadding: 8
                bottomPadding: 8
                text: "Links in bio"
                color: Theme.inkStrong
                font.weight: Font.Bold
            }
            Repeater {
                model: linksSheet.links
                RowButton {
                    id: linkRow
                    required property string modelData
                    width: linksColumn.width
                    text: modelData
                    Accessible.name: modelData
                    contentItem: Row {
                        spacing: 12
                        ProfileGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "link"
                            size: 20
                            color: Theme.brandCoral
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            width: linkRow.availableWidth - 32
                            text: linkRow.text
                            color: Theme.inkStrong
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: editor.openLink(modelData)
                }
            }
        }
    }

    SnackBar {
        id: snackBar
    }

    Dialog {
        id: discardDialog
        objectName: "bioDiscardDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, (parent ? parent.width : 360) - 40)
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: "Discard your changes?"
        Column {
            width: discardDialog.availableWidth
            spacing: 16
            Label {
                width: parent.width
                wrapMode: Text.Wrap
                text: "The bio you typed will not be saved if you leave now."
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "bioDiscardCancel"
                    text: "Cancel"
                    Accessible.name: text
                    flat: true
                    onClicked: discardDialog.reject()
                }
                Button {
                    objectName: "bioDiscardYes"
                    text: "Yes, discard"
                    Accessible.name: text
                    onClicked: discardDialog.accept()
                }
            }
        }
        onAccepted: screen._close()
    }
}
