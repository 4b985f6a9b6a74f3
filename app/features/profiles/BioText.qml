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
    property color color: Theme.settingsText

    signal mentionClicked(string username)

    readonly property bool _preview: look === "preview"
    readonly property color _baseColor: _preview ? Theme.bioPreviewText : color
    readonly property bool _viewMore: look === "settings" ? BioRules.settingsViewMore(text)
                                    : look === "profile" ? BioRules.profileViewMore(text) : false
    readonly property string _html: _richText(text)

    spacing: 4

    function _escape(value: string): string {
        return value.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                    .replace(/"/g, "&quot;").replace(/\n/g, "<br>");
    }

    function _richText(value: string): string {
        const runs = BioRules.runs(value, bio._preview);
        let html = "";
        for (const run of runs) {
            const text = bio._escape(run.text);
            if (run.kind === "plain") {
                html += text;
            } else if (run.kind === "emoji") {
                html += "<span style=\"font-size:22px\">" + text + "</span>";
            } else if (run.kind === "mention") {
                const colour = bio.look === "profile" ? Theme.bioProfileMention : Theme.bioMention;
                const span = "<span style=\"color:" + colour + ";font-weight:800\">" + text + "</span>";
                html += bio.look === "profile"
                        ? "<a href=\"mention:" + encodeURIComponent(run.text.substring(1)) + "\" style=\"text-decoration:none\">" + span + "</a>"
                        : span;
            } else if (run.kind === "hashtag") {
                html += "<span style=\"color:" + Theme.bioHashtag + ";font-weight:800\">" + text + "</span>";
            } else {
                const colour = bio.look === "settings" ? Theme.bioLink : bio._baseColor;
                html += "<span style=\"color:" + colour + ";font-weight:800\">" + text + "</span>";
            }
        }
        return html;
    }

    function _openLink(link: string) {
        if (link.startsWith("mention:"))
            bio.mentionClicked(decodeURIComponent(link.substring(8)));
    }

    Label {
        objectName: "bioText"
        width: bio.width
        text: bio._html
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        horizontalAlignment: bio.look === "settings" ? Text.AlignHCenter : Text.AlignLeft
        maximumLineCount: bio._preview ? 1000 : 3
        elide: Text.ElideRight
        color: bio._baseColor
        font.pixelSize: bio._preview ? 16 : 14
        font.weight: bio._preview ? Font.Medium : Font.Bold
        Accessible.name: bio.text
        onLinkActivated: link => bio._openLink(link)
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
