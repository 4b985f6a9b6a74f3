pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The reaction pills under a bubble: the first four emojis with their counts, then "+n more".
// A pill opens the details sheet on its emoji (it does not toggle); the summary pill opens it on
// the first emoji. No reactions: no row and no gap.
Flow {
    id: bar

    property var store: null
    property string messageId
    // Own messages: pills aligned to the end.
    property bool mine: false

    property var _pills: []

    function refresh() {
        _pills = store && messageId !== "" ? store.pills(messageId) : [];
    }

    objectName: "reactionBar"
    visible: _pills.length > 0
    spacing: 6
    layoutDirection: mine ? Qt.RightToLeft : Qt.LeftToRight

    onStoreChanged: refresh()
    onMessageIdChanged: refresh()
    Component.onCompleted: refresh()

    Connections {
        target: bar.store
        function onReactionsChanged(ids) {
            if (ids.indexOf(bar.messageId) >= 0)
                bar.refresh();
        }
    }

    Repeater {
        model: bar._pills
        delegate: ReactionPill {
            required property var modelData
            objectName: modelData.summary ? "reactionSummaryPill" : "reactionPill"
            emoji: modelData.emoji
            label: modelData.label
            mine: modelData.mine
            Accessible.name: modelData.summary
                             ? "Reactions, " + modelData.label
                             : modelData.emoji + " " + modelData.count + " reactions"
            onClicked: bar.store.showDetails(bar.messageId, modelData.summary ? "" : modelData.emoji)
        }
    }
}
