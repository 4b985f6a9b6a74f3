import QtQuick
import Korvantis

// A navigation destination's icon: the looping animation when one is given, else the picture.
Item {
    id: icon

    property string imageAsset
    property string lottieAsset

    Image {
        objectName: "navIconImage"
        visible: icon.lottieAsset === ""
        anchors.fill: parent
        source: visible && icon.imageAsset !== "" ? icon.imageAsset : ""
        sourceSize: Qt.size(96, 96)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    LoopingAnimation {
        objectName: "navIconAnimation"
        visible: icon.lottieAsset !== ""
        // The player paints at the file's own size (64 x 64): scale it into the icon's box.
        anchors.centerIn: parent
        width: 64
        height: 64
        scale: Math.min(icon.width, icon.height) / 64
        source: icon.lottieAsset
        // Plays only while it can be seen and the program is in use: hidden, minimised or left
        // alone, it stays still.
        shown: visible && Window.visibility !== Window.Hidden
               && Window.visibility !== Window.Minimized && !UserActivity.resting
    }
}
