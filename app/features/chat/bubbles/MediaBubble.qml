import QtQuick
import QtQuick.Layouts
import Korvantis

// A message with a media locator: a bundle as a gallery of up to four tiles, a voice note as the
// audio card, anything else as a picture, a clip poster or a file card with its caption. A tap
// asks for the media viewer on the message's locators.
Item {
    id: root

    objectName: "mediaBubble"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    required property var row
    required property string mediaUrl
    required property string messageText
    required property string messageType
    required property string look
    required property bool showAsMine
    // The user's own copy still being sent: its local file may be shown.
    property bool ownPendingCopy: false
    property real maximumWidth: 300
    // The chat's sound players, for meme and music rows.
    property var players: null

    readonly property string _kind: messageType.toLowerCase()
    readonly property int _galleryTile: 93
    readonly property var _urls: BubbleRules.mediaUrls(row, mediaUrl)
    readonly property string _caption: {
        const meta = row.attachment_metadata;
        const fromMeta = meta && typeof meta === "object" && meta.caption ? String(meta.caption).trim()
                                                                          : "";
        return fromMeta !== "" ? fromMeta : messageText.trim();
    }

    signal mediaRequested(var urls, int index)

    // Asks for the viewer on the locators that may be loaded, starting at `first` when it is one.
    function _openViewer(first) {
        const loadable = [];
        for (const locator of _urls) {
            const url = BubbleRules.loadable(locator, ownPendingCopy).toString();
            if (url !== "")
                loadable.push(url);
        }
        const start = loadable.indexOf(BubbleRules.loadable(first, ownPendingCopy).toString());
        mediaRequested(loadable, Math.max(0, start));
    }

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        sourceComponent: root.look === "gallery" ? gallery
                       : root.look === "voice" ? voice
                       : root.look === "meme" ? meme
                       : root.look === "music" && root.mediaUrl.trim() !== "" ? music : captioned
    }

    Component {
        id: meme
        MemePill {
            source: root.mediaUrl !== "" ? root.mediaUrl : String(root.row.file_url ?? "")
            players: root.players
        }
    }

    Component {
        id: music
        MusicCard {
            messageId: String(root.row.id ?? "")
            previewUrl: root.mediaUrl
            messageText: root.messageText
            players: root.players
        }
    }

    Component {
        id: voice
        AudioMessage {
            services: root.services
            isMine: root.showAsMine
            messageText: root.mediaUrl
            title: root.messageText.trim() !== "" ? root.messageText : "Voice message"
        }
    }

    Component {
        id: gallery
        Rectangle {
            objectName: "mediaGallery"
            implicitWidth: Math.min(root.maximumWidth, 280)
            implicitHeight: galleryColumn.implicitHeight + 12
            radius: 14
            color: !Theme.isDark ? (root.showAsMine ? Theme.mediaBubbleMineLight : Theme.mediaBubbleTheirsLight)
                                : (root.showAsMine ? Theme.mediaBubbleMineDark : Theme.darkPanel)
            Accessible.role: Accessible.Button
            Accessible.name: root._urls.length + " pictures"
            Accessible.onPressAction: openFirst()
            function openFirst() { root._openViewer(root._urls.length > 0 ? root._urls[0] : "") }
            activeFocusOnTab: true
            ColumnLayout {
                id: galleryColumn
                x: 6
                y: 6
                width: parent.width - 12
                spacing: 6
                Grid {
                    columns: 2
                    spacing: 3
                    Layout.preferredHeight: 190
                    Repeater {
                        model: root._urls.slice(0, 4)
                        Rectangle {
                            required property string modelData
                            required property int index
                            width: Math.min(root._galleryTile, (galleryColumn.width - 3) / 2)
                            height: width
                            radius: 8
                            clip: true
                            color: Theme.mediaPlaceholder
                            Image {
                                anchors.fill: parent
                                source: BubbleRules.loadable(parent.modelData, root.ownPendingCopy)
                                // The tile's largest size, not its live one: a width that is
                                // still settling would decode the picture again at every step.
                                // Image scales sourceSize by the screen's pixel ratio itself.
                                sourceSize: Qt.size(root._galleryTile, root._galleryTile)
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                cache: true
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: parent.index === 3 && root._urls.length > 4
                                color: Theme.scrimMedium
                                Text {
                                    anchors.centerIn: parent
                                    text: "+" + (root._urls.length - 4)
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: Theme.inkOnDark
                                }
                            }
                        }
                    }
                }
                Text {
                    visible: root.messageText.trim() !== ""
                    Layout.fillWidth: true
                    text: root.messageText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.ink
                }
            }
            TapHandler { onTapped: parent.openFirst() }
        }
    }

    Component {
        id: captioned
        AttachmentFrame {
            row: root.row
            locator: root.mediaUrl
            kind: root._kind
            caption: root._caption
            showAsMine: root.showAsMine
            ownPendingCopy: root.ownPendingCopy
            maximumWidth: root.maximumWidth
            onTapped: root._openViewer(root.mediaUrl)
        }
    }
}
