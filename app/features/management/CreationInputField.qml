import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// One bordered input of the profile step: an icon, an optional fixed prefix, and the text
// field (several lines when maxLines is above 1) with its hint as placeholder.
Rectangle {
    id: box

    required property string hint
    required property string icon
    property string prefix
    property int maxLines: 1
    // The field's text; edits come back through edited().
    property string text
    readonly property alias input: field

    signal edited(string text)

    implicitHeight: Math.max(56, field.implicitHeight + 16)
    radius: 14
    color: Theme.creationSurface
    border.width: field.activeFocus ? 2 : 1
    border.color: field.activeFocus ? Theme.creationAccent : Theme.creationBorder

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10

        WizardIcon {
            Layout.alignment: box.maxLines > 1 ? Qt.AlignTop : Qt.AlignVCenter
            Layout.topMargin: box.maxLines > 1 ? 16 : 0
            size: 20
            name: box.icon
            color: Theme.creationTextMuted
        }
        Label {
            visible: box.prefix.length > 0
            text: box.prefix
            color: Theme.creationTextMuted
            font.pixelSize: 16
        }
        TextArea {
            id: field
            Layout.fillWidth: true
            Layout.preferredHeight: box.maxLines > 1
                ? Math.min(implicitHeight, topPadding + bottomPadding + font.pixelSize * 1.4 * box.maxLines)
                : implicitHeight
            text: box.text
            placeholderText: box.hint
            placeholderTextColor: Theme.creationTextMuted
            color: Theme.creationText
            font.pixelSize: 16
            wrapMode: box.maxLines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
            background: null
            Accessible.name: box.hint
            Keys.onReturnPressed: event => event.accepted = box.maxLines === 1
            Keys.onEnterPressed: event => event.accepted = box.maxLines === 1
            onTextChanged: {
                // A single line never takes a pasted line break.
                if (box.maxLines === 1 && text.indexOf("\n") >= 0) {
                    text = text.replace(/\n/g, " ");
                    return;
                }
                if (text !== box.text)
                    box.edited(text);
            }
        }
    }
}
