import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The two-page notice of what comes next. Its "Close" button or Escape closes it; a tap outside
// does not.
BottomSheet {
    id: sheet

    property bool _secondPage: false

    // "Close" was pressed: the opener stores the time and then closes the sheet.
    signal closeRequested()

    readonly property color _textColor: Theme.text
    readonly property var _page: _secondPage
        ? { title: "And there is more", headline: "A smoother Velto is on the way",
            text: "We are rebuilding key experiences, fixing bugs and issues, and adding event-wise themes with special badges for your community moments.",
            button: "Close", picture: "qrc:/korvantis/assets/bug_fix.png" }
        : { title: "What's coming next", headline: "Ostrivane For your Zelmora",
            text: "In the next update, you will get a dedicated workspace to manage your communities and automate how members and users are handled \u2014 exactly the way you want.",
            button: "What's the Next Exciting Feature?",
            picture: "qrc:/korvantis/assets/aimanager.png" }

    // Against the window's sides and bottom rather than floating, over a dimmed home.
    docked: true
    closePolicy: Popup.NoAutoClose
    height: (parent ? parent.height : 844) * 0.68
    fill: Theme.drawerBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        Keys.onEscapePressed: sheet.closeRequested()

        Label {
            objectName: "upcomingTitle"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: sheet._page.title
            font.bold: true
            font.pixelSize: 20
            color: sheet._textColor
        }

        // The page's picture fills the height that is left, cropped to cover, shaded towards
        // the bottom.
        Image {
            objectName: "upcomingPicture"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The picture's own size must not stretch the sheet: it takes what is left.
            Layout.preferredWidth: 0
            Layout.preferredHeight: 0
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            // Decoded while the sheet shows only: the home keeps the sheet, closed, for the run.
            source: sheet.visible ? sheet._page.picture : ""
            fillMode: Image.PreserveAspectCrop
            clip: true
            smooth: true
            Accessible.role: Accessible.Graphic
            Accessible.name: sheet._page.headline

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.45; color: "transparent" }
                    GradientStop { position: 1; color: Theme.homeUpcomingShade }
                }
            }
        }

        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: sheet._page.headline
            font.bold: true
            font.pixelSize: 17
            wrapMode: Text.Wrap
            color: sheet._textColor
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: sheet._page.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
            color: sheet._textColor
            opacity: 0.7
        }

        Button {
            objectName: "upcomingButton"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            text: sheet._page.button
            // The keys start here, so that Enter reads on and Escape leaves at once.
            focus: true
            // Named outright: a name set by the button itself changes without telling readers.
            Accessible.name: text
            palette.button: Theme.systemBlue
            palette.buttonText: Theme.inkOnDark
            onClicked: {
                if (sheet._secondPage)
                    sheet.closeRequested();
                else
                    sheet._secondPage = true;
            }
        }
    }
}
