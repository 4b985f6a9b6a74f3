import QtQuick
import QtQuick.Controls
import Korvantis

// The chat's ways into a drop: the drop tab, its drawer, the canvas picker and the text-drop
// editor sheet. The rows the drop screens hand back are merged into the chat's timeline.
Item {
    id: entry

    // The chat state (CommunityMessagesScreenState).
    required property var chat
    property bool canSendDrops: false
    // True while the message list scrolls.
    property bool listScrolling: false
    // Pushes a page over the chat and gives it back: function (url, properties).
    property var openPage: null

    // The top of the composer, in this item's coordinates: the tab rests above it.
    property real composerTop: height
    property bool drawerOpen: false
    property bool _tucked: false
    // Whether the drop tab shows, and how much of the right edge it takes at rest.
    readonly property bool tabVisible: dropButton.visible
    readonly property real tabInset: dropButton.inset + 4
    // The text-drop editor's sheet is up over the chat.
    readonly property bool editorOpen: editorSheet.visible

    readonly property var _sends: chat.sends
    // What the drop screens are opened with.
    function _opener() {
        return {
            communityId: String(chat.communityId ?? ""),
            communityName: String(chat.communityName ?? ""),
            profileId: chat.profileId ?? null
        };
    }

    onListScrollingChanged: _tucked = listScrolling

    function _merge(rows, clearReply) {
        if (Array.isArray(rows) && _sends !== null)
            _sends.mergeReturnedRows(rows, clearReply);
    }

    // BROWSE: the share screen over the chat; the drawer stays open underneath for a return
    // without a drop, and closes once a drop was published.
    function browse() {
        if (openPage === null)
            return;
        const properties = _opener();
        properties.services = chat.services;
        const page = openPage(Qt.resolvedUrl("../../creation/CommunityMomentShareScreen.qml"), properties);
        if (page)
            page.finished.connect(rows => {
                if (Array.isArray(rows))
                    entry.drawerOpen = false;
                entry._merge(rows, true);
            });
    }

    // TEXT OR LINK: the drawer closes, the canvas picker asks for a style, then the editor sheet.
    function textOrLink() {
        drawerOpen = false;
        pickerDelay.restart();
    }

    Timer {
        id: pickerDelay
        interval: 60
        onTriggered: canvasPicker.open()
    }

    DropButton {
        id: dropButton
        visible: entry.canSendDrops
        tucked: entry._tucked
        floor: entry.composerTop
        onTapped: {
            entry._tucked = false;
            entry.drawerOpen = true;
        }
    }

    DropDrawer {
        anchors.fill: parent
        visible: entry.drawerOpen
        coveredScope: entry.parent
        onDismissed: entry.drawerOpen = false
        onBrowse: entry.browse()
        onTextOrLink: entry.textOrLink()
    }

    TextDropCanvasPicker {
        id: canvasPicker
        onChosen: value => {
            editorSheet.canvas = value;
            editorSheet.opener = entry._opener();
            editorSheet.open();
        }
    }

    OverlayPage {
        id: editorSheet
        objectName: "textDropEditorSheet"
        property int canvas: 1
        property var opener: ({})
        // The editor shows its share page.
        property bool sharing: false
        // The editor's own sheet over a dimmed chat. The canvas has no heading (its largest
        // type is the person's own text, or the gesture hint): the sheet says what it is; the
        // share page over it names it by its heading.
        accessibleName: sharing ? "" : "Text drop editor"
        dim: true
        fill: "transparent"
        onAboutToShow: editorLoader.setSource("../../creation/TextDropEditorScreen.qml", {
            services: entry.chat.services,
            communityId: editorSheet.opener.communityId ?? "",
            communityName: editorSheet.opener.communityName ?? "",
            profileId: editorSheet.opener.profileId ?? null,
            canvasBgColor: editorSheet.canvas
        })
        onClosed: {
            editorLoader.source = "";
            sharing = false;
        }
        // Only the editor closes itself: its back button asks before work is thrown away.
        closePolicy: Popup.NoAutoClose
        Overlay.modal: Rectangle { color: Theme.scrimDeep }
        enter: Transition {
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 260; easing.type: Easing.OutCubic }
        }
        transformOrigin: Popup.Bottom
        contentItem: Item {
            clip: true
            // The handle lets touches through; it steps aside for the share page's title.
            Rectangle {
                objectName: "textDropSheetHandle"
                visible: !editorSheet.sharing
                z: 1
                anchors.horizontalCenter: parent.horizontalCenter
                y: 9
                width: 46
                height: 5
                radius: 2.5
                color: Theme.onDarkTextFaint
            }
        }
    }

    // The editor, made afresh for each opening with its opener's values from the start.
    Loader {
        id: editorLoader
        parent: editorSheet.contentItem
        anchors.fill: parent
    }
    Connections {
        target: editorLoader.item
        function onFinished(rows) {
            editorSheet.close();
            entry._merge(rows, false);
        }
        function onSharePageShown(shown) {
            editorSheet.sharing = shown;
        }
    }
}
