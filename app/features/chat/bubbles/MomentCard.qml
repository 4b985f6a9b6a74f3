import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import Korvantis

// A drop in the chat: its picture card (thumbnail, size badge or flame, "Tap to unlock" when it
// is paid for), its placeholder card ("DROP" and the flame), a portrait card showing a picture or
// clip attachment's preview (a play disc on clips), or the plain attachment tile. A tap on a
// drop or the plain tile asks for the moment viewer.
Rectangle {
    id: root

    objectName: "momentCard"

    required property var row
    required property string look
    required property bool mine
    property bool ownPendingCopy: false
    // Who sent it, for the card's accessible name.
    property string senderName

    readonly property var _meta: {
        const meta = row.attachment_metadata;
        if (meta && typeof meta === "object")
            return meta;
        try {
            return typeof meta === "string" ? JSON.parse(meta) : ({});
        } catch (e) {
            return ({});
        }
    }
    readonly property string _thumbnail: String(row.thumbnail_url || _meta.thumbnail_url
                                                || _meta.thumbnail || "").trim()
    readonly property string _address: String(row.media_url || row.file_url || "")
    readonly property string _sizeLabel: BubbleRules.sizeLabel(row)
    readonly property int _unlockLimit: BubbleRules.unlockLimit(row)
    readonly property bool _pending: row.__pending === true || _meta.uploading === true
    readonly property bool _portrait: look === "portrait"
    readonly property bool _dropPicture: look === "dropPicture"
    readonly property var _portraitCard: _portrait ? BubbleRules.portraitCard(row)
                                                   : ({ preview: "", video: false })
    readonly property string _picture: _dropPicture ? _thumbnail
                                     : _portrait ? _portraitCard.preview : ""
    readonly property url _source: _picture !== "" ? BubbleRules.loadable(_picture, ownPendingCopy)
                                                   : ""
    // The picture could not be had: refused as a locator, or failed to load.
    readonly property bool _pictureFailed: _picture !== ""
                                           && (String(_source) === ""
                                               || picture.status === Image.Error)

    // The portrait card is round (18) but for its top corner on the sender's side (4): its
    // outline is drawn, and the picture masked to it where the renderer has effects.
    readonly property bool _effects: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property real _sharpLeft: _portrait && !mine ? 4 : 18
    readonly property real _sharpRight: _portrait && mine ? 4 : 18

    signal openRequested()

    implicitWidth: _dropPicture ? 280 : _portrait ? 226 : 180
    implicitHeight: _dropPicture ? 158 : _portrait ? 302 : 180
    radius: _portrait ? 0 : 24
    clip: true
    color: look === "dropPlaceholder" || _portrait ? "transparent" : Theme.attachmentTheirsDark
    border.width: _portrait ? 0 : 1.5
    border.color: look === "plain" ? Theme.nearBlack : (Theme.momentCardBorder)
    Accessible.role: Accessible.Button
    // Its kind and sender: "Video drop from Ava", "Attachment from You".
    Accessible.name: {
        const kinds = { video: "Video", image: "Picture", photo: "Picture", audio: "Audio",
                        voice_note: "Audio", file: "File", doc: "File", text: "Text",
                        link: "Link" };
        // A file dropped as it is (a CSV, a PDF) is kept as a picture moment: its type tells.
        const mime = String(root._meta.mime_type || "").toLowerCase();
        const stored = kinds[String(row.attachment_type || row.media_type || "").toLowerCase()];
        const kind = stored === "Picture" && mime !== "" && !mime.startsWith("image/") ? "File"
                                                                                    : stored;
        const what = look === "plain" ? "Attachment"
                   : kind !== undefined ? kind + " drop" : "Drop";
        return senderName !== "" ? what + " from " + senderName : what;
    }

    Shape {
        id: outline
        objectName: "portraitOutline"
        // Drawn into a picture of its own, which is clipped: Qt 6.4's software renderer draws
        // a Shape wholly outside its clip with no clip (over the bar below a scrolled list).
        layer.enabled: true
        anchors.fill: parent
        visible: root._portrait
        readonly property real topLeft: root._sharpLeft
        readonly property real topRight: root._sharpRight
        readonly property real corner: 18
        ShapePath {
            strokeWidth: -1
            fillColor: root.mine ? Theme.momentCardMine : Theme.chatGrey700
            startX: outline.topLeft; startY: 0
            PathLine { x: outline.width - outline.topRight; y: 0 }
            PathArc { x: outline.width; y: outline.topRight; radiusX: outline.topRight; radiusY: outline.topRight }
            PathLine { x: outline.width; y: outline.height - outline.corner }
            PathArc { x: outline.width - outline.corner; y: outline.height; radiusX: outline.corner; radiusY: outline.corner }
            PathLine { x: outline.corner; y: outline.height }
            PathArc { x: 0; y: outline.height - outline.corner; radiusX: outline.corner; radiusY: outline.corner }
            PathLine { x: 0; y: outline.topLeft }
            PathArc { x: outline.topLeft; y: 0; radiusX: outline.topLeft; radiusY: outline.topLeft }
        }
    }

    OpacityMask {
        anchors.fill: parent
        visible: root._portrait && root._effects && picture.status === Image.Ready
        source: picture
        maskSource: outline
    }

    Image {
        id: picture
        objectName: "momentPicture"
        anchors.fill: parent
        visible: root._picture !== "" && !(root._portrait && root._effects)
        source: root._source
        sourceSize: Qt.size(root.implicitWidth, root.implicitHeight)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    // A picture that cannot be shown: the card's box with the picture crossed out (faint on a
    // drop's thumbnail).
    ContentIcon {
        objectName: "pictureFailed"
        visible: root._pictureFailed
        anchors.centerIn: parent
        name: "hide_image"
        size: root._portrait ? 40 : 30
        color: root._dropPicture ? Theme.onDarkFillStrong
             : root.mine ? Theme.inkOnDark : (Theme.inkMuted)
    }

    Rectangle {
        objectName: "playDisc"
        visible: root._portrait && root._portraitCard.video
        anchors.centerIn: parent
        width: 48
        height: 48
        radius: 24
        color: Theme.inkOnDark
        ContentIcon {
            anchors.centerIn: parent
            name: "play"
            size: 26
            color: Theme.shade
        }
    }

    Text {
        visible: root.look === "dropPlaceholder"
        x: 16
        y: 12
        text: "DROP"
        font.family: "Oswald"
        font.pixelSize: 22
        font.weight: Font.Black
        font.letterSpacing: 1.2
        color: Theme.text
    }

    // The drop's flame: large in the placeholder card, small on a picture without a size.
    Item {
        visible: root.look === "dropPlaceholder"
                 || (root._dropPicture && root._sizeLabel === "")
        anchors.centerIn: root._dropPicture ? undefined : parent
        anchors.right: root._dropPicture ? parent.right : undefined
        anchors.top: root._dropPicture ? parent.top : undefined
        anchors.margins: 10
        width: root._dropPicture ? 26 : 80
        height: width
        Rectangle {
            anchors.fill: parent
            visible: root._dropPicture
            radius: width / 2
            color: Theme.scrimSoft
        }
        FireAnimation {
            anchors.centerIn: parent
            size: parent.width
        }
    }

    // The plain tile: a dark disc with an orange flame.
    Rectangle {
        visible: root.look === "plain"
        anchors.centerIn: parent
        width: 64
        height: 64
        radius: 32
        color: Theme.momentCardPlaceholder
        border.width: 1
        border.color: Theme.shadeHalf
        ContentIcon {
            anchors.centerIn: parent
            name: "flame"
            size: 30
            color: Theme.momentCardFlame
        }
    }

    component FireAnimation: LoopingAnimation {
        id: fire
        property real size: 80
        // The file is 80 x 80: scale it into the box.
        width: 80
        height: 80
        scale: size / 80
        source: "qrc:/korvantis/assets/animations/Fire.json"
        // Plays only while it can be seen.
        shown: visible && Window.visibility !== Window.Hidden
               && Window.visibility !== Window.Minimized
    }

    Rectangle {
        objectName: "sizeBadge"
        visible: root._sizeLabel !== "" && root.look !== "plain" && !root._portrait
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        width: sizeText.implicitWidth + 14
        height: sizeText.implicitHeight + 6
        radius: height / 2
        color: Theme.momentCardBadge
        border.width: 1
        border.color: Theme.momentCardBadgeBorder
        Text {
            id: sizeText
            anchors.centerIn: parent
            text: root._sizeLabel
            font.pixelSize: 10
            font.weight: Font.Black
            color: Theme.ink
        }
    }

    Rectangle {
        objectName: "lockPill"
        visible: root._dropPicture && root._unlockLimit > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: lockRow.implicitWidth + 20
        height: lockRow.implicitHeight + 10
        radius: height / 2
        color: Theme.scrimMedium
        border.color: Theme.momentCardRing
        RowLayout {
            id: lockRow
            anchors.centerIn: parent
            spacing: 6
            Text { text: "\u{1f512}"; font.pixelSize: 11; color: Theme.inkOnDark }
            Text { text: "Tap to unlock"; font.pixelSize: 12; font.bold: true; color: Theme.inkOnDark }
        }
    }

    Rectangle {
        visible: root._portrait && String(root.row.message_text || "").trim() !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        height: captionText.implicitHeight + 10
        radius: height / 2
        color: Theme.scrimMedium
        Text {
            id: captionText
            anchors.centerIn: parent
            width: parent.width - 16
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            text: String(root.row.message_text || "")
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.inkOnDark
        }
    }

    BusyIndicatorDot {
        visible: root._pending
    }
    component BusyIndicatorDot: Rectangle {
        x: 10
        y: 44
        width: 16
        height: 16
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: Theme.momentCardFlame
    }

    TapHandler {
        enabled: !root._portrait
        onTapped: root.openRequested()
    }
}
