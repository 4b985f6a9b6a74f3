import QtQuick
import QtQuick.Controls
import Korvantis

// A bio with its mentions, hashtags and links highlighted, in one of three looks:
//  "settings": the own header: centred, three lines, "View more" past 150 characters or 3 lines;
//  "preview":  the bio editor's live preview: every line, emoji enlarged, no button;
//  "profile":  another user's profile: three lines, mentions clickable (mentionClicked),
//              "View more" past 180 characters or 3 lines.
// "View more" opens the whole bio in a sheet.
Column {
    id: bio

    property string text
    property string look: "settings"
    property color color: Theme.inkStrong

    signal mentionClicked(string username)

    readonly property bool _preview: look === "preview"
    readonly property color _baseColor: _preview ? Theme.bioPreviewText : color
    readonly property bool _viewMore: look === "settings" ? BioRules.settingsViewMore(text)
                                    : look === "profile" ? BioRules.profileViewMore(text) : false
    readonly property var _runs: BioRules.runs(text, _preview)
    readonly property string _html: _richText(_runs, -1)
    // The bio as shown: whole in the preview, else cut to three lines with an ellipsis. Set
    // imperatively: the cut is measured on a hidden label, which a binding would loop on.
    property string _shown

    on_HtmlChanged: refit.restart()
    onWidthChanged: refit.restart()
    Component.onCompleted: _refit()

    // Several changes in one go are fitted once.
    Timer {
        id: refit
        interval: 0
        onTriggered: bio._refit()
    }

    function _refit() {
        _shown = _preview ? _html : _fitted(_runs, width);
    }

    spacing: 4

    function _escape(value: string): string {
        return value.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                    .replace(/"/g, "&quot;");
    }

    // The runs as rich text that keeps every blank and line break; with a limit of 0 or more,
    // only that many characters, followed by an ellipsis.
    function _richText(runs, limit: int): string {
        let html = "";
        let left = limit;
        for (const run of runs) {
            if (limit >= 0 && left <= 0)
                break;
            const part = limit >= 0 && run.text.length > left ? run.text.substring(0, left)
                                                                : run.text;
            left -= part.length;
            const text = bio._escape(part);
            if (run.kind === "plain") {
                html += text;
            } else if (run.kind === "emoji") {
                html += "<span style=\"font-size:22px\">" + text + "</span>";
            } else if (run.kind === "mention") {
                const colour = bio.look === "profile" ? Theme.bioProfileMention : Theme.royalBlue;
                const span = "<span style=\"color:" + colour + ";font-weight:800\">" + text + "</span>";
                html += bio.look === "profile"
                        ? "<a href=\"mention:" + encodeURIComponent(run.text.substring(1)) + "\" style=\"text-decoration:none\">" + span + "</a>"
                        : span;
            } else if (run.kind === "hashtag") {
                html += "<span style=\"color:" + Theme.markRed + ";font-weight:800\">" + text + "</span>";
            } else {
                const colour = bio.look === "settings" ? Theme.bioLink : bio._baseColor;
                html += "<span style=\"color:" + colour + ";font-weight:800\">" + text + "</span>";
            }
        }
        if (limit >= 0)
            html += "\u2026";
        return "<span style=\"white-space:pre-wrap\">" + html + "</span>";
    }

    // Rich text does not elide: the longest start of the bio that fits three lines with the
    // ellipsis is found on a hidden copy of the label.
    function _fitted(runs, width: real): string {
        if (width <= 0)
            return _html;
        measure.text = "<span style=\"white-space:pre-wrap\">x\nx\nx</span>";
        const threeLines = measure.implicitHeight + 0.5;
        measure.text = _html;
        if (measure.implicitHeight <= threeLines)
            return _html;
        let total = 0;
        for (const run of runs)
            total += run.text.length;
        let low = 0;
        let high = total - 1;
        while (low < high) {
            const middle = Math.ceil((low + high) / 2);
            measure.text = _richText(runs, middle);
            if (measure.implicitHeight <= threeLines)
                low = middle;
            else
                high = middle - 1;
        }
        return _richText(runs, low);
    }

    function _openLink(link: string) {
        if (link.startsWith("mention:"))
            bio.mentionClicked(decodeURIComponent(link.substring(8)));
    }

    Label {
        id: label
        objectName: "bioText"
        width: bio.width
        text: bio._shown
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        horizontalAlignment: bio.look === "settings" ? Text.AlignHCenter : Text.AlignLeft
        color: bio._baseColor
        font.pixelSize: bio._preview ? 16 : 14
        font.weight: bio._preview ? Font.Medium : Font.Bold
        Accessible.name: bio.text
        onLinkActivated: link => bio._openLink(link)
    }

    // Lays out candidate cuts for _fitted; never shown.
    Text {
        id: measure
        visible: false
        width: bio.width
        height: 0
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        font: label.font
    }

    Button {
        objectName: "bioViewMore"
        visible: bio._viewMore
        anchors.horizontalCenter: bio.look === "settings" ? parent.horizontalCenter : undefined
        anchors.right: bio.look === "profile" ? parent.right : undefined
        flat: true
        text: "View more"
        Accessible.name: "View more"
        onClicked: wholeBio.open()
    }

    BottomSheet {
        id: wholeBio
        heightFactor: 0.95
        bodyHeight: Math.min(wholeText.implicitHeight + 40, 2000)

        Flickable {
            anchors.fill: parent
            anchors.margins: 20
            contentHeight: wholeText.implicitHeight
            clip: true
            Label {
                id: wholeText
                objectName: "wholeBioText"
                width: parent.width
                text: bio._html
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                color: bio._baseColor
                font.pixelSize: 14
                font.weight: Font.Bold
                onLinkActivated: link => { wholeBio.close(); bio._openLink(link); }
            }
        }
    }
}
