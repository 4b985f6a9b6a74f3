import QtQuick
import QtQuick.Controls
import Korvantis

// The creator earnings page, the shell pager's second page: the Vez izozu and the wallet, the
// monetisation and identity state, the newest payout requests and the one action that follows
// that state (verify, withdraw or wait). Pull down or press refresh to load again.
Item {
    id: page

    objectName: "earningsPage"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services
    // The room at the foot that the scrolling content never enters (the navigation bar).
    property real footRoom: 100
    // The empty room the page ends with, so that its last item scrolls clear of what floats
    // over its foot; snack bars rise above it too.
    property real endInset: 0
    property var profileId: null
    // The route stack the page's own pages (verification, withdrawal) are pushed on.
    property Item pageStack: null
    // The page is the one its holder shows now (the pager keeps its other page visible): its
    // animations play, a counted reward reloads it and the monetisation prompt may open only then.
    property bool shown: false

    readonly property real pullThreshold: Ui.w(72)

    function openReports() {
        reportsSheet.profileId = dashboard.resolvedProfileId.length > 0
                ? dashboard.resolvedProfileId : (page.profileId ?? "");
        reportsSheet.open();
    }

    function pressAction() {
        if (dashboard.isKycVerified && dashboard.isPartnerUnlocked) {
            const withdrawal = Routes.push(page.pageStack, Qt.resolvedUrl("WithdrawFlowScreen.qml"), {
                services: page.services,
                availableBalance: dashboard.walletBalance,
                profileId: page.profileId,
                countryCode: dashboard.countryCode
            });
            if (withdrawal)
                withdrawal.finished.connect(ok => { if (ok) dashboard.refreshWalletAndWithdrawals(); });
        } else if (!dashboard.isKycVerified && dashboard.isPartnerUnlocked) {
            const verification = Routes.push(page.pageStack,
                                              Qt.resolvedUrl("PaymentEligibilityVerificationScreen.qml"), {
                services: page.services,
                availableBalance: dashboard.walletBalance,
                profileId: page.profileId
            });
            if (verification)
                verification.closed.connect(() => dashboard.reload());
        } else if (!dashboard.isKycVerified) {
            snackBar.show("You need to be monetized to verify your identity and receive payouts.");
        }
    }

    EarningsPageState {
        id: dashboard
        services: page.services
        profileId: page.profileId
        shown: page.shown
        onMonetizationPromptRequested: piggyDialog.open()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.earnPage
    }

    Flickable {
        id: flick
        objectName: "earningsFlick"
        anchors.fill: parent
        anchors.bottomMargin: page.footRoom
        bottomMargin: page.endInset
        contentWidth: width
        contentHeight: column.implicitHeight + Ui.h(24)
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        property bool _armed: false
        onVerticalOvershootChanged: {
            if (dragging && verticalOvershoot < -page.pullThreshold)
                _armed = true;
        }
        onDraggingChanged: {
            if (!dragging && _armed) {
                _armed = false;
                dashboard.reload();
            }
        }

        Column {
            id: column
            x: Ui.w(20)
            y: Ui.h(12)
            width: Math.min(flick.width - Ui.w(40), Ui.w(560))
            spacing: Ui.h(14)
            anchors.horizontalCenter: parent.horizontalCenter

            // Header
            Item {
                width: parent.width
                height: Math.max(titleColumn.implicitHeight, Ui.w(40))

                Column {
                    id: titleColumn
                    anchors.left: parent.left
                    anchors.right: headerActions.left
                    anchors.rightMargin: Ui.w(8)
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        width: parent.width
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                        text: "Creator Dashboard"
                        font.pixelSize: Ui.w(22)
                        font.bold: true
                        color: Theme.text
                    }
                    Label {
                        text: "Your earnings overview"
                        font.pixelSize: Ui.w(13)
                        color: Theme.earnTextMuted
                    }
                }

                Row {
                    id: headerActions
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(6)

                    // A pill as tall as its label.
                    FilledButton {
                        objectName: "reportsChip"
                        Accessible.name: "Reports"
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        padding: 6
                        leftPadding: 8
                        rightPadding: 8
                        fill: Theme.earnAccentSoft
                        onClicked: page.openReports()
                        contentItem: Row {
                            spacing: Ui.w(4)
                            EarnIcon { name: "bar_chart"; color: Theme.earnAccent; size: Ui.w(16) }
                            Label {
                                text: "Reports"
                                color: Theme.earnAccent
                                font.pixelSize: Ui.w(13)
                                font.bold: true
                            }
                        }
                    }

                    IconButton {
                        objectName: "dashboardRefresh"
                        padding: 9
                        Accessible.name: "Refresh"
                        enabled: !dashboard.isLoading
                        opacity: enabled ? 1 : 0.4
                        onClicked: dashboard.reload()
                        contentItem: EarnIcon { name: "refresh"; color: Theme.text; size: Ui.w(22) }
                    }
                }
            }

            Avatar {
                anchors.horizontalCenter: parent.horizontalCenter
                size: Ui.w(84)
                source: dashboard.avatarUrl
                letter: dashboard.avatarUrl.length > 0 ? "" : dashboard.displayName.charAt(0).toUpperCase()
                discColor: Theme.earnAvatar
                inkColor: Theme.earnAccent
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Ui.w(6)
                Label {
                    objectName: "creatorName"
                    text: dashboard.displayName
                    font.pixelSize: Ui.w(20)
                    font.bold: true
                    color: Theme.text
                }
                EarnIcon {
                    objectName: "verifiedMark"
                    visible: dashboard.showsVerifiedMark
                    anchors.verticalCenter: parent.verticalCenter
                    name: "verified"
                    color: Theme.earnAccent
                    size: Ui.w(20)
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Verified"
                }
            }

            // Without a session the backend gives none of what follows: the page says so in its
            // place, with the way to a session, rather than show zeros as the creator's.
            EmailSignInCard {
                visible: dashboard.needsSignIn
                width: parent.width
                services: page.services
                what: "Your earnings, Vez izozu and withdrawals"
            }

            Rectangle {
                visible: !dashboard.needsSignIn
                anchors.horizontalCenter: parent.horizontalCenter
                width: pillLabel.implicitWidth + Ui.w(24)
                height: Ui.w(28)
                radius: height / 2
                color: dashboard.isPartnerUnlocked ? Theme.earnGreenSoft : Theme.earnAccentSoft
                Label {
                    id: pillLabel
                    objectName: "monetizationPill"
                    anchors.centerIn: parent
                    text: dashboard.isPartnerUnlocked ? "MONETIZED" : "UNLOCK MONETIZATION"
                    color: dashboard.isPartnerUnlocked ? Theme.earnGreen : Theme.earnAccent
                    font.pixelSize: Ui.w(12)
                    font.bold: true
                }
            }

            Label {
                visible: !dashboard.needsSignIn
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.earnTextMuted
                font.pixelSize: Ui.w(13)
                text: dashboard.isPartnerUnlocked
                      ? "Your creator account is monetized and ready to receive earnings."
                      : "Earn " + dashboard.zapsNeeded + " VEZ izozu to unlock monetization."
            }

            Item {
                visible: !dashboard.needsSignIn
                width: parent.width
                height: Ui.w(24)
                Label {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Balance"
                    color: Theme.text
                    font.pixelSize: Ui.w(16)
                    font.bold: true
                }
                Row {
                    visible: !dashboard.isPartnerUnlocked
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(4)
                    EarnIcon { name: "lock"; color: Theme.earnTextMuted; size: Ui.w(16) }
                    Label {
                        text: dashboard.score + " / 50 Zaps"
                        color: Theme.earnTextMuted
                        font.pixelSize: Ui.w(13)
                    }
                }
            }

            Rectangle {
                visible: !dashboard.isPartnerUnlocked && !dashboard.needsSignIn
                width: parent.width
                height: Ui.w(44)
                radius: Ui.w(12)
                color: Theme.earnOrangeSoft
                Row {
                    anchors.centerIn: parent
                    spacing: Ui.w(6)
                    EarnIcon { name: "bolt"; color: Theme.warning; size: Ui.w(18) }
                    Label {
                        text: "Earn 50 zaps to get monetized!"
                        color: Theme.warning
                        font.pixelSize: Ui.w(13)
                        font.bold: true
                    }
                }
            }

            Column {
                visible: !dashboard.needsSignIn
                anchors.horizontalCenter: parent.horizontalCenter
                width: Ui.w(240)
                spacing: Ui.h(4)
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "VEZ IZOZU"
                    font.pixelSize: Ui.w(11)
                    font.letterSpacing: Ui.w(3)
                    color: Theme.earnTextMuted
                }
                Label {
                    objectName: "scoreValue"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dashboard.score
                    font.pixelSize: Ui.w(52)
                    font.bold: true
                    color: Theme.text
                }
                // The dashes run 9 above and 21 below the line's box: the room around it keeps
                // them clear of the score and of "EARNINGS".
                Item {
                    objectName: "conversionLineRoom"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: conversionLine.width
                    height: conversionLine.height + Ui.w(9 + 21)
                    ZapConversionLine {
                        id: conversionLine
                        y: Ui.w(9)
                        running: page.shown && !UserActivity.resting
                    }
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "EARNINGS"
                    font.pixelSize: Ui.w(11)
                    font.letterSpacing: Ui.w(3)
                    color: Theme.earnTextMuted
                }
                Label {
                    objectName: "balanceValue"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dashboard.balanceText
                    font.pixelSize: Ui.w(44)
                    font.bold: true
                    color: Theme.earnGreen
                }
            }

            Item {
                visible: !dashboard.needsSignIn
                width: parent.width
                height: Ui.w(28)
                Label {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Lifetime earnings"
                    color: Theme.text
                    font.pixelSize: Ui.w(14)
                }
                Label {
                    objectName: "lifetimeValue"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: dashboard.lifetimeText
                    color: Theme.text
                    font.pixelSize: Ui.w(14)
                    font.bold: true
                }
            }

            Item {
                visible: !dashboard.needsSignIn
                width: parent.width
                height: Ui.w(36)
                Label {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Recent withdrawals"
                    color: Theme.text
                    font.pixelSize: Ui.w(16)
                    font.bold: true
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(4)
                    BusyIndicator {
                        visible: dashboard.isRefreshingWithdrawals
                        running: visible && page.shown
                        width: Ui.w(24)
                        height: Ui.w(24)
                    }
                    IconButton {
                        objectName: "withdrawalsRefresh"
                        padding: 10
                        visible: !dashboard.isRefreshingWithdrawals
                        Accessible.name: "Refresh withdrawals"
                        onClicked: dashboard.refreshWithdrawals()
                        contentItem: EarnIcon { name: "refresh"; color: Theme.text; size: Ui.w(20) }
                    }
                    TextButton {
                        objectName: "viewAllWithdrawals"
                        visible: dashboard.withdrawals.count > 3
                        text: "View all"
                        Accessible.name: "View all withdrawals"
                        ink: Theme.earnAccent
                        fontSize: Ui.w(13)
                        fontWeight: Font.Bold
                        onClicked: withdrawalDrawer.open()
                    }
                }
            }

            Rectangle {
                visible: !dashboard.needsSignIn
                width: parent.width
                height: withdrawalsBody.implicitHeight + Ui.w(24)
                radius: Ui.w(16)
                color: Theme.card
                border.width: 1
                border.color: Theme.earnBorder

                Column {
                    id: withdrawalsBody
                    x: Ui.w(12)
                    y: Ui.w(12)
                    width: parent.width - Ui.w(24)
                    spacing: Ui.w(6)

                    Column {
                        visible: dashboard.withdrawals.count === 0
                        width: parent.width
                        spacing: Ui.w(4)
                        EarnIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "receipt"
                            color: Theme.earnTextMuted
                            size: Ui.w(28)
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "No withdrawals yet"
                            color: Theme.text
                            font.bold: true
                            font.pixelSize: Ui.w(14)
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Your recent requests will appear here."
                            color: Theme.earnTextMuted
                            font.pixelSize: Ui.w(12)
                        }
                    }

                    Row {
                        visible: dashboard.withdrawals.count > 0
                        width: parent.width
                        Label {
                            width: parent.width * 0.5
                            text: "Amount"
                            color: Theme.earnTextMuted
                            font.pixelSize: Ui.w(12)
                        }
                        Label {
                            width: parent.width * 0.25
                            horizontalAlignment: Text.AlignRight
                            text: "Status"
                            color: Theme.earnTextMuted
                            font.pixelSize: Ui.w(12)
                        }
                        Label {
                            width: parent.width * 0.25
                            horizontalAlignment: Text.AlignRight
                            text: "Message"
                            color: Theme.earnTextMuted
                            font.pixelSize: Ui.w(12)
                        }
                    }

                    Repeater {
                        objectName: "withdrawalPreview"
                        model: dashboard.withdrawals
                        delegate: WithdrawalRow {
                            required property int index
                            visible: index < 3
                            width: parent ? parent.width : 0
                            onOpenMessage: text => messageSheet.show(text)
                        }
                    }
                }
            }

            FilledButton {
                objectName: "dashboardAction"
                visible: !dashboard.needsSignIn
                width: parent.width
                height: Math.max(Ui.w(48), 48)
                enabled: !(dashboard.isKycVerified && !dashboard.isPartnerUnlocked)
                text: dashboard.isKycVerified
                      ? (dashboard.isPartnerUnlocked ? "Withdraw" : "Await monetization")
                      : "Verify your identity"
                fill: Theme.text
                ink: Theme.textInverse
                radius: Ui.w(14)
                fontSize: Ui.w(15)
                fontWeight: Font.Bold
                onClicked: page.pressAction()
            }

            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: dashboard.isLoading ? "Updating" : "Pull down to refresh"
                color: Theme.earnTextMuted
                font.pixelSize: Ui.w(11)
            }
        }
    }

    WithdrawalMessageSheet {
        id: messageSheet
    }

    BottomSheet {
        id: withdrawalDrawer
        objectName: "withdrawalDrawer"
        heightFactor: 0.75
        bodyHeight: _windowHeight * 0.75

        Column {
            anchors.fill: parent
            anchors.margins: Ui.w(16)
            spacing: Ui.w(8)
            Item {
                width: parent.width
                height: Ui.w(32)
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Withdrawal requests"
                    color: Theme.text
                    font.pixelSize: Ui.w(17)
                    font.bold: true
                }
                IconButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 10
                    Accessible.name: "Close"
                    onClicked: withdrawalDrawer.close()
                    contentItem: EarnIcon { name: "close"; color: Theme.text; size: Ui.w(20) }
                }
            }
            Label {
                visible: dashboard.withdrawals.count === 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "No withdrawal requests found yet."
                color: Theme.earnTextMuted
            }
            ListView {
                objectName: "withdrawalDrawerList"
                width: parent.width
                height: parent.height - Ui.w(48)
                clip: true
                model: dashboard.withdrawals
                spacing: Ui.w(6)
                delegate: WithdrawalRow {
                    width: ListView.view.width
                    onOpenMessage: text => messageSheet.show(text)
                }
            }
        }
    }

    SettlementReportsSheet {
        id: reportsSheet
        services: page.services
        shown: page.shown
    }

    MonetizationPromptDialog {
        id: piggyDialog
        shown: page.shown
    }

    SnackBar {
        id: snackBar
        objectName: "earningsSnackBar"
        bottomRoom: page.footRoom + page.endInset
    }
}
