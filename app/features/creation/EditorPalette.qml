pragma Singleton
import QtQml

// The text-drop editor's colours, each list in the order it is shown: the text colours (the
// add-text sheet's row; the colour dialog offers the first seven) and the brush colours.
QtObject {
    readonly property var textColors: [
        { name: "White", value: "#ffffff" }, { name: "Black", value: "#000000" },
        { name: "Red", value: "#f44336" }, { name: "Yellow", value: "#ffeb3b" },
        { name: "Green", value: "#4caf50" }, { name: "Blue", value: "#2196f3" },
        { name: "Purple", value: "#9c27b0" }, { name: "Orange", value: "#ff9800" },
        { name: "Pink", value: "#e91e63" }, { name: "Teal", value: "#009688" }]
    readonly property var dialogColors: textColors.slice(0, 7).map(choice => choice.value)
    readonly property var brushColors: ["#ffffff", "#ff4d67", "#ff8a00", "#ffd166", "#6bffb1",
        "#5bc0ff", "#b28cff"]
}
