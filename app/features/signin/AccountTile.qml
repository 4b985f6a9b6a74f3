import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One saved account: avatar, display name with the verified mark, "@username" and a chevron.
Rectangle {
    id: tile

    // The enriched saved-account row.
    property var account: ({})
    // The tile was tapped: the row's profile id as text (empty when absent).
    signal select(string profileId)

    readonly property string _picture: tile._text(account.profile_url) || tile._text(account.avatar_url)
    readonly property string _username: tile._text(account.username)
    readonly property string _displayName: tile._text(account.above_name) || _username || "User"

    function _text(value) {
        return value === undefined || value === null ? "" : String(value);
    }

    implicitHeight: Ui.h(72)
    radius: Ui.r(18)
    Accessible.role: Accessible.Button
    activeFocusOnTab: true
    Accessible.name: "Continue as " + _displayName + (_username ? " (@" + _username + ")" : "")
    Accessible.onPressAction: tile.select(tile._text(tile.account.profile_id))
    color: Theme.signinTile
    border.color: Theme.outlineFaint

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.r(14)
        anchors.rightMargin: Ui.r(14)
        spacing: Ui.r(12)

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: Ui.r(46)
            Layout.preferredHeight: Ui.r(46)
            radius: width / 2
            color: Theme.signinTileAvatar

            // A clip cuts square: the picture draws its own disc.
            RoundPicture {
                id: avatar
                objectName: "accountTilePicture"
                anchors.fill: parent
                source: tile._picture
            }
            LoginIcon {
                anchors.centerIn: parent
                visible: !avatar.visible
                name: "person"
                size: Ui.r(26)
                color: Theme.text
            }
        }

        // The names take the width left between the avatar and the chevron and elide there, so
        // every tile lines up whatever the length of its names.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: Ui.h(2)

            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.r(4)
                Label {
                    id: displayName
                    objectName: "accountDisplayName"
                    Layout.fillWidth: true
                    // The name's natural width from its metrics: once a narrow first layout
                    // elided it, the label's own implicit width no longer says it. The laid-out
                    // line can be a fraction of a pixel wider than the advance: a little room.
                    Layout.maximumWidth: Math.ceil(nameMetrics.advanceWidth) + 2
                    text: tile._displayName
                    font.bold: true
                    font.pixelSize: Ui.r(15)
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1

                    TextMetrics {
                        id: nameMetrics
                        font: displayName.font
                        text: displayName.text
                    }
                }
                LoginIcon {
                    objectName: "verifiedMark"
                    visible: tile.account.is_verified === true
                    name: "verified"
                    size: Ui.r(16)
                    color: Theme.accent
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "accountUsername"
                Layout.fillWidth: true
                text: "@" + tile._username
                font.pixelSize: Ui.r(13)
                color: Theme.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        LoginIcon {
            Layout.alignment: Qt.AlignVCenter
            name: "chevron_right"
            size: Ui.r(22)
            color: Theme.signinTileIcon
        }
    }

    TapHandler {
        onTapped: tile.select(tile._text(tile.account.profile_id))
    }
}
