import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Every pending join request, with a search over the requesters' names and notes.
BottomSheet {
    id: sheet

    objectName: "joinRequestsSheet"

    property CommunitySettingsScreenState settingsState

    heightFactor: 0.92
    bodyHeight: _windowHeight
    onOpened: {
        searchField.text = "";
        sheet.settingsState.setRequestSearch("");
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(16)
        anchors.bottomMargin: Ui.h(12)
        spacing: Ui.h(12)

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Pending requests"
                color: Theme.ink
                font.pixelSize: Ui.sp(18)
                font.weight: Font.DemiBold
            }
            IconButton {
                objectName: "closeJoinRequests"
                padding: 6
                size: Ui.w(22) + 12
                Accessible.name: "Close"
                contentItem: SettingsIcon { name: "close"; size: Ui.w(22); color: Theme.ink }
                onClicked: sheet.close()
            }
        }

        InputField {
            id: searchField
            objectName: "joinRequestSearch"
            Layout.fillWidth: true
            placeholderText: "Search members or requests"
            Accessible.name: "Search members or requests"
            color: Theme.ink
            placeholderTextColor: Theme.inkMuted
            radius: Ui.r(14)
            onTextChanged: sheet.settingsState.setRequestSearch(text)
        }

        ReadingText {
            Layout.fillWidth: true
            visible: list.count === 0
            text: "No matching requests"
            color: Theme.inkMuted
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Ui.sp(14)
        }

        ListView {
            id: list
            objectName: "joinRequestList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Ui.h(10)
            model: sheet.settingsState ? sheet.settingsState.shownJoinRequests : null
            delegate: JoinRequestTile {
                required property var model
                width: ListView.view.width
                requestId: model.key
                username: model.username
                picture: model.picture
                letter: model.letter
                age: model.age
                message: model.message
                onApproveRequested: id => sheet.settingsState.acceptRequest(id)
                onDeclineRequested: id => sheet.settingsState.rejectRequest(id)
            }
        }
    }
}
