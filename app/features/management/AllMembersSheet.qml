import QtQuick
import QtQuick.Controls
import Korvantis

// Every member of the community in one scrolling list; a tap opens the member's sheet.
BottomSheet {
    id: sheet

    property CommunityMembersState members

    signal memberChosen(string key)

    objectName: "allMembersSheet"
    heightFactor: 0.9
    bodyHeight: Ui.h(2000)

    Text {
        id: title
        x: Ui.w(16)
        text: "Members"
        color: Theme.ink
        font.pixelSize: Ui.sp(16)
        font.weight: Font.Bold
    }

    MemberListView {
        objectName: "allMembersList"
        anchors.top: title.bottom
        anchors.topMargin: Ui.w(8)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Ui.w(8)
        model: sheet.members ? sheet.members.members : null
        onMemberChosen: key => sheet.memberChosen(key)
    }
}
