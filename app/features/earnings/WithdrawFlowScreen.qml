import QtQuick
import QtQuick.Controls
import Korvantis

// A payout of wallet money to a bank account: the profile's withdrawal lock, then the amount and
// bank details. Closes with finished(true) after a recorded request; the back arrow leaves
// without one.
Page {
    id: screen

    objectName: "withdrawFlowScreen"
    Accessible.name: "Withdraw funds"

    property ServicesContextHolder services
    property real availableBalance: 0
    property var profileId: null
    property string countryCode: "US"

    // Told once, when the page closes: true after a recorded request.
    signal finished(bool ok)

    property bool _answered: false
    function _close(ok: bool) {
        if (!_answered) {
            _answered = true;
            screen.finished(ok);
        }
        if (screen.StackView.view)
            Routes.back(screen.StackView.view);
    }

    StackView.onRemoved: if (!_answered) { _answered = true; screen.finished(false); }

    background: Rectangle { color: Theme.earnPage }

    WithdrawFlowScreenState {
        id: flow
        services: screen.services
        profileId: screen.profileId
        availableBalance: screen.availableBalance
        countryCode: screen.countryCode
        onSubmitted: amountText => {
            doneDialog.amountText = amountText;
            doneDialog.open();
        }
    }

    header: ToolBar {
        height: Ui.w(56)
        background: Rectangle { color: Theme.earnPage }
        IconButton {
            objectName: "withdrawBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            padding: 8
            Accessible.name: "Back"
            onClicked: screen._close(false)
            contentItem: EarnIcon { name: "back"; color: Theme.text; size: Ui.w(24) }
        }
        Label {
            anchors.centerIn: parent
            text: "Withdraw funds"
            color: Theme.text
            font.pixelSize: Ui.w(17)
            font.bold: true
        }
        ProgressBar {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            value: flow.step === 0 ? 0.25 : 0.5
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
            spacing: Ui.w(12)

            // Without a backend session no payout can be requested: said in place of the
            // lock and the form.
            EmailSignInCard {
                width: parent.width
                visible: flow.needsSignIn
                services: screen.services
                what: "Withdrawals"
            }

            Label {
                visible: !flow.needsSignIn
                text: flow.step === 1 ? "Payout details"
                                      : (flow.hasLock ? "Withdraw lock" : "Set withdrawal lock")
                color: Theme.text
                font.pixelSize: Ui.w(22)
                font.bold: true
            }
            Label {
                visible: !flow.needsSignIn
                width: parent.width
                wrapMode: Text.WordWrap
                color: Theme.earnTextMuted
                font.pixelSize: Ui.w(13)
                text: flow.step === 1 ? "Enter the withdrawal amount and bank details."
                      : (flow.hasLock ? "Enter your existing withdrawal password to continue."
                                      : "Create a withdrawal password to protect every payout request.")
            }

            // Lock step
            Column {
                visible: flow.step === 0 && !flow.needsSignIn
                width: parent.width
                spacing: Ui.w(10)
                EarnField {
                    id: existingPassword
                    objectName: "lockPassword"
                    visible: flow.hasLock
                    label: "Withdrawal password"
                    secret: true
                }
                EarnField {
                    id: newPassword
                    objectName: "lockNewPassword"
                    visible: !flow.hasLock
                    label: "Create password"
                    secret: true
                }
                EarnField {
                    id: confirmPassword
                    objectName: "lockConfirmPassword"
                    visible: !flow.hasLock
                    label: "Confirm password"
                    secret: true
                }
            }

            // Details step
            Column {
                visible: flow.step === 1 && !flow.needsSignIn
                width: parent.width
                spacing: Ui.w(10)
                Label {
                    text: "Available balance"
                    color: Theme.earnTextMuted
                    font.pixelSize: Ui.w(12)
                }
                Label {
                    objectName: "withdrawBalance"
                    text: flow.balanceText
                    color: Theme.text
                    font.pixelSize: Ui.w(30)
                    font.bold: true
                }
                EarnField {
                    id: amountField
                    objectName: "amountField"
                    label: "Amount (" + flow.currencyCode + ")"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                }
                EarnField { id: holderField; objectName: "holderField"; label: "Beneficiary / Account Holder Name *" }
                EarnField { id: bankNameField; objectName: "bankNameField"; label: "Bank Name *" }
                EarnField { id: accountField; objectName: "accountField"; label: "Account Number / IBAN *" }
                EarnField {
                    id: identifierField
                    objectName: "identifierField"
                    label: "Bank Identifier (SWIFT / BIC / IFSC / Routing Number) *"
                }
                EarnField { id: addressField; objectName: "addressField"; label: "Bank Address" }
                EarnField { label: "Account Currency"; text: flow.currencyCode; enabled: false }
                EarnField { label: "Bank Country"; text: flow.countryCode; enabled: false }
            }

            Label {
                objectName: "withdrawError"
                visible: flow.errorText.length > 0
                width: parent.width
                wrapMode: Text.WordWrap
                text: flow.errorText
                color: Theme.badgeRed
                font.pixelSize: Ui.w(13)
            }

            FilledButton {
                objectName: "withdrawPrimary"
                visible: !flow.needsSignIn
                width: parent.width
                height: Ui.w(54)
                enabled: !(flow.step === 1 && flow.isSubmitting)
                text: flow.step === 0 ? (flow.hasLock ? "Verify password" : "Save password")
                      : (flow.isSubmitting ? "Submitting…" : "Submit withdrawal request")
                fill: Theme.link
                ink: Theme.inkOnDark
                radius: Ui.w(14)
                fontSize: Ui.w(15)
                fontWeight: Font.Bold
                onClicked: {
                    if (flow.step === 0)
                        flow.continueFromLock(existingPassword.text, newPassword.text, confirmPassword.text);
                    else
                        flow.submitRequest(amountField.text, holderField.text, bankNameField.text,
                                           accountField.text, identifierField.text, addressField.text);
                }
            }
        }
    }

    DialogCard {
        id: doneDialog
        objectName: "withdrawDoneDialog"
        property string amountText
        width: Math.min(parent.width - Ui.w(40), Ui.w(360))
        padding: Ui.w(16)
        radius: 0
        fill: Theme.screenBackground
        outline: Theme.paletteDark
        closePolicy: Popup.NoAutoClose

        Column {
            width: doneDialog.availableWidth
            spacing: Ui.w(12)
            Row {
                spacing: Ui.w(8)
                EarnIcon { name: "check_circle"; color: Theme.earnGreen; size: Ui.w(22) }
                Label {
                    text: "Request submitted"
                    color: Theme.text
                    font.pixelSize: Ui.w(17)
                    font.bold: true
                }
            }
            Label {
                width: parent.width
                wrapMode: Text.WordWrap
                color: Theme.text
                text: "Your withdrawal of " + doneDialog.amountText
                      + " has been submitted. Your available balance has been updated."
            }
            Button {
                objectName: "withdrawDone"
                anchors.right: parent.right
                text: "Done"
                Accessible.name: "Done"
                onClicked: {
                    doneDialog.close();
                    screen._close(true);
                }
            }
        }
    }
}
