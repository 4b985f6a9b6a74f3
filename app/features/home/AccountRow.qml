import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One saved account in the Account Center; the whole row reacts to a tap.
Item {
    id: row

    required property var account
    property bool active: false

    signal tapped()

    readonly property bool _google: HomeLayout.signInKind(row.account) === "google"
    readonly property color _textColor: Theme.text
    readonly property url _picture: HomeLayout.accountPicture(row.account)

    implicitHeight: 68
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: "Switch to @" + (row.account.username ?? "") + (row.active ? ", active" : "")
    Accessible.onPressAction: row.tapped()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 12

        Item {
            implicitWidth: 44
            implicitHeight: 44

            Rectangle {
                anchors.fill: parent
                radius: 22
                color: Theme.homeAvatarPlaceholder

                // A clip cuts square: the picture draws its own disc.
                RoundPicture {
                    objectName: "accountRowPicture"
                    anchors.fill: parent
                    source: row._picture
                }
                Label {
                    anchors.centerIn: parent
                    visible: row._picture.toString().length === 0
                    text: "\u{1F464}"
                    Accessible.name: "No profile picture"
                    font.pixelSize: 20
                    color: row._textColor
                }
            }

            Rectangle {
                objectName: "kindBadge"
                width: 18
                height: 18
                radius: 9
                x: parent.width - 14
                y: parent.height - 14
                color: Theme.paper
                border.color: Theme.pageBackground
                border.width: 2

                Label {
                    anchors.centerIn: parent
                    text: row._google ? "G" : "\u21ba"
                    Accessible.name: HomeLayout.signInLabel(row.account)
                    font.pixelSize: 10
                    font.bold: true
                    color: row._google ? Theme.googleBlue : Theme.textGreyDark
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                spacing: 4
                Layout.fillWidth: true

                Label {
                    objectName: "username"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(implicitWidth) // the layout rounds down
                    text: row.account.username ? String(row.account.username) : "User"
                    font.weight: Font.DemiBold
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row._textColor
                }
                Label {
                    visible: row.account.is_verified === true
                    text: "\u2713"
                    Accessible.name: "Verified"
                    font.pixelSize: 12
                    color: Theme.link
                }
                Item { Layout.fillWidth: true }
            }

            Label {
                objectName: "accountKind"
                text: HomeLayout.signInLabel(row.account)
                font.pixelSize: 12
                color: row._google ? Theme.googleBlue : row._textColor
                opacity: row._google ? 1 : 0.55
            }

            RowLayout {
                visible: row.account.above_name !== undefined && row.account.above_name !== null
                spacing: 5

                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.brandCoral
                }
                Label {
                    text: row.account.above_name ? String(row.account.above_name) : ""
                    font.pixelSize: 11
                    color: row._textColor
                    opacity: 0.55
                }
            }
        }

        Label {
            objectName: "activeCheck"
            visible: row.active
            text: "\u2713"
            Accessible.name: "Active"
            font.pixelSize: 14
            color: Theme.inkOnDark
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            background: Rectangle {
                implicitWidth: 22
                implicitHeight: 22
                radius: 11
                color: Theme.homeCountBadge
            }
        }
    }

    TapHandler {
        onTapped: row.tapped()
    }
}
