pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The community creation wizard: introduction, profile, details and invitations, one step at a
// time. The header's close button (first step) or back arrow, a step indicator, and the footer's
// "Continue." / "Create Community." button move through it; the pages slide and never follow a
// drag. A successful creation replaces this page with the new community's chat.
Page {
    id: screen

    objectName: "communityCreationScreen"
    Accessible.name: "Create a community"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The owner's profile id; null: the session's user, else the first saved account.
    property var profileId: null

    // A community was made; this page is about to give way to its chat.
    signal communityCreated(string communityId)

    // The steps' content is never wider than a phone column.
    readonly property real columnWidth: Math.min(width - Ui.w(40), 560)

    background: Rectangle {
        color: Theme.creationBackground
    }

    CommunityCreationScreenState {
        id: creation
        services: screen.services
        profileId: screen.profileId ?? ""
        onToast: text => snackBar.show(text)
        onChatRequested: values => {
            screen.communityCreated(values.communityId);
            const view = screen.StackView.view;
            if (!view)
                return;
            const properties = Object.assign({ services: screen.services }, values);
            view.replace(screen, Qt.resolvedUrl("../chat/screen/CommunityMessagesScreen.qml"), properties);
        }
    }

    function _close() {
        if (screen.StackView.view)
            Routes.back(screen.StackView.view);
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: close or back, the step indicator centred, a blank as wide as the button.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: 56
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            spacing: 0

            IconButton {
                objectName: creation.currentStep === 0 ? "creationCloseButton" : "creationBackButton"
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Accessible.name: creation.currentStep === 0 ? "Close" : "Back"
                onClicked: creation.currentStep === 0 ? screen._close() : creation.previousStep()
                contentItem: Item {
                    WizardIcon {
                        anchors.centerIn: parent
                        name: creation.currentStep === 0 ? "close" : "back"
                        color: Theme.creationText
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Row {
                    objectName: "stepIndicator"
                    anchors.centerIn: parent
                    spacing: 6
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: "Step " + (creation.currentStep + 1) + " of 4"

                    Repeater {
                        model: 4
                        delegate: Rectangle {
                            required property int index
                            height: 8
                            radius: 4
                            width: index === creation.currentStep ? 32 : 8
                            color: index === creation.currentStep ? Theme.creationAccent
                                 : index < creation.currentStep ? Theme.creationAccentLight
                                 : Theme.creationBorder
                            Behavior on width { NumberAnimation { duration: 300 } }
                            Behavior on color { ColorAnimation { duration: 300 } }
                        }
                    }
                }
            }

            Item {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
            }
        }

        // The four steps side by side; only the buttons move between them.
        Item {
            id: pager
            objectName: "creationPager"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Only a step change slides; a resized window puts the step in place at once.
            onWidthChanged: {
                slide.stop();
                pages.x = -creation.currentStep * pager.width;
            }
            NumberAnimation {
                id: slide
                target: pages
                property: "x"
                duration: 400
                easing.type: Easing.InOutQuad
            }
            Connections {
                target: creation
                function onCurrentStepChanged() {
                    slide.to = -creation.currentStep * pager.width;
                    slide.restart();
                }
            }

            Row {
                id: pages
                height: pager.height

                CreationIntroStep {
                    width: pager.width
                    height: pager.height
                    columnWidth: screen.columnWidth
                    cardAssets: creation.cardAssets
                }
                CreationProfileStep {
                    width: pager.width
                    height: pager.height
                    columnWidth: screen.columnWidth
                    creation: creation
                    onChooseCard: cardSheet.open()
                }
                CreationDetailsStep {
                    width: pager.width
                    height: pager.height
                    columnWidth: screen.columnWidth
                    creation: creation
                }
                CreationInviteStep {
                    width: pager.width
                    height: pager.height
                    columnWidth: screen.columnWidth
                    creation: creation
                }
            }
        }

        // Footer: the one main button.
        FilledButton {
            id: mainButton
            objectName: "creationMainButton"
            Layout.preferredWidth: screen.columnWidth
            Layout.preferredHeight: 56
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            enabled: !creation.isCreating
            fill: Theme.creationAccent
            ink: Theme.inkOnDark
            radius: 16
            text: creation.currentStep < 3 ? "Continue." : "Create Community."
            Accessible.name: creation.isCreating ? "Creating community" : text
            onClicked: creation.currentStep < 3 ? creation.nextStep() : creation.createCommunity()
            contentItem: Item {
                Label {
                    anchors.centerIn: parent
                    visible: !creation.isCreating
                    text: mainButton.text
                    color: mainButton.ink
                    font.pixelSize: 17
                    font.bold: true
                }
                BusyIndicator {
                    objectName: "creationSpinner"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: creation.isCreating
                    running: visible
                }
            }
        }
    }

    CardSelectionSheet {
        id: cardSheet
        creation: creation
    }

    SnackBar {
        id: snackBar
        parent: Overlay.overlay
    }
}
