pragma ComponentBehavior: Bound
import QtQuick
import Korvantis
import QtQuick.Controls
import QtQuick.Layouts

// The first-visit dialog that explains drops: a tilted "+" card, the title, the text, the
// language switch and "Get started". Only the confirming button or the back action close it.
DialogCard {
    id: dialog

    // The chat's DropOnboarding.
    property var onboarding: null

    readonly property var _copy: onboarding ? onboarding.copy : ({})
    readonly property bool _rtl: onboarding !== null && onboarding.rightToLeft
    readonly property color _text: Theme.ink

    objectName: "dropOnboardingDialog"
    width: Math.min(parent ? parent.width - 40 : 360, 400)
    padding: 24
    radius: 30
    fill: Theme.dropOnboardingCard
    outline: Theme.outlineFaint
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.scrimSoft }
    function _follow() {
        if (onboarding !== null && onboarding.showing)
            open();
        else
            close();
    }
    onOnboardingChanged: _follow()
    Component.onCompleted: _follow()
    Connections {
        target: dialog.onboarding
        function onShowingChanged() { dialog._follow(); }
    }

    // Escape (the back action) closes without storing anything.
    onClosed: if (onboarding && onboarding.showing) onboarding.dismiss()

    contentItem: ColumnLayout {
        spacing: 14
        LayoutMirroring.enabled: dialog._rtl
        LayoutMirroring.childrenInherit: true

        // The tilted "+" card, like the drop tab.
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 150
            Layout.preferredHeight: 170
            Rectangle {
                id: iconCard
                anchors.centerIn: parent
                width: 118
                height: 143.96
                rotation: -0.12 * 180 / Math.PI
                radius: 30
                color: Theme.dropOnboardingIconCard
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 12
                    z: -1
                    radius: parent.radius
                    color: Theme.dropOnboardingShade
                    opacity: 0.5
                }
                Text {
                    anchors.centerIn: parent
                    rotation: -0.08 * 180 / Math.PI
                    text: "+"
                    font.pixelSize: 66.08 * 1.3
                    font.weight: Font.Light
                    color: Theme.text
                }
            }
        }
        Text {
            objectName: "dropOnboardingTitle"
            Layout.fillWidth: true
            text: dialog._copy.title ?? ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 22
            font.weight: Font.Black
            color: dialog._text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "dropOnboardingBody"
            Layout.fillWidth: true
            text: dialog._copy.body ?? ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pointSize: 13.5 * 0.75
            lineHeight: 1.45
            color: Theme.chatTextMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            id: changeButton
            objectName: "dropOnboardingLanguage"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: "\ud83c\udf10 " + (dialog._copy.change ?? "") + " \u2022 " + (dialog._copy.language ?? "")
            Accessible.name: (dialog._copy.change ?? "") + " \u2022 " + (dialog._copy.language ?? "")
            onClicked: languageDrawer.open()
            contentItem: Text {
                text: changeButton.text
                font.pixelSize: 13
                color: Theme.dropOnboardingAccent
                horizontalAlignment: Text.AlignHCenter
            }
        }
        FilledButton {
            objectName: "dropOnboardingStart"
            Layout.fillWidth: true
            implicitHeight: 52
            text: dialog._copy.button ?? ""
            fill: Theme.ink
            ink: Theme.dropOnboardingButtonText
            radius: 16
            fontSize: 16
            fontWeight: Font.Bold
            onClicked: dialog.onboarding.confirm()
        }
    }

    // "Choose language": all eighteen, the current one marked.
    EdgeDrawer {
        id: languageDrawer
        objectName: "dropOnboardingLanguageDrawer"
        parent: Overlay.overlay
        // Share of the window's height: 0.58 at each opening, dragged by the handle between
        // 0.36 and 0.86.
        property real share: 0.58
        onAboutToShow: share = 0.58
        height: parent ? parent.height * share : 0
        fill: Theme.dropOnboardingLanguageSheet
        // The handle sizes the sheet; the close button and a tap outside close it.
        interactive: false
        Overlay.modal: Rectangle { color: "transparent" }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6
            Item {
                objectName: "dropOnboardingLanguageHandle"
                Layout.fillWidth: true
                implicitHeight: 16
                Rectangle {
                    anchors.centerIn: parent
                    width: 42
                    height: 4
                    radius: 2
                    color: Theme.chatSheetHandle
                }
                DragHandler {
                    id: handleDrag
                    target: null
                    xAxis.enabled: false
                    property real _startShare: 0
                    onActiveChanged: if (active) _startShare = languageDrawer.share
                    onTranslationChanged: {
                        const parentHeight = languageDrawer.parent ? languageDrawer.parent.height : 1;
                        languageDrawer.share = Math.max(0.36, Math.min(0.86,
                            _startShare - translation.y / parentHeight));
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: "Choose language"
                    font.pixelSize: 17
                    font.bold: true
                    color: dialog._text
                }
                IconButton {
                    id: closeLanguages
                    objectName: "dropOnboardingLanguageClose"
                    text: "\u2715"
                    Accessible.name: "Close"
                    size: 32
                    hoverTint: Theme.text
                    onClicked: languageDrawer.close()
                    contentItem: Text {
                        text: closeLanguages.text
                        color: dialog._text
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            ListView {
                objectName: "dropOnboardingLanguageList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: dialog.onboarding ? dialog.onboarding.drawerLanguages : []
                delegate: RowButton {
                    id: language
                    required property var modelData
                    readonly property bool current: dialog.onboarding !== null
                                                    && modelData.code === dialog.onboarding.language
                    objectName: "language_" + modelData.code
                    width: ListView.view.width
                    Accessible.name: modelData.language
                    onClicked: {
                        dialog.onboarding.language = modelData.code;
                        languageDrawer.close();
                    }
                    contentItem: RowLayout {
                        Text {
                            Layout.fillWidth: true
                            text: language.modelData.language
                            font.pixelSize: 15
                            font.weight: language.current ? Font.Bold : Font.Normal
                            color: dialog._text
                        }
                        Text {
                            visible: language.current
                            text: "\u2713"
                            color: Theme.dropOnboardingAccent
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                }
            }
        }
    }
}
