import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The settings page's "Members" part: the heading with "add members" and the invite QR, the
// first five members and "View all", and every sheet and question about a member, leaving
// included. The page gives the community, the opener's profile id and the viewer's role.
ColumnLayout {
    id: section

    property ServicesContextHolder services
    property string communityId
    property string profileId
    // The viewer's role as the page resolved it.
    property string myRole: "member"
    readonly property int memberCount: state.memberCount
    readonly property CommunityMembersState state: state

    // The QR button: the page's invite sheet.
    signal inviteRequested()
    // The viewer left: the page closes down to the app's first page and shows `text` there.
    signal leftCommunity(string text)

    // What the settings page offers around the section.
    function reload() { state.reload(); }
    // The "Search community" sheet, from the page's "Search" and "People".
    function openSearch() { searchSheet.openFresh(); }

    function openMember(key) {
        const member = state.sheetFor(key);
        if (Object.keys(member).length > 0)
            memberSheet.openFor(member);
    }

    spacing: Ui.w(4)

    CommunityMembersState {
        id: state
        services: section.services
        communityId: section.communityId
        profileId: section.profileId
        myRole: section.myRole
        onNotice: (text, floating) => snackBar.show(text)
        onNicknameSaved: renameSheet.close()
        onNicknameRefused: reason => renameSheet.refused(reason)
        onExitConfirmationNeeded: exitDialog.open()
        onLeftCommunity: text => section.leftCommunity(text)
    }

    RowLayout {
        Layout.fillWidth: true
        ReadingText {
            Layout.fillWidth: true
            text: "Members"
            color: Theme.ink
            font.pixelSize: Ui.sp(16)
            font.weight: Font.Bold
        }
        SquareButton {
            objectName: "addMembersButton"
            iconPath: Icons.addPerson
            Accessible.name: "Add members"
            onClicked: addSheet.openEmpty()
        }
        SquareButton {
            objectName: "membersQrButton"
            iconPath: Icons.qr
            Accessible.name: "Invite QR code"
            onClicked: section.inviteRequested()
        }
    }

    Repeater {
        model: state.preview
        delegate: MemberTile {
            Layout.fillWidth: true
            onChosen: key => section.openMember(key)
        }
    }

    ReadingText {
        objectName: "noMembers"
        visible: state.memberCount === 0
        text: "No members yet"
        color: Theme.inkMuted
    }

    Button {
        objectName: "viewAllMembers"
        Layout.alignment: Qt.AlignHCenter
        visible: state.memberCount > state.preview.count
        flat: true
        text: "View all " + state.memberCount + " members"
        Accessible.name: text
        onClicked: allSheet.openFresh()
    }

    component SquareButton: IconButton {
        id: square
        property string iconPath
        size: 36
        radius: 10
        fill: square.down ? Theme.sheetBorder : Theme.panelField
        contentItem: Item {
            PathIcon {
                anchors.centerIn: parent
                path: square.iconPath
                size: 20
                color: Theme.ink
            }
        }
    }

    AllMembersSheet {
        id: allSheet
        members: state
        onMemberChosen: key => section.openMember(key)
    }

    CommunitySearchSheet {
        id: searchSheet
        services: section.services
        communityId: section.communityId
        members: state
        onMemberChosen: key => section.openMember(key)
    }

    MemberSheet {
        id: memberSheet
        onActionChosen: (action, member) => {
            switch (action) {
            case "exit": state.exitCommunity(); break;
            case "makeAdmin": state.setMemberRole(member.userId, "admin"); break;
            case "removeAdmin": state.setMemberRole(member.userId, "member"); break;
            case "rename": renameSheet.openFor(member); break;
            case "mute": state.setMemberMuted(member.userId, true); break;
            case "unmute": state.setMemberMuted(member.userId, false); break;
            case "kick": kickDialog.ask(member); break;
            }
        }
    }

    RenameMemberSheet {
        id: renameSheet
        onSaveRequested: (userId, nickname) => state.saveNickname(userId, nickname)
    }

    AddMembersSheet {
        id: addSheet
        services: section.services
        members: state
    }

    MemberConfirmDialog {
        id: kickDialog
        property var member: ({})
        function ask(member) {
            kickDialog.member = member;
            open();
        }
        objectName: "kickDialog"
        title: "Kick member"
        text: "Remove " + (member.displayName ?? "") + " from this community?"
        confirmLabel: "Kick"
        onConfirmed: state.removeMember(member.userId, member.displayName)
    }

    MemberConfirmDialog {
        id: exitDialog
        objectName: "exitDialog"
        title: "Exit community"
        text: "Are you sure you want to leave this community?"
        confirmLabel: "Exit"
        onConfirmed: state.confirmExit()
    }

    SnackBar {
        id: snackBar
        objectName: "membersSnackBar"
        parent: Overlay.overlay
    }
}
