import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Korvantis

// One community of the communities page: avatar, name, last message, last activity, card art,
// the turning unread dot and the save mark. Backend work stays with the page: the card emits
// markRead()/toggleSave() and the page answers a toggle through applySaved().
Item {
    id: card

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The row shown (a get_launcher_communities row or a communities row).
    property var community: ({})
    // A tap opens the community's preview instead of the community.
    property bool opensPreview: false

    signal markRead()
    // The saved mark has just been flipped; answer with applySaved().
    signal toggleSave()
    signal longPressed()
    signal open(var community)
    // Wide windows: the preview as a shell tab; camelCase map of the preview's values.
    signal openPreview(var payload)

    // The saved state the toggle ended in (or the row's old state when it failed).
    function applySaved(saved: bool) {
        card._isSaved = saved;
    }

    // The saved mark is the row's only at creation; after that only the save button moves it.
    property bool _isSaved: false
    property bool _hasUnread: false

    readonly property var _row: card.community ?? ({})
    readonly property string _title: card._row.name === undefined || card._row.name === null
        ? "Community" : String(card._row.name)
    readonly property bool _verified: card._row.is_verified === true
    readonly property string _preview: {
        const message = card._row.last_message;
        return message === undefined || message === null || String(message) === ""
            ? "start connecting and recieving premium drops" : String(message);
    }
    readonly property string _activity: card._activityText(card._row.last_activity_at)
    readonly property string _cardArt: SafeImages.assetImage(card._row.card_asset)
    readonly property color _mainColor: Theme.text
    // Narrow windows push the preview page themselves; wide ones hand it to the shell's tabs.
    readonly property bool _wide: card.Window.width >= LayoutMetrics.wideMinWidth

    implicitWidth: 390
    implicitHeight: 88
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: card._title + (card._hasUnread ? ", unread" : "")
    Accessible.description: card._preview
    Accessible.onPressAction: card._tap()

    Component.onCompleted: {
        card._isSaved = card._row.is_saved === true;
        card._hasUnread = card._unreadIn(card._row);
    }
    onCommunityChanged: card._hasUnread = card._unreadIn(card.community ?? {})

    function _unreadIn(row) {
        const count = Number(row.unread_count ?? 0);
        return count > 0;
    }

    // "Mar 5, 2025 4:07 PM" in local time, or "" when the value is not an ISO-8601 time.
    function _activityText(value) {
        if (value === undefined || value === null)
            return "";
        const match = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$/i
            .exec(String(value).trim());
        if (!match)
            return "";
        const field = index => Number(match[index] ?? 0);
        const [year, month, day, hour, minute, second] = [1, 2, 3, 4, 5, 6].map(field);
        const millis = Number(((match[7] ?? "") + "000").slice(0, 3));
        const asUtc = new Date(Date.UTC(year, month - 1, day, hour, minute, second, millis));
        // Date.UTC rolls "02-30" over into March: such a value is not a time.
        if (asUtc.getUTCMonth() !== month - 1 || asUtc.getUTCDate() !== day || hour > 23
                || minute > 59 || second > 59)
            return "";
        let time;
        if (match[8] === undefined) {
            time = new Date(year, month - 1, day, hour, minute, second, millis);
        } else {
            const zone = match[8].toUpperCase().replace(":", "");
            const sign = zone[0] === "-" ? -1 : 1;
            const offset = zone === "Z" ? 0
                : sign * (Number(zone.slice(1, 3)) * 60 + Number(zone.slice(3, 5) || 0));
            time = new Date(asUtc.getTime() - offset * 60000);
        }
        return time.toLocaleString(Qt.locale("en_US"), "MMM d, yyyy h:mm AP");
    }

    function _previewValues() {
        const row = card._row;
        const avatar = row.avatar_url;
        return {
            communityId: row.id === undefined || row.id === null ? "" : String(row.id),
            communityName: card._title,
            description: row.description === undefined || row.description === null
                ? "" : String(row.description),
            memberCount: Number(row.member_count ?? 0) || 0,
            isPublic: row.is_public ?? true,
            avatarUrl: avatar === undefined || avatar === null ? null : String(avatar)
        };
    }

    function _nearestStackView() {
        for (let item = card.parent; item; item = item.parent) {
            if (item instanceof StackView)
                return item;
        }
        return null;
    }

    function _tap() {
        if (!card.opensPreview) {
            if (card._hasUnread) {
                card._hasUnread = false;
                card.markRead();
            }
            card.open(card.community);
            return;
        }
        const values = card._previewValues();
        if (card._wide) {
            card.openPreview(values);
            return;
        }
        const view = card._nearestStackView();
        if (view)
            Routes.push(view, Qt.resolvedUrl("CommunityPreviewScreen.qml"),
                        Object.assign({ services: card.services }, values));
    }

    function _tapSave() {
        card._isSaved = !card._isSaved;
        card.toggleSave();
    }

    // The card up to the save mark's column, gaps included, is one tap and long-press target.
    MouseArea {
        objectName: "cardTapArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: saveColumn.left
        onClicked: card._tap()
        onPressAndHold: card.longPressed()
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: trailing.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        RingedAvatar {
            objectName: "cardAvatar"
            anchors.verticalCenter: parent.verticalCenter
            source: card._row.avatar_url
            fallbackIcon: "groups"
            ringColor: card._mainColor
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 60 - content.spacing
            spacing: 3

            Row {
                width: parent.width
                spacing: 4

                Label {
                    objectName: "cardTitle"
                    width: Math.min(implicitWidth, parent.width - (verifiedMark.visible ? 20 : 0))
                    text: card._title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 16
                    font.bold: true
                    color: card._mainColor
                }

                LoginIcon {
                    id: verifiedMark
                    objectName: "cardVerifiedMark"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card._verified
                    name: "verified"
                    size: 16
                    color: Theme.link
                }
            }

            Label {
                objectName: "cardPreview"
                width: parent.width
                text: card._preview
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.bold: card._hasUnread
                color: card._hasUnread ? Theme.text
                                       : (Theme.isDark ? Theme.textGreyLight : Theme.textGreyDark)
            }

            Label {
                objectName: "cardActivity"
                visible: card._activity !== ""
                width: parent.width
                text: card._activity
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Theme.communityCardTextMuted
            }
        }
    }

    Row {
        id: trailing
        anchors.right: saveColumn.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Image {
            objectName: "cardArt"
            anchors.verticalCenter: parent.verticalCenter
            visible: card._cardArt !== ""
            source: card._cardArt
            // The art is drawn far larger than this corner of the card.
            sourceSize.width: 34
            sourceSize.height: 44
            width: 34
            height: 44
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }

        // The unread dot: a gradient turning once every 2 s.
        Shape {
            id: unreadDot
            objectName: "cardUnreadDot"
            // Drawn into a picture of its own, which is clipped: Qt 6.4's software renderer draws
            // a Shape wholly outside its clip with no clip (over the bar below a scrolled list).
            layer.enabled: true
            anchors.verticalCenter: parent.verticalCenter
            visible: card._hasUnread
            width: 10
            height: 10
            property real turn: 0
            readonly property real _dx: Math.cos(turn * 2 * Math.PI) * width / 2
            readonly property real _dy: Math.sin(turn * 2 * Math.PI) * height / 2

            NumberAnimation on turn {
                running: unreadDot.visible && unreadDot.Window.visibility !== Window.Hidden && unreadDot.Window.visibility !== Window.Minimized
                         && !UserActivity.resting
                from: 0
                to: 1
                duration: 2000
                // A decoration: two turns each time it is shown, then it rests.
                loops: 2
            }

            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 5 - unreadDot._dx
                    y1: 5 - unreadDot._dy
                    x2: 5 + unreadDot._dx
                    y2: 5 + unreadDot._dy
                    GradientStop { position: 0; color: Theme.communityGradientPink }
                    GradientStop { position: 0.5; color: Theme.communityGradientOrange }
                    GradientStop { position: 1; color: Theme.communityGradientPink }
                }
                PathAngleArc { centerX: 5; centerY: 5; radiusX: 5; radiusY: 5; startAngle: 0; sweepAngle: 360 }
            }
        }
    }

    // The save mark is a control of its own beside the tap area: its column at the card's end,
    // the card's whole height, so that no part of the card answers both.
    MouseArea {
        id: saveColumn
        objectName: "cardSaveArea"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 10 + saveMark.width + 12
        Accessible.role: Accessible.Button
        activeFocusOnTab: true
        Accessible.name: card._isSaved ? "Remove " + card._title + " from saved"
                                       : "Save " + card._title
        Accessible.onPressAction: card._tapSave()
        onClicked: card._tapSave()

        Image {
            id: saveMark
            objectName: "cardSaveButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            source: "qrc:/korvantis/assets/" + (Theme.isDark ? "white_save" : "black_save")
                    + (card._isSaved ? "_clicked" : "") + ".png"
            fillMode: Image.PreserveAspectFit
        }
    }
}
