pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvantis

// One rounded box split into equal segments, one per label; the selected segment is filled.
Rectangle {
    id: bar

    property var labels: []
    property int currentIndex: 0
    property color textColor: Theme.librarySheetText
    property color mutedColor: Theme.libraryMuted

    signal tabTapped(int index)

    readonly property real _segmentWidth: labels.length > 0 ? (width - 2 * _inset) / labels.length : 0
    readonly property real _inset: Ui.r(4)

    implicitHeight: Ui.h(42)
    radius: Ui.r(12)
    color: Theme.withAlpha(mutedColor, 0.12)

    Rectangle {
        objectName: "selectedSegment"
        x: bar._inset + bar.currentIndex * bar._segmentWidth
        y: bar._inset
        width: bar._segmentWidth
        height: bar.height - 2 * bar._inset
        radius: Ui.r(9)
        color: Theme.libraryTabSelected
        Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    Row {
        x: bar._inset
        y: bar._inset
        height: bar.height - 2 * bar._inset

        Repeater {
            model: bar.labels

            Item {
                id: segment

                required property string modelData
                required property int index
                readonly property bool selected: index === bar.currentIndex

                objectName: "tab_" + modelData
                Accessible.role: Accessible.PageTab
                activeFocusOnTab: true
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: if (!segment.selected) bar.tabTapped(segment.index)
                width: bar._segmentWidth
                height: parent.height

                Label {
                    anchors.centerIn: parent
                    text: segment.modelData
                    color: segment.selected ? bar.textColor : bar.mutedColor
                    font.pixelSize: Ui.r(13)
                    font.bold: segment.selected
                    Behavior on color { ColorAnimation { duration: 180 } }
                }
                TapHandler {
                    onTapped: {
                        if (!segment.selected)
                            bar.tabTapped(segment.index);
                    }
                }
            }
        }
    }
}
