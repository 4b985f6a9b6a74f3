import QtQuick
import QtQuick.Controls
import Korvantis

// The flows the chat's "Add to messages" entries open: the library sheet (GIFs, stickers, memes,
// music), the poll, event and location sheets and the link dialog. Each hands its result to the
// chat's sends.
Item {
    id: flows

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The chat state (CommunityMessagesScreenState).
    required property var chat
    required property string communityId

    readonly property var _sends: chat.sends

    function open(key) {
        if (_sends === null)
            return;
        if (key === "more") {
            LibrarySheetExt.showLibrarySheet(flows, giphy, url => flows._sends.sendGif(url), {
                memeSelected: path => flows._sends.sendMeme(path),
                stickerSelected: url => flows._sends.sendSticker(url),
                musicSelected: (title, previewUrl, artist) =>
                    flows._sends.sendMusic(title, previewUrl, artist)
            });
        } else if (key === "poll") {
            if (_pollSheet === null) {
                _pollSheet = pollSheetComponent.createObject(flows, { services: flows.services,
                                                                      communityId: flows.communityId });
                _pollSheet.created.connect(poll => flows._sends.sendPoll(poll));
            }
            _pollSheet.open();
        } else if (key === "events") {
            if (_eventSheet === null) {
                _eventSheet = eventSheetComponent.createObject(flows, { services: flows.services });
                _eventSheet.submitted.connect(event => flows._sends.sendEvent(event));
            }
            _eventSheet.open();
        } else if (key === "location") {
            CommunityLocationUI.showLocationCreationDrawer(flows,
                                                           place => flows._sends.sendLocation(place));
        } else if (key === "link") {
            linkDialog.openEmpty();
        }
    }

    GiphyFeed {
        id: giphy
        services: flows.services
    }

    // The poll and event sheets are made the first time they open and go with the chat.
    property PollCreationSheet _pollSheet: null
    property EventCreationSheet _eventSheet: null
    Component {
        id: pollSheetComponent
        PollCreationSheet {}
    }
    Component {
        id: eventSheetComponent
        EventCreationSheet {}
    }
    LinkDialog {
        id: linkDialog
        parent: Overlay.overlay
        sends: flows._sends
    }
}
