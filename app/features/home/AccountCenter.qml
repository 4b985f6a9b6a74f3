pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The saved accounts of the installation, shown by the pulled-up navigation bar. Screen readers
// see it as a dialog: what it is pulled up over (`coveredScope`, null: the window) leaves their
// tree while it shows. It holds the keys while it shows: Tab goes round its controls and Escape
// closes it.
FocusScope {
    id: center

    property var accounts: []
    property var activeAccount: null
    property real bottomInset: 0
    property Item coveredScope: null

    Accessible.role: Accessible.Dialog
    Accessible.name: "Account Center"

    ReaderCover {
        overlay: center
        scope: center.coveredScope
        active: center.visible
    }

    readonly property KeysWhileShown _keys: KeysWhileShown {
        holder: center
        first: closeButton
    }
    Keys.onEscapePressed: center.close()

    signal accountSwitch(var account)
    signal close()
    signal addAccount()

    readonly property color _textColor: Theme.text

    IconButton {
        id: closeButton
        objectName: "accountCenterClose"
        // First in the keys' round, drawn over the rows.
        z: 1
        KeyNavigation.backtab: addAccountButton
        hoverTint: center._textColor
        padding: 6
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        text: "\u2715"
        Accessible.name: "Close the Account Center"
        contentItem: Text {
            text: closeButton.text
            font: closeButton.font
            color: center._textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: center.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.bottomMargin: center.bottomInset
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            width: 40
            height: 4
            radius: 2
            color: center._textColor
            opacity: 0.25
        }

        Label {
            Layout.fillWidth: true
            text: "Account Center"
            horizontalAlignment: Text.AlignHCenter
            font.family: "Oswald"
            font.bold: true
            font.pixelSize: 20
            color: center._textColor
        }

        ListView {
            objectName: "accountList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: center.accounts

            delegate: AccountRow {
                required property var modelData
                width: ListView.view.width
                account: modelData
                active: center.activeAccount !== null && center.activeAccount !== undefined
                        && modelData.profile_id === center.activeAccount.profile_id
                onTapped: center.accountSwitch(modelData)
            }
        }

        // An item holding the labels, so that the focus ring goes round the whole button.
        Item {
            id: addAccountButton
            objectName: "addAccountButton"
            KeyNavigation.tab: closeButton
            Accessible.role: Accessible.Button
            activeFocusOnTab: true
            Accessible.name: "Add account"
            Accessible.onPressAction: center.addAccount()
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 12
            implicitWidth: addAccountLabels.implicitWidth
            implicitHeight: addAccountLabels.implicitHeight

            ColumnLayout {
                id: addAccountLabels
                anchors.fill: parent
                spacing: 2

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "+"
                    // The label below says it.
                    Accessible.ignored: true
                    font.pixelSize: 26
                    color: center._textColor
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Add account"
                    font.pixelSize: 13
                    color: center._textColor
                }
            }
            TapHandler {
                onTapped: center.addAccount()
            }
        }
    }
}
