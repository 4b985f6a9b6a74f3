import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The wide layout's branding panel: the product name, the tagline and the home screen picture,
// with four faint marks scattered behind them.
Rectangle {
    id: panel


    readonly property color _secondary: Theme.textSecondary
    readonly property color _mark: Theme.withAlpha(_secondary, 0.3)

    clip: true
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.signinBrandingTop }
        GradientStop { position: 1; color: Theme.signinBrandingBottom }
    }

    AnimatedDecorIcon {
        x: panel.width * 0.12
        y: panel.height * 0.14
        size: 28
        icon: "add"
        color: panel._mark
    }
    AnimatedDecorIcon {
        x: panel.width * 0.8
        y: panel.height * 0.22
        size: 28
        icon: "close"
        color: panel._mark
    }
    LoginIcon {
        x: panel.width * 0.18
        y: panel.height * 0.8
        size: 24
        name: "close"
        color: panel._mark
    }
    LoginIcon {
        x: panel.width * 0.85
        y: panel.height * 0.72
        size: 24
        name: "add"
        color: panel._mark
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: panel.width * 0.75
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Zelmora Desktop"
            font.family: "Oswald"
            font.bold: true
            font.pixelSize: Math.max(22, panel.width * 0.05)
            color: Theme.text
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Create. Drop. Earn."
            font.pixelSize: Math.max(13, panel.width * 0.025)
            color: panel._secondary
        }
        Image {
            objectName: "homeScreenPicture"
            Layout.topMargin: 16
            Layout.preferredWidth: panel.width * 0.75
            Layout.preferredHeight: implicitWidth > 0
                ? Layout.preferredWidth * implicitHeight / implicitWidth : 0
            source: "qrc:/korvantis/assets/home_screen.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            Accessible.role: Accessible.Graphic
            Accessible.name: "Zelmora Desktop home screen"
        }
    }
}
