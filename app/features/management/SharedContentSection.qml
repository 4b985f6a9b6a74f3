pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The foot of the settings page: what the community's chat shared, in three tabs (Media, Links,
// GIFs). The grids and the link column take their full height inside the page's own scrolling.
// A picture or a video opens full screen; a link opens outside the program.
ColumnLayout {
    id: section

    property ServicesContextHolder services
    property string communityId
    // "media", "links" or "gifAndSticker".
    property string contentTab: "media"

    readonly property SharedContentState content: content
    readonly property var _tabs: [
        { tab: "media", icon: "media", label: "Media" },
        { tab: "links", icon: "link", label: "Links" },
        { tab: "gifAndSticker", icon: "gif", label: "GIFs" }
    ]

    spacing: Ui.h(12)

    SharedContentState {
        id: content
        services: section.services
        communityId: section.communityId
        onNotice: text => snackBar.show(text)
    }

    RowLayout {
        objectName: "sharedContentTabs"
        Layout.fillWidth: true
        spacing: Ui.w(8)
        Repeater {
            model: section._tabs
            delegate: AbstractButton {
                id: tabButton
                required property var modelData
                readonly property bool selected: section.contentTab === modelData.tab
                objectName: "contentTab_" + modelData.tab
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: Ui.h(40)
                // A button is read as a push or check button whatever its role says: a page tab
                // in its place tells which one shows.
                text: modelData.label
                Accessible.ignored: true
                onClicked: section.contentTab = modelData.tab
                TapTarget {
                    Accessible.role: Accessible.PageTab
                    Accessible.name: tabButton.modelData.label
                    Accessible.selectable: true
                    Accessible.selected: tabButton.selected
                    onActivated: tabButton.clicked()
                }
                background: Rectangle {
                    radius: Ui.r(12)
                    color: tabButton.selected ? Theme.chosen : Theme.panelField
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: Ui.w(6)
                        SharedContentIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tabButton.modelData.icon
                            size: Ui.w(18)
                            color: Theme.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tabButton.modelData.label
                            color: Theme.ink
                            font.pixelSize: Ui.sp(13)
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }

    ReadingText {
        objectName: "sharedContentEmpty"
        Layout.fillWidth: true
        Layout.topMargin: Ui.h(16)
        Layout.bottomMargin: Ui.h(16)
        visible: section._shownCount === 0
        horizontalAlignment: Text.AlignHCenter
        text: section.contentTab === "media" ? "No media shared yet"
            : section.contentTab === "links" ? "No links shared yet"
            : "No GIFs or stickers shared yet"
        color: Theme.inkMuted
        font.pixelSize: Ui.sp(14)
    }

    readonly property int _shownCount: contentTab === "media" ? content.media.count
        : contentTab === "links" ? content.links.count : content.gifs.count

    // Pictures and videos: cropped squares.
    Grid {
        id: mediaGrid
        objectName: "sharedMediaGrid"
        // From the section's width, which is settled before a tab shows: a picture's decode size
        // is set once, not again while the grid takes its place.
        readonly property int cell: Math.max(0, Math.floor((section.width - 2 * spacing) / 3))
        Layout.fillWidth: true
        visible: section.contentTab === "media"
        columns: 3
        spacing: Ui.w(4)
        Repeater {
            model: mediaGrid.visible ? content.media : null
            delegate: AbstractButton {
                id: mediaCell
                required property string url
                required property bool isPicture
                objectName: "sharedMediaCell"
                width: mediaGrid.cell
                height: mediaGrid.cell
                Accessible.name: isPicture ? "Open photo" : "Open video"
                onClicked: viewer.show(url, isPicture ? "Photo" : "Video")
                background: Rectangle { color: Theme.panelField }
                Image {
                    id: picture
                    anchors.fill: parent
                    // A video has no picture to decode: it shows the broken-picture icon.
                    source: mediaGrid.cell > 0 && mediaCell.isPicture ? mediaCell.url : ""
                    sourceSize.width: mediaGrid.cell
                    sourceSize.height: mediaGrid.cell
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    clip: true
                }
                SharedContentIcon {
                    anchors.centerIn: parent
                    visible: !mediaCell.isPicture || picture.status === Image.Error
                    name: "broken"
                    size: Ui.w(28)
                    color: Theme.inkMuted
                }
            }
        }
    }

    // GIFs and stickers: whole pictures on grey tiles.
    Grid {
        id: gifGrid
        objectName: "sharedGifGrid"
        readonly property int cell: Math.max(0, Math.floor((section.width - 2 * spacing) / 3))
        Layout.fillWidth: true
        visible: section.contentTab === "gifAndSticker"
        columns: 3
        spacing: Ui.w(6)
        Repeater {
            model: gifGrid.visible ? content.gifs : null
            delegate: AbstractButton {
                id: gifCell
                required property string url
                required property bool isGif
                objectName: "sharedGifCell"
                width: gifGrid.cell
                height: gifGrid.cell
                Accessible.name: isGif ? "Open GIF" : "Open sticker"
                onClicked: viewer.show(url, isGif ? "GIF" : "Sticker")
                background: Rectangle { radius: Ui.r(8); color: Theme.panelField }
                Image {
                    id: gifPicture
                    anchors.fill: parent
                    source: gifGrid.cell > 0 ? gifCell.url : ""
                    sourceSize.width: gifGrid.cell
                    sourceSize.height: gifGrid.cell
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: Ui.w(24)
                    height: Ui.w(24)
                    running: gifPicture.status === Image.Loading
                    visible: running
                }
                SharedContentIcon {
                    anchors.centerIn: parent
                    visible: gifPicture.status === Image.Error
                    name: gifCell.isGif ? "gif" : "smile"
                    size: Ui.w(28)
                    color: Theme.inkMuted
                }
                Rectangle {
                    objectName: "gifBadge"
                    visible: gifCell.isGif
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: Ui.w(4)
                    width: badgeText.implicitWidth + Ui.w(8)
                    height: badgeText.implicitHeight + Ui.w(2)
                    radius: Ui.r(4)
                    color: Theme.scrimMedium
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "GIF"
                        color: Theme.inkOnDark
                        font.pixelSize: Ui.sp(9)
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }

    // Links: host over the link itself.
    ColumnLayout {
        id: linkColumn
        objectName: "sharedLinks"
        Layout.fillWidth: true
        visible: section.contentTab === "links"
        spacing: Ui.h(10)
        Repeater {
            model: linkColumn.visible ? content.links : null
            delegate: AbstractButton {
                id: linkRow
                required property string url
                required property string host
                required property string shortText
                objectName: "sharedLinkRow"
                Layout.fillWidth: true
                padding: Ui.w(10)
                Accessible.role: Accessible.Link
                Accessible.name: host
                onClicked: content.openLink(url)
                background: Rectangle {
                    radius: Ui.r(12)
                    color: linkRow.down ? Theme.divider : Theme.panelField
                }
                contentItem: RowLayout {
                    spacing: Ui.w(10)
                    SharedContentIcon { name: "globe"; size: Ui.w(20); color: Theme.ink }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Ui.h(2)
                        Text {
                            Layout.fillWidth: true
                            text: linkRow.host
                            color: Theme.chosen
                            font.pixelSize: Ui.sp(14)
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            objectName: "sharedLinkText"
                            Layout.fillWidth: true
                            text: linkRow.shortText
                            color: Theme.inkMuted
                            font.pixelSize: Ui.sp(12)
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    SharedContentIcon { name: "open"; size: Ui.w(18); color: Theme.inkMuted }
                }
            }
        }
    }

    SharedContentViewer {
        id: viewer
        services: section.services
        onShareRequested: address => content.share(address)
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
    }
}
