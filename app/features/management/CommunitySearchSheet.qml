pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// "Search community": one field that filters the members at once and, from two letters on,
// searches the community's messages. A member result opens that member's sheet above this one.
BottomSheet {
    id: sheet

    property ServicesContextHolder services
    property string communityId
    property CommunityMembersState members

    signal memberChosen(string key)

    // Every opening starts again: all members, no messages.
    function openFresh() {
        field.clear();
        search.reset();
        open();
        field.forceActiveFocus();
    }

    objectName: "communitySearchSheet"
    heightFactor: 0.9
    bodyHeight: _windowHeight * 0.72

    CommunitySearch {
        id: search
        services: sheet.services
        communityId: sheet.communityId
        members: sheet.members
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(16)
        spacing: Ui.h(12)

        Text {
            text: "Search community"
            color: Theme.ink
            font.pixelSize: Ui.sp(18)
            font.weight: Font.Bold
        }
        SearchField {
            id: field
            objectName: "communitySearchField"
            Layout.fillWidth: true
            leftPadding: Ui.w(40)
            placeholderText: "Search chat and members..."
            placeholderTextColor: Theme.inkMuted
            color: Theme.ink
            Accessible.name: "Search chat and members"
            radius: Ui.r(14)
            iconInset: Ui.w(12)
            iconSize: Ui.w(18)
            iconColor: Theme.inkMuted
            onTextChanged: search.runSearch(text)
        }
        Flickable {
            id: results
            objectName: "communitySearchResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: resultColumn.implicitHeight + Ui.h(16)
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: resultColumn
                width: results.width
                spacing: Ui.h(8)

                SectionTitle { text: "Messages" }
                BusyIndicator {
                    objectName: "messageSearchProgress"
                    Layout.alignment: Qt.AlignHCenter
                    visible: search.searching
                    running: visible
                    Accessible.name: "Searching messages"
                }
                EmptyText {
                    objectName: "messageSearchEmpty"
                    visible: !search.searching && search.messageResults.count === 0
                    text: search.emptyMessagesText
                }
                Repeater {
                    model: search.searching ? null : search.messageResults
                    delegate: SearchResultTile {
                        required property var model
                        objectName: "messageResult"
                        Layout.fillWidth: true
                        enabled: false
                        iconName: "bubble"
                        title: model.title
                        subtitle: model.subtitle
                    }
                }
                Item { implicitHeight: Ui.h(4) }
                SectionTitle { text: "Members" }
                EmptyText {
                    objectName: "memberSearchEmpty"
                    visible: search.memberResults.count === 0
                    text: "No members found"
                }
                Repeater {
                    model: search.memberResults
                    delegate: SearchResultTile {
                        required property var model
                        objectName: "memberResult"
                        Layout.fillWidth: true
                        iconName: "person"
                        title: model.title
                        subtitle: model.subtitle
                        onClicked: sheet.memberChosen(model.key)
                    }
                }
            }
        }
    }

    component SectionTitle: ReadingText {
        color: Theme.ink
        font.pixelSize: Ui.sp(15)
        font.weight: Font.Bold
    }

    component EmptyText: ReadingText {
        Layout.topMargin: Ui.h(12)
        Layout.bottomMargin: Ui.h(12)
        color: Theme.inkMuted
        font.pixelSize: Ui.sp(13)
    }
}
