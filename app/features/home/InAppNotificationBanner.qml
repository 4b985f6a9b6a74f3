import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// A notification that arrived while the program is in front: slides down at the top, opens its
// destination when tapped and closes by itself after 5 s.
Item {
    id: banner

    required property var payload

    signal tapped()
    signal dismissed()

    readonly property var content: HomeLayout.bannerContent(payload)
    readonly property color _textColor: Theme.text
    property bool _closing: false
    // Offset in banner heights: -1.15 hidden above the top, 0 shown.
    property real _slide: -1.15

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: 12 + _slide * (card.height + 12)
    width: Math.min(420, (parent ? parent.width : 420) - 24)
    height: card.height
    z: 1000

    function close() {
        if (_closing)
            return;
        _closing = true;
        slideIn.stop();
        slideOut.start();
    }

    NumberAnimation {
        id: slideIn
        target: banner
        property: "_slide"
        to: 0
        duration: 280
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: slideOut
        target: banner
        property: "_slide"
        to: -1.15
        duration: 280
        easing.type: Easing.OutCubic
        onFinished: banner.dismissed()
    }
    Timer {
        interval: 5000
        running: true
        onTriggered: banner.close()
    }
    Component.onCompleted: slideIn.start()

    Rectangle {
        id: card
        objectName: "bannerCard"
        Accessible.role: Accessible.Button
        activeFocusOnTab: true
        Accessible.name: "Open notification: " + banner.content.title
        Accessible.onPressAction: banner.tapped()
        width: parent.width
        height: row.implicitHeight + 24
        radius: 16
        color: Theme.homeTabActive
        border.color: Theme.hairline

        TapHandler {
            onTapped: banner.tapped()
        }

        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 10

            Rectangle {
                Layout.alignment: Qt.AlignTop
                width: 40
                height: 40
                radius: 20
                color: Theme.homeBannerAvatarPlaceholder

                // A clip cuts square: the picture draws its own disc.
                RoundPicture {
                    anchors.fill: parent
                    source: banner.content.imageSource
                }
                Label {
                    anchors.centerIn: parent
                    visible: !banner.content.hasImageUrl
                    text: "\u{1F465}"
                    font.pixelSize: 18
                    color: banner._textColor
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    Label {
                        objectName: "bannerTitle"
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(implicitWidth) // the layout rounds down
                        text: banner.content.title
                        font.bold: true
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: banner._textColor
                    }
                    Label {
                        visible: banner.content.isDrop
                        text: "DROP"
                        font.pixelSize: 10
                        font.bold: true
                        color: Theme.systemBlue
                        leftPadding: 6
                        rightPadding: 6
                        topPadding: 2
                        bottomPadding: 2
                        background: Rectangle {
                            radius: 6
                            color: Theme.homeBannerTag
                        }
                    }
                    Item { Layout.fillWidth: true }
                }

                Label {
                    objectName: "bannerLine"
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    text: (banner.content.sender !== null
                           ? "<b>" + _escape(banner.content.sender) + ": </b>" : "")
                          + _escape(banner.content.body)
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: banner._textColor
                    opacity: 0.7

                    function _escape(text) {
                        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;")
                                           .replace(/>/g, "&gt;");
                    }
                }
            }

            IconButton {
                id: closeButton
                objectName: "bannerClose"
                hoverTint: banner._textColor
                padding: 6
                Layout.alignment: Qt.AlignTop
                text: "\u2715"
                Accessible.name: "Dismiss notification"
                font.pixelSize: 12
                contentItem: Text {
                    text: closeButton.text
                    font: closeButton.font
                    color: banner._textColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: banner.close()
            }
        }
    }
}
