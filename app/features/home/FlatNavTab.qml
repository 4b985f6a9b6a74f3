import QtQuick

// One destination of the straight and feather bars: the whole share of the row reacts to taps.
Item {
    id: tab

    property string imageAsset
    // Used instead of the picture when set.
    property string lottieAsset
    property bool selected: false
    property real size: 34

    signal tap()

    // The owner names the destination in Accessible.name.
    Accessible.role: Accessible.PageTab
    activeFocusOnTab: true
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tab.tap()

    NavIcon {
        anchors.centerIn: parent
        width: tab.size
        height: tab.size
        imageAsset: tab.imageAsset
        lottieAsset: tab.lottieAsset
        scale: tab.selected ? 1 : 0.88
        opacity: tab.selected ? 1 : 0.35
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    TapHandler {
        onTapped: tab.tap()
    }
}
