import QtQuick
import QtQuick.Controls
import Korvantis

// A creator's daily settlement runs, their chart and four totals. Loads once each time it opens.
BottomSheet {
    id: sheet

    objectName: "settlementReportsSheet"

    property ServicesContextHolder services
    property string profileId
    // The page holding the sheet is shown.
    property bool shown: true

    heightFactor: 0.82
    bodyHeight: _windowHeight * 0.82

    onOpened: reports.load(sheet.profileId)

    SettlementReportsState {
        id: reports
        services: sheet.services
    }

    component StatCard: Rectangle {
        id: card
        property string label
        property string value
        property string caption
        property color accent
        height: Ui.w(86)
        radius: Ui.w(12)
        color: Theme.withAlpha(accent, 0.12)
        border.width: 1
        border.color: Theme.withAlpha(accent, 0.3)
        Column {
            anchors.centerIn: parent
            width: parent.width - Ui.w(12)
            spacing: Ui.w(2)
            Label { text: card.label; color: card.accent; font.pixelSize: Ui.w(11); font.bold: true }
            Label {
                objectName: "statValue"
                width: parent.width
                text: card.value
                color: Theme.text
                font.pixelSize: Ui.w(16)
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
            }
            Label { text: card.caption; color: Theme.earnTextMuted; font.pixelSize: Ui.w(10) }
        }
    }

    Column {
        id: body
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(16)
        spacing: Ui.w(10)

        Item {
            width: parent.width
            height: Ui.w(32)
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(8)
                EarnIcon { name: "bar_chart"; color: Theme.earnGreen; size: Ui.w(22) }
                Label {
                    text: "Daily Settlement Reports"
                    color: Theme.text
                    font.pixelSize: Ui.w(17)
                    font.bold: true
                }
            }
            IconButton {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                padding: 10
                Accessible.name: "Close"
                onClicked: sheet.close()
                contentItem: EarnIcon { name: "close"; color: Theme.text; size: Ui.w(20) }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.earnBorder }

        EmailSignInCard {
            objectName: "reportsSignInCard"
            visible: reports.needsSignIn
            width: parent.width
            services: sheet.services
            what: "Your settlement reports"
        }

        Row {
            visible: !reports.needsSignIn
            spacing: Ui.w(8)
            StatCard {
                objectName: "lifetimeEarnedCard"
                width: (body.width - Ui.w(16)) / 3
                label: "Lifetime Earned"; value: reports.lifetimeText
                caption: "all-time settlements"; accent: Theme.earnGreen
            }
            StatCard {
                objectName: "settledZapsCard"
                width: (body.width - Ui.w(16)) / 3
                label: "Settled Zaps"; value: reports.totalZaps
                caption: "across all runs"; accent: Theme.link
            }
            StatCard {
                objectName: "liveZapsCard"
                width: (body.width - Ui.w(16)) / 3
                label: "Live Zaps"; value: reports.currentZapScore
                caption: "current cycle"; accent: Theme.warning
            }
        }

        Item {
            visible: !reports.needsSignIn
            width: parent.width
            height: Ui.w(28)
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(6)
                EarnIcon { name: "wallet"; color: Theme.earnTextMuted; size: Ui.w(18) }
                Label { text: "Wallet balance"; color: Theme.text; font.pixelSize: Ui.w(13) }
            }
            Label {
                objectName: "reportsWallet"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: reports.walletText
                color: Theme.text
                font.pixelSize: Ui.w(14)
                font.bold: true
            }
        }

        SettlementChart {
            objectName: "settlementChart"
            visible: reports.chartPoints.length > 0 && !reports.needsSignIn
            width: parent.width
            height: visible ? Ui.w(110) : 0
            points: reports.chartPoints
            barColor: Theme.earnGreen
            axisColor: Theme.earnBorder
            labelColor: Theme.earnTextMuted
            Accessible.role: Accessible.Chart
            Accessible.name: "Daily earnings chart"
        }

        Item {
            visible: !reports.needsSignIn
            width: parent.width
            height: Ui.w(24)
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "DAILY LOGS & RESETS"
                color: Theme.earnTextMuted
                font.pixelSize: Ui.w(12)
                font.letterSpacing: Ui.w(1.5)
            }
            Label {
                objectName: "runCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: reports.reports.count + " Runs"
                color: Theme.earnTextMuted
                font.pixelSize: Ui.w(12)
            }
        }

        Item {
            visible: !reports.needsSignIn
            width: parent.width
            height: Math.max(0, body.height - y)

            BusyIndicator {
                anchors.centerIn: parent
                // A closed sheet's content, or one whose page is not shown, keeps no spinner
                // turning.
                running: reports.isLoading && sheet.opened && sheet.shown
                visible: running
            }

            Column {
                anchors.centerIn: parent
                visible: !reports.isLoading && reports.reports.count === 0
                spacing: Ui.w(6)
                EarnIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "statistics"; color: Theme.earnTextMuted; size: Ui.w(32)
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No settlement reports yet"
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Server cron runs daily to settle Zaps & update revenue."
                    color: Theme.earnTextMuted
                    font.pixelSize: Ui.w(12)
                }
            }

            ListView {
                objectName: "reportList"
                anchors.fill: parent
                visible: !reports.isLoading && reports.reports.count > 0
                clip: true
                spacing: Ui.w(8)
                model: reports.reports
                delegate: Rectangle {
                    id: reportCard
                    required property string title
                    required property string zapsText
                    required property string earningText
                    width: ListView.view.width
                    height: Ui.w(64)
                    radius: Ui.w(12)
                    color: Theme.card
                    border.width: 1
                    border.color: Theme.earnBorder
                    Row {
                        x: Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.w(10)
                        Rectangle {
                            width: Ui.w(36); height: width; radius: width / 2
                            color: Theme.earnGreenSoft
                            EarnIcon { anchors.centerIn: parent; name: "settle"; color: Theme.earnGreen; size: Ui.w(20) }
                        }
                        Column {
                            Label { text: reportCard.title; color: Theme.text; font.bold: true; font.pixelSize: Ui.w(13) }
                            Label { text: reportCard.zapsText; color: Theme.earnTextMuted; font.pixelSize: Ui.w(11) }
                        }
                    }
                    Column {
                        anchors.right: parent.right
                        anchors.rightMargin: Ui.w(10)
                        anchors.verticalCenter: parent.verticalCenter
                        Label { text: reportCard.earningText; color: Theme.earnGreen; font.bold: true; font.pixelSize: Ui.w(14) }
                        Rectangle {
                            anchors.right: parent.right
                            width: settled.implicitWidth + Ui.w(8); height: Ui.w(16); radius: Ui.w(4)
                            color: Theme.earnGreenSoft
                            Label { id: settled; anchors.centerIn: parent; text: "SETTLED"; color: Theme.earnGreen; font.pixelSize: Ui.w(9) }
                        }
                    }
                }
            }
        }
    }
}
