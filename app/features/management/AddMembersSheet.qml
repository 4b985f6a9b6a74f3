import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Add members": type part of a username, tap a profile that is not listed yet. The sheet
// closes once the add has ended, whether it worked or not.
BottomSheet {
    id: sheet

    property ServicesContextHolder services
    // The members state the add goes through.
    property CommunityMembersState members

    property bool _adding: false

    function openEmpty() {
        field.clear();
        search.clear();
        open();
        field.forceActiveFocus();
    }

    objectName: "addMembersSheet"
    heightFactor: 0.9
    bodyHeight: Math.max(column.implicitHeight, Ui.h(420))

    AddMembersSearch {
        id: search
        services: sheet.services
        excludedIds: sheet.members ? sheet.members.memberIds() : []
    }

    Connections {
        target: sheet.members
        function onMembersChanged() { search.excludedIds = sheet.members.memberIds(); }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Ui.w(16)
        spacing: Ui.w(12)

        Text {
            text: "Add members"
            color: Theme.ink
            font.pixelSize: Ui.sp(18)
            font.weight: Font.DemiBold
        }
        InputField {
            id: field
            objectName: "addMembersField"
            Layout.fillWidth: true
            placeholderText: "Search users..."
            Accessible.name: "Search users"
            onTextEdited: search.textEdited(field.text)
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                running: search.searching || sheet._adding
                visible: running
            }
            ReadingText {
                anchors.centerIn: parent
                visible: !search.searching && !sheet._adding && search.results.count === 0
                text: "Search for users to add"
                color: Theme.inkMuted
            }
            AddMemberResults {
                anchors.fill: parent
                visible: !search.searching && !sheet._adding
                model: search.results
                onAddRequested: (userId, name) => sheet._add(userId, name)
            }
        }
    }

    function _add(userId, name) {
        if (_adding || !members)
            return;
        _adding = true;
        members.addMember(userId, name);
    }

    Connections {
        target: sheet.members
        function onAddFinished() {
            sheet._adding = false;
            sheet.close();
        }
    }
}
