import QtQuick
import QtQuick.Controls
import Korvantis

// The partner creator hub: the partner banner, the settlement reports, and requests to the team
// (developer contact, special airdrops, priority support) with their status.
Page {
    id: screen

    objectName: "partnerDashboardScreen"
    Accessible.name: "Partner Creator Hub"

    property ServicesContextHolder services
    property string profileId
    // The opener's look; the hub's colours follow the theme, which the opener's flag mirrors.
    property bool isDark: Theme.isDark
    // The hub is what its holder shows now: a route while it is on top, a tab while active.
    property bool shown: visible

    background: Rectangle { color: Theme.earnPage }

    PartnerDashboardScreenState {
        id: hub
        services: screen.services
        profileId: screen.profileId
        onNotice: text => snackBar.show(text)
    }

    component OptionCard: RowButton {
        id: card
        property string iconName
        property color accent
        property string title
        property string subtitle
        width: parent ? parent.width : 0
        // A narrow window wraps the subtitle: the card grows with it.
        height: Math.max(Ui.w(72), implicitContentHeight + topPadding + bottomPadding)
        Accessible.name: title
        background: Rectangle {
            radius: Ui.w(16)
            color: card.down ? Theme.earnBorder : Theme.card
            border.width: 1
            border.color: Theme.earnBorder
        }
        contentItem: Row {
            spacing: Ui.w(12)
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.w(40); height: width; radius: Ui.w(10)
                color: Theme.withAlpha(card.accent, 0.12)
                EarnIcon { anchors.centerIn: parent; name: card.iconName; color: card.accent; size: Ui.w(22) }
            }
            Column {
                width: card.availableWidth - Ui.w(40) - Ui.w(22) - 2 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                Label { text: card.title; color: Theme.text; font.bold: true; font.pixelSize: Ui.w(14); width: parent.width; elide: Text.ElideRight }
                Label { text: card.subtitle; color: Theme.earnTextMuted; font.pixelSize: Ui.w(12); width: parent.width; wrapMode: Text.Wrap }
            }
            EarnIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"; color: Theme.earnTextMuted; size: Ui.w(22)
            }
        }
    }

    header: ToolBar {
        height: Ui.w(56)
        background: Rectangle { color: Theme.earnPage }
        IconButton {
            objectName: "hubBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            padding: 8
            visible: screen.StackView.view !== null
            Accessible.name: "Back"
            onClicked: Routes.back(screen.StackView.view)
            contentItem: EarnIcon { name: "back"; color: Theme.text; size: Ui.w(24) }
        }
        Label {
            anchors.centerIn: parent
            text: "Partner Creator Hub"
            color: Theme.text
            font.pixelSize: Ui.w(18)
            font.bold: true
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: hub.isLoading && screen.shown
        visible: hub.isLoading
    }

    Flickable {
        id: hubFlick
        anchors.fill: parent
        visible: !hub.isLoading
        contentWidth: width
        contentHeight: content.implicitHeight + Ui.w(40)
        clip: true

        // One column, centred in a wide tab.
        Column {
            id: content
            x: (hubFlick.width - width) / 2
            y: Ui.w(12)
            width: Math.min(hubFlick.width - Ui.w(32), Ui.w(560))
            spacing: Ui.w(12)

            Rectangle {
                width: parent.width
                height: Ui.w(88)
                radius: Ui.w(18)
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.systemBlue }
                    GradientStop { position: 1; color: Theme.earnBannerEnd }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: Ui.w(16)
                    spacing: Ui.w(12)
                    Rectangle {
                        width: Ui.w(48); height: width; radius: width / 2
                        color: Theme.withAlpha(Theme.inkOnDark, 0.2)
                        EarnIcon { anchors.centerIn: parent; name: "verified"; color: Theme.inkOnDark; size: Ui.w(26) }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Label { text: "Verified Partner Status"; color: Theme.inkOnDark; font.bold: true; font.pixelSize: Ui.w(17) }
                        Label { text: "Verified Creator • Priority Access Unlocked"; color: Theme.inkOnDark; opacity: 0.85; font.pixelSize: Ui.w(12) }
                    }
                }
            }

            // Requests to the team are read and sent only with a session.
            EmailSignInCard {
                visible: hub.needsSignIn
                width: parent.width
                services: screen.services
                what: "Your partner requests"
            }

            Label {
                text: "CREATOR SUITE"
                color: Theme.earnTextMuted
                font.pixelSize: Ui.w(12)
                font.letterSpacing: Ui.w(2)
            }

            OptionCard {
                objectName: "reportsCard"
                iconName: "bar_chart"; accent: Theme.earnGreen
                title: "View Reports & Analytics"
                subtitle: "Daily settlement logs, Zap resets & earnings"
                onClicked: {
                    reportsSheet.profileId = screen.profileId.trim().length > 0 ? screen.profileId : "";
                    reportsSheet.open();
                }
            }
            OptionCard {
                objectName: "developerCard"
                visible: !hub.needsSignIn
                iconName: "code"; accent: Theme.link
                title: "Direct Developer Contact"
                subtitle: "Message core engineering team directly"
                onClicked: developerSheet.open()
            }
            OptionCard {
                objectName: "airdropCard"
                visible: !hub.needsSignIn
                iconName: "gift"; accent: Theme.warning
                title: "Get Special Airdrop (" + hub.airdropCount + "/2 Used)"
                subtitle: "Custom badge, UI theme, or exclusive item"
                onClicked: {
                    if (hub.airdropCount >= 2)
                        snackBar.show("You have used your maximum allowed special airdrop requests (2/2).");
                    else
                        airdropSheet.open();
                }
            }
            OptionCard {
                objectName: "supportCard"
                visible: !hub.needsSignIn
                iconName: "flash"; accent: Theme.earnPink
                title: "Priority Support"
                subtitle: "Fast-track report for issues or glitches"
                onClicked: supportSheet.open()
            }

            Label {
                visible: hub.requests.count > 0
                text: "MY REQUESTS"
                color: Theme.earnTextMuted
                font.pixelSize: Ui.w(12)
                font.letterSpacing: Ui.w(2)
            }

            Repeater {
                objectName: "requestList"
                model: hub.requests
                delegate: Rectangle {
                    id: requestRow
                    required property string label
                    required property string tone
                    required property string message
                    required property string statusText
                    required property bool completed
                    readonly property color accent: tone === "special_airdrop" ? Theme.warning
                        : tone === "priority_support" ? Theme.earnPink : Theme.link
                    width: parent ? parent.width : 0
                    height: Ui.w(60)
                    radius: Ui.w(14)
                    color: Theme.card
                    Accessible.role: Accessible.ListItem
                    Accessible.name: label + ", " + statusText
                                     + (message !== "" ? ": " + message : "")
                    border.width: 1
                    border.color: Theme.earnBorder
                    EarnIcon {
                        id: typeIcon
                        x: Ui.w(12)
                        anchors.verticalCenter: parent.verticalCenter
                        name: requestRow.tone === "developer_contact" ? "code"
                            : requestRow.tone === "special_airdrop" ? "gift"
                            : requestRow.tone === "priority_support" ? "flash" : "info"
                        color: parent.accent
                        size: Ui.w(22)
                    }
                    Column {
                        anchors.left: typeIcon.right
                        anchors.leftMargin: Ui.w(10)
                        anchors.right: pill.left
                        anchors.rightMargin: Ui.w(8)
                        anchors.verticalCenter: parent.verticalCenter
                        Label { text: requestRow.label; color: Theme.text; font.bold: true; font.pixelSize: Ui.w(13) }
                        Label { width: parent.width; text: requestRow.message; color: Theme.earnTextMuted; elide: Text.ElideRight; maximumLineCount: 1; font.pixelSize: Ui.w(12) }
                    }
                    Rectangle {
                        id: pill
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(12)
                        anchors.verticalCenter: parent.verticalCenter
                        width: pillText.implicitWidth + Ui.w(14); height: Ui.w(22); radius: height / 2
                        color: requestRow.completed ? Theme.earnGreenSoft : Theme.earnOrangeSoft
                        Label {
                            id: pillText
                            anchors.centerIn: parent
                            text: requestRow.statusText
                            color: requestRow.completed ? Theme.earnGreen : Theme.warning
                            font.pixelSize: Ui.w(10); font.bold: true
                        }
                    }
                }
            }
        }
    }

    PartnerRequestSheet {
        id: developerSheet
        objectName: "developerSheet"
        requestType: "developer_contact"
        iconName: "code"; accent: Theme.link
        title: "Direct Developer Contact"
        description: "Send a direct message to the core developer team. We read and respond to all partner creators."
        hint: "Type your message to developer..."
        buttonText: "Send to Developer"
        onSend: (message, type, item) => hub.submitRequest(message, type, item)
    }
    PartnerRequestSheet {
        id: airdropSheet
        objectName: "airdropSheet"
        requestType: "special_airdrop"
        iconName: "gift"; accent: Theme.warning
        title: "Request Special Airdrop (" + hub.airdropCount + "/2 used)"
        description: "Get a customized special badge, UI theme, or custom item built specially for your profile/community."
        withItemTitle: true
        itemHint: "Requested Item/Badge Title (e.g. Custom Gold Crown Badge)"
        hint: "Description or details of your requested custom item..."
        buttonText: "Submit Airdrop Request"
        onSend: (message, type, item) => hub.submitRequest(message, type, item)
    }
    PartnerRequestSheet {
        id: supportSheet
        objectName: "supportSheet"
        requestType: "priority_support"
        iconName: "flash"; accent: Theme.earnPink
        title: "Priority Support Ticket"
        description: "Report any urgent issue or glitch. Partner tickets are prioritized by engineering."
        hint: "Describe the issue or glitch you are experiencing..."
        buttonText: "Submit Priority Ticket"
        onSend: (message, type, item) => hub.submitRequest(message, type, item)
    }

    SettlementReportsSheet {
        id: reportsSheet
        services: screen.services
        shown: screen.shown
    }

    SnackBar {
        id: snackBar
        objectName: "hubSnackBar"
    }
}
