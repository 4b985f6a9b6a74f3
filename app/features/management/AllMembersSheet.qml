import QtQuick
import QtQuick.Controls
import Korvantis

// Every member of the community in one scrolling list with a filter on usernames; a tap opens
// the member's sheet. Each opening starts with the whole list.
BottomSheet {
    id: sheet

    property CommunityMembersState members

    signal memberChosen(string key)

    function openFresh() {
        filter.clear();
        open();
        filter.forceActiveFocus();
    }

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

    SearchField {
        id: filter
        objectName: "memberFilterField"
        anchors.top: title.bottom
        anchors.topMargin: Ui.h(10)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(16)
        leftPadding: Ui.w(40)
        placeholderText: "Search members..."
        placeholderTextColor: Theme.inkMuted
        color: Theme.ink
        Accessible.name: "Search members"
        radius: Ui.r(14)
        iconInset: Ui.w(12)
        iconSize: Ui.w(18)
        iconColor: Theme.inkMuted
        onTextChanged: if (sheet.members) sheet.members.memberFilter = text
    }

    MemberListView {
        objectName: "allMembersList"
        anchors.top: filter.bottom
        anchors.topMargin: Ui.w(8)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Ui.w(8)
        model: sheet.members ? sheet.members.filteredMembers : null
        onMemberChosen: key => sheet.memberChosen(key)
    }
}
