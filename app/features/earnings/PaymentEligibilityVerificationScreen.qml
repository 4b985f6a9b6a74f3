pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvantis

// Payout verification: the payout profile's state and, when it is not verified, the one-time
// identity verification (introduction, country, age, review) that ends in the success view.
// Tells `closed` when it leaves; the earnings page reloads then.
Page {
    id: screen

    objectName: "paymentVerificationScreen"
    Accessible.name: "Payout verification"

    property ServicesContextHolder services
    property real availableBalance: 0
    property var profileId: null

    signal closed()

    readonly property string amountText: verification.amountText

    function _close() {
        if (screen.StackView.view)
            Routes.back(screen.StackView.view);
    }
    StackView.onRemoved: screen.closed()

    background: Rectangle { color: Theme.earnPage }

    PaymentVerificationState {
        id: verification
        services: screen.services
        profileId: screen.profileId
        availableBalance: screen.availableBalance
        onNotice: text => snackBar.show(text)
    }

    component Primary: FilledButton {
        width: parent ? parent.width : 0
        height: Ui.w(54)
        fill: Theme.link
        ink: Theme.inkOnDark
        radius: Ui.w(14)
        fontSize: Ui.w(15)
        fontWeight: Font.Bold
    }

    component Notice: Rectangle {
        id: notice
        property string iconName
        property string text
        width: parent ? parent.width : 0
        height: noticeText.implicitHeight + Ui.w(24)
        radius: Ui.w(12)
        color: Theme.card
        border.width: 1
        border.color: Theme.earnBorder
        EarnIcon {
            id: noticeIcon
            x: Ui.w(12); y: Ui.w(12)
            name: notice.iconName; color: Theme.link; size: Ui.w(20)
        }
        Label {
            id: noticeText
            objectName: "noticeText"
            anchors.left: noticeIcon.right
            anchors.leftMargin: Ui.w(10)
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(12)
            y: Ui.w(12)
            wrapMode: Text.WordWrap
            text: notice.text
            color: Theme.text
            font.pixelSize: Ui.w(13)
        }
    }

    component Choice: RowButton {
        id: choice
        property bool selected: false
        width: parent ? parent.width : 0
        height: Ui.w(52)
        // A delegate is read as a list item whatever its role says: a radio button in its
        // place tells which answer is chosen.
        Accessible.ignored: true
        TapTarget {
            Accessible.role: Accessible.RadioButton
            Accessible.name: choice.text
            Accessible.checkable: true
            Accessible.checked: choice.selected
            onActivated: choice.clicked()
        }
        contentItem: Row {
            spacing: Ui.w(10)
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Ui.w(18); height: width; radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: choice.selected ? Theme.link : Theme.earnBorder
                Rectangle {
                    anchors.centerIn: parent
                    visible: choice.selected
                    width: parent.width / 2; height: width; radius: width / 2
                    color: Theme.link
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.text
                color: Theme.text
                Accessible.ignored: true // the radio button says it
            }
        }
        background: Rectangle {
            radius: Ui.w(12)
            color: Theme.card
            border.width: choice.selected ? 2 : 1
            border.color: choice.selected ? Theme.link : Theme.earnBorder
        }
    }

    component ReviewRow: Item {
        id: review
        property string iconName
        property string label
        property string value
        property string badge
        width: parent ? parent.width : 0
        height: Ui.w(56)
        EarnIcon { anchors.verticalCenter: parent.verticalCenter; name: review.iconName; color: Theme.earnTextMuted; size: Ui.w(22) }
        Column {
            x: Ui.w(34)
            anchors.verticalCenter: parent.verticalCenter
            Label { text: review.label; color: Theme.earnTextMuted; font.pixelSize: Ui.w(11) }
            Label { objectName: "reviewValue"; text: review.value; color: Theme.text; font.bold: true }
        }
        Label {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: review.badge
            color: Theme.earnGreen
            font.bold: true
        }
    }

    header: ToolBar {
        height: Ui.w(56)
        background: Rectangle { color: Theme.earnPage }
        IconButton {
            objectName: "verificationLeading"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            padding: 8
            Accessible.name: verification.step === 0 ? "Close" : "Back"
            onClicked: verification.step === 0 ? screen._close() : verification.back()
            contentItem: EarnIcon {
                name: verification.step === 0 ? "close" : "back"
                color: Theme.text
                size: Ui.w(24)
            }
        }
        Label {
            anchors.centerIn: parent
            text: "Payout verification"
            color: Theme.text
            font.pixelSize: Ui.w(17)
            font.bold: true
        }
        ProgressBar {
            visible: verification.step > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            value: verification.step / 5
        }
    }

    Flickable {
        id: stepFlick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + Ui.w(40)
        clip: true

        // One column, centred in a wide window.
        Column {
            id: content
            x: (stepFlick.width - width) / 2
            y: Ui.w(20)
            width: Math.min(stepFlick.width - Ui.w(40), Ui.w(520))
            spacing: Ui.w(14)

            // The identity service answers only a session.
            EmailSignInCard {
                visible: verification.needsSignIn
                width: parent.width
                services: screen.services
                what: "Identity verification and payouts"
            }

            // 0: status dashboard
            Column {
                visible: verification.step === 0 && !verification.needsSignIn
                width: parent.width
                spacing: Ui.w(12)
                readonly property int row: verification.status === "VERIFIED" ? 0
                    : verification.isUnderReview ? 1
                    : verification.status === "IN_PROGRESS" ? 2
                    : verification.status === "VERIFICATION_FAILED" ? 3 : 4
                Label { text: "Your earnings"; color: Theme.text; font.pixelSize: Ui.w(24); font.bold: true }
                Label { text: "Available for payout"; color: Theme.earnTextMuted }
                Label { text: screen.amountText; color: Theme.earnGreen; font.pixelSize: Ui.w(36); font.bold: true }
                Notice {
                    objectName: "statusNotice"
                    iconName: ["verified", "hourglass", "pending", "error", "lock"][parent.row]
                    text: [
                        "Identity verified. Your payout profile is active.",
                        "Your identity verification is under review. We will update this screen when a decision is made.",
                        "Your verification is in progress. Please finish the secure verification flow you already started.",
                        verification.failureReason.length > 0 ? verification.failureReason
                                                              : "Verification was not approved. You can try again.",
                        "Payouts are locked until verification is complete."
                    ][parent.row]
                }
                Primary {
                    objectName: "statusAction"
                    enabled: parent.row < 3 || !verification.isStarting
                    text: parent.row === 0 ? "View Earnings"
                        : parent.row < 3 ? "Check status"
                        : verification.isStarting ? "Opening secure verification…"
                        : parent.row === 3 ? "Try verification again" : "Complete Verification"
                    onClicked: {
                        if (parent.row === 0)
                            screen._close();
                        else if (parent.row < 3)
                            verification.refreshStatus();
                        else
                            verification.next();
                    }
                }
            }

            // 1: introduction
            Column {
                visible: verification.step === 1 && !verification.needsSignIn
                width: parent.width
                spacing: Ui.w(12)
                Rectangle {
                    width: Ui.w(66); height: width; radius: width / 2
                    color: Theme.withAlpha(Theme.link, 0.14)
                    EarnIcon { anchors.centerIn: parent; name: "verified"; color: Theme.link; size: Ui.w(31) }
                }
                Label { text: "Verify your identity"; color: Theme.text; font.pixelSize: Ui.w(24); font.bold: true }
                Label {
                    width: parent.width; wrapMode: Text.WordWrap; color: Theme.earnTextMuted
                    text: "To protect creators and prevent duplicate payout accounts, we need to verify your identity once."
                }
                Row { spacing: Ui.w(8); EarnIcon { name: "check"; color: Theme.earnGreen; size: Ui.w(18) } Label { text: "Government-issued ID"; color: Theme.text } }
                Row { spacing: Ui.w(8); EarnIcon { name: "check"; color: Theme.earnGreen; size: Ui.w(18) } Label { text: "Basic personal details"; color: Theme.text } }
                Label { text: "Usually takes a few minutes."; color: Theme.earnTextMuted }
                Primary { objectName: "introStart"; text: "Start Verification"; onClicked: verification.next() }
                Label {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
                    font.pixelSize: Ui.w(11); color: Theme.earnTextMuted
                    text: "Your information is used only for identity and payout verification."
                }
            }

            // 2: country
            Column {
                visible: verification.step === 2 && !verification.needsSignIn
                width: parent.width
                spacing: Ui.w(12)
                Label { text: "Where do you live?"; color: Theme.text; font.pixelSize: Ui.w(24); font.bold: true }
                Label { text: "This country is tied to your payout profile."; color: Theme.earnTextMuted }
                RowButton {
                    objectName: "countryCard"
                    width: parent.width
                    height: Ui.w(64)
                    Accessible.name: "Payout country " + verification.countryName
                    onClicked: countryPicker.open()
                    contentItem: Row {
                        spacing: Ui.w(12)
                        Label { anchors.verticalCenter: parent.verticalCenter; text: verification.countryFlag; font.pixelSize: Ui.w(28) }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Label { text: verification.countryName; color: Theme.text; font.bold: true }
                            Label {
                                text: verification.currencyName + " (" + verification.currencyCode + ")"
                                color: Theme.earnTextMuted
                            }
                        }
                        EarnIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_down"; color: Theme.text; size: Ui.w(22) }
                    }
                    background: Rectangle { radius: Ui.w(12); color: Theme.card; border.width: 1; border.color: Theme.earnBorder }
                }
                Label {
                    width: parent.width; wrapMode: Text.WordWrap; color: Theme.earnTextMuted; font.pixelSize: Ui.w(12)
                    text: "Search all available countries and select the currency assigned to your payout country."
                }
                Label {
                    width: parent.width; wrapMode: Text.WordWrap; color: Theme.earnTextMuted; font.pixelSize: Ui.w(12)
                    text: "Country changes after verification starts require support and re-verification."
                }
                Primary { objectName: "countryContinue"; text: "Continue"; onClicked: verification.next() }
            }

            // 3: age
            Column {
                visible: verification.step === 3 && !verification.needsSignIn
                width: parent.width
                spacing: Ui.w(12)
                Label { text: "Tell us your age"; color: Theme.text; font.pixelSize: Ui.w(24); font.bold: true }
                Choice {
                    objectName: "adultChoice"
                    text: "I'm 18 or older"
                    selected: verification.isAdult === true
                    onClicked: verification.isAdult = true
                }
                Choice {
                    objectName: "minorChoice"
                    text: "I'm under 18"
                    selected: verification.isAdult === false
                    onClicked: verification.isAdult = false
                }
                Notice {
                    visible: verification.isAdult === false
                    iconName: "family"
                    text: "A parent or legal guardian must complete verification and receive payouts for under-18 creators."
                }
                Primary {
                    objectName: "ageContinue"
                    enabled: verification.isAdult !== undefined
                    text: verification.isAdult === false ? "Continue with Parent/Guardian" : "Continue"
                    onClicked: verification.next()
                }
            }

            // 4: review
            Column {
                visible: verification.step === 4 && !verification.needsSignIn
                width: parent.width
                spacing: Ui.w(12)
                Label { text: "Review your payout profile"; color: Theme.text; font.pixelSize: Ui.w(24); font.bold: true }
                ReviewRow {
                    iconName: "person"
                    label: "Verification type"
                    value: verification.isAdult === false ? "Guardian verification required" : "Secure verification"
                    badge: verification.isAdult === false ? "Pending" : "Ready"
                }
                ReviewRow {
                    iconName: "globe"
                    label: "Country & currency"
                    value: verification.countryName + " · " + verification.currencyCode
                    badge: "Confirmed"
                }
                Notice {
                    visible: verification.isAdult === false
                    iconName: "info"
                    text: "Under-18 creator verification is not supported in this flow. Please contact support."
                }
                Primary {
                    objectName: "startSecureVerification"
                    enabled: verification.isAdult === true && !verification.isStarting
                    text: verification.isAdult === false ? "Guardian flow unavailable" : "Start secure verification"
                    onClicked: verification.startVerification()
                }
            }

            // 5: success
            Column {
                visible: verification.step === 5 && !verification.needsSignIn
                width: parent.width
                spacing: Ui.w(12)
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Ui.w(66); height: width; radius: width / 2
                    color: Theme.earnGreenSoft
                    EarnIcon { anchors.centerIn: parent; name: "verified"; color: Theme.earnGreen; size: Ui.w(31) }
                }
                Label {
                    objectName: "verifiedTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "You're verified!"; color: Theme.text; font.pixelSize: Ui.w(24); font.bold: true
                }
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: "Your payout profile is now active."; color: Theme.earnTextMuted }
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: screen.amountText; color: Theme.earnGreen; font.pixelSize: Ui.w(36); font.bold: true }
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: "Available for payout"; color: Theme.earnTextMuted }
                Primary { objectName: "viewEarnings"; text: "View Earnings"; onClicked: screen._close() }
            }
        }
    }

    BottomSheet {
        id: countryPicker
        objectName: "countryPicker"
        bodyHeight: _windowHeight * 0.7
        // Each opening starts with the whole list.
        onOpened: countrySearch.text = ""
        TextField {
            id: countrySearch
            objectName: "countrySearch"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Ui.w(12)
            placeholderText: "Search countries"
            Accessible.name: "Search countries"
        }
        ListView {
            objectName: "countryList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: countrySearch.bottom
            anchors.bottom: parent.bottom
            anchors.topMargin: Ui.w(8)
            clip: true
            model: verification.countriesMatching(countrySearch.text)
            delegate: RowButton {
                required property var modelData
                width: ListView.view.width
                text: modelData.flag + "  " + modelData.name + " · " + modelData.currency
                Accessible.name: modelData.name
                onClicked: {
                    verification.chooseCountry(modelData.index);
                    countryPicker.close();
                }
            }
        }
    }

    SnackBar {
        id: snackBar
        objectName: "verificationSnackBar"
    }
}
