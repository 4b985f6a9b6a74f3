pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// Where a signed-in user reports a problem or asks for a backup: a category, a short title, the
// problem itself and a backup switch. A request that was written resets the form; one that was
// not keeps what was typed.
Page {
    id: screen

    objectName: "helpCentreScreen"
    Accessible.name: "Velto Help Centre"

    property ServicesContextHolder services

    readonly property var categories: ["Problem", "Backup request", "Account", "Payments"]
    property string selectedCategory: "Problem"
    property bool requestedBackup: false

    readonly property real scaleFactor: Ui.scaleIn(width)
    function dp(x: real): real { return x * scaleFactor; }
    readonly property color textColor: Theme.text
    readonly property color mutedColor: Theme.textSecondary
    readonly property color cardColor: Theme.profileSurface

    background: Rectangle { color: Theme.pageBackground }

    HelpCentreState {
        id: help
        services: screen.services
        onNotice: text => snackBar.show(text)
        onSent: {
            subjectField.clear();
            problemField.clear();
            screen.requestedBackup = false;
            screen.selectedCategory = "Problem";
        }
    }

    header: ToolBar {
        height: screen.dp(56)
        background: Rectangle { color: Theme.pageBackground }
        IconButton {
            id: backButton
            objectName: "helpBackButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            padding: 6
            size: 0
            Accessible.name: "Back"
            enabled: screen.StackView.view !== null
            onClicked: Routes.back(screen.StackView.view)
            contentItem: Text {
                text: "\u2190"
                color: screen.textColor
                font.pixelSize: screen.dp(22)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        Label {
            anchors.left: backButton.right
            anchors.leftMargin: screen.dp(8)
            anchors.verticalCenter: parent.verticalCenter
            text: "Velto Help Centre"
            color: screen.textColor
            font.family: "Poppins"
            font.pixelSize: screen.dp(20)
            font.weight: Font.ExtraBold
        }
    }

    component Card: Rectangle {
        default property alias content: inner.data
        width: parent ? parent.width : 0
        height: inner.implicitHeight + screen.dp(32)
        radius: screen.dp(20)
        color: screen.cardColor
        ColumnLayout {
            id: inner
            anchors.fill: parent
            anchors.margins: screen.dp(16)
            spacing: screen.dp(8)
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.height + screen.dp(40)
        clip: true

        Column {
            id: body
            x: screen.dp(18)
            y: screen.dp(8)
            width: parent.width - screen.dp(36)
            spacing: screen.dp(18)

            Card {
                objectName: "helpHero"
                Rectangle {
                    Layout.preferredWidth: screen.dp(48)
                    Layout.preferredHeight: screen.dp(48)
                    radius: screen.dp(14)
                    color: Theme.withAlpha(Theme.helpAccent, 0.14)
                    ProfileGlyph {
                        anchors.centerIn: parent
                        name: "support"
                        color: Theme.helpAccent
                        size: screen.dp(26)
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "Your problem matters here."
                    wrapMode: Text.Wrap
                    color: screen.textColor
                    font.family: "Poppins"
                    font.weight: Font.Black
                    font.pixelSize: screen.dp(24)
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    text: "Here you can request backups or report problems. We will try our best to help you out."
                    wrapMode: Text.Wrap
                    color: screen.mutedColor
                    font.family: "Poppins"
                    font.pixelSize: screen.dp(13)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Flow {
                objectName: "helpCategories"
                width: parent.width
                spacing: screen.dp(9)
                Repeater {
                    model: screen.categories
                    delegate: FilledButton {
                        id: chip
                        required property string modelData
                        readonly property bool chosen: screen.selectedCategory === modelData
                        objectName: "helpCategory_" + modelData
                        text: modelData
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        leftPadding: 8
                        rightPadding: 8
                        fill: chip.chosen ? Theme.helpAccent : screen.cardColor
                        ink: chip.chosen ? Theme.inkOnLight : screen.mutedColor
                        outline: chip.chosen ? "transparent" : Theme.divider
                        fontSize: Math.round(screen.dp(13))
                        fontWeight: chip.chosen ? Font.Bold : Font.Normal
                        // A button is read as a push button whatever its role says: a radio
                        // button in its place tells which topic is chosen.
                        Accessible.ignored: true
                        onClicked: screen.selectedCategory = modelData
                        TapTarget {
                            objectName: "helpTopic_" + chip.modelData
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: chip.modelData
                            Accessible.checkable: true
                            Accessible.checked: chip.chosen
                            onActivated: chip.clicked()
                        }
                    }
                }
            }

            Card {
                ReadingText {
                    Layout.fillWidth: true
                    text: "Explain your problem"
                    color: screen.textColor
                    font.family: "Poppins"
                    font.bold: true
                    font.pixelSize: screen.dp(16)
                }
                ReadingText {
                    Layout.fillWidth: true
                    text: "Write what happened, what you need restored, and any details that can help us understand it faster."
                    wrapMode: Text.Wrap
                    color: screen.mutedColor
                    font.family: "Poppins"
                    font.pixelSize: screen.dp(12)
                }
                InputField {
                    id: subjectField
                    objectName: "helpSubjectField"
                    Layout.fillWidth: true
                    placeholderText: "Short title, like \u201CNeed backup restore\u201D"
                    placeholderTextColor: Theme.withAlpha(screen.mutedColor, 0.68)
                    Accessible.name: "Short title"
                    color: screen.textColor
                    font.family: "Poppins"
                    radius: screen.dp(14)
                    fill: Theme.helpField
                    outline: Theme.withAlpha(screen.mutedColor, 0.15)
                    focusOutline: Theme.helpAccent
                    focusOutlineWidth: 1.2
                }
                ScrollView {
                    id: problemScroll
                    Layout.fillWidth: true
                    // The field scrolls only a problem longer than it; until then the wheel over
                    // it scrolls the page, down to "Send request".
                    readonly property bool overflows: problemField.implicitHeight > height + 1
                    wheelEnabled: overflows
                    Binding {
                        target: problemScroll.contentItem
                        property: "interactive"
                        value: problemScroll.overflows
                    }
                    Layout.preferredHeight: Math.min(Math.max(problemField.implicitHeight, fontMetrics.lineSpacing * 7 + screen.dp(24)),
                                                     fontMetrics.lineSpacing * 11 + screen.dp(24))
                    InputArea {
                        id: problemField
                        objectName: "helpProblemField"
                        placeholderText: "Write your problem here..."
                        placeholderTextColor: Theme.withAlpha(screen.mutedColor, 0.68)
                        Accessible.name: "Problem"
                        wrapMode: TextArea.Wrap
                        color: screen.textColor
                        font.family: "Poppins"
                        radius: screen.dp(14)
                        fill: Theme.helpField
                        outline: Theme.withAlpha(screen.mutedColor, 0.15)
                        focusOutline: Theme.helpAccent
                        focusOutlineWidth: 1.2
                    }
                }
                FontMetrics { id: fontMetrics; font.family: "Poppins" }
            }

            // The whole card flips the switch.
            Rectangle {
                objectName: "helpBackupCard"
                width: parent.width
                height: backupRow.implicitHeight + screen.dp(28)
                radius: screen.dp(20)
                color: screen.cardColor
                Accessible.role: Accessible.Button
                Accessible.name: "This is a backup request"
                TapHandler { onTapped: screen.requestedBackup = !screen.requestedBackup }
                RowLayout {
                    id: backupRow
                    anchors.fill: parent
                    anchors.margins: screen.dp(14)
                    spacing: screen.dp(12)
                    Rectangle {
                        Layout.preferredWidth: screen.dp(40)
                        Layout.preferredHeight: screen.dp(40)
                        radius: screen.dp(12)
                        color: screen.requestedBackup ? Theme.withAlpha(Theme.helpAccent, 0.14) : Theme.helpField
                        ProfileGlyph {
                            anchors.centerIn: parent
                            name: "backup"
                            color: screen.requestedBackup ? Theme.helpAccent : screen.mutedColor
                            size: screen.dp(22)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: screen.dp(2)
                        ReadingText {
                            Layout.fillWidth: true
                            text: "This is a backup request"
                            color: screen.textColor
                            font.family: "Poppins"
                            font.bold: true
                            font.pixelSize: screen.dp(14)
                        }
                        ReadingText {
                            Layout.fillWidth: true
                            text: "Mark it if you need help restoring data or account content."
                            wrapMode: Text.Wrap
                            color: screen.mutedColor
                            font.family: "Poppins"
                            font.pixelSize: screen.dp(12)
                        }
                    }
                    Switch {
                        objectName: "helpBackupSwitch"
                        checked: screen.requestedBackup
                        Accessible.name: "Backup request"
                        onToggled: screen.requestedBackup = checked
                    }
                }
            }

            FilledButton {
                objectName: "helpSendButton"
                width: parent.width
                height: screen.dp(54)
                enabled: !help.submitting
                fill: Theme.helpAccent
                radius: screen.dp(16)
                Accessible.name: "Send request"
                onClicked: help.submit(screen.selectedCategory, subjectField.text, problemField.text,
                                       screen.requestedBackup)
                contentItem: Item {
                    Text {
                        anchors.centerIn: parent
                        visible: !help.submitting
                        text: "Send request"
                        color: Theme.inkOnLight
                        font.family: "Poppins"
                        font.bold: true
                        font.pixelSize: screen.dp(15)
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: help.submitting
                        running: visible
                        width: screen.dp(22)
                        height: screen.dp(22)
                    }
                }
            }
        }
    }

    SnackBar {
        id: snackBar
    }
}
