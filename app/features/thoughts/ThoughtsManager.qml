pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvantis

// The "Thoughts" strip under the communities page's search bar: a title with an Expand /
// Minimize toggle and, expanded, the row of the last 24 hours' notes after a "Create Note"
// bubble. It fades and slides in shortly after it is made.
Item {
    id: strip

    objectName: "thoughtsManager"

    property ServicesContextHolder services
    property var profileId: null
    // The active saved-account map: the picture of the user's own bubble.
    property var profile: null
    readonly property ThoughtsManagerState state: thoughts

    implicitHeight: column.height

    ThoughtsManagerState {
        id: thoughts
        services: strip.services
        profileId: strip.profileId ? String(strip.profileId) : ""
        profile: strip.profile ? strip.profile : ({})
        onSnack: message => snackBar.show(message)
    }

    Column {
        id: column
        width: parent.width
        spacing: 8
        opacity: thoughts.shown ? 1 : 0
        transform: Translate {
            y: thoughts.shown ? 0 : -0.08 * column.height
            Behavior on y {
                NumberAnimation { duration: 600; easing.type: Easing.OutCubic }
            }
        }
        Behavior on opacity {
            NumberAnimation { duration: 520 }
        }

        Item {
            width: parent.width
            height: 36

            Label {
                objectName: "thoughtsTitle"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Thoughts"
                font.family: "Oswald"
                font.pixelSize: 20
                font.bold: true
                font.letterSpacing: 0.5
                color: Theme.text
            }

            AbstractButton {
                id: toggle
                objectName: "thoughtsToggle"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: thoughts.expanded ? "Minimize thoughts" : "Expand thoughts"
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                hoverEnabled: true
                onClicked: thoughts.expanded = !thoughts.expanded
                leftPadding: 12
                rightPadding: 12
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: 30
                background: Rectangle {
                    radius: 15
                    color: thoughts.expanded ? Theme.withAlpha(Theme.text, 0.15)
                                             : Theme.sheetBackground
                    border.width: 1
                    border.color: thoughts.expanded ? Theme.text : Theme.sheetBorder
                    Behavior on color { ColorAnimation { duration: 220 } }
                }
                contentItem: Row {
                    spacing: 4
                    Label {
                        text: thoughts.expanded ? "Minimize" : "Expand"
                        font.family: "Poppins"
                        font.pixelSize: 12
                        font.bold: true
                        color: thoughts.expanded ? Theme.text : Theme.text
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    ThoughtsIcon {
                        name: "expand_more"
                        size: 18
                        color: thoughts.expanded ? Theme.text : Theme.text
                        rotation: thoughts.expanded ? 180 : 0
                        anchors.verticalCenter: parent.verticalCenter
                        Behavior on rotation { NumberAnimation { duration: 220 } }
                    }
                }
            }
        }

        Item {
            id: rowHolder
            width: parent.width
            height: thoughts.expanded ? 120 : 0
            clip: true
            visible: height > 0
            Behavior on height {
                NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
            }

            AbstractButton {
                id: createNote
                x: 16
                objectName: "createNoteButton"
                width: 76
                height: 120
                Accessible.name: "Create Note"
                onClicked: composer.openComposer()
                Item {
                    anchors.fill: parent
                    Item {
                        id: createRing
                        y: 18
                        width: 56
                        height: 56
                        anchors.horizontalCenter: parent.horizontalCenter
                        DashedRing {
                            anchors.fill: parent
                            color: Theme.withAlpha(Theme.text, 0.6)
                        }
                        Avatar {
                            anchors.centerIn: parent
                            size: 44
                            source: thoughts.myAvatarUrl
                            iconPath: Icons.person_thoughts
                        }
                    }
                    Rectangle {
                        x: createRing.x - 6
                        y: 0
                        width: 28
                        height: 22
                        radius: 11
                        color: Theme.sheetBackground
                        border.width: 1
                        border.color: Theme.sheetBorder
                        ThoughtsIcon {
                            anchors.centerIn: parent
                            name: "add"
                            size: 16
                            color: Theme.text
                        }
                        Rectangle {
                            x: 4
                            y: parent.height + 1
                            width: 7
                            height: 7
                            radius: 3.5
                            color: Theme.sheetBackground
                            border.width: 1
                            border.color: Theme.sheetBorder
                        }
                    }
                    Label {
                        anchors.top: createRing.bottom
                        anchors.topMargin: 4
                        width: 76
                        text: "Create Note"
                        font.family: "Poppins"
                        font.pixelSize: 11
                        color: Theme.text
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                    }
                }
            }

            // Without a backend session no notes are read: the row says so and leads to the
            // e-mail code sign-in instead of standing empty.
            AbstractButton {
                objectName: "thoughtsNeedSignIn"
                x: createNote.x + createNote.width + 12
                width: parent.width - x - 16
                height: 120
                visible: thoughts.needsSignIn
                Accessible.name: "Sign in with e-mail code"
                onClicked: Routes.openEmailSignIn(strip, strip.services)
                contentItem: Label {
                    text: "Thoughts need an e-mail sign-in. <b>Sign in with e-mail code</b>"
                    textFormat: Text.StyledText
                    wrapMode: Text.WordWrap
                    verticalAlignment: Text.AlignVCenter
                    font.family: "Poppins"
                    font.pixelSize: 13
                    color: Theme.text
                }
            }

            ListView {
                id: notesRow
                objectName: "thoughtsRow"
                visible: !thoughts.needsSignIn
                // "Create Note" stays at the row's start; the notes scroll beside it.
                x: createNote.x + createNote.width + 12
                width: parent.width - x
                height: 120
                orientation: ListView.Horizontal
                spacing: 12
                rightMargin: 16
                model: thoughts.notes
                delegate: NoteBubble {
                    onClicked: viewer.openNote(key)
                }
            }
        }
    }

    NoteViewerSheet {
        id: viewer
        state: thoughts
    }

    NoteComposerSheet {
        id: composer
        state: thoughts
        services: strip.services
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
    }
}
