import QtQuick
import QtQuick.Controls
import Korvantis

// A scrolling list of member tiles over a members model.
ListView {
    id: list

    signal memberChosen(string key)

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List
    Accessible.name: "Members"

    delegate: MemberTile {
        width: ListView.view.width
        onChosen: key => list.memberChosen(key)
    }
}
